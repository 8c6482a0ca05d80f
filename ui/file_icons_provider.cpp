#include "ui/file_icons_provider.h"

#include <QFileIconProvider>
#include <memory>

#include "platform/desktop/file_icons.h"

namespace corvid {

std::function<QIcon(const TResultRow&)> FileIconProvider() {
    struct Icons {
        TFileTypes Types;
        QFileIconProvider Fallback;  // the style's own icons, where the desktop has no icon theme
    };
    auto icons = std::make_shared<Icons>();
    return [icons](const TResultRow& row) -> QIcon {
        // A reopened folder row says so in its image, Type or Size text; the name alone cannot tell.
        const bool isFolder = row.IsFolder || row.ImageIndex == 1 ||
                              (row.SavedCells && (CellText(row, kTypeCell) == QLatin1String("Directory") ||
                                                  CellText(row, kSizeCell) == QLatin1String("Folder")));
        if (isFolder) {
            QIcon folder = icons->Types.FolderIcon();
            return folder.isNull() ? icons->Fallback.icon(QFileIconProvider::Folder) : folder;
        }
        QIcon icon = icons->Types.ForPath(row.Caption()).Icon;
        return icon.isNull() ? icons->Fallback.icon(QFileIconProvider::File) : icon;
    };
}

}  // namespace corvid
