// The algorithm and AFE adapters, the client registration, input events and
// interface versions.
#include <string.h>

#include "fwk_fixture.h"
#include "dak/dak_hooks.h"
#include "fwk/kyt_afe.h"
#include "fwk/kyt_algo.h"
#include "fwk/kyt_thread.h"

namespace fwk {
namespace {

vrex_output_type withFrames(int n) {
    vrex_output_type o{};
    o.touchOutput.numFrame = n;
    o.touchOutput.frame[4].numTouch = 1;
    o.touchOutput.frame[4].pt[0].x = 123;
    o.touchOutput.frame[4].pt[0].unfiltered_x = 999;
    return o;
}

TEST_F(FwkTest, AlgorithmStepCopiesTheFrameAndClampsTheReport) {
    OpenStarted();
    vrex_double::ScriptOutput(withFrames(6));
    vrex_double::ScriptOutput(withFrames(21));
    vrex_double::ScriptOutput(withFrames(5));

    afe_double::Frame plain;  // 16 x 32 lines without region offsets
    plain.frameId = 1;
    plain.fill = 40;
    ASSERT_TRUE(afe_double::Deliver(plain));
    ASSERT_TRUE(vrex_double::AwaitSteps(1));
    afe_double::Frame second = plain;
    second.frameId = 2;
    second.scanInterval = 0;  // no rate rather than a division by zero
    ASSERT_TRUE(afe_double::Deliver(second));
    ASSERT_TRUE(vrex_double::AwaitSteps(2));
    afe_double::Frame third = plain;
    third.frameId = 3;
    ASSERT_TRUE(afe_double::Deliver(third));
    ASSERT_TRUE(vrex_double::AwaitSteps(3));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));

    const auto steps = vrex_double::Steps();
    ASSERT_EQ(3u, steps.size());
    const AfeMemoryMappedBufferType& info = steps[0].rawDataInfo;
    EXPECT_EQ(0, info.Region2D.PrimaryCapWithBackgroundNoise.offset);
    EXPECT_EQ(1024, info.Region2D.PrimaryCapWithBackgroundNoise.size);
    EXPECT_EQ(-1, info.Region2D.ConcurrentSelfCapRx.offset);
    EXPECT_EQ(-1, info.Buttons.PrimaryCap.offset);
    EXPECT_EQ(40, steps[0].raw[0]);
    EXPECT_EQ(47, steps[0].raw[7]);
    EXPECT_EQ(120, steps[0].setting.reportRate);  // 1e6 / 8333
    EXPECT_EQ(0, steps[1].setting.reportRate);
    EXPECT_EQ(EVENT_GRIP_REJECTION_ENABLE | EVENT_GLOVE_SUPPORT_ENABLE, steps[0].event);
    EXPECT_EQ(1u, LogCount("[FWK] : KytAlgo_ProcessFrame: numFrame = 6 => 5"));
    EXPECT_EQ(1u, LogCount("[FWK] : KytAlgo_ProcessFrame: numFrame = 21 => -1"));
    EXPECT_EQ(2u, LogCount("numFrame = "));
    EXPECT_EQ(KYT_MMAP_POOL_SIZE, FreeBuffers());
}

TEST_F(FwkTest, FrameWhoseRegionsExceedTheCopyBufferIsSkipped) {
    afe_double::SetBufferSize(8192);
    OpenStarted();
    struct Case {
        const char* name;
        AfeMemoryMappedBufferType regions;
    } cases[] = {
        {"too large", afe_double::PrimaryOnly(5000)},
        {"outside the copy",
         [] {
             AfeMemoryMappedBufferType m = afe_double::PrimaryOnly(64);
             m.Region2D.PrimaryCapWithBackgroundNoise.offset = 3000;
             return m;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dak_hook_log_clear();
        afe_double::Frame f;
        f.useOffset = true;
        f.regions = c.regions;
        ASSERT_TRUE(afe_double::Deliver(f));
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));  // the frame is handled or flushed by now
        EXPECT_EQ(0u, vrex_double::Steps().size());
        EXPECT_EQ(KYT_MMAP_POOL_SIZE, FreeBuffers());
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
    }
    // Regions that fit are passed as they are.
    afe_double::Frame ok;
    ok.useOffset = true;
    ok.regions = afe_double::PrimaryOnly(512);
    ok.regions.Buttons.PrimaryCap = AfeOffsetSizeType{512, 8};
    ASSERT_TRUE(afe_double::Deliver(ok));
    ASSERT_TRUE(vrex_double::AwaitSteps(1));
    EXPECT_EQ(8, vrex_double::Steps()[0].rawDataInfo.Buttons.PrimaryCap.size);
}

