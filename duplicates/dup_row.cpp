/*
 * Builds list rows from two sources: a match reported by the walk, and the record of a file in a
 * found group. Both pass through DupRow for the common fields, then add what only they have, the
 * kind or the checksum.
 */
#include "duplicates/dup_row.h"

#include <unordered_map>

#include "platform/file_attributes.h"

namespace corvid {
namespace {

TResultRow DupRow(std::shared_ptr<const std::string> folder, std::string_view name, std::int64_t size,
                  TDateTime modified) {
    TResultRow row;
    row.Folder = std::move(folder);
    row.Name = name;
    row.Size = size;
    row.Modified = modified;
    row.List = TRowList::Duplicate;
    row.ImageIndex = 0;
    return row;
}

}  // namespace

// The given folder is reused only if its text equals info.Folder; a null or different one is
// replaced by a new copy, so a caller can pass the previous row's folder unchecked.
TResultRow MakeDupRow(const TFileDetails& info, std::shared_ptr<const std::string> folder) {
    TResultRow row =
        DupRow(folder && *folder == info.Folder ? std::move(folder)
                                                : std::make_shared<const std::string>(info.Folder),
               info.Name, info.FileSize, info.ModifiedTime);
    row.Kind = (info.Attr & kAttrDirectory) != 0 ? TRowKind::Folder : TRowKind::File;
    return row;
}

TResultRows GroupRows(const TDupRecords& records, const std::vector<TDupFile>& files) {
    TResultRows rows;
    rows.reserve(files.size());
    std::unordered_map<std::uint32_t, std::shared_ptr<const std::string>> folders;
    for (const TDupFile& file : files) {
        // Looking up a new folder index inserts a null pointer, filled just below through this
        // reference. A map is needed because the files of a group may come from different folders,
        // so neighbouring rows seldom share one.
        std::shared_ptr<const std::string>& folder = folders[records.FolderOf(file.Record)];
        if (!folder)
            folder = std::make_shared<const std::string>(records.FolderPath(records.FolderOf(file.Record)));
        TResultRow row =
            DupRow(folder, records.Name(file.Record), static_cast<std::int64_t>(records.Size(file.Record)),
                   records.Modified(file.Record));
        row.Crc = file.Crc;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace corvid
