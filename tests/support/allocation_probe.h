#pragma once
// The largest single request to operator new while a probe lives, for tests that hold a reader to
// what its input can describe. Linking allocation_probe.cpp into a test replaces the global operator
// new and delete of that test program (on malloc and free, as the library's own do).

#include <cstddef>

namespace corvid::test {

class AllocationProbe {
  public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t Largest() const;
};

}  // namespace corvid::test
