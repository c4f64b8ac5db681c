// The simulated ZRK20S and its Kord, driven with raw register traffic from
// the bus side: what a driver would write, and what a real controller
// answers or refuses.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "bus_bytes.h"
#include "controller/panel_scene.h"
#include "controller/sim_controller.h"
#include "controller/zrk20s_kord_sim.h"
#include "controller/zrk_polarity_frames.h"
#include "zrkguard/zrk_guard_values.h"

namespace {

namespace z = sim::zrk20s;
using sim::SimController;
using sim::Zrk20sKordModel;
using sim_bus::get16;
using sim_bus::le;

// The panel size feeds several packed words in bring_up, which bound it: kTx must stay below 64 to
// fit under the receiver field at bit 6, the drive mask holds at most 16 lines in its first word,
// and more than 13 sense lines would run into the 0xE000 bits of the sense mask.
constexpr unsigned kTx = 12;
constexpr unsigned kRx = 8;

// The code of TX line `line` in scan step `step` of a polarity RAM image:
// 8 lines per word, 4 words per step, the last line in the top bits of
// the step's first word.
void set_code(std::vector<uint16_t>& ram, unsigned step, unsigned line, unsigned code) {
    // Lines count down from the top, so the last line gives q = 0 and lands at shift 14 of the
    // step's first word, and the line eight below it gives q = 8, shift 14 of the second word. A
    // line of kTxLines or more would wrap this unsigned subtraction.
    const unsigned q = z::kTxLines - 1 - line;
    const size_t word = step * 4u + q / 8;
    const unsigned shift = 2 * (7 - q % 8);
    // The old two bits are cleared before the new code goes in, so a line can be set again without
    // mixing codes. The code itself is not masked: a value above 3 would spill into the
    // neighbouring line.
    ram[word] = static_cast<uint16_t>((ram[word] & ~(3u << shift)) | (code << shift));
}

class Zrk20sSim : public ::testing::Test {
  protected:
    // The chip is one shared instance, so it is reset before the model is attached; otherwise
    // registers left by an earlier user of the chip could satisfy a check that the test expects to
    // fail.
    void SetUp() override {
        chip.reset_state();
        model = Zrk20sKordModel::attach(chip);
    }
    void TearDown() override { chip.reset_state(); }

