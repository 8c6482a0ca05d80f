#include "platform/registry/reg_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/case_fold.h"
#include "platform/registry/reg_text.h"
#include "platform/regular_file.h"

namespace corvid {
namespace {

constexpr std::int64_t kFileTimeTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

// The scan reads the file in pieces of this size; a key line longer than that grows the piece, up
// to the second size (no key line of a registry Windows accepts comes near it).
constexpr std::size_t kScanBuffer = std::size_t{1} << 20;
constexpr std::size_t kMaxKeyLine = std::size_t{64} << 20;
// Values are read in windows of at least this size: a walk reads keys in file order, so one read
// serves the values of many keys.
constexpr std::size_t kValueWindow = std::size_t{256} << 10;

std::atomic<std::uint64_t> g_nextSerial{1};

bool IsAsciiText(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

unsigned char AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// FNV-1a over the folded name: equal for names that are equal ignoring case.
std::uint32_t FoldedNameHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    if (IsAsciiText(name)) {
        for (unsigned char c : name) h = (h ^ AsciiLower(c)) * 16777619u;
        return h;
    }
    for (unsigned char c : CaseFold(name)) h = (h ^ c) * 16777619u;
    return h;
}

std::uint32_t MixParent(std::uint32_t nameHash, TKeyId parent) {
    std::uint64_t x = (static_cast<std::uint64_t>(parent) << 32) ^ nameHash;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return static_cast<std::uint32_t>(x);
}

// How many bytes `a` and `b` have in common at their start, compared eight at a time.
std::size_t CommonPrefix(const char* a, const char* b, std::size_t n) {
    std::size_t i = 0;
    for (; std::endian::native == std::endian::little && i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return i + static_cast<std::size_t>(__builtin_ctzll(x ^ y) / 8);
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// The order the server writes subkeys in: names compared by character code with ASCII letters in
// lower case ("_iso-2022-jp$SIO" comes before "ANSI_X3.4-1968" in a real system.reg). -1 or 1, or
// 0 when equal or when the first characters that differ are not both ASCII (then the order is not
// known here).
int CompareInServerOrder(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0;; ++i) {
        i += CommonPrefix(a.data() + i, b.data() + i, n - i);
        if (i == n) break;
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80) return 0;
        x = AsciiLower(x);
        y = AsciiLower(y);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The parts of a key path as nearly all are written: printable ASCII whose only escape is the
// separator "\\\\", read without the general unescaping. Parts are appended to `path` (one backslash
// between two) and `parts`, and where each ends in the raw text to `rawEnds`. False for any other path
// (also one that begins with a separator, which the general reading refuses). On success `p` is past
// the closing "]".
bool ReadPlainParts(const char*& p, const char* end, const char* raw, std::string& path,
                    std::vector<std::pair<std::uint32_t, std::uint32_t>>& parts,
                    std::vector<std::uint32_t>& rawEnds) {
    // The bytes that end a run of a name: the closing bracket, an escape, and anything not printable
    // ASCII. One table look-up a byte: this loop reads every byte of every key line.
    static const auto kStops = [] {
        std::array<bool, 256> stops{};
        for (int c = 0; c < 256; ++c)
            stops[static_cast<std::size_t>(c)] = c == ']' || c == '\\' || c < 0x20 || c >= 0x7F;
        return stops;
    }();
    if (p + 1 < end && p[0] == '\\' && p == raw) return false;
    const char* q = p;  // a copy of its own: the loop below is not to store it at every byte
    while (q < end) {
        const char* run = q;
        while (q < end && !kStops[static_cast<unsigned char>(*q)]) ++q;
        if (q > run) {
            if (!path.empty()) path += '\\';
            parts.emplace_back(static_cast<std::uint32_t>(path.size()), static_cast<std::uint32_t>(q - run));
            path.append(run, static_cast<std::size_t>(q - run));
            rawEnds.push_back(static_cast<std::uint32_t>(q - raw));
        }
        if (q >= end) return false;
        if (*q == ']') {
            p = q + 1;
            return true;
        }
        if (*q != '\\' || q + 1 >= end || q[1] != '\\') return false;
        q += 2;
    }
    return false;
}

void CopyInto(std::string& to, std::string_view from) {
    to.resize(from.size());
    if (!from.empty()) std::memcpy(to.data(), from.data(), from.size());
}

bool EndsWithBackslash(std::string_view line) {
    while (!line.empty() && IsRegBlank(line.back())) line.remove_suffix(1);
    return !line.empty() && line.back() == '\\';
}

// One line of the file as the scan sees it. A line too long to be a key line is cut: its first bytes
// are kept, which tell its kind.
struct TScanLine {
    std::string_view Text;
    std::uint64_t Offset = 0;
    bool Cut = false;
    bool EndsWithBackslash = false;
};

// The file's lines in order, from bytes in memory or read from a descriptor a piece at a time, so
// that the scan never holds the whole file.
class TLineSource {
  public:
    explicit TLineSource(std::string_view bytes) : m_data(bytes.data()), m_end(bytes.size()), m_eof(true) {}
    explicit TLineSource(int fd)
        : m_fd(fd), m_buffer(std::make_unique_for_overwrite<char[]>(kScanBuffer)), m_capacity(kScanBuffer) {
        m_data = m_buffer.get();
    }

    bool Next(TScanLine& line);
    // Passes over whole lines up to the next one that begins with "[", and gives that one. Called at
    // the start of a line.
    bool NextKeyLine(TScanLine& line);
    // The first byte of the next line, or -1 at the end. Called at the start of a line.
    int Peek();
    // Where the next line begins in the file.
    std::uint64_t Offset() const { return m_dataOffset + m_begin; }
    // errno of a failed read, or EFBIG when the file grew past kMaxRegFileSize; 0 when all went well.
    int Error() const { return m_error; }
    std::uint64_t BytesSeen() const { return m_dataOffset + m_end; }

  private:
    bool Fill();
    bool CutLine(TScanLine& line);
    void Take(TScanLine& line, std::size_t from, std::size_t to) {
        std::string_view text(m_data + from, to - from);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        line.Text = text;
        line.Offset = m_dataOffset + from;
        line.Cut = false;
    }

    const char* m_data = nullptr;
    std::size_t m_begin = 0, m_end = 0;  // the unread bytes in m_data
    std::uint64_t m_dataOffset = 0;      // where m_data[0] lies in the file
    bool m_eof = false;
    int m_fd = -1;
    int m_error = 0;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::string m_head;
};

bool TLineSource::Next(TScanLine& line) {
    for (;;) {
        if (m_begin < m_end) {
            const void* nl = std::memchr(m_data + m_begin, '\n', m_end - m_begin);
            if (nl) {
                const auto at = static_cast<std::size_t>(static_cast<const char*>(nl) - m_data);
                Take(line, m_begin, at);
                m_begin = at + 1;
                return true;
            }
            if (m_eof) {
                Take(line, m_begin, m_end);
                m_begin = m_end;
                return true;
            }
        } else if (m_eof) {
            return false;
        }
        // The rest is a line begun: keep it at the start of the buffer and read on.
        if (m_begin > 0) {
            std::memmove(m_buffer.get(), m_data + m_begin, m_end - m_begin);
            m_dataOffset += m_begin;
            m_end -= m_begin;
            m_begin = 0;
        }
        if (m_end == m_capacity) {
            if (m_buffer[0] != '[' || m_capacity >= kMaxKeyLine) return CutLine(line);
            auto bigger = std::make_unique_for_overwrite<char[]>(m_capacity * 2);
            std::memcpy(bigger.get(), m_buffer.get(), m_end);
            m_buffer = std::move(bigger);
            m_data = m_buffer.get();
            m_capacity *= 2;
        }
        Fill();
    }
}

int TLineSource::Peek() {
    while (m_begin >= m_end) {
        if (m_eof) return -1;
        m_dataOffset += m_end;
        m_begin = m_end = 0;
        Fill();
    }
    return static_cast<unsigned char>(m_data[m_begin]);
}

bool TLineSource::NextKeyLine(TScanLine& line) {
    bool lineStart = true;  // m_data[m_begin] begins a line
    for (;;) {
        for (std::size_t from = m_begin; from < m_end;) {
            const void* hit = std::memchr(m_data + from, '[', m_end - from);
            if (!hit) break;
            const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - m_data);
            if (at == m_begin ? lineStart : m_data[at - 1] == '\n') {
                m_begin = at;
                return Next(line);
            }
            from = at + 1;
        }
        if (m_eof) {
            m_begin = m_end;
            return false;
        }
        // Nothing read so far is kept: the next key line begins in what is read next.
        if (m_end > m_begin) lineStart = m_data[m_end - 1] == '\n';
        m_dataOffset += m_end;
        m_begin = m_end = 0;
        Fill();
    }
}

// Reads what fits into the buffer; sets m_eof at the end or on an error.
bool TLineSource::Fill() {
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer.get() + m_end, m_capacity - m_end);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) m_error = errno;
            m_eof = true;
            return false;
        }
        m_end += static_cast<std::size_t>(n);
        if (BytesSeen() > kMaxRegFileSize) {
            m_error = EFBIG;
            m_eof = true;
            m_end = m_begin;
            return false;
        }
        return true;
    }
}

