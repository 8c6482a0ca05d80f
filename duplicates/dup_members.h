#pragma once
// The files of the found groups as the actions on them see them: each with its path, its group and
// what the search saw of it when it was read.

#include <cstdint>
#include <string>
#include <vector>

#include "duplicates/dup_pipeline.h"
#include "duplicates/dup_records.h"
#include "platform/file_stamp.h"

namespace corvid {

struct TDupMember {
    std::string Path;
    std::uint32_t Group = 0;
    // What the search saw at the path: the size it grouped the file by, and the identity,
    // modification time, links and kind of entry of the file read for its checksum (a file the
    // walk listed as one), else of a look once the groups were found (a link is the link itself).
    // Nothing but the size when the look failed. The actions check against it.
    TFileStamp Seen;
    // One of a pair of files of one size the search did not read (TDupOptions::LeavePairsUnread): not
    // known to be equal. The action compares them; a pair that differs, or is one file, is no group.
    bool Unread = false;
};
// Group after group, in the groups' order.
using TDupMembers = std::vector<TDupMember>;

// The members of the found groups, then each pair of `groups.Unread` as a group of its own (marked
// Unread). A file with a stamp in `groups.Seen` (TDupOptions::KeepStamps) that the walk listed as a
// file keeps that stamp; the others are looked at once (in the order the walk met them, a folder
// looked up once for its files). Blocking, any thread.
TDupMembers DupMembers(const TDupRecords& records, const TDupGroups& groups);
// Looks at the members' paths, in `order` (indexes of `members`: files of one folder together cost one
// walk down its path), and fills in what each holds now, keeping the size it was grouped by.
void LookAtMembers(TDupMembers& members, const std::vector<std::size_t>& order);

// The members of one group: [Begin, End).
struct TGroupSpan {
    std::size_t Begin = 0;
    std::size_t End = 0;
};
// Each group's span, in order.
std::vector<TGroupSpan> GroupSpans(const TDupMembers& members);

}  // namespace corvid
