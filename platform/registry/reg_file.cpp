#include "platform/registry/reg_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/code_page.h"
#include "platform/regular_file.h"
#include "platform/utf8.h"

namespace corvid {
namespace {

constexpr std::int64_t kFileTimeTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsAsciiText(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

unsigned char AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Large buffers are asked for 2 MB pages: every first touch of a 4 KB page is a fault, and on a
// virtual machine the faults of a 100 MB file took as long as parsing it.
void AdviseHugePages(const void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (bytes < 2 * kHuge) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (begin + bytes) & ~(kHuge - 1);
    // The aligned start as an offset into the buffer, so the pointer keeps its provenance.
    if (end > start)
        ::madvise(const_cast<char*>(static_cast<const char*>(p)) + (start - begin), end - start,
                  MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

// FNV-1a over the folded name: equal for names that are equal ignoring case.
std::uint32_t FoldedNameHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    if (IsAsciiText(name)) {
        for (unsigned char c : name) h = (h ^ AsciiLower(c)) * 16777619u;
        return h;
    }
    for (unsigned char c : FoldCase(name)) h = (h ^ c) * 16777619u;
    return h;
}

std::uint32_t MixParent(std::uint32_t nameHash, TKeyId parent) {
    std::uint64_t x = (static_cast<std::uint64_t>(parent) << 32) ^ nameHash;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return static_cast<std::uint32_t>(x);
}

// Turns UTF-16 units and raw bytes into UTF-8, pairing surrogates that come as two \x escapes.
class TUtf8Builder {
  public:
    explicit TUtf8Builder(std::string& out) : m_out(out) {}
    void Unit(std::uint32_t u) {
        if (m_high) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                AppendUtf8(m_out, 0x10000 + ((m_high - 0xD800) << 10) + (u - 0xDC00));
                m_high = 0;
                return;
            }
            AppendUtf8(m_out, kReplacementChar);
            m_high = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            m_high = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(m_out, kReplacementChar);
        } else {
            AppendUtf8(m_out, u);
        }
    }
    void Flush() {
        if (m_high) AppendUtf8(m_out, kReplacementChar);
        m_high = 0;
    }
    // Plain ASCII bytes, appended as they are.
    void Ascii(const char* p, std::size_t n) {
        Flush();
        m_out.append(p, n);
    }

  private:
    std::string& m_out;
    std::uint32_t m_high = 0;
};

// Reads an escaped text from `p` up to the unescaped `endChar`, appending its UTF-8 form to `out`.
// On success `p` points just past `endChar`. False when the line ends first.
bool Unescape(const char*& p, const char* end, char endChar, std::string& out) {
    TUtf8Builder b(out);
    while (p < end) {
        // Runs of plain ASCII are copied at once: nearly every name and string is one such run.
        const char* run = p;
        while (p < end && *p != endChar && *p != '\\' && static_cast<unsigned char>(*p) < 0x80) ++p;
        if (p != run) b.Ascii(run, static_cast<std::size_t>(p - run));
        if (p >= end) break;
        char c = *p;
        if (c == endChar) {
            b.Flush();
            ++p;
            return true;
        }
        if (c == '\\') {
            if (p + 1 >= end) {
                ++p;
                break;
            }
            char e = p[1];
            p += 2;
            switch (e) {
                case 'a':
                    b.Unit('\a');
                    continue;
                case 'b':
                    b.Unit('\b');
                    continue;
                case 'e':
                    b.Unit(0x1B);
                    continue;
                case 'f':
                    b.Unit('\f');
                    continue;
                case 'n':
                    b.Unit('\n');
                    continue;
                case 'r':
                    b.Unit('\r');
                    continue;
                case 't':
                    b.Unit('\t');
                    continue;
                case 'v':
                    b.Unit('\v');
                    continue;
                case 'x': {
                    if (p >= end || !IsHexDigit(*p)) {
                        b.Unit('x');
                        continue;
                    }
                    std::uint32_t u = 0;
                    for (int i = 0; i < 4 && p < end && IsHexDigit(*p); ++i) u = u * 16 + HexValue(*p++);
                    b.Unit(u);
                    continue;
                }
                default:
                    break;
            }
            if (e >= '0' && e <= '7') {
                std::uint32_t u = static_cast<std::uint32_t>(e - '0');
                for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; ++i)
                    u = u * 8 + static_cast<std::uint32_t>(*p++ - '0');
                b.Unit(u);
                continue;
            }
            // Any other escaped character stands for itself (\\ \" \] ...).
            if (static_cast<unsigned char>(e) < 0x80) {
                b.Unit(static_cast<unsigned char>(e));
                continue;
            }
            --p;  // an escaped UTF-8 lead byte: decode it below
        }
        char32_t cp = 0;
        std::size_t n = DecodeUtf8Char(p, static_cast<std::size_t>(end - p), cp);
        if (n == 0) {
            b.Unit(kReplacementChar);
            ++p;
        } else {
            b.Flush();
            AppendUtf8(out, cp);
            p += n;
        }
    }
    b.Flush();
    return false;
}

// UTF-16LE bytes to UTF-8, stopping at the first NUL unit.
void AppendUtf16LeText(std::string_view bytes, std::string& out) {
    TUtf8Builder b(out);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t u =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (u == 0) break;
        b.Unit(u);
    }
    b.Flush();
}

