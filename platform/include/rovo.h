// Rovo, the DSP operating system, as the library sees it. On this machine the
// stand-in in platform/rovo implements it over pthreads.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Recursive mutex placed in a caller-provided block.
typedef struct rovo_rmutex {
    alignas(16) unsigned char opaque[64];
} rovo_rmutex;

int rovo_rmutex_init(rovo_rmutex* m);
int rovo_rmutex_lock(rovo_rmutex* m);
int rovo_rmutex_unlock(rovo_rmutex* m);
// 0 when taken, -1 when another thread holds it.
int rovo_rmutex_try_lock(rovo_rmutex* m);
int rovo_rmutex_destroy(rovo_rmutex* m);

// A 32-bit set of signal bits: set wakes waiters, clear does not.
typedef struct rovo_signal {
    void* impl;
} rovo_signal;

#define ROVO_SIGNAL_WAIT_CANCELLED 37

int rovo_signal_init(rovo_signal* s);
int rovo_signal_destroy(rovo_signal* s);
int rovo_signal_set(rovo_signal* s, uint32_t bits);
int rovo_signal_clear(rovo_signal* s, uint32_t bits);
// Blocks until a bit of `mask` is set; writes all pending bits to *pending.
// Returns 0, or ROVO_SIGNAL_WAIT_CANCELLED when the wait was cancelled.
int rovo_signal_wait_cancellable(rovo_signal* s, uint32_t mask, uint32_t* pending);

// Threads.
typedef uint64_t rovo_thread_t;

typedef struct rovo_thread_attr {
    char name[16];
    void* stack_addr;
    size_t stack_size;
    int priority;
} rovo_thread_attr;

int rovo_thread_attr_init(rovo_thread_attr* attr);
// Keeps at most 15 characters.
int rovo_thread_attr_set_name(rovo_thread_attr* attr, const char* name);
int rovo_thread_attr_set_priority(rovo_thread_attr* attr, int priority);
int rovo_thread_attr_set_stack(rovo_thread_attr* attr, void* addr, size_t size);

typedef int (*rovo_thread_fn)(void* arg);

// Returns 0 and writes the new thread's id (never 0).
int rovo_thread_create(rovo_thread_t* id, const rovo_thread_attr* attr, rovo_thread_fn fn,
                       void* arg);
// Returns 0 and writes the thread's exit status.
int rovo_thread_join(rovo_thread_t id, int* status);
// Ends the calling thread; does not return.
[[noreturn]] void rovo_thread_exit(int status);
rovo_thread_t rovo_thread_get_id(void);
int rovo_thread_get_priority(rovo_thread_t id);
int rovo_thread_set_priority(rovo_thread_t id, uint16_t priority);
int rovo_thread_resume(rovo_thread_t id);

// Hardware tick counter at 19.2 MHz.
#define ROVO_HW_TICKS_PER_SEC 19200000ull
uint64_t rovo_sysclock_get_hw_ticks(void);

// Data cache maintenance: op 0 cleans before a transfer, op 1 invalidates after.
#define ROVO_CACHE_CLEAN 0
#define ROVO_CACHE_INVALIDATE 1
#define ROVO_CACHE_DATA 1
int rovo_mem_cache_clean(void* addr, size_t len, int op, int cache);

// Physically backed memory regions from a named pool.
typedef struct rovo_mem_region {
    void* impl;
} rovo_mem_region;

// Returns 0 and writes the region and its virtual address.
int rovo_mem_region_create(const char* pool, size_t size, int attr, rovo_mem_region* region,
                           void** vaddr);
int rovo_mem_region_delete(rovo_mem_region region);

// The platform heap (the DSP platform's malloc and free).
void* rovo_heap_malloc(size_t size);
void rovo_heap_free(void* p);

// Driver invocation: rovo_kdv_qhiN takes N words: the first word (0 for at most
// three method arguments, 8 for four or five, 16 for seven), the driver
// handle, the method number and the method's arguments.
#define ROVO_KDV_GENERIC_HANDLE 4
#define ROVO_KDV_METHOD_OPEN 2
#define ROVO_KDV_METHOD_RESTART 39

typedef uintptr_t rovo_kdv_arg;

int32_t rovo_kdv_qhi3(uint32_t word, int32_t handle, uint32_t method);
int32_t rovo_kdv_qhi4(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0);
int32_t rovo_kdv_qhi5(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                      rovo_kdv_arg a1);
int32_t rovo_kdv_qhi6(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                      rovo_kdv_arg a1, rovo_kdv_arg a2);
int32_t rovo_kdv_qhi7(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                      rovo_kdv_arg a1, rovo_kdv_arg a2, rovo_kdv_arg a3);
int32_t rovo_kdv_qhi8(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                      rovo_kdv_arg a1, rovo_kdv_arg a2, rovo_kdv_arg a3, rovo_kdv_arg a4);
int32_t rovo_kdv_qhi9(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                      rovo_kdv_arg a1, rovo_kdv_arg a2, rovo_kdv_arg a3, rovo_kdv_arg a4,
                      rovo_kdv_arg a5);
int32_t rovo_kdv_qhi10(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                       rovo_kdv_arg a1, rovo_kdv_arg a2, rovo_kdv_arg a3, rovo_kdv_arg a4,
                       rovo_kdv_arg a5, rovo_kdv_arg a6);
int32_t rovo_kdv_close(int32_t handle);

#ifdef __cplusplus
}
#endif
