#pragma once
// The duplicate search of a test's tree as the command runs it (walk, pipeline), handing back the
// groups' members the actions work on.

#include <string>

#include "duplicates/dup_collect.h"
#include "duplicates/dup_members.h"
#include "duplicates/dup_pipeline.h"
#include "duplicates/dup_request.h"

namespace corvid::test {

// With `leavePairsUnread`, as the command asks when only an action follows: pairs of one size are
// not read, and come as unread groups.
inline TDupMembers ScanForDuplicates(const std::string& folder, bool leavePairsUnread = false) {
    TSearchCriteria criteria;
    SetDupStartupAttributes(criteria.Attributes);
    criteria.Files.SetFileName("*");
    criteria.Files.SetLocation(folder);
    const TDupRecordCollection collected = CollectDupRecords(criteria, true, false);
    TFileCrc32Reader reader;
    TCompareCancel cancel;
    // As the command asks: the actions check against the look each checksum began with.
    return DupMembers(collected.Records,
                      FindDuplicates(collected.Records, reader,
                                     {.KeepStamps = true, .LeavePairsUnread = leavePairsUnread}, cancel));
}

// The member whose path ends in `suffix`; the members' size when none does (a test failure follows).
inline std::size_t MemberEnding(const TDupMembers& members, const std::string& suffix) {
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].Path.ends_with(suffix)) return i;
    return members.size();
}

}  // namespace corvid::test
