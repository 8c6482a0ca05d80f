/*
 * Turns the value lines of one key into a list of names, types and data. TRegValues::ParseLines
 * runs a TValueLineParser over a section, and the parser hands each value to Add, which copies it
 * into two growing strings and records offsets. Finish then merges repeated names and builds the
 * readable list of views into those strings. The order is Clear, ParseLines once for each part of
 * the key, then Finish; adding more afterwards can leave the views dangling until Finish runs
 * again.
 */
#include "platform/registry/reg_values.h"

#include <cstring>
#include <unordered_map>

#include "platform/case_fold.h"
#include "platform/registry/reg_text.h"

namespace corvid {
namespace {

// The value lines of one key's part of the file.
class TValueLineParser {
  public:
    // The three strings are borrowed scratch room, reused from line to line. What `add` receives
    // may point into them, so it has to copy before it returns.
    TValueLineParser(std::string_view section, bool withData, std::size_t& skipped, std::string& name,
                     std::string& text, std::string& bytes)
        : m_withData(withData),
          m_p(section.data()),
          m_end(section.data() + section.size()),
          m_skipped(skipped),
          m_name(name),
          m_text(text),
          m_bytes(bytes) {}

    template <class TAdd>
    void Parse(const TAdd& add) {
        std::string_view line;
        while (NextLine(line)) {
            if (line.empty()) continue;
            if (line[0] == '"' || line[0] == '@')
                ValueLine(line, add);
            else if (line[0] != '#' && line[0] != ';' &&
                     line.find_first_not_of(" \t") != std::string_view::npos)
                ++m_skipped;  // not understood (a continuation is taken with its value line)
        }
    }

  private:
    // An empty line still returns true; false means the end of the section. A last line without a
    // newline is returned like the others, and one trailing CR is removed.
    bool NextLine(std::string_view& line) {
        if (m_p >= m_end) return false;
        const char* nl =
            static_cast<const char*>(std::memchr(m_p, '\n', static_cast<std::size_t>(m_end - m_p)));
        const char* stop = nl ? nl : m_end;
        line = std::string_view(m_p, static_cast<std::size_t>(stop - m_p));
        m_p = nl ? nl + 1 : m_end;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }

    // Moves past the indented lines that belong to `line` without decoding them. A line continues
    // when its last character other than blanks is a backslash and the next line starts with a
    // blank.
    void SkipContinuations(std::string_view line) {
        std::string_view l = line;
        for (;;) {
            while (!l.empty() && IsRegBlank(l.back())) l.remove_suffix(1);
            if (l.empty() || l.back() != '\\') return;
            const char* save = m_p;
            if (!NextLine(l)) return;
            if (l.empty() || !IsRegBlank(l[0])) {
                m_p = save;  // not a continuation after all: read it as a line of its own
                return;
            }
        }
    }

    // Bytes as "41,00,42,\" with the data going on in the following indented lines.
    bool HexData(std::string_view rest, std::string& bytes) {
        std::string_view l = rest;
        std::size_t i = 0;
        for (;;) {
            while (i < l.size() && IsRegBlank(l[i])) ++i;
            // A line that ends without a backslash ends the data, also after a trailing comma.
            if (i >= l.size()) return true;
            if (l[i] == '\\') {
                // Only blanks may follow the backslash; anything else makes the whole value
                // unreadable.
                if (l.find_first_not_of(" \t", i + 1) != std::string_view::npos) return false;
                const char* save = m_p;
                // The section may end right after a backslash: the bytes gathered so far are then
                // the value.
                if (!NextLine(l)) return true;
                if (l.empty() || !IsRegBlank(l[0])) {
                    // The next line is not indented, so it is given back for Parse to read as a
                    // line of its own.
                    m_p = save;
                    return true;
                }
                i = 0;
                continue;
            }
            if (!IsRegHexDigit(l[i])) return false;
            unsigned v = RegHexValue(l[i++]);
            // A byte has one or two digits: "4" is 0x04 and "41" is 0x41. In "414" the third digit
            // stands where a comma, a backslash or the line's end must be, and the data is
            // refused.
            if (i < l.size() && IsRegHexDigit(l[i])) v = v * 16 + RegHexValue(l[i++]);
            bytes += static_cast<char>(v);
            while (i < l.size() && IsRegBlank(l[i])) ++i;
            if (i < l.size()) {
                if (l[i] == ',')
                    ++i;
                else if (l[i] != '\\')
                    return false;
            }
        }
    }

