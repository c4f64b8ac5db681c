// One island pass at a time, run on the test thread: the interrupt status,
// the buffer choice, the Kord's double tap and gesture, what the framework's
// island entry takes over, and the failures.
#include <string>
#include <vector>

#include "island_fixture.h"
#include "named_cases.h"

namespace island_test {
namespace {

using named_cases::CaseName;
using named_cases::PrintTo;

using Words = std::vector<uint16_t>;
using Read = std::pair<uint16_t, uint16_t>;

class IslandPass : public IslandTest {
  protected:
    // Runs one pass; the interrupt (or other wake) is already latched.
    static afe_hal_err Pass() { return afe_hal_get_spi_data_uimg(); }
    // The acknowledge words the pass wrote, or none.
    static std::vector<Words> Acks() { return WritesAt(reg::kStatus); }
    static bool Delivered() { return frame_data_uimg.type_of_afe_data == AFE_HAL_TTW_DATA; }
};

// ---- frames: read and acknowledged, never delivered ----

struct BufferCase {
    std::string name;
    uint16_t status;
    uint16_t buffer;  // read from
    uint16_t ack;
    bool baseline_and_stop;
};

const BufferCase kBuffers[] = {
    {"OnlyA", st::kReadyA, reg::kBufA, st::kReadyA | st::kLna, false},
    {"OnlyB", st::kReadyB | st::kLastA, reg::kBufB, st::kReadyB | st::kLna, false},
    {"BothLastAReadsOlderB", st::kReadyA | st::kReadyB | st::kLastA, reg::kBufB,
     st::kReadyB | st::kLna, false},
    {"BothLastBReadsOlderA", st::kReadyA | st::kReadyB, reg::kBufA, st::kReadyA | st::kLna, false},
    {"ThresholdLastAReadsNewestA", st::kReadyA | st::kReadyB | st::kLastA | st::kThreshold,
     reg::kBufA, st::kReadyA | st::kReadyB | st::kLna | st::kThreshold, true},
    {"ThresholdLastBReadsNewestB", st::kReadyA | st::kReadyB | st::kThreshold, reg::kBufB,
     st::kReadyA | st::kReadyB | st::kLna | st::kThreshold, true},
    {"ThresholdOnlyA", st::kReadyA | st::kThreshold, reg::kBufA,
     st::kReadyA | st::kLna | st::kThreshold, true},
};

class BufferChoice : public IslandPass, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(BufferChoice, ReadsAcknowledgesAndKeepsTheFrame) {
    const BufferCase& c = GetParam();
    const uint32_t id = pAfeCtx->frame_id;
    Interrupt(c.status);
    Clear();
    EXPECT_EQ(Pass(), AFE_HAL_OK);

