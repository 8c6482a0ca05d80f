/*
 * Builds a .reg export in memory and writes it out. Hits are first reduced to distinct key paths;
 * each path that opens then gives a heading and one entry per value, whose form depends on the
 * value's type. The text is assembled in UTF-8 with CR LF and converted to UTF-16LE in one go at
 * the end.
 */
#include "registry/reg_export.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <unordered_set>

#include "platform/registry/reg_text.h"
#include "platform/utf8.h"
#include "registry/save_file.h"

namespace corvid {
namespace {

// Hex data wraps once a line reaches this many characters, as Wine's and Windows' exports do.
constexpr std::size_t kHexLineLimit = 77;

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    return Utf8ToUtf16(utf8).size();
}

// The bytes a value holds in the registry itself (strings in UTF-16LE with their NUL).
std::string StoredBytes(const TRegValue& v) {
    // Other types are already raw bytes. A REG_EXPAND_SZ of "AB" becomes 41 00 42 00 00 00, and an
    // empty one still gives the two zero bytes.
    if (v.Type != kRegSz && v.Type != kRegExpandSz) return std::string(v.Data);
    std::string bytes;
    AppendUtf16Le(v.Data, bytes);
    bytes.append(2, '\0');
    return bytes;
}

void AppendValueLine(std::string& out, const TRegValue& v) {
    std::size_t lineLength;
    if (v.Name.empty()) {
        out += "@=";
        lineLength = 2;
    } else {
        const std::string name = Escaped(v.Name);
        out += '"';
        out += name;
        out += "\"=";
        // The 3 counts both quotes and the equals sign. The name is measured after escaping and in
        // UTF-16 units, because the wrap depends on the width in the final file.
        lineLength = Utf16Length(name) + 3;
    }
    if (v.Type == kRegSz) {
        out += '"';
        out += Escaped(v.Data);
        out += "\"\r\n";
        return;
    }
    char text[32];
    // A DWORD whose data is not exactly four bytes falls through to the hex form, so its bytes are
    // kept as they are.
    if (v.Type == kRegDword && v.Data.size() == 4) {
        const auto b = [&](int i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(v.Data[i]));
        };
        // The stored bytes are little-endian: 01 02 00 00 gives dword:00000201.
        std::snprintf(text, sizeof text, "dword:%08" PRIx32, b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
        out += text;
        out += "\r\n";
        return;
    }
    if (v.Type == kRegBinary)
        std::snprintf(text, sizeof text, "hex:");
    else
        std::snprintf(text, sizeof text, "hex(%" PRIx32 "):", v.Type);
    out += text;
    lineLength += std::char_traits<char>::length(text);
    const std::string bytes = StoredBytes(v);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(text, sizeof text, "%02x", static_cast<unsigned char>(bytes[i]));
        out += text;
        // The last byte gets neither comma nor wrap; a continuation with nothing after it would
        // otherwise follow. Empty data leaves just the prefix.
        if (i + 1 == bytes.size()) break;
        out += ',';
        lineLength += 3;
        // A binary value named "Data" starts at 7 + 4 = 11 characters, so it wraps after 22 bytes
        // (11 + 66 = 77). Continuation lines start at 2 and take 25 bytes.
        if (lineLength >= kHexLineLimit) {
            out += "\\\r\n  ";
            lineLength = 2;
        }
    }
    out += "\r\n";
}

}  // namespace

std::vector<std::string> HitKeyPaths(const TRegHits& hits, std::size_t count) {
    std::vector<std::string> paths;
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < std::min(count, hits.Size()); ++i) {
        const std::string_view path = hits[i].KeyPath;
        // The set holds views into the hits' own texts, so no path is copied just to test it.
        if (seen.insert(path).second) paths.emplace_back(path);
    }
    return paths;
}

std::string RegExportBytes(const TRegistry& registry, const std::vector<std::string>& keyPaths) {
    std::string text = "Windows Registry Editor Version 5.00\r\n";
    TRegValues values;
    std::unordered_set<std::string_view> written;
    for (const std::string& path : keyPaths) {
        const TKeyRef key = registry.OpenKey(path);
        if (!key || !written.insert(path).second) continue;
        text += "\r\n[";
        text += path;
        text += "]\r\n";
        key.File->ReadValues(key.Id, values);
        for (const TRegValue& v : values) AppendValueLine(text, v);
    }
    text += "\r\n";
    // The mark is added as raw bytes because it is already in the target encoding; the conversion
    // appends after it.
    std::string bytes = "\xFF\xFE";
    AppendUtf16Le(text, bytes);
    return bytes;
}

bool WriteRegExport(const std::string& path, const TRegistry& registry,
                    const std::vector<std::string>& keyPaths, std::string& error) {
    return WriteFileBytes(path, RegExportBytes(registry, keyPaths), error);
}

}  // namespace corvid