    void wr(uint16_t addr, std::initializer_list<uint16_t> words) {
        wr(addr, std::vector<uint16_t>(words));
    }
    // A write frame is the address shifted left with bit 0 clear, the word count, then the
    // payload, sent as little-endian bytes. Address 0x6001 goes out as 0xC002. Several words land
    // on consecutive addresses, which the callers use to fill register pairs in one transfer.
    void wr(uint16_t addr, const std::vector<uint16_t>& words) {
        std::vector<uint16_t> f{static_cast<uint16_t>(addr << 1),
                                static_cast<uint16_t>(words.size())};
        f.insert(f.end(), words.begin(), words.end());
        const std::vector<uint8_t> tx = le(f);
        chip.transfer(tx.data(), nullptr, tx.size());
    }
    // A read sets bit 0 of the shifted address, so 0x6001 goes out as 0xC003, and pads the frame
    // with n zero words to clock the answer in. The reply starts behind the four header bytes,
    // hence word i sits at byte 4 + 2i.
    std::vector<uint16_t> rd(uint16_t addr, uint16_t n) {
        std::vector<uint16_t> f{static_cast<uint16_t>(addr << 1 | 1), n};
        f.resize(2u + n, 0);
        const std::vector<uint8_t> tx = le(f);
        std::vector<uint8_t> rx(tx.size(), 0);
        chip.transfer(tx.data(), rx.data(), tx.size());
        std::vector<uint16_t> out;
        for (uint16_t i = 0; i < n; ++i) out.push_back(get16(rx, 4u + 2u * i));
        return out;
    }
    uint16_t rd1(uint16_t addr) { return rd(addr, 1)[0]; }
    // Analog registers are reached indirectly: the first transfer selects the register, the second
    // carries the value, so the two must stay in this order.
    void analog_wr(uint16_t reg, uint16_t v) {
        wr(z::kRegAnalogAddr, {reg});
        wr(z::kRegAnalogWrite, {v});
    }
    // Bit 15 of the selected address marks a read; the value is then fetched from a separate data
    // register.
    uint16_t analog_rd(uint16_t reg) {
        wr(z::kRegAnalogAddr, {static_cast<uint16_t>(reg | 0x8000)});
        return rd1(z::kRegAnalogRead);
    }
    // The four words go to the same address in four transfers. Sent as one burst they would spread
    // over four consecutive addresses and unlock nothing.
    void unlock() {
        for (uint16_t w : {ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD1, ZRK_ACS_UNLOCK_WORD2,
                           ZRK_ACS_UNLOCK_WORD3})
            wr(ZRK20S_ACS_UNLOCK_ADDR, {w});
    }
    // A pin reset leaves the reset bit pending in the status register, which holds the interrupt
    // line low. It is acknowledged here so that callers start with a clear status.
    void hard_reset() {
        chip.set_reset_pin(false);
        chip.set_reset_pin(true);
        wr(z::kRegStatus, {z::kStatusReset});
    }
    // One oscillator measurement as the driver makes it; the doubled count.
    uint16_t dco(uint16_t n) {
        // Every measurement needs its own reset, and the reset also drops whatever was configured
        // before, so callers must measure first and set up the scan afterwards.
        hard_reset();
        analog_wr(z::kAnalogBiasCfg, z::kBiasDco);
        wr(z::kRegSysCtl, {z::kSysCtlDco});
        // The divider occupies bits 3 to 11: n = 511 gives 0x0FF8, the whole field. Larger values
        // are cut by the mask and wrap round.
        wr(z::kRegDco0, {static_cast<uint16_t>((n << 3) & 0x0FF8)});
        wr(z::kRegAfeCfg, {z::kDcoArm});
        wr(z::kRegAfeCfg, {z::kDcoStart});
        rd1(z::kRegAfeCfg);
        // The register holds half the count, so a limit of 10000 is read as 5000 and doubled here.
        // The result is therefore always even.
        return static_cast<uint16_t>(rd1(z::kRegDcoCount) << 1);
    }
    // Receiver calibration; the word read back from 0x6027.
    uint16_t rxcal() {
        // This pair still holds the divider of the last oscillator measurement. Both words must be
        // zero for the calibration to run; with a leftover value the busy bit never clears.
        wr(z::kRegDco0, {0, 0});
        wr(z::kRegCorCycle, {z::kOneCycle});
        wr(z::kRegCorStep, {0xF800});
        wr(z::kRegAfeCfg, {z::kRxCalStart});
        // Bit 1 of this word is the busy bit: clear means the calibration has finished.
        return rd1(z::kRegAfeCfg);
    }
    // Polarity RAM where step s drives line s alone with + polarity.
    static std::vector<uint16_t> single_drive_ram() {
        // With one line per step and + polarity, row s of a frame is simply line s of the panel,
        // so tests can compare a buffer with the scene image cell by cell without decoding.
        std::vector<uint16_t> ram(z::kPolarityWords, 0);
        for (unsigned s = 0; s < kTx; ++s) set_code(ram, s, s, 2);
        return ram;
    }
    // Every step of a bring-up, in the driver's order; `skip` leaves one out.
    enum Step {
        kNone,
        kDco,
        kRxCal,
        kSysCtlRun,
        kBuffers,
        kSetup,
        kFrequency,
        kMopCtl,
        kDrive,
        kSense
    };
    // Runs the complete host set-up and starts a free-running scan. With a step left out, the
    // final start command is refused and the model names the missing piece in its last refusal.
    // The hard resets inside dco come first because they would wipe any later configuration.
    void bring_up(Step skip = kNone) {
        const uint16_t nmin = dco(0), nmax = dco(511);
        // The two measurements above have already run, so leaving the oscillator step out means
        // resetting once more, which discards them.
        if (skip == kDco) hard_reset();
        EXPECT_LE(nmin, nmax);
        analog_wr(z::kAnalogVoltMc, 0x0009);
        if (skip != kRxCal) {
            EXPECT_EQ(rxcal() & 0x0002, 0);
        }
        rd(z::kRegRxCalResult, z::kRxCalWords);
        // The bias setting used for the oscillator measurement is taken back before scanning.
        analog_wr(z::kAnalogBiasCfg, 0);
        if (skip != kSysCtlRun) wr(z::kRegSysCtl, {z::kSysCtlRun});
        if (skip != kBuffers) wr(z::kRegBufferA, {z::kBufferA, z::kBufferB, z::kBufferBl});
        if (skip != kSetup) {
            wr(z::kRegScanSetup0, {0});
            wr(z::kRegScanSetup1, {z::kScanSetup1Value});
        }
        wr(z::kMemPolarity, single_drive_ram());
        // The drive step count sits in the low bits and the receiver count from bit 6: for 12 by 8
        // this is 0xB000 + 0x200 + 0x0C = 0xB20C.
        if (skip != kMopCtl) wr(z::kRegMopCtl, {static_cast<uint16_t>(0xB000 | kRx << 6 | kTx)});
        wr(z::kRegScanPeriod, {266});
        wr(z::kRegCdc, {0x10});
        // The scan frequency shares its registers with the oscillator divider and must be zero
        // during receiver calibration, so it can be written only after both are done.
        if (skip != kFrequency) wr(z::kRegDco0, {0x0A51, 0x1A51});
        if (skip != kDrive) wr(z::kRegXcfg0, {(1u << kTx) - 1, 0});
        // Eight sense lines give 0x00FF, and with the upper bits set the word is 0xE0FF.
        if (skip != kSense)
            wr(z::kRegYcfg0, {static_cast<uint16_t>(((1u << kRx) - 1) | 0xE000), 0});
        wr(z::kRegIrqEnable, {z::kIrqEnFrame});
        wr(z::kRegScanMode, {1});
        // The start command comes last because the model checks the whole set-up at this write;
        // what is written later does not count.
        wr(z::kRegScanCommand, {z::kScanStart});
    }
    // Shared memory as the driver's Kord set-up leaves it, image loaded.
    void kord_setup(uint16_t kind) {
        wr(z::kKordIram, z::kord_image(kind));
        wr(z::kShmDcoNmin, {20000, 60000});
        wr(z::kShmBufferB, {z::kBufferB});
        wr(z::kShmPolarityFlag, {0});
        wr(ZRK20S_KORD_MAILBOX_ADDR, {ZRK_KORD_MAILBOX_INIT_MARKER});
        // Writing 0 stops a Kord still running from an earlier case, so the next run write is a
        // real start.
        wr(z::kRegCpuCtrl, {0});
    }
    // The start sequence of a command.
    void kord_start(uint16_t command) {
        wr(z::kShmPolarityFlag, {0});
        wr(ZRK20S_KORD_MAILBOX_ADDR, {ZRK_KORD_MAILBOX_INIT_MARKER});
        wr(z::kRegKordCommand, {command});
        wr(z::kRegCpuCtrl, {z::kCpuRun});
    }

