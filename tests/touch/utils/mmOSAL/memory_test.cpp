// Tracked memory: guards, zeroing, the 1000-slot table, per-component
// counters, the guard check and the leak dump. Tracking is a process global,
// so every test measures changes against what it found.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <thread>
#include <vector>

#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"

namespace {

MM_Heap_Stats stats() {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s;
}

// Walks the whole fixed table, because freeing leaves holes between used slots. An address that is
// not tracked gives null and leaves *index untouched, so callers preset it to -1. The walk takes
// no lock; the tests use it while none of their other threads allocates.
const MM_HeapType* slot_of(const void* p, int* index = nullptr) {
    const MM_Heap_List* l = MM_Memory_GetList();
    for (int i = 0; i < MM_MAX_HEAPS; ++i)
        if (l->sHeapType[i].pHeapPtr == p) {
            if (index) *index = i;
            return &l->sHeapType[i];
        }
    return nullptr;
}

class MemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tracking may already be on from an earlier test; a repeated call answers 0 and keeps the
        // table. Armed failures and captured log lines are shared by the process too, so both are
        // cleared here to let a test expect exact log counts.
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        rovo_hook_fail_disarm_all();
        dak_hook_log_clear();
    }
    void TearDown() override { rovo_hook_fail_disarm_all(); }
};

TEST_F(MemoryTest, ThirteenBytesGiveSixteenZeroedBetweenGuards) {
    // Dirty the heap first so zeroing is not luck.
    void* dirty = MM_MALLOC(16);
    memset(dirty, 0xAB, 16);
    MM_FREE(dirty);

    const MM_Heap_Stats before = stats();
    // Sizes are rounded up to a multiple of 8, so 13 becomes 16. The guards take 8 bytes on either
    // side: front guard at p - 8, area from p to p + 15, back guard from p + 16.
    unsigned char* p = static_cast<unsigned char*>(MM_MALLOC(13));
    ASSERT_NE(p, nullptr);
    // The loop covers the 3 bytes of rounding as well as the 13 asked for.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0) << i;
    EXPECT_EQ(memcmp(p - 8, "DEADDEAD", 8), 0);
    EXPECT_EQ(memcmp(p + 16, "DEADDEAD", 8), 0);
    const MM_HeapType* s = slot_of(p);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->bytes, 16u);
    EXPECT_EQ(s->pGuardPtr, p - 8);
    EXPECT_STREQ(s->file, __FILE__);

    const MM_Heap_Stats mid = stats();
    EXPECT_EQ(mid.nNumHeaps, before.nNumHeaps + 1);
    EXPECT_EQ(mid.nCurrBytes, before.nCurrBytes + 16);
    EXPECT_EQ(mid.nTotalBytes, before.nTotalBytes + 16);
    EXPECT_EQ(mid.nFwkBytes, before.nFwkBytes + 16);
    // The maximum is a high-water mark that an earlier test may have pushed higher, so just a
    // lower bound can be checked.
    EXPECT_GE(mid.nMaxBytes, mid.nCurrBytes);

    MM_FREE(p);
    const MM_Heap_Stats after = stats();
    EXPECT_EQ(after.nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(after.nCurrBytes, before.nCurrBytes);
    EXPECT_EQ(after.nFwkBytes, before.nFwkBytes);
    // The total is cumulative: a free lowers the current and component counts but leaves these 16
    // bytes in it.
    EXPECT_EQ(after.nTotalBytes, before.nTotalBytes + 16);
}

TEST_F(MemoryTest, ZeroBytesGiveAnEmptyAreaWithItsBackGuardAtTheAddress) {
    unsigned char* p = static_cast<unsigned char*>(MM_MALLOC(0));
    ASSERT_NE(p, nullptr);
    // Nothing lies between the guards, so the first byte at p already belongs to the back guard
    // and writing there would count as damage.
    EXPECT_EQ(memcmp(p, "DEADDEAD", 8), 0);
    EXPECT_EQ(MM_Heap_CheckCorruption(), 0);
    MM_FREE(p);
    EXPECT_EQ(slot_of(p), nullptr);
}

