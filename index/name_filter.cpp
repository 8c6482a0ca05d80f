#include "index/name_filter.h"

#include <bit>

#include "platform/code_page.h"
#include "platform/name_mask.h"

namespace corvid {
namespace {

// The bit of a run of three bytes among `count` bits (a power of two): the run times a large odd number,
// its top bits (multiplying spreads runs that differ in one letter over the whole bitmap).
std::uint32_t RunBit(const unsigned char* run, std::size_t count) {
    const std::uint32_t value = run[0] | std::uint32_t{run[1]} << 8 | std::uint32_t{run[2]} << 16;
    const int shift = 32 - std::countr_zero(count);
    return static_cast<std::uint32_t>((value * 0x9E3779B1u) >> shift);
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
