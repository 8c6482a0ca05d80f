// Feeds any bytes to the reader of the help pages' MHTML: it must never crash, hang or read past its
// input, and the parts it returns together never hold more bytes than it was given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/mhtml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const corvid::TMhtmlDocument doc = corvid::ReadMhtml(bytes);
    std::size_t total = 0;
    for (const corvid::TMhtmlPart& part : doc.Parts) total += part.Body.size();
    if (total > size) std::abort();
    if (doc.Root >= static_cast<int>(doc.Parts.size()) || (doc.Root < 0) != !doc.Error.empty()) std::abort();
    if (corvid::DecodeQuotedPrintable(bytes).size() > size || corvid::DecodeBase64(bytes).size() > size)
        std::abort();
    return 0;
}
