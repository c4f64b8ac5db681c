// Frames through the hand-over: stale filter, the 4-deep queue, release.
#include "frames_helpers.h"

namespace fwk {
namespace {

afe_double::Frame frameOf(afe_hal_data_type type, uint32_t id, uint32_t notify = 0) {
    afe_double::Frame f;
    f.type = type;
    f.frameId = id;
    f.notify = notify;
    return f;
}

TEST_F(FwkTest, StaleFilterBySubState) {
    OpenStarted();
    struct Case {
        SubStateType sub;
        afe_hal_data_type type;
        uint32_t notify;
        bool kept;
    } cases[] = {
        {SUB_STATE_GESTURE_IDLE, AFE_HAL_FRAME_DATA, 0, false},
        {SUB_STATE_GESTURE_IDLE, AFE_HAL_TTW_DATA, 0, true},
        {SUB_STATE_GESTURE, AFE_HAL_FRAME_IDLE_TTW_DATA, 0, false},
        {SUB_STATE_ACTIVE_IDLE, AFE_HAL_FRAME_DATA, 0, false},
        {SUB_STATE_ACTIVE_IDLE, AFE_HAL_FRAME_DATA, 1, true},
        {SUB_STATE_ACTIVE_IDLE, AFE_HAL_FRAME_IDLE_TTW_DATA, 0, true},
        {SUB_STATE_AFE_TEST, AFE_HAL_FRAME_DATA, 1, false},
        {SUB_STATE_AFE_TEST, AFE_HAL_TEST_DATA, 0, true},
        {SUB_STATE_ACTIVE, AFE_HAL_TTW_DATA, 0, true},
        {SUB_STATE_NOISE_MITIGATION, AFE_HAL_FRAME_DATA, 0, true},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sub-state " << static_cast<int>(c.sub) << " type "
                                          << static_cast<int>(c.type));
        SetSubState(c.sub);
        const size_t drops = LogCount("[FWK] : Dropping stale frames");
        MM_ScopedLock frame(B()->mFrameLock);  // keeps the thread from taking it
        ASSERT_TRUE(afe_double::Deliver(frameOf(c.type, id++, c.notify)));
        if (c.type != AFE_HAL_TEST_DATA) {  // test frames are handled without the frame lock
            EXPECT_EQ(c.kept ? 1u : 0u, Queued());
        }
        EXPECT_EQ(drops + (c.kept ? 0 : 1), LogCount("[FWK] : Dropping stale frames"));
        if (!c.kept) {
            EXPECT_EQ(KYT_MMAP_POOL_SIZE, FreeBuffers());
            EXPECT_EQ(KYT_FRAME_POOL_SIZE, FreeRecords());
        }
        frame.unlock();
        // A stop ends any frame handling and gives every frame back.
        SetSubState(SUB_STATE_ACTIVE);
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
        EXPECT_EQ(KYT_MMAP_POOL_SIZE, FreeBuffers());
        EXPECT_EQ(KYT_FRAME_POOL_SIZE, FreeRecords());
        EXPECT_EQ(0u, Queued());
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
    }
}

// A stopped framework takes no active frame, whatever the sub-state: one the
// driver read before the stop would be handled in touch-to-wake.
TEST_F(FramesTest, ActiveFramesAreStaleOnceStopped) {
    OpenStarted();
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
    struct Case {
        afe_hal_data_type type;
        uint32_t notify;
        bool kept;
    } cases[] = {
        {AFE_HAL_FRAME_DATA, 0, false},
        {AFE_HAL_FRAME_DATA, 1, false},
        {AFE_HAL_TTW_DATA, 0, true},
        {AFE_HAL_FRAME_IDLE_TTW_DATA, 0, true},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(c.type));
        const size_t drops = LogCount("[FWK] : Dropping stale frames");
        MM_ScopedLock frame(B()->mFrameLock);  // keeps the thread from taking it
        ASSERT_TRUE(afe_double::Deliver(frameOf(c.type, id++, c.notify)));
        EXPECT_EQ(c.kept ? 1u : 0u, Queued());
        EXPECT_EQ(drops + (c.kept ? 0 : 1), LogCount("[FWK] : Dropping stale frames"));
        frame.unlock();
        AwaitIdle();
    }
}

TEST_F(FwkTest, FifthFrameIsReleasedAndTheFourAreHandledInOrder) {
    OpenStarted();
    MM_ScopedLock frame(B()->mFrameLock);  // the thread waits at the first frame
    for (uint32_t id = 1; id <= 4; ++id) {
        ASSERT_TRUE(afe_double::Deliver(frameOf(AFE_HAL_FRAME_DATA, id)));
    }
    EXPECT_EQ(KYT_HANDOVER_Q_SIZE, Queued());
    EXPECT_EQ(0u, FreeRecords());
    EXPECT_EQ(1u, FreeBuffers());

    // The pools hold no fifth record: the driver's own, with the last buffer.
    afe_double::Frame fifth = frameOf(AFE_HAL_FRAME_DATA, 5);
    fifth.ownRecord = true;
    fifth.noBaseline = true;
    ASSERT_TRUE(afe_double::Deliver(fifth));
    EXPECT_EQ(1u, LogCount("[FWK] : Failed to PUSH the buffer into the Queue"));
    EXPECT_EQ(KYT_HANDOVER_Q_SIZE, Queued());
    EXPECT_EQ(1u, FreeBuffers());  // its buffer came back at once
    frame.unlock();

    ASSERT_TRUE(vrex_double::AwaitSteps(4));
    const auto steps = vrex_double::Steps();
    ASSERT_EQ(4u, steps.size());
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(i + 1, steps[i].frameCount);
    }
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
    EXPECT_EQ(KYT_MMAP_POOL_SIZE, FreeBuffers());
    EXPECT_EQ(KYT_FRAME_POOL_SIZE, FreeRecords());
}

TEST_F(FwkTest, FramesWithABaselineGiveBothBuffersBackAndStopFlushesQueuedFrames) {
    OpenStarted();
    MM_ScopedLock frame(B()->mFrameLock);
    afe_double::Frame f = frameOf(AFE_HAL_FRAME_DATA, 1);
    f.blUpdate = true;
    ASSERT_TRUE(afe_double::Deliver(f));
    ASSERT_TRUE(afe_double::Deliver(frameOf(AFE_HAL_FRAME_IDLE_TTW_DATA, 2)));
    EXPECT_EQ(2u, FreeBuffers());
    EXPECT_EQ(2u, FreeRecords());
    // An unknown kind of data is given back at once.
    ASSERT_TRUE(afe_double::Deliver(frameOf(9, 3)));
    EXPECT_EQ(1u, LogCount("[FWK] : Unknown AFE frame data type: 9"));
    EXPECT_EQ(2u, Queued());
    frame.unlock();
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
    EXPECT_EQ(KYT_MMAP_POOL_SIZE, FreeBuffers());
    EXPECT_EQ(KYT_FRAME_POOL_SIZE, FreeRecords());
    EXPECT_EQ(0u, Queued());
}

}  // namespace
}  // namespace fwk
