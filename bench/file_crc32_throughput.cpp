// How fast FileCrc32 reads a large file that is already in the page cache: the whole read (read
// calls, CRC-32 and the 128-bit hash of the same blocks), next to each part alone on memory.
//
// Usage: bench_file_crc32 [--file PATH] [--size BYTES] [--runs N]
// Without --file it writes PATH (default bench/data/crc32-1g.bin, 1 GiB of seeded bytes) once.

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <xxhash.h>
#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>  // as FileCrc32 does
#endif

#include "duplicates/file_crc32.h"

namespace {

// Measures how fast a file is checksummed, compared with reading it, its CRC-32 and its hash on
// their own. The test file is written first if it is missing or has another length, then read once
// by FileCrc32; that result gives the byte count, the size of the in-memory copy and the hash
// expected later. Each round then times the four jobs in turn through Seconds, and Median reduces
// each job's times to the one that is printed. Within a round the whole read goes first, because
// the CRC-only job compares its result with the one just stored.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Five runs give v[2]; four give the mean of v[1] and v[2]. At least one value is needed,
    // which the lower limit of 1 on --runs guarantees.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Uses the steady clock, so setting the system time during a run cannot distort a measurement.
template <typename F>
double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = "bench/data/crc32-1g.bin";
    std::uint64_t size = 1ull << 30;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so an argument in last place gets the usage text whatever it
        // says.
        if (i + 1 >= argc) {
            std::cerr << "usage: bench_file_crc32 [--file PATH] [--size BYTES] [--runs N]\n";
            return 2;
        }
        if (arg == "--file")
            path = argv[++i];
        else if (arg == "--size")
            size = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--runs")
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::cerr << "bench_file_crc32: unknown option " << arg << "\n";
            return 2;
        }
    }

    std::error_code ec;
    // Only the length is compared: a file of the right size is used whatever it holds. If the size
    // cannot be read, file_size returns the largest possible number, which counts as different.
    if (!std::filesystem::exists(path) || std::filesystem::file_size(path, ec) != size) {
        std::cerr << "bench_file_crc32: writing " << size << " bytes to " << path << "\n";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::mt19937_64 rng(1);
        // 131072 words of 8 bytes make 1 MiB, so the default size takes 1024 rounds. The last
        // block is cut to what remains: 1500000 bytes are written as 1048576 and then 451424.
        std::vector<std::uint64_t> block(1 << 17);
        for (std::uint64_t done = 0; done < size;) {
            for (auto& w : block) w = rng();
            const auto n =
                static_cast<std::streamsize>(std::min<std::uint64_t>(size - done, block.size() * 8));
            out.write(reinterpret_cast<const char*>(block.data()), n);
            done += static_cast<std::uint64_t>(n);
        }
        if (!out) {
            std::cerr << "bench_file_crc32: cannot write " << path << "\n";
            return 1;
        }
    }

    // The file once, to bring it into the page cache, and its bytes once more into memory for the
    // parts measured alone.
    const auto warm = corvid::FileCrc32(path);
    if (!warm) {
        std::cerr << "bench_file_crc32: cannot read " << path << "\n";
        return 1;
    }
    std::vector<unsigned char> bytes(warm->Size);
    {
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Decimal gigabytes: the default 1 GiB counts as 1.074, so a pass of 0.5 s shows as about 2.15
    // GB/s.
    const double gb = static_cast<double>(warm->Size) / 1e9;

    std::vector<double> whole, readOnly, crcOnly, hashOnly;
    // Allocated and filled before any timing, so the reading job does not pay for the buffer's
    // first use.
    std::vector<unsigned char> block(corvid::kCrcBlockSize);
    std::uint32_t crc = 0;
    for (int r = 0; r < runs; ++r) {
        whole.push_back(Seconds([&] { crc = corvid::FileCrc32(path)->Crc32; }));
        readOnly.push_back(Seconds([&] {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            // Ends at the end of the file (0) and also on a read error (-1).
            while (::read(fd, block.data(), block.size()) > 0) {
            }
            ::close(fd);
        }));
        crcOnly.push_back(Seconds([&] {
            std::uint32_t c = 0;
            // Each call continues from the CRC of the blocks before it, starting at 0, so the
            // result equals one CRC over all the bytes. The last block may be shorter.
            for (std::size_t at = 0; at < bytes.size(); at += corvid::kCrcBlockSize)
                c = libdeflate_crc32(c, bytes.data() + at,
                                     std::min(corvid::kCrcBlockSize, bytes.size() - at));
            // Besides catching a mismatch, the comparison uses the result, so the compiler cannot
            // drop the calculation being timed.
            if (c != crc) std::abort();
        }));
        hashOnly.push_back(Seconds([&] {
            XXH3_state_t* state = XXH3_createState();
            XXH3_128bits_reset(state);
            for (std::size_t at = 0; at < bytes.size(); at += corvid::kCrcBlockSize)
                XXH3_128bits_update(state, bytes.data() + at,
                                    std::min(corvid::kCrcBlockSize, bytes.size() - at));
            const XXH128_hash_t h = XXH3_128bits_digest(state);
            XXH3_freeState(state);
            // Compares the low 64 bits with those of the first FileCrc32 call; this also keeps the
            // hashing from being optimised away.
            if (h.low64 != warm->Hash.Low) std::abort();
        }));
    }
    std::printf("file: %s, %llu bytes, page cache warm, %d runs, median\n", path.c_str(),
                static_cast<unsigned long long>(warm->Size), runs);
    std::printf("FileCrc32 (read + CRC-32 + XXH3-128): %6.2f GB/s  (%.3f s)\n", gb / Median(whole),
                Median(whole));
    std::printf("  reading alone (no checksum):        %6.2f GB/s\n", gb / Median(readOnly));
    std::printf("  CRC-32 alone, in memory:            %6.2f GB/s\n", gb / Median(crcOnly));
    std::printf("  XXH3-128 alone, in memory:          %6.2f GB/s\n", gb / Median(hashOnly));
    std::printf("crc32: %08x\n", crc);
    return 0;
}
