#pragma once
// The CRC-32 the saved lists and the Crc column have always shown, computed the slow, obvious way
// (one table lookup per byte), to check the fast one against; and a forger of collisions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvid::test {

inline const std::array<std::uint32_t, 256>& Crc32Table() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

inline std::uint32_t ReferenceCrc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = Crc32Table()[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// `bytes` with its last four bytes changed so that its CRC-32 is `target`. For texts of one
// length the CRC-32 is affine in the bits, so flipping bit j changes it by a fixed mask d_j: solve
// for the set of the last 32 bits to flip over GF(2). Nothing when the length is below four.
inline std::optional<std::string> ForgeCrc32(std::string bytes, std::uint32_t target) {
    if (bytes.size() < 4) return std::nullopt;
    const std::size_t base = bytes.size() - 4;
    const std::uint32_t start = ReferenceCrc32(bytes);
    // Rows: the effect of each of the 32 bits (low half) and which bits make it (high half).
    std::array<std::uint64_t, 32> rows{};
    for (int j = 0; j < 32; ++j) {
        std::string flipped = bytes;
        flipped[base + j / 8] = static_cast<char>(flipped[base + j / 8] ^ (1 << (j % 8)));
        rows[j] = (ReferenceCrc32(flipped) ^ start) | (std::uint64_t{1} << (32 + j));
    }
    // Gaussian elimination to a basis with one pivot bit per row.
    int rank = 0;
    for (int bit = 0; bit < 32; ++bit) {
        int pivot = -1;
        for (int r = rank; r < 32; ++r)
            if (rows[r] >> bit & 1) pivot = r;
        if (pivot < 0) continue;
        std::swap(rows[rank], rows[pivot]);
        for (int r = 0; r < 32; ++r)
            if (r != rank && (rows[r] >> bit & 1)) rows[r] ^= rows[rank];
        ++rank;
    }
    std::uint64_t want = start ^ target;
    std::uint64_t flips = 0;
    for (int r = 0; r < rank; ++r) {
        const int pivotBit = __builtin_ctzll(rows[r] & 0xFFFFFFFFu);
        if (want >> pivotBit & 1) {
            want ^= rows[r] & 0xFFFFFFFFu;
            flips ^= rows[r] >> 32;
        }
    }
    if (want != 0) return std::nullopt;
    for (int j = 0; j < 32; ++j)
        if (flips >> j & 1) bytes[base + j / 8] = static_cast<char>(bytes[base + j / 8] ^ (1 << (j % 8)));
    return bytes;
}

}  // namespace corvid::test
