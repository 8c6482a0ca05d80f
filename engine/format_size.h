#pragma once

#include <cstdint>
#include <string>

namespace corvid {

struct TNumberFormat {
    std::string ThousandSeparator = ",";
    std::string DecimalSeparator = ".";
    // The separators of the C library's current LC_NUMERIC locale.
    static TNumberFormat Current();
};

// The text of a "Size" column: "1,023 Bytes", "1.0 KB", "1.5 MB", "2.0 GB" (steps of 1,024, one
// decimal rounded to the nearest tenth). Negative sizes are shown in bytes.
std::string FormatFileSize(std::int64_t size, const TNumberFormat& format = TNumberFormat::Current());

}  // namespace corvid
