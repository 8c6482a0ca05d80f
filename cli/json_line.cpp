/*
 * Builds one JSON object as text, member by member, and holds the encoders it needs. Each member
 * first goes through the key writer, which places the commas, and then appends its value. Text
 * that is not valid UTF-8 is turned to base64 under another key, or refused in an array. Repeated
 * keys are not noticed, so callers must keep them distinct.
 */
#include "cli/json_line.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "platform/utf8.h"

namespace corvid {

// ASCII bytes, NUL included, pass without decoding; other sequences must decode, and a length of 0
// marks a bad one. Empty text is valid.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8Char(text.data() + i, text.size() - i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Base64Text(std::string_view bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t k) {
        // Through unsigned char first, or a byte from 0x80 up could be sign-extended and spoil its
        // neighbours in `v`.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
    };
    // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46: "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(v >> shift) & 63];
    }
    // One or two bytes left over are filled with zero bits and padded to four digits: "M" gives
    // "TQ==" and "Ma" gives "TWE=".
    if (i + 1 == bytes.size()) {
        const std::uint32_t v = byte(i) << 16;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string IsoUtcTime(std::int64_t seconds, std::uint32_t nanoseconds, int digits) {
    std::tm tm{};
    const auto t = static_cast<std::time_t>(seconds);
    if (!::gmtime_r(&t, &tm)) return "\"\"";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string out = text;
    if (digits > 0) {
        char fraction[16];
        // Padded to nine digits and then cut, not rounded: 5000000 ns with 3 digits gives
        // "005000000" and so ".005". `nanoseconds` must be below 1000000000, or a tenth digit
        // would shift the fraction.
        std::snprintf(fraction, sizeof fraction, "%09" PRIu32, nanoseconds);
        out += '.';
        out.append(fraction, static_cast<std::size_t>(std::min(digits, 9)));
    }
    out += 'Z';
    return out;
}

void TJsonLine::Key(std::string_view key) {
    // The text starts as "{", so more than one character means that a member is there already.
    if (m_text.size() > 1) m_text += ',';
    m_text += JsonString(key);
    m_text += ':';
}

TJsonLine& TJsonLine::Text(std::string_view key, std::string_view text, std::string_view base64Key) {
    if (!IsUtf8(text)) return Base64(base64Key, text);
    Key(key);
    m_text += JsonString(text);
    return *this;
}

TJsonLine& TJsonLine::Base64(std::string_view key, std::string_view bytes) {
    Key(key);
    m_text += '"';
    m_text += Base64Text(bytes);
    m_text += '"';
    return *this;
}

TJsonLine& TJsonLine::Number(std::string_view key, std::uint64_t value) {
    Key(key);
    m_text += std::to_string(value);
    return *this;
}

bool TJsonLine::TextArray(std::string_view key, const std::vector<std::string>& texts) {
    // Tests all texts before writing the key, so a refusal leaves the object unchanged and the
    // caller can add something else.
    for (const std::string& t : texts)
        if (!IsUtf8(t)) return false;
    Key(key);
    m_text += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) m_text += ',';
        m_text += JsonString(texts[i]);
    }
    m_text += ']';
    return true;
}

}  // namespace corvid
