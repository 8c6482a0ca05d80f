/*
 * Tells from a small bitmap whether a block of names could hold a match. AddFoldedName sets the
 * bits of names and TNameFilterQuery collects the bits its masks need; both number them with
 * RunBit, so they agree only if the bitmap size and the folding are the same on both sides.
 * FoldedName folds one name, FoldInLine a whole buffer of them without moving a byte.
 */
#include "index/name_filter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/code_page.h"
#include "platform/name_mask.h"
#include "platform/utf8.h"

namespace corvid {
namespace {

// The bit of a run of three bytes among `count` bits (a power of two): the run times a large odd number,
// its top bits (multiplying spreads runs that differ in one letter over the whole bitmap).
std::uint32_t RunBit(const unsigned char* run, std::size_t count) {
    const std::uint32_t value = run[0] | std::uint32_t{run[1]} << 8 | std::uint32_t{run[2]} << 16;
    // Keeps as many top bits as it takes to number the bitmap: 8 bytes are 64 bits, the shift is
    // 32 - 6 = 26 and the result lies in 0 to 63.
    const int shift = 32 - std::countr_zero(count);
    return static_cast<std::uint32_t>((value * 0x9E3779B1u) >> shift);
}

// Upper-case ASCII letters of eight bytes made lower case at once; other bytes, those from 0x80 on
// included, stay as they are.
std::uint64_t LowerAscii(std::uint64_t x) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    // Without their top bits the bytes can be added to with no carry into the next one: 0x7F +
    // 0x3F is 0xBE at most.
    const std::uint64_t low = x & (kOnes * 0x7F);
    const std::uint64_t fromA = low + kOnes * (0x80 - 'A');
    const std::uint64_t pastZ = low + kOnes * (0x7F - 'Z');
    // 'A' (0x41) plus 0x3F gives 0x80 and 'Z' (0x5A) plus 0x25 only 0x7F, so 0x80 stays set just
    // in the bytes from A to Z; shifted by two it is the 0x20 that makes a letter small.
    const std::uint64_t upper = fromA & ~pastZ & ~x & (kOnes * 0x80);
    return x | (upper >> 2);
}

}  // namespace

void AddFoldedName(std::span<std::uint8_t> bits, std::string_view folded) {
    const std::size_t count = bits.size() * 8;
    const auto* bytes = reinterpret_cast<const unsigned char*>(folded.data());
    for (std::size_t k = 0; k + 3 <= folded.size(); ++k) {
        const std::uint32_t bit = RunBit(bytes + k, count);
        bits[bit >> 3] |= static_cast<std::uint8_t>(1u << (bit & 7));
    }
}

std::string FoldedName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) return FoldCase(name);
        if (b >= 'A' && b <= 'Z') c = static_cast<char>(b + 32);
    }
    return out;
}

bool FoldInLine(std::string_view names, char* out) {
    const std::size_t size = names.size();
    const char* in = names.data();
    std::uint64_t high = 0;
    std::size_t k = 0;
    for (; k + 8 <= size; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + k, 8);
        high |= word;
        word = LowerAscii(word);
        std::memcpy(out + k, &word, 8);
    }
    for (; k < size; ++k) {
        const auto c = static_cast<unsigned char>(in[k]);
        high |= c;
        out[k] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    if (!(high & 0x8080808080808080ull)) return true;
    for (k = 0; k < size;) {
        std::uint64_t word;
        if (k + 8 <= size && (std::memcpy(&word, in + k, 8), !(word & 0x8080808080808080ull))) {
            k += 8;
            continue;
        }
        if (static_cast<unsigned char>(in[k]) < 0x80) {
            ++k;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8Char(in + k, size - k, cp);
        if (n == 0) {
            ++k;
            continue;
        }
        std::string folded;
        AppendUtf8(folded, FoldChar(cp));
        // Another length would shift the names behind it and break their offsets.
        if (folded.size() != n) return false;
        std::copy(folded.begin(), folded.end(), out + k);
        k += n;
    }
    return true;
}

TNameFilterQuery::TNameFilterQuery(const std::vector<std::string>& masks, std::size_t filterBytes) {
    m_everything = masks.empty();
    const std::size_t count = filterBytes * 8;
    for (const std::string& text : masks) {
        if (m_everything) break;
        const TNameMask mask(text);
        std::vector<std::uint32_t> needed;
        // The pieces are the mask's texts between its stars, folded: every name it takes holds each one.
        if (!mask.MatchesAll()) {
            for (const std::string& piece : mask.Pieces()) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
                for (std::size_t k = 0; k + 3 <= piece.size(); ++k)
                    needed.push_back(RunBit(bytes + k, count));
            }
        }
        // A block passes when one mask fits, so a mask that needs no bits lets every block pass
        // and the others no longer matter. "*.c" has the piece ".c", too short for a run; "*.cpp"
        // gives ".cp" and "cpp".
        if (needed.empty()) m_everything = true;
        m_bits.push_back(std::move(needed));
    }
    if (m_everything) m_bits.clear();
}

bool TNameFilterQuery::MayMatch(std::span<const std::uint8_t> bits) const {
    if (m_everything) return true;
    for (const std::vector<std::uint32_t>& needed : m_bits) {
        bool all = true;
        for (const std::uint32_t bit : needed) {
            // The numbers were made for filterBytes bytes; a shorter span would be read beyond its
            // end.
            if (!(bits[bit >> 3] & (1u << (bit & 7)))) {
                all = false;
                break;
            }
        }
        if (all) return true;
    }
    return false;
}

}  // namespace corvid
