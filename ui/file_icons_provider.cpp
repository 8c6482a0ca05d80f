#include "ui/file_icons_provider.h"

#include <memory>

#include "platform/desktop/file_icons.h"

namespace corvid {

std::function<QIcon(const TResultRow&)> FileIconProvider() {
    auto types = std::make_shared<TFileTypes>();
    return [types](const TResultRow& row) -> QIcon {
        // A folder row says so in its Type or Size text; the name alone cannot tell.
        const QString type = row.Cells.value(3), size = row.Cells.value(1);
        if (type == QLatin1String("Directory") || size == QLatin1String("Folder") || row.ImageIndex == 1)
            return types->FolderIcon();
        return types->ForPath(row.Caption).Icon;
    };
}

}  // namespace corvid