    std::vector<Read> reads{{reg::kStatus, 1}};
    if (c.baseline_and_stop) reads.push_back({reg::kBufBl, kFrameWords});
    reads.push_back({c.buffer, kFrameWords});
    EXPECT_EQ(Reads(), reads);
    EXPECT_EQ(Acks(), (std::vector<Words>{{c.ack, 0}}));
    EXPECT_EQ(WritesAt(reg::kScanCommand),
              c.baseline_and_stop ? std::vector<Words>{{0}} : std::vector<Words>{});
    EXPECT_EQ(pAfeCtx->frame_id, id + 1);
    EXPECT_EQ(pAfeCtx->frame.frame_type, ZRK_HYBRID);
    EXPECT_FALSE(Delivered());
    EXPECT_EQ(Taken().AUEDataType, 0);
    EXPECT_EQ(logged("[HAL_UIMG] : Not supported in uImage", 3), 2u);
    EXPECT_EQ(WritesAt(reg::kKordCommand).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Island, BufferChoice, ::testing::ValuesIn(kBuffers), CaseName<BufferCase>);

TEST_F(IslandPass, StandaloneSelectorChoosesBetweenNewestAndOlder) {
    const irq_param m = Zrk20sIrqMap();
    const uint16_t both_last_a = st::kReadyA | st::kReadyB | st::kLastA;
    struct Case {
        uint16_t status;
        bool newest;
        int result;
        uint16_t address, ack;
    } cases[] = {
        {both_last_a, true, 0, reg::kBufA, st::kReadyA | st::kReadyB},
        {both_last_a, false, 0, reg::kBufB, st::kReadyB},
        {st::kReadyB, true, 0, reg::kBufB, st::kReadyB},
        {st::kLastA | st::kLna, true, -1, 0x7777, 0x7777},
    };
    for (const Case& c : cases) {
        uint16_t address = 0x7777;
        uint16_t clear[2] = {0x7777, 0};
        EXPECT_EQ(select_buffer_uimg(&address, clear, &m, c.status, c.newest), c.result);
        EXPECT_EQ(address, c.address) << std::hex << c.status;
        EXPECT_EQ(clear[0], c.ack) << std::hex << c.status;
    }
}

// ---- statuses the island path refuses ----

struct RefusedCase {
    std::string name;
    uint16_t status;
    uint16_t kord_status;
    int handler;  // the result the pass reports in its log
    const char* why;
};

const RefusedCase kRefused[] = {
    {"NoReadyBit", st::kLna, 0, -4,
     "[HAL_UIMG] : select_buffer_uimg: IRQ: frame ready not detected, unexpected status 0x0004"},
    {"ErrorBit", st::kError | st::kReadyA, 0, -4,
     "[HAL_UIMG] : parse_irq_status(): Invalid IRQ status [0x110]"},
    {"KordIdleStatus", st::kKord, kord::kIdleTouch, -4,
     "[HAL_UIMG] : parse_irq_status(): Invalid KORD status [IDLE]"},
    {"KordUnknownStatus", st::kKord, 0xDEED, -4,
     "[HAL_UIMG] : parse_irq_status(): Invalid KORD status [0x600a] => 0xdeed (was expecting "
     "0xf1fa)"},
};

class Refused : public IslandPass, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, AcknowledgesEverythingAndDeliversNothing) {
    const RefusedCase& c = GetParam();
    const uint32_t id = pAfeCtx->frame_id;
    sim().poke(reg::kKordStatus, c.kord_status);
    Interrupt(c.status);
    Clear();
    EXPECT_EQ(Pass(), AFE_HAL_OK);
    EXPECT_EQ(logged(c.why, 3), 1u);
    const std::string err = "[HAL_UIMG] : ERROR Detected (" + std::to_string(c.handler) + ")";
    EXPECT_EQ(logged(err.c_str(), 3), 1u);
    EXPECT_EQ(Acks(), (std::vector<Words>{{0xFFFF, 0}}));
    for (const Read& r : Reads())
        EXPECT_TRUE(r.first == reg::kStatus || r.first == reg::kKordStatus) << std::hex << r.first;
    EXPECT_EQ(pAfeCtx->frame_id, id);
    EXPECT_FALSE(Delivered());
    EXPECT_EQ(WritesAt(reg::kKordCommand).size(), 0u);
    EXPECT_EQ(g_param.state, AFE_HAL_STATE_KORD_TTW);
}

INSTANTIATE_TEST_SUITE_P(Island, Refused, ::testing::ValuesIn(kRefused), CaseName<RefusedCase>);

TEST_F(IslandPass, ControllerResetLeavesTheIslandForAReinitialisation) {
    Interrupt(st::kReset | st::kReadyA);
    Clear();
    EXPECT_EQ(Pass(), AFE_HAL_OK);
    EXPECT_EQ(logged("[HAL_UIMG] : RESET Detected", 3), 2u);   // parser, then the pass
    EXPECT_EQ(logged("[HAL_UIMG] : REINIT Detected", 3), 4u);  // handler, event, log, pass
    EXPECT_EQ(logged("[HAL_UIMG] : ERROR Detected (-3)", 3), 1u);
    EXPECT_EQ(Acks(), (std::vector<Words>{{0xFFFF, 0}}));
    EXPECT_EQ(g_param.state, AFE_HAL_STATE_BEFINIT);
    // The next pass is the big-image one, which brings the controller back.
    EXPECT_FALSE(zrk_ctx_in_uimg(pAfeCtx));
    EXPECT_FALSE(Delivered());
}

// The plain accessors answer the platform's code, never a negative one: a
// lost status read must still be seen, or the status buffer's old contents
// would be parsed (here: a double tap that never reached the host).
TEST_F(IslandPass, FailedStatusReadIsDetected) {
    sim().poke(reg::kKordStatus, kord::kDoubleTap);
    Interrupt(st::kKord);
    Clear();
    kdv_hook_fail_method("/dev/spi", SPI_M_FULL_DUPLEX, 5, 1);
    EXPECT_EQ(Pass(), AFE_HAL_OK);
    EXPECT_EQ(logged("[HAL_UIMG] : IRQ Status Read Failed (3)", 3), 1u);
    EXPECT_EQ(logged("[HAL_UIMG] : ERROR Detected (-1)", 3), 1u);
    EXPECT_EQ(Acks().size(), 0u) << "nothing is acknowledged";
    EXPECT_EQ(WritesAt(reg::kKordCommand).size(), 0u);
    EXPECT_FALSE(Delivered());
    EXPECT_EQ(pAfeCtx->spi_event_code & (SPI_EVENT_KORD_IRQ | SPI_EVENT_FRAME_IRQ), 0u);

    // The next interrupt is read again and handled.
    Interrupt(st::kKord);
    Clear();
    EXPECT_EQ(Pass(), AFE_HAL_OK);
    EXPECT_TRUE(Delivered());
    EXPECT_EQ(Taken().AUEDataType, 32);
}

TEST_F(IslandPass, FailedAcknowledgeIsLoggedAndThePassGoesOn) {
    sim().poke(reg::kKordStatus, kord::kDoubleTap);
    Interrupt(st::kKord);
    Clear();
    // Status and Kord status reads pass; the acknowledge is the next transfer.
    sim().set_model(std::make_shared<FailAfterRead>(reg::kKordStatus));
    EXPECT_EQ(Pass(), AFE_HAL_OK);
    EXPECT_EQ(logged("[HAL_UIMG] : IRQ Status Write Failed (3)", 3), 1u);
    EXPECT_EQ(WritesAt(reg::kKordCommand), (std::vector<Words>{{kord::kContinue}}));
    EXPECT_TRUE(Delivered());
}

// ---- the Kord's reports ----

TEST_F(IslandPass, DoubleTapReachesTheIslandEntryWithTheContinueWord) {
    sim().poke(reg::kKordStatus, kord::kDoubleTap);
    Interrupt(st::kKord);
    Clear();
    const uint32_t id = pAfeCtx->frame_id;
    EXPECT_EQ(Pass(), AFE_HAL_OK);
    EXPECT_EQ(logged("[HAL_UIMG] : DOUBLE_TAP Detected", 2), 1u);
    EXPECT_EQ(Acks(), (std::vector<Words>{{st::kKord, 0}}));
    // Only the continue command: no mailbox initialisation, no restart.
    EXPECT_EQ(WritesAt(reg::kKordCommand), (std::vector<Words>{{kord::kContinue}}));
    EXPECT_EQ(WritesAt(reg::kCpuCtrl).size(), 0u);
    EXPECT_EQ(WritesAt(reg::kMailbox).size(), 0u);
    EXPECT_EQ((std::vector<Read>{{reg::kStatus, 1}, {reg::kKordStatus, 1}}), Reads());
    EXPECT_TRUE(Delivered());
    EXPECT_EQ(frame_data_uimg.bUseOffset, 1);
    EXPECT_EQ(frame_data_uimg.baseline, nullptr);
    EXPECT_EQ(Taken().AUEDataType, 32);
    EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, 0) << "taken over and cleared";
    EXPECT_EQ(pAfeCtx->frame_id, id) << "no frame was read";
}

TEST_F(IslandPass, GestureDeliversTheFeedsStrokes) {
    PostFeed({0xF001, 320, 1280, 0x8000, 640, 2560, 0xC001});
    sim().poke(reg::kKordStatus, kord::kGesture);
    Interrupt(st::kKord);
    Clear();
    EXPECT_EQ(Pass(), AFE_HAL_OK);
    EXPECT_EQ(Acks(), (std::vector<Words>{{st::kKord, 0}}));
    EXPECT_EQ(WritesAt(reg::kKordCommand), (std::vector<Words>{{kord::kContinue}}));
    EXPECT_TRUE(Delivered());
    EXPECT_EQ(Taken().AUEDataType, 64);
    EXPECT_EQ(Taken().NoOfStrokes, 2);
    EXPECT_EQ(TakenStrokes(), (Words{1, 1}));
    EXPECT_EQ(TakenPoints(4), (Words{360, 320, 720, 640}));
    EXPECT_EQ(Taken().TTWerr, 0xF001u);
}

TEST_F(IslandPass, GestureWithScreenOptions) {
    struct Case {
        bool flip_y, swap;
        Words points;
    } cases[] = {{true, false, {360, 960, 720, 640}}, {false, true, {320, 360, 640, 720}}};
    for (const Case& c : cases) {
        pAfeCtx->AUEInfo.sensorFlipY = c.flip_y;
        pAfeCtx->AUEInfo.coordSwapXY = c.swap;
        ForgetTaken();
        PostFeed({0xF001, 320, 1280, 0x8000, 640, 2560, 0xC001});
        sim().poke(reg::kKordStatus, kord::kGesture);
        Interrupt(st::kKord);
        EXPECT_EQ(Pass(), AFE_HAL_OK);
        EXPECT_EQ(TakenPoints(4), c.points);
    }
}

// A feed that could not be read holds the previous gesture: the Kord goes
// on scanning, but nothing is handed to the framework.
TEST_F(IslandPass, GestureWhoseFeedCannotBeReadIsNotDelivered) {
    PostFeed({0xF001, 320, 1280, 0x8000, 640, 2560, 0xC001});
    sim().poke(reg::kKordStatus, kord::kGesture);
    Interrupt(st::kKord);
    ASSERT_EQ(Pass(), AFE_HAL_OK);
    ASSERT_TRUE(Delivered());
    ForgetTaken();

    PostFeed({0xF001, 100, 100, 0x8000});
    Interrupt(st::kKord);
    Clear();
    sim().set_model(std::make_shared<FailAfterRead>(reg::kFeedSize));
    EXPECT_EQ(Pass(), AFE_HAL_OK);
    EXPECT_EQ(logged("[HAL_UIMG] : Gesture Feed Read Failed (3)", 3), 1u);
    EXPECT_EQ(logged("[HAL_UIMG] : ERROR Detected (-4)", 3), 1u);
    EXPECT_EQ(WritesAt(reg::kKordCommand), (std::vector<Words>{{kord::kContinue}}));
    EXPECT_EQ(Acks(), (std::vector<Words>{{st::kKord, 0}}));
    EXPECT_FALSE(Delivered());
    EXPECT_EQ(Taken().AUEDataType, 0);
    EXPECT_EQ(pAfeCtx->AUEInfo.AUEDataType, 0);
}

// A frame and a Kord report taken before one event step: the report goes
// first and the frame's record waits. The next frame read over it takes
// over its number (the numbers run on without a gap), and says so.
TEST_F(IslandPass, FrameReadOverOneWaitingBehindAReportKeepsItsNumber) {
    const uint32_t id = pAfeCtx->frame_id;
    Interrupt(st::kReadyA);
    ASSERT_EQ(zrk_irq_handler_uimg(pAfeCtx, 0), 0);
    ASSERT_EQ(pAfeCtx->frame.frame_id, id);
    sim().poke(reg::kKordStatus, kord::kDoubleTap);
    Interrupt(st::kKord);
    ASSERT_EQ(Pass(), AFE_HAL_OK);
    ASSERT_TRUE(Delivered());
    ASSERT_NE(pAfeCtx->spi_event_code & SPI_EVENT_FRAME_IRQ, 0u) << "the frame still waits";

    const std::string replaced =
        "[HAL_UIMG] : frame " + std::to_string(id) + " replaced before it was handed over";
    Interrupt(st::kReadyB | st::kLastA);
    Clear();
    EXPECT_EQ(Pass(), AFE_HAL_OK);
    EXPECT_EQ(pAfeCtx->frame.frame_id, id);
    EXPECT_EQ(pAfeCtx->frame_id, id + 1);
    EXPECT_EQ(logged(replaced.c_str(), 3), 1u);
    EXPECT_EQ(pAfeCtx->spi_event_code & SPI_EVENT_FRAME_IRQ, 0u);

    // Handed over in turn: the next one takes the next number, quietly.
    Interrupt(st::kReadyA);
    Clear();
    EXPECT_EQ(Pass(), AFE_HAL_OK);
    EXPECT_EQ(pAfeCtx->frame.frame_id, id + 1);
    EXPECT_EQ(pAfeCtx->frame_id, id + 2);
    EXPECT_EQ(logged("replaced before it was handed over"), 0u);
}

// ---- what woke the pass ----

TEST_F(IslandPass, TimerExpiryEndsThePassWithoutTimeoutHandling) {
    touch_drv_hook_timer_expire(0);
    Clear();
    EXPECT_EQ(Pass(), AFE_HAL_EIO);
    EXPECT_EQ(logged("[HAL_UIMG] : TIMEOUT Detected", 3), 1u);
    EXPECT_EQ(Reads().size(), 0u);
    EXPECT_EQ(g_param.state, AFE_HAL_STATE_KORD_TTW);
}

TEST_F(IslandPass, ReleasedWaitEndsThePassQuietly) {
    touch_irq_stop();
    Clear();
    EXPECT_EQ(Pass(), AFE_HAL_EOTHER);
    EXPECT_EQ(Reads().size(), 0u);
    EXPECT_EQ(logged("[HAL_UIMG]"), 0u);
}

TEST_F(IslandPass, WrongStateIsLoggedAndThePassCarriesOn) {
    g_param.state = AFE_HAL_STATE_STANDBY;
    sim().poke(reg::kKordStatus, kord::kDoubleTap);
    Interrupt(st::kKord);
    Clear();
    EXPECT_EQ(Pass(), AFE_HAL_OK);
    const std::string text = "[HAL_UIMG] : get_spi_data(): Invalid HAL State [" +
                             std::to_string(static_cast<int>(AFE_HAL_STATE_STANDBY)) + "]";
    EXPECT_EQ(logged(text.c_str(), 3), 1u);
    EXPECT_TRUE(Delivered());
    g_param.state = AFE_HAL_STATE_KORD_TTW;
}

}  // namespace
}  // namespace island_test