void AppendUtf16Le(std::string_view utf8, std::string& out) {
    for (char16_t u : Utf8ToUtf16(utf8)) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

class TRegFileParser {
  public:
    explicit TRegFileParser(TRegFile& file) : m_f(file) {}
    void Parse(std::string_view bytes);

  private:
    bool NextLine(std::string_view& line);
    void KeyLine(std::string_view line);
    void OptionLine(std::string_view line);
    void ValueLine(std::string_view line);
    bool HexData(std::string_view rest, std::string& bytes);
    void SkipContinuations(std::string_view line);
    void FinishKeyLine();
    void Finish();
    void Reserve();

    TKeyId ChildFor(TKeyId parent, std::string_view name);
    TKeyId NewKey(TKeyId parent, std::string_view name);
    void Insert(TKeyId id);
    void BuildTable(std::size_t slots);
    void AddValue(std::string_view name, std::uint32_t type, std::string_view data);
    void OrderValues();
    void MergeRepeatedValueNames();

    TRegFile& m_f;
    const char* m_p = nullptr;
    const char* m_end = nullptr;

    // The key of the current key line, kNoKey while lines belong to no key.
    TKeyId m_current = kNoKey;
    std::uint64_t m_lineTime = 0;
    std::vector<TKeyId> m_untimed;  // keys created by the current line on the way to its key

    // The previous key line's path, for reusing the keys of the shared start.
    std::string m_prevPath;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_prevParts;  // offset, size in m_prevPath
    std::vector<TKeyId> m_prevKeys;
    std::string m_path;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_parts;

    // (parent, folded name) -> key, only while parsing, and only once a file is met whose subkeys
    // are not in order (the server writes them in order, so a new name after the last subkey's is
    // new without looking).
    std::vector<TKeyId> m_table;
    std::vector<std::uint32_t> m_hash;
    std::vector<TKeyId> m_lastChild;
    std::vector<bool> m_unordered;  // per key: its subkeys came out of order

    std::vector<TKeyId> m_valueKey;
    bool m_valuesScattered = false;
    bool m_seenKeyLine = false;

    std::string m_name, m_text, m_bytes;
};

bool TRegFileParser::NextLine(std::string_view& line) {
    if (m_p >= m_end) return false;
    const char* nl = static_cast<const char*>(std::memchr(m_p, '\n', static_cast<std::size_t>(m_end - m_p)));
    const char* stop = nl ? nl : m_end;
    line = std::string_view(m_p, static_cast<std::size_t>(stop - m_p));
    m_p = nl ? nl + 1 : m_end;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

void TRegFileParser::Parse(std::string_view bytes) {
    m_p = bytes.data();
    m_end = bytes.data() + bytes.size();
    m_f.m_keys.assign(1, TRegFileKey{});  // the root
    m_lastChild.push_back(kNoKey);
    m_unordered.push_back(false);
    m_untimed.push_back(0);

    if (bytes.size() > kMaxRegFileSize) return;
    std::string_view line;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) m_p += 3;
    if (!NextLine(line)) return;
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line != "WINE REGISTRY Version 2") return;
    m_f.m_hasHeader = true;
    Reserve();

    while (NextLine(line)) {
        if (line.empty()) continue;
        switch (line[0]) {
            case '[':
                FinishKeyLine();
                KeyLine(line);
                break;
            case '@':
            case '"':
                if (m_current == kNoKey) {
                    ++m_f.m_skippedLines;
                    SkipContinuations(line);
                } else {
                    ValueLine(line);
                }
                break;
            case '#':
                OptionLine(line);
                break;
            case ';': {
                constexpr std::string_view kRelative = ";; All keys relative to ";
                if (!m_seenKeyLine && StartsWith(line, kRelative)) {
                    const char* p = line.data() + kRelative.size();
                    m_f.m_relativeTo.clear();
                    Unescape(p, line.data() + line.size(), '\0', m_f.m_relativeTo);
                }
                break;
            }
            default:
                if (line.find_first_not_of(" \t") != std::string_view::npos) ++m_f.m_skippedLines;
                break;
        }
    }
    FinishKeyLine();
    Finish();
}

