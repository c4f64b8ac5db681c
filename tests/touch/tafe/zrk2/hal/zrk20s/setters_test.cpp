// ZRK20S operating-point setters, each read back from the simulated
// controller after a real bring-up.
#include "zrk20s_fixture.h"

namespace zrk20s_test {
namespace {

// A register (or analog register) and the value it holds after the call.
struct Holds {
    uint16_t addr;
    uint16_t value;
    // Left out for ordinary registers; true makes the check read through analog() instead of
    // reg().
    bool analog = false;
};

class Setters : public Zrk20sTest {
  protected:
    // Packs the expected oscillator word from the library's own factor search, mdiv in the low
    // bits and ndiv from bit 3. The tables therefore test how the setter uses the factors, not the
    // search. A frequency without factors fails the expectation here; EXPECT is used because
    // ASSERT cannot return from a function with a value.
    static uint16_t Dcoctl(uint16_t freq) {
        uint16_t mdiv = 0, ndiv = 0;
        EXPECT_EQ(zrk_com_get_freq_factors(freq, nullptr, &ndiv, &mdiv), 0);
        return static_cast<uint16_t>(mdiv | ndiv << 3);
    }

    // A setter call, its result and what the controller holds after it; a
    // call with nothing to check must have written nothing.
    struct Call {
        const char* what;
        std::function<int()> call;
        int result;
        std::vector<Holds> after;
    };

