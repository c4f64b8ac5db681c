// Parameters of the AFE hardware abstraction: requests recorded by
// afe_hal_set_param, applied in one fixed order by afe_hal_update_params; the
// operating-point table and the global operating-point index.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include <algorithm>
#include <iterator>

#include "afe/afe_hal.h"
#include "hal/afe_hal_internal.h"
#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_irq.h"

namespace {

// Marks trace records as coming from this source; the info helper and the refused-state returns
// pass it along with the position in the code.
constexpr uint8_t kTraceFile = 4;
// Converts both ways between a rate per second and an interval in microseconds, with integer
// division: 120 per second gives 8333 us, and 8333 us gives 120 again.
constexpr uint32_t kUsPerSecond = 1000000u;
// Handed to set_mc_frequency when the configuration leaves f1f2 at 0.
constexpr uint16_t kDefaultF1F2 = 2;
// The index handed to the search's finish when the requested point is not
// in the table: the model then returns to the point in force before the search.
constexpr int kNoChosenPoint = -1;

void info(uint16_t code, uint32_t data) {
    KytDebugData(KYT_AREA_AFE | KYT_AREA_INFO, kTraceFile, code, data);
}

bool valid_scan_mode(uint32_t m) {
    return m == AFE_HAL_SCAN_MODE_IDLE || m == AFE_HAL_SCAN_MODE_ACTIVE ||
           m == AFE_HAL_SCAN_MODE_FREQ_SEARCH;
}
// The TTW modes count as one group: what makes update_afe_mode call the controller is crossing
// between this group and NORMAL.
bool is_ttw_mode(uint32_t m) {
    return m == AFE_HAL_AFE_MODE_TTW_32 || m == AFE_HAL_AFE_MODE_TTW_64 ||
           m == AFE_HAL_AFE_MODE_TTW;
}
bool valid_afe_mode(uint32_t m) {
    return m == AFE_HAL_AFE_MODE_NORMAL || is_ttw_mode(m);
}
// A range test, so it relies on the numeric order of the state enum: a state inserted between
// BEFINIT and KORD_TTW becomes settable without any edit here.
bool settable_state(afe_hal_state s) {
    return s >= AFE_HAL_STATE_BEFINIT && s <= AFE_HAL_STATE_KORD_TTW;
}
bool readable_state(afe_hal_state s) {
    return s == AFE_HAL_STATE_BEFINIT || s == AFE_HAL_STATE_NORMAL || s == AFE_HAL_STATE_STANDBY ||
           s == AFE_HAL_STATE_KORD_TTW;
}
// BEFINIT is left out, unlike in settable_state: requests may be recorded that early, but they
// wait until a later state allows the update.
bool updatable_state(afe_hal_state s) {
    return s == AFE_HAL_STATE_NORMAL || s == AFE_HAL_STATE_STANDBY || s == AFE_HAL_STATE_KORD_TTW;
}

// A model operation that may be missing from the descriptor.
template <typename Fn, typename... Args>
afe_hal_err call_slot(const char* what, Fn fn, Args... args) {
    // The arguments are forwarded by value with the types deduced at the call, which is why
    // callers cast them to what the slot expects. A missing operation becomes an ordinary error,
    // so the step that needed it fails and its request is reverted.
    if (fn == nullptr) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] model has no %s operation", what);
        return AFE_HAL_EOTHER;
    }
    return afe_hal_err_from_int(fn(args...));
}

// The smaller of what the hardware capability claims and what was really built, so a lookup does
// not run into records that were not filled. It is 0 while nothing has been built, and every index
// is then invalid.
uint16_t op_pt_count() {
    return std::min<uint16_t>(g_hw_cap.num_op_pts, g_op_pt_built);
}

bool op_pt_valid(uint16_t x) {
    uint16_t i = 0, f = 0;
    const uint16_t n = op_pt_count();
    // The upper bound is tested before the lookup, because the lookup trusts n and would read past
    // the table. The record and entry it finds are dropped; what counts here is whether they
    // exist.
    return n != 0 && n <= AFE_HAL_MAX_OP_PTS && afe_hal_op_pt_lookup(g_op_pt, n, x, &i, &f);
}

// First operating mode of a noise mode, or -1 when it has none.
int first_op_mode(uint16_t nm) {
    for (int k = 0; k < TSC_MAX_OP_MODES; ++k) {
        const tsc_op_mode_s& m = tsc_config.op_modes[k];
        // A frequency of 0 marks an unused slot, which would otherwise match noise mode 0 if its
        // integration_mode is also 0.
        if (m.integration_mode == nm && m.mc.frequency != 0) return k;
    }
    return -1;
}

