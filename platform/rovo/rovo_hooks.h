// Control hooks of the Rovo stand-in for tests and host tools: failure
// injection, virtual clock, signal-wait cancelling, thread and region
// inspection, cache-operation log. Never used by the library.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "rovo.h"

// ---- failure injection ----
// Each point fails exactly one call: the `nth` call from now (1 = the next
// one). With `this_thread_only` only calls made by the arming thread count.
// Arming again replaces the previous arming; disarm cancels it.
enum RovoFailPoint {
    ROVO_FAIL_HEAP = 0,       // rovo_heap_malloc answers NULL
    ROVO_FAIL_MUTEX_INIT,     // rovo_rmutex_init answers `status`
    ROVO_FAIL_SIGNAL_INIT,    // rovo_signal_init answers `status`
    ROVO_FAIL_THREAD_CREATE,  // rovo_thread_create answers `status`
    ROVO_FAIL_REGION_CREATE,  // rovo_mem_region_create answers `status`
    ROVO_FAIL_COUNT
};
void rovo_hook_fail(RovoFailPoint point, int nth, int status = 1, bool this_thread_only = true);
void rovo_hook_fail_disarm(RovoFailPoint point);
void rovo_hook_fail_disarm_all();
// True once the armed failure has fired (until the point is armed again).
bool rovo_hook_fail_fired(RovoFailPoint point);

// Number of rovo_heap_malloc calls so far (process-wide).
uint64_t rovo_hook_heap_alloc_count();

// ---- virtual clock ----
// With the virtual clock on, rovo_sysclock_get_hw_ticks (and the Dak
// microsecond time) answer the virtual tick count, which moves only through
// these hooks. Off: real CLOCK_MONOTONIC at 19.2 MHz.
void rovo_hook_clock_virtual(bool on, uint64_t start_ticks = 0);
void rovo_hook_clock_set(uint64_t ticks);
void rovo_hook_clock_advance(uint64_t ticks);
bool rovo_hook_clock_is_virtual();

// ---- signals ----
// Cancels the wait on `s`: a waiter blocked now, or else the next wait,
// answers ROVO_SIGNAL_WAIT_CANCELLED (one wait per cancel).
void rovo_hook_signal_cancel(rovo_signal* s);
// Cancels every wait blocked right now on any signal object (nothing latched).
void rovo_hook_signal_cancel_all();
// Blocks until at least `n` threads are blocked waiting on `s`.
void rovo_hook_signal_await_waiters(rovo_signal* s, int n);
// Current bits of `s`.
uint32_t rovo_hook_signal_bits(rovo_signal* s);

// ---- threads ----
struct RovoThreadInfo {
    rovo_thread_t id;
    std::string name;  // as given to the OS (at most 15 characters)
    int priority;
    void* stack_addr;  // the caller's stack, recorded only
    size_t stack_size;
    size_t real_stack_size;  // what the pthread actually runs on
    bool finished;
    int exit_status;
};
// Info of a thread made by rovo_thread_create that is not yet joined.
bool rovo_hook_thread_info(rovo_thread_t id, RovoThreadInfo* out);
// The most recently created thread.
rovo_thread_t rovo_hook_thread_last();
// Blocks until the thread has ended (without joining it).
void rovo_hook_thread_await_end(rovo_thread_t id);

// ---- memory regions ----
// True when [p, p+len) lies inside one live region.
bool rovo_hook_region_contains(const void* p, size_t len);
size_t rovo_hook_region_count();
struct RovoRegionInfo {
    std::string pool;
    int attr;
    void* vaddr;
    size_t size;
};
std::vector<RovoRegionInfo> rovo_hook_regions();

// ---- cache operations ----
struct RovoCacheOp {
    const void* addr;
    size_t len;
    int op;
    int cache;
};
std::vector<RovoCacheOp> rovo_hook_cache_ops();
void rovo_hook_cache_clear();