void TRegFileParser::KeyLine(std::string_view line) {
    m_seenKeyLine = true;
    m_current = kNoKey;
    const char* p = line.data() + 1;
    const char* end = line.data() + line.size();
    m_path.clear();
    if (!Unescape(p, end, ']', m_path)) {
        ++m_f.m_skippedLines;
        return;
    }
    // The key line's seconds; "#time=" may follow with the exact time.
    while (p < end && IsBlank(*p)) ++p;
    std::uint64_t seconds = 0;
    bool haveSeconds = false;
    for (int digits = 0; p < end && *p >= '0' && *p <= '9' && digits < 18; ++digits) {
        seconds = seconds * 10 + static_cast<std::uint64_t>(*p++ - '0');
        haveSeconds = true;
    }
    m_lineTime = haveSeconds ? UnixSecondsToRegTime(static_cast<std::int64_t>(seconds)) : 0;

    // The server refuses a path that starts with a backslash; runs of backslashes count as one.
    if (!m_path.empty() && m_path[0] == '\\') {
        ++m_f.m_skippedLines;
        return;
    }
    m_parts.clear();
    std::size_t i = 0;
    while (i < m_path.size()) {
        std::size_t j = m_path.find('\\', i);
        if (j == std::string::npos) j = m_path.size();
        if (j > i) m_parts.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j - i));
        i = j + 1;
    }
    if (m_parts.size() > kMaxKeyDepth) {
        ++m_f.m_skippedLines;
        return;
    }

    // Files are written in key order, so a path mostly repeats the previous one's start.
    std::size_t shared = 0;
    while (shared < m_parts.size() && shared < m_prevParts.size()) {
        auto [o1, n1] = m_parts[shared];
        auto [o2, n2] = m_prevParts[shared];
        if (n1 != n2 || std::memcmp(m_path.data() + o1, m_prevPath.data() + o2, n1) != 0) break;
        ++shared;
    }
    m_prevKeys.resize(shared);
    TKeyId key = shared ? m_prevKeys.back() : m_f.Root();
    for (std::size_t k = shared; k < m_parts.size(); ++k) {
        key = ChildFor(key, std::string_view(m_path.data() + m_parts[k].first, m_parts[k].second));
        m_prevKeys.push_back(key);
    }
    m_prevPath.swap(m_path);
    m_prevParts.swap(m_parts);
    m_current = key;
    // The key itself takes this line's time; it is no longer waiting for a descendant's.
    m_untimed.erase(std::remove(m_untimed.begin(), m_untimed.end(), key), m_untimed.end());
}