// Largest mutual gain of an operating mode over the model's sense lines.
uint32_t max_gain(const tsc_op_mode_s& m) {
    // Without a model the number of sense lines is unknown, so the first gain stands in for the
    // maximum.
    if (chip == nullptr) return m.mc.gain[0];
    uint32_t gain = 0;
    // The model's line count is capped at the size of the gain array, so a larger count cannot
    // read beyond it.
    const size_t rx = std::min<size_t>(chip->limits.rx_max_count, std::size(m.mc.gain));
    for (size_t g = 0; g < rx; ++g) gain = std::max<uint32_t>(gain, m.mc.gain[g]);
    return gain;
}

// Every operating mode of the noise mode, in order, as a frequency entry.
uint16_t fill_freqs(uint16_t nm, afe_hal_op_pt& o) {
    uint16_t nf = 0;
    // Modes past AFE_HAL_MAX_FREQ are dropped. The order matters: an operating-point index counts
    // these entries one by one, so sorting or regrouping them would change what each index means.
    for (int k = 0; k < TSC_MAX_OP_MODES && nf < AFE_HAL_MAX_FREQ; ++k) {
        const tsc_op_mode_s& m = tsc_config.op_modes[k];
        if (m.integration_mode != nm || m.mc.frequency == 0) continue;
        o.freq[nf].burst_freq = m.mc.frequency;
        o.freq[nf].max_pulses = m.mc.cycle;
        ++nf;
    }
    return nf;
}

// Operating point records of one noise mode, from the first operating mode
// of that mode; `out` has room for `room` records. Answers the records written.
uint16_t build_noise_mode(uint16_t nm, afe_hal_op_pt* out, uint16_t room) {
    // Makes one record per frame-rate class. All records of the noise mode share the timing and
    // gain of this first mode and differ in their intervals, while fill_freqs gives each of them
    // the same frequency list.
    const int first = first_op_mode(nm);
    if (first < 0) {
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return 0;
    }
    const tsc_op_mode_s& fm = tsc_config.op_modes[first];
    const integration_mode_s& im = tsc_config.scan.active.integration_mode[nm];
    // The record keeps TSC_MAX_OP_CLASSES classes whatever class_cnt says.
    const uint16_t classes = std::min<uint16_t>(im.class_cnt, TSC_MAX_OP_CLASSES);
    // Used below as the interval when a class names no frame rate.
    const uint32_t t = zrk20x_get_scan_interval_us(fm.mc.frequency, fm.mc.cycle);
    uint16_t written = 0;
    for (uint16_t j = 0; j < classes && written < room; ++j) {
        afe_hal_op_pt& o = out[written];
        const uint16_t rate = im.class_[j].frame_rate;
        // A rate of 0 must not become a divisor; the interval 0 then selects t on the assignment
        // below. A rate of 120 gives 8333 us. The rate is 16 bits wide, so a non-zero one cannot
        // round down to 0.
        const uint32_t interval = rate != 0 ? kUsPerSecond / rate : 0u;
        o.int_time_ns = t;
        o.scan_interval_us = o.report_interval_us = interval != 0 ? interval : t;
        o.tx_volt_mv = tsc_config.mc.swing;
        o.int_gain = max_gain(fm);
        o.scan_mode = AFE_HAL_SCAN_MODE_ACTIVE;
        o.afe_mode = AFE_HAL_AFE_MODE_NORMAL;
        o.sig_range_idx = 0;
        o.finger_threshold = AFE_HAL_OP_PT_FINGER_THRESHOLD;
        // Two classes over three frequencies thus take six indexes: 0 to 2 for the first class and
        // 3 to 5 for the second.
        o.num_freq = fill_freqs(nm, o);
        ++written;
    }
    return written;
}

// ---- the steps of afe_hal_update_params ----
//
// Every step is judged by its own result: a failed step reverts only its own
// request, and a later step is still carried out (or not) on its own merit,
// so the values in force always match what the controller was told.

zrk_param_s& cur() {
    // The values in force. The steps change them once the controller has accepted a request, and
    // afe_hal_get_param reads them.
    return zrk_params;
}
zrk_param_s& req() {
    // The values asked for. After a refused step the field goes back to the value in force, so the
    // next update does not try it again.
    return zrk_params_in;
}
zrk_param_s& upd() {
    // The same structure used as flags: a field is 1 when its parameter was requested since the
    // last update, even if the value did not change.
    return zrk_params_updated;
}

// A change the controller has no way to make.
afe_hal_err unsupported(const char* what, unsigned c, unsigned r) {
    TLOG(TOUCH_LOG_ERR, "[TouchAFE] Unsupported %s change requested %u-->%u", what, c, r);
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    return AFE_HAL_ESTATE;
}

// Puts a step's request in force when the controller took it, else returns
// the request to the value in force. Answers whether it was taken.
template <typename T>
bool settle(afe_hal_err e, const char* what, T& in_force, T& requested) {
    // The pending flag is not touched here; clear_pending drops all flags at the end of the
    // update.
    if (e == AFE_HAL_OK) {
        in_force = requested;
        return true;
    }
    TLOG(TOUCH_LOG_ERR, "[TouchAFE] %s change requested failed %u-->%u", what,
         static_cast<unsigned>(in_force), static_cast<unsigned>(requested));
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    requested = in_force;
    return false;
}