// A line that fills the whole buffer: its start is kept, the rest read past up to its end.
bool TLineSource::CutLine(TScanLine& line) {
    m_head.assign(m_data, std::min<std::size_t>(m_end, 256));
    line.Offset = m_dataOffset;
    line.Cut = true;
    char last = 0;
    auto note = [&last](const char* from, const char* to) {
        for (const char* q = to; q > from; --q) {
            const char c = q[-1];
            if (c != '\r' && !IsRegBlank(c)) {
                last = c;
                return;
            }
        }
    };
    for (;;) {
        const void* nl = std::memchr(m_data + m_begin, '\n', m_end - m_begin);
        const auto stop = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - m_data) : m_end;
        note(m_data + m_begin, m_data + stop);
        if (nl) {
            m_begin = stop + 1;
            break;
        }
        m_dataOffset += m_end;
        m_begin = m_end = 0;
        if (m_eof || !Fill()) break;
    }
    line.Text = m_head;
    line.EndsWithBackslash = last == '\\';
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

// Reads the key lines of a file into its key tree, and notes where each key's value lines are.
class TRegFileScanner {
  public:
    explicit TRegFileScanner(TRegFile& file) : m_f(file) {}
    void Scan(TLineSource& source, std::uint64_t sizeHint);

  private:
    void PassLine(const TScanLine& line, bool continues);
    void KeyLine(std::string_view line);
    void OptionLine(std::string_view line);
    void AddKeyPart(std::uint64_t from, std::uint64_t to);
    void FinishKeyLine();
    void Reserve(std::uint64_t size);