    // Reads the name, the "=" and then the data by its prefix. Each path out of here either adds
    // one value or counts one skipped line.
    template <class TAdd>
    void ValueLine(std::string_view line, const TAdd& add) {
        const char* p = line.data();
        const char* end = line.data() + line.size();
        // For "@" the name stays empty, which marks the default value.
        m_name.clear();
        ++p;
        if (line[0] == '"' && !UnescapeRegText(p, end, '"', m_name)) {
            Skip(line);
            return;
        }
        while (p < end && IsRegBlank(*p)) ++p;
        if (p >= end || *p != '=') {
            Skip(line);
            return;
        }
        ++p;
        while (p < end && IsRegBlank(*p)) ++p;
        std::string_view rest(p, static_cast<std::size_t>(end - p));

        struct TStringForm {
            std::string_view Prefix;
            std::uint32_t Type;
        };
        // Each prefix includes the opening quote, so the text starts right behind it. No prefix
        // begins another, so their order does not matter.
        static constexpr TStringForm kStringForms[] = {
            {.Prefix = "\"", .Type = kRegSz},
            {.Prefix = "str:\"", .Type = kRegSz},
            {.Prefix = "str(2):\"", .Type = kRegExpandSz},
            {.Prefix = "str(7):\"", .Type = kRegMultiSz},
        };
        for (const TStringForm& form : kStringForms) {
            if (!StartsWith(rest, form.Prefix)) continue;
            if (!m_withData) {
                add(m_name, form.Type, {});
                return;
            }
            const char* s = rest.data() + form.Prefix.size();
            m_text.clear();
            if (!UnescapeRegText(s, end, '"', m_text)) {
                ++m_skipped;
                return;
            }
            // The NULs between the strings are kept here, and one more is added to end the list:
            // a\0b\0 becomes 61 00 00 00 62 00 00 00 and then 00 00.
            if (form.Type == kRegMultiSz) {
                m_bytes.clear();
                AppendUtf16Le(m_text, m_bytes);
                m_bytes.append(2, '\0');
                add(m_name, form.Type, m_bytes);
            } else {
                const std::size_t nul = m_text.find('\0');
                if (nul != std::string::npos) m_text.resize(nul);
                add(m_name, form.Type, m_text);
            }
            return;
        }

        if (StartsWith(rest, "dword:") && !m_withData) {
            add(m_name, kRegDword, {});
            return;
        }
        if (StartsWith(rest, "dword:")) {
            std::uint32_t v = 0;
            std::size_t i = 6, digits = 0;
            // Eight digits fill the 32 bits exactly, so `v` cannot overflow. What follows them is
            // not looked at.
            while (i < rest.size() && IsRegHexDigit(rest[i]) && digits < 8) {
                v = v * 16 + RegHexValue(rest[i++]);
                ++digits;
            }
            if (digits == 0) {
                ++m_skipped;
                return;
            }
            // Lowest byte first, the same form hex data has: dword:00000102 is stored as 02 01 00
            // 00.
            const char le[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                                static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
            add(m_name, kRegDword, std::string_view(le, 4));
            return;
        }

        std::uint32_t type = kRegBinary;
        std::string_view hex;
        if (StartsWith(rest, "hex:")) {
            hex = rest.substr(4);
        } else if (StartsWith(rest, "hex(")) {
            // The type number is hexadecimal too: hex(b): is 11, kRegQword.
            std::size_t i = 4, digits = 0;
            std::uint64_t t = 0;
            while (i < rest.size() && IsRegHexDigit(rest[i]) && digits < 8) {
                t = t * 16 + RegHexValue(rest[i++]);
                ++digits;
            }
            // With more than eight digits the "):" is not found at `i`, so such a type is refused
            // rather than cut short.
            if (digits == 0 || rest.substr(i, 2) != "):") {
                Skip(line);
                return;
            }
            type = static_cast<std::uint32_t>(t);
            hex = rest.substr(i + 2);
        } else {
            Skip(line);
            return;
        }
        if (!m_withData) {
            // Without this, Parse would meet the indented data lines next and count them as
            // skipped.
            SkipContinuations(line);
            add(m_name, type, {});
            return;
        }
        m_bytes.clear();
        if (!HexData(hex, m_bytes)) {
            ++m_skipped;
            return;
        }
        // Text given as hex is brought to the same UTF-8 form as quoted text:
        // hex(2):41,00,42,00,00,00 gives "AB". Other types keep their raw bytes.
        if (type == kRegSz || type == kRegExpandSz) {
            m_text.clear();
            AppendUtf16LeText(m_bytes, m_text);
            add(m_name, type, m_text);
        } else {
            add(m_name, type, m_bytes);
        }
    }

    // Takes the continuation lines along, so a bad value spread over several lines counts once.
    void Skip(std::string_view line) {
        ++m_skipped;
        SkipContinuations(line);
    }

    const bool m_withData;
    // The read position is shared by Parse, HexData and SkipContinuations: lines taken as
    // continuations are not seen by Parse again.
    const char* m_p;
    const char* m_end;
    std::size_t& m_skipped;
    std::string& m_name;
    std::string& m_text;
    std::string& m_bytes;
};

}  // namespace

void TRegValues::Clear() {
    m_stored.clear();
    m_values.clear();
    m_names.clear();
    m_data.clear();
    m_skippedLines = 0;
}

// Offsets are stored instead of views because both strings may move in memory as they grow.
void TRegValues::Add(std::string_view name, std::uint32_t type, std::string_view data) {
    m_stored.push_back({.NameOffset = static_cast<std::uint32_t>(m_names.size()),
                        .NameSize = static_cast<std::uint32_t>(name.size()),
                        .Type = type,
                        .DataOffset = static_cast<std::uint32_t>(m_data.size()),
                        .DataSize = static_cast<std::uint32_t>(data.size())});
    m_names.append(name);
    m_data.append(data);
}

// May run several times before Finish: values and the count of skipped lines add up until Clear.
void TRegValues::ParseLines(std::string_view section, bool withData) {
    TValueLineParser parser(section, withData, m_skippedLines, m_scratchName, m_scratchText, m_scratchBytes);
    parser.Parse(
        [this](std::string_view name, std::uint32_t type, std::string_view data) { Add(name, type, data); });
}

void TRegValues::Finish() {
    auto nameOf = [this](const TStored& s) {
        return std::string_view(m_names).substr(s.NameOffset, s.NameSize);
    };
    // A name given twice is one value: the first place and spelling, the last data.
    std::vector<bool> drop;
    // The earlier entry takes over type and data but keeps its name: "A"="1" and then "a"="2"
    // leave "A" with "2". The replaced bytes stay in m_data, unreferenced. `drop` is sized only at
    // the first repeat, so a list without repeats allocates nothing for it.
    auto replaceLater = [&](std::size_t first, std::size_t later) {
        m_stored[first].Type = m_stored[later].Type;
        m_stored[first].DataOffset = m_stored[later].DataOffset;
        m_stored[first].DataSize = m_stored[later].DataSize;
        if (drop.empty()) drop.assign(m_stored.size(), false);
        drop[later] = true;
    };
    // Up to 16 names need at most 120 comparisons, done in place without a map of folded copies.
    if (m_stored.size() <= 16) {
        for (std::size_t a = 0; a < m_stored.size(); ++a) {
            if (!drop.empty() && drop[a]) continue;
            for (std::size_t b = a + 1; b < m_stored.size(); ++b) {
                // This entry was already merged into an earlier one of the same name.
                if (!drop.empty() && drop[b]) continue;
                if (EqualCaseFolded(nameOf(m_stored[a]), nameOf(m_stored[b]))) replaceLater(a, b);
            }
        }
    } else {
        std::unordered_map<std::string, std::size_t> first;
        for (std::size_t a = 0; a < m_stored.size(); ++a) {
            // The map keeps the index of the first spelling. As entries come in stored order, the
            // last repeat is the one whose data remains.
            auto [it, fresh] = first.emplace(CaseFold(nameOf(m_stored[a])), a);
            if (!fresh) replaceLater(it->second, a);
        }
    }
    // The views are made only now, when m_names and m_data have stopped growing.
    m_values.clear();
    m_values.reserve(m_stored.size());
    for (std::size_t i = 0; i < m_stored.size(); ++i) {
        if (!drop.empty() && drop[i]) continue;
        const TStored& s = m_stored[i];
        m_values.push_back({.Name = nameOf(s),
                            .Type = s.Type,
                            .Data = std::string_view(m_data).substr(s.DataOffset, s.DataSize)});
    }
}

}  // namespace corvid
