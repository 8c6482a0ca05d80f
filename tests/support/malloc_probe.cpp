/*
 * Puts its own malloc, calloc and realloc in front of the C library's to note the largest size
 * asked for while a probe lives. Each of them calls Record before forwarding, so requests that
 * then fail are counted too. Under the sanitizers tested for below the replacements are left out,
 * and Available tells a test so.
 */
#include "tests/support/malloc_probe.h"

#include <atomic>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVID_MALLOC_PROBE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CORVID_MALLOC_PROBE 0
#endif
#endif
#ifndef CORVID_MALLOC_PROBE
#define CORVID_MALLOC_PROBE 1
#endif

namespace {

// Both atomics are constant-initialized, so they are ready for malloc calls made before any
// dynamic initialization.
std::atomic<int> g_probes{0};
std::atomic<std::size_t> g_largest{0};

void Record(std::size_t size) {
    if (g_probes.load(std::memory_order_relaxed) == 0) return;
    std::size_t largest = g_largest.load(std::memory_order_relaxed);
    while (size > largest && !g_largest.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
    }
}

}  // namespace

#if CORVID_MALLOC_PROBE
// The C library's allocator under its own names, which the definitions below forward to.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);

extern "C" void* malloc(std::size_t size) {
    Record(size);
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    std::size_t total = 0;
    // A product that overflows is recorded as the largest size_t rather than as its small wrapped
    // value.
    Record(__builtin_mul_overflow(count, size, &total) ? static_cast<std::size_t>(-1) : total);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size) {
    Record(size);
    return __libc_realloc(p, size);
}
#endif

namespace corvid::test {

MallocProbe::MallocProbe() {
    // The maximum is shared, so a new probe also clears what a living one has seen.
    g_largest.store(0);
    g_probes.fetch_add(1);
}

MallocProbe::~MallocProbe() {
    g_probes.fetch_sub(1);
}

bool MallocProbe::Available() {
    return CORVID_MALLOC_PROBE != 0;
}

std::size_t MallocProbe::Largest() const {
    return g_largest.load();
}

}  // namespace corvid::test
