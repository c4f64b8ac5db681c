// RAM images of the shared chip module: the drive and decode tables, the
// polarity RAM packing, the decode matrix, the offset waveform and the DCO
// dividers.
#include "common_fixture.h"

namespace zrk_common_test {
namespace {

// +1 / -1 of drive position k of the pattern for n lines.
int Sign(unsigned n, unsigned k) {
    // The table holds one word per pattern for 10 to 16 lines, two for 17 to 32 and three from 33
    // on, packed back to back. So 16 lines start at word 6, 17 at word 7, 32 at word 37 and 33 at
    // word 39. Bits count from the lowest one up.
    const unsigned start = n <= 16 ? n - 10 : (n <= 32 ? 2 * n - 27 : 3 * n - 60);
    return ((drive_table[start + k / 16] >> (k % 16)) & 1u) != 0 ? 1 : -1;
}

// Each line count n has one row of n coefficients, stored one after another from n = 10. The row
// for 12 lines starts at 10 + 11 = 21.
const i16* InverseRow(unsigned n) {
    unsigned start = 0;
    for (unsigned i = 10; i < n; ++i) start += i;
    return inverse_table + start;
}

// The 2-bit code of chip line i (of 30) in scan step r of the image.
unsigned Code(unsigned r, unsigned i) {
    const unsigned q = 29 - i;
    const u16 w = static_cast<u16>(MUT_POL_RAM[r * 4 + q / 8]);
    return (w >> (2 * (7 - q % 8))) & 3u;
}

class Ram : public CommonTest {
  protected:
    // The polarity RAM and the matrix are cleared after Configure, so whatever a test finds there
    // comes from its own call.
    void SetUp() override {
        CommonTest::SetUp();
        Configure(Panel(24, 14));
        memset(MUT_POL_RAM, 0, sizeof(MUT_POL_RAM));
        memset(inverse_matrix, 0, sizeof(inverse_matrix));
    }
};

// The row correlated with its own pattern gives 65536, which is 1.0 in Q16, and gives 0 against
// the pattern shifted by any other d. This is what lets one stored row decode all lines.
TEST_F(Ram, InverseRowTimesCirculantIsADeltaForEveryN) {
    for (unsigned n = ZRK_DRIVE_MIN_N; n <= ZRK_DRIVE_MAX_N; ++n) {
        SCOPED_TRACE(n);
        const i16* r = InverseRow(n);
        for (unsigned d = 0; d < n; ++d) {
            int64_t sum = 0;
            for (unsigned k = 0; k < n; ++k) sum += r[k] * Sign(n, (k + d) % n);
            // Each coefficient is rounded down by less than one count.
            EXPECT_NEAR(static_cast<double>(sum), d == 0 ? 65536.0 : 0.0, n) << d;
        }
    }
}

// Exact values catch table changes that the tolerance of the delta test would let through. For 11
// lines the row is -10923 where the drive bit is clear and 0 where it is set; six such
// coefficients sum to 65538, within 11 of the ideal 65536.
TEST_F(Ram, InverseTableCheckValues) {
    const std::vector<i16> n10 = {-6703, 744, -3724, -14150, 5213, 6702, -745, 3723, -18619, -5214};
    const std::vector<i16> n11 = {0, -10923, 0, 0, 0, -10923, -10923, -10923, 0, -10923, -10923};
    EXPECT_EQ(std::vector<i16>(InverseRow(10), InverseRow(10) + 10), n10);
    EXPECT_EQ(std::vector<i16>(InverseRow(11), InverseRow(11) + 11), n11);
    EXPECT_EQ(std::vector<i16>(InverseRow(40), InverseRow(40) + 4),
              (std::vector<i16>{1078, -2791, 2000, 1038}));
    // The row for 40 lines starts at word 735, so the table must end exactly at 775.
    EXPECT_EQ(InverseRow(40) + 40, inverse_table + ZRK_INVERSE_TABLE_WORDS);
}

// Matrix row t is the table row doubled and rotated left by t, so entry k equals 2 x row[(t + k) %
// n]. Doubling raises the diagonal to 131072 and also doubles the rounding error, hence the
// tolerance of 2n.
TEST_F(Ram, DecodeMatrixInvertsTheRotatedPatternsWithGainTwo) {
    for (unsigned n : {11u, 16u, 23u, 30u}) {
        SCOPED_TRACE(n);
        zrk_com_gen_inv_matrix(inverse_matrix, inverse_table, 10, static_cast<u8>(n));
        for (unsigned t = 0; t < n; ++t) {
            for (unsigned t2 = 0; t2 < n; ++t2) {
                int64_t sum = 0;
                for (unsigned k = 0; k < n; ++k)
                    sum += inverse_matrix[t * n + k] * Sign(n, (t2 + k) % n);
                EXPECT_NEAR(static_cast<double>(sum), t == t2 ? 131072.0 : 0.0, 2.0 * n);
            }
            EXPECT_EQ(inverse_matrix[t * n], 2 * InverseRow(n)[t % n]);
        }
    }
}

// The coefficient -18619 doubles to -37238. Wrapping would turn that into +28298 and flip its
// sign; saturation keeps -32768 and loses 4470.
TEST_F(Ram, TenLineCoefficientSaturatesInsteadOfWrapping) {
    zrk_com_gen_inv_matrix(inverse_matrix, inverse_table, 10, 10);
    // Row 0 holds 2 x the table row; -18619 x 2 does not fit 16 bits.
    EXPECT_EQ(inverse_matrix[8], INT16_MIN);
    EXPECT_EQ(inverse_matrix[3], -28300);
    EXPECT_EQ(inverse_matrix[1 * 10 + 7], INT16_MIN);  // row 1 rotated by one
    for (unsigned t = 0; t < 10; ++t) {
        int64_t sum = 0;
        for (unsigned k = 0; k < 10; ++k)
            sum += inverse_matrix[t * 10 + k] * Sign(10, (t + k) % 10);
        // Off by the saturated part (4470) at most, never of the wrong sign.
        EXPECT_NEAR(static_cast<double>(sum), 131072.0, 4470.0 + 20.0) << t;
    }
}

TEST_F(Ram, PolarityLinePlacement) {
    // Only chip line 0 (row 0) and line 29 (row 1) are wired: the rest of the
    // 10 rows are on lines the test leaves out.
    std::vector<u8> map(128, N);
    for (unsigned i = 0; i < 10; ++i) map[20 + i] = static_cast<u8>(i);
    map[0] = 0;
    map[20] = N;
    map[29] = 9;
    zrk_com_generate_polarity_ram(drive_table, 10, map.data());
    // Step 0 of 0x00B2: bit 0 clear (code 1), bit 9 clear (code 1).
    EXPECT_EQ(static_cast<u16>(MUT_POL_RAM[3]) & 0x0030u, 1u << 4);  // line 0
    EXPECT_EQ(static_cast<u16>(MUT_POL_RAM[0]) >> 14, 1u);           // line 29
    EXPECT_EQ(Code(0, 22), 1u);  // row 2: bit 2 clear; q = 7, bits 0-1 of word 0
    EXPECT_EQ(static_cast<u16>(MUT_POL_RAM[0]) & 3u, 1u);
    EXPECT_EQ(Code(0, 21), 2u);  // row 1: bit 1 set; q = 8, bits 14-15 of word 1
    EXPECT_EQ(static_cast<u16>(MUT_POL_RAM[1]) >> 14, 2u);
    for (unsigned i = 1; i < 20; ++i) EXPECT_EQ(Code(0, i), 0u) << i;
    // Ten steps, nothing behind them.
    for (unsigned w = 40; w < 400; ++w) EXPECT_EQ(MUT_POL_RAM[w], 0) << w;
}

TEST_F(Ram, ElevenLinesRotateThePatternOneStepAtATime) {
    std::vector<u8> map(128, N);
    for (unsigned i = 0; i < 13; ++i) map[i] = static_cast<u8>(i);
    common_param.split_count = 2;  // rows 11 and 12 form the second group
    zrk_com_generate_polarity_ram(drive_table, 13, map.data());
    for (unsigned r = 0; r < 13; ++r) {
        for (unsigned i = 0; i < 30; ++i) {
            unsigned want = 0;
            if (i < 11) want = r < 11 ? (((0x011Du >> ((i + r) % 11)) & 1u) ? 2u : 1u) : 3u;
            // Lines of the second group hold code 3 while the first group is driven and code 0 in
            // steps 11 and 12, where the first group in turn holds code 3.
            if (i == 11 || i == 12) want = r < 11 ? 3u : 0u;
            EXPECT_EQ(Code(r, i), want) << "step " << r << " line " << i;
        }
    }
}

// The lower limit applies after the split is subtracted: 12 - 3 = 9 is refused just like a plain
// 9. A refusal logs one error and leaves the RAM as it was.
TEST_F(Ram, PolarityRefusals) {
    struct Row {
        u8 max_tx;
        u8 split;
        const char* message;
    } rows[] = {
        {31, 0, "[HAL] : [ZRK20X] maximum TX for this chip is 30"},
        {9, 0, "[HAL] : [ZRK20X] minimum TX >= 10, maximum TX <= 40"},
        {12, 3, "[HAL] : [ZRK20X] minimum TX >= 10, maximum TX <= 40"},
    };
    std::vector<u8> map = Straight(128, 30);
    for (const Row& r : rows) {
        // Two rows expect the same text, so the log is emptied before each call to keep the count
        // at one.
        dak_hook_log_clear();
        common_param.split_count = r.split;
        zrk_com_generate_polarity_ram(drive_table, r.max_tx, map.data());
        EXPECT_EQ(dak_hook_log_count(r.message, TOUCH_LOG_ERR), 1u) << r.message;
        for (unsigned w = 0; w < 400; ++w) ASSERT_EQ(MUT_POL_RAM[w], 0);
    }
}

TEST_F(Ram, SingleDriveDrivesOneLinePerStep) {
    common_param.flag_is_single_drive_en = true;
    std::vector<u8> map(128, N);
    for (unsigned i = 0; i < 12; ++i) map[i] = static_cast<u8>(11 - i);  // reversed wiring
    map[15] = 20;                                                        // a line beyond the steps
    zrk_com_generate_polarity_ram(drive_table, 12, map.data());
    for (unsigned r = 0; r < 12; ++r) {
        for (unsigned i = 0; i < 30; ++i) {
            const unsigned want = i == 11 - r ? 2u : (i == 15 ? 3u : 0u);
            EXPECT_EQ(Code(r, i), want) << r << " " << i;
        }
    }
}

TEST_F(Ram, VhSyncSemiInCellDrivesTheLastPositionOnly) {
    Configure(Panel(24, 14), [](cfgpkt::SubPacket& s, cfgpkt::SubPacket&) {
        Set(s, cfgpkt::Entry::Bool(0x50007, 1));
        Set(s, cfgpkt::Entry::U8(0x50008, 2));
    });
    // The second Configure comes after the clearing in SetUp, so the RAM is cleared again.
    memset(MUT_POL_RAM, 0, sizeof(MUT_POL_RAM));
    std::vector<u8> map = Straight(128, 12);
    zrk_com_generate_polarity_ram(drive_table, 12, map.data());
    for (unsigned r = 0; r < 12; ++r)
        for (unsigned i = 0; i < 12; ++i)
            EXPECT_EQ(Code(r, i), (i + r) % 12 == 11 ? 2u : 3u) << r << " " << i;
    // The matrix only picks the step in which a row had code 2: row 0 is driven in step 11, so its
    // single coefficient is in column 11. 0x7FFE is just under one half in Q16.
    zrk_com_gen_inv_matrix(inverse_matrix, inverse_table, 10, 12);
    for (unsigned t = 0; t < 12; ++t)
        for (unsigned c = 0; c < 12; ++c)
            EXPECT_EQ(inverse_matrix[t * 12 + c], (c + t) % 12 == 11 ? 0x7FFE : 0) << t << " " << c;
}

// The low byte carries the wave at amplitude 128 and the high byte at 64, where 256 is full scale
// around the centre 128. A shift of 8 puts high-byte sample i at index i + 8 of 32. Sample 0 is
// 195, so its low byte is 128 + 33 = 161.
TEST_F(Ram, OffsetWaveformExample) {
    ASSERT_EQ(zrk_com_init_off_wav_mem(Config_RAMOW, 0, 128, 8, 64), 0);
    for (unsigned i = 0; i < 32; ++i) {
        const int w = Config_RAMOW[i] & 0xFF;
        const u16 lo = static_cast<u16>(OFFSET_RAM[i]) & 0xFFu;
        const u16 hi = static_cast<u16>(OFFSET_RAM[(i + 8) % 32]) >> 8;
        EXPECT_EQ(lo, (32768 + (w - 128) * 128) >> 8) << i;
        EXPECT_EQ(hi, (32768 + (w - 128) * 64) >> 8) << i;
    }
    EXPECT_EQ(static_cast<u16>(OFFSET_RAM[0]) & 0xFFu, 128 + (195 - 128) / 2);
    // A second argument of 33 is refused with -1, a fourth of -33 with -2.
    EXPECT_EQ(zrk_com_init_off_wav_mem(Config_RAMOW, 33, 128, 8, 64), -1);
    EXPECT_EQ(zrk_com_init_off_wav_mem(Config_RAMOW, 0, 128, -33, 64), -2);
    EXPECT_EQ(Config_Z21S_Self_RAMOW[0], 0x3C3C);
    EXPECT_EQ(Config_Z21S_Self_RAMOW[31], 0x2B2B);
}

// An amplitude of 400 acts like the full 256 and one of -50 like 0, so a result cannot spill into
// the other DAC's byte.
TEST_F(Ram, OffsetWaveformAmplitudeStaysInItsByte) {
    ASSERT_EQ(zrk_com_init_off_wav_mem(Config_RAMOW, 0, 400, 0, 0), 0);
    for (unsigned i = 0; i < 32; ++i) {
        const u16 w = static_cast<u16>(OFFSET_RAM[i]);
        EXPECT_EQ(w >> 8, 128u) << i;  // DAC 2 at amplitude 0 stays centred
        EXPECT_EQ(w & 0xFFu,
                  static_cast<u16>((32768 + ((Config_RAMOW[i] & 0xFF) - 128) * 256) >> 8));
    }
    ASSERT_EQ(zrk_com_init_off_wav_mem(Config_RAMOW, 0, -50, 0, 0), 0);
    for (unsigned i = 0; i < 32; ++i) EXPECT_EQ(static_cast<u16>(OFFSET_RAM[i]), 0x8080u) << i;
}

TEST_F(Ram, SingleDriveMovesTheMutualWaveHalfAPeriod) {
    common_param.flag_is_single_drive_en = true;
    // Amplitude 256 on both bytes reproduces the wave word unchanged, so only its position can
    // differ. The mutual wave starts at index 16 of 32, while the self wave below stays at 0.
    ASSERT_EQ(zrk_com_init_off_wav_mem(Config_RAMOW, 0, 256, 0, 256), 0);
    EXPECT_EQ(static_cast<u16>(OFFSET_RAM[16]), Config_RAMOW[0]);
    ASSERT_EQ(zrk_com_init_off_wav_mem(Config_Z21S_Self_RAMOW, 0, 256, 0, 256), 0);
    EXPECT_EQ(static_cast<u16>(OFFSET_RAM[0]), Config_Z21S_Self_RAMOW[0]);
}

// The frequency is doubled mdiv times, at most four, as long as it stays within 4000: 1000 becomes
// 4000 with mdiv 2, but 1001 stops at 2002. The expected ndiv is (6.4 f - nmin) x 511 / (nmax -
// nmin), limited to 0 and 511; for f = 2000 that is 2800 x 511 / 20440 = 70. A frequency of 124 is
// refused, since it reaches only 1984.
TEST_F(Ram, FrequencyFactors) {
    struct Row {
        u16 nmin, nmax, freq;
        int result;
        u16 range, ndiv, mdiv;
    } rows[] = {
        {10000, 30440, 125, 0, 0, 70, 4},    // f = 2000
        {10000, 30440, 250, 0, 0, 390, 4},   // f = 4000
        {10000, 30440, 1000, 0, 0, 390, 2},  // f = 4000
        {10000, 30440, 1001, 0, 1, 70, 1},   // f = 2002
        {10000, 30440, 2500, 0, 2, 150, 0}, {10000, 30440, 4000, 0, 3, 390, 0},
        {10000, 30440, 4001, -1, 0, 0, 0},  {10000, 30440, 124, -1, 0, 0, 0},
        {0, 30440, 1000, -1, 0, 0, 0},      {10000, 10000, 1000, -1, 0, 0, 0},
        {20000, 30440, 125, 0, 0, 0, 4},     // count below nmin: clamped to 0
        {10000, 11000, 1000, 0, 0, 511, 2},  // above the field: 511
    };
    for (const Row& r : rows) {
        common_param.dco_nmin = r.nmin;
        common_param.dco_nmax = r.nmax;
        u16 range = 0, ndiv = 0, mdiv = 0;
        EXPECT_EQ(zrk_com_get_freq_factors(r.freq, &range, &ndiv, &mdiv), r.result) << r.freq;
        // The factors listed with a refused frequency are placeholders and are not compared.
        if (r.result != 0) continue;
        EXPECT_EQ(range, r.range) << r.freq;
        EXPECT_EQ(ndiv, r.ndiv) << r.freq;
        EXPECT_EQ(mdiv, r.mdiv) << r.freq;
    }
    // The output pointers are optional, so a caller can merely ask whether a frequency is
    // possible.
    EXPECT_EQ(zrk_com_get_freq_factors(1000, nullptr, nullptr, nullptr), 0);
    common_param.dco_nmin = 10000;
    EXPECT_EQ(zrk_com_get_freq_factors(4001, nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(Logged("[HAL] : [ZRK] Invalid frequency 4001"));
    common_param.dco_nmin = 0;
    EXPECT_EQ(zrk_com_get_freq_factors(1000, nullptr, nullptr, nullptr), -1);
    // The 11000 in the text is the dco_nmax left behind by the last table row, so changing or
    // reordering that row changes this message.
    EXPECT_TRUE(Logged("[HAL] : [ZRK] DCO calibration failed! (11000, 0)"));
}

}  // namespace
}  // namespace zrk_common_test