void TRegFileParser::Reserve() {
    // Room for what the file holds, reserved once: growing by doubling copied everything and
    // touched twice the memory. Reserved pages that are never written are never backed by memory.
    std::size_t keyLines = 0, valueLines = 0;
    for (const char* q = m_p; q < m_end;) {
        const char* nl = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(m_end - q)));
        if (!nl || nl + 1 >= m_end) break;
        keyLines += nl[1] == '[';
        valueLines += nl[1] == '"' || nl[1] == '@';
        q = nl + 1;
    }
    const std::size_t keys = keyLines + keyLines / 2 + 16;
    m_f.m_keys.reserve(keys);
    m_lastChild.reserve(keys);
    m_unordered.reserve(keys);
    m_f.m_values.reserve(valueLines + 16);
    m_valueKey.reserve(valueLines + 16);
    const auto size = static_cast<std::size_t>(m_end - m_p);
    m_f.m_names.reserve(size / 2 + 64);
    m_f.m_data.reserve(size + 64);
    AdviseHugePages(m_f.m_keys.data(), m_f.m_keys.capacity() * sizeof(TRegFileKey));
    AdviseHugePages(m_f.m_values.data(), m_f.m_values.capacity() * sizeof(TRegFileValue));
    AdviseHugePages(m_f.m_names.data(), m_f.m_names.capacity());
    AdviseHugePages(m_f.m_data.data(), m_f.m_data.capacity());
}

// The order the server writes subkeys in: names compared by character code with ASCII letters in
// lower case ("_iso-2022-jp$SIO" comes before "ANSI_X3.4-1968" in a real system.reg). -1 or 1, or
// 0 when equal or when either name has other characters (then the order is not known here).
int CompareInServerOrder(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80) return 0;
        x = AsciiLower(x);
        y = AsciiLower(y);
        if (x != y) return x < y ? -1 : 1;
    }
    for (std::size_t i = n; i < a.size(); ++i)
        if (static_cast<unsigned char>(a[i]) >= 0x80) return 0;
    for (std::size_t i = n; i < b.size(); ++i)
        if (static_cast<unsigned char>(b[i]) >= 0x80) return 0;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

TKeyId TRegFileParser::ChildFor(TKeyId parent, std::string_view name) {
    const TKeyId last = m_lastChild[parent];
    // No subkeys yet (mostly a key made by this very line), or a name after the last subkey's in a
    // parent whose subkeys came in order: certainly a new key.
    bool fresh = last == kNoKey || (!m_unordered[parent] && CompareInServerOrder(m_f.Name(last), name) < 0);
    if (!fresh) {
        if (m_table.empty()) {
            std::size_t slots = 1024;
            while (slots < m_f.m_keys.size() * 2 + 2) slots *= 2;
            BuildTable(slots);
        }
        std::uint32_t hash = MixParent(FoldedNameHash(name), parent);
        std::size_t mask = m_table.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            TKeyId id = m_table[slot];
            if (id == kNoKey) break;
            if (m_hash[id] == hash && m_f.m_keys[id].Parent == parent && RegNamesEqual(m_f.Name(id), name))
                return id;
        }
        m_unordered[parent] = true;
    }
    TKeyId id = NewKey(parent, name);
    m_untimed.push_back(id);
    return id;
}

TKeyId TRegFileParser::NewKey(TKeyId parent, std::string_view name) {
    auto id = static_cast<TKeyId>(m_f.m_keys.size());
    TRegFileKey k;
    k.NameOffset = static_cast<std::uint32_t>(m_f.m_names.size());
    k.NameSize = static_cast<std::uint32_t>(name.size());
    k.Parent = parent;
    m_f.m_names.append(name);
    m_f.m_keys.push_back(k);
    m_lastChild.push_back(kNoKey);
    m_unordered.push_back(false);
    if (m_lastChild[parent] == kNoKey)
        m_f.m_keys[parent].FirstChild = id;
    else
        m_f.m_keys[m_lastChild[parent]].NextSibling = id;
    m_lastChild[parent] = id;
    if (!m_table.empty()) Insert(id);
    return id;
}