// Puts operating point x in force, requested too, with its flags cleared.
afe_hal_err take_op_pt(uint16_t x) {
    // Setting both indexes and dropping the flags makes the later update_op_pt see nothing to do,
    // so the controller is not moved a second time in the same update.
    cur().op_pt_index = req().op_pt_index = x;
    upd().op_pt_index = 0;
    zrk_param_bscan_updated = false;
    // This also overwrites the requested burst frequency and intervals with the table's, so such
    // requests made together with the start or end of a search are dropped.
    return init_operating_point_params(x, true, true);
}

afe_hal_err start_freq_search() {
    const uint16_t x = req().op_pt_index;
    // Checked before the controller is touched, so a bad index leaves it scanning as before.
    if (!op_pt_valid(x)) return AFE_HAL_EINVAL;
    afe_hal_err e;
    {
        // The inner block ends the command lock before take_op_pt, which changes only the
        // parameter records and needs no controller access.
        MM_ScopedLock cl(pAfeCtx->mutex_command);
        e = call_slot("freq_search.init", chip->freq_search.init);
        if (e == AFE_HAL_OK)
            e = call_slot("freq_search.scan", chip->freq_search.scan, static_cast<size_t>(x));
    }
    return e == AFE_HAL_OK ? take_op_pt(x) : e;
}

// The search ends whatever index was asked for: one the table does not know
// sends the controller back to the point in force before the search, rather
// than leaving it in noise sensing. The answer is the controller's; a request
// that was not honoured is reported in *refused.
afe_hal_err end_freq_search(afe_hal_err* refused) {
    const uint16_t x = req().op_pt_index;
    const bool known = op_pt_valid(x);
    if (!known)
        TLOG(TOUCH_LOG_ERR,
             "[TouchAFE] OP_PT_IDX %u is not an operating point, the search returns to the "
             "previous one",
             static_cast<unsigned>(x));
    afe_hal_err e;
    uint16_t settled;
    {
        MM_ScopedLock cl(pAfeCtx->mutex_command);
        e = call_slot("freq_search.complete", chip->freq_search.complete,
                      known ? static_cast<int>(x) : kNoChosenPoint, &zrk_param_bscan_in);
        // Read while the command lock is still held, so it is the point this completion left and
        // not one set by a later command.
        settled = pAfeCtx->op_pt_index;
    }
    // The search mode stays in force here, and the requested index is kept: update_op_pt then
    // treats it as a measurement within the running search.
    if (e != AFE_HAL_OK) return e;
    // Example: index 9 is asked for in a table of 6 entries and the context settles on 2. Point 2
    // is put in force and requested, the scan mode change counts as done, and the caller still
    // gets AFE_HAL_EINVAL.
    if (settled != x) *refused = AFE_HAL_EINVAL;
    *refused = static_cast<afe_hal_err>(*refused | take_op_pt(settled));
    return AFE_HAL_OK;
}

unsigned update_scan_mode() {
    const unsigned c = cur().scan_mode, r = req().scan_mode;
    if (c == r) return AFE_HAL_OK;
    TLOG(TOUCH_LOG_MED, "[TouchAFE] %s: SCAN_MODE update: %u-->%u", "afe_hal_update_params", c, r);
    afe_hal_err e = AFE_HAL_OK;
    afe_hal_err refused = AFE_HAL_OK;
    // Each supported change has its own controller sequence. Both search branches use the
    // requested operating point, so the index has to be recorded before the update that changes
    // the mode.
    if (c == AFE_HAL_SCAN_MODE_ACTIVE && r == AFE_HAL_SCAN_MODE_IDLE) {
        e = afe_hal_err_from_int(zrk_enter_idle_mode());
    } else if (c == AFE_HAL_SCAN_MODE_IDLE && r == AFE_HAL_SCAN_MODE_ACTIVE) {
        e = afe_hal_err_from_int(zrk_enter_active_mode());
    } else if (c == AFE_HAL_SCAN_MODE_ACTIVE && r == AFE_HAL_SCAN_MODE_FREQ_SEARCH) {
        e = start_freq_search();
    } else if (c == AFE_HAL_SCAN_MODE_FREQ_SEARCH && r == AFE_HAL_SCAN_MODE_ACTIVE) {
        e = end_freq_search(&refused);
    } else {
        // Idle and frequency search have no way into each other, and no
        // other mode is known to the controller.
        e = unsupported("SCAN_MODE", c, r);
    }
    const bool taken = settle(e, "SCAN_MODE", cur().scan_mode, req().scan_mode);
    // With no interval request pending, both records take the interval the context now holds, so
    // update_report_interval finds them equal and sends nothing. A pending request is left alone
    // for that step. Starting or ending a search has cleared these flags through take_op_pt, so
    // the context's interval wins there.
    if (taken && upd().scan_interval == 0 && upd().report_interval == 0)
        req().scan_interval = req().report_interval = cur().scan_interval = cur().report_interval =
            pAfeCtx->scan_interval;
    // The two are kept apart because the mode change may succeed while the requested operating
    // point was refused.
    return e | refused;
}

