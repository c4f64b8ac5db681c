// OS abstraction over Rovo: recursive locks, signal queues (one bit per
// wait), named threads with guarded stack blocks, the restart request.
#include "osal/mm_osal.h"

#include <stdint.h>
#include <string.h>
#include <time.h>

#include <mutex>

#include "osal/mm_memory.h"
#include "osal_log.h"

#define TOUCH_LOG_TAG "[FWK] : "

namespace {

// These are eight plain characters with no terminator, so the guard is copied and compared by
// length with memcpy and memcmp, never as a C string. Being eight bytes long, it also keeps the
// stack that follows it on an 8-byte boundary.
constexpr char kGuard[8] = {'D', 'E', 'A', 'D', 'D', 'E', 'A', 'D'};
constexpr size_t kGuardSize = sizeof(kGuard);
// A new queue waits on bits 0 to 15 only. Higher bits can be set, but no wait reports them until
// MM_SignalQ_WaitMaskUpdate lets them through.
constexpr uint32_t kDefaultWaitMask = 0xFFFF;

// The lock block comes from the tracked heap, which only promises 8-byte
// alignment; the mutex sits at the next 16-byte boundary inside it.
constexpr size_t kLockBlockSize = sizeof(rovo_rmutex) + alignof(rovo_rmutex);

// Rounds the handle up to the mutex alignment. With 16, a block at 0x1008 gives (0x1008 + 15) &
// ~15 = 0x1010, while a block at 0x1000 stays put. The handle itself remains the raw block
// address, because that is what must go back to the heap.
rovo_rmutex* lock_of(MM_HANDLE h) {
    uintptr_t a = reinterpret_cast<uintptr_t>(h);
    a = (a + alignof(rovo_rmutex) - 1) & ~(uintptr_t{alignof(rovo_rmutex)} - 1);
    return reinterpret_cast<rovo_rmutex*>(a);
}

using AllocFn = void* (*)(size_t, const char*, size_t);
using FreeFn = void (*)(void*, const char*, size_t);

// Bundles an allocator with its matching free and lock functions, so one body of code serves both
// heaps. An object must be released through the same table that created it.
struct Heap {
    AllocFn alloc;
    FreeFn free;
    int (*lock_create)(MM_HANDLE*);
    int (*lock_release)(MM_HANDLE);
};

int lock_create(MM_HANDLE* ph, const Heap& heap);
int lock_release(MM_HANDLE h, const Heap& heap);

// Declared ahead because the two tables below point at these wrappers, while the wrappers in turn
// name the tables.
int big_lock_create(MM_HANDLE* ph);
int big_lock_release(MM_HANDLE h);
int island_lock_create(MM_HANDLE* ph);
int island_lock_release(MM_HANDLE h);

const Heap kBig{.alloc = MM_malloc,
                .free = MM_free,
                .lock_create = big_lock_create,
                .lock_release = big_lock_release};
const Heap kIsland{.alloc = MM_malloc_uimg,
                   .free = MM_free_uimg,
                   .lock_create = island_lock_create,
                   .lock_release = island_lock_release};

int big_lock_create(MM_HANDLE* ph) {
    return lock_create(ph, kBig);
}
int big_lock_release(MM_HANDLE h) {
    return lock_release(h, kBig);
}
int island_lock_create(MM_HANDLE* ph) {
    return lock_create(ph, kIsland);
}
int island_lock_release(MM_HANDLE h) {
    return lock_release(h, kIsland);
}

// On every failure past the null check *ph ends up null, so a caller never keeps a handle to a
// block that was freed.
int lock_create(MM_HANDLE* ph, const Heap& heap) {
    if (!ph) return 1;
    void* block = heap.alloc(kLockBlockSize, __FILE__, __LINE__);
    *ph = block;
    if (!block) return 1;
    if (rovo_rmutex_init(lock_of(block)) != 0) {
        heap.free(block, __FILE__, __LINE__);
        *ph = nullptr;
        return 1;
    }
    return 0;
}

// The mutex is destroyed before its block is freed, since it lives inside that block. The caller's
// handle isn't cleared and must not be used again.
int lock_release(MM_HANDLE h, const Heap& heap) {
    if (!h) return 1;
    rovo_rmutex_destroy(lock_of(h));
    heap.free(h, __FILE__, __LINE__);
    return 0;
}

// Before a hint is dropped the signal bit is still set, so a stale hint only
// sends the wait to sleep early; a hint never hides a set bit for longer
// than one look.
void drop_hint(MM_SignalQ* q, uint32_t bits) {
    __atomic_fetch_and(&q->nPendingHint, ~bits, __ATOMIC_RELEASE);
}

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// On the frame path the next signal often comes within microseconds of the
// wait: looking for it that long saves the sleep and the waker's wake-up
// call. Only a queue whose last wait ended within the span looks, so waits
// paced by real frames or idle ones sleep at once and burn nothing.
constexpr uint64_t kLookNs = 20000;
// Reading the clock costs more than a look, so it is read once per 64 looks. The span can
// therefore overrun by up to one such batch.
constexpr unsigned kLooksPerClockRead = 64;

uint64_t now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The acquire load pairs with the release in MM_SignalQ_Set, so a waiter that sees the hint also
// sees the time stamp stored before it.
bool hinted(MM_SignalQ* q, uint32_t mask) {
    return (__atomic_load_n(&q->nPendingHint, __ATOMIC_ACQUIRE) & mask) != 0;
}

// Returns nothing because the outcome doesn't matter to correctness: the caller goes on to the
// real wait either way, and a hit only makes it likely that the wait returns at once.
void look_before_sleeping(MM_SignalQ* q, uint32_t mask, uint64_t start) {
    if (kLookNs == 0 || __atomic_load_n(&q->bLookFirst, __ATOMIC_RELAXED) == 0) return;
    const uint64_t until = start + kLookNs;
    do {
        for (unsigned i = 0; i < kLooksPerClockRead; ++i) {
            if (hinted(q, mask)) return;
            cpu_relax();
        }
    } while (now_ns() < until);
}

// Whether the signal of the wait that began at `start` came soon enough for
// a look, by when it was set rather than when the waiter woke, so a slow
// wake-up on a busy machine does not turn the look off.
void learn_wait(MM_SignalQ* q, uint64_t start) {
    const uint64_t set = __atomic_load_n(&q->nLastSetNs, __ATOMIC_RELAXED);
    // With start at 1,000,000 ns, a set at 1,015,000 turns the look on for the next wait and one
    // at 1,050,000 turns it off. A set from before the wait began also counts as soon.
    const uint8_t look = set <= start + kLookNs ? 1 : 0;
    __atomic_store_n(&q->bLookFirst, look, __ATOMIC_RELAXED);
}

// Builds the queue in steps and undoes the finished ones in reverse when a later step fails. *ph
// is written only on success.
int signalq_create(MM_HANDLE* ph, const Heap& heap) {
    if (!ph) return 1;
    MM_SignalQ* q = static_cast<MM_SignalQ*>(heap.alloc(sizeof(MM_SignalQ), __FILE__, __LINE__));
    if (!q) return 1;
    // Zeroing leaves bLookFirst off, so the first wait on a new queue goes straight to sleep.
    memset(q, 0, sizeof(*q));
    if (heap.lock_create(&q->mMutex) != 0) {
        heap.free(q, __FILE__, __LINE__);
        return 1;
    }
    if (rovo_signal_init(&q->mSignalHdl) != 0) {
        heap.lock_release(q->mMutex);
        heap.free(q, __FILE__, __LINE__);
        return 1;
    }
    q->nWaitMask = kDefaultWaitMask;
    *ph = q;
    return 0;
}

int signalq_release(MM_HANDLE h, const Heap& heap) {
    if (!h) return 1;
    MM_SignalQ* q = static_cast<MM_SignalQ*>(h);
    {
        // The inner scope matters: the lock must be let go before lock_release destroys the mutex
        // it holds.
        MM_ScopedLock lock(q->mMutex);
        q->nWaitMask = 0;
    }
    rovo_signal_destroy(&q->mSignalHdl);
    heap.lock_release(q->mMutex);
    heap.free(q, __FILE__, __LINE__);
    return 0;
}

// The thread table. Creation, release and the stack check are serialised
// here, since callers on different host threads may run them at once.
MM_Thread_List g_threads;
std::mutex g_threads_mu;

// Holds the table lock from the capacity check to the registration, so two callers can't both take
// the last slot. A failed rovo_thread_create passes its own code back; the other failures return
// 1.
int thread_create(int nPriority, MM_ThreadStartFn pfnStart, void* pArg, unsigned int dwStackSize,
                  const char* pName, MM_HANDLE* phThread, const Heap& heap) {
    if (!pfnStart || !phThread) return 1;
    std::lock_guard<std::mutex> g(g_threads_mu);
    if (g_threads.nNumThreads >= MM_MAX_THREADS) {
        OSAL_TLOG(OSAL_LOG_ERR, "MM_Thread_CreateEx: Cannot create more threads (%d / %d)",
                  static_cast<int>(g_threads.nNumThreads), MM_MAX_THREADS);
        return 1;
    }
    if (g_threads.nNumThreads == 0)
        memset(g_threads.aThreadHandle, 0, sizeof(g_threads.aThreadHandle));

    MM_Thread* t = static_cast<MM_Thread*>(heap.alloc(sizeof(MM_Thread), __FILE__, __LINE__));
    if (!t) return 1;
    memset(t, 0, sizeof(*t));

    // Computed wide: a size near 4 GiB must not wrap to a tiny block.
    const uint64_t s = (static_cast<uint64_t>(dwStackSize) + 7u) & ~uint64_t{7};
    // Sizes round up to a multiple of 8, so 1001 becomes 1008. A request of 0xFFFFFFFF rounds to
    // 0x100000000 and is refused here, which also keeps the later cast to 32 bits lossless.
    if (s > UINT32_MAX - 2 * kGuardSize) {
        heap.free(t, __FILE__, __LINE__);
        return 1;
    }
    unsigned char* block = static_cast<unsigned char*>(
        heap.alloc(static_cast<size_t>(s) + 2 * kGuardSize, __FILE__, __LINE__));
    if (!block) {
        heap.free(t, __FILE__, __LINE__);
        return 1;
    }
    // Copies at most one byte less than the name length, so the zeroed record keeps its terminator
    // when a long name is cut. A null name leaves it empty.
    if (pName) strncpy(t->sName, pName, MM_THREAD_NAME_LEN - 1);
    // This is the rounded size without the guards; MM_Thread_CheckCorruption relies on it to find
    // the trailing guard.
    t->nStackSize = static_cast<uint32_t>(s);
    t->pStackStart = block;
    // For s = 1008 the block is 1024 bytes: guard at 0 to 7, stack at 8 to 1015, guard at 1016 to
    // 1023.
    memcpy(block, kGuard, kGuardSize);
    memset(block + kGuardSize, 0, s);
    memcpy(block + kGuardSize + s, kGuard, kGuardSize);

    rovo_thread_attr attr;
    rovo_thread_attr_init(&attr);
    rovo_thread_attr_set_name(&attr, t->sName);
    rovo_thread_attr_set_stack(&attr, block + kGuardSize, static_cast<size_t>(s));
    rovo_thread_attr_set_priority(&attr, nPriority);

    // The record, guards and stack must be complete by now, because the new thread may run before
    // this call returns.
    int rc = rovo_thread_create(&t->m_threadID, &attr, pfnStart, pArg);
    if (rc != 0) {
        heap.free(block, __FILE__, __LINE__);
        heap.free(t, __FILE__, __LINE__);
        return rc;
    }
    *phThread = t;
    g_threads.aThreadHandle[g_threads.nNumThreads] = t;
    g_threads.nNumThreads++;
    return 0;
}

// Neither stops nor joins the thread, yet frees the stack it runs on, so the thread must have
// ended first, for example through MM_Thread_Join.
int thread_release(MM_HANDLE h, const Heap& heap) {
    if (!h) return 1;
    MM_Thread* t = static_cast<MM_Thread*>(h);
    std::lock_guard<std::mutex> g(g_threads_mu);
    if (t->m_threadID == 0) return 1;
    // Only a registered thread leaves the table; a record from
    // MM_Thread_GetCurrent is just freed.
    for (uint32_t i = 0; i < g_threads.nNumThreads; ++i) {
        if (g_threads.aThreadHandle[i] != t) continue;
        // Closes the gap so the table stays dense and in order: releasing A from [A, B, C] leaves
        // [B, C, null] with a count of 2. thread_create depends on this when it appends at the
        // count. A thread's index can thus change.
        for (uint32_t j = i; j + 1 < g_threads.nNumThreads; ++j)
            g_threads.aThreadHandle[j] = g_threads.aThreadHandle[j + 1];
        g_threads.aThreadHandle[g_threads.nNumThreads - 1] = nullptr;
        g_threads.nNumThreads--;
        break;
    }
    if (t->pStackStart) heap.free(t->pStackStart, __FILE__, __LINE__);
    heap.free(t, __FILE__, __LINE__);
    return 0;
}

}  // namespace

