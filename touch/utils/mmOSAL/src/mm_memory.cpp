// Tracked memory: every block between two "DEADDEAD" guards, zero-filled,
// recorded with its allocating caller and charged to a component.
#include "osal/mm_memory.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "rovo.h"
#include "osal_log.h"

#define TOUCH_LOG_TAG "[FWK] : "

namespace {

constexpr char kGuard[8] = {'D', 'E', 'A', 'D', 'D', 'E', 'A', 'D'};
constexpr size_t kGuardSize = sizeof(kGuard);
// S and S + 16 must fit the table's 32-bit byte counts.
constexpr size_t kMaxRequest = UINT32_MAX - 23u;

MM_Heap_List g_heap;
// Mirrors g_heap.mMutex: set once when tracking starts, read by every call.
std::atomic<MM_HANDLE> g_lock{nullptr};
std::mutex g_init_mu;

enum Component { kAlgo, kHal, kAue, kFwk };

Component component_of(const char* file) {
    if (!file) return kFwk;
    if (strstr(file, "algo")) return kAlgo;
    if (strstr(file, "tafe")) return kHal;
    if (strstr(file, "aue")) return kAue;
    return kFwk;
}

uint32_t& counter_of(const char* file) {
    switch (component_of(file)) {
        case kAlgo:
            return g_heap.nAlgoBytes;
        case kHal:
            return g_heap.nHalBytes;
        case kAue:
            return g_heap.nAueBytes;
        default:
            return g_heap.nFwkBytes;
    }
}

const char* text(const char* s) {
    return s ? s : "";
}

void* tracked_malloc(size_t size, const char* file, size_t line) {
    MM_HANDLE lock = g_lock.load(std::memory_order_acquire);
    if (!lock) return rovo_heap_malloc(size);

    if (size > kMaxRequest) {
        OSAL_TLOG(OSAL_LOG_ERR, "Cannot allocate memory!");
        return nullptr;
    }
    const size_t s = (size + 7u) & ~size_t{7};
    unsigned char* block = static_cast<unsigned char*>(rovo_heap_malloc(s + 2 * kGuardSize));
    if (!block) {
        OSAL_TLOG(OSAL_LOG_ERR, "Cannot allocate memory!");
        return nullptr;
    }
    // The block is complete before it enters the table, so a concurrent guard
    // check never sees it half made.
    memcpy(block, kGuard, kGuardSize);
    memset(block + kGuardSize, 0, s);
    memcpy(block + kGuardSize + s, kGuard, kGuardSize);

    MM_ScopedLock guard(lock);
    bool stored = false;
    for (MM_HeapType& slot : g_heap.sHeapType) {
        if (slot.pHeapPtr) continue;
        slot.pGuardPtr = block;
        slot.pHeapPtr = block + kGuardSize;
        slot.bytes = static_cast<uint32_t>(s);
        slot.line = static_cast<uint32_t>(line);
        slot.file = file;
        g_heap.nNumHeaps++;
        stored = true;
        break;
    }
    if (!stored)
        OSAL_TLOG(OSAL_LOG_ERR, "MM_Memory Unable to store malloc info: [%s:%d] %d bytes",
                  text(file), static_cast<int>(line), static_cast<int>(s));
    g_heap.nCurrBytes += static_cast<uint32_t>(s);
    g_heap.nTotalBytes += static_cast<uint32_t>(s);
    if (g_heap.nCurrBytes > g_heap.nMaxBytes) g_heap.nMaxBytes = g_heap.nCurrBytes;
    counter_of(file) += static_cast<uint32_t>(s);
    return block + kGuardSize;
}

void tracked_free(void* p, const char* file, size_t line) {
    MM_HANDLE lock = g_lock.load(std::memory_order_acquire);
    if (!lock) {
        rovo_heap_free(p);
        return;
    }
    MM_ScopedLock guard(lock);
    MM_HeapType* found = nullptr;
    if (p) {
        for (MM_HeapType& slot : g_heap.sHeapType) {
            if (slot.pHeapPtr == p) {
                found = &slot;
                break;
            }
        }
    }
    if (!found) {
        OSAL_TLOG(OSAL_LOG_ERR, "MM_Memory Unable to find malloc on free: [%s:%d] ptr=%d",
                  text(file), static_cast<int>(line),
                  static_cast<int>(reinterpret_cast<intptr_t>(p)));
    } else {
        rovo_heap_free(found->pGuardPtr);
        // The leak dump resets the current count while blocks stay live.
        g_heap.nCurrBytes -= std::min(g_heap.nCurrBytes, found->bytes);
        counter_of(found->file) -= found->bytes;
        memset(found, 0, sizeof(*found));
        g_heap.nNumHeaps--;
    }
}

}  // namespace

