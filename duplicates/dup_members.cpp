#include "duplicates/dup_members.h"

#include <algorithm>
#include <optional>

#include "platform/name_in_folder.h"

namespace corvid {

TDupMembers DupMembers(const TDupRecords& records, const std::vector<TDupFile>& files) {
    TDupMembers members;
    members.reserve(files.size());
    for (const TDupFile& file : files)
        members.push_back({.Path = records.Path(file.Record),
                           .Group = file.Group,
                           .Seen = {.Size = records.Size(file.Record)}});
    // The pipeline keeps no more than the size of a file, so that a million files cost little: the
    // rest is looked at here, for the groups' files alone, in the order the walk met them.
    std::vector<std::size_t> walkOrder(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) walkOrder[i] = i;
    std::sort(walkOrder.begin(), walkOrder.end(),
              [&files](std::size_t a, std::size_t b) { return files[a].Record < files[b].Record; });
    LookAtMembers(members, walkOrder);
    return members;
}

void LookAtMembers(TDupMembers& members, const std::vector<std::size_t>& order) {
    TFolderOpener folders;
    for (const std::size_t i : order) {
        TDupMember& member = members[i];
        const TNameInFolder at = folders.Open(member.Path);
        if (!at.Valid()) continue;
        if (const std::optional<TFileStamp> now = LookAtName(at.Folder(), at.Name())) {
            const std::uint64_t grouped = member.Seen.Size;
            member.Seen = *now;
            member.Seen.Size = grouped;
        }
    }
}

std::vector<TGroupSpan> GroupSpans(const TDupMembers& members) {
    std::vector<TGroupSpan> spans;
    for (std::size_t begin = 0, end = 0; begin < members.size(); begin = end) {
        end = begin + 1;
        while (end < members.size() && members[end].Group == members[begin].Group) ++end;
        spans.push_back({begin, end});
    }
    return spans;
}

}  // namespace corvid
