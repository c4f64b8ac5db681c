// Recursive locks and signal queues over the Rovo stand-in.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "osal/mm_osal.h"
#include "rovo/rovo_hooks.h"

namespace {

class SyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        rovo_hook_fail_disarm_all();
        ASSERT_EQ(MM_SignalQ_Create(&q_), 0);
    }
    void TearDown() override {
        EXPECT_EQ(MM_SignalQ_Release(q_), 0);
        rovo_hook_fail_disarm_all();
    }
    rovo_signal* os_signal() { return &static_cast<MM_SignalQ*>(q_)->mSignalHdl; }

    // Runs one wait on another thread; returns once it is blocked in the OS.
    std::future<std::pair<int, uint32_t>> blocked_wait() {
        auto f = std::async(std::launch::async, [this] {
            uint32_t bit = 0xdead;
            int rc = MM_SignalQ_Wait(q_, &bit);
            return std::make_pair(rc, bit);
        });
        rovo_hook_signal_await_waiters(os_signal(), 1);
        return f;
    }

    MM_HANDLE q_ = nullptr;
};

TEST_F(SyncTest, TwoPendingBitsGiveTwoWaitsLowestFirst) {
    ASSERT_EQ(MM_SignalQ_Set(q_, 0x2), 0);
    ASSERT_EQ(MM_SignalQ_Set(q_, 0x1), 0);
    uint32_t bit = 0;
    EXPECT_EQ(MM_SignalQ_Wait(q_, &bit), 0);
    EXPECT_EQ(bit, 0x1u);
    // The second wait finds 0x2 still pending and does not block.
    EXPECT_EQ(MM_SignalQ_Wait(q_, &bit), 0);
    EXPECT_EQ(bit, 0x2u);
    EXPECT_EQ(rovo_hook_signal_bits(os_signal()), 0u);
}

TEST_F(SyncTest, SetWakesABlockedWaiter) {
    auto f = blocked_wait();
    ASSERT_EQ(MM_SignalQ_Set(q_, 0x8), 0);
    auto [rc, bit] = f.get();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(bit, 0x8u);
}

TEST_F(SyncTest, BitOutsideTheMaskNeverWakesNorIsReturned) {
    // Bit 16 is outside the 0xFFFF mask of a new queue: the waiter blocks
    // with it pending.
    ASSERT_EQ(MM_SignalQ_Set(q_, 1u << 16), 0);
    auto f = blocked_wait();
    ASSERT_EQ(MM_SignalQ_Set(q_, 0x4), 0);
    auto [rc, bit] = f.get();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(bit, 0x4u);
    // Once the mask includes it, the next wait takes it.
    ASSERT_EQ(MM_SignalQ_WaitMaskUpdate(q_, 0x1FFFF), 0);
    EXPECT_EQ(MM_SignalQ_Wait(q_, &bit), 0);
    EXPECT_EQ(bit, 1u << 16);
}

TEST_F(SyncTest, ResetBeforeTheWaitMakesItBlockUntilAnotherSet) {
    ASSERT_EQ(MM_SignalQ_Set(q_, 0x1), 0);
    ASSERT_EQ(MM_SignalQ_Reset(q_, 0x1), 0);
    auto f = blocked_wait();
    ASSERT_EQ(MM_SignalQ_Set(q_, 0x2), 0);
    auto [rc, bit] = f.get();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(bit, 0x2u);
}

// A wait that found its signal at once looks for the next one before it
// sleeps; the look never returns a bit that was reset, nor hides a cancel.
TEST_F(SyncTest, WaitThatLooksFirstStillSleepsForTheSignal) {
    // A signal already set is an answer at once (a few tries, should the
    // machine stall the thread past the look's span).
    auto quick_wait = [this] {
        for (int tries = 0; tries < 100; ++tries) {
            ASSERT_EQ(MM_SignalQ_Set(q_, 0x4), 0);
            uint32_t b = 0;
            ASSERT_EQ(MM_SignalQ_Wait(q_, &b), 0);
            ASSERT_EQ(b, 0x4u);
            if (static_cast<MM_SignalQ*>(q_)->bLookFirst == 1) return;
        }
        FAIL() << "no wait ended within the look's span";
    };
    quick_wait();
    ASSERT_EQ(MM_SignalQ_Set(q_, 0x1), 0);
    ASSERT_EQ(MM_SignalQ_Reset(q_, 0x1), 0);
    auto f = blocked_wait();
    ASSERT_EQ(MM_SignalQ_Set(q_, 0x2), 0);
    EXPECT_EQ(f.get(), std::make_pair(0, 0x2u));

    quick_wait();
    auto g = blocked_wait();
    rovo_hook_signal_cancel(os_signal());
    EXPECT_EQ(g.get(), std::make_pair(1, 32u));
}