    // Every test drives this same instance; the isolation between tests rests on the resets in
    // SetUp and TearDown.
    SimController& chip = SimController::instance();
    std::shared_ptr<Zrk20sKordModel> model;
};

TEST_F(Zrk20sSim, ResetGivesDefaultsAStatusResetAndAnIdWarmUp) {
    // A period other than the default makes it visible that the reset really cleared the register.
    wr(z::kRegScanPeriod, {266});
    chip.set_reset_pin(false);
    EXPECT_EQ(chip.irq_level(), 1) << "held in reset the chip drives nothing";
    chip.set_reset_pin(true);
    EXPECT_EQ(rd1(z::kRegScanPeriod), 0);
    EXPECT_EQ(rd1(z::kRegStatus), z::kStatusReset);
    EXPECT_EQ(rd1(z::kRegIrqEnable), 0);
    EXPECT_EQ(chip.irq_level(), 0) << "the reset bit asserts the line whatever 0x6003 holds";
    // After a reset the first two reads of the ID answer 0 and the third gives the real value, so
    // a driver has to poll. The soft reset below starts this warm-up again.
    EXPECT_EQ(rd1(z::kRegProductId), 0);
    EXPECT_EQ(rd1(z::kRegProductId), 0);
    EXPECT_EQ(rd1(z::kRegProductId), z::kProductId);
    wr(z::kRegStatus, {z::kStatusReset});
    EXPECT_EQ(chip.irq_level(), 1);
    // The soft reset of this model is 0x6040 = 0x0080.
    wr(z::kRegSysCtl, {z::kSoftResetValue});
    EXPECT_EQ(model->soft_reset_count(), 1u);
    EXPECT_EQ(rd1(z::kRegStatus), z::kStatusReset);
    EXPECT_EQ(rd1(z::kRegProductId), 0);
    // The other ID, and an ID that never comes.
    model->set_product_id(z::kProductIdAlt);
    model->set_id_warmup(0);
    EXPECT_EQ(rd1(z::kRegProductId), z::kProductIdAlt);
    model->set_id_warmup(sim::ZrkSimChip::kForever);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(rd1(z::kRegProductId), 0);
}

TEST_F(Zrk20sSim, RegistersOfOtherModelsMeanSomethingElseHere) {
    struct Case {
        const char* what;
        uint16_t addr;
        uint16_t value;
    };
    // Writes that reset, unlock or start scanning on the ZRK20H or ZRK21S.
    const Case cases[] = {
        {"ZRK20H soft reset", 0x6037, 0x0080},
        {"ZRK21S soft reset", 0x604A, 0x0080},
        {"ZRK20H scan start", 0x6011, 0x00DF},
        {"ZRK20H Kord CPU run", 0x603E, 1},
        {"ZRK20H unlock word", 0x6036, ZRK_ACS_UNLOCK_WORD0},
    };
    // The reset bit is acknowledged up front, so a status of 0 in the loop proves that none of the
    // foreign writes caused a reset.
    wr(z::kRegStatus, {z::kStatusReset});
    for (const Case& k : cases) {
        wr(k.addr, {k.value});
        EXPECT_EQ(model->soft_reset_count(), 0u) << k.what;
        EXPECT_EQ(rd1(z::kRegStatus), 0) << k.what;
        EXPECT_EQ(model->mode(), Zrk20sKordModel::Mode::kStopped) << k.what;
        EXPECT_FALSE(model->running()) << k.what;
        EXPECT_EQ(rd1(k.addr), k.value) << k.what << ": plain storage here";
    }
    // The unlock of the other models does not open the test-mode register.
    for (uint16_t addr : {ZRK20H_ACS_UNLOCK_ADDR, ZRK21S_ACS_UNLOCK_ADDR})
        for (uint16_t w : {ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD1, ZRK_ACS_UNLOCK_WORD2,
                           ZRK_ACS_UNLOCK_WORD3})
            wr(addr, {w});
    EXPECT_FALSE(model->unlocked());
    // Read-only words of this model.
    for (uint16_t addr : {z::kRegProductId, z::kRegKordStatus, z::kRegDcoCount}) {
        wr(addr, {0x1234});
        EXPECT_NE(chip.peek(addr), 0x1234) << std::hex << addr;
    }
}

TEST_F(Zrk20sSim, TestModeTakesOneWriteAfterEachUnlock) {
    wr(z::kRegTestMode, {z::kTestModeStopFix});
    EXPECT_EQ(rd1(z::kRegTestMode), 0) << "refused without the unlock";
    EXPECT_EQ(model->refusals(), 1u);
    // The stop workaround: unlock, 0x0400, unlock, 0.
    unlock();
    wr(z::kRegTestMode, {z::kTestModeStopFix});
    EXPECT_EQ(rd1(z::kRegTestMode), z::kTestModeStopFix);
    // One unlock covers one write, so this second write is dropped and the earlier value stays.
    // Leaving the test mode needs another unlock.
    wr(z::kRegTestMode, {0});
    EXPECT_EQ(rd1(z::kRegTestMode), z::kTestModeStopFix) << "the unlock is used up";
    unlock();
    wr(z::kRegTestMode, {0});
    EXPECT_EQ(rd1(z::kRegTestMode), 0);
    // The two refused writes are not counted here, just the two that followed an unlock.
    EXPECT_EQ(model->test_mode_writes(), 2u);
    EXPECT_EQ(model->unlock_count(), 2u);
    // A wrong word restarts the sequence.
    for (uint16_t w :
         {ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD1, uint16_t{0x1111}, ZRK_ACS_UNLOCK_WORD3})
        wr(ZRK20S_ACS_UNLOCK_ADDR, {w});
    EXPECT_FALSE(model->unlocked());
}

TEST_F(Zrk20sSim, AnalogRegistersAndTheLnaBroadcast) {
    analog_wr(z::kAnalogVoltMc, 0x0009);
    analog_wr(z::kAnalogVoltMix, 0x1809);
    analog_wr(z::kAnalogVoltSc, 0x4000);
    EXPECT_EQ(analog_rd(z::kAnalogVoltMc), 0x0009);
    EXPECT_EQ(analog_rd(z::kAnalogVoltMix), 0x1809);
    EXPECT_EQ(analog_rd(z::kAnalogVoltSc), 0x4000);
    analog_wr(z::kAnalogBroadcast, 0x09EF);
    std::vector<uint16_t> lna;
    // The broadcast reaches two banks of eleven registers, four addresses apart: 0x44 to 0x6C and
    // 0x84 to 0xAC, 22 in all. The checks at 0x70 and 0x40 probe the addresses directly past and
    // before the first bank.
    for (uint16_t b = 0; b < 2; ++b)
        for (uint16_t k = 0; k < 11; ++k)
            lna.push_back(analog_rd(static_cast<uint16_t>(0x44 + 0x40 * b + 4 * k)));
    EXPECT_EQ(lna, std::vector<uint16_t>(22, 0x09EF));
    EXPECT_EQ(analog_rd(0x70), 0) << "past RX 10";
    EXPECT_EQ(analog_rd(0x40), 0) << "before RX 0";
}

TEST_F(Zrk20sSim, OscillatorCountRisesWithTheDivider) {
    // The limits are the doubled counts at divider 0 and 511. Even numbers are needed for the
    // exact comparisons below, as the halved register would lose an odd bit.
    model->set_dco_limits(10000, 30000);
    const uint16_t lo = dco(0), mid = dco(255), hi = dco(511);
    EXPECT_EQ(lo, 10000);
    EXPECT_EQ(hi, 30000);
    EXPECT_GT(mid, lo);
    EXPECT_LT(mid, hi);
    EXPECT_EQ(model->dco_measurements(), 3u);
    // A broken oscillator: NMIN above NMAX.
    model->set_dco_limits(30000, 10000);
    EXPECT_GT(dco(0), dco(511));
}

TEST_F(Zrk20sSim, OscillatorMeasurementNeedsItsSetUp) {
    struct Case {
        const char* missing;
        bool reset;
        bool bias;
        bool sysctl;
        bool arm;
    };
    // One precondition is missing per row, and its name must appear in the refusal text. The
    // strings are thus tied to the model's messages and have to change together with them.
    const Case cases[] = {
        {"hard reset", false, true, true, true},
        {"0x2C", true, false, true, true},
        {"0x6040", true, true, false, true},
        {"armed", true, true, true, false},
    };
    // This measurement uses up its reset. Without it the first row, which does not reset, would
    // not be lacking anything.
    dco(100);  // a first measurement, so the next needs another reset
    for (const Case& k : cases) {
        if (k.reset) hard_reset();
        analog_wr(z::kAnalogBiasCfg, k.bias ? z::kBiasDco : 0);
        wr(z::kRegSysCtl, {static_cast<uint16_t>(k.sysctl ? z::kSysCtlDco : 0x0600)});
        wr(z::kRegDco0, {static_cast<uint16_t>(300 << 3)});
        if (k.arm) wr(z::kRegAfeCfg, {z::kDcoArm});
        // The count is taken after the set-up writes, so the difference of one belongs to the
        // start command alone.
        const uint32_t before = model->refusals();
        wr(z::kRegAfeCfg, {z::kDcoStart});
        EXPECT_EQ(rd1(z::kRegDcoCount), 0) << k.missing;
        EXPECT_EQ(model->refusals(), before + 1) << k.missing;
        EXPECT_NE(model->last_refusal().find(k.missing), std::string::npos)
            << k.missing << ": " << model->last_refusal();
    }
    EXPECT_EQ(model->dco_measurements(), 1u);
}

TEST_F(Zrk20sSim, ReceiverCalibrationClearsItsBusyBitAndPostsTwentyTwoResults) {
    dco(0);
    EXPECT_EQ(rxcal() & 0x0002, 0);
    const std::vector<uint16_t> cd = rd(z::kRegRxCalResult, z::kRxCalWords);
    for (size_t i = 0; i < cd.size(); ++i) EXPECT_NE(cd[i], 0) << "CD" << i;
    // The word right behind the results stays 0, so the calibration does not write past its 22
    // words.
    EXPECT_EQ(rd1(z::kRegRxCalResult + z::kRxCalWords), 0);

    // Missing set-up: the busy bit never clears.
    struct Case {
        const char* missing;
        uint16_t dco1;
        uint16_t cycles;
        uint16_t step;
    };
    // The second row carries the same 0x1F00 step that the third is refused for, yet its refusal
    // must still name 0x6036.
    const Case cases[] = {
        {"0x6023/0x6024", 0x0100, 32, 0xF800},
        {"0x6036", 0, 256, 0x1F00},
        {"0x603D", 0, 32, 0x1F00},
    };
    for (const Case& k : cases) {
        wr(z::kRegDco0, {0, k.dco1});
        wr(z::kRegCorCycle, {k.cycles});
        wr(z::kRegCorStep, {k.step});
        wr(z::kRegAfeCfg, {z::kRxCalStart});
        // Three polls tell a bit that never clears from one that is merely slow.
        for (int i = 0; i < 3; ++i) EXPECT_NE(rd1(z::kRegAfeCfg) & 0x0002, 0) << k.missing;
        EXPECT_NE(model->last_refusal().find(k.missing), std::string::npos) << k.missing;
    }
    // A stuck busy bit (fault) with the set-up complete.
    model->set_rxcal_busy_polls(sim::ZrkSimChip::kForever);
    EXPECT_NE(rxcal() & 0x0002, 0);
    EXPECT_NE(rd1(z::kRegAfeCfg) & 0x0002, 0);
}

TEST_F(Zrk20sSim, ASkippedBringUpStepLeavesTheScanStopped) {
    struct Case {
        Step skip;
        const char* why;
    };
    const Case cases[] = {
        {kDco, "oscillator"},      {kRxCal, "receiver calibration"},
        {kSysCtlRun, "0x6040"},    {kBuffers, "buffer addresses"},
        {kSetup, "0x6018/0x6019"}, {kFrequency, "mutual frequency"},
        {kMopCtl, "drive steps"},  {kDrive, "drive lines"},
        {kSense, "sense lines"},
    };
    // The chip is reset and the model attached anew for each case; otherwise a register written by
    // the previous bring-up could stand in for the step left out.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        chip.reset_state();
        model = Zrk20sKordModel::attach(chip);
        bring_up(k.skip);
        EXPECT_EQ(model->mode(), Zrk20sKordModel::Mode::kStopped);
        // The return value is the number of frames made, so a stopped scan gives 0 however many
        // are asked for.
        EXPECT_EQ(model->step(chip, 3), 0u);
        EXPECT_NE(model->last_refusal().find(k.why), std::string::npos) << model->last_refusal();
    }
    chip.reset_state();
    model = Zrk20sKordModel::attach(chip);
    bring_up();
    EXPECT_EQ(model->mode(), Zrk20sKordModel::Mode::kFreeRun) << model->last_refusal();
    // A complete bring-up must pass without a single refusal, which also guards the helper itself:
    // a wrong order in it would show up here.
    EXPECT_EQ(model->refusals(), 0u);
}

