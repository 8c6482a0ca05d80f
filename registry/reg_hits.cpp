/*
 * Stores hits as fixed-size rows that point into text blocks owned by the list. Add passes each
 * text through Keep, which reuses the text stored before or copies it into a block, then records a
 * row and, for a value hit, a detail the row refers to by index. Reading a hit rebuilds it from
 * these as views, so nothing is copied on the way out.
 */
#include "registry/reg_hits.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace corvid {
namespace {

// Blocks start small, so a batch of a few hits holds little, and double up to a cap, so a list of
// a million paths needs few allocations. A text longer than an eighth of the next block gets a
// block of its own: no more than an eighth of a block is ever left unused.
constexpr std::size_t kFirstBlock = 4 << 10;
constexpr std::size_t kLastBlock = 256 << 10;
// Sizes are stored in 32 bits, so Keep checks this limit before Size32 narrows them.
constexpr std::size_t kLongestText = UINT32_MAX - 1;

bool SameText(std::string_view a, std::string_view b) {
    // Empty texts may have a null pointer, which memcmp must not be given even for zero bytes.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

std::uint32_t Size32(std::string_view text) {
    return static_cast<std::uint32_t>(text.size());
}

}  // namespace

TRegHits::TRegHits(TRegHits&& other) noexcept {
    *this = std::move(other);
}

TRegHits& TRegHits::operator=(TRegHits&& other) noexcept {
    if (this == &other) return *this;
    // Exchanging resets the raw pointers and views too. A defaulted move would copy them, leaving
    // `other` to write into blocks it no longer owns. The blocks keep their addresses, so the
    // rows' pointers stay good.
    m_rows = std::exchange(other.m_rows, {});
    m_details = std::exchange(other.m_details, {});
    m_blocks = std::exchange(other.m_blocks, {});
    m_free = std::exchange(other.m_free, nullptr);
    m_freeSize = std::exchange(other.m_freeSize, 0);
    m_nextBlock = std::exchange(other.m_nextBlock, 0);
    m_lastPath = std::exchange(other.m_lastPath, {});
    m_lastData = std::exchange(other.m_lastData, {});
    return *this;
}

TRegHit TRegHits::operator[](std::size_t i) const {
    const TRow& row = m_rows[i];
    TRegHit hit;
    hit.Time = row.Time;
    hit.KeyPath = {row.Path, row.PathSize};
    if (row.Detail != kNoDetail) {
        const TDetail& d = m_details[row.Detail];
        hit.Kind = d.Kind;
        hit.ValueName = {d.Name, d.NameSize};
        hit.ValueType = d.Type;
        hit.ValueData = {d.ValueData, d.ValueDataSize};
        hit.Data = {d.Data, d.DataSize};
    }
    return hit;
}

std::string_view TRegHits::Keep(std::string_view text, std::string_view last) {
    if (SameText(text, last)) return last;
    if (text.empty()) return {};
    if (text.size() > kLongestText)
        throw std::length_error("A registry text of 4 GB or more cannot be listed.");
    if (m_nextBlock == 0) m_nextBlock = kFirstBlock;
    if (text.size() > m_freeSize) {
        // In a new list the limit is 4096 / 8 = 512: a text of 600 bytes gets its own block, while
        // one of 512 opens the 4096-byte block and the next size becomes 8192.
        if (text.size() > m_nextBlock / 8) {
            // The newest block stays the one being filled.
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
            std::memcpy(m_blocks.back().get(), text.data(), text.size());
            return {m_blocks.back().get(), text.size()};
        }
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_nextBlock));
        m_free = m_blocks.back().get();
        m_freeSize = m_nextBlock;
        m_nextBlock = std::min(m_nextBlock * 2, kLastBlock);
    }
    char* at = m_free;
    std::memcpy(at, text.data(), text.size());
    m_free += text.size();
    m_freeSize -= text.size();
    return {at, text.size()};
}

void TRegHits::Add(const TRegHit& hit) {
    // Only the path stored last is compared, so sharing relies on a key's hits arriving one after
    // another.
    m_lastPath = Keep(hit.KeyPath, m_lastPath);
    std::uint32_t detail = kNoDetail;
    if (hit.Kind != TRegHitKind::Key) {
        if (m_details.size() >= kNoDetail) throw std::length_error("Too many registry hits to list.");
        const std::string_view name = Keep(hit.ValueName, {});
        const std::string_view data = Keep(hit.Data, m_lastData);
        // An empty text does not replace the remembered one, so hits without data in between do
        // not stop later ones from sharing it.
        if (!data.empty()) m_lastData = data;
        const std::string_view valueData = Keep(hit.ValueData, {});
        m_details.push_back({name.data(), data.data(), valueData.data(), Size32(name), Size32(data),
                             Size32(valueData), hit.ValueType, hit.Kind});
        detail = static_cast<std::uint32_t>(m_details.size() - 1);
    }
    // The row goes in last: if something above throws, the list still shows the rows it had.
    m_rows.push_back({hit.Time, m_lastPath.data(), Size32(m_lastPath), detail});
}

void TRegHits::Append(const TRegHits& other) {
    const std::size_t count = other.Size();  // a list appended to itself doubles once
    // Appending a list to itself works because operator[] returns a hit by value and its views
    // point into blocks that stay put while the rows grow.
    for (std::size_t i = 0; i < count; ++i) Add(other[i]);
}

void TRegHits::Reorder(const std::vector<std::size_t>& order) {
    std::vector<TRow> rows;
    rows.reserve(order.size());
    // Details need not move, as each row carries its index.
    for (std::size_t i : order) rows.push_back(m_rows[i]);
    m_rows.swap(rows);
}

void TRegHits::Clear() {
    *this = TRegHits();
}

}  // namespace corvid
