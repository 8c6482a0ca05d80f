#include "engine/content_options.h"

#include "platform/utf8.h"

namespace corvid {

TStringVariants MakeStringVariants(std::string_view phrase) {
    TStringVariants v;
    v.AnsiText = std::string(phrase);
    v.WideText = Utf8ToUtf16(phrase);
    // Through UTF-16 and back, so the UTF-8 form holds exactly the characters the UTF-16 scan looks
    // for (malformed bytes of the phrase included, as U+FFFD).
    v.Utf8Text = Utf16ToUtf8(v.WideText);
    return v;
}

}  // namespace corvid