afe_hal_err enter_ttw() {
    // Kept so that a failed entry can put the state back.
    const afe_hal_state before = g_param.state;
    g_param.state = AFE_HAL_STATE_KORD_TTW;
    MM_ScopedLock cl(pAfeCtx->mutex_command);
    const afe_hal_err e = call_slot("scan.enter_ttw", chip->scan.enter_ttw);
    pAfeCtx->is_in_special_spi_mode = false;
    if (e != AFE_HAL_OK) {
        // The controller did not take over: stay where we were, in the big
        // image, so a later start brings it up again.
        zrk_ctx_set_in_uimg(pAfeCtx, false);
        g_param.state = before;
        return e;
    }
    TLOG(TOUCH_LOG_MED, "[TouchAFE] Setting uImage mode");
    // Reads the requested mask, not the one in force, because update_debug_mask runs later in the
    // same update. A mask recorded together with the mode change therefore already decides here:
    // with the bit set, touch-to-wake runs from the big image.
    const bool island = (req().debug_mask & AFE_HAL_DEBUG_MASK_BIMG_TTW) == 0;
    zrk_irq_change_island_mode(island ? 1 : 0);
    // The SPI receiver thread looks at this mark before each pass to choose between the island and
    // the big-image pass.
    zrk_ctx_set_in_uimg(pAfeCtx, island);
    return AFE_HAL_OK;
}

afe_hal_err exit_ttw() {
    MM_ScopedLock cl(pAfeCtx->mutex_command);
    TLOG(TOUCH_LOG_MED, "[TouchAFE] Setting bImage mode");
    // The mark and the interrupt leave island mode before the controller is told, so the next SPI
    // pass chosen is the big-image one.
    zrk_ctx_set_in_uimg(pAfeCtx, false);
    zrk_irq_change_island_mode(0);
    return call_slot("scan.exit_ttw", chip->scan.exit_ttw);
}

// The only way into KORD_TTW.
unsigned update_afe_mode() {
    const unsigned c = cur().afe_mode, r = req().afe_mode;
    if (c == r) return AFE_HAL_OK;
    TLOG(TOUCH_LOG_MED, "[TouchAFE] %s: AFE_MODE update: %u-->%u", "afe_hal_update_params", c, r);
    afe_hal_err e = AFE_HAL_OK;
    if (c == AFE_HAL_AFE_MODE_NORMAL && is_ttw_mode(r))
        e = enter_ttw();
    else if (is_ttw_mode(c) && r == AFE_HAL_AFE_MODE_NORMAL)
        e = exit_ttw();
    // Reverts just the mode record on failure; enter_ttw has already restored the driver state
    // itself.
    settle(e, "afe_mode", cur().afe_mode, req().afe_mode);
    return e;
}

unsigned update_burst_freq() {
    const unsigned c = cur().burst_freq, r = req().burst_freq;
    if (c == r) return AFE_HAL_OK;
    TLOG(TOUCH_LOG_MED, "[TouchAFE] %s: BURST_FREQ update %u-->%u", "afe_hal_update_params", c, r);
    afe_hal_err e;
    // Tests the scan mode that update_scan_mode has just settled, so a frequency requested
    // together with idle to active is accepted, and one requested together with active to idle is
    // refused.
    if (cur().scan_mode == AFE_HAL_SCAN_MODE_ACTIVE ||
        cur().scan_mode == AFE_HAL_SCAN_MODE_FREQ_SEARCH) {
        const uint16_t f1f2 = tsc_config.mc.f1f2 != 0 ? tsc_config.mc.f1f2 : kDefaultF1F2;
        MM_ScopedLock cl(pAfeCtx->mutex_command);
        e = call_slot("op_pt.set_mc_frequency", chip->op_pt.set_mc_frequency, req().burst_freq,
                      f1f2);
    } else {
        e = unsupported("BURST_FREQ", c, r);
    }
    settle(e, "BURST_FREQ", cur().burst_freq, req().burst_freq);
    return e;
}

// Measures at point r during a search, hops to it while scanning.
afe_hal_err move_to_op_pt(uint16_t r) {
    MM_ScopedLock cl(pAfeCtx->mutex_command);
    // A scan takes just the point, while a hop also carries the background-scan list, so a new
    // list reaches the controller by way of a hop or the end of a search.
    if (cur().scan_mode == AFE_HAL_SCAN_MODE_FREQ_SEARCH)
        return call_slot("freq_search.scan", chip->freq_search.scan, static_cast<size_t>(r));
    return call_slot("freq_search.hop", chip->freq_search.hop, static_cast<size_t>(r),
                     &zrk_param_bscan_in);
}