extern "C" {

int MM_Memory_InitializeCheckPoint(void) {
    std::lock_guard<std::mutex> g(g_init_mu);
    if (g_lock.load(std::memory_order_acquire)) return 0;
    memset(&g_heap, 0, sizeof(g_heap));
    MM_HANDLE lock = nullptr;
    if (MM_CriticalSection_Create(&lock) != 0 || !lock) {
        OSAL_TLOG(OSAL_LOG_ERR, "Cannot create mutex");
        return 1;
    }
    g_heap.mMutex = lock;
    g_lock.store(lock, std::memory_order_release);
    return 0;
}

int MM_Memory_ReleaseCheckPoint(void) {
    MM_HANDLE lock = g_lock.load(std::memory_order_acquire);
    if (!lock) return 0;
    MM_ScopedLock guard(lock);
    if (g_heap.nNumHeaps != 0) {
        OSAL_TLOG(OSAL_LOG_ERR, "*****************************************");
        OSAL_TLOG(OSAL_LOG_ERR, "MM_DumpAllocated: MM_Memory total=%d, max=%d",
                  static_cast<int>(g_heap.nTotalBytes), static_cast<int>(g_heap.nMaxBytes));
        for (const MM_HeapType& slot : g_heap.sHeapType) {
            if (!slot.pHeapPtr) continue;
            OSAL_TLOG(OSAL_LOG_ERR, "Leak detected - [%s:%d] ptr=%x size=%d", text(slot.file),
                      static_cast<int>(slot.line),
                      static_cast<unsigned int>(reinterpret_cast<uintptr_t>(slot.pHeapPtr)),
                      static_cast<int>(slot.bytes));
        }
        OSAL_TLOG(OSAL_LOG_ERR, "*****************************************");
        g_heap.nCurrBytes = 0;
        g_heap.nMaxBytes = 0;
        g_heap.nTotalBytes = 0;
    }
    return 0;
}

void* MM_malloc(size_t size, const char* file, size_t line) {
    return tracked_malloc(size, file, line);
}

void MM_free(void* pMemory, const char* file, size_t line) {
    tracked_free(pMemory, file, line);
}

void* MM_malloc_uimg(size_t size, const char* file, size_t line) {
    return tracked_malloc(size, file, line);
}

void MM_free_uimg(void* pMemory, const char* file, size_t line) {
    tracked_free(pMemory, file, line);
}

int MM_Heap_CheckCorruption(void) {
    MM_HANDLE lock = g_lock.load(std::memory_order_acquire);
    if (!lock) {
        OSAL_TLOG(OSAL_LOG_ERR, "Heap Corruption Detected: %d", -1);
        return -1;
    }
    int count = 0;
    {
        MM_ScopedLock guard(lock);
        memset(g_heap.sErrHeap, 0, sizeof(g_heap.sErrHeap));
        for (int i = 0; i < MM_MAX_HEAPS; ++i) {
            const MM_HeapType& slot = g_heap.sHeapType[i];
            if (!slot.pHeapPtr) continue;
            const unsigned char* g = static_cast<const unsigned char*>(slot.pGuardPtr);
            if (memcmp(g, kGuard, kGuardSize) != 0 ||
                memcmp(g + kGuardSize + slot.bytes, kGuard, kGuardSize) != 0) {
                OSAL_TLOG(OSAL_LOG_ERR, "Heap Corruption Detected for Heap[%d] - %s:%d", i,
                          text(slot.file), static_cast<int>(slot.line));
                g_heap.sErrHeap[i] = 1;
                ++count;
            }
        }
    }
    if (count != 0) OSAL_TLOG(OSAL_LOG_ERR, "Heap Corruption Detected: %d", count);
    return count;
}

const MM_Heap_List* MM_Memory_GetList(void) {
    return &g_heap;
}

void MM_Memory_GetStats(MM_Heap_Stats* pStats) {
    if (!pStats) return;
    memset(pStats, 0, sizeof(*pStats));
    MM_HANDLE lock = g_lock.load(std::memory_order_acquire);
    if (!lock) return;
    MM_ScopedLock guard(lock);
    pStats->nNumHeaps = g_heap.nNumHeaps;
    pStats->nCurrBytes = g_heap.nCurrBytes;
    pStats->nMaxBytes = g_heap.nMaxBytes;
    pStats->nTotalBytes = g_heap.nTotalBytes;
    pStats->nAlgoBytes = g_heap.nAlgoBytes;
    pStats->nHalBytes = g_heap.nHalBytes;
    pStats->nAueBytes = g_heap.nAueBytes;
    pStats->nFwkBytes = g_heap.nFwkBytes;
}

}  // extern "C"
