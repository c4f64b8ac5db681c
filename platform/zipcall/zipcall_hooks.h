// Test and host-side control of the host-memory stand-in.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Offset between the DSP-side and the host-side address of every region, so
// that the two are never equal.
#define ZIPCALL_HOST_ADDR_OFFSET 0x0010000000000000ull

// Copies len bytes of a mapped region, addressed by its host-side address.
// 0 on success, -1 when the range is not inside one live region.
int zipcall_hooks_host_read(uint64_t vapps, void* dst, size_t len);
// Host-side view of a region as a pointer (NULL when not mapped).
const void* zipcall_hooks_host_ptr(uint64_t vapps, size_t len);

// Failure injection: the next n calls of the kind answer status (non-zero).
typedef enum zipcall_hooks_call {
    ZIPCALL_HOOK_MAP = 0,
    ZIPCALL_HOOK_UNMAP = 1,
    ZIPCALL_HOOK_ADDREF = 2,
    ZIPCALL_HOOK_RELEASE = 3,
    ZIPCALL_HOOK_COUNT = 4
} zipcall_hooks_call;
void zipcall_hooks_fail_next(zipcall_hooks_call call, int n, int status);

// Live regions and the DSP reference count of one (-1 when unknown).
size_t zipcall_hooks_region_count(void);
int zipcall_hooks_refcount(uint64_t vovra);
// Heap id and size of the last successful map.
int zipcall_hooks_last_heapid(void);
int64_t zipcall_hooks_last_size(void);

// Clears the injections (regions stay).
void zipcall_hooks_reset(void);

#ifdef __cplusplus
}
#endif