TEST_F(FwkTest, CopyTouchOutputCarriesAllFiveFramesWithoutUnfilteredCoordinates) {
    const vrex_output_type src = withFrames(1);
    kytTouchOutput dst;
    memset(&dst, 0x5A, sizeof(dst));
    ASSERT_EQ(KYT_S_SUCCESS, KytAlgo_CopyTouchOutput(&src.touchOutput, &dst));
    EXPECT_EQ(1, dst.numFrame);
    EXPECT_EQ(1, dst.frame[4].numTouch);
    EXPECT_EQ(123, dst.frame[4].pt[0].x);
    EXPECT_EQ(0, dst.frame[4].pt[0].y);
    EXPECT_EQ(KYT_S_EBADPARAM, KytAlgo_CopyTouchOutput(nullptr, &dst));
}

TEST_F(FwkTest, AlgorithmInitTakesTheAfeSetting) {
    afe_double::Fail("afe_hal_get_param:7", AFE_HAL_EIO);  // SCAN_MODE
    afe_double::SetParam(OP_PT_IDX, 3);
    afe_double::SetParam(REPORT_INTERVAL, 0);
    OpenInit();
    const std::unique_ptr<vrex_config_type> cfg = vrex_double::LastConfig();
    const vrex_config_type& c = *cfg;
    EXPECT_EQ(0, c.envGov.currAfeSetting.scanMode);
    EXPECT_EQ(3, c.envGov.currAfeSetting.opPtIndex);
    EXPECT_EQ(0, c.envGov.currAfeSetting.reportRate);
    EXPECT_EQ(16, c.lcd.numTxLine);
    EXPECT_EQ(3, c.lcd.numTxLineNoiseSensing);
    EXPECT_EQ(2, c.lcd.numBackgroundScanLine);
    EXPECT_EQ(3, c.envGov.numAfeOpPtClasses);
    EXPECT_EQ(1u, LogCount("[FWK] : KytAlgo_Init: Get SCAN_MODE failed"));
    EXPECT_EQ(16u * 32u, B()->nDeltaFrameSamples);
}

TEST_F(FwkTest, PoolCallbacksLendEachBufferOnce) {
    OpenInit();
    void* got[6] = {};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(1, KytAFE_GetMMapBufferFromQueue(h_, &got[i]));
    }
    EXPECT_EQ(0, KytAFE_GetMMapBufferFromQueue(h_, &got[5]));
    EXPECT_EQ(1u, LogCount("[HAL] : KytAFE_GetMMapBufferFromQueue: failed to dequeue the buffer"));
    EXPECT_EQ(1, KytAFE_ReturnMMapBufferToQueue(h_, got[2]));
    EXPECT_EQ(0, KytAFE_ReturnMMapBufferToQueue(h_, got[2]));
    EXPECT_EQ(1u, LogCount("[HAL] : KytAFE_ReturnMMapBufferToQueue: failed to queue the buffer"));
    EXPECT_EQ(0, KytAFE_GetHALFrameDataBufferFromQueue(h_, nullptr));
    for (int i = 0; i < 5; ++i) {
        if (i != 2) {
            EXPECT_EQ(1, KytAFE_ReturnMMapBufferToQueue(h_, got[i]));
        }
    }
    EXPECT_EQ(KYT_MMAP_POOL_SIZE, FreeBuffers());
}

TEST_F(FwkTest, IdleAndTouchToWakeDebugBits) {
    afe_double::SetParam(DEBUG_MASK, 0x00100000);
    EXPECT_EQ(1, KytAfe_CheckIdleTTWDebug(0x10));
    afe_double::SetParam(DEBUG_MASK, 0x00010000);
    EXPECT_EQ(0, KytAfe_CheckIdleTTWDebug(0x10));
}

kytStatus clientA(kytFrameDataEvent, void*) {
    return KYT_S_SUCCESS;
}
kytStatus clientB(kytFrameDataEvent, void*) {
    return KYT_S_SUCCESS;
}

struct Seen {
    int calls = 0;
    kytFrameDataEvent ev{};
};
kytStatus recordingClient(kytFrameDataEvent ev, void* user) {
    Seen* s = static_cast<Seen*>(user);
    s->calls++;
    s->ev = ev;
    return KYT_S_SUCCESS;
}

