#pragma once
// Comparing the bytes of two open files, for the duplicate actions' check right before they act: a
// checksum says two files were equal when they were read, not that they are equal now.

#include <cstdint>
#include <functional>
#include <vector>

namespace corvid {

enum class TCompareResult {
    Same,     // the first `size` bytes are equal, and neither file has more
    Differs,  // a byte differs, or one file ends early or goes on
    Stopped,  // `keepGoing` said no
    Failed,   // a read failed (errno is set)
};

// Reads both files from their start in blocks of kCrcBlockSize and compares them. `keepGoing` is
// asked after each block. Blocking, any thread (each thread reads into buffers of its own).
TCompareResult CompareOpenFiles(int a, int b, std::uint64_t size, const std::function<bool()>& keepGoing);

// A small file read once and compared with several: files of fewer than kCrcBlockSize bytes.
// Reads the whole file open as `fd` into `bytes`; false (errno set) when it fails or the file does
// not hold exactly `size` bytes (ESTALE) or is too large for one read (EFBIG).
bool ReadWholeFile(int fd, std::uint64_t size, std::vector<unsigned char>& bytes);
// Compares the file open as `fd`, from its start, with `bytes` (fewer than kCrcBlockSize): Same when
// it holds exactly those bytes.
TCompareResult CompareWithBytes(int fd, const std::vector<unsigned char>& bytes);

}  // namespace corvid
