// Named threads, the 12-slot table and the stack-guard check.
#include <gtest/gtest.h>
#include <pthread.h>
#include <string.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "osal/mm_osal.h"
#include "rovo/rovo_hooks.h"

namespace {

// Threads park on the gate until the test opens it.
struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    // The flag is set under the lock and stays set, so a thread that arrives later passes straight
    // through, and opening the gate twice, by a test and again by TearDown, does no harm.
    void release() {
        {
            std::lock_guard<std::mutex> g(mu);
            open = true;
        }
        cv.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> g(mu);
        // The predicate covers both a wake-up without cause and a gate opened before the wait
        // began.
        cv.wait(g, [&] { return open; });
    }
};

int park(void* arg) {
    static_cast<Gate*>(arg)->wait();
    return 7;
}

class ThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        ASSERT_EQ(MM_Thread_GetList()->nNumThreads, 0u);
        dak_hook_log_clear();
    }
    void TearDown() override {
        // The gate must open before the joins, or they would wait for threads that are still
        // parked.
        gate_.release();
        for (MM_HANDLE h : handles_) {
            int code = 0;
            EXPECT_EQ(MM_Thread_Join(h, &code), 0);
            EXPECT_EQ(MM_Thread_Release(h), 0);
        }
        EXPECT_EQ(MM_Thread_GetList()->nNumThreads, 0u);
        rovo_hook_fail_disarm_all();
    }
    // Starts a parked thread and notes its handle, so TearDown joins and releases it. A failed
    // creation is recorded as a test failure and gives null.
    MM_HANDLE spawn(const std::string& name, unsigned stack = 4096, int prio = 89) {
        MM_HANDLE h = nullptr;
        EXPECT_EQ(MM_Thread_CreateEx(prio, 0, park, &gate_, stack, name.c_str(), &h), 0);
        if (h) handles_.push_back(h);
        return h;
    }
    // Needs an open gate, since the join waits for the thread to end. The handle is dropped from
    // the list so that TearDown does not join a released record.
    void join_and_release(MM_HANDLE h) {
        int code = 0;
        EXPECT_EQ(MM_Thread_Join(h, &code), 0);
        EXPECT_EQ(MM_Thread_Release(h), 0);
        std::erase(handles_, h);
    }
    std::vector<std::string> table_names() {
        std::vector<std::string> out;
        const MM_Thread_List* l = MM_Thread_GetList();
        for (uint32_t i = 0; i < l->nNumThreads; ++i) out.push_back(l->aThreadHandle[i]->sName);
        return out;
    }
    Gate gate_;
    std::vector<MM_HANDLE> handles_;
};

TEST_F(ThreadTest, ThirteenthThreadIsRefusedAndOneReleaseFreesASlot) {
    for (int i = 0; i < MM_MAX_THREADS; ++i) ASSERT_NE(spawn("T" + std::to_string(i)), nullptr);
    const std::vector<std::string> full = table_names();

    // A marker value: finding it unchanged afterwards shows that a refused creation does not write
    // the handle.
    MM_HANDLE extra = reinterpret_cast<MM_HANDLE>(0x1);
    const uint64_t heap_calls = rovo_hook_heap_alloc_count();
    EXPECT_EQ(MM_Thread_CreateEx(89, 0, park, &gate_, 4096, "extra", &extra), 1);
    EXPECT_EQ(extra, reinterpret_cast<MM_HANDLE>(0x1));
    EXPECT_EQ(rovo_hook_heap_alloc_count(), heap_calls);  // nothing allocated
    EXPECT_EQ(
        dak_hook_log_count("[FWK] : MM_Thread_CreateEx: Cannot create more threads (12 / 12)", 3),
        1u);
    EXPECT_EQ(MM_Thread_CreateEx_uImg(89, 0, park, &gate_, 4096, "extra", &extra), 1);
    EXPECT_EQ(table_names(), full);

    // Releasing one in the middle keeps the others compact and in order.
    MM_HANDLE middle = MM_Thread_GetList()->aThreadHandle[4];
    // This lets all twelve threads finish, but a finished thread keeps its slot until it is
    // released, so eleven names remain.
    gate_.release();
    join_and_release(middle);
    std::vector<std::string> expect = full;
    // Slot 4 is released, so the names from 5 to 11 must move down by one.
    expect.erase(expect.begin() + 4);
    EXPECT_EQ(table_names(), expect);
    EXPECT_EQ(MM_Thread_CheckCorruption(), 0);

    MM_HANDLE again = nullptr;
    EXPECT_EQ(MM_Thread_CreateEx_uImg(89, 0, park, &gate_, 4096, "again", &again), 0);
    handles_.push_back(again);
    EXPECT_EQ(table_names().back(), "again");
}

