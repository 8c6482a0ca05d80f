#include "duplicates/dup_reclaim.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace corvid {
namespace {

// One name of a file in the group.
struct TName {
    TFileIdentity Identity;
    std::uint32_t Links = 0;
    bool Link = false;  // a symbolic link: removing it frees nothing, its target stays
};

}  // namespace

std::uint64_t GroupReclaimableBytes(const TDupMembers& members, TGroupSpan group) {
    std::vector<TName> names;
    names.reserve(group.End - group.Begin);
    for (std::size_t i = group.Begin; i < group.End; ++i)
        names.push_back({members[i].Seen.Identity, members[i].Seen.Links, S_ISLNK(members[i].Seen.Mode)});
    // A group can hold many thousand copies (of a licence text, of an empty file): sorted, the names
    // of one file lie together.
    std::sort(names.begin(), names.end(), [](const TName& a, const TName& b) {
        if (a.Identity.Device != b.Identity.Device) return a.Identity.Device < b.Identity.Device;
        return a.Identity.Inode < b.Identity.Inode;
    });
    std::size_t files = 0;
    std::size_t heldOutside = 0;
    for (std::size_t begin = 0, end = 0; begin < names.size(); begin = end) {
        std::uint32_t links = 0;
        bool link = false;
        for (end = begin; end < names.size() && names[end].Identity == names[begin].Identity; ++end) {
            links = std::max(links, names[end].Links);
            link = link || names[end].Link;
        }
        ++files;
        // Links not known (0) count as the names in the group. A symbolic link stands for a file
        // held by its own name, wherever that is.
        if (links > end - begin || link) ++heldOutside;
    }
    const std::size_t kept = std::max<std::size_t>(heldOutside, 1);
    if (files <= kept) return 0;
    return (files - kept) * members[group.Begin].Seen.Size;
}

TReclaimable Reclaimable(const TDupMembers& members) {
    TReclaimable total;
    for (const TGroupSpan& group : GroupSpans(members)) {
        ++total.Groups;
        total.Files += group.End - group.Begin - 1;
        total.Bytes += GroupReclaimableBytes(members, group);
    }
    return total;
}

}  // namespace corvid
