#pragma once
// The largest single request to malloc, calloc or realloc while a probe lives, for tests that hold a
// reader to what its input can describe even where the allocation goes through a library's own
// containers (Qt's lists and strings call malloc, not operator new). Linking malloc_probe.cpp into a
// test program puts these three in front of the C library's own.
//
// Sanitizers bring allocators of their own, and report an absurd request themselves: there the probe
// is not built in and Available() is false.

#include <cstddef>

namespace corvid::test {

class MallocProbe {
  public:
    MallocProbe();
    ~MallocProbe();
    MallocProbe(const MallocProbe&) = delete;
    MallocProbe& operator=(const MallocProbe&) = delete;

    static bool Available();
    std::size_t Largest() const;
};

}  // namespace corvid::test
