#include "engine/content_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/utf8.h"

namespace corvid {
namespace {

enum class Encoding { Ansi, Utf16, Utf8 };

template <Encoding E>
using UnitOf = std::conditional_t<E == Encoding::Utf16, char16_t, unsigned char>;

// Grows, never shrinks, and is reused by every scan on its thread: a search scans file after file,
// and a fresh 120 KB for each would bring page faults with it every time.
template <typename T>
class ScratchBuffer {
public:
    T* Get(std::size_t count) {
        if (count > m_count) {
            m_data = std::make_unique_for_overwrite<T[]>(count);
            m_count = count;
        }
        return m_data.get();
    }

private:
    std::unique_ptr<T[]> m_data;
    std::size_t m_count = 0;
};

thread_local ScratchBuffer<unsigned char> t_rawBuffer;
thread_local ScratchBuffer<unsigned char> t_foldedBytes;
thread_local ScratchBuffer<char16_t> t_foldedUnits;

class FdCloser {
public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser() { close(m_fd); }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int m_fd;
};

// -1 on a read error, 0 at the end of the file.
ssize_t readSome(int fd, unsigned char* buf, std::size_t size) {
    for (;;) {
        ssize_t n = read(fd, buf, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool isContinuationByte(unsigned char b) { return (b & 0xC0) == 0x80; }

// A character of a UTF-8 file as a word neighbour: malformed bytes, and characters beyond the 16-bit
// range, separate words.
bool utf8CharIsDelimiter(const unsigned char* p, std::size_t size, const TCodePageTables& tables) {
    char32_t c = 0;
    if (DecodeUtf8Char(reinterpret_cast<const char*>(p), size, c) == 0 || c > 0xFFFF) return true;
    return tables.Delim16[c];
}

// True when the table folds exactly the ASCII letters, so the fold can be done by arithmetic the
// compiler vectorises; a table lookup per byte costs several times more.
bool fold8IsAsciiOnly() {
    static const bool asciiOnly = [] {
        const TCodePageTables& t = CodePage();
        for (int b = 0; b < 256; ++b) {
            int lower = (b >= 'A' && b <= 'Z') ? b + 32 : b;
            if (t.Fold8[b] != lower) return false;
        }
        return true;
    }();
    return asciiOnly;
}

void foldBytes(const unsigned char* __restrict in, unsigned char* __restrict out, std::size_t count,
               const std::uint8_t* table) {
    std::size_t i = 0;
    if (fold8IsAsciiOnly()) {
        // Fixed-size inner rounds: GCC's -O2 cost model vectorises only loops it can run whole.
        constexpr std::size_t kRound = 32;
        for (; i + kRound <= count; i += kRound) {
            for (std::size_t k = 0; k < kRound; ++k) {
                unsigned char c = in[i + k];
                out[i + k] = static_cast<unsigned char>(c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0));
            }
        }
    }
    for (; i < count; ++i) out[i] = table[in[i]];
}

// The three scans share this one: a unit is a byte (ANSI, UTF-8) or a 16-bit value (UTF-16).
//
// Candidates come from memmem over folded units, and the word and character-start rules are checked
// only at those hits, so the cost per byte is a copy, a fold and a memmem. Every occurrence is tried,
// also one that overlaps an earlier rejected one.
//
// Blocks are read behind a carry: the units a later start may still need (the tail shorter than the
// phrase, plus the neighbours a whole-word check looks at). A start is decided only once the units
// after its occurrence are in the buffer, or the file has ended, so nothing is ever read twice.
template <Encoding E>
std::optional<bool> scanText(int fd, const UnitOf<E>* phrase, std::size_t phraseSize, bool bigEndian,
                             TContentSearchOptions options, std::size_t blockSize) {
    using Unit = UnitOf<E>;
    constexpr std::size_t kUnitBytes = sizeof(Unit);
    const bool negate = (options & csoNegate) != 0;
    const bool caseSensitive = (options & csoCaseSensitive) != 0;
    const bool wholeWord = (options & csoWholeWord) != 0;
    // An empty phrase occurs everywhere. The engine never asks, but the answer must not depend on the file.
    if (phraseSize == 0) return !negate;
    if (blockSize == 0) blockSize = kScanBlockSize;

    const TCodePageTables& tables = CodePage();
    std::vector<Unit> pattern(phrase, phrase + phraseSize);
    if (!caseSensitive) {
        for (Unit& u : pattern) {
            if constexpr (E == Encoding::Utf16) {
                u = tables.Fold16[u];
            } else {
                u = tables.Fold8[u];
            }
        }
    }
    const std::size_t m = pattern.size();

    // Neighbours a whole-word verdict needs: one unit each side, but in UTF-8 the whole character
    // after the occurrence (up to 4 bytes) and 4 bytes before it, enough to see where the character
    // before it starts unless a run of stray continuation bytes is longer (see prevBeforeBuffer).
    const std::size_t ahead = wholeWord ? (E == Encoding::Utf8 ? 4 : 1) : 0;
    const std::size_t behind = wholeWord ? (E == Encoding::Utf8 ? 4 : 1) : 0;
    // At most carryUnits - 1 units stay between blocks, and one odd byte of a 16-bit unit.
    const std::size_t carryUnits = m + ahead + behind;
    const std::size_t rawSize = carryUnits * kUnitBytes + blockSize;
    unsigned char* raw = t_rawBuffer.Get(rawSize);
    Unit* units = nullptr;
    if constexpr (E == Encoding::Utf16) {
        units = t_foldedUnits.Get(rawSize / 2 + 1);
    } else {
        units = caseSensitive ? raw : t_foldedBytes.Get(rawSize);
    }

    std::size_t n = 0;           // whole units in the buffer
    std::size_t odd = 0;         // bytes of an incomplete unit after them (UTF-16 only)
    std::size_t from = 0;        // the first start not decided yet
    bool atFileStart = true;     // units[0] is the first unit of the text
    bool prevBeforeBuffer = true;  // UTF-8: is the character whose lead byte lies before the buffer a delimiter

    auto rawUnit = [&](std::size_t i) -> char16_t {
        unsigned lo = raw[2 * i];
        unsigned hi = raw[2 * i + 1];
        if (bigEndian) std::swap(lo, hi);
        return static_cast<char16_t>(lo | (hi << 8));
    };

    // Invariant used below: a start s > 0 always has its `behind` units in the buffer, and s == 0
    // happens only at the start of the text.
    auto prevIsDelimiter = [&](std::size_t s) -> bool {
        if constexpr (E == Encoding::Ansi) {
            return tables.Delim8[s == 0 ? 0 : raw[s - 1]];
        } else if constexpr (E == Encoding::Utf16) {
            return tables.Delim16[s == 0 ? 0 : rawUnit(s - 1)];
        } else {
            std::size_t j = s;
            while (j > 0 && isContinuationByte(raw[j - 1])) --j;
            if (j > 0) return utf8CharIsDelimiter(raw + j - 1, s - j + 1, tables);
            return atFileStart ? tables.Delim16[0] : prevBeforeBuffer;
        }
    };
    // `e` is the unit after the occurrence; e == n only once the file has ended.
    auto nextIsDelimiter = [&](std::size_t e) -> bool {
        if constexpr (E == Encoding::Ansi) {
            return tables.Delim8[e < n ? raw[e] : 0];
        } else if constexpr (E == Encoding::Utf16) {
            return tables.Delim16[e < n ? rawUnit(e) : 0];
        } else {
            return e < n ? utf8CharIsDelimiter(raw + e, n - e, tables) : tables.Delim16[0];
        }
    };
    auto accepted = [&](std::size_t s) -> bool {
        if constexpr (E == Encoding::Utf8) {
            if (isContinuationByte(raw[s])) return false;
        }
        return !wholeWord || (prevIsDelimiter(s) && nextIsDelimiter(s + m));
    };
    // Tries every occurrence that starts in [from, end).
    auto findAccepted = [&](std::size_t end) -> bool {
        const auto* hay = reinterpret_cast<const unsigned char*>(units + from);
        const std::size_t hayBytes = (end - 1 + m - from) * kUnitBytes;
        const std::size_t patternBytes = m * kUnitBytes;
        std::size_t pos = 0;
        while (hayBytes - pos >= patternBytes) {
            const void* hit = memmem(hay + pos, hayBytes - pos, pattern.data(), patternBytes);
            if (!hit) return false;
            const auto off = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - hay);
            if (off % kUnitBytes != 0) {  // straddles two 16-bit units
                pos = off + 1;
                continue;
            }
            if (accepted(from + off / kUnitBytes)) return true;
            pos = off + kUnitBytes;
        }
        return false;
    };

    for (;;) {
        const ssize_t got = readSome(fd, raw + n * kUnitBytes + odd, blockSize);
        if (got < 0) return std::nullopt;
        const bool eof = got == 0;  // a trailing odd byte of UTF-16 is then simply never used

        const std::size_t newBytes = odd + static_cast<std::size_t>(got);
        const std::size_t newUnits = newBytes / kUnitBytes;
        const unsigned char* in = raw + n * kUnitBytes;
        if constexpr (E == Encoding::Utf16) {
            for (std::size_t i = 0; i < newUnits; ++i) {
                unsigned lo = in[2 * i];
                unsigned hi = in[2 * i + 1];
                if (bigEndian) std::swap(lo, hi);
                const auto u = static_cast<char16_t>(lo | (hi << 8));
                units[n + i] = caseSensitive ? u : tables.Fold16[u];
            }
        } else {
            if (!caseSensitive) foldBytes(in, units + n, newUnits, tables.Fold8);
        }
        n += newUnits;
        odd = newBytes % kUnitBytes;

        // Starts whose occurrence and neighbours are all in the buffer (or the file has ended).
        const std::size_t need = m + (eof ? 0 : ahead);
        const std::size_t end = n >= need ? n - need + 1 : 0;
        if (end > from) {
            if (findAccepted(end)) return !negate;
            from = end;
        }
        if (eof) return negate;

        const std::size_t drop = from > behind ? from - behind : 0;
        if (drop > 0) {
            if constexpr (E == Encoding::Utf8) {
                // A start whose bytes back to the buffer start are all continuation bytes takes its
                // previous character from before the buffer; that start lies at least `behind` bytes
                // in, so the character's first 4 bytes are all still here to decode.
                if (wholeWord) {
                    std::size_t j = drop;
                    while (j > 0 && isContinuationByte(raw[j - 1])) --j;
                    if (j > 0) {
                        prevBeforeBuffer = utf8CharIsDelimiter(raw + j - 1, n - (j - 1), tables);
                    } else if (atFileStart) {
                        prevBeforeBuffer = tables.Delim16[0];
                    }
                }
            }
            std::memmove(raw, raw + drop * kUnitBytes, (n - drop) * kUnitBytes + odd);
            if (static_cast<void*>(units) != static_cast<void*>(raw)) {
                std::memmove(units, units + drop, (n - drop) * sizeof(Unit));
            }
            n -= drop;
            from -= drop;
            atFileStart = false;
        }
    }
}

}  // namespace

std::optional<bool> ScanAnsi(int fd, std::string_view phrase, TContentSearchOptions options, std::size_t blockSize) {
    return scanText<Encoding::Ansi>(fd, reinterpret_cast<const unsigned char*>(phrase.data()), phrase.size(), false,
                                    options, blockSize);
}

std::optional<bool> ScanUtf16(int fd, std::u16string_view phrase, bool bigEndian, TContentSearchOptions options,
                              std::size_t blockSize) {
    return scanText<Encoding::Utf16>(fd, phrase.data(), phrase.size(), bigEndian, options, blockSize);
}

std::optional<bool> ScanUtf8(int fd, std::string_view phrase, TContentSearchOptions options, std::size_t blockSize) {
    return scanText<Encoding::Utf8>(fd, reinterpret_cast<const unsigned char*>(phrase.data()), phrase.size(), false,
                                    options, blockSize);
}

std::optional<bool> ScanFile(const std::string& path, const TStringVariants& phrase, TContentSearchOptions options,
                             std::size_t blockSize) {
    // stat before open: a FIFO, socket or device is never opened at all (opening some devices acts on
    // them). O_NONBLOCK covers a path that turns into a FIFO in between: its open returns at once.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    FdCloser closer(fd);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (static_cast<std::size_t>(st.st_size) > blockSize) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    unsigned char mark[3];
    std::size_t markBytes = 0;
    while (markBytes < sizeof mark) {
        const ssize_t got = pread(fd, mark + markBytes, sizeof mark - markBytes, static_cast<off_t>(markBytes));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        markBytes += static_cast<std::size_t>(got);
    }

    // pread leaves the offset at 0, where the ANSI scan starts.
    auto skip = [fd](off_t bytes) { return lseek(fd, bytes, SEEK_SET) == bytes; };
    if (markBytes >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        if (!skip(2)) return std::nullopt;
        return ScanUtf16(fd, phrase.WideText, false, options, blockSize);
    }
    if (markBytes >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
        if (!skip(2)) return std::nullopt;
        return ScanUtf16(fd, phrase.WideText, true, options, blockSize);
    }
    if (markBytes == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
        if (!skip(3)) return std::nullopt;
        return ScanUtf8(fd, phrase.Utf8Text, options, blockSize);
    }
    return ScanAnsi(fd, phrase.AnsiText, options, blockSize);
}

}  // namespace corvid
