#include "engine/content_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/path_at.h"
#include "platform/path_open.h"
#include "platform/unique_fd.h"
#include "platform/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvid {
namespace {

enum class Encoding { Ansi, Utf16, Utf8 };

constexpr std::uint64_t kSizeUnknown = UINT64_MAX;

template <Encoding E>
using UnitOf = std::conditional_t<E == Encoding::Utf16, char16_t, unsigned char>;

// Grows, never shrinks, and is reused by every scan on its thread: a search scans file after file,
// and a fresh block buffer for each would bring page faults with it every time.
template <typename T>
class ScratchBuffer {
  public:
    // At least `count` elements; the first `keep` survive a growth.
    T* Get(std::size_t count, std::size_t keep = 0) {
        if (count > m_count) {
            auto grown = std::make_unique_for_overwrite<T[]>(count);
            if (keep > 0) std::memcpy(grown.get(), m_data.get(), std::min(keep, m_count) * sizeof(T));
            m_data = std::move(grown);
            m_count = count;
        }
        return m_data.get();
    }

  private:
    std::unique_ptr<T[]> m_data;
    std::size_t m_count = 0;
};

thread_local ScratchBuffer<unsigned char> t_rawBuffer;
thread_local ScratchBuffer<char16_t> t_foldedUnits;

// -1 on a read error, 0 at the end of the file.
ssize_t readSome(int fd, unsigned char* buf, std::size_t size) {
    for (;;) {
        ssize_t n = read(fd, buf, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool isContinuationByte(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// A character of a UTF-8 file as a word neighbour: malformed bytes, and characters beyond the 16-bit
// range, separate words.
bool utf8CharIsDelimiter(const unsigned char* p, std::size_t size, const TCodePageTables& tables) {
    char32_t c = 0;
    if (DecodeUtf8Char(reinterpret_cast<const char*>(p), size, c) == 0 || c > 0xFFFF) return true;
    return tables.Delim16[c];
}

// How common a byte is in typical text, most common first; bytes not listed are rarer still. 0 is
// there because every ASCII character in UTF-16 has a zero byte.
constexpr char kCommonBytesText[] =
    "\0 etaoinsrhldcu\nmfpgwyb,.vk\r\t-_0123456789\"'()=;:/ETAOINSRHLDCUMFPGWYBVKxjqzXJQZ";
constexpr std::string_view kCommonBytes{kCommonBytesText, sizeof kCommonBytesText - 1};

int commonness(unsigned char b) {
    const std::size_t at = kCommonBytes.find(static_cast<char>(b));
    return at == std::string_view::npos ? 0 : static_cast<int>(kCommonBytes.size() - at);
}

// What comparing the phrase at candidates may cost a scan, in bytes compared, before the scan turns to
// the linear matcher.
class VerifyBudget {
  public:
    explicit VerifyBudget(TScanBudget budget) : m_perByte(budget.PerByte), m_slack(budget.Slack) {}

    // `offset`: the candidate's byte in the text. A budget too large to count is never spent.
    bool SpentAt(std::uint64_t offset) const {
        std::uint64_t allowed = 0;
        if (__builtin_mul_overflow(m_perByte, offset, &allowed) ||
            __builtin_add_overflow(allowed, m_slack, &allowed))
            return false;
        return m_spent >= allowed;
    }
    void Spend(std::size_t bytes) { m_spent += bytes; }

  private:
    std::uint64_t m_perByte;
    std::uint64_t m_slack;
    std::uint64_t m_spent = 0;
};

// Finds where a phrase of bytes occurs. Two of its bytes, the rarest in typical text, are tested 16
// starts at a time; the whole phrase is compared only where both fit. Without a fold table the bytes
// are compared as they are; with one, each probe accepts every byte the table folds to its value,
// which SSE2 can test when that is the byte alone or a pair differing in bit 0x20 (letter case).
class PhraseFinder {
  public:
    PhraseFinder(const unsigned char* phrase, std::size_t size, const std::uint8_t* fold)
        : m_phrase(phrase), m_size(size), m_fold(fold) {
        // A search tests file after file with the same phrase: choosing the probes looks at every
        // byte value for each byte of the phrase, so the last choice of the thread is kept.
        thread_local ProbeChoice t_last;
        if (!t_last.IsFor(phrase, size, fold)) t_last = ChooseProbes(phrase, size, fold);
        m_probes[0] = t_last.Probes[0];
        m_probes[1] = t_last.Probes[1];
        m_hasProbes = t_last.HasProbes;
    }

    enum class Verdict { None, Occurs, OverBudget };
    struct Hit {
        Verdict What;
        const unsigned char* At;  // the start, or the candidate not compared
    };

    // The first start in [begin, end - size] where the phrase occurs, unless the budget is spent at a
    // candidate before it: the starts before that candidate are decided, it and the rest are not.
    // beginOffset is the byte of the text at `begin`, for the budget.
    Hit Find(const unsigned char* begin, const unsigned char* end, std::uint64_t beginOffset,
             VerifyBudget& budget) const {
        if (static_cast<std::size_t>(end - begin) < m_size) return {Verdict::None, nullptr};
        const std::size_t starts = static_cast<std::size_t>(end - begin) - m_size + 1;
        auto verify = [&](std::size_t p) -> Verdict {
            if (budget.SpentAt(beginOffset + p)) return Verdict::OverBudget;
            const std::size_t same = agreeing(begin + p);
            budget.Spend(same < m_size ? same + 1 : m_size);
            return same == m_size ? Verdict::Occurs : Verdict::None;
        };
        std::size_t p = 0;
        if (!m_hasProbes) {
            for (; p < starts; ++p)
                if (const Verdict v = verify(p); v != Verdict::None) return {v, begin + p};
            return {Verdict::None, nullptr};
        }
        const Probe& a = m_probes[0];
        const Probe& b = m_probes[1];
#if defined(__SSE2__)
        // The loads reach at most begin + p + 15 + (size - 1), inside the range for the starts tested.
        const __m128i valueA = _mm_set1_epi8(static_cast<char>(a.value));
        const __m128i maskA = _mm_set1_epi8(static_cast<char>(a.mask));
        const __m128i valueB = _mm_set1_epi8(static_cast<char>(b.value));
        const __m128i maskB = _mm_set1_epi8(static_cast<char>(b.mask));
        for (; p + 16 <= starts; p += 16) {
            const __m128i atA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + p + a.offset));
            const __m128i atB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + p + b.offset));
            unsigned bits = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(atA, maskA), valueA),
                                                _mm_cmpeq_epi8(_mm_or_si128(atB, maskB), valueB))));
            while (bits != 0) {
                const std::size_t at = p + static_cast<unsigned>(__builtin_ctz(bits));
                if (const Verdict v = verify(at); v != Verdict::None) return {v, begin + at};
                bits &= bits - 1;
            }
        }
