// The simulated ZRK20H as the driver sees it: through the register protocol,
// the reset GPIO and the interrupt pin of the platform stand-in.
#include <atomic>
#include <thread>

#include "chipbus_fixture.h"
#include "controller/panel_scene.h"
#include "controller/zrk20h_kord_sim.h"
#include "zrkguard/zrk_guard_values.h"

namespace chipbus {
namespace {

TEST_F(ChipBus, ResetGivesDefaultsStatusResetAndAnIdWarmUp) {
    model_->set_id_warmup(3);
    ASSERT_EQ(chip_write_word(z::kRegFrameControl, 0x1234), 0);
    ASSERT_EQ(chip_write_word(z::kRegIrqEnable, 0), 0);
    pulse_reset();

    EXPECT_EQ(sim().peek(0x6010), 0);
    EXPECT_EQ(read1(z::kRegStatus), z::kStatusReset);
    // The reset bit asserts the line whatever the interrupt enable holds.
    EXPECT_EQ(read1(z::kRegIrqEnable), 0);
    EXPECT_EQ(line_level(), 0);
    // The ID reads 0 while the chip warms up, then 0xC1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read1(z::kRegProductId), 0) << i;
    EXPECT_EQ(read1(z::kRegProductId), z::kProductId);
    EXPECT_EQ(read1(z::kRegProductId), z::kProductId);

    // A second reset starts the warm-up again; a soft reset does the same.
    pulse_reset();
    EXPECT_EQ(read1(z::kRegProductId), 0);
    ASSERT_EQ(chip_write_word(z::kRegStatus, z::kStatusReset), 0);
    EXPECT_EQ(line_level(), 1);
    ASSERT_EQ(chip_write_word(z::kRegSoftReset, z::kSoftResetValue), 0);
    EXPECT_EQ(model_->soft_reset_count(), 1u);
    EXPECT_EQ(read1(z::kRegStatus), z::kStatusReset);
    EXPECT_EQ(read1(z::kRegProductId), 0);
    EXPECT_EQ(line_level(), 0);

    // Held in reset the chip answers nothing and leaves the line alone.
    ASSERT_EQ(touch_gpio_set(kResetGpio, hw_.sResetCfg.Active, 0), RET_TS_PLATFORM_OK);
    EXPECT_EQ(line_level(), 1);
    uint16_t v = 0xAAAA;
    EXPECT_EQ(chip_read(z::kRegStatus, &v, 1), 0);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(touch_gpio_set(kResetGpio, hw_.sResetCfg.Active, 1), RET_TS_PLATFORM_OK);
}

TEST_F(ChipBus, BadOrMissingIdFaults) {
    model_->set_id_warmup(sim::Zrk20hModel::kForever);
    pulse_reset();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(read1(z::kRegProductId), 0);
    model_->set_id_warmup(0);
    model_->set_product_id(0x00B7);
    EXPECT_EQ(read1(z::kRegProductId), 0x00B7);
    EXPECT_EQ(model_->id_reads(), 21u);
}

TEST_F(ChipBus, StatusIsWriteOneToClearAndKeepsLastBufferA) {
    ASSERT_EQ(chip_write_word(z::kRegStatus, 0xFFFF), 0);
    model_->raise_status(sim(), z::kStatusReadyA | z::kStatusLastBufA | z::kStatusThreshold);
    ASSERT_EQ(chip_write_word(z::kRegStatus, z::kStatusReadyA), 0);
    EXPECT_EQ(read1(z::kRegStatus), z::kStatusLastBufA | z::kStatusThreshold);
    // The handler's {clear, 0} to 0x6001/0x6002 clears every pending bit.
    uint16_t ack[2] = {0xFFFF, 0};
    ASSERT_EQ(chip_write(z::kRegStatus, ack, 2), 0);
    EXPECT_EQ(read1(z::kRegStatus), z::kStatusLastBufA);
    // Writing 0 clears nothing.
    model_->raise_status(sim(), z::kStatusReadyB);
    ASSERT_EQ(chip_write_word(z::kRegStatus, 0), 0);
    EXPECT_EQ(read1(z::kRegStatus), z::kStatusLastBufA | z::kStatusReadyB);
}

TEST_F(ChipBus, InterruptEnableGatesStatusOntoTheLine) {
    struct Case {
        uint16_t status;
        uint16_t enable;
        uint8_t level;  // 0 asserted
    };
    const Case cases[] = {
        {z::kStatusReadyA, 0, 1},
        {z::kStatusReadyA, z::kIrqEnFrame, 0},
        {z::kStatusReadyB, z::kIrqEnFrame, 0},
        {z::kStatusThreshold, z::kIrqEnFrame, 0},
        {z::kStatusLna, z::kIrqEnFrame, 0},
        {z::kStatusReadyA, z::kIrqEnMcu, 1},
        {z::kStatusMcu, z::kIrqEnFrame, 1},
        {z::kStatusMcu, z::kIrqEnMcu, 0},
        {0x0080, z::kIrqEnFrame, 0},  // an error bit
        {z::kStatusLastBufA, z::kIrqEnFrame | z::kIrqEnMcu, 1},
        {z::kStatusReset, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "status 0x" << c.status << " enable 0x" << c.enable);
        ASSERT_EQ(chip_write_word(z::kRegIrqEnable, 0), 0);
        ASSERT_EQ(chip_write_word(z::kRegStatus, 0xFFFF), 0);
        model_->raise_status(sim(), c.status);
        ASSERT_EQ(chip_write_word(z::kRegIrqEnable, c.enable), 0);
        EXPECT_EQ(line_level(), c.level);
        // Acknowledging releases the line again.
        ASSERT_EQ(chip_write_word(z::kRegStatus, 0xFFFF), 0);
        EXPECT_EQ(line_level(), 1);
    }
    // A stuck line stays low whatever the status says.
    model_->set_line_stuck(sim(), true);
    EXPECT_EQ(line_level(), 0);
    model_->set_line_stuck(sim(), false);
    EXPECT_EQ(line_level(), 1);
}

TEST_F(ChipBus, AnalogRegistersThroughTheIndirectPort) {
    // Write: address to 0x601F, data to 0x6020.
    ASSERT_EQ(chip_write_word(z::kRegAnalogAddr, 0x0034), 0);
    ASSERT_EQ(chip_write_word(z::kRegAnalogWrite, 0x1806), 0);
    EXPECT_EQ(model_->analog_peek(0x34), 0x1806);
    // Read: address with bit 15 to 0x601F, data from 0x6021.
    model_->analog_poke(0x39, 0x0403);
    ASSERT_EQ(chip_write_word(z::kRegAnalogAddr, 0x8039), 0);
    EXPECT_EQ(read1(z::kRegAnalogRead), 0x0403);
    ASSERT_EQ(chip_write_word(z::kRegAnalogAddr, 0x8034), 0);
    EXPECT_EQ(read1(z::kRegAnalogRead), 0x1806);
    // 0x100 reaches every receiver's mutual LNA register.
    ASSERT_EQ(chip_write_word(z::kRegAnalogAddr, z::kAnalogBroadcast), 0);
    ASSERT_EQ(chip_write_word(z::kRegAnalogWrite, 0x03FF), 0);
    for (unsigned i = 0; i < 32; ++i)
        EXPECT_EQ(model_->analog_peek(z::analog_rx_base(i)), 0x03FF) << i;
    EXPECT_EQ(z::analog_rx_base(0), 0x04);
    EXPECT_EQ(z::analog_rx_base(31), 0xE0);
    EXPECT_EQ(model_->analog_peek(z::analog_rx_base(5) + 1), 0);
}

TEST_F(ChipBus, UnlockNeedsTheFourWordsInOrder) {
    uint16_t wrong[4] = {ZRK_ACS_UNLOCK_WORD1, ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD2,
                         ZRK_ACS_UNLOCK_WORD3};
    for (uint16_t w : wrong) ASSERT_EQ(chip_write_word(ZRK20H_ACS_UNLOCK_ADDR, w), 0);
    EXPECT_FALSE(model_->unlocked());
    for (uint16_t w :
         {ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD1, ZRK_ACS_UNLOCK_WORD2, ZRK_ACS_UNLOCK_WORD3})
        ASSERT_EQ(chip_write_word(ZRK20H_ACS_UNLOCK_ADDR, w), 0);
    EXPECT_TRUE(model_->unlocked());
    EXPECT_EQ(model_->unlock_count(), 1u);
    pulse_reset();
    EXPECT_FALSE(model_->unlocked());
}

// Bus steps of the two calibrations and of a Kord start, as the driver
// issues them; a case leaves one out.
void write_analog(uint16_t addr, uint16_t value) {
    ASSERT_EQ(chip_write_word(z::kRegAnalogAddr, addr), 0);
    ASSERT_EQ(chip_write_word(z::kRegAnalogWrite, value), 0);
}

enum class DcoStep { kNone, kClearDdic, kReset, kBias, kSysCtl, kArm };

// One oscillator measurement at divider `code`, without `skip`.
void dco_sequence(uint16_t code, DcoStep skip = DcoStep::kNone) {
    if (skip != DcoStep::kClearDdic) {
        ASSERT_EQ(chip_write_word(z::kRegDdic, 0), 0);
    }
    if (skip != DcoStep::kReset) {
        ASSERT_EQ(chip_write_word(z::kRegSoftReset, z::kSoftResetValue), 0);
        ASSERT_EQ(chip_write_word(z::kRegStatus, z::kStatusReset), 0);
    }
    if (skip != DcoStep::kBias) write_analog(z::kAnalogBiasCfg, z::kBiasDco);
    if (skip != DcoStep::kSysCtl) {
        ASSERT_EQ(chip_write_word(z::kRegSoftReset, z::kSysCtlDco), 0);
    }
    ASSERT_EQ(chip_write_word(z::kRegMutDco, static_cast<uint16_t>((code << 3) & 0x0FF8)), 0);
    if (skip != DcoStep::kArm) {
        ASSERT_EQ(chip_write_word(z::kRegSysCtl, z::kDcoArm), 0);
    }
    ASSERT_EQ(chip_write_word(z::kRegSysCtl, z::kDcoStart), 0);
}

enum class RxCalStep { kNone, kFrequency, kCycles, kFrameControl };

constexpr uint16_t kRxCalDco = 0x0FF8;  // N 511, M 0: the 4 MHz start point
constexpr uint16_t kRxCalCycles = 32;   // one cycle
constexpr uint16_t kRxCalCorStep = static_cast<uint16_t>(z::kCorStepDividend / kRxCalCycles);

void rxcal_sequence(RxCalStep skip = RxCalStep::kNone) {
    if (skip != RxCalStep::kFrequency) {
        uint16_t dco[z::kMutDcoWords] = {kRxCalDco, kRxCalDco, kRxCalDco};
        ASSERT_EQ(chip_write(z::kRegMutDco, dco, z::kMutDcoWords), 0);
    }
    if (skip != RxCalStep::kCycles) {
        ASSERT_EQ(chip_write_word(z::kRegMcCycles, kRxCalCycles), 0);
        ASSERT_EQ(chip_write_word(z::kRegMcCorStep, kRxCalCorStep), 0);
    }
    if (skip != RxCalStep::kFrameControl) {
        ASSERT_EQ(chip_write_word(z::kRegFrameControl, 0), 0);
    }
    ASSERT_EQ(chip_write_word(z::kRegSysCtl, z::kRxCalStart), 0);
}

// Reads of 0x601D until `busy` clears; `limit` when it never does.
int polls_until_clear(uint16_t busy, int limit) {
    int polls = 0;
    uint16_t v = busy;
    while (polls < limit) {
        EXPECT_EQ(chip_read(z::kRegSysCtl, &v, 1), 0);
        if ((v & busy) == 0) break;
        ++polls;
    }
    return polls;
}

constexpr uint16_t kDcoBusyBit = 0x0001;
constexpr uint16_t kRxCalBusyBit = 0x0002;
constexpr int kDcoPollLimit = 100;  // what the driver allows
constexpr int kRxCalPollLimit = 5;

TEST_F(ChipBus, CalibrationRespondersAndTheirFaults) {
    // DCO: divider N in 0x6019, start, poll bit 0 of 0x601D, count in 0x603A.
    model_->set_dco_busy_polls(3);
    model_->set_dco_curve(0x100, 2);
    dco_sequence(511);
    EXPECT_EQ(polls_until_clear(kDcoBusyBit, 10), 3);
    EXPECT_EQ(read1(z::kRegDcoResult), 0x100 + 2 * 511);
    // Stuck busy: never clears.
    model_->set_dco_busy_polls(sim::Zrk20hModel::kForever);
    dco_sequence(0);
    EXPECT_EQ(polls_until_clear(kDcoBusyBit, kDcoPollLimit), kDcoPollLimit);

    // Receiver calibration: bit 1 busy, then 32 result words at 0x6080.
    model_->set_rxcal_busy_polls(1);
    rxcal_sequence();
    EXPECT_EQ(polls_until_clear(kRxCalBusyBit, kRxCalPollLimit), 1);
    uint16_t cal[z::kRxCalWords] = {};
    ASSERT_EQ(chip_read(z::kRegRxCalResult, cal, z::kRxCalWords), 0);
    EXPECT_NE(cal[0], 0);
    EXPECT_NE(cal[31], 0);
    EXPECT_EQ(model_->calibration_refusals(), 0u) << model_->last_refusal();

    // Display-driver rate: bits 2-3 follow the request after the lag.
    model_->set_ddic_lag(2);
    ASSERT_EQ(chip_write_word(z::kRegDdic, 0x0001), 0);
    EXPECT_EQ(read1(z::kRegDdic) & 0xC, 0);
    EXPECT_EQ(read1(z::kRegDdic) & 0xC, 0);
    EXPECT_EQ(read1(z::kRegDdic), 0x0005);
    model_->set_ddic_lag(sim::Zrk20hModel::kForever);
    ASSERT_EQ(chip_write_word(z::kRegDdic, 0x0002), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(read1(z::kRegDdic) & 0xC, 0x4);
    // The soft reset leaves the display-driver control alone; the pin clears it.
    ASSERT_EQ(chip_write_word(z::kRegSoftReset, z::kSoftResetValue), 0);
    EXPECT_EQ(read1(z::kRegDdic) & 0x3, 0x2);
    pulse_reset();
    EXPECT_EQ(read1(z::kRegDdic), 0);
}

// An oscillator measurement runs only after its whole set-up: with any step
// left out the busy bit never clears and no count comes, so the driver's
// 100 polls run out. The chip starts as a scanning one would be (display
// sync on) and has measured once already, as before the upper limit.
TEST_F(ChipBus, OscillatorMeasurementNeedsItsWholeSetUp) {
    const struct {
        DcoStep skip;
        const char* name;
    } cases[] = {
        {DcoStep::kNone, "full sequence"},         {DcoStep::kClearDdic, "display sync left on"},
        {DcoStep::kReset, "no soft reset"},        {DcoStep::kBias, "no bias for the measurement"},
        {DcoStep::kSysCtl, "no 0x0607 in 0x6037"}, {DcoStep::kArm, "not armed with 0x4E00"},
    };
    model_->set_dco_busy_polls(2);
    model_->set_dco_curve(0x180, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pulse_reset();
        ASSERT_EQ(chip_write_word(z::kRegDdic, 0x0301), 0);
        dco_sequence(0);
        ASSERT_EQ(polls_until_clear(kDcoBusyBit, kDcoPollLimit), 2) << model_->last_refusal();
        ASSERT_EQ(read1(z::kRegDcoResult), 0x180);
        const uint32_t refused = model_->calibration_refusals();
        // The measurement of the upper limit restores the display word
        // after the first one, as the driver does.
        ASSERT_EQ(chip_write_word(z::kRegDdic, 0x0301), 0);
        dco_sequence(511, c.skip);
        if (c.skip == DcoStep::kNone) {
            EXPECT_EQ(polls_until_clear(kDcoBusyBit, kDcoPollLimit), 2) << model_->last_refusal();
            EXPECT_EQ(read1(z::kRegDcoResult), 0x180 + 2 * 511);
            EXPECT_EQ(model_->calibration_refusals(), refused);
        } else {
            EXPECT_EQ(polls_until_clear(kDcoBusyBit, kDcoPollLimit), kDcoPollLimit);
            EXPECT_NE(read1(z::kRegDcoResult), 0x180 + 2 * 511);
            EXPECT_EQ(model_->calibration_refusals(), refused + 1);
        }
    }
}

// The receiver calibration likewise needs the start frequency on all three
// oscillator words, one cycle with its correlation step, and no line driven
// (the chip had a frame layout programmed before); else bit 1 stays set past
// the driver's five polls and no result words come.
TEST_F(ChipBus, ReceiverCalibrationNeedsItsWholeSetUp) {
    const struct {
        RxCalStep skip;
        const char* name;
    } cases[] = {
        {RxCalStep::kNone, "full sequence"},
        {RxCalStep::kFrequency, "no start frequency"},
        {RxCalStep::kCycles, "no cycle count"},
        {RxCalStep::kFrameControl, "frame control left on"},
    };
    model_->set_rxcal_busy_polls(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pulse_reset();
        ASSERT_EQ(chip_write_word(z::kRegFrameControl, 0x0410), 0);
        // The two oscillator measurements come first; the last leaves only
        // 0x6019 holding a divider.
        dco_sequence(0);
        dco_sequence(511);
        ASSERT_LT(polls_until_clear(kDcoBusyBit, kDcoPollLimit), kDcoPollLimit);
        ASSERT_EQ(chip_write_word(z::kRegFrameControl, 0x0410), 0);
        const uint32_t refused = model_->calibration_refusals();
        rxcal_sequence(c.skip);
        uint16_t cal[z::kRxCalWords] = {};
        if (c.skip == RxCalStep::kNone) {
            EXPECT_EQ(polls_until_clear(kRxCalBusyBit, kRxCalPollLimit), 1)
                << model_->last_refusal();
            ASSERT_EQ(chip_read(z::kRegRxCalResult, cal, z::kRxCalWords), 0);
            for (uint16_t w : cal) EXPECT_NE(w, 0);
            EXPECT_EQ(model_->calibration_refusals(), refused);
        } else {
            // Well past the driver's five polls.
            EXPECT_EQ(polls_until_clear(kRxCalBusyBit, 4 * kRxCalPollLimit), 4 * kRxCalPollLimit);
            ASSERT_EQ(chip_read(z::kRegRxCalResult, cal, z::kRxCalWords), 0);
            for (uint16_t w : cal) EXPECT_EQ(w, 0);
            EXPECT_EQ(model_->calibration_refusals(), refused + 1);
        }
    }
}

enum class KordStep {
    kNone,
    kImage,
    kOpenWindow,
    kStartMarker,
    kEndMarker,
    kMailboxMarker,
    kCloseWindow
};

// The Kord bring-up of an idle scan: image, parameter block through the
// open window, mailbox marker, window closed, command, CPU on.
void kord_sequence(KordStep skip = KordStep::kNone) {
    if (skip != KordStep::kImage) {
        const std::vector<uint16_t> image = z::kord_image(z::kKindIdle);
        constexpr uint16_t kChunk = 1024;
        for (uint16_t k = 0; k < z::kKordImageWords / kChunk; ++k)
            ASSERT_EQ(chip_write(static_cast<uint16_t>(z::kKordIram + k * kChunk),
                                 const_cast<uint16_t*>(image.data() + k * kChunk), kChunk),
                      0);
    }
    if (skip != KordStep::kOpenWindow) {
        ASSERT_EQ(chip_write_word(ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_PARAM), 0);
    }
    if (skip != KordStep::kStartMarker) {
        ASSERT_EQ(chip_write_word(ZRK20H_KORD_PARAM_START_ADDR, ZRK20H_KORD_PARAM_START_MARKER), 0);
    }
    ASSERT_EQ(chip_write_word(0x0A03, 12), 0);  // drive and sense lines in use
    ASSERT_EQ(chip_write_word(0x0A04, 20), 0);
    if (skip != KordStep::kEndMarker) {
        ASSERT_EQ(chip_write_word(ZRK20H_KORD_PARAM_END_ADDR, ZRK20H_KORD_PARAM_END_MARKER), 0);
    }
    if (skip != KordStep::kMailboxMarker) {
        ASSERT_EQ(chip_write_word(ZRK20H_KORD_MAILBOX_ADDR, ZRK_KORD_MAILBOX_INIT_MARKER), 0);
    }
    if (skip != KordStep::kCloseWindow) {
        ASSERT_EQ(chip_write_word(ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_CLOSED), 0);
    }
    ASSERT_EQ(chip_write_word(z::kRegKordCommand, z::kCmdStartIdle), 0);
    ASSERT_EQ(chip_write_word(z::kRegCpuCtrl, 1), 0);
}

class KordBus : public ChipBus {
  protected:
    void SetUp() override {
        ChipBus::SetUp();
        kord_ = sim::Zrk20hKordModel::attach();
        model_ = kord_;
        // The host hands scanning over: only the microcontroller interrupt.
        ASSERT_EQ(chip_write_word(z::kRegStatus, 0xFFFF), 0);
        ASSERT_EQ(chip_write_word(z::kRegIrqEnable, z::kIrqEnMcu), 0);
    }

    // The Kord as the host sees it after one idle scan with a touch scripted.
    struct Seen {
        uint16_t cpuctrl;
        uint32_t scans;
        uint16_t report;
        uint8_t line;
    };
    Seen scan_once() {
        kord_->script(sim::Zrk20hKordModel::Report::kTouch);
        Seen s{};
        s.cpuctrl = read1(z::kRegCpuCtrl);
        s.scans = kord_->step_kord(sim(), 1);
        s.report = read1(z::kRegKordStatus);
        s.line = line_level();
        return s;
    }

    std::shared_ptr<sim::Zrk20hKordModel> kord_;
};

// The Kord runs only on an image with its parameter block, the mailbox
// marker and the RAM window closed; a start that misses one leaves the CPU
// stopped and silent (no scan, no report, the line high).
TEST_F(KordBus, StartNeedsImageParameterBlockAndMailboxMarker) {
    const struct {
        KordStep skip;
        const char* name;
    } cases[] = {
        {KordStep::kNone, "full sequence"},
        {KordStep::kImage, "no image"},
        {KordStep::kOpenWindow, "block written with the window closed"},
        {KordStep::kStartMarker, "no start marker"},
        {KordStep::kEndMarker, "no end marker"},
        {KordStep::kMailboxMarker, "no mailbox marker"},
        {KordStep::kCloseWindow, "window left open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pulse_reset();
        ASSERT_EQ(chip_write_word(z::kRegStatus, z::kStatusReset), 0);
        ASSERT_EQ(chip_write_word(z::kRegIrqEnable, z::kIrqEnMcu), 0);
        const uint32_t refused = kord_->start_refusals();
        kord_sequence(c.skip);
        const Seen s = scan_once();
        if (c.skip == KordStep::kNone) {
            EXPECT_EQ(s.cpuctrl, 1) << kord_->last_start_refusal();
            EXPECT_EQ(s.scans, 1u);
            EXPECT_EQ(s.report, z::kStatIdleExit);
            EXPECT_EQ(s.line, 0);
            EXPECT_EQ(kord_->start_refusals(), refused);
        } else {
            EXPECT_EQ(s.cpuctrl, 0);
            EXPECT_EQ(s.scans, 0u);
            EXPECT_EQ(s.report, 0);
            EXPECT_EQ(s.line, 1);
            EXPECT_EQ(kord_->start_refusals(), refused + 1);
        }
    }
    // The window keeps Kord memory from stray host writes.
    EXPECT_GT(kord_->window_violations(), 0u);
}

// The firmware takes the mailbox marker as it starts: a restart needs the
// parameters handed over again.
TEST_F(KordBus, EveryStartNeedsAFreshMailboxMarker) {
    kord_sequence();
    EXPECT_EQ(read1(z::kRegCpuCtrl), 1);
    EXPECT_EQ(sim().peek(ZRK20H_KORD_MAILBOX_ADDR), 0);
    ASSERT_EQ(chip_write_word(z::kRegCpuCtrl, 0), 0);
    EXPECT_EQ(read1(z::kRegCpuCtrl), 0);
    // CPU on again, nothing handed over.
    ASSERT_EQ(chip_write_word(z::kRegCpuCtrl, 1), 0);
    EXPECT_EQ(read1(z::kRegCpuCtrl), 0);
    EXPECT_EQ(kord_->step_kord(sim(), 1), 0u);
    // Image and block are still there; the marker alone is missing.
    ASSERT_EQ(chip_write_word(ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_PARAM), 0);
    ASSERT_EQ(chip_write_word(ZRK20H_KORD_MAILBOX_ADDR, ZRK_KORD_MAILBOX_INIT_MARKER), 0);
    ASSERT_EQ(chip_write_word(ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_CLOSED), 0);
    ASSERT_EQ(chip_write_word(z::kRegCpuCtrl, 1), 0);
    EXPECT_EQ(read1(z::kRegCpuCtrl), 1);
    EXPECT_EQ(kord_->role(), sim::Zrk20hKordModel::Role::kIdle);
}

// With a panel scene watched, the idle scan wakes the host when a contact's
// signal reaches the mutual idle threshold: the scene's frame in the buffer
// with its ready bit, 0xF1FA with the MCU bit, the line low. The baseline
// the host gave stays; an untouched panel, or a contact below the
// threshold, leaves the Kord scanning quietly.
TEST_F(KordBus, IdleScanWakesOnASceneContact) {
    const struct {
        double amplitude;  // 0: no contact
        int16_t pthd;
        bool wakes;
    } cases[] = {
        {0, 80, false}, {60, 80, false}, {80, 80, true}, {900, 80, true}, {5, 0, true},
    };
    auto scene = std::make_shared<sim::PanelScene>(4, 6, 3);
    // Frame words of the encoder: the node count, so the host can find them.
    kord_->watch_scene(
        scene,
        [](const sim::PanelImage& im) {
            std::vector<uint16_t> raw(im.mutual.size());
            for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint16_t>(im.mutual[i]);
            return raw;
        },
        [] { return uint64_t{1000}; });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "amplitude " << c.amplitude << " pthd " << c.pthd);
        pulse_reset();
        ASSERT_EQ(chip_write_word(z::kRegStatus, z::kStatusReset), 0);
        ASSERT_EQ(chip_write_word(z::kRegIrqEnable, z::kIrqEnMcu), 0);
        // A 4 x 6 frame: four drive lines, six sense lines.
        ASSERT_EQ(chip_write_word(z::kRegFrameControl, 4), 0);
        ASSERT_EQ(chip_write_word(z::kRegYcfg0, 0x003F), 0);
        ASSERT_EQ(chip_write_word(z::kRegMutIdlePthd, static_cast<uint16_t>(c.pthd)), 0);
        // The host's baseline, through its window.
        ASSERT_EQ(chip_write_word(ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_BASELINE), 0);
        ASSERT_EQ(chip_write_word(z::kMemBaseline, 0x0777), 0);
        ASSERT_EQ(chip_write_word(ZRK20H_KORD_RAM_ACCESS_ADDR, ZRK20H_KORD_RAM_ACCESS_CLOSED), 0);
        scene->clear_contacts();
        kord_sequence();
        ASSERT_EQ(read1(z::kRegCpuCtrl), 1);
        // Quiet while nobody touches.
        EXPECT_EQ(kord_->step_kord(sim(), 3), 3u);
        EXPECT_EQ(line_level(), 1);
        if (c.amplitude > 0) {
            sim::Contact finger;
            finger.path = {{0, 1.0, 2.0}};
            finger.amplitude = c.amplitude;
            finger.sigma = 0.5;
            scene->add_contact(finger);
        }
        const uint32_t ran = kord_->step_kord(sim(), 5);
        if (!c.wakes) {
            EXPECT_EQ(ran, 5u);
            EXPECT_EQ(line_level(), 1);
            EXPECT_EQ(read1(z::kRegKordStatus), 0);
            EXPECT_EQ(kord_->role(), sim::Zrk20hKordModel::Role::kIdle);
            continue;
        }
        // The first scan with the contact reports and ends the idle scan.
        EXPECT_EQ(ran, 1u);
        EXPECT_EQ(line_level(), 0);
        EXPECT_EQ(read1(z::kRegKordStatus), z::kStatIdleExit);
        const uint16_t status = read1(z::kRegStatus);
        EXPECT_EQ(status & (z::kStatusMcu | z::kStatusReadyA), z::kStatusMcu | z::kStatusReadyA);
        // The touched node (row 1, column 2) stands out in buffer A.
        uint16_t frame[24] = {};
        ASSERT_EQ(chip_read(z::kDefaultBufferA, frame, 24), 0);
        const int16_t base = static_cast<int16_t>(frame[0]);
        EXPECT_GE(static_cast<int16_t>(frame[1 * 6 + 2]) - base, c.amplitude - 50);
        EXPECT_EQ(read1(z::kMemBaseline), 0x0777);
        EXPECT_EQ(kord_->role(), sim::Zrk20hKordModel::Role::kNone);
    }
}

TEST_F(ChipBus, FaultHooksAreSafeWhileTheBusIsBusy) {
    // One thread talks to the chip (as the driver's SPI thread would) while
    // the test thread injects status and line faults.
    ASSERT_EQ(chip_write_word(z::kRegStatus, 0xFFFF), 0);
    ASSERT_EQ(chip_write_word(z::kRegIrqEnable, z::kIrqEnFrame), 0);
    std::atomic<bool> failed{false};
    std::thread bus([&] {
        for (int i = 0; i < 300; ++i) {
            uint16_t v = 0;
            if (chip_read(z::kRegStatus, &v, 1) != 0) failed = true;
            if (chip_write_word(z::kRegStatus, v) != 0) failed = true;
            if (chip_write_word(z::kRegAnalogAddr, 0x0034) != 0) failed = true;
        }
    });
    for (int i = 0; i < 300; ++i) {
        model_->set_line_stuck(sim(), (i & 1) != 0);
        model_->set_ddic_lag(static_cast<uint32_t>(i % 3));
        (void)model_->analog_peek(0x34);
        (void)model_->unlocked();
    }
    bus.join();
    EXPECT_FALSE(failed);
    model_->set_line_stuck(sim(), false);
}

}  // namespace
}  // namespace chipbus
