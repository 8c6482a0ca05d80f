#include "duplicates/file_crc32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <libdeflate.h>
#define XXH_STATIC_LINKING_ONLY  // the streaming state on the stack instead of the heap
#include <xxhash.h>
#if defined(__x86_64__) || defined(__i386__)
// The library's own choice of AVX2 or AVX-512 at run time: its plain entry points are built for
// SSE2 only, 5.2 GB/s against 13 or more here.
#include <xxh_x86dispatch.h>
#endif

#include "platform/path_at.h"
#include "platform/path_open.h"
#include "platform/unique_fd.h"

namespace corvid {
namespace {

// One block buffer per thread: a fresh 256 KiB buffer per file would be mapped and unmapped by
// malloc every time, which costs more than reading a small file.
unsigned char* BlockBuffer() {
    thread_local const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kCrcBlockSize);
    return buffer.get();
}

TContentHash ToHash(XXH128_hash_t h) {
    return {h.low64, h.high64};
}

}  // namespace

std::optional<TFileChecksum> FileCrc32(const std::string& path, const TReadProgress& progress,
                                       std::uint64_t expectedSize, bool listedAsFile) {
    const TPathAt at(path);
    if (!at.IsOpen()) return std::nullopt;
    return FileCrc32At(at.Folder(), at.Name(), progress, expectedSize, listedAsFile);
}

std::optional<TFileChecksum> FileCrc32At(int folder, const char* name, const TReadProgress& progress,
                                         std::uint64_t expectedSize, bool listedAsFile) {
    // A file of procfs can be endless (/proc/self/pagemap) or consumed by reading (/proc/kmsg), and
    // opening a FIFO or a device can block or have effects: OpenListedFile keeps to regular files.
    const TListedEntry listed{.RegularFile = listedAsFile};
    const TUniqueFd file(OpenListedFile(folder, name, listed));
    if (!file.IsOpen()) return std::nullopt;
    const int fd = file.Get();
    struct stat st {};
    if (!IsReadableOpenedFile(fd, listed, st)) return std::nullopt;
    const auto expected = static_cast<std::uint64_t>(st.st_size);
    if (expectedSize != kAnySize && expected != expectedSize) return std::nullopt;
    // One byte past the size the walk saw tells a file that grew; nothing past that is read.
    const std::uint64_t limit = expectedSize == kAnySize ? kAnySize : expectedSize + 1;
    if (expected > kCrcBlockSize) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    unsigned char* buffer = BlockBuffer();
    TFileChecksum sum;
    sum.Stamp = StampOf(st);
    XXH3_state_t state;
    bool streaming = false;
    bool hashed = false;
    for (;;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCrcBlockSize, limit - sum.Size));
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        const auto got = static_cast<std::size_t>(n);
        sum.Crc32 = libdeflate_crc32(sum.Crc32, buffer, got);
        sum.Size += got;
        if (sum.Size >= limit) return std::nullopt;  // more than the walk saw: the file grew
        // A short read that reaches the size fstat gave is the end: no extra read just to see 0.
        const bool end = got < want && sum.Size >= expected;
        if (!streaming && end) {
            // Most files fit in one block, and the one-shot hash is faster on small inputs.
            sum.Hash = ToHash(XXH3_128bits(buffer, got));
            hashed = true;
        } else {
            if (!streaming) {
                XXH3_128bits_reset(&state);
                streaming = true;
            }
            XXH3_128bits_update(&state, buffer, got);
        }
        if (progress && !progress(sum.Size)) return std::nullopt;
        if (end) break;
    }
    if (streaming)
        sum.Hash = ToHash(XXH3_128bits_digest(&state));
    else if (!hashed) {
        sum.Hash = ToHash(XXH3_128bits(buffer, 0));
        if (progress && !progress(0)) return std::nullopt;
    }
    return sum;
}

}  // namespace corvid
