/*
 * Tests a fixed-size queue in its two forms: a pool that owns buffers and lends them out, and a
 * FIFO that passes on the caller's pointers. In both, a node moves between a free and an active
 * list, and the free and active counts show where the nodes are. The tests cover order, refused
 * calls with their log texts, and flushing. The last one joins the two forms, with a buffer going
 * from the pool through the FIFO to a second thread and back to the pool.
 */
#include <string.h>

#include <functional>
#include <set>
#include <thread>

#include "log_helpers.h"
#include "common/touch_queues.h"

namespace {

constexpr uint32_t kBufSize = 64;

class BqPoolTest : public LogTest {
  protected:
    void SetUp() override {
        LogTest::SetUp();
        ASSERT_EQ(1, BQ_Init(&pool, BQ_BUFFER_POOL_SEMANTICS, kBufSize, 4));
        // The data size may be 0 here because a FIFO holds only pointers; a pool refuses that
        // size.
        ASSERT_EQ(1, BQ_Init(&fifo, BQ_PUSH_POP_SEMANTICS, 0, 4));
        dak_hook_log_clear();
    }
    void TearDown() override {
        // Some tests end with buffers still lent, so the flush makes those nodes free again before
        // the pool is released.
        BQ_Flush(&pool);
        BQ_DeInit(&pool);
        BQ_DeInit(&fifo);
    }
    BqHandle pool{};
    BqHandle fifo{};
};

TEST_F(BqPoolTest, LendsDistinctBuffersAndTakesThemBackInAnyOrder) {
    void* lent[4] = {};
    std::set<void*> distinct;
    for (auto& p : lent) {
        ASSERT_EQ(1, BQ_GetBufferFromPool(&pool, &p));
        memset(p, 0xA5, kBufSize);  // the whole buffer is ours
        distinct.insert(p);
    }
    EXPECT_EQ(4u, distinct.size());
    // Full means that no free node is left, which for a pool is the moment every buffer is lent.
    EXPECT_EQ(1, BQ_IsFull(&pool));
    void* fifth = nullptr;
    EXPECT_EQ(0, BQ_GetBufferFromPool(&pool, &fifth));
    EXPECT_EQ(1u, Count("[FWK] : BQ_GetBufferFromPool: Queue is Empty!!!", 2));
    // A refused call leaves the output pointer as it was.
    EXPECT_EQ(nullptr, fifth);

    ASSERT_EQ(1, BQ_ReturnBufferToPool(&pool, lent[2]));
    void* again = nullptr;
    ASSERT_EQ(1, BQ_GetBufferFromPool(&pool, &again));
    // All the others are still out, so the buffer just returned is the only one the pool can lend.
    EXPECT_EQ(lent[2], again);

    // The least recently returned buffer is lent first.
    ASSERT_EQ(1, BQ_ReturnBufferToPool(&pool, lent[3]));
    ASSERT_EQ(1, BQ_ReturnBufferToPool(&pool, lent[0]));
    // Buffers 3 and 0 are back while 1 and 2 are still lent, hence two free and two active.
    EXPECT_EQ(2u, BQ_GetFreeBufferCount(&pool));
    EXPECT_EQ(2u, BQ_GetActiveBufferCount(&pool));
    ASSERT_EQ(1, BQ_GetBufferFromPool(&pool, &again));
    EXPECT_EQ(lent[3], again);
}

TEST_F(BqPoolTest, ReturnsThatCannotBeMatchedAreRefused) {
    int foreign = 0;
    EXPECT_EQ(0, BQ_ReturnBufferToPool(&pool, &foreign));
    // Empty refers to the lent buffers here: with none out, there is nothing to match the pointer
    // against.
    EXPECT_EQ(1u, Count("[FWK] : BQ_ReturnBufferToPool: Queue is Empty!!!", 2));
    void* p = nullptr;
    ASSERT_EQ(1, BQ_GetBufferFromPool(&pool, &p));
    EXPECT_EQ(0, BQ_ReturnBufferToPool(&pool, &foreign));
    // With one buffer out the search does run, and it ends with a different message when the
    // pointer is not found.
    EXPECT_EQ(1u, Count("[FWK] : BQ_ReturnBufferToPool: Could not find the Node!!!", 2));
    EXPECT_EQ(1u, BQ_GetActiveBufferCount(&pool));
    EXPECT_EQ(1, BQ_ReturnBufferToPool(&pool, p));
    EXPECT_EQ(0, BQ_ReturnBufferToPool(&pool, p)) << "a buffer comes back only once";
}

TEST_F(BqPoolTest, WrongQueueTypeAndNullArguments) {
    int x = 0;
    void* out = nullptr;
    struct Case {
        const char* what;
        // The calls take different arguments and capture the fixture's queues, so each is wrapped
        // to the same signature, with 0 as the refusal.
        std::function<int32_t()> call;
        const char* text;
        int level;
    };
    const Case cases[] = {
        {"push to a pool", [&] { return BQ_PushBuffer(&pool, &x); },
         "[FWK] : BQ_PushBuffer: QueueType does not match or buffer NULL", 2},
        {"pop from a pool", [&] { return BQ_PopBuffer(&pool, &out); },
         "[FWK] : BQ_PopBuffer: QueueType does not match", 2},
        {"peek a pool", [&] { return BQ_PeekBuffer(&pool, &out); },
         "[FWK] : BQ_PeekBuffer: QueueType does not match", 2},
        {"lend from a FIFO", [&] { return BQ_GetBufferFromPool(&fifo, &out); },
         "[FWK] : BQ_GetBufferFromPool: QueueType does not match", 2},
        {"return to a FIFO", [&] { return BQ_ReturnBufferToPool(&fifo, &x); },
         "[FWK] : BQ_ReturnBufferToPool: QueueType does not match", 2},
        {"push NULL", [&] { return BQ_PushBuffer(&fifo, nullptr); },
         "[FWK] : BQ_PushBuffer: QueueType does not match or buffer NULL", 2},
        {"NULL handle", [&] { return BQ_PopBuffer(nullptr, &out); },
         "[FWK] : BQ_PopBuffer: bQueueHandle is NULL", 3},
        {"NULL out pointer", [&] { return BQ_GetBufferFromPool(&pool, nullptr); },
         "[FWK] : BQ_GetBufferFromPool: pData is NULL", 3},
        {"NULL returned buffer", [&] { return BQ_ReturnBufferToPool(&pool, nullptr); },
         "[FWK] : BQ_ReturnBufferToPool: pData is NULL", 3},
        {"pop of an empty FIFO", [&] { return BQ_PopBuffer(&fifo, &out); },
         "[FWK] : BQ_PopBuffer: Queue is Empty!!!", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row, because several rows expect the same kind of line exactly once.
        dak_hook_log_clear();
        EXPECT_EQ(0, c.call());
        EXPECT_EQ(1u, Count(c.text, c.level));
    }
    EXPECT_EQ(nullptr, out);
    // No refused call used up a node in either queue.
    EXPECT_EQ(4u, BQ_GetFreeBufferCount(&pool));
    EXPECT_EQ(4u, BQ_GetFreeBufferCount(&fifo));
    EXPECT_EQ(0u, BQ_GetFreeBufferCount(nullptr));
    // A null handle gives 0 here too, so 0 does not prove that a queue holds something.
    EXPECT_EQ(0, BQ_IsEmpty(nullptr));
}

TEST_F(BqPoolTest, FifoKeepsOrderAndPeekDoesNotTake) {
    int items[5] = {};
    for (int i = 0; i < 4; i++) ASSERT_EQ(1, BQ_PushBuffer(&fifo, &items[i]));
    EXPECT_EQ(0, BQ_PushBuffer(&fifo, &items[4]));
    // The same text as for an empty queue, logged here because the fifth push finds no free node.
    EXPECT_EQ(1u, Count("[FWK] : BQ_PushBuffer: Queue is Empty!!!", 2));

    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(1, BQ_PeekBuffer(&fifo, &a));
    ASSERT_EQ(1, BQ_PeekBuffer(&fifo, &b));
    EXPECT_EQ(&items[0], a);
    EXPECT_EQ(a, b);
    // Two peeks gave the same item and all four are still queued.
    EXPECT_EQ(4u, BQ_GetActiveBufferCount(&fifo));
    for (int i = 0; i < 4; i++) {
        void* p = nullptr;
        ASSERT_EQ(1, BQ_PopBuffer(&fifo, &p));
        EXPECT_EQ(&items[i], p);
    }
    EXPECT_EQ(1, BQ_IsEmpty(&fifo));
}

TEST_F(BqPoolTest, FlushMakesEveryNodeFreeAgain) {
    void* p = nullptr;
    BQ_GetBufferFromPool(&pool, &p);
    // This overwrites the first buffer's address, so the flush has to find the lent nodes by
    // itself, without the caller's pointers.
    BQ_GetBufferFromPool(&pool, &p);
    int x = 0;
    BQ_PushBuffer(&fifo, &x);
    BQ_Flush(&pool);
    BQ_Flush(&fifo);
    EXPECT_EQ(0u, BQ_GetActiveBufferCount(&pool));
    EXPECT_EQ(4u, BQ_GetFreeBufferCount(&pool));
    EXPECT_EQ(0u, BQ_GetActiveBufferCount(&fifo));
    EXPECT_EQ(0, BQ_PeekBuffer(&fifo, &p));
}

TEST(BqInit, RefusedSetUps) {
    dak_hook_log_clear();
    BqHandle q{};
    // Each refusal has its own reason and text: no nodes, a pool without a buffer size, and no
    // handle.
    EXPECT_EQ(0, BQ_Init(&q, BQ_BUFFER_POOL_SEMANTICS, 16, 0));
    EXPECT_EQ(1u, dak_hook_log_count("[FWK] : BQ_Init: CmdQueueSize is 0"));
    EXPECT_EQ(0, BQ_Init(&q, BQ_BUFFER_POOL_SEMANTICS, 0, 4));
    EXPECT_EQ(
        1u, dak_hook_log_count("[FWK] : BQ_Init: QueueDataSize is 0 for QUEUE_DeQUEUE_SEMANTICS"));
    EXPECT_EQ(0, BQ_Init(nullptr, BQ_BUFFER_POOL_SEMANTICS, 16, 4));
    EXPECT_EQ(1u, dak_hook_log_count("[FWK] : BQ_Init: bQueueHandle is NULL"));
}

// The frame road in miniature: one thread lends pool buffers and queues
// them, another takes them from the queue and gives them back.
TEST(BqThreads, PoolAndQueueBetweenTwoThreads) {
    BqHandle pool{};
    BqHandle road{};
    ASSERT_EQ(1, BQ_Init(&pool, BQ_BUFFER_POOL_SEMANTICS, sizeof(uint32_t), 3));
    // The queue has as many nodes as the pool has buffers, so it can hold every buffer that can be
    // lent at one time.
    ASSERT_EQ(1, BQ_Init(&road, BQ_PUSH_POP_SEMANTICS, 0, 3));
    constexpr uint32_t kFrames = 3000;
    std::thread producer([&] {
        // The index moves on only after a push, so a pass that finds no buffer tries the same
        // number again.
        for (uint32_t i = 0; i < kFrames;) {
            void* buf = nullptr;
            // Counts first, so the wait does not fill the log with "empty" lines.
            if (BQ_GetFreeBufferCount(&pool) == 0 || BQ_GetBufferFromPool(&pool, &buf) != 1) {
                std::this_thread::yield();
                continue;
            }
            *static_cast<uint32_t*>(buf) = i;
            while (BQ_GetFreeBufferCount(&road) == 0) std::this_thread::yield();
            ASSERT_EQ(1, BQ_PushBuffer(&road, buf));
            i++;
        }
    });
    for (uint32_t expect = 0; expect < kFrames;) {
        void* buf = nullptr;
        // The count is looked at first here as well, so that waiting does not log a line on every
        // pass.
        if (BQ_GetActiveBufferCount(&road) == 0 || BQ_PopBuffer(&road, &buf) != 1) {
            std::this_thread::yield();
            continue;
        }
        // The number has to be read before the buffer goes back, since the producer may then
        // borrow and overwrite it at once.
        ASSERT_EQ(expect, *static_cast<uint32_t*>(buf));
        ASSERT_EQ(1, BQ_ReturnBufferToPool(&pool, buf));
        expect++;
    }
    // Both counts are final, and the queues can be released, only once the producer has ended.
    producer.join();
    EXPECT_EQ(3u, BQ_GetFreeBufferCount(&pool));
    EXPECT_EQ(0u, BQ_GetActiveBufferCount(&road));
    BQ_DeInit(&pool);
    BQ_DeInit(&road);
}

}  // namespace