    TKeyId ChildFor(TKeyId parent, std::string_view name);
    TKeyId NewKey(TKeyId parent, std::string_view name);
    void Insert(TKeyId id);
    void BuildTable(std::size_t slots);

    TRegFile& m_f;

    // The key of the current key line, kNoKey while lines belong to no key.
    TKeyId m_current = kNoKey;
    std::uint64_t m_lineTime = 0;
    std::string m_secondsText;      // the key line's seconds, as written
    bool m_exactTime = false;       // a "#time=" line gave the time
    std::vector<TKeyId> m_untimed;  // keys created by the current line on the way to its key

    // The previous key line's path, for reusing the keys of the shared start.
    std::string m_prevPath;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_prevParts;  // offset, size in m_prevPath
    std::vector<TKeyId> m_prevKeys;
    std::string m_path;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_parts;
    // The previous key line's raw path when it was plain, and where its parts end in it.
    bool m_prevPlain = false;
    std::string m_prevRaw;
    std::vector<std::uint32_t> m_prevRawEnds, m_rawEnds;

    // (parent, folded name) -> key, only while scanning, and only once a file is met whose subkeys
    // are not in order (the server writes them in order, so a new name after the last subkey's is
    // new without looking).
    std::vector<TKeyId> m_table;
    std::vector<std::uint32_t> m_hash;
    std::vector<TKeyId> m_lastChild;
    // A key's subkeys came out of order: a flag of the key's own while the file is read.
    static constexpr std::uint32_t kUnordered = 0x80000000u;
    bool m_sawUnordered = false;

    bool m_seenKeyLine = false;
};

