/*
 * Tests a bounded queue that copies fixed-size records in and out and can be read from either end.
 * PushSeq and MakeRec build numbered records, so a popped number shows which record came out. The
 * results are 1 for success, 0 for an ordinary full or empty queue, and -1 for a bad argument or a
 * failed lock. Hooks make mutex or heap calls fail on demand, to check the failure paths and that
 * a flush needs no memory. The last test runs a producer against a consumer.
 */
#include <atomic>
#include <thread>

#include "log_helpers.h"
#include "rovo/rovo_hooks.h"
#include "common/touch_queues.h"

namespace {

struct Rec {
    uint32_t seq;
    char tag[12];
};

Rec MakeRec(uint32_t seq) {
    Rec r{};
    r.seq = seq;
    // Twelve bytes hold "rec", eight digits and the terminator; snprintf cuts anything longer.
    snprintf(r.tag, sizeof r.tag, "rec%u", static_cast<unsigned>(seq));
    return r;
}

int32_t PushSeq(PqHandle* q, uint32_t seq) {
    Rec r = MakeRec(seq);
    // Passing the address of a local works only because the queue copies the record before this
    // returns.
    return PQ_Push(q, &r);
}

class PqTest : public LogTest {
  protected:
    void SetUp() override {
        LogTest::SetUp();
        ASSERT_EQ(1, PQ_Init(&q, sizeof(Rec), 10));
        dak_hook_log_clear();
    }
    void TearDown() override {
        // Disarmed even when a test stopped early, so that a pending failure does not reach the
        // next test.
        rovo_hook_fail_disarm_all();
        PQ_Free(&q);
    }
    PqHandle q{};
};

TEST_F(PqTest, TenRecordsFifoWithNewestFromTheTail) {
    for (uint32_t i = 1; i <= 10; i++) ASSERT_EQ(1, PushSeq(&q, i));
    EXPECT_EQ(1, PQ_IsFull(&q));
    Rec extra = MakeRec(11);
    EXPECT_EQ(0, PQ_Push(&q, &extra));
    EXPECT_EQ(0u, Lines()) << "a full queue is an ordinary result";
    EXPECT_EQ(10u, PQ_GetSize(&q));

    Rec out{};
    ASSERT_EQ(1, PQ_Pop(&q, &out));
    EXPECT_EQ(1u, out.seq);
    EXPECT_STREQ("rec1", out.tag);
    ASSERT_EQ(1, PQ_Pop_Tail(&q, &out));
    EXPECT_EQ(10u, out.seq);
    // With 1 taken from the head and 10 from the tail, 2 to 9 remain. Top and Bottom only look, so
    // both are still queued.
    EXPECT_EQ(2u, static_cast<Rec*>(PQ_Top(&q))->seq);
    EXPECT_EQ(9u, static_cast<Rec*>(PQ_Bottom(&q))->seq);
    ASSERT_EQ(1, PQ_Pop(&q, nullptr));  // dropped
    ASSERT_EQ(1, PQ_Pop(&q, &out));
    EXPECT_EQ(3u, out.seq);
    // The null pop discarded 2 and the next one gave 3, which leaves 4 to 9.
    EXPECT_EQ(6u, PQ_GetSize(&q));
}

TEST_F(PqTest, RecordsAreCopiedNotReferenced) {
    Rec r = MakeRec(7);
    ASSERT_EQ(1, PQ_Push(&q, &r));
    r.seq = 99;
    Rec out{};
    ASSERT_EQ(1, PQ_Pop(&q, &out));
    EXPECT_EQ(7u, out.seq);
    EXPECT_EQ(0, PQ_Pop(&q, &out));
    EXPECT_EQ(1, PQ_IsEmpty(&q));
}

TEST_F(PqTest, BadArgumentsAndEmptyQueue) {
    Rec r = MakeRec(1);
    ASSERT_EQ(1, PQ_Push(&q, &r));
    // A bad argument gives -1, apart from the 0 of a full queue, and must not use up a slot.
    EXPECT_EQ(-1, PQ_Push(&q, nullptr));
    EXPECT_EQ(1u, Count("[FWK] : PQ_Push: input data is NULL", 3));
    EXPECT_EQ(1u, PQ_GetSize(&q));
    PQ_Pop(&q, nullptr);

    EXPECT_EQ(nullptr, PQ_Top(&q));
    EXPECT_EQ(1u, Count("[FWK] : PQ_Top: pNode is NULL", 3));
    EXPECT_EQ(nullptr, PQ_Bottom(&q));
    EXPECT_EQ(1u, Count("[FWK] : PQ_Bottom: pNode is NULL", 3));

    PqHandle other{};
    EXPECT_EQ(-1, PQ_Init(&other, sizeof(Rec), 0));
    EXPECT_EQ(1u, Count("[FWK] : TOUCH_ASSERT : (CmdQueueSize > 0)", 4));
}

TEST_F(PqTest, SetUpFailuresAreReportedAndLeakNothing) {
    PqHandle other{};
    rovo_hook_fail(ROVO_FAIL_MUTEX_INIT, 1);
    EXPECT_EQ(-1, PQ_Init(&other, sizeof(Rec), 4));
    EXPECT_EQ(1u, Count("[FWK] : PQ_Init() : Mutex creation failed", 3));

    rovo_hook_fail(ROVO_FAIL_MUTEX_INIT, 1);
    EXPECT_EQ(-1, PQ_Init_uImg(&other, sizeof(Rec), 4));
    EXPECT_EQ(1u, Count("[FWK] : PQ_Init_uImg() : Mutex creation failed", 3));

    // Fail a record allocation part-way: what was made is freed (the leak check sees the rest).
    uint64_t before = rovo_hook_heap_alloc_count();
    ASSERT_EQ(1, PQ_Init(&other, sizeof(Rec), 1));
    uint64_t perQueue = rovo_hook_heap_alloc_count() - before;  // lock + node + record
    PQ_Free(&other);
    // If a one-record queue takes three allocations, the fifth one fails: the lock and the first
    // pair succeed, then the second pair breaks off half-way.
    rovo_hook_fail(ROVO_FAIL_HEAP, static_cast<int>(perQueue) + 2);
    // Running out of memory for the records gives 0, where a failed mutex gives -1.
    EXPECT_EQ(0, PQ_Init(&other, sizeof(Rec), 4));
    EXPECT_TRUE(rovo_hook_fail_fired(ROVO_FAIL_HEAP));
}

TEST_F(PqTest, FlushRestoresCapacityWithoutAllocating) {
    for (uint32_t i = 0; i < 10; i++) PushSeq(&q, i);
    // Even with the heap refusing, a flush empties the queue.
    rovo_hook_fail(ROVO_FAIL_HEAP, 1, 1, false);
    uint64_t before = rovo_hook_heap_alloc_count();
    PQ_Flush(&q);
    EXPECT_EQ(before, rovo_hook_heap_alloc_count());
    // An attempt that failed might not show in the count, so the hook also has to report that it
    // was never reached.
    EXPECT_FALSE(rovo_hook_fail_fired(ROVO_FAIL_HEAP));
    rovo_hook_fail_disarm_all();
    EXPECT_EQ(0u, PQ_GetSize(&q));
    EXPECT_EQ(0, PQ_IsFull(&q));
    EXPECT_EQ(1, PQ_IsEmpty(&q));
    for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(1, PushSeq(&q, i));
}

int32_t SeqEquals(void* want, ListNode* node) {
    // The key is a pointer to a bare number, while the node holds a whole record; only seq is
    // compared.
    return static_cast<Rec*>(node->pData)->seq == *static_cast<uint32_t*>(want) ? 1 : 0;
}

TEST_F(PqTest, FindAndRemoveByValueOrByNode) {
    for (uint32_t i = 1; i <= 4; i++) PushSeq(&q, i);
    uint32_t missing = 42;
    // With 0 as the third argument the pointer is a key for the comparison function; with 1, as
    // below, it is the node itself and no function is needed.
    PQ_Remove(&q, &missing, 0, SeqEquals);
    EXPECT_EQ(1u, Count("[FWK] : PQ_Remove: input node not found in list!", 3));
    EXPECT_EQ(4u, PQ_GetSize(&q));

    uint32_t two = 2;
    PQ_Remove(&q, &two, 0, SeqEquals);
    uint32_t three = 3;
    ListNode* node = PQ_Find(&q, &three, SeqEquals);
    ASSERT_NE(nullptr, node);
    PQ_Remove(&q, node, 1, nullptr);
    EXPECT_EQ(nullptr, PQ_Find(&q, &three, SeqEquals));

    Rec out{};
    ASSERT_EQ(1, PQ_Pop(&q, &out));
    // Only 2 and 3 were taken out of the middle, so 1 and 4 follow each other.
    EXPECT_EQ(1u, out.seq);
    ASSERT_EQ(1, PQ_Pop(&q, &out));
    EXPECT_EQ(4u, out.seq);
    // Removed nodes went back to the free list: the queue holds 10 again.
    for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(1, PushSeq(&q, i));
}

TEST(PqIsland, IslandTwinsWorkTheSame) {
    PqHandle q{};
    // Only set-up, flush and release have twins here; push and pop are the same calls as for the
    // other queues.
    ASSERT_EQ(1, PQ_Init_uImg(&q, sizeof(uint32_t), 2));
    uint32_t a = 5, b = 6, out = 0;
    EXPECT_EQ(1, PQ_Push(&q, &a));
    EXPECT_EQ(1, PQ_Push(&q, &b));
    EXPECT_EQ(0, PQ_Push(&q, &a));
    PQ_Flush_uImg(&q);
    EXPECT_EQ(0, PQ_Pop(&q, &out));
    PQ_Free_uImg(&q);
}

// A producer and a consumer on their own threads: every record arrives once, in order.
TEST(PqThreads, ProducerConsumerKeepOrder) {
    PqHandle q{};
    // Four slots for 5000 records, so either thread can run into a full or an empty queue and has
    // to retry.
    ASSERT_EQ(1, PQ_Init(&q, sizeof(uint32_t), 4));
    constexpr uint32_t kCount = 5000;
    std::thread producer([&] {
        for (uint32_t i = 0; i < kCount;) {
            // The number goes up only when the push succeeded, so a full queue neither skips nor
            // repeats one.
            if (PQ_Push(&q, &i) == 1) {
                i++;
            } else {
                std::this_thread::yield();
            }
        }
    });
    uint32_t expect = 0;
    while (expect < kCount) {
        uint32_t v;
        if (PQ_Pop(&q, &v) == 1) {
            // Read only after a successful pop, since v has no value before that.
            ASSERT_EQ(expect, v);
            expect++;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    // Nothing may be left over once the producer has ended and every record was counted.
    EXPECT_EQ(0, PQ_Pop(&q, nullptr));
    PQ_Free(&q);
}

}  // namespace
