#pragma once
// The texts of a result row's values: one formatter for each, so the two lists, the saved lists and
// the command line say the same.

#include <QString>
#include <cstdint>

#include "platform/file_time.h"

namespace corvid {

// The Modified text of a local date-time: "yyyy-MM-dd HH:mm:ss", the date alone at midnight.
QString ModifiedText(TDateTime local);

// The Find Files list's Size text: "1,023 Bytes", "1.5 KB" and so on in the user's number format.
QString FileSizeText(std::int64_t size);

// The duplicate list's Size text: whole KiB rounded up, no separators: "0KB" for 0 bytes, "1KB" for
// 1 to 1,024 bytes.
QString KilobyteText(std::int64_t size);

// The type name of a file by its extension, as the desktop's MIME database gives it (at most 80
// characters). Looked up once per extension. Any thread.
QString FileTypeName(const QString& name);

}  // namespace corvid