void TRegFileScanner::Scan(TLineSource& source, std::uint64_t sizeHint) {
    m_f.m_keys.assign(1, TRegFileKey{});  // the root
    m_lastChild.push_back(kNoKey);
    m_untimed.push_back(0);

    TScanLine line;
    if (!source.Next(line)) return;
    std::string_view first = line.Text;
    if (StartsWith(first, "\xEF\xBB\xBF")) first.remove_prefix(3);
    while (!first.empty() && IsRegBlank(first.back())) first.remove_suffix(1);
    if (line.Cut || first != "WINE REGISTRY Version 2") return;
    m_f.m_hasHeader = true;
    Reserve(sizeHint);

    // Line by line up to the first key line, and through the lines of a key line that was skipped:
    // what is there is judged now. The lines of a key are not: its value lines are passed over up to
    // the next key line and read when its values are asked for.
    bool continues = false;  // the line before ended with a backslash: blank-led lines go on with it
    bool have = source.Next(line);
    while (have) {
        const std::string_view text = line.Text;
        if (!text.empty() && text[0] == '[') {
            FinishKeyLine();
            if (line.Cut)
                ++m_f.m_skippedLines;
            else
                KeyLine(text);
            // The options follow the key line, as the server writes them.
            while (source.Peek() == '#' && source.Next(line))
                if (!line.Cut) OptionLine(line.Text);
            continues = false;
            const int next = source.Peek();
            if (next < 0) break;
            if (next == '[' || m_current == kNoKey) {
                have = source.Next(line);
                continue;
            }
            // The key's value lines: all up to the next key line. A line end alone holds none.
            const std::uint64_t from = source.Offset();
            have = source.NextKeyLine(line);
            const std::uint64_t to = have ? line.Offset : source.BytesSeen();
            if (to - from > 2 || (next != '\n' && next != '\r')) AddKeyPart(from, to);
            continue;
        }
        PassLine(line, continues);
        continues = line.Cut ? line.EndsWithBackslash : EndsWithBackslash(text);
        have = source.Next(line);
    }
    FinishKeyLine();
    if (m_sawUnordered)
        for (TRegFileKey& k : m_f.m_keys) k.Flags &= ~kUnordered;
    // Parts of keys named twice, by key and in file order, for ReadValues.
    std::stable_sort(m_f.m_moreParts.begin(), m_f.m_moreParts.end(),
                     [](const TRegFile::TPart& a, const TRegFile::TPart& b) { return a.Key < b.Key; });
    // No shrinking: that would copy it all once more, and the unused room was never touched.
}

void TRegFileScanner::PassLine(const TScanLine& line, bool continues) {
    const std::string_view text = line.Text;
    if (text.empty()) return;
    switch (text[0]) {
        case '@':
        case '"':
            ++m_f.m_skippedLines;  // a value of no key, or of a key line that was skipped
            break;
        case '#':
            break;
        case ';': {
            constexpr std::string_view kRelative = ";; All keys relative to ";
            if (!m_seenKeyLine && !line.Cut && StartsWith(text, kRelative)) {
                const char* p = text.data() + kRelative.size();
                m_f.m_relativeTo.clear();
                UnescapeRegText(p, text.data() + text.size(), '\0', m_f.m_relativeTo);
            }
            break;
        }
        default:
            // A continuation of hex data belongs to its value line; anything else is not understood.
            if (!(continues && IsRegBlank(text[0])) &&
                text.find_first_not_of(" \t") != std::string_view::npos)
                ++m_f.m_skippedLines;
            break;
    }
}