void TRegFileParser::Insert(TKeyId id) {
    if (m_hash.size() <= id) m_hash.resize(id + 1);
    m_hash[id] = MixParent(FoldedNameHash(m_f.Name(id)), m_f.m_keys[id].Parent);
    if ((id + 1) * 2 > m_table.size()) {
        BuildTable(m_table.size() * 2);
        return;
    }
    std::size_t mask = m_table.size() - 1;
    std::size_t slot = m_hash[id] & mask;
    while (m_table[slot] != kNoKey) slot = (slot + 1) & mask;
    m_table[slot] = id;
}

void TRegFileParser::BuildTable(std::size_t slots) {
    const bool fresh = m_table.empty();
    m_table.assign(slots, kNoKey);
    m_hash.resize(m_f.m_keys.size());
    std::size_t mask = slots - 1;
    for (TKeyId id = 1; id < m_f.m_keys.size(); ++id) {
        if (fresh) m_hash[id] = MixParent(FoldedNameHash(m_f.Name(id)), m_f.m_keys[id].Parent);
        std::size_t slot = m_hash[id] & mask;
        while (m_table[slot] != kNoKey) slot = (slot + 1) & mask;
        m_table[slot] = id;
    }
}

void TRegFileParser::OptionLine(std::string_view line) {
    if (m_current == kNoKey) return;
    if (StartsWith(line, "#time=")) {
        std::uint64_t t = 0;
        std::size_t i = 6, digits = 0;
        while (i < line.size() && IsHexDigit(line[i]) && digits < 16) {
            t = t * 16 + HexValue(line[i++]);
            ++digits;
        }
        if (digits > 0) m_lineTime = t;
    } else if (StartsWith(line, "#link") && line.find_first_not_of(" \t", 5) == std::string_view::npos) {
        m_f.m_keys[m_current].Flags |= TRegFile::kLinkFlag;
    }
    // "#class=", "#arch=" and others do not concern a search.
}

void TRegFileParser::SkipContinuations(std::string_view line) {
    std::string_view l = line;
    for (;;) {
        while (!l.empty() && IsBlank(l.back())) l.remove_suffix(1);
        if (l.empty() || l.back() != '\\') return;
        const char* save = m_p;
        if (!NextLine(l)) return;
        if (l.empty() || !IsBlank(l[0])) {
            m_p = save;  // not a continuation after all: read it as a line of its own
            return;
        }
    }
}