TEST_F(SyncTest, CancelledWaitAnswersOneWith32) {
    // Cancel of a blocked waiter.
    auto f = blocked_wait();
    rovo_hook_signal_cancel(os_signal());
    auto [rc, bit] = f.get();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(bit, 32u);

    // Cancel-all releases a waiter too, and a cancel issued before the wait
    // is kept for it; pending bits stay for the next wait.
    auto g = blocked_wait();
    rovo_hook_signal_cancel_all();
    EXPECT_EQ(g.get(), std::make_pair(1, 32u));

    ASSERT_EQ(MM_SignalQ_Set(q_, 0x1), 0);
    rovo_hook_signal_cancel(os_signal());
    uint32_t b = 0;
    EXPECT_EQ(MM_SignalQ_Wait(q_, &b), 1);
    EXPECT_EQ(b, 32u);
    EXPECT_EQ(MM_SignalQ_Wait(q_, &b), 0);
    EXPECT_EQ(b, 0x1u);
}

TEST(SyncNull, NullHandlesFailWithoutTouchingTheOs) {
    uint32_t bit = 7;
    EXPECT_EQ(MM_CriticalSection_Create(nullptr), 1);
    EXPECT_EQ(MM_CriticalSection_Release(nullptr), 1);
    EXPECT_EQ(MM_CriticalSection_Release_uImg(nullptr), 1);
    EXPECT_EQ(MM_CriticalSection_Enter(nullptr), 1);
    EXPECT_EQ(MM_CriticalSection_Leave(nullptr), 1);
    EXPECT_EQ(MM_CriticalSection_TryEnter(nullptr), 0);
    EXPECT_EQ(MM_SignalQ_Create(nullptr), 1);
    EXPECT_EQ(MM_SignalQ_Release(nullptr), 1);
    EXPECT_EQ(MM_SignalQ_Release_uImg(nullptr), 1);
    EXPECT_EQ(MM_SignalQ_Set(nullptr, 1), 1);
    EXPECT_EQ(MM_SignalQ_Reset(nullptr, 1), 1);
    EXPECT_EQ(MM_SignalQ_Wait(nullptr, &bit), 1);
    EXPECT_EQ(MM_SignalQ_WaitMaskUpdate(nullptr, 1), 1);
    EXPECT_EQ(bit, 7u);
}

TEST(SyncLock, RecursiveLockNeedsOneLeavePerEnter) {
    for (auto [create, release] :
         {std::make_pair(MM_CriticalSection_Create, MM_CriticalSection_Release),
          std::make_pair(MM_CriticalSection_Create_uImg, MM_CriticalSection_Release_uImg)}) {
        MM_HANDLE lock = nullptr;
        ASSERT_EQ(create(&lock), 0);
        ASSERT_NE(lock, nullptr);
        auto try_elsewhere = [&] {
            return std::async(std::launch::async,
                              [&] {
                                  int r = MM_CriticalSection_TryEnter(lock);
                                  if (r == 1) MM_CriticalSection_Leave(lock);
                                  return r;
                              })
                .get();
        };
        EXPECT_EQ(MM_CriticalSection_Enter(lock), 0);
        EXPECT_EQ(MM_CriticalSection_Enter(lock), 0);
        EXPECT_EQ(MM_CriticalSection_TryEnter(lock), 1);  // the holder may take it again
        EXPECT_EQ(MM_CriticalSection_Leave(lock), 0);
        EXPECT_EQ(MM_CriticalSection_Leave(lock), 0);
        EXPECT_EQ(try_elsewhere(), -1);
        EXPECT_EQ(MM_CriticalSection_Leave(lock), 0);
        EXPECT_EQ(try_elsewhere(), 1);
        EXPECT_EQ(release(lock), 0);
    }
}

TEST(SyncFailures, CreationFailuresReportOneAndLeaveNothingBehind) {
    ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
    MM_Heap_Stats before;
    MM_Memory_GetStats(&before);
    struct Case {
        RovoFailPoint point;
        int nth;
    } cases[] = {
        {ROVO_FAIL_MUTEX_INIT, 1},   // the queue's lock
        {ROVO_FAIL_SIGNAL_INIT, 1},  // the OS signal object
        {ROVO_FAIL_HEAP, 1},         // the record
        {ROVO_FAIL_HEAP, 2},         // the lock block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.point << " nth " << c.nth);
        MM_HANDLE q = reinterpret_cast<MM_HANDLE>(0x1234);
        rovo_hook_fail(c.point, c.nth, 5);
        EXPECT_EQ(MM_SignalQ_Create(&q), 1);
        EXPECT_TRUE(rovo_hook_fail_fired(c.point));
        EXPECT_EQ(q, reinterpret_cast<MM_HANDLE>(0x1234));  // not written
    }
    for (RovoFailPoint p : {ROVO_FAIL_MUTEX_INIT, ROVO_FAIL_HEAP}) {
        MM_HANDLE lock = reinterpret_cast<MM_HANDLE>(0x1234);
        rovo_hook_fail(p, 1, 5);
        EXPECT_EQ(MM_CriticalSection_Create(&lock), 1);
        EXPECT_EQ(lock, nullptr);
    }
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    EXPECT_EQ(after.nNumHeaps, before.nNumHeaps);
    EXPECT_EQ(after.nCurrBytes, before.nCurrBytes);
}

}  // namespace