void TRegFileScanner::KeyLine(std::string_view line) {
    m_seenKeyLine = true;
    m_current = kNoKey;
    const char* raw = line.data() + 1;
    const char* end = line.data() + line.size();

    // Files are written in key order, so a line mostly repeats the previous one's start: the parts
    // whose bytes (and the separator after them) it repeats are taken as they were read.
    std::size_t reused = 0;
    if (m_prevPlain) {
        const std::size_t common = CommonPrefix(
            raw, m_prevRaw.data(), std::min(m_prevRaw.size(), static_cast<std::size_t>(end - raw)));
        while (reused < m_prevParts.size() && m_prevRawEnds[reused] + 2 <= common) ++reused;
    }
    // (Copied by hand: assign() took a tenth of the reading of a million key lines.)
    CopyInto(m_path,
             std::string_view(m_prevPath)
                 .substr(0, reused ? m_prevParts[reused - 1].first + m_prevParts[reused - 1].second : 0));
    m_parts.assign(m_prevParts.begin(), m_prevParts.begin() + static_cast<std::ptrdiff_t>(reused));
    m_rawEnds.assign(m_prevRawEnds.begin(), m_prevRawEnds.begin() + static_cast<std::ptrdiff_t>(reused));
    const char* p = raw + (reused ? m_prevRawEnds[reused - 1] + 2 : 0);
    const bool plain = ReadPlainParts(p, end, raw, m_path, m_parts, m_rawEnds);
    if (!plain) {
        reused = 0;
        p = raw;
        m_path.clear();
        if (!UnescapeRegText(p, end, ']', m_path)) {
            m_prevPlain = false;
            ++m_f.m_skippedLines;
            return;
        }
    }
    // The key line's seconds, read when the key is done unless "#time=" gives the exact time (as it
    // does for every key the server writes).
    while (p < end && IsRegBlank(*p)) ++p;
    const char* digits = p;
    while (p < end && *p >= '0' && *p <= '9' && p - digits < 18) ++p;
    m_secondsText.assign(digits, static_cast<std::size_t>(p - digits));
    m_exactTime = false;

    if (!plain) {
        // The server refuses a path that starts with a backslash; runs of backslashes count as one.
        if (!m_path.empty() && m_path[0] == '\\') {
            m_prevPlain = false;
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
    }
    if (m_parts.size() > kMaxKeyDepth) {
        m_prevPlain = false;
        ++m_f.m_skippedLines;
        return;
    }

    std::size_t shared = std::min(reused, m_prevKeys.size());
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
    m_prevRawEnds.swap(m_rawEnds);
    m_prevPlain = plain;
    if (plain) CopyInto(m_prevRaw, std::string_view(raw, static_cast<std::size_t>(p - raw)));
    m_current = key;
    // The key itself takes this line's time; it is no longer waiting for a descendant's.
    m_untimed.erase(std::remove(m_untimed.begin(), m_untimed.end(), key), m_untimed.end());
}

void TRegFileScanner::Reserve(std::uint64_t size) {
    // Room for what the file may hold, reserved once: growing by doubling copies everything and
    // touches twice the memory. Reserved pages that are never written are never backed by memory.
    // A key takes a key line and a "#time=" line, 40 bytes at the least. (No 2 MB pages: on a virtual
    // machine, clearing them took a quarter of a search of a million keys.)
    const auto keys = static_cast<std::size_t>(size / 40 + 16);
    m_f.m_keys.reserve(keys);
    m_lastChild.reserve(keys);
    m_f.m_names.reserve(static_cast<std::size_t>(size / 4 + 64));
}

TKeyId TRegFileScanner::ChildFor(TKeyId parent, std::string_view name) {
    const TKeyId last = m_lastChild[parent];
    // No subkeys yet (mostly a key made by this very line), or a name after the last subkey's in a
    // parent whose subkeys came in order: certainly a new key.
    bool fresh = last == kNoKey ||
                 (!(m_f.m_keys[parent].Flags & kUnordered) && CompareInServerOrder(m_f.Name(last), name) < 0);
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
        m_f.m_keys[parent].Flags |= kUnordered;
        m_sawUnordered = true;
    }
    TKeyId id = NewKey(parent, name);
    m_untimed.push_back(id);
    return id;
}

TKeyId TRegFileScanner::NewKey(TKeyId parent, std::string_view name) {
    auto id = static_cast<TKeyId>(m_f.m_keys.size());
    TRegFileKey k;
    k.NameOffset = static_cast<std::uint32_t>(m_f.m_names.size());
    k.NameSize = static_cast<std::uint32_t>(name.size());
    k.Parent = parent;
    m_f.m_names.append(name);
    m_f.m_keys.push_back(k);
    m_lastChild.push_back(kNoKey);
    if (m_lastChild[parent] == kNoKey)
        m_f.m_keys[parent].FirstChild = id;
    else
        m_f.m_keys[m_lastChild[parent]].NextSibling = id;
    m_lastChild[parent] = id;
    if (!m_table.empty()) Insert(id);
    return id;
}