TEST_F(MemoryTest, BlocksAreChargedToTheAllocatingComponent) {
    struct Case {
        const char* path;
        uint32_t MM_Heap_Stats::*counter;
    } cases[] = {
        {"/src/touch/algo/vrex_baseline.cpp", &MM_Heap_Stats::nAlgoBytes},
        {"/src/touch/tafe/zrk2/hal/src/afe_hal.cpp", &MM_Heap_Stats::nHalBytes},
        {"/src/touch/aue/src/aue_core.cpp", &MM_Heap_Stats::nAueBytes},
        {"/src/touch/fwk/src/kyt_fwk.cpp", &MM_Heap_Stats::nFwkBytes},
        {"/src/touch/tafe/algo_adapter.cpp", &MM_Heap_Stats::nAlgoBytes},  // "algo" wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const MM_Heap_Stats before = stats();
        void* p = MM_malloc(100, c.path, 7);
        ASSERT_NE(p, nullptr);
        const MM_Heap_Stats mid = stats();
        // 100 rounds up to 104, which is 13 times 8.
        EXPECT_EQ(mid.*c.counter, before.*c.counter + 104);
        // The sum of the four counters rises by one block as well; a path matching two names, such
        // as tafe plus algo, must not be charged twice, which would show here as 208.
        EXPECT_EQ(mid.nAlgoBytes + mid.nHalBytes + mid.nAueBytes + mid.nFwkBytes,
                  before.nAlgoBytes + before.nHalBytes + before.nAueBytes + before.nFwkBytes + 104);
        // Freed from a file of another component: charged back where it came from.
        MM_free_uimg(p, "/src/touch/fwk/other.cpp", 9);
        const MM_Heap_Stats after = stats();
        EXPECT_EQ(after.*c.counter, before.*c.counter);
        // The freeing path belongs to fwk, so a free that went by it instead of the stored
        // component would pull this counter 104 below its start.
        EXPECT_EQ(after.nFwkBytes, before.nFwkBytes);
    }
}

TEST_F(MemoryTest, DamagedGuardIsReportedWithTheAllocatingFileAndLine) {
    for (int offset : {16, -1}) {  // first byte behind the area, byte before it
        SCOPED_TRACE(offset);
        dak_hook_log_clear();
        unsigned char* p =
            static_cast<unsigned char*>(MM_malloc(16, "touch/fwk/src/victim.cpp", 321));
        ASSERT_NE(p, nullptr);
        int index = -1;
        ASSERT_NE(slot_of(p, &index), nullptr);
        p[offset] = 'X';
        EXPECT_EQ(MM_Heap_CheckCorruption(), 1);
        const std::string line = "[FWK] : Heap Corruption Detected for Heap[" +
                                 std::to_string(index) + "] - touch/fwk/src/victim.cpp:321";
        EXPECT_EQ(dak_hook_log_count(line.c_str(), 3), 1u);
        EXPECT_EQ(dak_hook_log_count("[FWK] : Heap Corruption Detected: 1", 3), 1u);
        EXPECT_EQ(MM_Memory_GetList()->sErrHeap[index], 1);
        p[offset] = 'D';  // both neighbours are a 'D' of "DEADDEAD"
        EXPECT_EQ(MM_Heap_CheckCorruption(), 0);
        // The flag belongs to the latest check, not to the block's history: once the byte is
        // repaired the next check clears it.
        EXPECT_EQ(MM_Memory_GetList()->sErrHeap[index], 0);
        MM_FREE(p);
    }
}

TEST_F(MemoryTest, FreedLowSlotIsReusedAndTheCheckStillSeesTheRest) {
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i) blocks.push_back(MM_MALLOC(24));
    int low = -1, high = -1;
    slot_of(blocks[0], &low);
    slot_of(blocks[2], &high);
    // Leaves a hole in front of live blocks. If the three sat in slots 0 to 2, two blocks remain
    // but the last is at index 2, so a check that looked at just the first two slots would miss
    // the damage made next.
    MM_FREE(blocks[0]);
    static_cast<unsigned char*>(blocks[2])[24] = 0;  // damage the last one
    EXPECT_EQ(MM_Heap_CheckCorruption(), 1);
    EXPECT_EQ(MM_Memory_GetList()->sErrHeap[high], 1);
    static_cast<unsigned char*>(blocks[2])[24] = 'D';
    void* again = MM_MALLOC(8);
    int reused = -1;
    slot_of(again, &reused);
    EXPECT_LE(reused, low);
    MM_FREE(again);
    MM_FREE(blocks[1]);
    MM_FREE(blocks[2]);
}

