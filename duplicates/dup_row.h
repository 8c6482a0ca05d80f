#pragma once
// A collected row of the duplicate list: the file's folder, name, size and time, and its CRC-32 once
// the detection has read it. The cells it shows and saves (results/result_row.h): Location, Size
// ("nKB"), Modified, Crc, Bytes.

#include <memory>
#include <string>

#include "engine/find_file.h"
#include "results/result_row.h"

namespace corvid {

// Rows of one folder can share one copy of its path: pass the folder of the previous row.
TResultRow MakeDupRow(const TFileDetails& info, std::shared_ptr<const std::string> folder = nullptr);

}  // namespace corvid
