// The table of model buffers shared with the host, over the host-memory
// stand-in with injected mapping failures: every failing path gives back
// what it took, and a use case made again finds its buffer.
#include "aue_fixture.h"
#include "common/touch_log.h"
#include "dak/dak_hooks.h"
#include "zipcall/zipcall_hooks.h"

namespace auetest {
namespace {

// Each test starts from an emptied table and a noted region count, then opens the engine, so later
// checks compare against regions_ and not against zero.
class AueShmTest : public AueTest {
  protected:
    void SetUp() override {
        AueTest::SetUp();
        ASSERT_EQ(0, AueShmBufferClear());
        // Counted after the clear and before the engine opens. The tests that expect this number
        // again with the engine still open therefore also require that opening it adds no region.
        regions_ = zipcall_hooks_region_count();
        OpenEngine();
    }
    size_t regions_ = 0;
};

TEST_F(AueShmTest, EmptyTableAnswersUseCaseZeroWithNoBuffer) {
    // Both outputs start at 1, so the zeros expected below must have been written by the call.
    uint64_t vapps = 1;
    int size = 1;
    EXPECT_EQ(AUE_SUCCESS, AueShmBufferGetVapps(AUE_UC_STROKE, &vapps, &size));
    EXPECT_EQ(0u, vapps);
    EXPECT_EQ(0, size);
    // The same empty table refuses the blob id. For the stroke id, success alone therefore does
    // not prove that a buffer exists; the address has to be looked at.
    EXPECT_EQ(AUE_EFAIL, AueShmBufferGetVapps(AUE_UC_BLOB, &vapps, &size));
    EXPECT_EQ(0, AueShmBufferClear());
}

// Emptying a slot reports the release whether or not a buffer was mapped.
TEST_F(AueShmTest, SlotWithoutBufferIsEmptiedAsReleased) {
    AueUcContext blob{{AUE_UC_BLOB, aue_}};
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferPush(&blob, AUE_UC_BLOB));
    // Drops what the setup and the push logged, so the counts of one below belong to the pop
    // alone.
    dak_hook_log_clear();
    EXPECT_EQ(AUE_SUCCESS, AueShmBufferPop(&blob));
    EXPECT_EQ(1u, dak_hook_log_count(
                      "[AUE] : [AueShmBufferPop]: model buffer free succeeded @0x0(ovra), size: 0",
                      TOUCH_LOG_MED));
    EXPECT_EQ(1u, dak_hook_log_count("[AUE] : AueShmBufferPop X"));
    uint64_t vapps = 0;
    int size = 0;
    // The blob id can show that the slot is gone, because a lookup of the stroke id succeeds even
    // on an empty table.
    EXPECT_EQ(AUE_EFAIL, AueShmBufferGetVapps(AUE_UC_BLOB, &vapps, &size));
}

TEST_F(AueShmTest, OneSlotPerHandleAndFourAtMost) {
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    EXPECT_EQ(AUE_SUCCESS, AueShmBufferPush(stroke, AUE_UC_STROKE));
    EXPECT_EQ(AUE_SUCCESS, AueShmBufferPush(stroke, AUE_UC_STROKE));
    // With the stroke handle these make five handles: the first three fill slots two to four, and
    // the last one, id 5, must be refused.
    AueUcContext others[4] = {{{1, aue_}}, {{2, aue_}}, {{3, aue_}}, {{5, aue_}}};
    EXPECT_EQ(AUE_SUCCESS, AueShmBufferPush(&others[0], 1));
    // A handle keeps the slot it has, under whatever id it comes again.
    EXPECT_EQ(AUE_SUCCESS, AueShmBufferPush(&others[0], 2));
    uint64_t vapps = 1;
    int size = 1;
    EXPECT_EQ(AUE_SUCCESS, AueShmBufferGetVapps(1, &vapps, &size));
    // The push under id 2 reported success but left the slot under id 1, so nothing answers to id
    // 2 until others[1] is pushed.
    EXPECT_EQ(AUE_EFAIL, AueShmBufferGetVapps(2, &vapps, &size));
    EXPECT_EQ(AUE_SUCCESS, AueShmBufferPush(&others[1], 2));
    EXPECT_EQ(AUE_SUCCESS, AueShmBufferPush(&others[2], 3));
    EXPECT_EQ(AUE_ENOSWRES, AueShmBufferPush(&others[3], 5));
    EXPECT_EQ(1u, dak_hook_log_count("Exceed maximum user case than supported!", 4));
    EXPECT_EQ(0, AueShmBufferClear());
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

struct MapFailure {
    const char* name;
    // ZIPCALL_HOOK_COUNT means that no call is made to fail; the allocation then fails because the
    // handle was never pushed.
    zipcall_hooks_call call;
    bool pushed;  // the handle has a slot
};

class AueShmFailTest : public AueShmTest, public ::testing::WithParamInterface<MapFailure> {};

TEST_P(AueShmFailTest, FailedAllocationGivesBackTheMapping) {
    const MapFailure& f = GetParam();
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    if (f.pushed) {
        ASSERT_EQ(AUE_SUCCESS, AueShmBufferPush(stroke, AUE_UC_STROKE));
    }
    if (f.call != ZIPCALL_HOOK_COUNT) zipcall_hooks_fail_next(f.call, 1, 1);
    uint64_t vapps = 0;
    EXPECT_EQ(AUE_ENOSWRES, AueShmBufferAlloc(stroke, 8192, &vapps));
    // Whatever was mapped before the failing step must be gone again, so the count is back at its
    // starting value.
    EXPECT_EQ(regions_, zipcall_hooks_region_count());
    // Nothing recorded: a later allocation maps afresh and succeeds.
    zipcall_hooks_reset();
    // Needed by the no_slot case; in the other two the handle already has a slot and the repeated
    // push changes nothing.
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferPush(stroke, AUE_UC_STROKE));
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferAlloc(stroke, 8192, &vapps));
    EXPECT_NE(0u, vapps);
    EXPECT_EQ(regions_ + 1, zipcall_hooks_region_count());
    EXPECT_EQ(0, AueShmBufferClear());
    EXPECT_EQ(regions_, zipcall_hooks_region_count());
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

INSTANTIATE_TEST_SUITE_P(Failures, AueShmFailTest,
                         ::testing::Values(MapFailure{"map", ZIPCALL_HOOK_MAP, true},
                                           MapFailure{"dsp_reference", ZIPCALL_HOOK_ADDREF, true},
                                           MapFailure{"no_slot", ZIPCALL_HOOK_COUNT, false}),
                         [](const ::testing::TestParamInfo<MapFailure>& i) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold only letters, digits and underscores.
                             return std::string(i.param.name);
                         });