#endif
        for (; p < starts; ++p) {
            if ((begin[p + a.offset] | a.mask) == a.value && (begin[p + b.offset] | b.mask) == b.value) {
                if (const Verdict v = verify(p); v != Verdict::None) return {v, begin + p};
            }
        }
        return {Verdict::None, nullptr};
    }

  private:
    struct Probe {
        std::size_t offset;
        unsigned char value;
        unsigned char mask;  // a byte x fits when (x | mask) == value
    };

    struct ProbeChoice {
        const std::uint8_t* Fold = nullptr;
        std::vector<unsigned char> Phrase;
        Probe Probes[2] = {};
        bool HasProbes = false;
        bool Made = false;

        bool IsFor(const unsigned char* phrase, std::size_t size, const std::uint8_t* fold) const {
            return Made && Fold == fold && Phrase.size() == size &&
                   (size == 0 || std::memcmp(Phrase.data(), phrase, size) == 0);
        }
    };

    // The two rarest bytes of the phrase that a probe can test.
    static ProbeChoice ChooseProbes(const unsigned char* phrase, std::size_t size, const std::uint8_t* fold) {
        ProbeChoice choice;
        choice.Fold = fold;
        choice.Phrase.assign(phrase, phrase + size);
        choice.Made = true;
        Probe* probes = choice.Probes;
        std::size_t chosen = 0;
        int chosenCommonness[2] = {0, 0};
        for (std::size_t k = 0; k < size; ++k) {
            Probe probe{k, phrase[k], 0};
            if (fold && !probeFor(phrase[k], fold, probe)) continue;
            const int c = commonness(phrase[k]);
            // Keep the two rarest, the rarer first.
            if (chosen < 2) {
                probes[chosen] = probe;
                chosenCommonness[chosen++] = c;
                if (chosen == 2 && chosenCommonness[1] < chosenCommonness[0]) {
                    std::swap(probes[0], probes[1]);
                    std::swap(chosenCommonness[0], chosenCommonness[1]);
                }
            } else if (c < chosenCommonness[1]) {
                probes[1] = probe;
                chosenCommonness[1] = c;
                if (c < chosenCommonness[0]) {
                    std::swap(probes[0], probes[1]);
                    std::swap(chosenCommonness[0], chosenCommonness[1]);
                }
            }
        }
        if (chosen == 1) probes[1] = probes[0];
        choice.HasProbes = chosen > 0;
        return choice;
    }

    // The bytes the table folds to `folded`: the byte alone, or two that differ only in bit 0x20.
    static bool probeFor(unsigned char folded, const std::uint8_t* fold, Probe& probe) {
        int count = 0;
        unsigned char first = 0;
        unsigned char second = 0;
        for (int x = 0; x < 256; ++x) {
            if (fold[x] != folded) continue;
            if (count == 0) first = static_cast<unsigned char>(x);
            if (count == 1) second = static_cast<unsigned char>(x);
            ++count;
        }
        if (count == 1) {
            probe.value = first;
            probe.mask = 0;
            return true;
        }
        if (count == 2 && (first ^ second) == 0x20) {
            probe.value = second;
            probe.mask = 0x20;
            return true;
        }
        return false;
    }

    // How many bytes from `at` on agree with the phrase: its size where it occurs. The budget counts
    // them: memcmp would only tell whether they differ.
    std::size_t agreeing(const unsigned char* at) const {
        std::size_t k = 0;
        if (m_fold) {
            while (k < m_size && m_fold[at[k]] == m_phrase[k]) ++k;
            return k;
        }
#if defined(__SSE2__)
        for (; k + 16 <= m_size; k += 16) {
            const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
            const __m128i phrase = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_phrase + k));
            const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, phrase)));
            if (same != 0xFFFF) return k + static_cast<unsigned>(__builtin_ctz(~same));
        }