    // Runs the calls in order on one controller without resetting it, so each row starts from what
    // earlier rows left behind and moving a row can change its meaning. The expectations are not
    // fatal, so a failing row does not hide the later ones.
    void Check(const std::vector<Call>& calls) {
        for (const Call& c : calls) {
            SCOPED_TRACE(c.what);
            // Without this, writes from an earlier row would make a refused call look as if it had
            // written.
            sim().clear_access_log();
            EXPECT_EQ(c.call(), c.result);
            if (c.after.empty()) {
                EXPECT_TRUE(writes().empty());
            }
            for (const Holds& h : c.after)
                EXPECT_EQ(h.analog ? analog(h.addr) : reg(h.addr), h.value) << std::hex << h.addr;
        }
    }
};

// The split panel: five drive lines scanned apart.
void SplitRouting(cfgpkt::SubPacket& sensor, cfgpkt::SubPacket&, cfgpkt::SubPacket&) {
    // This entry makes split_route true and split_count 5, which the split test asserts before it
    // relies on them.
    Set(sensor, cfgpkt::Entry::U16(0x10006, 0x8005));
}

// Covers the setters with split routing off. In the frequency rows the second frequency is the
// first less ten times the second argument: 200 and 5 give 150, and 0x60F6 holds 256 * 200 / 150 -
// 256 = 85. Results of zero or below are refused before any write, while a frequency without
// factors returns -1 with the registers already written.
TEST_F(Setters, RegisterLevelSetterTable) {
    BringUp();
    // Six values against four phase words: the fifth must not spill into 0x6035.
    int16_t six[6] = {1, 2, 3, 4, 5, 6};
    int16_t cor_b[4] = {0x11, 0x22, 0x33, 0x44};
    uint16_t gains[22], offsets[22];
    // Gains wrap at 16, so amplifier 21 expects gain 5. Amplifiers 0 to 10 sit at 0x44 + 4 * i and
    // 11 to 21 at 0x84 + 4 * (i - 11), which puts the last at 0xAC. A count of 0 sends the first
    // pair, gain 0 and offset 3, to all of them.
    for (unsigned i = 0; i < 22; ++i) gains[i] = static_cast<uint16_t>(i % 16), offsets[i] = 3;
    // These differ from the stored channels on purpose of the later row: passing null after them
    // must bring XCFG back in the registers and in the Kord's copy.
    uint16_t xcfg[2] = {0x0003, 0x0400};
    const uint16_t f200 = Dcoctl(200), f150 = Dcoctl(150);
    // Read before the table runs, since the drive phase row needs the value from bring-up for
    // comparison.
    const uint16_t split_phase = reg(0x6035);
    // The lambdas capture the local arrays by reference, which holds because Check calls them
    // before returning. In the cycle rows 0x6036 is 32 times the count and 0x603D is 0xF800
    // divided by it, so 8 gives 0x0100 and 0x1F00.
    Check({
        {"one frequency",
         [] { return zrk20s_set_frequency(200, 0); },
         0,
         {{0x6023, f200}, {0x6024, static_cast<uint16_t>(f200 | 0x1000)}, {0x60F6, 0}}},
        {"second frequency 5% below",
         [] { return zrk20s_set_frequency(200, 5); },
         0,
         {{0x6023, f200}, {0x6024, f150}, {0x60F6, 85}}},
        {"second frequency at zero refused", [] { return zrk20s_set_frequency(50, 5); }, -1, {}},
        {"second frequency below zero refused",
         [] { return zrk20s_set_frequency(200, 25); },
         -1,
         {}},
        {"a frequency the oscillator cannot make: both words still written",
         [] { return zrk20s_set_frequency(100, 0); },
         -1,
         {{0x6023, 0}, {0x6024, 0x1000}, {0x60F6, 0}}},
        {"a second frequency the oscillator cannot make",
         [] { return zrk20s_set_frequency(200, 8); },
         -1,
         {{0x6023, f200}, {0x6024, 0}, {0x60F6, static_cast<uint16_t>(256 * 200 / 120 - 256)}}},
        {"cycle count 1",
         [] { return zrk20s_set_cycle_count(1); },
         0,
         {{0x6036, 0x0020}, {0x603D, 0xF800}}},
        {"cycle count 8",
         [] { return zrk20s_set_cycle_count(8); },
         0,
         {{0x6036, 0x0100}, {0x603D, 0x1F00}}},
        {"cycle count 0 refused", [] { return zrk20s_set_cycle_count(0); }, -1, {}},
        {"gains on 22 sense amplifiers",
         [&] { return zrk20s_set_gain_offset(gains, offsets, 22); },
         0,
         {{0x44, 0x0800 | 0 << 5 | 3, true},
          {0x48, 0x0800 | 1 << 5 | 3, true},
          {0x6C, 0x0800 | 10 << 5 | 3, true},
          {0x84, 0x0800 | 11 << 5 | 3, true},
          {0xAC, 0x0800 | 5 << 5 | 3, true}}},
        {"gains broadcast",
         [&] { return zrk20s_set_gain_offset(gains, offsets, 0); },
         0,
         {{0x100, 0x0803, true}, {0x44, 0x0803, true}, {0xAC, 0x0803, true}}},
        {"gains without arrays",
         [] { return zrk20s_set_gain_offset(nullptr, nullptr, 4); },
         -1,
         {}},
        {"gain selection", [] { return zrk20s_set_gsel(5); }, 0, {{0x6027, 0x28}}},
        {"drive phase stops at its four words",
         [&] { return zrk20s_set_tx_phase(six, nullptr, 6); },
         0,
         {{0x6031, 1}, {0x6034, 4}, {0x6035, split_phase}}},
        {"frame rate 120", [] { return zrk20s_set_frame_rate(120); }, 0, {{0x600B, 266}}},
        {"frame rate 0", [] { return zrk20s_set_frame_rate(0); }, 0, {{0x600B, 0}}},
        {"split count 0 writes nothing", [] { return zrk20s_set_split_scan(true, 0); }, 0, {}},
        {"correlation phase B ignored without split routing",
         [&] { return zrk20s_set_cor_phase(six, cor_b, 4); },
         0,
         {{0x6039, 1}, {0x603A, 2}, {0x603B, 3}, {0x603C, 4}}},
        {"correlation phase without arrays",
         [] { return zrk20s_set_cor_phase(nullptr, nullptr, 4); },
         0,
         {}},
        {"drive test polarity",
         [] { return zrk20s_setup_polarity(POLARITY_DRIVETEST); },
         0,
         {{0x2000, 0xAAAA}, {0x2003, 0xAAAA}}},
        {"no polarity",
         [] { return zrk20s_setup_polarity(POLARITY_NONE); },
         0,
         {{0x2000, 0}, {0x2000 + 399, 0}}},
        {"multi-drive polarity",
         [] { return zrk20s_setup_polarity(POLARITY_MULTIDRIVE); },
         0,
         {{0x2000, static_cast<uint16_t>(MUT_POL_RAM[0])},
          {0x2000 + 399, static_cast<uint16_t>(MUT_POL_RAM[399])}}},
        {"invalid polarity mode",
         [] { return zrk20s_setup_polarity(static_cast<polarity_ram_mode>(7)); },
         0,
         {}},
        {"drive channels and the Kord's copy",
         [&] { return zrk20s_set_drive_channel(xcfg, 2); },
         0,
         {{0x601F, 0x0003}, {0x6020, 0x0400}, {0x0B30, 0x0003}, {0x0B31, 0x0400}}},
        {"stored drive channels",
         [] { return zrk20s_set_drive_channel(nullptr, 0); },
         0,
         {{0x601F, XCFG[0]}, {0x6020, XCFG[1]}, {0x0B30, XCFG[0]}}},
        {"stored sense channels",
         [] { return zrk20s_set_sense_channel(nullptr, 0); },
         0,
         {{0x6021, YCFG[0]}, {0x6022, YCFG[1]}, {0x0B32, YCFG[0]}, {0x0B33, YCFG[1]}}},
        {"unknown scan mode",
         [] { return zrk20s_set_scan_mode(static_cast<zrk20x_scan_mode>(2), true); },
         -1,
         {}},
        {"single shot",
         [] { return zrk20s_set_scan_mode(ZRK20X_MUTUAL_SINGLE_SHOT, true); },
         0,
         {{0x6003, 0x0020}, {0x6015, 0}}},
        {"decode rows and the control word",
         [] { return zrk20s_initialize_mopctl(); },
         0,
         {{0x2300, static_cast<uint16_t>(inverse_matrix[0])},
          {0x230F, static_cast<uint16_t>(inverse_matrix[15])},
          {0x601A, 0xB000 | 10 << 6 | 16}}},
    });
    // Other rows asked for 50 and 100, but the last frequency row asked for 200, and that is the
    // value kept even though its second frequency failed.
    EXPECT_EQ(pAfeCtx->burst_freq, 200);
    // An invalid polarity returns 0 and an unknown scan mode returns -1, so for polarity this log
    // line is the only sign of the bad argument.
    EXPECT_EQ(logged("[HAL] : zrk20s_setup_polarity: Invalid polarity mode 7 selected", 3), 1u);
    EXPECT_EQ(logged("[HAL] : zrk20s_set_scan_mode: Unrecognized mode 2", 3), 1u);
}

TEST_F(Setters, CorrelationPhaseBKeepsPhaseAInForce) {
    BringUp();
    // Phase A and stray bits left by an earlier set-up.
    const uint16_t before[4] = {0x7F05, 0x0106, 0x8087, 0x7F08};
    // The words are placed straight into the controller, so they can hold bits that no setter call
    // in this test has produced.
    sim().poke_block(0x6039, before, 4);
    int16_t b[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_FALSE(split_route);
    EXPECT_EQ(zrk20s_set_cor_phase(nullptr, b, 4), 0);
    // Bits 8 to 14 are cleared and the rest survive: 0x7F05 becomes 0x0005, while 0x8087 stays as
    // it is because bits 15 and 7 lie outside the mask. None of the values in b arrive, as split
    // routing is off.
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(reg(static_cast<uint16_t>(0x6039 + i)), before[i] & ~0x7F00) << i;
}

TEST_F(Setters, SplitRoutingTable) {
    BringUp(SplitRouting);
    // Fatal checks, because without split routing phase B would be dropped and the rows below
    // would fail for the wrong reason.
    ASSERT_TRUE(split_route);
    ASSERT_EQ(split_count, 5);
    int16_t a[4] = {1, 2, 3, 0x7F};
    // Phase B goes into the high byte above phase A, so 1 and 0x11 give 0x1101. The last value,
    // 0xFF, is cut to seven bits, giving 0x7F7F with bit 15 clear.
    int16_t b[4] = {0x11, 0x22, 0x33, 0xFF};
    int16_t phase[2] = {0, 0}, amp[4] = {8, 8, 8, 8};
    // Saved before the table so that the four-block row can show the waveform RAM untouched.
    const uint16_t wave = reg(0x2200);
    // The four-block row must come before the two-block row, which rewrites the RAM that wave was
    // read from. The decode control word here is 0xF290 against 0xB290 without split routing, a
    // difference of bit 14 alone.
    Check({
        {"split control word and its Kord copy",
         [] { return zrk20s_set_split_scan(true, 5); },
         0,
         {{0x6038, 0x0A00 | 0x0100 | 11}, {0x0B2F, 0x0A00 | 0x0100 | 11}}},
        {"correlation phases A and B",
         [&] { return zrk20s_set_cor_phase(a, b, 4); },
         0,
         {{0x6039, 0x1101}, {0x603A, 0x2202}, {0x603C, 0x7F7F}}},
        {"offset waveform of four blocks writes only the split delay",
         [&] { return zrk20s_set_offset_waveform(phase, amp, 4, 9); },
         0,
         {{0x6035, 9}, {0x2200, wave}}},
        {"offset waveform of two blocks",
         [&] { return zrk20s_set_offset_waveform(phase, amp, 2, 7); },
         0,
         {{0x6035, 7}}},
        {"split decode control",
         [] { return zrk20s_initialize_mopctl(); },
         0,
         {{0x601A, 0xF000 | 10 << 6 | 16}}},
    });
    // The two-block waveform the module rebuilt is what went to the RAM.
    for (unsigned i = 0; i < 32; ++i)
        EXPECT_EQ(reg(static_cast<uint16_t>(0x2200 + i)), static_cast<uint16_t>(OFFSET_RAM[i]))
            << i;
}

}  // namespace
}  // namespace zrk20s_test
