// The blob use case's operations over the controller: refusals of missing
// arguments, creation failures that leave nothing behind, and the per-frame
// step handing out the use case's own event.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "blob_frames.h"
#include "blob_use_case.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"

namespace {

// A grid of 28 Tx by 16 Rx lines with a pitch of 4000 um, so 4 mm between lines on both axes. Each
// test gets its own copy and may spoil one field, as the controller failure test does with the Rx
// pitch.
AueSharedParams geometry() {
    AueSharedParams sp{};
    sp.numTxLine = 28;
    sp.numRxLine = 16;
    sp.numTxPixel = 2400;
    sp.numRxPixel = 1080;
    sp.sensorPitchTxUm = 4000.0f;
    sp.sensorPitchRxUm = 4000.0f;
    return sp;
}

std::unique_ptr<AueConfigParams> config() {
    auto c = std::make_unique<AueConfigParams>();
    *c = {};
    BlobParams& b = c->sBlobParams;
    b.detectionParams = {.nNoiseLvl = 50,
                         .nMaxFingerNumber = 2,
                         .nMinValFactorPercentage = 20,
                         .nNumGreyLevelsLog2 = 3,
                         .nFingerLengthWidthRatio = 2.0f,
                         .nFingerAreaMM2 = 100,
                         .nMinBlobLengthMM = 20.0f,
                         .nMaxBlobWidthMM = 60.0f,
                         .nProjBlobLength = 10.0f};
    // With both debounces at 0 one valid frame is enough for a DOWN, which the frame step test
    // relies on; a debounceOnDown of 2 would hold it back until the third valid frame.
    b.motionParams = {
        .moveThreshold = 20, .debounceOnDown = 0, .debounceOnLift = 0, .maxSupportedBlobs = 2};
    return c;
}

// Only the difference between two readings matters: a test takes one before blobInit and expects
// the same number at its end, so a block left allocated shows as a mismatch.
uint32_t heapBytes() {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s.nCurrBytes;
}

TEST(BlobUseCase, MissingArgumentsAreRefused) {
    dak_hook_log_clear();
    auto cfg = config();
    AueSharedParams sp = geometry();
    AueUcHandle h = nullptr;
    EXPECT_EQ(blobInit(nullptr, &sp, &h), AUE_EBADPARAM);
    EXPECT_EQ(blobInit(cfg.get(), nullptr, &h), AUE_EBADPARAM);
    EXPECT_EQ(blobInit(cfg.get(), &sp, nullptr), AUE_EBADPARAM);
    // One line for each of the three refusals above; the log is cleared first so that earlier
    // tests cannot add to the count.
    EXPECT_EQ(dak_hook_log_count("[AUE] : invalid parameter passed to blobInit", 3), 3u);
    EXPECT_EQ(blobDeInit(nullptr), AUE_EBADPARAM);
    EXPECT_EQ(dak_hook_log_count("[AUE] : invalid paramter passed to blobDeInit", 3), 1u);
    EXPECT_EQ(blobSetParam(nullptr, cfg.get()), AUE_EBADPARAM);
    EXPECT_EQ(dak_hook_log_count("[AUE] : invalid parameter passed to blobSetParam", 3), 1u);
    void* ev = nullptr;
    EXPECT_EQ(blobProc(nullptr, nullptr, &ev), AUE_EBADPARAM);
    EXPECT_EQ(dak_hook_log_count("[AUE] : invalid parameter passed to blobProc", 3), 1u);
    // Two of the refused blobInit calls were given the address of h, and neither may write to it.
    EXPECT_EQ(h, nullptr);
}

TEST(BlobUseCase, ControllerFailureLeavesNothingBehind) {
    dak_hook_log_clear();
    auto cfg = config();
    AueSharedParams sp = geometry();
    sp.sensorPitchRxUm = 0.0f;  // nothing to measure in mm
    // Read after the configuration is built, so that its construction stays out of the comparison.
    const uint32_t before = heapBytes();
    AueUcHandle h = nullptr;
    EXPECT_EQ(blobInit(cfg.get(), &sp, &h), AUE_EFAIL);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(dak_hook_log_count("[AUE] : blobInit: init blob controller context failed", 3), 1u);
    EXPECT_EQ(heapBytes(), before);
}

TEST(BlobUseCase, FrameStepHandsOutTheUseCaseEvent) {
    auto cfg = config();
    AueSharedParams sp = geometry();
    const uint32_t before = heapBytes();
    AueUcHandle h = nullptr;
    ASSERT_EQ(blobInit(cfg.get(), &sp, &h), AUE_SUCCESS);
    std::vector<int16_t> frame = blob_frames::frameOf({{5.0f, 13.0f, 90}}, 16, 28);
    BlobInput in{};
    // The input carries a bare pointer, so the vector has to stay alive and unresized until
    // blobProc returns.
    in.sFrameInfo.baselineFrame = frame.data();
    void* ev = nullptr;
    ASSERT_EQ(blobProc(h, &in, &ev), AUE_SUCCESS);
    // The event is a member of the context behind the handle, not a copy, so it has to be read
    // before blobDeInit.
    ASSERT_EQ(ev, &reinterpret_cast<BlobCtx*>(h)->sBlobEvent);
    EXPECT_EQ(static_cast<BlobEvent*>(ev)->eventType, AUE_BLOB_EVENT_MOTION);
    EXPECT_EQ(static_cast<BlobEvent*>(ev)->motionEvent.action, AUE_BLOB_ACTION_DOWN);
    // A frame without a baselined image is refused, not read.
    BlobInput none{};
    EXPECT_EQ(blobProc(h, &none, &ev), AUE_EBADPARAM);
    EXPECT_EQ(blobSetParam(h, cfg.get()), AUE_SUCCESS);
    EXPECT_EQ(blobDeInit(h), AUE_SUCCESS);
    EXPECT_EQ(heapBytes(), before);
}

}  // namespace