#endif
        while (k < m_size && at[k] == m_phrase[k]) ++k;
        return k;
    }

    const unsigned char* m_phrase;
    std::size_t m_size;
    const std::uint8_t* m_fold;
    Probe m_probes[2] = {};
    bool m_hasProbes = false;
};

// The matcher a scan turns to once its budget is spent: a Knuth-Morris-Pratt automaton over folded
// units, fed each unit once. It reports every end of an occurrence, overlapping ones too, and follows
// each mismatch at most as many times as units were fed before, so it is linear in the file size
// whatever the phrase and the text.
template <typename Unit>
class LinearMatcher {
  public:
    LinearMatcher(const Unit* pattern, std::size_t size)
        : m_pattern(pattern), m_size(size), m_border(size, 0) {
        // m_border[k]: the longest proper prefix of pattern[0..k] that is also its suffix.
        for (std::size_t k = 1, b = 0; k < size; ++k) {
            while (b > 0 && pattern[k] != pattern[b]) b = m_border[b - 1];
            if (pattern[k] == pattern[b]) ++b;
            m_border[k] = b;
        }
    }

    // Feeds text[from, to), each unit folded by fold(unit), and asks accept(i) about every occurrence
    // that ends at i. The first i accepted, or `to`. The state lives in a local: stored in the member
    // it would go to memory at each unit, since the bytes of the text may alias it.
    template <typename Fold, typename Accept>
    std::size_t Feed(const Unit* text, std::size_t from, std::size_t to, Fold fold, Accept accept) {
        const Unit* pattern = m_pattern;
        const std::size_t* border = m_border.data();
        const std::size_t last = m_size - 1;
        std::size_t state = m_state;
        for (std::size_t i = from; i < to; ++i) {
            // Most of a text matches nothing: a loop without the automaton's chain of loads skips it.
            if (state == 0) {
                while (i < to && fold(text[i]) != pattern[0]) ++i;
                if (i == to) break;
            }
            const Unit u = fold(text[i]);
            while (state > 0 && pattern[state] != u) state = border[state - 1];
            if (pattern[state] != u) continue;
            if (state < last) {
                ++state;
                continue;
            }
            state = border[last];
            if (accept(i)) {
                m_state = state;
                return i;
            }
        }
        m_state = state;
        return to;
    }

