#pragma once
// The rows of the duplicate list: a collected match as the list shows it while the walk goes on, and
// the files of the groups once they are found. The cells they show and save (results/result_row.h):
// Location, Size ("nKB"), Modified, Crc, Bytes.

#include <memory>
#include <string>
#include <vector>

#include "duplicates/dup_pipeline.h"
#include "duplicates/dup_records.h"
#include "engine/find_file.h"
#include "results/result_row.h"

namespace corvid {

// Rows of one folder can share one copy of its path: pass the folder of the previous row.
TResultRow MakeDupRow(const TFileDetails& info, std::shared_ptr<const std::string> folder = nullptr);

// The rows of the groups' files in the groups' order, each with its CRC-32; the rows of one folder
// share one copy of its path.
TResultRows GroupRows(const TDupRecords& records, const std::vector<TDupFile>& files);

}  // namespace corvid