TEST_F(Zrk20sSim, FreeRunFramesComeFromTheSceneThroughThePolarityRam) {
    auto scene = std::make_shared<sim::PanelScene>(kTx, kRx, 3);
    scene->set_baseline(400, 25);
    sim::Contact f;
    f.path = {{0, 4.0, 3.0}};
    f.amplitude = 600;
    scene->add_contact(f);
    model->set_scene(scene, sim::ZrkPolarityWiring::straight(kTx, kRx));
    bring_up();
    ASSERT_EQ(model->mode(), Zrk20sKordModel::Mode::kFreeRun);
    // One background row follows the mutual block (0x6021 bit 13).
    EXPECT_EQ(model->frame_words(chip), (kTx + 1) * kRx);

    ASSERT_EQ(model->step(chip, 1), 1u);
    EXPECT_EQ(rd1(z::kRegStatus), z::kStatusReadyA | z::kStatusLastBufA);
    EXPECT_EQ(chip.irq_level(), 0);
    const sim::PanelImage im = model->last_image();
    const std::vector<uint16_t> a = rd(z::kBufferA, static_cast<uint16_t>((kTx + 1) * kRx));
    for (unsigned r = 0; r < kTx; ++r)
        for (unsigned c = 0; c < kRx; ++c)
            ASSERT_EQ(static_cast<int16_t>(a[r * kRx + c]), im.at(r, c)) << r << "," << c;
    EXPECT_GT(static_cast<int16_t>(a[4 * kRx + 3]), static_cast<int16_t>(a[0]) + 300)
        << "the finger";

    // Two lines driven with opposite polarity in one step: the difference.
    std::vector<uint16_t> ram(z::kPolarityWords, 0);
    set_code(ram, 0, 4, 2);
    set_code(ram, 0, 5, 1);
    wr(z::kMemPolarity, ram);
    ASSERT_EQ(model->step(chip, 1), 1u);
    const sim::PanelImage im2 = model->last_image();
    EXPECT_EQ(static_cast<int16_t>(rd1(z::kBufferB + 3)), im2.at(4, 3) - im2.at(5, 3));
    EXPECT_EQ(rd1(z::kRegStatus), z::kStatusReadyA | z::kStatusReadyB)
        << "B written last: last_buf_a clear, both ready";

    // Both full: the next frame overwrites the older (A), both stay ready.
    ASSERT_EQ(model->step(chip, 1), 1u);
    EXPECT_EQ(rd1(z::kRegStatus), z::kStatusReadyA | z::kStatusReadyB | z::kStatusLastBufA);
    // The handler's {clear, 0} to 0x6001/0x6002 clears every pending bit.
    wr(z::kRegStatus, {0xFFFF, 0});
    // The last-buffer bit tells which buffer was written last and is not a pending event, so it
    // survives the clear and does not hold the line low.
    EXPECT_EQ(rd1(z::kRegStatus), z::kStatusLastBufA);
    EXPECT_EQ(chip.irq_level(), 1);
    // Frames do not reach the line with the frame gate closed.
    wr(z::kRegIrqEnable, {z::kIrqEnMcu});
    ASSERT_EQ(model->step(chip, 1), 1u);
    EXPECT_EQ(chip.irq_level(), 1);
    // Stop ends scanning; a single shot gives one frame.
    wr(z::kRegScanCommand, {z::kScanStop});
    EXPECT_EQ(model->step(chip, 2), 0u);
    // Mode 0 is the single shot: three frames are requested, one is made, and the scan stops by
    // itself.
    wr(z::kRegScanMode, {0});
    wr(z::kRegScanCommand, {z::kScanStart});
    EXPECT_EQ(model->step(chip, 3), 1u);
    EXPECT_EQ(model->mode(), Zrk20sKordModel::Mode::kStopped);
}