TEST_F(ThreadTest, StackBlockIsRoundedAndGuardedNameCutOnlyForTheOs) {
    const std::string name = "ABCDEFGHIJKLMNOPQRST";  // 20 characters
    // 2041 rounds up to 2048, and 8 guard bytes on both sides make the block 2064.
    MM_HANDLE h = spawn(name, 2041, 42);
    ASSERT_NE(h, nullptr);
    const MM_Thread* t = static_cast<const MM_Thread*>(h);
    EXPECT_EQ(std::string(t->sName), name);
    EXPECT_EQ(t->nStackSize, 2048u);
    const unsigned char* block = static_cast<const unsigned char*>(t->pStackStart);
    EXPECT_EQ(memcmp(block, "DEADDEAD", 8), 0);
    // The bytes are still zero after the thread was started: its real stack is at least 256 KiB,
    // as checked below, and so cannot lie in this 2048-byte block.
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(block[8 + i], 0) << i;
    EXPECT_EQ(memcmp(block + 8 + 2048, "DEADDEAD", 8), 0);  // right behind byte 2047
    // The block is one tracked allocation of 2064 bytes.
    bool found = false;
    for (const MM_HeapType& s : MM_Memory_GetList()->sHeapType)
        if (s.pHeapPtr == block) found = (s.bytes == 2064u);
    EXPECT_TRUE(found);

    RovoThreadInfo info;
    ASSERT_TRUE(rovo_hook_thread_info(t->m_threadID, &info));
    EXPECT_EQ(info.name, name.substr(0, 15));
    EXPECT_EQ(info.priority, 42);
    EXPECT_EQ(info.stack_addr, block + 8);
    EXPECT_EQ(info.stack_size, 2048u);
    EXPECT_GE(info.real_stack_size, 256u * 1024u);

    int prio = 0;
    EXPECT_EQ(MM_Thread_GetPriority(h, &prio), 0);
    EXPECT_EQ(prio, 42);
    // 0x10000 | 200 is 65736; cut to its low 16 bits it is 200 again.
    EXPECT_EQ(MM_Thread_SetPriority(h, 0x10000 | 200), 0);  // low 16 bits
    EXPECT_EQ(MM_Thread_GetPriority(h, &prio), 0);
    EXPECT_EQ(prio, 200);
}

