#include "duplicates/dup_row.h"

#include "platform/file_attributes.h"

namespace corvid {

TResultRow MakeDupRow(const TFileDetails& info, std::shared_ptr<const std::string> folder) {
    TResultRow row;
    row.Folder = folder && *folder == info.Folder ? std::move(folder)
                                                  : std::make_shared<const std::string>(info.Folder);
    row.Name = info.Name;
    row.Size = info.FileSize;
    row.Modified = info.ModifiedTime;
    row.Kind = TRowKind::Duplicate;
    row.IsFolder = (info.Attr & kAttrDirectory) != 0;
    row.ImageIndex = 0;
    return row;
}

}  // namespace corvid
