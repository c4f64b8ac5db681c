// Host-memory mapping stand-in: zeroed page-aligned regions, each with a
// host-side and a DSP-side address, and a DSP reference count.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "zipcall.h"
#include "zipcall/zipcall_hooks.h"

namespace {

// Backs the DSP mapping calls with plain heap memory. Mapping allocates a block, derives both
// addresses from its pointer and records it in a list; addref and release then move the count on
// that record, unmapping succeeds once the count is back at zero, and the host-side hooks find the
// same record by its other address. The list, the injection table and the last-map values are
// shared by these functions and guarded by g_lock. Map, unmap, addref and release use up an armed
// injection before they look at their arguments.
struct Region {
    uint64_t vovra;
    uint64_t vapps;
    uint64_t size;
    int refs;
    void* mem;
};

struct Injection {
    int remaining = 0;
    int status = 0;
};

std::mutex g_lock;
std::vector<Region>* g_regions = nullptr;  // created on first use, never destroyed
Injection g_inject[ZIPCALL_HOOK_COUNT];
int g_lastHeap = -1;
int64_t g_lastSize = 0;

std::vector<Region>& regions() {
    if (g_regions == nullptr) {
        g_regions = new std::vector<Region>();
    }
    return *g_regions;
}

// Under g_lock. Returns the injected status or 0.
int injected(zipcall_hooks_call c) {
    Injection& in = g_inject[c];
    if (in.remaining > 0) {
        --in.remaining;
        // A status of 0 would read as success to the caller, so it is answered as 1.
        return in.status != 0 ? in.status : 1;
    }
    return 0;
}

// Call with g_lock held; the pointer is good until the list next changes. A negative size skips
// the size check, which lets zipcall_hooks_refcount look a region up by address alone.
Region* findDsp(uint64_t vovra, int64_t size) {
    for (Region& r : regions()) {
        if (r.vovra == vovra && (size < 0 || static_cast<uint64_t>(size) == r.size)) {
            return &r;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

int host_mem_request_map64(int heapid, uint32_t flags, uint64_t vin, int64_t size, uint64_t* vapps,
                           uint64_t* vovra) {
    (void)flags;
    (void)vin;
    std::lock_guard<std::mutex> g(g_lock);
    if (int st = injected(ZIPCALL_HOOK_MAP)) {
        return st;
    }
    if (size <= 0 || vapps == nullptr || vovra == nullptr) {
        return 1;
    }
    // Rounds up to whole pages, since aligned_alloc is given a multiple of its alignment: 5000
    // becomes 8192, while 4096 stays 4096.
    const uint64_t rounded = (static_cast<uint64_t>(size) + 4095u) & ~uint64_t{4095};
    void* mem = std::aligned_alloc(4096, rounded);
    if (mem == nullptr) {
        return 1;
    }
    std::memset(mem, 0, rounded);
    Region r{};
    r.vovra = reinterpret_cast<uintptr_t>(mem);
    r.vapps = r.vovra + ZIPCALL_HOST_ADDR_OFFSET;
    // Keeps the requested size, not the rounded one: a region mapped with 5000 is unmapped with
    // 5000, and host reads end there.
    r.size = static_cast<uint64_t>(size);
    r.refs = 0;
    r.mem = mem;
    regions().push_back(r);
    *vapps = r.vapps;
    *vovra = r.vovra;
    g_lastHeap = heapid;
    g_lastSize = size;
    return 0;
}

int host_mem_request_unmap64(uint64_t vovra, int64_t size) {
    std::lock_guard<std::mutex> g(g_lock);
    if (int st = injected(ZIPCALL_HOOK_UNMAP)) {
        return st;
    }
    std::vector<Region>& rs = regions();
    for (size_t i = 0; i < rs.size(); ++i) {
        if (rs[i].vovra == vovra && static_cast<uint64_t>(size) == rs[i].size) {
            if (rs[i].refs != 0) {
                return 1;  // the DSP still holds it
            }
            std::free(rs[i].mem);
            rs.erase(rs.begin() + static_cast<std::ptrdiff_t>(i));
            return 0;
        }
    }
    return 1;
}

int ovra_addref_mmap(uint64_t vovra, int64_t size) {
    std::lock_guard<std::mutex> g(g_lock);
    if (int st = injected(ZIPCALL_HOOK_ADDREF)) {
        return st;
    }
    Region* r = findDsp(vovra, size);
    if (r == nullptr) {
        return 1;
    }
    ++r->refs;
    return 0;
}

int ovra_release_mmap(uint64_t vovra, int64_t size) {
    std::lock_guard<std::mutex> g(g_lock);
    if (int st = injected(ZIPCALL_HOOK_RELEASE)) {
        return st;
    }
    Region* r = findDsp(vovra, size);
    if (r == nullptr || r->refs <= 0) {
        return 1;
    }
    --r->refs;
    return 0;
}

// The lock is released on return, so the region has to stay mapped for as long as the caller uses
// the pointer.
const void* zipcall_hooks_host_ptr(uint64_t vapps, size_t len) {
    std::lock_guard<std::mutex> g(g_lock);
    for (const Region& r : regions()) {
        // Subtracting instead of adding keeps a huge len from wrapping past the check. With size
        // 100 and offset 60, len may be at most 40; offset 100 still passes with len 0.
        if (vapps >= r.vapps && vapps - r.vapps <= r.size && len <= r.size - (vapps - r.vapps)) {
            return static_cast<const char*>(r.mem) + (vapps - r.vapps);
        }
    }
    return nullptr;
}

int zipcall_hooks_host_read(uint64_t vapps, void* dst, size_t len) {
    const void* p = zipcall_hooks_host_ptr(vapps, len);
    if (p == nullptr || dst == nullptr) {
        return -1;
    }
    std::memcpy(dst, p, len);
    return 0;
}

// Replaces whatever was left of an earlier injection of this kind; an n of zero or less disarms
// it.
void zipcall_hooks_fail_next(zipcall_hooks_call call, int n, int status) {
    if (call < 0 || call >= ZIPCALL_HOOK_COUNT) {
        return;
    }
    std::lock_guard<std::mutex> g(g_lock);
    g_inject[call].remaining = n;
    g_inject[call].status = status;
}

size_t zipcall_hooks_region_count(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return regions().size();
}

int zipcall_hooks_refcount(uint64_t vovra) {
    std::lock_guard<std::mutex> g(g_lock);
    Region* r = findDsp(vovra, -1);
    return r == nullptr ? -1 : r->refs;
}

int zipcall_hooks_last_heapid(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return g_lastHeap;
}

int64_t zipcall_hooks_last_size(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return g_lastSize;
}

// The last heap id and size survive as well.
void zipcall_hooks_reset(void) {
    std::lock_guard<std::mutex> g(g_lock);
    for (Injection& in : g_inject) {
        in = Injection{};
    }
}

}  // extern "C"