TEST_F(Zrk20sSim, InjectedErrorBitsReachTheLineThroughTheFrameGate) {
    wr(z::kRegStatus, {z::kStatusReset});
    model->inject_error(chip, 0x0100 | 0x0001);
    EXPECT_EQ(rd1(z::kRegStatus), 0x0100) << "only bits of the error mask";
    EXPECT_EQ(chip.irq_level(), 1);
    // The error bit was already pending while the gate was closed. Opening the gate pulls the line
    // low at once, so the line follows the level of gated status bits, not the moment they are
    // set.
    wr(z::kRegIrqEnable, {z::kIrqEnFrame});
    EXPECT_EQ(chip.irq_level(), 0);
    model->set_line_stuck(chip, true);
    wr(z::kRegStatus, {0xFFFF});
    EXPECT_EQ(chip.irq_level(), 0) << "stuck low";
    // The status was cleared while the line was stuck, so releasing it lets the line go high
    // immediately.
    model->set_line_stuck(chip, false);
    EXPECT_EQ(chip.irq_level(), 1);
}

TEST_F(Zrk20sSim, KordStartsOnlyAfterTheFullStartSequence) {
    struct Case {
        const char* why;
        uint16_t addr;  // a word the driver's set-up would have written
        uint16_t value;
    };
    // Each row spoils one word of an otherwise complete set-up. For the oscillator limits, a
    // maximum of 100 lies below the minimum of 20000 from kord_setup.
    const Case cases[] = {
        {"no image", z::kKordIram + z::kKordKindWord, 0},
        {"protocol", z::kKordIram + z::kKordProtocolWord, 5},
        {"polarity flag", z::kShmPolarityFlag, 1},
        {"runtime block", z::kShmBufferB, 0},
        {"oscillator limits", z::kShmDcoNmax, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        kord_setup(z::kKindActive | z::kKindIdle);
        // The start is written out by hand because kord_start would set the polarity flag back to
        // 0 and so repair the row that spoils it.
        wr(z::kRegKordCommand, {z::kCmdStartIdle});
        wr(ZRK20S_KORD_MAILBOX_ADDR, {ZRK_KORD_MAILBOX_INIT_MARKER});
        wr(k.addr, {k.value});
        wr(z::kRegCpuCtrl, {z::kCpuRun});
        EXPECT_FALSE(model->running());
        // A refused start does not leave the run bit set, so a driver can detect it by reading the
        // register back.
        EXPECT_EQ(rd1(z::kRegCpuCtrl), 0);
        EXPECT_NE(model->last_start_refusal().find(k.why), std::string::npos)
            << model->last_start_refusal();
    }
    // Without the mailbox marker.
    kord_setup(z::kKindIdle);
    wr(ZRK20S_KORD_MAILBOX_ADDR, {0});
    wr(z::kRegKordCommand, {z::kCmdStartIdle});
    wr(z::kRegCpuCtrl, {z::kCpuRun});
    EXPECT_FALSE(model->running());
    EXPECT_NE(model->last_start_refusal().find("mailbox"), std::string::npos);
    // While the host scan runs.
    bring_up();
    kord_setup(z::kKindIdle);
    kord_start(z::kCmdStartIdle);
    EXPECT_NE(model->last_start_refusal().find("host scan"), std::string::npos);
    wr(z::kRegScanCommand, {z::kScanStop});
    // Five spoiled rows, the missing marker and the running host scan make seven refusals.
    EXPECT_EQ(model->start_refusals(), 7u);

    // The whole sequence: the Kord runs and takes the marker.
    kord_start(z::kCmdStartIdle);
    EXPECT_TRUE(model->running());
    EXPECT_EQ(model->role(), Zrk20sKordModel::Role::kIdle);
    EXPECT_EQ(rd1(z::kRegCpuCtrl), z::kCpuRun);
    EXPECT_EQ(rd1(ZRK20S_KORD_MAILBOX_ADDR), 0);
    EXPECT_EQ(model->loaded_kind(chip), z::kKindIdle);
    // Stopping through the control register is at once.
    wr(z::kRegCpuCtrl, {0});
    EXPECT_EQ(rd1(z::kRegCpuCtrl), 0);
    // A restart needs the marker again.
    wr(z::kRegCpuCtrl, {z::kCpuRun});
    EXPECT_FALSE(model->running());
}

TEST_F(Zrk20sSim, ACommandRunsOnlyOnAnImageThatServesIt) {
    struct Case {
        uint16_t kind;
        uint16_t command;
        Zrk20sKordModel::Role role;
    };
    const Case cases[] = {
        {z::kKindIdle, z::kCmdStartIdle, Zrk20sKordModel::Role::kIdle},
        {z::kKindActive, z::kCmdStartIdle, Zrk20sKordModel::Role::kNone},
        {z::kKindTtwPsi, z::kCmdTtw, Zrk20sKordModel::Role::kTtw},
        {z::kKindTtwSci, z::kCmdTtw, Zrk20sKordModel::Role::kTtw},
        {z::kKindIdle, z::kCmdTtw, Zrk20sKordModel::Role::kNone},
        {0x000F, z::kCmdTtw, Zrk20sKordModel::Role::kTtw},
    };
    // The CPU starts whatever the image is; whether the command is served shows in the role. A
    // driver that checks just the run bit would not notice a wrong image.
    for (const Case& k : cases) {
        kord_setup(k.kind);
        kord_start(k.command);
        EXPECT_TRUE(model->running()) << k.kind;
        EXPECT_EQ(model->role(), k.role) << k.kind << " " << k.command;
    }
    // Each kord_setup adds one entry, in order, so the second load of the idle image appears
    // again.
    EXPECT_EQ(model->loads(), (std::vector<uint16_t>{z::kKindIdle, z::kKindActive, z::kKindTtwPsi,
                                                     z::kKindTtwSci, z::kKindIdle, 0x000F}));
}

TEST_F(Zrk20sSim, IdleReportsATouchWithAFrameOrAnEarlyWake) {
    bring_up();
    wr(z::kRegScanCommand, {z::kScanStop});
    wr(z::kRegStatus, {0xFFFF});
    kord_setup(z::kKindIdle);
    wr(z::kRegScanMode, {0x5001});
    wr(z::kRegIrqEnable, {z::kIrqEnMcu});
    kord_start(z::kCmdStartIdle);
    ASSERT_EQ(model->role(), Zrk20sKordModel::Role::kIdle);

    // The report is due after one quiet step: the first call runs that step without a report, and
    // the second stops after one of its five steps because a report ends the run.
    model->script(Zrk20sKordModel::Report::kEarlyWake, 1);
    EXPECT_EQ(model->step_kord(chip, 1), 1u) << "not due yet";
    EXPECT_EQ(model->reports(), 0u);
    EXPECT_EQ(model->step_kord(chip, 5), 1u) << "the report ends the run";
    EXPECT_EQ(rd1(z::kRegKordStatus), z::kStatEarlyWake);
    EXPECT_EQ(rd1(z::kRegStatus), z::kStatusMcu);
    EXPECT_EQ(chip.irq_level(), 0);
    EXPECT_EQ(model->role(), Zrk20sKordModel::Role::kNone) << "the idle scan ended";
    wr(z::kRegStatus, {z::kStatusMcu});
    EXPECT_EQ(chip.irq_level(), 1);

    kord_start(z::kCmdStartIdle);
    const std::vector<uint16_t> frame{1, 2, 3, 4};
    model->script(Zrk20sKordModel::Report::kTouch, 0, frame);
    EXPECT_EQ(model->step_kord(chip, 1), 1u);
    EXPECT_EQ(rd1(z::kRegKordStatus), z::kStatIdleExit);
    EXPECT_EQ(rd1(z::kRegStatus), z::kStatusMcu | z::kStatusReadyA | z::kStatusLastBufA)
        << "a ready bit comes with the idle exit";
    // Five words are read for a frame of four; the trailing 0 shows that nothing was written
    // behind it.
    EXPECT_EQ(rd(z::kBufferA, 5), (std::vector<uint16_t>{1, 2, 3, 4, 0}));
    EXPECT_EQ(model->reports(), 2u);
    // Command 0 stops an idle scan; touch-to-wake reports never fire in idle.
    kord_start(z::kCmdStartIdle);
    // A report of the wrong kind stays queued without effect: all three steps run and the report
    // count remains 2.
    model->script(Zrk20sKordModel::Report::kDoubleTap);
    EXPECT_EQ(model->step_kord(chip, 3), 3u);
    EXPECT_EQ(model->reports(), 2u);
    wr(z::kRegKordCommand, {z::kCmdStopIdle});
    EXPECT_EQ(model->step_kord(chip, 1), 0u);
}

TEST_F(Zrk20sSim, IdleScanWakesOnATouchOfTheScene) {
    auto scene = std::make_shared<sim::PanelScene>(kTx, kRx, 3);
    scene->set_baseline(400, 25);
    model->set_scene(scene, sim::ZrkPolarityWiring::straight(kTx, kRx));
    bring_up();
    wr(z::kRegScanCommand, {z::kScanStop});
    wr(z::kRegStatus, {0xFFFF});
    kord_setup(z::kKindIdle);
    // The threshold of 300 lies between the two contact amplitudes used below, 200 and 500, so the
    // first must not wake the scan and the second must.
    wr(0x600C, {300});  // mutual idle threshold
    wr(z::kRegIrqEnable, {z::kIrqEnMcu});
    kord_start(z::kCmdStartIdle);
    EXPECT_EQ(model->step_kord(chip, 4), 4u);
    EXPECT_EQ(model->reports(), 0u) << "an untouched panel";
    sim::Contact f;
    f.path = {{0, 2.0, 2.0}};
    f.amplitude = 200;
    scene->add_contact(f);
    EXPECT_EQ(model->step_kord(chip, 4), 4u) << "below the threshold";
    // The weak contact is removed first, so the wake can be put down to the strong one alone.
    scene->clear_contacts();
    f.amplitude = 500;
    scene->add_contact(f);
    EXPECT_EQ(model->step_kord(chip, 4), 1u);
    EXPECT_EQ(rd1(z::kRegKordStatus), z::kStatIdleExit);
    const std::vector<uint16_t> a = rd(z::kBufferA, static_cast<uint16_t>(kTx * kRx));
    EXPECT_GT(static_cast<int16_t>(a[2 * kRx + 2]), static_cast<int16_t>(a[0]) + 300);
}

TEST_F(Zrk20sSim, TouchToWakeReportsWaitForTheReArm) {
    kord_setup(z::kKindTtwPsi);
    wr(z::kRegIrqEnable, {z::kIrqEnMcu});
    wr(z::kRegStatus, {0xFFFF});
    kord_start(z::kCmdTtw);
    ASSERT_TRUE(model->ttw_armed());
    // Two reports are queued at once. The first disarms the Kord and ends the run; the second has
    // to wait until the host writes the command again, even though the CPU keeps running and steps
    // are still counted.
    model->script(Zrk20sKordModel::Report::kDoubleTap);
    model->script(Zrk20sKordModel::Report::kDoubleTap);
    model->script(Zrk20sKordModel::Report::kTouch);  // an idle report: never here
    EXPECT_EQ(model->step_kord(chip, 3), 1u);
    EXPECT_EQ(rd1(z::kRegKordStatus), z::kStatDoubleTap);
    EXPECT_EQ(rd1(z::kRegStatus), z::kStatusMcu);
    EXPECT_FALSE(model->ttw_armed());
    wr(z::kRegStatus, {z::kStatusMcu});
    EXPECT_EQ(model->step_kord(chip, 3), 3u) << "nothing until the re-arm";
    EXPECT_EQ(model->reports(), 1u);
    wr(z::kRegKordCommand, {z::kCmdTtw});  // continue, without the start sequence
    EXPECT_TRUE(model->ttw_armed());
    EXPECT_EQ(model->step_kord(chip, 3), 1u);
    EXPECT_EQ(model->reports(), 2u);
    // The second report has not been acknowledged, so the line is still low.
    EXPECT_EQ(chip.irq_level(), 0);
}

TEST_F(Zrk20sSim, AGestureWritesTheFeedAndItsWords) {
    kord_setup(z::kKindTtwPsi);
    wr(z::kRegIrqEnable, {z::kIrqEnMcu});
    kord_start(z::kCmdTtw);
    model->script_strokes({{{320, 1280}}, {{640, 2560}, {700, 2500}}});
    EXPECT_EQ(model->step_kord(chip, 1), 1u);
    EXPECT_EQ(rd1(z::kRegKordStatus), z::kStatGesture);
    const uint16_t addr = rd1(z::kShmFeedAddr), bytes = rd1(z::kShmFeedSize);
    // After the header come the coordinate pairs of a stroke, closed by a word with bit 15 set and
    // the stroke number: 0x8001 behind the single point, 0x8002 behind the two points. These nine
    // words are posted as a size of 18, since the size counts bytes while rd takes words.
    const std::vector<uint16_t> want{z::kFeedHeader, 320, 1280, 0x8001, 640,
                                     2560,           700, 2500, 0x8002};
    EXPECT_EQ(bytes, 2 * want.size());
    EXPECT_EQ(rd(addr, static_cast<uint16_t>(want.size())), want);
    EXPECT_GT(addr, z::kShmLast) << "the feed lies past the shared parameter words";

    // A malformed feed is posted as given.
    wr(z::kRegKordCommand, {z::kCmdTtw});
    // The posted size of 1300 does not match the three words given, which lets a test feed a
    // reader with a length it has to check for itself.
    model->script_raw_feed({0xBAD0, 1, 2}, 1300);
    EXPECT_EQ(model->step_kord(chip, 1), 1u);
    EXPECT_EQ(rd1(z::kShmFeedSize), 1300);
    EXPECT_EQ(rd(rd1(z::kShmFeedAddr), 3), (std::vector<uint16_t>{0xBAD0, 1, 2}));
}

TEST_F(Zrk20sSim, DeactivateStopsAfterADelayOrNever) {
    struct Case {
        uint16_t command;
        uint32_t delay;
        int busy_reads;  // control reads that still answer 1
    };
    // The delay counts reads of the control register: with 3, three reads answer 1 and the fourth
    // answers 0. A driver therefore has to poll, and needs a limit for the case that never stops.
    const Case cases[] = {
        {z::kCmdDeactivate, 0, 0},
        {z::kCmdDeactivate, 3, 3},
        {z::kCmdAbort, 1, 1},
        {z::kCmdDeactivate, Zrk20sKordModel::kNeverStops, 60},
    };
    for (const Case& k : cases) {
        kord_setup(z::kKindTtwPsi);
        kord_start(z::kCmdTtw);
        ASSERT_TRUE(model->running());
        model->set_stop_delay(k.delay);
        wr(z::kRegKordCommand, {k.command});
        // Touch-to-wake is disarmed as soon as the command is written, even while the CPU still
        // reports that it runs.
        EXPECT_FALSE(model->ttw_armed());
        for (int i = 0; i < k.busy_reads; ++i) ASSERT_EQ(rd1(z::kRegCpuCtrl), 1) << i;
        if (k.delay == Zrk20sKordModel::kNeverStops) {
            EXPECT_TRUE(model->running());
            // When the command is not obeyed, clearing the control register still stops the Kord
            // at once.
            wr(z::kRegCpuCtrl, {0});
        }
        EXPECT_EQ(rd1(z::kRegCpuCtrl), 0);
        EXPECT_FALSE(model->running());
    }
    // Commands are recorded whether the Kord runs or not.
    EXPECT_EQ(model->commands().back(), z::kCmdDeactivate);
}

TEST_F(Zrk20sSim, AResetStopsTheKordAndForgetsItsScript) {
    kord_setup(z::kKindTtwPsi);
    kord_start(z::kCmdTtw);
    // The report is due after five steps, so it is still pending when the reset comes. The ten
    // steps after the restart would be more than enough to bring it out, which shows that it was
    // dropped and not just delayed.
    model->script(Zrk20sKordModel::Report::kDoubleTap, 5);
    wr(z::kRegSysCtl, {z::kSoftResetValue});
    EXPECT_FALSE(model->running());
    EXPECT_EQ(rd1(z::kRegCpuCtrl), 0);
    EXPECT_EQ(model->loaded_kind(chip), 0) << "the instruction RAM is cleared too";
    // The reset cleared the image, so kord_start alone would be refused here and the whole set-up
    // is repeated.
    kord_setup(z::kKindTtwPsi);
    kord_start(z::kCmdTtw);
    EXPECT_EQ(model->step_kord(chip, 10), 10u);
    EXPECT_EQ(model->reports(), 0u);
}

}  // namespace
