#pragma once
// What every fuzz target shares: a check that aborts (libFuzzer keeps the input), a count of the
// heap a step holds at its peak, so a reader can be held to what its input can describe, and a file
// holding the input for readers that take a path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvid::fuzz {

// Aborts when `condition` is false: the input is kept as a finding.
void Require(bool condition, const char* what = "");

// Heap bytes held at the peak since the scope began, above what was held when it began. Every
// allocation counts, by malloc, operator new and Qt's allocators alike (the sanitizer's hooks).
class TPeakHeap {
  public:
    TPeakHeap();
    std::size_t Peak() const;

  private:
    std::size_t m_base;
};

// Aborts when a step held more than `perInputByte` bytes for each input byte plus `slack`.
void RequireHeapBound(const TPeakHeap& heap, std::size_t inputSize, std::size_t perInputByte,
                      std::size_t slack, const char* what);

// The input as a file of this process (in /dev/shm when there is one): its path, rewritten each time.
std::string WriteInputFile(std::string_view bytes, std::string_view extension);

}  // namespace corvid::fuzz