TEST_F(ThreadTest, DamagedGuardIsReportedOnceWithPositionNameAndSize) {
    spawn("first");
    MM_HANDLE second = spawn("SPI_TOUCH", 12288);
    spawn("third");
    unsigned char* block =
        static_cast<unsigned char*>(static_cast<MM_Thread*>(second)->pStackStart);

    // Offsets count from the front guard: it takes bytes 0 to 7, the stack 8 to 12295, the back
    // guard 12296 to 12303. The last row damages bytes 7 and 12303 together.
    struct Case {
        const char* what;
        size_t offset;  // byte to damage
    } cases[] = {{"back guard", 8 + 12288}, {"front guard", 0}, {"both", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dak_hook_log_clear();
        const unsigned char saved_first = block[c.offset];
        // Flipping all bits changes the byte whatever it held; the saved value undoes it
        // afterwards, and a second flip of the other byte restores that one.
        block[c.offset] ^= 0xFF;
        if (std::string(c.what) == "both") block[8 + 12288 + 7] ^= 0xFF;
        // The result counts threads, not guards, so damage at both ends is still 1.
        EXPECT_EQ(MM_Thread_CheckCorruption(), 1);
        EXPECT_EQ(dak_hook_log_count(
                      "[FWK] : Stack Corruption Detected at Thread[1]: SPI_TOUCH / 12288", 3),
                  1u);
        // Level -1 matches lines of whatever level, so this also rules out a report for the two
        // healthy neighbours.
        EXPECT_EQ(dak_hook_log_count("Stack Corruption Detected at Thread", -1), 1u);
        EXPECT_EQ(dak_hook_log_count("[FWK] : Stack Corruption Detected: 1", 3), 1u);
        const MM_Thread_List* l = MM_Thread_GetList();
        EXPECT_EQ(l->sErrThread[0], 0);
        EXPECT_EQ(l->sErrThread[1], 1);
        EXPECT_EQ(l->sErrThread[2], 0);
        block[c.offset] = saved_first;
        if (std::string(c.what) == "both") block[8 + 12288 + 7] ^= 0xFF;
    }
    dak_hook_log_clear();
    EXPECT_EQ(MM_Thread_CheckCorruption(), 0);
    EXPECT_EQ(MM_Thread_GetList()->sErrThread[1], 0);
    EXPECT_EQ(dak_hook_log_count("Stack Corruption", -1), 0u);
}

// Shared by the test and the thread it starts. The gate holds the thread back until self and other
// are filled in, as it may run before the creating call has stored the handle; the -1 tells a
// missing call from an answer.
struct ExitCtx {
    Gate go;
    MM_HANDLE self = nullptr;
    MM_HANDLE other = nullptr;
    int exit_on_other = -1;
};

int exits_itself(void* arg) {
    ExitCtx* c = static_cast<ExitCtx*>(arg);
    c->go.wait();
    // Another thread's handle: refused, this thread goes on.
    c->exit_on_other = MM_Thread_Exit(c->other, 99);
    // Ends the thread at once, so the join gives 23 and not the 5 below.
    MM_Thread_Exit(c->self, 23);
    return 5;  // not reached
}

TEST_F(ThreadTest, ExitEndsOnlyTheCallingThreadAndJoinGivesItsCode) {
    ExitCtx ctx;
    ASSERT_EQ(MM_Thread_CreateEx(89, 0, exits_itself, &ctx, 4096, "exiter", &ctx.self), 0);
    ctx.other = spawn("other");
    ctx.go.release();
    int code = 0;
    EXPECT_EQ(MM_Thread_Join(ctx.self, &code), 0);
    EXPECT_EQ(code, 23);
    EXPECT_EQ(ctx.exit_on_other, 1);
    EXPECT_EQ(MM_Thread_Release(ctx.self), 0);

    // The test thread itself is not any of these threads.
    EXPECT_EQ(MM_Thread_Exit(ctx.other, 1), 1);
    gate_.release();
    join_and_release(ctx.other);
}

TEST_F(ThreadTest, StartReturnValueIsTheJoinCode) {
    MM_HANDLE h = spawn("returns");
    gate_.release();
    int code = 0;
    EXPECT_EQ(MM_Thread_Join(h, &code), 0);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(MM_Thread_Release(h), 0);
    std::erase(handles_, h);
}

TEST_F(ThreadTest, FailuresRegisterNothingAndFreeWhatWasTaken) {
    MM_Heap_Stats before;
    MM_Memory_GetStats(&before);
    struct Case {
        RovoFailPoint point;
        int nth;
        int expect;
    } cases[] = {
        {ROVO_FAIL_HEAP, 1, 1},            // the record
        {ROVO_FAIL_HEAP, 2, 1},            // the stack block
        {ROVO_FAIL_THREAD_CREATE, 1, 11},  // the OS's status as is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        MM_HANDLE h = reinterpret_cast<MM_HANDLE>(0x1);
        // Fails the nth request with status 11. With nth 2 the record is already allocated when
        // the stack block fails, so it has to be freed again, which the heap counts at the end
        // confirm. Heap failures answer 1; a thread failure passes the 11 on.
        rovo_hook_fail(c.point, c.nth, 11);
        EXPECT_EQ(MM_Thread_CreateEx(89, 0, park, &gate_, 4096, "nope", &h), c.expect);
        EXPECT_TRUE(rovo_hook_fail_fired(c.point));
        EXPECT_EQ(h, reinterpret_cast<MM_HANDLE>(0x1));
        EXPECT_EQ(MM_Thread_GetList()->nNumThreads, 0u);
    }
    // A stack size that would wrap when rounded is refused.
    MM_HANDLE h = nullptr;
    // In 32 bits 0xFFFFFFFF + 7 wraps to 6, which would round down to a size of 0.
    EXPECT_EQ(MM_Thread_CreateEx(89, 0, park, &gate_, 0xFFFFFFFFu, "huge", &h), 1);
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    EXPECT_EQ(after.nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(after.nCurrBytes, before.nCurrBytes);
}

TEST_F(ThreadTest, RecordsWithoutAThreadAreRefused) {
    // A zeroed record is not null but holds no thread, and must be refused like null.
    MM_Thread empty{};
    int v = 0;
    for (MM_HANDLE h : {static_cast<MM_HANDLE>(nullptr), static_cast<MM_HANDLE>(&empty)}) {
        EXPECT_EQ(MM_Thread_Release(h), 1);
        EXPECT_EQ(MM_Thread_Join(h, &v), 1);
        EXPECT_EQ(MM_Thread_Exit(h, 0), 1);
        EXPECT_EQ(MM_Thread_Resume(h, &v), 1);
        EXPECT_EQ(MM_Thread_GetPriority(h, &v), 1);
        EXPECT_EQ(MM_Thread_SetPriority(h, 1), 1);
        EXPECT_EQ(MM_Thread_Suspend(h, &v), 1);
    }
    // The current-thread record compares equal only to itself, and releasing
    // it leaves the table alone.
    MM_HANDLE me = nullptr, me2 = nullptr;
    ASSERT_EQ(MM_Thread_GetCurrent(&me), 0);
    ASSERT_EQ(MM_Thread_GetCurrent(&me2), 0);
    MM_HANDLE other = spawn("other");
    // 0 stands for the same thread here, 1 for a different or missing one.
    EXPECT_EQ(MM_Thread_Compare(me, me2), 0);
    EXPECT_EQ(MM_Thread_Compare(me, other), 1);
    EXPECT_EQ(MM_Thread_Compare(me, nullptr), 1);
    EXPECT_EQ(MM_Thread_Release(me), 0);
    EXPECT_EQ(MM_Thread_Release(me2), 0);
    EXPECT_EQ(MM_Thread_GetList()->nNumThreads, 1u);
}

}  // namespace
