#include "duplicates/file_compare.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "duplicates/file_crc32.h"

namespace corvid {
namespace {

// Reads up to `want` bytes at `offset`, fewer only at the end of the file; -1 on failure. A short
// read that has reached `enough` bytes is taken as the end, as the checksum's reader takes it: asking
// again only to be told 0 would be one more system call per file.
ssize_t ReadFull(int fd, unsigned char* into, std::size_t want, std::uint64_t offset, std::size_t enough) {
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, into + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got >= enough) break;
    }
    return static_cast<ssize_t>(got);
}

TCompareResult CompareResultOfFailure(int error) {
    errno = error;
    return TCompareResult::Failed;
}

}  // namespace

TCompareResult CompareOpenFiles(int a, int b, std::uint64_t size, const std::function<bool()>& keepGoing) {
    // One pair of buffers per thread, as the checksum's reader keeps one.
    thread_local const auto first = std::make_unique_for_overwrite<unsigned char[]>(kCrcBlockSize);
    thread_local const auto second = std::make_unique_for_overwrite<unsigned char[]>(kCrcBlockSize);
    // One byte past the size tells a file that goes on.
    const std::uint64_t end = size + 1;
    for (std::uint64_t offset = 0; offset < end;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCrcBlockSize, end - offset));
        // The bytes up to the size: a read that stops there is the end.
        const std::size_t enough = static_cast<std::size_t>(std::min<std::uint64_t>(want, size - offset));
        const ssize_t gotA = ReadFull(a, first.get(), want, offset, enough);
        const ssize_t gotB = ReadFull(b, second.get(), want, offset, enough);
        if (gotA < 0 || gotB < 0) return TCompareResult::Failed;
        if (gotA != gotB || std::memcmp(first.get(), second.get(), static_cast<std::size_t>(gotA)) != 0)
            return TCompareResult::Differs;
        offset += static_cast<std::uint64_t>(gotA);
        if (static_cast<std::size_t>(gotA) < want)
            return offset == size ? TCompareResult::Same : TCompareResult::Differs;
        if (offset > size) return TCompareResult::Differs;
        if (keepGoing && !keepGoing()) return TCompareResult::Stopped;
    }
    return TCompareResult::Differs;
}

bool ReadWholeFile(int fd, std::uint64_t size, std::vector<unsigned char>& bytes) {
    if (size >= kCrcBlockSize) {
        errno = EFBIG;
        return false;
    }
    // One byte past the size tells a file that goes on.
    bytes.resize(static_cast<std::size_t>(size) + 1);
    const ssize_t got = ReadFull(fd, bytes.data(), bytes.size(), 0, static_cast<std::size_t>(size));
    if (got < 0) return false;
    if (static_cast<std::uint64_t>(got) != size) {
        errno = ESTALE;
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    return true;
}

TCompareResult CompareWithBytes(int fd, const std::vector<unsigned char>& bytes) {
    thread_local const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kCrcBlockSize);
    const std::size_t size = bytes.size();
    if (size >= kCrcBlockSize) return CompareResultOfFailure(EFBIG);
    const ssize_t got = ReadFull(fd, buffer.get(), size + 1, 0, size);
    if (got < 0) return TCompareResult::Failed;
    return static_cast<std::size_t>(got) == size && std::memcmp(buffer.get(), bytes.data(), size) == 0
               ? TCompareResult::Same
               : TCompareResult::Differs;
}

}  // namespace corvid
