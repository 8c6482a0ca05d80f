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
        // A folder row says so in its Type or Size text; the name alone cannot tell.
        const QString type = row.Cells.value(3), size = row.Cells.value(1);
        if (type == QLatin1String("Directory") || size == QLatin1String("Folder") || row.ImageIndex == 1) {
            QIcon folder = icons->Types.FolderIcon();
            return folder.isNull() ? icons->Fallback.icon(QFileIconProvider::Folder) : folder;
        }
        QIcon icon = icons->Types.ForPath(row.Caption).Icon;
        return icon.isNull() ? icons->Fallback.icon(QFileIconProvider::File) : icon;
    };
}

}  // namespace corvid
