// Tracked memory: guarded, zeroed blocks charged to the allocating component.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "osal/mm_osal.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MM_MAX_HEAPS 1000

typedef struct MM_HeapType {
    void* pGuardPtr;
    void* pHeapPtr;
    uint32_t bytes;
    uint32_t line;
    const char* file;
} MM_HeapType;

typedef struct MM_Heap_List {
    uint32_t nNumHeaps;
    uint32_t nCurrBytes;
    uint32_t nMaxBytes;
    uint32_t nTotalBytes;
    uint32_t nAlgoBytes;
    uint32_t nHalBytes;
    uint32_t nAueBytes;
    uint32_t nFwkBytes;
    MM_HANDLE mMutex;
    uint8_t sErrHeap[MM_MAX_HEAPS];
    MM_HeapType sHeapType[MM_MAX_HEAPS];
} MM_Heap_List;

int MM_Memory_InitializeCheckPoint(void);
int MM_Memory_ReleaseCheckPoint(void);
void* MM_malloc(size_t size, const char* file, size_t line);
void MM_free(void* pMemory, const char* file, size_t line);
void* MM_malloc_uimg(size_t size, const char* file, size_t line);
void MM_free_uimg(void* pMemory, const char* file, size_t line);
int MM_Heap_CheckCorruption(void);

// Read-only view of the table and counters, for diagnostics and tests.
const MM_Heap_List* MM_Memory_GetList(void);

// The counters, read together under the tracking lock (zero while off).
typedef struct MM_Heap_Stats {
    uint32_t nNumHeaps;
    uint32_t nCurrBytes;
    uint32_t nMaxBytes;
    uint32_t nTotalBytes;
    uint32_t nAlgoBytes;
    uint32_t nHalBytes;
    uint32_t nAueBytes;
    uint32_t nFwkBytes;
} MM_Heap_Stats;
void MM_Memory_GetStats(MM_Heap_Stats* pStats);

#define MM_MALLOC(size) MM_malloc((size), __FILE__, __LINE__)
#define MM_FREE(ptr) MM_free((ptr), __FILE__, __LINE__)
#define MM_MALLOC_UIMG(size) MM_malloc_uimg((size), __FILE__, __LINE__)
#define MM_FREE_UIMG(ptr) MM_free_uimg((ptr), __FILE__, __LINE__)

#ifdef __cplusplus
}
#endif
