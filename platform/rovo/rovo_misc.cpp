// Ticks (real or virtual), cache-operation log, memory regions and the
// platform heap of the Rovo stand-in.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <map>
#include <mutex>

#include "rovo/rovo_internal.h"
#include "rovo/rovo_ring.h"

namespace {

// Answers clock ticks from CLOCK_MONOTONIC or from a counter the tests move, hands out
// page-aligned memory regions and heap blocks, and logs cache operations without performing them.
// The clock and the allocation count are plain atomics, while the region map and the cache log
// share the mutex in Misc. Region creation and heap allocation ask fail_check first, so an
// injected failure leaves no memory behind.
std::atomic<bool> g_virtual{false};
std::atomic<uint64_t> g_virtual_ticks{0};
std::atomic<uint64_t> g_heap_allocs{0};

struct Region {
    std::string pool;
    int attr;
    size_t size;
};

struct Misc {
    std::mutex mu;
    // The last kMaxCacheOps operations, a ring; cache_head is the oldest
    // once it is full.
    std::vector<RovoCacheOp> cache_ops;
    size_t cache_head = 0;
    std::map<uintptr_t, Region> regions;  // start address -> region
};

Misc& misc() {
    // Allocated once and never deleted, so it stays usable while other static objects are being
    // destroyed at exit.
    static Misc* m = new Misc;
    return *m;
}

constexpr size_t kPage = 4096;
constexpr size_t kMaxCacheOps = 100000;

}  // namespace

extern "C" {

uint64_t rovo_sysclock_get_hw_ticks(void) {
    if (g_virtual.load(std::memory_order_acquire)) return g_virtual_ticks.load();
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole seconds and nanoseconds are scaled apart to stay in integers: 1,000,000 ns * 192 /
    // 10000 gives 19200 ticks, which is 1 ms at 19.2 MHz.
    return static_cast<uint64_t>(ts.tv_sec) * ROVO_HW_TICKS_PER_SEC +
           static_cast<uint64_t>(ts.tv_nsec) * 192u / 10000u;
}

int rovo_mem_cache_clean(void* addr, size_t len, int op, int cache) {
    Misc& m = misc();
    std::lock_guard<std::mutex> g(m.mu);
    rovo_ring::next_slot(m.cache_ops, m.cache_head, kMaxCacheOps) =
        RovoCacheOp{addr, len, op, cache};
    return 0;
}

int rovo_mem_region_create(const char* pool, size_t size, int attr, rovo_mem_region* region,
                           void** vaddr) {
    if (!region || !vaddr || size == 0 || size > (size_t{1} << 30)) return -1;
    int status = 0;
    if (rovo_internal::fail_check(ROVO_FAIL_REGION_CREATE, &status)) return status;
    // aligned_alloc wants a multiple of the alignment, so 5000 bytes become 8192. The map still
    // records 5000, and the bounds check in rovo_hook_region_contains works with that requested
    // size.
    const size_t rounded = (size + kPage - 1) / kPage * kPage;
    void* p = aligned_alloc(kPage, rounded);
    if (!p) return -1;
    memset(p, 0, rounded);
    {
        Misc& m = misc();
        std::lock_guard<std::mutex> g(m.mu);
        m.regions[reinterpret_cast<uintptr_t>(p)] = Region{pool ? pool : "", attr, size};
    }
    region->impl = p;
    *vaddr = p;
    return 0;
}

int rovo_mem_region_delete(rovo_mem_region region) {
    Misc& m = misc();
    {
        std::lock_guard<std::mutex> g(m.mu);
        // The entry goes before the memory is freed. The other way round, a concurrent create
        // could get the same address and have its new entry erased here.
        if (!m.regions.erase(reinterpret_cast<uintptr_t>(region.impl))) return -1;
    }
    free(region.impl);
    return 0;
}

void* rovo_heap_malloc(size_t size) {
    // Counted before the failure check, so calls that are made to fail count too.
    g_heap_allocs.fetch_add(1, std::memory_order_relaxed);
    if (rovo_internal::fail_check(ROVO_FAIL_HEAP, nullptr)) return nullptr;
    return malloc(size);
}

void rovo_heap_free(void* p) {
    free(p);
}

}  // extern "C"

uint64_t rovo_hook_heap_alloc_count() {
    return g_heap_allocs.load();
}

void rovo_hook_clock_virtual(bool on, uint64_t start_ticks) {
    // Ticks first, then the flag with release order: a reader that sees the flag on through its
    // acquire load also sees the new start value.
    g_virtual_ticks.store(start_ticks);
    g_virtual.store(on, std::memory_order_release);
}

void rovo_hook_clock_set(uint64_t ticks) {
    g_virtual_ticks.store(ticks);
}

void rovo_hook_clock_advance(uint64_t ticks) {
    g_virtual_ticks.fetch_add(ticks);
}

bool rovo_hook_clock_is_virtual() {
    return g_virtual.load();
}

bool rovo_hook_region_contains(const void* p, size_t len) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    Misc& m = misc();
    std::lock_guard<std::mutex> g(m.mu);
    // Finds the first region that starts above the address; the one before it is the only
    // candidate that can hold it.
    auto it = m.regions.upper_bound(a);
    if (it == m.regions.begin()) return false;
    --it;
    const uintptr_t start = it->first;
    const size_t size = it->second.size;
    if (a < start || a - start > size) return false;
    // Subtracting avoids overflow in address plus length. For a 100-byte region and an offset of
    // 60, a length of 40 fits and 41 does not.
    return len <= size - (a - start);
}

size_t rovo_hook_region_count() {
    Misc& m = misc();
    std::lock_guard<std::mutex> g(m.mu);
    return m.regions.size();
}

std::vector<RovoRegionInfo> rovo_hook_regions() {
    Misc& m = misc();
    std::lock_guard<std::mutex> g(m.mu);
    std::vector<RovoRegionInfo> out;
    for (const auto& r : m.regions)
        out.push_back(RovoRegionInfo{r.second.pool, r.second.attr, reinterpret_cast<void*>(r.first),
                                     r.second.size});
    return out;
}

std::vector<RovoCacheOp> rovo_hook_cache_ops() {
    Misc& m = misc();
    std::lock_guard<std::mutex> g(m.mu);
    return rovo_ring::in_order(m.cache_ops, m.cache_head);
}

void rovo_hook_cache_clear() {
    Misc& m = misc();
    std::lock_guard<std::mutex> g(m.mu);
    m.cache_ops.clear();
    // The ring grows from empty again, and in_order needs a head that lies within the entries
    // held.
    m.cache_head = 0;
}
