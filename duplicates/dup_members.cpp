#include "duplicates/dup_members.h"

#include <algorithm>
#include <optional>

#include "platform/name_in_folder.h"

namespace corvid {

TDupMembers DupMembers(const TDupRecords& records, const TDupGroups& groups) {
    const std::vector<TDupFile>& files = groups.Files;
    const bool stamped = groups.Seen.size() == files.size();
    TDupMembers members;
    members.reserve(files.size() + groups.Unread.size());
    // Without stamps the pipeline keeps no more than the size of a file, so that a million files cost
    // little: the rest is looked at here, for the groups' files alone, in the order the walk met them.
    // A stamp is what was read; a file the walk listed as a link was opened through it, so its
    // path is looked at as itself.
    std::vector<std::size_t> toLook;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::uint32_t record = files[i].Record;
        const bool seen = stamped && records.ListedAsFile(record) && groups.Seen[i].IsRegularFile();
        members.push_back({.Path = records.Path(record),
                           .Group = files[i].Group,
                           .Seen = seen ? groups.Seen[i] : TFileStamp{.Size = records.Size(record)}});
        members.back().Seen.Size = records.Size(record);
        if (!seen) toLook.push_back(i);
    }
    // Unread pairs: looked at like the others, so that the action checks them against what was
    // there before their bytes were compared.
    std::uint32_t group = files.empty() ? 0 : files.back().Group + 1;
    for (std::size_t i = 0; i < groups.Unread.size(); ++i) {
        const std::uint32_t record = groups.Unread[i];
        toLook.push_back(members.size());
        members.push_back({.Path = records.Path(record),
                           .Group = group,
                           .Seen = TFileStamp{.Size = records.Size(record)},
                           .Unread = true});
        if (i % 2 == 1) ++group;
    }
    const auto recordOf = [&](std::size_t member) {
        return member < files.size() ? files[member].Record : groups.Unread[member - files.size()];
    };
    std::sort(toLook.begin(), toLook.end(),
              [&recordOf](std::size_t a, std::size_t b) { return recordOf(a) < recordOf(b); });
    LookAtMembers(members, toLook);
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