TEST_F(MemoryTest, FullTableStillHandsOutBlocksThatCannotBeFreedLater) {
    std::vector<void*> blocks;
    while (stats().nNumHeaps < MM_MAX_HEAPS) {
        void* p = MM_malloc(8, "touch/fwk/filler.cpp", 1);
        ASSERT_NE(p, nullptr);
        blocks.push_back(p);
    }
    const MM_Heap_Stats before = stats();
    unsigned char* extra = static_cast<unsigned char*>(MM_malloc(13, "touch/fwk/extra.cpp", 55));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(
        dak_hook_log_count(
            "[FWK] : MM_Memory Unable to store malloc info: [touch/fwk/extra.cpp:55] 16 bytes", 3),
        1u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(extra[i], 0);
    EXPECT_EQ(memcmp(extra + 16, "DEADDEAD", 8), 0);
    // The bytes are counted although no slot holds the block, so byte and block counts part ways
    // here.
    EXPECT_EQ(stats().nCurrBytes, before.nCurrBytes + 16);
    EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps);

    // The free looks the address up in the table, finds nothing, logs and leaves the block
    // allocated. It must not be handed to the platform heap by this route, or the release at the
    // end would be a second one.
    MM_free(extra, "touch/fwk/release.cpp", 77);
    EXPECT_EQ(
        dak_hook_log_count(
            "[FWK] : MM_Memory Unable to find malloc on free: [touch/fwk/release.cpp:77] ptr=", 3),
        1u);
    for (void* p : blocks) MM_FREE(p);
    // The orphan is still ours to give back to the platform heap.
    rovo_heap_free(extra - 8);
}

TEST_F(MemoryTest, FreeOfUnknownOrNullPointerIsOnlyLogged) {
    const MM_Heap_Stats before = stats();
    int local = 0;
    MM_free(nullptr, "touch/fwk/a.cpp", 1);
    MM_free(&local, "touch/fwk/b.cpp", 2);
    EXPECT_EQ(dak_hook_log_count(
                  "[FWK] : MM_Memory Unable to find malloc on free: [touch/fwk/a.cpp:1] ptr=0", 3),
              1u);
    EXPECT_EQ(dak_hook_log_count("[touch/fwk/b.cpp:2] ptr=", 3), 1u);
    EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(stats().nCurrBytes, before.nCurrBytes);
}