  private:
    const Unit* m_pattern;
    std::size_t m_size;
    std::vector<std::size_t> m_border;
    std::size_t m_state = 0;  // how many units of the phrase the text now ends with
};

// Assembles 16-bit units from file bytes and folds them, in separate simple loops: one loop doing
// everything per unit ran at 1.4 instead of 2.2 GB/s ignoring case, 2.2 instead of 5 GB/s exact.
void toUnits(const unsigned char* in, char16_t* out, std::size_t count, bool bigEndian,
             const std::uint16_t* fold) {
    std::memcpy(out, in, count * 2);
    if (bigEndian != (std::endian::native == std::endian::big)) {
        // Fixed-size inner rounds: GCC's -O2 cost model vectorises only loops it can run whole.
        constexpr std::size_t kRound = 16;
        std::size_t i = 0;
        for (; i + kRound <= count; i += kRound) {
            for (std::size_t k = 0; k < kRound; ++k)
                out[i + k] = static_cast<char16_t>((out[i + k] >> 8) | (out[i + k] << 8));
        }
        for (; i < count; ++i) out[i] = static_cast<char16_t>((out[i] >> 8) | (out[i] << 8));
    }
    if (fold) {
        for (std::size_t i = 0; i < count; ++i) out[i] = fold[out[i]];
    }
}

// The three scans share this one: a unit is a byte (ANSI, UTF-8) or a 16-bit value (UTF-16).
//
// Candidates come from PhraseFinder, and the word and character-start rules are checked only at
// those, so the cost per byte is a copy and a vector compare (plus a table fold of each 16-bit unit).
// 500 MB of cached ANSI text ignoring case: about 6 GB/s, where reading alone runs at 7; memmem over
// a folded copy of each block managed 1 to 3. Every occurrence is tried, also one that overlaps an
// earlier rejected one.
//
// Comparing at candidates can cost up to the phrase length at every start, when the file makes each
// start a candidate that nearly matches. Once those comparisons exceed the budget, the rest of the
// file goes through LinearMatcher instead, with the same rules applied to each occurrence it reports.
//
// Blocks are read behind a carry: the units a later start may still need (the tail shorter than the
// phrase, plus the neighbours a whole-word check looks at). A start is decided only once the units
// after its occurrence are in the buffer, or the file has ended, so nothing is ever read twice.
template <Encoding E>
class TextScanner {
  public:
    using Unit = UnitOf<E>;
    static constexpr std::size_t kUnitBytes = sizeof(Unit);

