// Completion of the production test: the controller gets its scan mode and
// operating point back, a two-line CSV summary goes to the start of the
// output, the printouts move up behind it, and "Dummy:\n" closes the text.
// The summary status is the command's result.
#define TOUCH_LOG_TAG "[HAL] : "

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "inspection_report.h"
#include "kdv_drivers.h"
#include "production_test.h"
#include "touchplat/touch_platform.h"

namespace {

// Turns the results left in test_report into the final output text. The printouts already stand
// behind a reserved area at the start of the output; write_summary fills that area through piece,
// and production_test_complete then closes the gap between the two. The Summary record carries the
// write position and the first error, so writes after a failure do nothing and one check at the
// end is enough. The operating point's result is kept apart, so a failure there still yields a
// text.
constexpr uint8_t kTraceFile = 14;
constexpr uint16_t kTraceFinishFailed = 1;
constexpr size_t kTimeText = 64;

// Columns and values pair by position only: a column added here needs its piece at the same place
// in write_summary.
const char kHeader[] =
    "Chip Serial Number, Panel ID, Fab Name, Sequence,  Processed On,  Firmware, Status,  "
    "Comment, OpenShorts.SensePattern, OpenShorts.BadDrivePixel, "
    "OpenShorts.BadSensePixel,PixelTest.BadPixCount,OpenShorts.BadDrivePixel.0D, "
    "OpenShorts.BadSensePixel.0D,PixelTest.BadPixCount.0D,PixelTest.MinBaseline,"
    "PixelTest.MaxBaseline, PixelTest.BaselineDelta,Total Time(sec)\n";

// The summary being written into the first 1,024 bytes.
struct Summary {
    char* out;
    // Characters written, without the terminator. It grows only after a whole piece fits, so it
    // never reaches INSP_SUMMARY_AREA.
    uint32_t length;
    int result;
};

__attribute__((format(printf, 2, 3))) bool piece(Summary* s, const char* fmt, ...) {
    if (s->result != 0) return false;
    if (s->length >= INSP_SUMMARY_AREA) {
        s->result = AFE_HAL_ENOMEM;
        return false;
    }
    const size_t room = INSP_SUMMARY_AREA - s->length;
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(s->out + s->length, room, fmt, ap);
    va_end(ap);
    if (n < 0) {
        s->result = AFE_HAL_EOTHER;
        return false;
    }
    // vsnprintf returns the length it wanted, terminator excluded: with 10 bytes of room a
    // 10-character piece loses its last character, so equality is already too long. The length
    // stays put, which drops the cut piece.
    if (static_cast<size_t>(n) >= room) {
        s->result = AFE_HAL_ENOMEM;
        return false;
    }
    s->length += static_cast<uint32_t>(n);
    return true;
}

void write_summary(zrk_inspection_context* c, Summary* s, float seconds) {
    const production_test_report& rep = test_report;
    const char* serial = pAfeCtx != nullptr && pAfeCtx->wrvSerial[0] != '\0'
                             ? pAfeCtx->wrvSerial
                             : "0000 0000 0000 0000 0000 0000";
    piece(s, "%s", kHeader);
    piece(s, "%s,", serial);
    piece(s, "%04X,", static_cast<unsigned>(sensor_config.info.panel_id));
    piece(s, "%s,", chip->hal_info.vendor);
    // The number advances only once the text before it has fitted, so an early failure does not
    // use one up.
    if (s->result == 0) {
        ++production_test_sequence_number;
        piece(s, "%zu,", production_test_sequence_number);
    }
    char when[kTimeText] = "";
    size_t written = 0;
    // A failed conversion leaves the column empty instead of failing the summary, so later columns
    // keep their places.
    if (touch_convert_epoch_time(when, sizeof when, &written, static_cast<int64_t>(c->time)) !=
            RET_TS_PLATFORM_OK ||
        written == 0)
        when[0] = '\0';
    piece(s, "%s,", when);
    piece(s, "%s,", chip->hal_info.hal_version);
    piece(s, "%s,", rep.summary.status != 0 ? "FAILED" : "PASSED");
    if (rep.summary.status == 0) {
        piece(s, "N/A,");
    } else {
        piece(s, "Fail:");
        // The status bit is chosen by the mode's id, not by its place in the table: status 0x08
        // has only bit 3 set and gives "Fail: SENSE,".
        for (uint16_t i = 0; i < PRODUCTION_TEST_END; ++i) {
            const production_test_mode* m = production_test_mode_at(i);
            if (m != nullptr && ((rep.summary.status >> m->id) & 1u) != 0) piece(s, " %s", m->name);
        }
        piece(s, ",");
    }
    piece(s, "0aaa0aaa,");
    piece(s, "%zu,", rep.summary.openshorts.bad_drive_pixel);
    piece(s, "%zu,", rep.summary.openshorts.bad_sense_pixel);
    piece(s, "%u,", static_cast<unsigned>(rep.summary.pixel.bad_pixel_count));
    piece(s, "%zu,", rep.summary.openshorts.bad_drive_pixel_0D);
    piece(s, "%zu,", rep.summary.openshorts.bad_sense_pixel_0D);
    piece(s, "%u,", static_cast<unsigned>(rep.summary.pixel.bad_pixel_count_0D));
    piece(s, "%d,", static_cast<int>(rep.summary.pixel.min_baseline));
    piece(s, "%d,", static_cast<int>(rep.summary.pixel.max_baseline));
    piece(s, "%d,", static_cast<int>(rep.summary.pixel.baseline_delta));
    piece(s, "%.3f", static_cast<double>(seconds));
    piece(s, "\n\n");
}

}  // namespace

// Returns whether finishing worked, not whether the panel passed: a failed panel alone gives 0
// here and a nonzero c->result.
int production_test_complete(zrk_inspection_context* c) {
    chip->config.update_inuse_param(production_config_scan_mode);
    if (Best_freq_Index >= 0 && Best_freq_Index < TSC_MAX_OP_MODES)
        op_mode = &tsc_config.op_modes[Best_freq_Index];
    const int op_result = chip->op_pt.set(op_mode, true);
    uint32_t now = 0, ms = 0;
    (void)touch_get_time(&now);
    (void)touch_get_timediff(&ms, test_report.summary.start_time, now, T_MSEC);

    Summary s = {c->output, 0, 0};
    // config refused buffers without room behind the summary area.
    if (c->output == nullptr || c->output_size <= INSP_SUMMARY_AREA) s.result = AFE_HAL_ENOMEM;
    if (s.result == 0) write_summary(c, &s, static_cast<float>(ms) / 1000.0f);
    int r = s.result;
    // A summary cut short is all the text returned: nothing unwritten.
    if (r != 0 && c->output != nullptr) c->output_offset = s.length;
    if (r == 0) {
        // Until now output_offset counts only the printouts behind the area, so it is the length
        // to move. The ranges may overlap: after a 500-byte summary, 3,000 bytes move from 1,024
        // down to 500, which rules out memcpy.
        memmove(c->output + s.length, c->output + INSP_SUMMARY_AREA, c->output_offset);
        c->output_offset += s.length;
        r = c->output_size <= c->output_offset ? AFE_HAL_ENOMEM : insp_append(c, "Dummy:\n");
    }
    c->result = test_report.summary.status;
    // Two codes may mix in the OR, so only zero or nonzero is meaningful.
    r |= op_result;
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: failed to finish production test (%d)", "production_test_complete",
             r);
        KytDebugTrace(KYT_AREA_AFE, kTraceFile, kTraceFinishFailed);
    }
    return r;
}