TEST_F(AueShmTest, UseCaseMadeAgainFindsItsBuffer) {
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferPush(stroke, AUE_UC_STROKE));
    uint64_t vapps = 0;
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferAlloc(stroke, 8192, &vapps));
    EXPECT_EQ(7, zipcall_hooks_last_heapid());
    uint64_t vovra = 0;
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferGetVovra(stroke, &vovra));
    // The buffer starts zeroed on the host's side too.
    std::vector<uint8_t> host(8192, 0xAA);
    // The vector was filled with 0xAA, so the zeros compared next can only come from this read.
    ASSERT_EQ(0, zipcall_hooks_host_read(vapps, host.data(), host.size()));
    EXPECT_EQ(std::vector<uint8_t>(8192, 0), host);
    // A larger second request answers the same buffer.
    uint64_t again = 0;
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferAlloc(stroke, 16384, &again));
    EXPECT_EQ(vapps, again);

    // There is no pop or clear before this, so the buffer stays in the table for the next handle
    // pushed under the same id.
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
    AueUcHandle remade = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferPush(remade, AUE_UC_STROKE));
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferAlloc(remade, 8192, &again));
    EXPECT_EQ(vapps, again);
    uint64_t vovraAgain = 0;
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferGetVovra(remade, &vovraAgain));
    EXPECT_EQ(vovra, vovraAgain);
    // Three allocations through two handles have succeeded, yet only one region was added.
    EXPECT_EQ(regions_ + 1, zipcall_hooks_region_count());
    EXPECT_EQ(0, AueShmBufferClear());
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(remade));
}

TEST_F(AueShmTest, FailedReleaseKeepsTheSlotForTheNextClear) {
    AueUcHandle stroke = MakeUseCase(AUE_UC_STROKE);
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferPush(stroke, AUE_UC_STROKE));
    uint64_t vapps = 0;
    ASSERT_EQ(AUE_SUCCESS, AueShmBufferAlloc(stroke, 4096, &vapps));
    // The two calls fail in turn on the same slot, so the second pass and the final clear must
    // cope with what the earlier failure left behind.
    for (zipcall_hooks_call call : {ZIPCALL_HOOK_RELEASE, ZIPCALL_HOOK_UNMAP}) {
        zipcall_hooks_fail_next(call, 1, 1);
        EXPECT_EQ(1, AueShmBufferClear());
        uint64_t kept = 0;
        int size = 0;
        // Success would also come from an empty table here; the address and the size of 4096 are
        // what prove that the slot was kept.
        ASSERT_EQ(AUE_SUCCESS, AueShmBufferGetVapps(AUE_UC_STROKE, &kept, &size));
        EXPECT_EQ(vapps, kept);
        EXPECT_EQ(4096, size);
    }
    EXPECT_EQ(0, AueShmBufferClear());
    EXPECT_EQ(regions_, zipcall_hooks_region_count());
    ASSERT_EQ(AUE_SUCCESS, AueUcDeInit(stroke));
}

}  // namespace
}  // namespace auetest