extern "C" {

// ---- locks ----

int MM_CriticalSection_Create(MM_HANDLE* phLock) {
    return lock_create(phLock, kBig);
}
int MM_CriticalSection_Create_uImg(MM_HANDLE* phLock) {
    return lock_create(phLock, kIsland);
}
int MM_CriticalSection_Release(MM_HANDLE hLock) {
    return lock_release(hLock, kBig);
}
int MM_CriticalSection_Release_uImg(MM_HANDLE hLock) {
    return lock_release(hLock, kIsland);
}

// The mutex is recursive, so the owning thread may enter again, and each successful enter needs
// its own leave.
int MM_CriticalSection_Enter(MM_HANDLE hLock) {
    if (!hLock) return 1;
    return rovo_rmutex_lock(lock_of(hLock)) == 0 ? 0 : 1;
}

int MM_CriticalSection_Leave(MM_HANDLE hLock) {
    if (!hLock) return 1;
    return rovo_rmutex_unlock(lock_of(hLock)) == 0 ? 0 : 1;
}

// Returns 1 when the lock was taken, -1 when it wasn't and 0 for a null handle, unlike the
// 0-for-success of Enter. Compare with 1, since -1 is also nonzero.
int MM_CriticalSection_TryEnter(MM_HANDLE hLock) {
    if (!hLock) return 0;
    return rovo_rmutex_try_lock(lock_of(hLock)) == 0 ? 1 : -1;
}

// ---- signal queues ----

int MM_SignalQ_Create(MM_HANDLE* phSignalQ) {
    return signalq_create(phSignalQ, kBig);
}
int MM_SignalQ_Create_uImg(MM_HANDLE* phSignalQ) {
    return signalq_create(phSignalQ, kIsland);
}
int MM_SignalQ_Release(MM_HANDLE hSignalQ) {
    return signalq_release(hSignalQ, kBig);
}
int MM_SignalQ_Release_uImg(MM_HANDLE hSignalQ) {
    return signalq_release(hSignalQ, kIsland);
}

int MM_SignalQ_Set(MM_HANDLE hSignalQ, uint32_t nBits) {
    if (!hSignalQ) return 1;
    MM_SignalQ* q = static_cast<MM_SignalQ*>(hSignalQ);
    __atomic_store_n(&q->nLastSetNs, now_ns(), __ATOMIC_RELAXED);
    // The hint goes up before the real signal. The other way round, a waiter could consume the
    // signal and drop the hint first, and the late hint would then stay behind with no signal.
    __atomic_fetch_or(&q->nPendingHint, nBits, __ATOMIC_RELEASE);
    rovo_signal_set(&q->mSignalHdl, nBits);
    return 0;
}

int MM_SignalQ_Reset(MM_HANDLE hSignalQ, uint32_t nBits) {
    if (!hSignalQ) return 1;
    MM_SignalQ* q = static_cast<MM_SignalQ*>(hSignalQ);
    drop_hint(q, nBits);
    rovo_signal_clear(&q->mSignalHdl, nBits);
    return 0;
}

int MM_SignalQ_Wait(MM_HANDLE hSignalQ, uint32_t* nSignal) {
    if (!hSignalQ || !nSignal) return 1;
    MM_SignalQ* q = static_cast<MM_SignalQ*>(hSignalQ);

    uint32_t mask = 0;
    uint32_t start = 0;
    {
        // The mask is copied and the lock released before sleeping, so a mask update never has to
        // wait for a sleeper. It takes effect from the next wait.
        MM_ScopedLock lock(q->mMutex);
        mask = q->nWaitMask;
        start = q->nLastSigIdx % 32u;
    }

    const uint64_t began = kLookNs != 0 ? now_ns() : 0;
    look_before_sleeping(q, mask, began);
    uint32_t pending = 0;
    const int waited = rovo_signal_wait_cancellable(&q->mSignalHdl, mask, &pending);
    if (kLookNs != 0) learn_wait(q, began);
    // The 32 stored on failure is also the value of bit 5, so only the return code tells the two
    // apart.
    if (waited != 0) {
        *nSignal = 32;
        return 1;
    }
    pending &= mask;
    *nSignal = pending;
    // Hands out one bit per call and leaves the rest set. With pending 0x0A, this call returns
    // 0x02 and the next one can return 0x08 without sleeping.
    for (uint32_t i = 0; i < 32; ++i) {
        const uint32_t pos = (start + i) % 32u;
        const uint32_t bit = 1u << pos;
        if (!(pending & bit)) continue;
        {
            MM_ScopedLock lock(q->mMutex);
            q->nLastSigIdx = 0;  // lowest pending bit first on every wait
        }
        *nSignal = bit;
        drop_hint(q, bit);
        rovo_signal_clear(&q->mSignalHdl, bit);
        return 0;
    }
    *nSignal = 0;
    // A wait that succeeds with no masked bit pending still returns 0, so callers must accept a
    // signal value of 0.
    return 0;
}

int MM_SignalQ_WaitMaskUpdate(MM_HANDLE hSignalQ, uint32_t nMask) {
    if (!hSignalQ) return 1;
    MM_SignalQ* q = static_cast<MM_SignalQ*>(hSignalQ);
    MM_ScopedLock lock(q->mMutex);
    // Replaces the whole mask instead of adding to it, so bits to be kept must be passed again.
    q->nWaitMask = nMask;
    return 0;
}

// ---- threads ----

int MM_Thread_CreateEx(int nPriority, int nSuspend, MM_ThreadStartFn pfnStart, void* pArg,
                       unsigned int dwStackSize, const char* pName, MM_HANDLE* phThread) {
    (void)nSuspend;  // threads always start at once
    return thread_create(nPriority, pfnStart, pArg, dwStackSize, pName, phThread, kBig);
}

int MM_Thread_CreateEx_uImg(int nPriority, int nSuspend, MM_ThreadStartFn pfnStart, void* pArg,
                            unsigned int dwStackSize, const char* pName, MM_HANDLE* phThread) {
    (void)nSuspend;
    return thread_create(nPriority, pfnStart, pArg, dwStackSize, pName, phThread, kIsland);
}

int MM_Thread_Create(int nPriority, int nSuspend, MM_ThreadStartFn pfnStart, void* pArg,
                     unsigned int dwStackSize, MM_HANDLE* phThread) {
    (void)nPriority;
    (void)nSuspend;
    (void)pfnStart;
    (void)pArg;
    (void)dwStackSize;
    (void)phThread;
    return 0;
}

int MM_Thread_Release(MM_HANDLE hThread) {
    return thread_release(hThread, kBig);
}
int MM_Thread_Release_uImg(MM_HANDLE hThread) {
    return thread_release(hThread, kIsland);
}

// Passes the platform's result through and writes the exit code only on success. The record and
// its stack remain allocated until the handle is released.
int MM_Thread_Join(MM_HANDLE hThread, int* pnExitCode) {
    if (!hThread) return 1;
    MM_Thread* t = static_cast<MM_Thread*>(hThread);
    if (t->m_threadID == 0) return 1;
    int status = 0;
    int rc = rovo_thread_join(t->m_threadID, &status);
    if (rc == 0 && pnExitCode) *pnExitCode = status;
    return rc;
}

int MM_Thread_Exit(MM_HANDLE hThread, int nExitCode) {
    if (!hThread) return 1;
    MM_Thread* t = static_cast<MM_Thread*>(hThread);
    // A thread can only end itself: a handle for another thread is refused. Past this check the
    // function doesn't return to its caller.
    if (t->m_threadID == 0 || t->m_threadID != rovo_thread_get_id()) return 1;
    rovo_thread_exit(nExitCode);
}

int MM_Thread_Suspend(MM_HANDLE hThread, int* pnSuspCount) {
    (void)hThread;
    (void)pnSuspCount;
    return 1;
}

int MM_Thread_Resume(MM_HANDLE hThread, int* pnSuspCount) {
    (void)pnSuspCount;
    if (!hThread) return 1;
    MM_Thread* t = static_cast<MM_Thread*>(hThread);
    if (t->m_threadID == 0) return 1;
    return rovo_thread_resume(t->m_threadID);
}

int MM_Thread_GetPriority(MM_HANDLE hThread, int* pnPriority) {
    if (!hThread || !pnPriority) return 1;
    MM_Thread* t = static_cast<MM_Thread*>(hThread);
    if (t->m_threadID == 0) return 1;
    *pnPriority = rovo_thread_get_priority(t->m_threadID);
    // A negative priority from the platform means failure, though it has already been stored in
    // *pnPriority.
    return *pnPriority >= 0 ? 0 : 1;
}

int MM_Thread_SetPriority(MM_HANDLE hThread, int nPriority) {
    if (!hThread) return 1;
    MM_Thread* t = static_cast<MM_Thread*>(hThread);
    if (t->m_threadID == 0) return 1;
    // Only the low 16 bits are passed on, so 70000 would arrive as 4464.
    return rovo_thread_set_priority(t->m_threadID, static_cast<uint16_t>(nPriority & 0xFFFF));
}

// Each call allocates a fresh record that the caller must release. It isn't in the thread table
// and has no stack block, so two handles for one thread differ as pointers; use MM_Thread_Compare.
int MM_Thread_GetCurrent(MM_HANDLE* phThread) {
    if (!phThread) return 1;
    MM_Thread* t = static_cast<MM_Thread*>(MM_MALLOC(sizeof(MM_Thread)));
    if (!t) return 1;
    memset(t, 0, sizeof(*t));
    t->m_threadID = rovo_thread_get_id();
    *phThread = t;
    return 0;
}

// Returns 0 for the same thread and 1 otherwise, so it can't be read as a boolean "equal". A null
// handle never matches, not even another null.
int MM_Thread_Compare(MM_HANDLE hThread1, MM_HANDLE hThread2) {
    if (!hThread1 || !hThread2) return 1;
    return static_cast<MM_Thread*>(hThread1)->m_threadID ==
                   static_cast<MM_Thread*>(hThread2)->m_threadID
               ? 0
               : 1;
}

// Returns how many registered threads have a damaged guard and marks them by table index. Marks
// from the previous call are wiped first. Holding the table lock keeps thread_release from freeing
// a block while it is read.
int MM_Thread_CheckCorruption(void) {
    std::lock_guard<std::mutex> g(g_threads_mu);
    int count = 0;
    memset(g_threads.sErrThread, 0, sizeof(g_threads.sErrThread));
    for (uint32_t i = 0; i < g_threads.nNumThreads && i < MM_MAX_THREADS; ++i) {
        const MM_Thread* t = g_threads.aThreadHandle[i];
        if (!t || !t->pStackStart) continue;
        const unsigned char* block = static_cast<const unsigned char*>(t->pStackStart);
        // Both ends are checked: a stack that grows downwards overruns into the leading guard,
        // while writes past the top hit the trailing one.
        if (memcmp(block, kGuard, kGuardSize) != 0 ||
            memcmp(block + kGuardSize + t->nStackSize, kGuard, kGuardSize) != 0) {
            OSAL_TLOG(OSAL_LOG_ERR, "Stack Corruption Detected at Thread[%d]: %s / %d",
                      static_cast<int>(i), t->sName, static_cast<int>(t->nStackSize));
            g_threads.sErrThread[i] = 1;
            ++count;
        }
    }
    if (count != 0) OSAL_TLOG(OSAL_LOG_ERR, "Stack Corruption Detected: %d", count);
    return count;
}

const MM_Thread_List* MM_Thread_GetList(void) {
    // This is the live table, not a copy, so its entries shift as threads come and go.
    return &g_threads;
}

// ---- restart ----

int MM_ErrTriggerPDRestart(void) {
    return rovo_kdv_qhi4(0, ROVO_KDV_GENERIC_HANDLE, ROVO_KDV_METHOD_RESTART, 0);
}

}  // extern "C"
