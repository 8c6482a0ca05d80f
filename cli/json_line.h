#pragma once
// The --json output of the commands: one JSON object a line, as ripgrep's --json is to grep. Texts
// are written as JSON strings when they are UTF-8; other bytes (a file name that is not UTF-8,
// binary data) go under a second key in base64 ("path_base64", "data_base64"), so no byte is lost
// and no line is broken.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvid {

class TJsonLine {
  public:
    // "key":"text" when the text is UTF-8, else "base64Key":"..." (the text's bytes in base64).
    TJsonLine& Text(std::string_view key, std::string_view text, std::string_view base64Key);
    TJsonLine& Base64(std::string_view key, std::string_view bytes);
    TJsonLine& Number(std::string_view key, std::uint64_t value);
    // ["a","b"]; false (nothing added) when a text is not UTF-8.
    bool TextArray(std::string_view key, const std::vector<std::string>& texts);
    // The object and its line end.
    std::string Finish() const { return m_text + "}\n"; }

  private:
    void Key(std::string_view key);
    std::string m_text = "{";
};

bool IsUtf8(std::string_view text);
std::string Base64Text(std::string_view bytes);
// The JSON string of a UTF-8 text, quotes included.
std::string JsonString(std::string_view text);
// ISO 8601 in UTC with the fraction of a second: "2026-12-15T16:39:23.1234567Z" (`digits` places).
std::string IsoUtcTime(std::int64_t seconds, std::uint32_t nanoseconds, int digits);

}  // namespace corvid
