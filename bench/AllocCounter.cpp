/*
 * Replaces the global allocation operators with versions that count in three process-wide atomics
 * before passing the work to the C heap. The new forms end in allocate or allocateAligned and the
 * delete forms in release, so a block is counted once whichever form the caller used. The totals
 * only grow; a caller measures a stretch of work by reading them before and after. Resident memory
 * comes from the kernel instead and is independent of these counters.
 */
#include "AllocCounter.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Relaxed: the loader thread allocates too, and only the totals matter.
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_frees{0};
std::atomic<uint64_t> g_bytes{0};

// The request is counted before malloc runs, so a failed one counts too. malloc(0) may return
// null, which the throwing operator would take for exhaustion, hence the one-byte minimum; bytes
// still grows by 0.
void* allocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    const std::size_t alignment = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    // With size 20 and alignment 16, rounded is 35 / 16 * 16 = 32, while bytes grew by the 20
    // asked for. Size 0 rounds to 0 and takes one whole alignment unit.
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

// Deleting null is legal and matches no allocation, so counting it would pull live() down. free
// accepts blocks from both malloc and aligned_alloc, which lets every delete form share this
// function.
void release(void* block) {
    if (block != nullptr) {
        g_frees.fetch_add(1, std::memory_order_relaxed);
        std::free(block);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = allocate(size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Forwards to the single-object form instead of calling allocate as well, which would count
    // the block twice.
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The null from a failed malloc goes straight back, since a nothrow form reports failure that
    // way.
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* block = allocateAligned(size, align)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}

namespace bench {

// Three separate loads, not one snapshot: another thread may allocate between them, so the fields
// can be a few calls apart.
AllocCounts allocCounts() {
    AllocCounts counts;
    counts.allocations = g_allocations.load(std::memory_order_relaxed);
    counts.frees = g_frees.load(std::memory_order_relaxed);
    counts.bytes = g_bytes.load(std::memory_order_relaxed);
    return counts;
}

uint64_t residentBytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) {
        return 0;
    }
    unsigned long long size = 0;
    unsigned long long resident = 0;
    // The first two fields of statm are total and resident size, both in pages; 2500 resident
    // pages of 4096 bytes give 10240000.
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    if (read != 2) {
        return 0;
    }
    return static_cast<uint64_t>(resident) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace bench