unsigned change_op_pt() {
    const unsigned c = cur().op_pt_index, r = req().op_pt_index;
    TLOG(TOUCH_LOG_MED, "[TouchAFE] %s: OP_PT_IDX update: %u-->%u", "afe_hal_update_params", c, r);
    afe_hal_err e;
    // afe_hal_set_param records any index; this is where one outside the table is caught.
    if (!op_pt_valid(req().op_pt_index)) {
        e = AFE_HAL_EINVAL;
    } else if (cur().scan_mode == AFE_HAL_SCAN_MODE_FREQ_SEARCH ||
               cur().scan_mode == AFE_HAL_SCAN_MODE_ACTIVE) {
        e = move_to_op_pt(req().op_pt_index);
    } else {
        e = unsupported("OP_PT_IDX", c, r);
    }
    if (e != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] OP_PT_IDX change requested failed %u-->%u", c, r);
        // Reverts the index alone. The other parameters still belong to the old point, as they are
        // refilled only after success.
        req().op_pt_index = cur().op_pt_index;
        return e;
    }
    cur().op_pt_index = req().op_pt_index;
    // Runs after the burst frequency step, so the table's frequency replaces one set a moment ago
    // in the records. It also replaces a requested interval, which leaves update_report_interval
    // nothing to do.
    return init_operating_point_params(req().op_pt_index, true, true);
}

// The same point again, with a new background-scan list or a repeated request.
unsigned renew_op_pt() {
    const uint16_t r = req().op_pt_index;
    TLOG(TOUCH_LOG_MED, "[TouchAFE] %s: OP_PT_IDX update no change: %u-->%u",
         "afe_hal_update_params", static_cast<unsigned>(cur().op_pt_index),
         static_cast<unsigned>(r));
    const unsigned mode = cur().scan_mode;
    // In idle there is nothing to move, and this is no error. The list itself stays stored and
    // goes along with the next hop.
    if (mode != AFE_HAL_SCAN_MODE_ACTIVE && mode != AFE_HAL_SCAN_MODE_FREQ_SEARCH)
        return AFE_HAL_OK;
    const afe_hal_err e = move_to_op_pt(r);
    // During a search the same point is measured again and the parameter records are left as they
    // are; after a hop they are filled from the table.
    if (e != AFE_HAL_OK || mode != AFE_HAL_SCAN_MODE_ACTIVE) return e;
    return init_operating_point_params(r, true, true);
}

unsigned update_op_pt() {
    // A changed index takes precedence over a new list; the hop made for it carries the list as
    // well.
    if (cur().op_pt_index != req().op_pt_index) return change_op_pt();
    if (upd().op_pt_index != 0 || zrk_param_bscan_updated) return renew_op_pt();
    return AFE_HAL_OK;
}

// Also what a SCAN_INTERVAL request changes.
unsigned update_report_interval() {
    // Comparing one field is enough, since afe_hal_set_param writes both intervals together.
    if (cur().report_interval == req().report_interval) return AFE_HAL_OK;
    // Stays in place when the rate is out of range, so the controller is not called at all.
    afe_hal_err e = AFE_HAL_EINVAL;
    uint32_t rate = 0;
    if (req().report_interval != 0) rate = kUsPerSecond / req().report_interval;
    // The rate must be 1 to 65535. An interval of 2000000 us gives 0 and one of 10 us gives
    // 100000; both are refused. An interval of 7000 us gives 142.
    if (rate != 0 && rate <= UINT16_MAX) {
        MM_ScopedLock cl(pAfeCtx->mutex_command);
        e = call_slot("op_pt.set_scan_rate", chip->op_pt.set_scan_rate, static_cast<u16>(rate));
    }
    if (e == AFE_HAL_OK) {
        // The model descriptor keeps the whole-number rate, while the records keep the interval as
        // requested: 7000 us stays 7000 although 142 per second is a little slower.
        chip->scan.active_scan_rate = static_cast<u16>(rate);
        cur().report_interval = req().report_interval;
        cur().scan_interval = req().scan_interval;
    } else {
        req().scan_interval = cur().scan_interval;
        req().report_interval = cur().report_interval;
        TLOG(TOUCH_LOG_MED, "[TouchAFE]: REPORT_INTERVAL update failed, current value: %u",
             static_cast<unsigned>(cur().report_interval));
    }
    return e;
}