TEST_F(FwkTest, OneFrameClientAtATime) {
    OpenInit();
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_RegisterCallback(h_, clientA, nullptr));
    EXPECT_EQ(KYT_S_EFAIL, Kyt_RegisterCallback(h_, clientB, nullptr));
    EXPECT_EQ(KYT_S_EFAIL, Kyt_DeRegisterCallback(h_, clientB));
    EXPECT_EQ(1u, LogCount("Callback function pointer does not match"));
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_DeRegisterCallback(h_, clientA));
    EXPECT_EQ(KYT_S_EFAIL, Kyt_DeRegisterCallback(h_, clientA));
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_RegisterCallback(h_, clientB, nullptr));
    EXPECT_EQ(KYT_S_EFAIL, Kyt_RegisterCallback(nullptr, clientA, nullptr));
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_DeRegisterCallback(h_, clientB));
}

TEST_F(FwkTest, IslandTouchToWakeReportReachesTheClient) {
    OpenInit();
    Seen seen;
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_RegisterCallback(h_, recordingClient, &seen));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_SetTTW(h_, 0x68));
    afe_double::SetTtwDataType(AUE_DATA_GESTURE_STROKES);
    afe_hal_frame_data rec{};
    rec.type_of_afe_data = AFE_HAL_TTW_DATA;
    EXPECT_EQ(0, KytThread_AFE_data_to_KYT_uimg(&rec, h_));
    EXPECT_EQ(1, seen.calls);
    EXPECT_EQ(AUE_DATA_GESTURE_STROKES, seen.ev.nFrameDataBitMap);
    EXPECT_EQ(8, seen.ev.nTTWDebugMask);
    EXPECT_EQ(KYT_AUE_STROKE_LENGTHS, seen.ev.NoOfStroke);  // the feed's 30 are cut
    EXPECT_EQ(0x55u, seen.ev.TTWerr);
    EXPECT_EQ(h_->sKytAueInfo.CoOrdinates, seen.ev.CoOrdinates);
    EXPECT_EQ(0u, seen.ev.sTouchInfo.frameID);
    EXPECT_EQ(nullptr, seen.ev.sBaselinedFrame.pFrameStart);
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeRegisterCallback(h_, recordingClient));
}

TEST_F(FwkTest, InputEventsSetOnlyTheirBit) {
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
    struct Case {
        kytInputEvent ev;
        uint32_t bits;
    } cases[] = {
        {{KYT_EVENT_USB, static_cast<kytUsbState>(3), KYT_HDMI_DISCONNECTED}, EVENT_USB_CONNECTED},
        {{KYT_EVENT_HDMI, KYT_USB_DISCONNECTED, KYT_HDMI_CONNECTED},
         EVENT_USB_CONNECTED | EVENT_HDMI_CONNECTED},
        {{KYT_NOEVENT, KYT_USB_DISCONNECTED, KYT_HDMI_DISCONNECTED},
         EVENT_USB_CONNECTED | EVENT_HDMI_CONNECTED},
        {{KYT_EVENT_BATTERY_LEVEL, KYT_USB_DISCONNECTED, KYT_HDMI_DISCONNECTED},
         EVENT_USB_CONNECTED | EVENT_HDMI_CONNECTED},
        {{KYT_EVENT_USB, KYT_USB_DISCONNECTED, KYT_HDMI_DISCONNECTED}, EVENT_HDMI_CONNECTED},
    };
    for (Case& c : cases) {
        EXPECT_EQ(KYT_S_SUCCESS, Kyt_SetInputEvent(h_, &c.ev));
        EXPECT_EQ(c.bits, B()->sEvent);
    }
    EXPECT_EQ(1u, LogCount("battery level event received, but we don't support passing value yet"));
    EXPECT_EQ(KYT_S_EFAIL, Kyt_SetInputEvent(h_, nullptr));
}

TEST_F(FwkTest, InterfaceVersionsNeedEightBytes) {
    uint8_t buf[8] = {};
    kytIntfVerInfo small{0, 0, buf, 7};
    EXPECT_EQ(KYT_S_ENOSWRES, Kyt_GetIntfVersions(&small));
    EXPECT_EQ(0xFFFF, small.nMagic);
    EXPECT_EQ(2, small.nNumOfItems);
    kytIntfVerInfo ok{0, 0, buf, 8};
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_GetIntfVersions(&ok));
    EXPECT_EQ(0xBEAD, ok.nMagic);
    uint32_t words[2];
    memcpy(words, buf, 8);
    EXPECT_EQ(0x11110101u, words[0]);
    EXPECT_EQ(0x22220100u, words[1]);
    uint32_t a, b, c;
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_GetVersion(&a, &b, &c));
    EXPECT_EQ(6u, a);
    EXPECT_EQ(9u, b);
    EXPECT_EQ(0u, c);
}

}  // namespace
}  // namespace fwk