    // `head`: bytes of the text already read into the thread's block buffer, at its start.
    TextScanner(const Unit* phrase, std::size_t phraseSize, bool bigEndian, TContentSearchOptions options,
                std::size_t blockSize, TScanBudget budget, std::size_t head = 0)
        : m_tables(CodePage()),
          m_negate((options & csoNegate) != 0),
          m_caseSensitive((options & csoCaseSensitive) != 0),
          m_wholeWord((options & csoWholeWord) != 0),
          m_bigEndian(bigEndian),
          m_blockSize(blockSize == 0 ? kScanBlockSize : blockSize),
          m_pattern(FoldedPattern(phrase, phraseSize)),
          m_m(m_pattern.size()),
          // Neighbours a whole-word verdict needs: the unit before the occurrence (in UTF-8 the rest
          // of the character before it is found backwards, see m_prevBeforeBuffer), and the unit
          // after it, in UTF-8 the whole character after it (up to 4 bytes).
          m_ahead(m_wholeWord ? (E == Encoding::Utf8 ? 4 : 1) : 0),
          m_behind(m_wholeWord ? 1 : 0),
          m_finder(reinterpret_cast<const unsigned char*>(m_pattern.data()), m_m * kUnitBytes,
                   E == Encoding::Utf16 || m_caseSensitive ? nullptr : m_tables.Fold8),
          m_budget(budget),
          m_byteFold(m_caseSensitive ? m_tables.Same8 : m_tables.Fold8),
          m_prevBeforeBuffer(m_tables.Delim16[0]) {
        // At most carryUnits - 1 units stay between blocks, and one odd byte of a 16-bit unit.
        const std::size_t carryUnits = m_m + m_ahead + m_behind;
        const std::size_t rawSize = carryUnits * kUnitBytes + m_blockSize;
        m_raw = t_rawBuffer.Get(std::max(rawSize, head), head);
        m_head = head;
        // 16-bit units are assembled (and folded) into a buffer of their own; bytes are searched in place.
        if constexpr (E == Encoding::Utf16) {
            m_units = t_foldedUnits.Get(rawSize / 2 + 1);
        } else {
            m_units = m_raw;
        }
    }

    // Whether the text holds an accepted occurrence (the answer negated with csoNegate); nothing when
    // the file cannot be read. `size`: the text's bytes when the file was opened, if known: a short
    // read that reaches them ends the text without one more read to see the end.
    std::optional<bool> Scan(int fd, std::uint64_t size = kSizeUnknown) {
        // An empty phrase occurs everywhere. The engine never asks, but the answer must not depend on
        // the file.
        if (m_m == 0) return !m_negate;
        std::uint64_t total = 0;
        for (;;) {
            ssize_t got = 0;
            if (m_head > 0) {
                got = static_cast<ssize_t>(std::min(m_head, m_blockSize));
                m_head -= static_cast<std::size_t>(got);
            } else {
                got = readSome(fd, m_raw + m_n * kUnitBytes + m_odd, m_blockSize);
                if (got < 0) return std::nullopt;
            }
            total += static_cast<std::uint64_t>(got);
            // A trailing odd byte of UTF-16 is then simply never used.
            const bool eof =
                got == 0 || (m_head == 0 && total >= size && static_cast<std::size_t>(got) < m_blockSize);
            TakeBlock(static_cast<std::size_t>(got));

            // Starts whose occurrence and neighbours are all in the buffer (or the file has ended).
            const std::size_t need = m_m + (eof ? 0 : m_ahead);
            const std::size_t end = m_n >= need ? m_n - need + 1 : 0;
            if (end > m_from) {
                if (FindAccepted(end)) return !m_negate;
                m_from = end;
            }
            if (eof) return m_negate;
            DropDecided();
        }
    }

  private:
    std::vector<Unit> FoldedPattern(const Unit* phrase, std::size_t size) const {
        std::vector<Unit> pattern(phrase, phrase + size);
        if (!m_caseSensitive) {
            for (Unit& u : pattern) {
                if constexpr (E == Encoding::Utf16) {
                    u = m_tables.Fold16[u];
                } else {
                    u = m_tables.Fold8[u];
                }
            }
        }
        return pattern;
    }

    // The bytes just read become units (16-bit ones assembled and folded).
    void TakeBlock(std::size_t got) {
        const std::size_t newBytes = m_odd + got;
        const std::size_t newUnits = newBytes / kUnitBytes;
        if constexpr (E == Encoding::Utf16) {
            toUnits(m_raw + m_n * kUnitBytes, m_units + m_n, newUnits, m_bigEndian,
                    m_caseSensitive ? nullptr : m_tables.Fold16);
        }
        m_n += newUnits;
        m_odd = newBytes % kUnitBytes;
    }

