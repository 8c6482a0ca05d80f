/*
 * Tracks live heap bytes and their high-water mark through the sanitizer's hooks, and ends the
 * process with a line on stderr when a check fails. A TPeakHeap notes the live total and restarts
 * the mark from it; RequireHeapBound later compares the rise with a limit that grows with the
 * input. The counters belong to the whole process, so making a second TPeakHeap also restarts the
 * mark the first one reads.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// The allocator's hooks, as both compilers' AddressSanitizer runtimes export them (GCC ships no
// header for them).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace corvid::fuzz {
namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void OnMalloc(const volatile void*, std::size_t size) {
    const std::size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has recorded one at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void OnFree(const volatile void* p) {
    // The block is still allocated while the hook runs, so its size can be asked.
    const std::size_t size = __sanitizer_get_allocated_size(p);
    g_live.fetch_sub(size, std::memory_order_relaxed);
}

// Installed before the first input, as soon as the target is loaded.
const int g_hooks = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

}  // namespace

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

TPeakHeap::TPeakHeap() : m_base(g_live.load(std::memory_order_relaxed)) {
    (void)g_hooks;
    g_peak.store(m_base, std::memory_order_relaxed);
}

std::size_t TPeakHeap::Peak() const {
    const std::size_t peak = g_peak.load(std::memory_order_relaxed);
    // A later TPeakHeap can restart the mark below this one's base; the test keeps the unsigned
    // subtraction from wrapping.
    return peak > m_base ? peak - m_base : 0;
}

void RequireHeapBound(const TPeakHeap& heap, std::size_t inputSize, std::size_t perInputByte,
                      std::size_t slack, const char* what) {
    const std::size_t peak = heap.Peak();
    // For example, 100 input bytes at 64 each with a slack of 65536 allow a peak of 71936 bytes.
    if (peak <= inputSize * perInputByte + slack) return;
    std::fprintf(stderr, "fuzz check failed: %s held %zu heap bytes for %zu input bytes\n", what, peak,
                 inputSize);
    std::abort();
}

std::string WriteInputFile(std::string_view bytes, std::string_view extension) {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    // The process id keeps fuzzers running in parallel from overwriting each other's input.
    std::string path = std::string(folder) + "/corvid-fuzz-" + std::to_string(getpid());
    path.append(extension);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(fd >= 0, "cannot create the input file");
    std::size_t done = 0;
    // A write may take only part of the bytes, so it resumes at the first unwritten one. Empty
    // input skips the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        Require(n > 0, "cannot write the input file");
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return path;
}

}  // namespace corvid::fuzz