void TRegFileScanner::Insert(TKeyId id) {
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

void TRegFileScanner::BuildTable(std::size_t slots) {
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

void TRegFileScanner::OptionLine(std::string_view line) {
    if (m_current == kNoKey) return;
    if (StartsWith(line, "#time=")) {
        // Every key has one: digits are told by a table, not by comparisons.
        static const auto kHex = [] {
            std::array<std::int8_t, 256> table{};
            table.fill(-1);
            for (int c = 0; c < 256; ++c)
                if (IsRegHexDigit(static_cast<char>(c)))
                    table[static_cast<std::size_t>(c)] =
                        static_cast<std::int8_t>(RegHexValue(static_cast<char>(c)));
            return table;
        }();
        std::uint64_t t = 0;
        const std::size_t last = std::min<std::size_t>(line.size(), 6 + 16);
        std::size_t i = 6;
        for (; i < last; ++i) {
            const std::int8_t d = kHex[static_cast<unsigned char>(line[i])];
            if (d < 0) break;
            t = t * 16 + static_cast<std::uint64_t>(d);
        }
        if (i > 6) {
            m_lineTime = t;
            m_exactTime = true;
        }
    } else if (StartsWith(line, "#link") && line.find_first_not_of(" \t", 5) == std::string_view::npos) {
        m_f.m_keys[m_current].Flags |= TRegFile::kLinkFlag;
    }
    // "#class=", "#arch=" and others do not concern a search.
}

void TRegFileScanner::AddKeyPart(std::uint64_t from, std::uint64_t to) {
    TRegFileKey& k = m_f.m_keys[m_current];
    const auto offset = static_cast<std::uint32_t>(from);
    const auto size = static_cast<std::uint32_t>(to - from);
    if (k.ValuesSize == 0) {
        k.ValuesOffset = offset;
        k.ValuesSize = size;
    } else {
        k.Flags |= TRegFile::kMoreParts;
        m_f.m_moreParts.push_back({m_current, offset, size});
    }
}

void TRegFileScanner::FinishKeyLine() {
    if (m_current == kNoKey) return;
    if (!m_exactTime) {
        std::uint64_t seconds = 0;
        for (char c : m_secondsText) seconds = seconds * 10 + static_cast<std::uint64_t>(c - '0');
        m_lineTime = m_secondsText.empty() ? 0 : UnixSecondsToRegTime(static_cast<std::int64_t>(seconds));
    }
    m_f.m_keys[m_current].LastWrite = m_lineTime;
    // Keys only implied by this line take its time, the time of their first stored descendant.
    for (TKeyId id : m_untimed) m_f.m_keys[id].LastWrite = m_lineTime;
    m_untimed.clear();
    m_current = kNoKey;
}

// ---------------------------------------------------------------------------------------------

TRegFile::TRegFile() {
    m_keys.emplace_back();
}

TRegFile::~TRegFile() = default;

TRegFile::TRegFile(TRegFile&& other) noexcept
    : m_keys(std::move(other.m_keys)),
      m_names(std::move(other.m_names)),
      m_moreParts(std::move(other.m_moreParts)),
      m_relativeTo(std::move(other.m_relativeTo)),
      m_hasHeader(other.m_hasHeader),
      m_skippedLines(other.m_skippedLines),
      m_text(std::move(other.m_text)),
      m_fd(std::move(other.m_fd)),
      m_size(other.m_size),
      m_serial(other.m_serial) {
    other.m_keys.assign(1, TRegFileKey{});
}

TRegFile& TRegFile::operator=(TRegFile&& other) noexcept {
    if (this == &other) return *this;
    m_keys = std::move(other.m_keys);
    m_names = std::move(other.m_names);
    m_moreParts = std::move(other.m_moreParts);
    m_relativeTo = std::move(other.m_relativeTo);
    m_hasHeader = other.m_hasHeader;
    m_skippedLines = other.m_skippedLines;
    m_text = std::move(other.m_text);
    m_fd = std::move(other.m_fd);
    m_size = other.m_size;
    m_serial = other.m_serial;
    other.m_keys.assign(1, TRegFileKey{});
    return *this;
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

std::string_view TRegFile::FileBytes(std::uint32_t offset, std::uint32_t size, TRegValues& values) const {
    if (!m_fd.IsOpen()) {
        if (offset >= m_text.size()) return {};
        return std::string_view(m_text).substr(offset, size);
    }
    if (offset >= m_size) return {};
    const std::size_t wanted = std::min<std::uint64_t>(size, m_size - offset);
    std::string& window = values.m_window;
    if (values.m_windowFile == m_serial && offset >= values.m_windowStart &&
        offset + wanted <= values.m_windowStart + window.size())
        return std::string_view(window).substr(offset - values.m_windowStart, wanted);
    window.resize(std::min<std::uint64_t>(std::max(wanted, kValueWindow), m_size - offset));
    std::size_t have = 0;
    while (have < window.size()) {
        const ssize_t n = ::pread(m_fd.Get(), window.data() + have, window.size() - have,
                                  static_cast<off_t>(offset + have));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file shrank since, or cannot be read: what was read is all there is
        have += static_cast<std::size_t>(n);
    }
    window.resize(have);
    values.m_windowFile = m_serial;
    values.m_windowStart = offset;
    return std::string_view(window).substr(0, std::min(wanted, have));
}

void TRegFile::ReadValues(TKeyId key, TRegValues& values, bool withData) const {
    values.Clear();
    const TRegFileKey& k = m_keys[key];
    if (k.ValuesSize != 0) values.ParseLines(FileBytes(k.ValuesOffset, k.ValuesSize, values), withData);
    if (k.Flags & kMoreParts) {
        auto [from, to] = std::equal_range(m_moreParts.begin(), m_moreParts.end(), TPart{key, 0, 0},
                                           [](const TPart& a, const TPart& b) { return a.Key < b.Key; });
        for (auto it = from; it != to; ++it)
            values.ParseLines(FileBytes(it->Offset, it->Size, values), withData);
    }
    values.Finish();
}

std::string TRegFile::LinkTarget(TKeyId key) const {
    if (!IsLink(key)) return {};
    TRegValues values;
    ReadValues(key, values);
    for (const TRegValue& v : values) {
        if (!RegNamesEqual(v.Name, "SymbolicLinkValue")) continue;
        std::string target;
        if (v.Type == kRegSz || v.Type == kRegExpandSz)
            target = std::string(v.Data);
        else
            AppendUtf16LeText(v.Data, target);
        return target;
    }
    return {};
}

TRegFile ParseRegFile(std::string_view bytes) {
    if (bytes.size() > kMaxRegFileSize) return {};
    return ParseRegText(std::string(bytes));
}

TRegFile ParseRegText(std::string&& bytes) {
    TRegFile file;
    if (bytes.size() > kMaxRegFileSize) return file;
    file.m_text = std::move(bytes);
    file.m_serial = g_nextSerial.fetch_add(1);
    TLineSource source(file.m_text);
    TRegFileScanner(file).Scan(source, file.m_text.size());
    return file;
}

bool ReadRegFile(const std::string& path, TRegFile& file, std::string& error) {
    // The Wine server replaces these files by rename, but anyone who can write the prefix can put a
    // FIFO there: opened plainly, it would hold the search in open() for ever.
    TRegularFile opened = OpenRegularFile(AT_FDCWD, path);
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
    // The keys are read in pieces, to the end rather than to the size (the file may grow meanwhile);
    // the values are read later from the same descriptor.
    TRegFile read;
    read.m_fd = std::move(opened.Fd);
    read.m_serial = g_nextSerial.fetch_add(1);
    TLineSource source(fd);
    TRegFileScanner(read).Scan(source, static_cast<std::uint64_t>(st.st_size));
    if (source.Error() != 0) {
        error = source.Error() == EFBIG ? path + " is too large to be a registry file"
                                        : "Cannot read " + path + ": " + std::strerror(source.Error());
        return false;
    }
    read.m_size = source.BytesSeen();
    file = std::move(read);
    return true;
}

bool RegNamesEqual(std::string_view a, std::string_view b) {
    return EqualCaseFolded(a, b);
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