void update_debug_mask() {
    // Goes by the flag and not by a difference, so asking for the same mask again sends it again.
    if (upd().debug_mask == 0) return;
    TLOG(TOUCH_LOG_MED, "[TouchAFE] %s: DEBUG_MASK change requested 0x%08X-->0x%08X",
         "afe_hal_update_params", static_cast<unsigned>(cur().debug_mask),
         static_cast<unsigned>(req().debug_mask));
    {
        // The block ends the data lock before the call below. That call passes on the upper half
        // of the mask, 0x0012 for 0x00120003, and its result is dropped, so a model without this
        // logging does not fail the update.
        MM_ScopedLock dl(pAfeCtx->mutex_data);
        pAfeCtx->image_mask = req().debug_mask;
        cur().debug_mask = req().debug_mask;
        upd().debug_mask = 0;
    }
    // Takes mutex_command, which must not be taken inside mutex_data.
    static_cast<void>(
        afe_hal_set_idle_ttw_debug_mask(static_cast<uint16_t>(req().debug_mask >> 16)));
}

void clear_pending() {
    // The requested values and the stored background-scan list survive; just the marks that
    // something is new are dropped.
    upd() = zrk_param_s{};
    zrk_param_bscan_updated = false;
}

}  // namespace

extern "C" {

// These records are shared by the functions below, which change them while holding AfeHalLocks.
// The step helpers take no such lock themselves and depend on their caller for it.
zrk_param_s zrk_params = {};
zrk_param_s zrk_params_in = {};
zrk_param_s zrk_params_updated = {};
zrk_param_bscan zrk_param_bscan_in = {};
bool zrk_param_bscan_updated = false;

bool afe_hal_op_pt_lookup(const afe_hal_op_pt* table, uint16_t n, uint16_t x, uint16_t* op_pt,
                          uint16_t* freq_entry) {
    // Walks the records with a running count of the frequency entries before each one. With 3 and
    // 2 entries, index 3 is record 1, entry 0, and index 5 is not found. A record without entries
    // is passed over, and the outputs are not written on failure.
    uint32_t start = 0;
    for (uint16_t i = 0; i < n; ++i) {
        const uint32_t nf = table[i].num_freq;
        if (x < start + nf) {
            *op_pt = i;
            *freq_entry = static_cast<uint16_t>(x - start);
            return true;
        }
        start += nf;
    }
    return false;
}

afe_hal_err afe_hal_get_op_pts(afe_hal_op_pt* op_pt) {
    if (g_param.state == AFE_HAL_STATE_CLOSED || g_param.afehal_mutex == nullptr) {
        return AFE_HAL_REFUSE_STATE("afe_hal_get_op_pts", kTraceFile);
    }
    if (op_pt == nullptr) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_get_op_pts() received NULL pointer");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_EINVAL;
    }
    // The caller's array must have room for AFE_HAL_MAX_OP_PTS records, since no size is passed.
    AfeHalLocks lock;
    uint16_t written = 0;
    // Noise modes are laid out in ascending order, each getting the room the earlier ones left.
    // Once the table is full the rest write nothing.
    for (uint16_t nm = 0; nm < TSC_MAX_NOISE_MODES; ++nm)
        written = static_cast<uint16_t>(
            written + build_noise_mode(nm, op_pt + written,
                                       static_cast<uint16_t>(AFE_HAL_MAX_OP_PTS - written)));
    // A caller filling its own array must not change how much of the global table counts as built.
    if (op_pt == g_op_pt) g_op_pt_built = written;
    return AFE_HAL_OK;
}

