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
    // Identity, size, modification time and links of the file the search read (Mode, Owner and
    // OwnerGroup are not known: 0).
    TFileStamp Seen;
};
// Group after group, in the groups' order.
using TDupMembers = std::vector<TDupMember>;

TDupMembers DupMembers(const TDupRecords& records, const std::vector<TDupFile>& files);

// The members of one group: [Begin, End).
struct TGroupSpan {
    std::size_t Begin = 0;
    std::size_t End = 0;
};
// Each group's span, in order.
std::vector<TGroupSpan> GroupSpans(const TDupMembers& members);

}  // namespace corvid
