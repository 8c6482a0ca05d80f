#pragma once
// The phrase of a content test in the three forms the scan needs, and the scan's options.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvid {

enum TContentSearchOption : std::uint8_t {
    csoCaseSensitive = 1,
    csoWholeWord = 2,
    csoNegate = 4,
};
using TContentSearchOptions = std::uint8_t;  // a set of TContentSearchOption bits

struct TStringVariants {
    std::string AnsiText;     // the phrase as typed (the 8-bit code page is UTF-8)
    std::u16string WideText;  // the phrase in UTF-16
    std::string Utf8Text;     // WideText encoded as UTF-8 (malformed bytes of the phrase become U+FFFD)
};

TStringVariants MakeStringVariants(std::string_view phrase);

}  // namespace corvid