afe_hal_err init_operating_point_params(uint16_t x, bool init_input, bool clear_update) {
    const uint16_t n = op_pt_count();
    uint16_t i = 0, f = 0;
    // Fails before anything is written, so an unknown index leaves all three records intact. The
    // index itself is not stored here; callers do that.
    if (n == 0 || n > AFE_HAL_MAX_OP_PTS || !afe_hal_op_pt_lookup(g_op_pt, n, x, &i, &f))
        return AFE_HAL_EINVAL;
    const afe_hal_op_pt& o = g_op_pt[i];
    // Modes, index and debug mask are not part of an operating point and keep their values.
    auto fill = [&](zrk_param_s& p) {
        p.scan_interval = o.scan_interval_us;
        p.report_interval = o.report_interval_us;
        p.burst_freq = o.freq[f].burst_freq;
        p.pulse_num = o.freq[f].max_pulses;
        p.tx_voltage = o.tx_volt_mv;
        p.int_time = o.int_time_ns;
        p.int_gain = o.int_gain;
        p.sig_range_idx = o.sig_range_idx;
        p.finger_threshold = o.finger_threshold;
        p.num_disabled_edge_rx = 0;
    };
    fill(zrk_params);
    if (init_input) fill(zrk_params_in);
    // Clears the flags of the fields just filled, but not those of the modes, the index or the
    // debug mask, so requests for them are still pending.
    if (clear_update) {
        zrk_param_s& u = zrk_params_updated;
        u.scan_interval = u.report_interval = 0;
        u.burst_freq = u.pulse_num = 0;
        u.tx_voltage = u.int_time = u.int_gain = 0;
        u.sig_range_idx = u.finger_threshold = u.num_disabled_edge_rx = 0;
    }
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_init_params(uint16_t default_op_pt, AfeHalScanMode default_scan_mode,
                                uint16_t default_afe_mode, uint32_t default_image_mask,
                                bool init_input) {
    if (g_param.state == AFE_HAL_STATE_CLOSED || g_param.afehal_mutex == nullptr) {
        TLOG(TOUCH_LOG_ERR,
             "[TouchAFE] afe_init_param() probably doesn't have afehal_mutex yet, State = %u",
             afe_hal_state_u());
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_ESTATE;
    }
    if (default_op_pt >= AFE_HAL_MAX_OP_PTS) {
        TLOG(TOUCH_LOG_ERR, "[TouchAfe] afe_hal_init_params() received invalid argument");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_EINVAL;
    }
    AfeHalLocks lock;
    // The requests are left out here because the whole record is copied below when init_input is
    // set.
    if (init_operating_point_params(default_op_pt, false, false) != AFE_HAL_OK)
        return AFE_HAL_EINVAL;
    zrk_params.op_pt_index = default_op_pt;
    zrk_params.scan_mode = default_scan_mode;
    zrk_params.afe_mode = default_afe_mode;
    zrk_params.debug_mask = default_image_mask;
    // Without init_input, requests recorded before this call stay pending for the next update.
    // Neither way is anything sent to the controller.
    if (init_input) {
        zrk_params_in = zrk_params;
        zrk_params_updated = zrk_param_s{};
        zrk_param_bscan_in = zrk_param_bscan{};
        zrk_param_bscan_updated = false;
    }
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_set_param(afe_hal_param_id id, uint32_t value) {
    if (g_param.afehal_mutex == nullptr || !settable_state(g_param.state)) {
        return AFE_HAL_REFUSE_STATE("afe_hal_set_param", kTraceFile);
    }
    AfeHalLocks lock;
    // Packs the parameter in the upper half and the low 16 bits of the value in the lower half, so
    // large values appear cut in the trace.
    info(__LINE__, (static_cast<uint32_t>(id) << 16) | (value & 0xFFFFu));
    // Values the update cannot carry out are refused here, so the record in
    // force never names a mode the controller was not put in, and the report
    // interval is never a divisor of 0.
    bool ok = true;
    switch (id) {
        case SCAN_INTERVAL:
        case REPORT_INTERVAL:
            ok = value != 0;
            break;
        case SCAN_MODE:
            ok = valid_scan_mode(value);
            break;
        case AFE_MODE:
            ok = valid_afe_mode(value);
            break;
        default:
            break;
    }
    if (!ok) {
        // The locks are given up before the logging, as nothing shared is read after this.
        lock.unlock();
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_set_param() invalid value %u for parameter %u",
             static_cast<unsigned>(value), static_cast<unsigned>(id));
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_EINVAL;
    }
    zrk_param_s& in = zrk_params_in;
    zrk_param_s& up = zrk_params_updated;
    switch (id) {
        case SCAN_INTERVAL:
        case REPORT_INTERVAL:
            // Both names set the same pair, so the scan and report intervals stay equal whichever
            // one the caller uses.
            in.scan_interval = in.report_interval = value;
            up.scan_interval = up.report_interval = 1;
            break;
        case BURST_FREQ:
            in.burst_freq = static_cast<uint16_t>(value);
            up.burst_freq = 1;
            break;
        case PULSE_NUM:
            in.pulse_num = static_cast<uint16_t>(value);
            up.pulse_num = 1;
            break;
        case TX_VOLTAGE:
            in.tx_voltage = value;
            up.tx_voltage = 1;
            break;
        case INT_TIME:
            in.int_time = value;
            up.int_time = 1;
            break;
        case INT_GAIN:
            in.int_gain = value;
            up.int_gain = 1;
            break;
        case SCAN_MODE:
            in.scan_mode = static_cast<AfeHalScanMode>(value);
            up.scan_mode = 1;
            break;
        case SIG_RANGE_IDX:
            in.sig_range_idx = static_cast<uint16_t>(value);
            up.sig_range_idx = 1;
            break;
        case FINGER_THRESHOLD:
            in.finger_threshold = static_cast<uint16_t>(value);
            up.finger_threshold = 1;
            break;
        case AFE_MODE:
            in.afe_mode = static_cast<uint16_t>(value);
            up.afe_mode = 1;
            break;
        case OP_PT_IDX:
            in.op_pt_index = static_cast<uint16_t>(value);
            up.op_pt_index = 1;
            break;
        case DEBUG_MASK:
            in.debug_mask = value;
            up.debug_mask = 1;
            break;
        // An unknown parameter passes the value check above and is refused here, with nothing
        // recorded.
        default:
            return AFE_HAL_EINVAL;
    }
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_get_param(afe_hal_param_id id, int* value) {
    if (value == nullptr) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_get_param() received NULL pointer");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_EINVAL;
    }
    if (g_param.afehal_mutex == nullptr || !readable_state(g_param.state)) {
        return AFE_HAL_REFUSE_STATE("afe_hal_get_param", kTraceFile);
    }
    AfeHalLocks lock;
    // Reads the values in force, so a request becomes visible only after an update has accepted
    // it.
    const zrk_param_s& p = zrk_params;
    uint32_t v = 0;
    switch (id) {
        case SCAN_INTERVAL:
            v = p.scan_interval;
            break;
        case REPORT_INTERVAL:
            v = p.report_interval;
            break;
        case BURST_FREQ:
            v = p.burst_freq;
            break;
        case PULSE_NUM:
            v = p.pulse_num;
            break;
        case TX_VOLTAGE:
            v = p.tx_voltage;
            break;
        case INT_TIME:
            v = p.int_time;
            break;
        case INT_GAIN:
            v = p.int_gain;
            break;
        case SCAN_MODE:
            v = p.scan_mode;
            break;
        case SIG_RANGE_IDX:
            v = p.sig_range_idx;
            break;
        case FINGER_THRESHOLD:
            v = p.finger_threshold;
            break;
        case AFE_MODE:
            v = p.afe_mode;
            break;
        case OP_PT_IDX:
            v = p.op_pt_index;
            break;
        case DEBUG_MASK:
            v = p.debug_mask;
            break;
        default:
            return AFE_HAL_EINVAL;
    }
    *value = static_cast<int>(v);
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_set_param_bscan(uint16_t num_op_pt, AfeHalOpPtIndexType* op_pt_list) {
    if (g_param.afehal_mutex == nullptr || !settable_state(g_param.state)) {
        return AFE_HAL_REFUSE_STATE("afe_hal_set_param_list", kTraceFile);
    }
    // The list holds ZRK_BSCAN_MAX_OP_PT entries.
    if (num_op_pt > ZRK_BSCAN_MAX_OP_PT || (num_op_pt != 0 && op_pt_list == nullptr)) {
        TLOG(TOUCH_LOG_ERR, "[TouchAFE] afe_hal_set_param_list() invalid list of %u entries",
             static_cast<unsigned>(num_op_pt));
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return AFE_HAL_EINVAL;
    }
    AfeHalLocks lock;
    // An empty list is valid and replaces the earlier one. Entries beyond the new count keep old
    // contents, so readers must go by num_op_pt.
    zrk_param_bscan_in.num_op_pt = num_op_pt;
    for (uint16_t i = 0; i < num_op_pt; ++i) zrk_param_bscan_in.op_pt_idx[i] = op_pt_list[i];
    // Lets the next update act on the list even when the operating point stays the same.
    zrk_param_bscan_updated = true;
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_set_idle_ttw_debug_mask(uint16_t logmask) {
    const AfeHalUse use;
    if (!use.entered()) {
        TLOG(TOUCH_LOG_ERR, "%s: chip is uninitialized!", __func__);
        return AFE_HAL_ESTATE;
    }
    // afe_hal_update_params calls this while it already holds these locks, so they must allow the
    // same thread to take them again.
    AfeHalLocks locks;
    // Tested under the locks, so the pointers are judged at the moment they are used.
    if (chip == nullptr || pAfeCtx == nullptr) {
        locks.unlock();
        TLOG(TOUCH_LOG_ERR, "%s: chip is uninitialized!", __func__);
        return AFE_HAL_ESTATE;
    }
    if (chip->mcu.set_idle_ttw_logging_mask == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: chip doesn't support logging in Idle TTW modes", __func__);
        return AFE_HAL_EOTHER;
    }
    MM_ScopedLock cl(pAfeCtx->mutex_command);
    chip->mcu.set_idle_ttw_logging_mask(logmask);
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_update_params(void) {
    if (g_param.afehal_mutex == nullptr) {
        return AFE_HAL_REFUSE_STATE("afe_hal_update_params", kTraceFile);
    }
    AfeHalLocks lock;
    // Checked after taking the locks, because the state may change while this call waits for them.
    if (!updatable_state(g_param.state)) {
        return AFE_HAL_REFUSE_STATE("afe_hal_update_params", kTraceFile);
    }
    if (chip == nullptr || pAfeCtx == nullptr) {
        TLOG(TOUCH_LOG_ERR, "[TouchAfe] afe_hal_update_params() chip is uninitialized!");
        return AFE_HAL_ESTATE;
    }
    // The scan mode goes first because the burst frequency and operating point steps are judged by
    // the mode in force.
    unsigned result = update_scan_mode();
    result |= update_afe_mode();
    result |= update_burst_freq();
    // Follows the burst frequency so that the point's own values win, and precedes the report
    // interval, which then compares against the intervals of the new point.
    result |= update_op_pt();
    result |= update_report_interval();
    update_debug_mask();
    clear_pending();
    info(__LINE__, result);
    // The errors of all steps are merged bit by bit, so with several failures the value need not
    // equal any single error code; compare it with AFE_HAL_OK.
    return static_cast<afe_hal_err>(result);
}

}  // extern "C"
