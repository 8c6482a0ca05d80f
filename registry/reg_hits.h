#pragma once
// A list of registry search hits, compact enough for hundreds of thousands of rows: a hit of a key
// costs 24 bytes and its path's bytes, a hit of a value 48 bytes more and its name's and data's bytes. The
// hits of one key (several values, several terms) share its path, and a key's string data is held
// once for all its data hits. Texts live in blocks that never move, so growing copies no text and
// the views a hit hands out stay valid while the list lives (Clear ends them).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "registry/reg_hit.h"

namespace corvid {

class TRegHits {
  public:
    TRegHits() = default;
    // A moved-from list is empty and may be filled again.
    TRegHits(TRegHits&& other) noexcept;
    TRegHits& operator=(TRegHits&& other) noexcept;
    // Copies go through Append: a copied list must hold its own texts.
    TRegHits(const TRegHits&) = delete;
    TRegHits& operator=(const TRegHits&) = delete;

    std::size_t Size() const { return m_rows.size(); }
    bool Empty() const { return m_rows.empty(); }
    TRegHit operator[](std::size_t i) const;

    // Adds a copy of `hit`. Throws std::length_error for a text of 4 GiB or more and
    // std::bad_alloc when memory runs out.
    void Add(const TRegHit& hit);
    // Adds copies of all of `other`'s hits, in their order.
    void Append(const TRegHits& other);
    // The new order: position i takes the hit that stood at order[i] (a permutation of the rows).
    void Reorder(const std::vector<std::size_t>& order);
    void Clear();

  private:
    static constexpr std::uint32_t kNoDetail = UINT32_MAX;
    struct TRow {
        std::uint64_t Time;
        const char* Path;
        std::uint32_t PathSize;
        std::uint32_t Detail;  // index in m_details, kNoDetail for a hit of the key itself
    };
    struct TDetail {
        const char* Name;
        const char* Data;
        const char* ValueData;
        std::uint32_t NameSize;
        std::uint32_t DataSize;
        std::uint32_t ValueDataSize;
        std::uint32_t Type;
        TRegHitKind Kind;
    };

    // A copy of `text` in the blocks; `last` is a text stored before, reused when equal.
    std::string_view Keep(std::string_view text, std::string_view last);

    std::vector<TRow> m_rows;
    std::vector<TDetail> m_details;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;  // the unused end of the newest block
    std::size_t m_freeSize = 0;
    std::size_t m_nextBlock = 0;  // the size of the next block; they double from small to a cap
    std::string_view m_lastPath;
    std::string_view m_lastData;
};

}  // namespace corvid
