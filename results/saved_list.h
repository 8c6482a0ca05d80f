#pragma once
// Saved result lists (".cvq" for the Find Files list, ".cvqq" for the duplicate list): "LVF", a
// 16-bit row count, then per row a 16-bit cell count, a 32-bit image index, the caption and the
// cells, each text as a 16-bit byte length and its bytes (UTF-8). Little-endian throughout.

#include <QString>

#include "results/result_row.h"

namespace corvid {

class Dialogs;

inline constexpr int kMaxSavedRows = 65535;

// Writes `rows` to `path`, replacing any file there. Rows past 65,535 cannot be described by the
// format: they are left out and the user is told how many rows were saved. Texts longer than 65,535
// bytes are cut at a character boundary. False (after an "I/O Error" box) when the file cannot be written.
bool SacuvajListView(const TResultRows& rows, const QString& path, Dialogs& dialogs);

// Replaces `rows` by the rows of the file. A missing file, a foreign file or one that ends before
// its declared rows and cells is reported in an "I/O Error" box and leaves `rows` as they were.
bool PopuniListView(TResultRows& rows, const QString& path, Dialogs& dialogs);

}  // namespace corvid
