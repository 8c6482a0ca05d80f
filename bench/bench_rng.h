#pragma once
// The generators' random numbers: splitmix64, so a seed gives the same data on every machine.

#include <cstdint>

struct Rng {
    std::uint64_t State;
    std::uint64_t Next() {
        std::uint64_t z = (State += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
};
