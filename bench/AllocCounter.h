#pragma once
// Counts every heap allocation the process makes through operator new, so a benchmark or the
// soak can say how many blocks a frame allocates and how many are alive. Linking
// AllocCounter.cpp replaces the global operators; they forward to malloc and free.

#include <cstdint>

namespace bench {

struct AllocCounts {
    uint64_t allocations = 0;  // operator new calls so far
    uint64_t frees = 0;        // operator delete calls with a block so far
    uint64_t bytes = 0;        // bytes asked for so far
    uint64_t live() const { return allocations - frees; }
};

AllocCounts allocCounts();

// Resident set size of the process in bytes (from /proc/self/statm), 0 when unreadable.
uint64_t residentBytes();

}  // namespace bench