    char16_t RawUnit(std::size_t i) const {
        unsigned lo = m_raw[2 * i];
        unsigned hi = m_raw[2 * i + 1];
        if (m_bigEndian) std::swap(lo, hi);
        return static_cast<char16_t>(lo | (hi << 8));
    }

    // A start is 0 only at the start of the text; any other keeps the unit before it in the buffer
    // (the carry holds `m_behind` units before the first undecided start).
    bool PrevIsDelimiter(std::size_t s) const {
        if constexpr (E == Encoding::Ansi) {
            return m_tables.Delim8[s == 0 ? 0 : m_raw[s - 1]];
        } else if constexpr (E == Encoding::Utf16) {
            return m_tables.Delim16[s == 0 ? 0 : RawUnit(s - 1)];
        } else {
            std::size_t j = s;
            while (j > 0 && isContinuationByte(m_raw[j - 1])) --j;
            return j > 0 ? utf8CharIsDelimiter(m_raw + j - 1, s - j + 1, m_tables) : m_prevBeforeBuffer;
        }
    }

    // `e` is the unit after the occurrence; e == m_n only once the file has ended.
    bool NextIsDelimiter(std::size_t e) const {
        if constexpr (E == Encoding::Ansi) {
            return m_tables.Delim8[e < m_n ? m_raw[e] : 0];
        } else if constexpr (E == Encoding::Utf16) {
            return m_tables.Delim16[e < m_n ? RawUnit(e) : 0];
        } else {
            return e < m_n ? utf8CharIsDelimiter(m_raw + e, m_n - e, m_tables) : m_tables.Delim16[0];
        }
    }

    // The word rule, and in UTF-8 that an occurrence begins a character.
    bool Accepted(std::size_t s) const {
        if constexpr (E == Encoding::Utf8) {
            if (isContinuationByte(m_raw[s])) return false;
        }
        return !m_wholeWord || (PrevIsDelimiter(s) && NextIsDelimiter(s + m_m));
    }

    // Feeds the automaton up to the last unit of an occurrence that starts at end - 1.
    bool FeedLinear(std::size_t end) {
        const std::size_t last = end - 1 + m_m;
        auto fold = [&](Unit u) -> Unit {
            if constexpr (E == Encoding::Utf16) {
                return u;
            } else {
                return m_byteFold[u];
            }
        };
        const std::size_t stop = m_linear->Feed(m_units, m_fed, last, fold,
                                                [this](std::size_t i) { return Accepted(i + 1 - m_m); });
        m_fed = last;
        return stop < last;
    }

    // Tries every occurrence that starts in [m_from, end).
    bool FindAccepted(std::size_t end) {
        if (m_linear) return FeedLinear(end);
        const auto* hay = reinterpret_cast<const unsigned char*>(m_units + m_from);
        const std::size_t hayBytes = (end - 1 + m_m - m_from) * kUnitBytes;
        std::size_t pos = 0;
        for (;;) {
            const PhraseFinder::Hit hit =
                m_finder.Find(hay + pos, hay + hayBytes, (m_dropped + m_from) * kUnitBytes + pos, m_budget);
            if (hit.What == PhraseFinder::Verdict::None) return false;
            const auto off = static_cast<std::size_t>(hit.At - hay);
            if (hit.What == PhraseFinder::Verdict::OverBudget) {
                // Every start before the candidate is decided; the automaton starts at the first unit
                // from it on, so it sees no occurrence that starts earlier.
                m_linear.emplace(m_pattern.data(), m_m);
                m_fed = m_from + (off + kUnitBytes - 1) / kUnitBytes;
                return FeedLinear(end);
            }
            if (off % kUnitBytes != 0) {  // straddles two 16-bit units
                pos = off + 1;
                continue;
            }
            if (Accepted(m_from + off / kUnitBytes)) return true;
            pos = off + kUnitBytes;
        }
    }

