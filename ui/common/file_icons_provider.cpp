#include "ui/common/file_icons_provider.h"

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
        // A reopened row's kind was read from its file, since the name alone cannot tell.
        if (row.IsFolder()) {
            QIcon folder = icons->Types.FolderIcon();
            return folder.isNull() ? icons->Fallback.icon(QFileIconProvider::Folder) : folder;
        }
        QIcon icon = icons->Types.ForPath(row.Caption()).Icon;
        return icon.isNull() ? icons->Fallback.icon(QFileIconProvider::File) : icon;
    };
}

}  // namespace corvid
