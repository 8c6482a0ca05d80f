/*
 * Replaces the global operator new and delete so that request sizes can be watched while a probe
 * lives. The forms of new defined here go through Allocate, which raises a shared maximum when the
 * probe count is above zero, and Largest reads that maximum. Count and maximum are global, so
 * requests from other threads count too.
 */
#include "tests/support/allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> g_probes{0};
std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t size) {
    if (g_probes.load(std::memory_order_relaxed) > 0) {
        std::size_t largest = g_largest.load(std::memory_order_relaxed);
        // A failed exchange reloads largest, so the loop ends once this size is stored or another
        // thread has stored one at least as large.
        while (size > largest && !g_largest.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
        }
    }
    // malloc(0) may return null, which would pass for exhaustion here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace corvid::test {

AllocationProbe::AllocationProbe() {
    // Starting a probe inside another's lifetime resets the maximum for both.
    g_largest.store(0);
    g_probes.fetch_add(1);
}

AllocationProbe::~AllocationProbe() {
    g_probes.fetch_sub(1);
}

std::size_t AllocationProbe::Largest() const {
    return g_largest.load();
}

}  // namespace corvid::test