    // Moves the undecided tail (and the neighbours it needs) to the front of the buffer.
    void DropDecided() {
        const std::size_t drop = m_from > m_behind ? m_from - m_behind : 0;
        if (drop == 0) return;
        if constexpr (E == Encoding::Utf8) {
            // A later start whose bytes back to the buffer start are all continuation bytes takes
            // its previous character from before the buffer. Decoding that character with all the
            // bytes here answers as decoding it up to the start would: the decoder reads at most 4
            // bytes, and fails at the start's own byte, which begins a character. More than 4 bytes
            // follow its lead byte, since the undecided tail is longer than that.
            if (m_wholeWord) {
                std::size_t j = drop;
                while (j > 0 && isContinuationByte(m_raw[j - 1])) --j;
                // No lead byte here: the one found before (or none since the start of the text) stands.
                if (j > 0) m_prevBeforeBuffer = utf8CharIsDelimiter(m_raw + j - 1, m_n - (j - 1), m_tables);
            }
        }
        // The bytes read ahead but not yet taken follow the units, and move with them.
        std::memmove(m_raw, m_raw + drop * kUnitBytes, (m_n - drop) * kUnitBytes + m_odd + m_head);
        if (static_cast<void*>(m_units) != static_cast<void*>(m_raw)) {
            std::memmove(m_units, m_units + drop, (m_n - drop) * sizeof(Unit));
        }
        m_n -= drop;
        m_from -= drop;
        m_dropped += drop;
        if (m_linear) m_fed -= drop;
    }

    const TCodePageTables& m_tables;
    const bool m_negate;
    const bool m_caseSensitive;
    const bool m_wholeWord;
    const bool m_bigEndian;
    const std::size_t m_blockSize;
    const std::vector<Unit> m_pattern;
    const std::size_t m_m;
    const std::size_t m_ahead;
    const std::size_t m_behind;
    const PhraseFinder m_finder;
    VerifyBudget m_budget;
    // Once the budget is spent, the automaton decides every start from m_fed - m + 1 on: the units
    // before m_fed have been fed to it.
    std::optional<LinearMatcher<Unit>> m_linear;
    std::size_t m_fed = 0;
    // 16-bit units are folded in the buffer already; bytes are folded as they are fed.
    const std::uint8_t* const m_byteFold;
    unsigned char* m_raw = nullptr;
    Unit* m_units = nullptr;
    std::uint64_t m_dropped = 0;  // units dropped from the front of the buffer so far
    std::size_t m_head = 0;       // bytes read before the scanner was made, not yet taken
    std::size_t m_n = 0;          // whole units in the buffer
    std::size_t m_odd = 0;        // bytes of an incomplete unit after them (UTF-16 only)
    std::size_t m_from = 0;       // the first start not decided yet
    // UTF-8: whether the character whose lead byte lies before the buffer is a delimiter; bytes with
    // no lead byte before them since the start of the text are malformed, a delimiter too.
    bool m_prevBeforeBuffer;
};

