#pragma once
// The filter kept beside each block of names in the index file: a bitmap of the three-byte runs of its
// names, folded as a name search folds them, each run hashed to one bit. A search whose masks all hold a
// literal text of three bytes or more unpacks only the blocks where every run of such a text is set; a
// set bit may be another run's (the block is unpacked for nothing), a clear bit never lies.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvid {

// The bits of each block: a power of two, in bytes.
inline constexpr std::size_t kMinFilterBytes = 8;
inline constexpr std::size_t kMaxFilterBytes = 65536;

// Sets the bits of the runs of one name (its bytes as they are: folded by the caller).
void AddFoldedName(std::span<std::uint8_t> bits, std::string_view folded);

// The name folded as a name search folds it (every character to its simple lower case; bytes that are
// not UTF-8 stay as they are).
std::string FoldedName(std::string_view name);

// Names lying one after another (any separators) folded into `out` (as many bytes), each byte in its
// place: ASCII eight bytes at a time, every other character where it is. False, with `out` partly
// written, when a character folds to another length: then the names must be folded one by one.
bool FoldInLine(std::string_view names, char* out);

// What one search asks of the filters: per mask, the bits its literal texts need.
class TNameFilterQuery {
  public:
    // Every name is wanted when a mask has no literal text of three bytes (the mask takes names the
    // filter cannot tell), or when there are no masks.
    TNameFilterQuery(const std::vector<std::string>& masks, std::size_t filterBytes);

    // Whether a block with these filter bits may hold a name one of the masks takes.
    bool MayMatch(std::span<const std::uint8_t> bits) const;

  private:
    bool m_everything = false;
    std::vector<std::vector<std::uint32_t>> m_bits;  // per mask, the bit numbers it needs
};

}  // namespace corvid
