#include "duplicates/dup_members.h"

namespace corvid {

TDupMembers DupMembers(const TDupRecords& records, const std::vector<TDupFile>& files) {
    TDupMembers members;
    members.reserve(files.size());
    for (const TDupFile& file : files) {
        members.push_back({.Path = records.Path(file.Record),
                           .Group = file.Group,
                           .Seen = {.Identity = file.Identity,
                                    .Size = records.Size(file.Record),
                                    .ModifiedNs = file.ModifiedNs,
                                    .Links = file.Links}});
    }
    return members;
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
