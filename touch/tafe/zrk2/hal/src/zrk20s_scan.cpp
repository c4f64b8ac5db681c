// ZRK20S scan control: start and stop of the host-run mutual scan, the stop
// workaround, neutralising and restoring the scan around a test, single-shot
// or free-running scanning, the register dump and the noise-sense set-up.
#define TOUCH_LOG_TAG "[HAL] : "

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk20s.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_prims.h"
#include "touchplat/touch_platform.h"

namespace {

// Works through the function table in `chip`, so stop, idle exit and scan start can be replaced
// per chip. Sanitize and restore belong together around a test: sanitize leaves idle if needed and
// stops the scan, and restore reads the shared g_restore_idle flag to choose between idle and a
// running scan. Bus results are mostly OR-ed together, so a failed step does not keep the later
// ones from running.
constexpr uint8_t kTraceFile = 9;
constexpr u16 kTstmodStop = 0x0400;
constexpr u16 kNoiseGain = 15, kNoiseOffset = 0;
constexpr u8 kNoiseCycles = 8;
constexpr u16 kNoiseGsel = 1;
// Drive lines are packed 15 to a word, so the two mask words cover 30 lines.
constexpr unsigned kTxPerWord = 15, kTxLines = 30;

// Set when a sanitize took the controller out of Kord idle: the restore
// puts it back there, so a test run in idle ends in idle.
bool g_restore_idle = false;

int put(u16 addr, u16 v) {
    return chip->access.write_word(addr, v);
}
void trace() {
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
}

// One file of the register dump.
struct DumpFile {
    u16 count;
    u16 first;
    bool analog;
};
constexpr DumpFile kDumpFiles[ZRK20S_REG_DUMP_FILES] = {
    {.count = 72, .first = 0x6000, .analog = false},
    {.count = 45, .first = 0x6080, .analog = false},
    {.count = 44, .first = 0x0044, .analog = true},
    {.count = 44, .first = 0x0084, .analog = true},
    {.count = 2, .first = 0x002C, .analog = true},
    {.count = 3, .first = 0x0034, .analog = true},
    {.count = 2, .first = 0x0038, .analog = true},
    {.count = 2, .first = 0x003C, .analog = true},
    {.count = 32, .first = ZRK20S_MEM_OFFSET, .analog = false},
};

constexpr size_t dump_words() {
    // Starts at 1 for the leading file count; each file then adds its own count and start address
    // to its data.
    size_t n = 1;
    for (const DumpFile& f : kDumpFiles) n += 2u + f.count;
    return n;
}
// The nine files hold 246 data words; with 2 x 9 header words and the leading count that makes
// 265. A changed table entry must keep this sum or change the constant with it.
static_assert(dump_words() == ZRK20S_REG_DUMP_WORDS, "the dump layout is 265 words");

}  // namespace

int zrk20s_start_scan(bool) {
    return put(ZRK20S_REG_SCAN_COMMAND, ZRK20S_SCAN_START);
}

int zrk20s_stop_scan(void) {
    int r = put(ZRK20S_REG_SCAN_COMMAND, ZRK20S_SCAN_STOP);
    // The status is read only after this delay, so bits raised while the scan winds down are
    // acknowledged too.
    chip->access.chip.delay(chip->scan.stop_scan_timeout);
    // Acknowledge every status bit still pending, and clear the word after.
    u16 st[2] = {0, 0};
    r |= chip->access.chip.read(ZRK20S_REG_STATUS, &st[0], 1);
    r |= chip->access.chip.write(ZRK20S_REG_STATUS, st, 2);
    return r;
}

int zrk20s_stop_scan_workaround(void) {
    // Each TSTMOD write gets its own access sequence just before it; keep the pairs together. The
    // second pair clears the stop bit again.
    int r = chip->access.access_sequence();
    r |= put(ZRK20S_REG_TSTMOD, kTstmodStop);
    r |= chip->access.access_sequence();
    r |= put(ZRK20S_REG_TSTMOD, 0);
    return r;
}

// The interrupt is off from here on, and both ways out turn it back on.
int zrk20s_sanitize_scan_mode(void) {
    (void)chip->access.chip.disable_irq();
    stop_timer();
    if (chip->scan.get_state(ZRK20X_IDLE) == 1) {
        const int r = chip->scan.exit_ttw();
        // Remembered only when the exit worked, because the chip state may no longer say idle by
        // the time the restore asks.
        g_restore_idle = r == 0;
        if (r != 0) {
            TLOG(TOUCH_LOG_ERR, "[ZRK20S] unable to quit KORD idle");
            trace();
            (void)chip->access.chip.enable_irq();
            return r;
        }
    }
    int r = chip->scan.stop_scan();
    // The workaround is optional per chip and follows the normal stop.
    if (chip->scan.stop_scan_workaround != nullptr) r |= chip->scan.stop_scan_workaround();
    // The line must be released (high) once nothing is pending.
    u8 level = 0;
    r |= chip->access.chip.irq_state(&level);
    if (r != 0 || level == 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] unable to stop scan [%u]", static_cast<unsigned>(level));
        trace();
    }
    (void)chip->access.chip.enable_irq();
    return r;
}

