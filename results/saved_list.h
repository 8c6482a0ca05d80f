#pragma once
// Saved result lists (".cvq" for the Find Files list, ".cvqq" for the duplicate list): "LVF", a
// 16-bit row count, then per row a 16-bit cell count, a 32-bit image index, the caption and the
// cells, each text as a 16-bit byte length and its bytes (UTF-8). Little-endian throughout.

#include <QString>

#include "results/result_row.h"

namespace corvid {

class Dialogs;

inline constexpr int kMaxSavedRows = 65535;

// What a save did. The file is replaced only when the whole list was written.
struct TSaveListResult {
    QString Error;        // empty when the file was written; else what went wrong (the old file stays whole)
    qsizetype Saved = 0;  // rows in the file
    qsizetype Total = 0;  // rows in the list
    bool Ok() const { return Error.isEmpty(); }
    // A list of more rows than the format can count: the file holds the first kMaxSavedRows.
    QString TruncationNotice() const;
};

// Writes `rows` to `path`, replacing any file there. Rows past 65,535 cannot be described by the
// format: they are left out (see TruncationNotice). Texts longer than 65,535 bytes are cut at a
// character boundary.
TSaveListResult SaveResultList(const TResultRows& rows, const QString& path);

// Replaces `rows` by the rows of the file and returns an empty text. A missing file, a foreign file
// or one that ends before its declared rows and cells leaves `rows` as they were, and the text says
// what is wrong.
QString LoadResultList(TResultRows& rows, const QString& path);

// How the window tells the user: an "I/O Error" box for an error, a "Corvid Seek" box when rows were left
// out. Return whether the file was written (or read).
bool ReportSaveResult(const TSaveListResult& result, Dialogs& dialogs);
bool ReportLoadError(const QString& error, Dialogs& dialogs);

}  // namespace corvid