TEST_F(MemoryTest, OversizedOrRefusedRequestsGiveNull) {
    const MM_Heap_Stats before = stats();
    // Sizes whose rounding or guards would wrap, or that do not fit the table.
    for (size_t size :
         {SIZE_MAX, SIZE_MAX - 7, SIZE_MAX - 23, size_t{UINT32_MAX}, size_t{UINT32_MAX} - 8}) {
        // Worked with a 64-bit size_t: SIZE_MAX - 7 is a multiple of 8, but adding 16 guard bytes
        // wraps it to 8. UINT32_MAX rounds up to 0x100000000, past 32 bits, and UINT32_MAX - 8
        // rounds to 0xFFFFFFF8, which passes that limit once the guards are added.
        SCOPED_TRACE(size);
        dak_hook_log_clear();
        EXPECT_EQ(MM_MALLOC(size), nullptr);
        EXPECT_EQ(dak_hook_log_count("[FWK] : Cannot allocate memory!", 3), 1u);
    }
    dak_hook_log_clear();
    rovo_hook_fail(ROVO_FAIL_HEAP, 1);
    EXPECT_EQ(MM_MALLOC_UIMG(64), nullptr);
    EXPECT_EQ(dak_hook_log_count("[FWK] : Cannot allocate memory!", 3), 1u);
    const MM_Heap_Stats after = stats();
    EXPECT_EQ(after.nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(after.nCurrBytes, before.nCurrBytes);
    // Frees do not lower the total, so an equal value shows that the refused blocks were not
    // booked and then undone.
    EXPECT_EQ(after.nTotalBytes, before.nTotalBytes);
}

TEST_F(MemoryTest, SecondInitialisationKeepsTheTable) {
    void* p = MM_MALLOC(40);
    const MM_Heap_Stats before = stats();
    MM_HANDLE lock = MM_Memory_GetList()->mMutex;
    EXPECT_EQ(MM_Memory_InitializeCheckPoint(), 0);
    EXPECT_EQ(MM_Memory_GetList()->mMutex, lock);
    EXPECT_EQ(stats().nCurrBytes, before.nCurrBytes);
    EXPECT_NE(slot_of(p), nullptr);
    MM_FREE(p);
}

TEST_F(MemoryTest, LeakDumpListsLiveBlocksAndResetsTheTotals) {
    ASSERT_EQ(stats().nNumHeaps, 0u) << "blocks left over by another test";
    // Nothing live: nothing printed, counters kept.
    const MM_Heap_Stats idle = stats();
    EXPECT_EQ(MM_Memory_ReleaseCheckPoint(), 0);
    EXPECT_EQ(dak_hook_log_lines().size(), 0u);
    EXPECT_EQ(stats().nTotalBytes, idle.nTotalBytes);

    void* a = MM_malloc(10, "touch/fwk/leaky.cpp", 11);
    void* b = MM_malloc(30, "touch/algo/leaky.cpp", 22);
    const MM_Heap_Stats before = stats();
    EXPECT_EQ(MM_Memory_ReleaseCheckPoint(), 0);
    const auto lines = dak_hook_log_lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "[FWK] : *****************************************");
    EXPECT_EQ(lines[1].text,
              "[FWK] : MM_DumpAllocated: MM_Memory total=" + std::to_string(before.nTotalBytes) +
                  ", max=" + std::to_string(before.nMaxBytes));
    // rfind with start 0 tests for a prefix; the address after ptr= varies. The sizes are the
    // rounded ones, 10 to 16 and 30 to 32.
    EXPECT_EQ(lines[2].text.rfind("[FWK] : Leak detected - [touch/fwk/leaky.cpp:11] ptr=", 0), 0u);
    EXPECT_NE(lines[2].text.find(" size=16"), std::string::npos);
    // The lines follow slot order, and with an empty table at the start a sits in front of b.
    EXPECT_EQ(lines[3].text.rfind("[FWK] : Leak detected - [touch/algo/leaky.cpp:22] ptr=", 0), 0u);
    EXPECT_NE(lines[3].text.find(" size=32"), std::string::npos);
    EXPECT_EQ(lines[4].text, lines[0].text);
    for (const auto& l : lines) EXPECT_EQ(l.level, 3);

    const MM_Heap_Stats after = stats();
    EXPECT_EQ(after.nCurrBytes, 0u);
    EXPECT_EQ(after.nMaxBytes, 0u);
    EXPECT_EQ(after.nTotalBytes, 0u);
    // The block count and the component counters survive the reset, because the blocks are still
    // tracked and their later frees are taken off them.
    EXPECT_EQ(after.nNumHeaps, 2u);
    EXPECT_EQ(after.nAlgoBytes, before.nAlgoBytes);
    // Blocks stay usable and can be freed; the current count, reset by the
    // dump, does not wrap below zero.
    MM_FREE(a);
    MM_FREE(b);
    EXPECT_EQ(stats().nNumHeaps, 0u);
    EXPECT_EQ(stats().nCurrBytes, 0u);
}

TEST_F(MemoryTest, ConcurrentAllocationsKeepTheCountersExact) {
    const MM_Heap_Stats before = stats();
    std::vector<std::thread> threads;
    // Four threads with 200 allocations make 800 blocks at the very most, which leaves room in the
    // 1000 slots even if nothing were freed, so a full table can't disturb the counts.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            std::vector<void*> mine;
            for (int i = 0; i < 200; ++i) {
                // Sizes run from 1 to 40. Odd threads are charged to the aue counter, even ones to
                // the hal counter, so two threads compete for each.
                void* p = MM_malloc(static_cast<size_t>(1 + i % 40),
                                    t % 2 ? "touch/aue/w.cpp" : "touch/tafe/w.cpp",
                                    static_cast<size_t>(i));
                ASSERT_NE(p, nullptr);
                memset(p, 0x5A, static_cast<size_t>(1 + i % 40));
                mine.push_back(p);
                if (i % 3 == 0) {
                    MM_FREE(mine.front());
                    mine.erase(mine.begin());
                }
            }
            for (void* p : mine) MM_FREE(p);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(MM_Heap_CheckCorruption(), 0);
    const MM_Heap_Stats after = stats();
    EXPECT_EQ(after.nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(after.nCurrBytes, before.nCurrBytes);
    EXPECT_EQ(after.nHalBytes, before.nHalBytes);
    EXPECT_EQ(after.nAueBytes, before.nAueBytes);
}

}  // namespace