int zrk20s_restore_scan_mode(void) {
    int r;
    const bool idle = g_restore_idle || chip->scan.get_state(ZRK20X_IDLE) != 0;
    // Used up before the attempt, so one sanitize accounts for at most one return to idle.
    g_restore_idle = false;
    if (idle) {
        r = chip->scan.enter_idle(nullptr);
        // Runs even if entering idle failed; either failure shows in the result.
        r |= touch_spi_suspend();
    } else {
        r = chip->scan.start_scan(true);
    }
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20S] unable to restore scan");
        trace();
    }
    return r;
}

int zrk20s_set_scan_mode(zrk20x_scan_mode mode, bool) {
    // Rejected before the first write, so an unknown mode leaves the registers as they were.
    if (mode != ZRK20X_MUTUAL_SINGLE_SHOT && mode != ZRK20X_MUTUAL_FREE_RUN) {
        TLOG(TOUCH_LOG_ERR, "%s: Unrecognized mode %u", "zrk20s_set_scan_mode",
             static_cast<unsigned>(mode));
        trace();
        return -1;
    }
    // Whole-word write: interrupt sources enabled earlier are replaced, not added to.
    int r = put(ZRK20S_REG_IRQ_ENABLE, ZRK20S_IRQ_EN_FRAME);
    r |= put(ZRK20S_REG_SCAN_MODE, static_cast<u16>(mode));
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: Failed to set mode %u", "zrk20s_set_scan_mode",
             static_cast<unsigned>(mode));
        trace();
    }
    return r;
}

// The buffer must hold ZRK20S_REG_DUMP_WORDS words. The first file puts 72 at index 1, 0x6000 at
// index 2 and its data at 3 to 74, so the second file starts at 75.
int zrk20s_reg_dump(u16* buffer) {
    if (buffer == nullptr) return -1;
    TLOG(TOUCH_LOG_MED, "ZRK20S register dump!");
    size_t pos = 1;
    for (const DumpFile& f : kDumpFiles) {
        buffer[pos++] = f.count;
        buffer[pos++] = f.first;
        u16* out = buffer + pos;
        // Cleared first so that a failed read does not show what the caller's buffer held before.
        for (u16 i = 0; i < f.count; ++i) out[i] = 0;
        // Read failures are not reported: the dump shows what could be read.
        if (f.analog) {
            for (u16 i = 0; i < f.count; ++i)
                (void)chip->access.read_analog_word(static_cast<u16>(f.first + i), out + i);
        } else {
            (void)chip->access.chip.read(f.first, out, f.count);
        }
        pos += f.count;
    }
    buffer[0] = ZRK20S_REG_DUMP_FILES;
    return 0;
}

int zrk20s_configure_noise_sense_mode(bool lower_gain) {
    static const u16 kZeros[ZRK20S_POLARITY_WORDS] = {};
    const zrk_sensor_config& in = chip->config.inusecfg;
    int r = zrk_set_irq_param(RAW_DATA_BUFFER_SIZE, static_cast<u16>(in.tx_count * in.rx_count));
    r |= chip->scan.set_scan_mode(ZRK20X_MUTUAL_SINGLE_SHOT, false);
    // One zero array serves both writes, so the offset word count must not exceed the polarity
    // word count it is sized by.
    r |= chip->access.chip.write(ZRK20S_MEM_OFFSET, const_cast<u16*>(kZeros), ZRK20S_OFFSET_WORDS);
    r |= chip->access.chip.write(ZRK20S_MEM_POLARITY, const_cast<u16*>(kZeros),
                                 ZRK20S_POLARITY_WORDS);
    // Every drive line on, without the polarity pattern: the frame is noise.
    u16 xcfg[2] = {0, 0};
    // 18 lines give 0x7FFF and 0x0007. The limit of 30 keeps the index inside the two words.
    for (unsigned i = 0; i < in.tx_count && i < kTxLines; ++i)
        xcfg[i / kTxPerWord] = static_cast<u16>(xcfg[i / kTxPerWord] | 1u << (i % kTxPerWord));
    r |= chip->op_pt.set_drive_channel(xcfg, 2);
    r |= chip->op_pt.set_sense_channel(nullptr, 0);
    if (lower_gain) {
        u16 gain = kNoiseGain, offset = kNoiseOffset;
        r |= chip->op_pt.set_mc_cycle(kNoiseCycles);
        r |= chip->op_pt.set_mc_gain_selection(kNoiseGsel);
        r |= chip->op_pt.set_mc_gain_offset(&gain, &offset, 0);
    }
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20X] failed to configure noise sensing mode");
        trace();
    }
    return r;
}