void TRegFileParser::ValueLine(std::string_view line) {
    const char* p = line.data();
    const char* end = line.data() + line.size();
    m_name.clear();
    if (*p == '@') {
        ++p;
    } else {
        ++p;
        if (!Unescape(p, end, '"', m_name)) {
            ++m_f.m_skippedLines;
            SkipContinuations(line);
            return;
        }
    }
    while (p < end && IsBlank(*p)) ++p;
    if (p >= end || *p != '=') {
        ++m_f.m_skippedLines;
        SkipContinuations(line);
        return;
    }
    ++p;
    while (p < end && IsBlank(*p)) ++p;
    std::string_view rest(p, static_cast<std::size_t>(end - p));

    struct TStringForm {
        std::string_view Prefix;
        std::uint32_t Type;
    };
    static constexpr TStringForm kStringForms[] = {
        {.Prefix = "\"", .Type = kRegSz},
        {.Prefix = "str:\"", .Type = kRegSz},
        {.Prefix = "str(2):\"", .Type = kRegExpandSz},
        {.Prefix = "str(7):\"", .Type = kRegMultiSz},
    };
    for (const TStringForm& form : kStringForms) {
        if (!StartsWith(rest, form.Prefix)) continue;
        const char* s = rest.data() + form.Prefix.size();
        m_text.clear();
        if (!Unescape(s, end, '"', m_text)) {
            ++m_f.m_skippedLines;
            return;
        }
        if (form.Type == kRegMultiSz) {
            m_bytes.clear();
            AppendUtf16Le(m_text, m_bytes);
            m_bytes.append(2, '\0');
            AddValue(m_name, form.Type, m_bytes);
        } else {
            std::size_t nul = m_text.find('\0');
            if (nul != std::string::npos) m_text.resize(nul);
            AddValue(m_name, form.Type, m_text);
        }
        return;
    }

    if (StartsWith(rest, "dword:")) {
        std::uint32_t v = 0;
        std::size_t i = 6, digits = 0;
        while (i < rest.size() && IsHexDigit(rest[i]) && digits < 8) {
            v = v * 16 + HexValue(rest[i++]);
            ++digits;
        }
        if (digits == 0) {
            ++m_f.m_skippedLines;
            return;
        }
        char le[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                      static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
        AddValue(m_name, kRegDword, std::string_view(le, 4));
        return;
    }

    std::uint32_t type = kRegBinary;
    std::string_view hex;
    if (StartsWith(rest, "hex:")) {
        hex = rest.substr(4);
    } else if (StartsWith(rest, "hex(")) {
        std::size_t i = 4, digits = 0;
        std::uint64_t t = 0;
        while (i < rest.size() && IsHexDigit(rest[i]) && digits < 8) {
            t = t * 16 + HexValue(rest[i++]);
            ++digits;
        }
        if (digits == 0 || rest.substr(i, 2) != "):") {
            ++m_f.m_skippedLines;
            SkipContinuations(line);
            return;
        }
        type = static_cast<std::uint32_t>(t);
        hex = rest.substr(i + 2);
    } else {
        ++m_f.m_skippedLines;
        SkipContinuations(line);
        return;
    }
    m_bytes.clear();
    if (!HexData(hex, m_bytes)) {
        ++m_f.m_skippedLines;
        return;
    }
    if (type == kRegSz || type == kRegExpandSz) {
        m_text.clear();
        AppendUtf16LeText(m_bytes, m_text);
        AddValue(m_name, type, m_text);
    } else {
        AddValue(m_name, type, m_bytes);
    }
}

// Bytes as "41,00,42,\" with the data going on in the following indented lines.
bool TRegFileParser::HexData(std::string_view rest, std::string& bytes) {
    std::string_view l = rest;
    std::size_t i = 0;
    for (;;) {
        while (i < l.size() && IsBlank(l[i])) ++i;
        if (i >= l.size()) return true;
        if (l[i] == '\\') {
            if (l.find_first_not_of(" \t", i + 1) != std::string_view::npos) return false;
            const char* save = m_p;
            if (!NextLine(l)) return true;
            if (l.empty() || !IsBlank(l[0])) {
                m_p = save;
                return true;
            }
            i = 0;
            continue;
        }
        if (!IsHexDigit(l[i])) return false;
        unsigned v = HexValue(l[i++]);
        if (i < l.size() && IsHexDigit(l[i])) v = v * 16 + HexValue(l[i++]);
        bytes += static_cast<char>(v);
        while (i < l.size() && IsBlank(l[i])) ++i;
        if (i < l.size()) {
            if (l[i] == ',')
                ++i;
            else if (l[i] != '\\')
                return false;
        }
    }
}

void TRegFileParser::AddValue(std::string_view name, std::uint32_t type, std::string_view data) {
    TRegFileKey& k = m_f.m_keys[m_current];
    auto index = static_cast<std::uint32_t>(m_f.m_values.size());
    if (k.ValueCount == 0)
        k.FirstValue = index;
    else if (k.FirstValue + k.ValueCount != index)
        m_valuesScattered = true;  // the key came back after another key's values
    ++k.ValueCount;
    TRegFileValue v;
    v.NameOffset = static_cast<std::uint32_t>(m_f.m_names.size());
    v.NameSize = static_cast<std::uint32_t>(name.size());
    v.Type = type;
    v.DataOffset = static_cast<std::uint32_t>(m_f.m_data.size());
    v.DataSize = static_cast<std::uint32_t>(data.size());
    m_f.m_names.append(name);
    m_f.m_data.append(data);
    m_f.m_values.push_back(v);
    m_valueKey.push_back(m_current);
}

void TRegFileParser::FinishKeyLine() {
    if (m_current == kNoKey) return;
    m_f.m_keys[m_current].LastWrite = m_lineTime;
    // Keys only implied by this line take its time, the time of their first stored descendant.
    for (TKeyId id : m_untimed) m_f.m_keys[id].LastWrite = m_lineTime;
    m_untimed.clear();
    m_current = kNoKey;
}

void TRegFileParser::OrderValues() {
    // A stable counting sort by key: each key's values become one run, in stored order.
    std::vector<std::uint32_t> start(m_f.m_keys.size() + 1, 0);
    for (TKeyId k : m_valueKey) ++start[k + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<TRegFileValue> ordered(m_f.m_values.size());
    std::vector<TKeyId> orderedKeys(m_valueKey.size());
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < m_f.m_values.size(); ++i) {
        std::uint32_t to = next[m_valueKey[i]]++;
        ordered[to] = m_f.m_values[i];
        orderedKeys[to] = m_valueKey[i];
    }
    m_f.m_values.swap(ordered);
    m_valueKey.swap(orderedKeys);
    for (TKeyId k = 0; k < m_f.m_keys.size(); ++k) {
        m_f.m_keys[k].FirstValue = start[k];
        m_f.m_keys[k].ValueCount = start[k + 1] - start[k];
    }
}

void TRegFileParser::MergeRepeatedValueNames() {
    // A name given twice (in any case) is one value: the later data replaces the earlier, as the
    // server does when it loads the file.
    std::vector<bool> drop;
    for (TRegFileKey& k : m_f.m_keys) {
        if (k.ValueCount < 2) continue;
        TRegFileValue* v = m_f.m_values.data() + k.FirstValue;
        auto replaceLater = [&](std::size_t first, std::size_t later) {
            v[first].Type = v[later].Type;
            v[first].DataOffset = v[later].DataOffset;
            v[first].DataSize = v[later].DataSize;
            if (drop.empty()) drop.assign(m_f.m_values.size(), false);
            drop[k.FirstValue + later] = true;
        };
        if (k.ValueCount <= 16) {
            for (std::size_t a = 0; a < k.ValueCount; ++a) {
                if (!drop.empty() && drop[k.FirstValue + a]) continue;
                for (std::size_t b = a + 1; b < k.ValueCount; ++b) {
                    if (!drop.empty() && drop[k.FirstValue + b]) continue;
                    if (RegNamesEqual(m_f.ValueName(v[a]), m_f.ValueName(v[b]))) replaceLater(a, b);
                }
            }
        } else {
            std::unordered_map<std::string, std::size_t> first;
            for (std::size_t a = 0; a < k.ValueCount; ++a) {
                auto [it, fresh] = first.emplace(FoldCase(m_f.ValueName(v[a])), a);
                if (!fresh) replaceLater(it->second, a);
            }
        }
    }
    if (drop.empty()) return;
    std::size_t to = 0;
    for (TRegFileKey& k : m_f.m_keys) {
        auto newFirst = static_cast<std::uint32_t>(to);
        std::uint32_t kept = 0;
        for (std::uint32_t i = k.FirstValue; i < k.FirstValue + k.ValueCount; ++i) {
            if (drop[i]) continue;
            m_f.m_values[to++] = m_f.m_values[i];
            ++kept;
        }
        k.FirstValue = newFirst;
        k.ValueCount = kept;
    }
    m_f.m_values.resize(to);
}

void TRegFileParser::Finish() {
    if (m_valuesScattered) OrderValues();
    MergeRepeatedValueNames();
    // No shrinking: that would copy it all once more, and the unused room was never touched.
}

// ---------------------------------------------------------------------------------------------

TRegFile::TRegFile() {
    m_keys.emplace_back();
}

std::size_t TRegFile::ChildCount(TKeyId key) const {
    std::size_t n = 0;
    for (TKeyId c = FirstChild(key); c != kNoKey; c = NextSibling(c)) ++n;
    return n;
}

TKeyId TRegFile::FindChild(TKeyId parent, std::string_view name) const {
    if (parent >= m_keys.size()) return kNoKey;
    for (TKeyId c = FirstChild(parent); c != kNoKey; c = NextSibling(c))
        if (RegNamesEqual(Name(c), name)) return c;
    return kNoKey;
}

std::string TRegFile::LinkTarget(TKeyId key) const {
    if (!IsLink(key)) return {};
    for (const TRegFileValue& v : Values(key)) {
        if (!RegNamesEqual(ValueName(v), "SymbolicLinkValue")) continue;
        std::string target;
        if (v.Type == kRegSz || v.Type == kRegExpandSz)
            target = std::string(ValueData(v));
        else
            AppendUtf16LeText(ValueData(v), target);
        return target;
    }
    return {};
}

TRegFile ParseRegFile(std::string_view bytes) {
    TRegFile file;
    TRegFileParser(file).Parse(bytes);
    return file;
}

bool ReadRegFile(const std::string& path, TRegFile& file, std::string& error) {
    // The Wine server replaces these files by rename, but anyone who can write the prefix can put a
    // FIFO there: opened plainly, it would hold the search in open() for ever.
    const TRegularFile opened = OpenRegularFile(AT_FDCWD, path);
    if (!opened.IsOpen()) {
        error = "Cannot read " + path + ": " +
                (opened.NotRegular ? std::string("not a regular file") : std::strerror(opened.Error));
        return false;
    }
    const int fd = opened.Fd.Get();
    const struct stat& st = opened.Stat;
    if (static_cast<std::uint64_t>(st.st_size) > kMaxRegFileSize) {
        error = path + " is too large to be a registry file (" + std::to_string(st.st_size) + " bytes)";
        return false;
    }
    // Read to the end rather than trust the size: the file may be replaced or grow meanwhile, and
    // the whole read stays within the limit. The buffer is not cleared first: every byte parsed
    // was read.
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    AdviseHugePages(bytes.get(), capacity);
    std::size_t have = 0;
    for (;;) {
        if (have == capacity) {
            if (capacity > kMaxRegFileSize) {
                error = path + " is too large to be a registry file";
                return false;
            }
            std::size_t grown = std::min<std::size_t>(capacity * 2, kMaxRegFileSize + 1);
            auto bigger = std::make_unique_for_overwrite<char[]>(grown);
            std::memcpy(bigger.get(), bytes.get(), have);
            bytes = std::move(bigger);
            capacity = grown;
        }
        ssize_t n = ::read(fd, bytes.get() + have, capacity - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "Cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    file = ParseRegFile(std::string_view(bytes.get(), have));
    return true;
}

bool RegNamesEqual(std::string_view a, std::string_view b) {
    if (IsAsciiText(a) && IsAsciiText(b)) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    }
    return FoldCase(a) == FoldCase(b);
}

TFileTime RegTimeToFileTime(std::uint64_t filetime) {
    TFileTime t;
    auto secs = static_cast<std::int64_t>(filetime / kFileTimeTicksPerSecond);
    t.Sec = secs - kSecondsFrom1601To1970;
    t.Nsec = static_cast<std::uint32_t>((filetime % kFileTimeTicksPerSecond) * 100);
    return t;
}

std::uint64_t UnixSecondsToRegTime(std::int64_t seconds) {
    std::int64_t since1601 = seconds + kSecondsFrom1601To1970;
    if (since1601 <= 0) return 0;
    auto s = static_cast<std::uint64_t>(since1601);
    if (s > UINT64_MAX / kFileTimeTicksPerSecond) return UINT64_MAX;
    return s * kFileTimeTicksPerSecond;
}

}  // namespace corvid