// Memory for the phrase and the buffers is all that can run out: the file then counts as unreadable,
// and nothing is thrown into the walk.
template <Encoding E>
std::optional<bool> guardedScan(int fd, const UnitOf<E>* phrase, std::size_t phraseSize, bool bigEndian,
                                TContentSearchOptions options, std::size_t blockSize, TScanBudget budget,
                                std::size_t head = 0, std::uint64_t size = kSizeUnknown) noexcept {
    try {
        return TextScanner<E>(phrase, phraseSize, bigEndian, options, blockSize, budget, head).Scan(fd, size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<bool> ScanAnsi(int fd, std::string_view phrase, TContentSearchOptions options,
                             std::size_t blockSize, TScanBudget budget) {
    return guardedScan<Encoding::Ansi>(fd, reinterpret_cast<const unsigned char*>(phrase.data()),
                                       phrase.size(), false, options, blockSize, budget);
}

std::optional<bool> ScanUtf16(int fd, std::u16string_view phrase, bool bigEndian,
                              TContentSearchOptions options, std::size_t blockSize, TScanBudget budget) {
    return guardedScan<Encoding::Utf16>(fd, phrase.data(), phrase.size(), bigEndian, options, blockSize,
                                        budget);
}

std::optional<bool> ScanUtf8(int fd, std::string_view phrase, TContentSearchOptions options,
                             std::size_t blockSize, TScanBudget budget) {
    return guardedScan<Encoding::Utf8>(fd, reinterpret_cast<const unsigned char*>(phrase.data()),
                                       phrase.size(), false, options, blockSize, budget);
}

std::optional<bool> ScanFile(const std::string& path, const TStringVariants& phrase,
                             TContentSearchOptions options, std::size_t blockSize, TScanBudget budget) {
    const TPathAt at(path);
    if (!at.IsOpen()) return std::nullopt;
    return ScanFileAt(at.Folder(), at.Name(), phrase, options, blockSize, budget);
}

std::optional<bool> ScanFileAt(int folder, const char* name, const TStringVariants& phrase,
                               TContentSearchOptions options, std::size_t blockSize, TScanBudget budget,
                               TListedEntry listed) {
    if (blockSize == 0) blockSize = kScanBlockSize;
    const TUniqueFd file(OpenListedFile(folder, name, listed));
    if (!file.IsOpen()) return std::nullopt;
    const int fd = file.Get();

    std::uint64_t fileSize = kSizeUnknown;
    auto lookAtOpenFile = [&] {
        struct stat st {};
        if (!IsReadableOpenedFile(fd, listed, st)) return false;
        fileSize = static_cast<std::uint64_t>(st.st_size);
        // A larger read-ahead for a file read from start to end; not worth a system call for one block.
        if (fileSize > blockSize) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return true;
    };
    // On a file system of a block device a short read is the end of a regular file. There an entry
    // listed as a file is looked at only when its first block comes back full: most files are
    // smaller, and whatever took a small file's place gives at most that one block.
    const bool shortReadEnds =
        listed.RegularFile && listed.CheckedDevice && major(*listed.CheckedDevice) != 0;
    if (!shortReadEnds && !lookAtOpenFile()) return std::nullopt;

    // The first block tells the encoding by its byte-order mark, and is the scan's first block too:
    // the scanner takes it over in the thread's buffer.
    const std::size_t headRoom = std::max<std::size_t>(blockSize, 3);
    unsigned char* head = t_rawBuffer.Get(headRoom);
    std::size_t headBytes = 0;
    for (;;) {
        const ssize_t got = readSome(fd, head + headBytes, headRoom - headBytes);
        if (got < 0) return std::nullopt;
        headBytes += static_cast<std::size_t>(got);
        if (fileSize == kSizeUnknown) {
            if (headBytes < headRoom) {
                fileSize = headBytes;
                break;
            }
            if (!lookAtOpenFile()) return std::nullopt;
        }
        // Only a mark cut short needs another look.
        if (got == 0 || headBytes >= 3 || headBytes >= fileSize) break;
    }

    std::size_t mark = 0;
    Encoding encoding = Encoding::Ansi;
    bool bigEndian = false;
    if (headBytes >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        encoding = Encoding::Utf16;
        mark = 2;
    } else if (headBytes >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        encoding = Encoding::Utf16;
        bigEndian = true;
        mark = 2;
    } else if (headBytes >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        encoding = Encoding::Utf8;
        mark = 3;
    }
    if (mark > 0) std::memmove(head, head + mark, headBytes - mark);
    const std::size_t text = headBytes - mark;
    const std::uint64_t textSize = fileSize >= mark ? fileSize - mark : kSizeUnknown;
    switch (encoding) {
        case Encoding::Utf16:
            return guardedScan<Encoding::Utf16>(fd, phrase.WideText.data(), phrase.WideText.size(), bigEndian,
                                                options, blockSize, budget, text, textSize);
        case Encoding::Utf8:
            return guardedScan<Encoding::Utf8>(
                fd, reinterpret_cast<const unsigned char*>(phrase.Utf8Text.data()), phrase.Utf8Text.size(),
                false, options, blockSize, budget, text, textSize);
        case Encoding::Ansi:
            break;
    }
    return guardedScan<Encoding::Ansi>(fd, reinterpret_cast<const unsigned char*>(phrase.AnsiText.data()),
                                       phrase.AnsiText.size(), false, options, blockSize, budget, text,
                                       textSize);
}

}  // namespace corvid
