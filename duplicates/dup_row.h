#pragma once
// A collected row of the duplicate list: the caption is the file name, then five cells. The
// detection reads Location, Crc and Bytes; saved ".cvqq" lists hold the five cells in this order.

#include <QString>
#include <cstdint>

#include "engine/find_file.h"
#include "results/result_row.h"

namespace corvid {

enum TDupCell : int { kDupLocation = 0, kDupSize = 1, kDupModified = 2, kDupCrc = 3, kDupBytes = 4 };
inline constexpr int kDupCellCount = 5;

// "0KB" for 0 bytes, "1KB" for 1 to 1,024 bytes: whole KiB rounded up, no separators.
QString DupSizeText(std::int64_t size);

// "yyyy-MM-dd HH:mm:ss" of a local date-time, the date alone at midnight (as the Find Files list).
QString DupModifiedText(TDateTime modified);

// Name; Location (folder ending in "/"), Size, Modified, Crc "0", Bytes (exact decimal).
TResultRow MakeDupRow(const TFileDetails& info);
// The same with the Location text given: rows of one folder can share one copy of it.
TResultRow MakeDupRow(const TFileDetails& info, const QString& location);

}  // namespace corvid
