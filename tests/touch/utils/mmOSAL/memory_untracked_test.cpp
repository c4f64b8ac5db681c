// Before tracking starts the allocator passes straight to the platform heap.
// Its own binary: once tracking is on it stays on for the process.
#include <gtest/gtest.h>

#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"

TEST(MemoryUntracked, AllocationsArePlainAndTheCheckAnswersMinusOne) {
    ASSERT_EQ(MM_Memory_GetList()->mMutex, nullptr);
    const uint64_t calls = rovo_hook_heap_alloc_count();
    void* p = MM_MALLOC(13);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rovo_hook_heap_alloc_count(), calls + 1);
    MM_Heap_Stats st;
    MM_Memory_GetStats(&st);
    EXPECT_EQ(st.nNumHeaps, 0u);
    EXPECT_EQ(st.nCurrBytes, 0u);
    MM_FREE(p);

    dak_hook_log_clear();
    EXPECT_EQ(MM_Heap_CheckCorruption(), -1);
    EXPECT_EQ(dak_hook_log_count("[FWK] : Heap Corruption Detected: -1", 3), 1u);
    EXPECT_EQ(MM_Memory_ReleaseCheckPoint(), 0);
}

TEST(MemoryUntracked, TrackingLockFailureKeepsTrackingOff) {
    ASSERT_EQ(MM_Memory_GetList()->mMutex, nullptr);
    dak_hook_log_clear();
    rovo_hook_fail(ROVO_FAIL_MUTEX_INIT, 1);
    EXPECT_EQ(MM_Memory_InitializeCheckPoint(), 1);
    EXPECT_EQ(dak_hook_log_count("[FWK] : Cannot create mutex", 3), 1u);
    EXPECT_EQ(MM_Memory_GetList()->mMutex, nullptr);
    EXPECT_EQ(MM_Heap_CheckCorruption(), -1);
}
