/*
 * Renders the raw data of registry values as text. AppendKeyDataText walks a key's values and
 * hands each to AppendValueText, which picks a form by type: text, a list of strings, a number, or
 * hex bytes when nothing else fits. The Append functions add to the caller's string and leave what
 * it already holds.
 */
#include "registry/value_text.h"

#include <cinttypes>
#include <cstdio>

#include "platform/utf8.h"

namespace corvid {

std::string RegTypeName(std::uint32_t type) {
    static const char* const kNames[] = {"REG_NONE",
                                         "REG_SZ",
                                         "REG_EXPAND_SZ",
                                         "REG_BINARY",
                                         "REG_DWORD",
                                         "REG_DWORD_BIG_ENDIAN",
                                         "REG_LINK",
                                         "REG_MULTI_SZ",
                                         "REG_RESOURCE_LIST",
                                         "REG_FULL_RESOURCE_DESCRIPTOR",
                                         "REG_RESOURCE_REQUIREMENTS_LIST",
                                         "REG_QWORD"};
    // The table is indexed by the type number, so its order must not change: 11 gives REG_QWORD,
    // while 42 lies past the end and gives "0x0000002a".
    if (type < std::size(kNames)) return kNames[type];
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIx32, type);
    return text;
}

std::vector<std::string> MultiStrings(std::string_view data) {
    std::vector<std::string> strings;
    std::u16string current;
    // Takes two bytes at a time and ignores an odd last byte. Writing i + 1 < size, not i < size -
    // 1, keeps empty data from wrapping the unsigned size.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                                (static_cast<unsigned char>(data[i + 1]) << 8));
        if (unit != 0) {
            current += unit;
            continue;
        }
        // The bytes 61 00 00 00 62 00 00 00 00 00 give "a" and "b", then stop here; anything after
        // the empty string is not read.
        if (current.empty()) break;  // the empty string ends the list
        strings.push_back(Utf16ToUtf8(current));
        current.clear();
    }
    if (!current.empty()) strings.push_back(Utf16ToUtf8(current));  // a last string without its NUL
    return strings;
}

std::optional<std::uint64_t> ValueNumber(std::uint32_t type, std::string_view data) {
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended and spoiling
    // the higher bits.
    auto byte = [&](std::size_t i) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(data[i]));
    };
    if ((type == kRegDword || type == kRegDwordBigEndian) && data.size() == 4) {
        // Lowest byte first: 2c 01 00 00 is 0x12c, or 300. The big-endian type holds the same
        // number as 00 00 01 2c.
        if (type == kRegDword) return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        return byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
    }
    if (type == kRegQword && data.size() == 8) {
        std::uint64_t v = 0;
        // Runs from byte 7 down to byte 0; the test comes before the decrement, so the unsigned
        // index ends the loop properly.
        for (std::size_t i = 8; i-- > 0;) v = v << 8 | byte(i);
        return v;
    }
    return std::nullopt;
}

std::string HexBytesText(std::string_view data) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(data.size() * 3);
    for (unsigned char b : data) {
        if (!text.empty()) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

void AppendValueText(std::string& out, const TRegValue& value) {
    switch (value.Type) {
        case kRegSz:
        case kRegExpandSz:
            out += value.Data;
            return;
        case kRegMultiSz: {
            const std::vector<std::string> strings = MultiStrings(value.Data);
            for (std::size_t i = 0; i < strings.size(); ++i) {
                if (i > 0) out += "\r\n";
                out += strings[i];
            }
            return;
        }
        default:
            break;
    }
    // A number type with data of the wrong size gets no number here and falls through to the hex
    // bytes.
    if (const std::optional<std::uint64_t> n = ValueNumber(value.Type, value.Data)) {
        char text[64];
        if (value.Type == kRegQword)
            std::snprintf(text, sizeof text, "0x%016" PRIx64 " (%" PRIu64 ")", *n, *n);
        else
            std::snprintf(text, sizeof text, "0x%08" PRIx64 " (%" PRIu64 ")", *n, *n);
        out += text;
        return;
    }
    out += HexBytesText(value.Data);
}

// A value whose text is empty still adds its CR LF, so it shows as an empty line.
void AppendKeyDataText(std::string& out, const TRegValues& values) {
    for (const TRegValue& v : values) {
        AppendValueText(out, v);
        out += "\r\n";
    }
}

}  // namespace corvid
