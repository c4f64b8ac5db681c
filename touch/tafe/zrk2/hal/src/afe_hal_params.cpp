// Parameters of the AFE hardware abstraction: requests recorded by
// afe_hal_set_param, applied in one fixed order by afe_hal_update_params; the
// operating-point table and the global operating-point index.
#include <string.h>

#include <algorithm>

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

constexpr uint8_t kTraceFile = 4;

void trace(uint16_t code) {
    KytDebugTrace(KYT_AREA_AFE, kTraceFile, code);
}
void info(uint16_t code, uint32_t data) {
    KytDebugData(KYT_AREA_AFE | KYT_AREA_INFO, kTraceFile, code, data);
}

struct CommandLock {
    CommandLock() { MM_CriticalSection_Enter(pAfeCtx->mutex_command); }
    ~CommandLock() { MM_CriticalSection_Leave(pAfeCtx->mutex_command); }
};

bool valid_scan_mode(uint32_t m) {
    return m == AFE_HAL_SCAN_MODE_IDLE || m == AFE_HAL_SCAN_MODE_ACTIVE ||
           m == AFE_HAL_SCAN_MODE_FREQ_SEARCH;
}
bool is_ttw_mode(uint32_t m) {
    return m == AFE_HAL_AFE_MODE_TTW_32 || m == AFE_HAL_AFE_MODE_TTW_64 ||
           m == AFE_HAL_AFE_MODE_TTW;
}
bool valid_afe_mode(uint32_t m) {
    return m == AFE_HAL_AFE_MODE_NORMAL || is_ttw_mode(m);
}

// A model operation that may be missing from the descriptor.
template <typename Fn, typename... Args>
afe_hal_err call_slot(const char* what, Fn fn, Args... args) {
    if (fn == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] model has no %s operation", what);
        return AFE_HAL_EOTHER;
    }
    return afe_hal_err_from_int(fn(args...));
}

uint16_t op_pt_count() {
    return std::min<uint16_t>(g_hw_cap.num_op_pts, g_op_pt_built);
}

bool op_pt_valid(uint16_t x) {
    uint16_t i = 0, f = 0;
    const uint16_t n = op_pt_count();
    return n != 0 && n <= AFE_HAL_MAX_OP_PTS && afe_hal_op_pt_lookup(g_op_pt, n, x, &i, &f);
}

// Operating point records of one noise mode, from the first operating mode
// of that mode; `out` has room for `room` records. Answers the records written.
uint16_t build_noise_mode(uint16_t nm, afe_hal_op_pt* out, uint16_t room) {
    int first = -1;
    for (int k = 0; k < TSC_MAX_OP_MODES; ++k) {
        const tsc_op_mode_s& m = tsc_config.op_modes[k];
        if (m.integration_mode == nm && m.mc.frequency != 0) {
            first = k;
            break;
        }
    }
    if (first < 0) {
        trace(__LINE__);
        return 0;
    }
    const tsc_op_mode_s& fm = tsc_config.op_modes[first];
    const integration_mode_s& im = tsc_config.scan.active.integration_mode[nm];
    // The record keeps TSC_MAX_OP_CLASSES classes whatever class_cnt says.
    const uint16_t classes = std::min<uint16_t>(im.class_cnt, TSC_MAX_OP_CLASSES);
    uint16_t written = 0;
    for (uint16_t j = 0; j < classes && written < room; ++j) {
        afe_hal_op_pt& o = out[written];
        const uint16_t rate = im.class_[j].frame_rate;
        const uint32_t interval = rate != 0 ? 1000000u / rate : 0u;
        const uint32_t t = zrk20x_get_scan_interval_us(fm.mc.frequency, fm.mc.cycle);
        o.int_time_ns = t;
        o.scan_interval_us = o.report_interval_us = interval != 0 ? interval : t;
        o.tx_volt_mv = tsc_config.mc.swing;
        uint32_t gain = 0;
        if (chip != nullptr) {
            const uint16_t rx = std::min<uint16_t>(chip->limits.rx_max_count, 32);
            for (uint16_t g = 0; g < rx; ++g) gain = std::max<uint32_t>(gain, fm.mc.gain[g]);
        } else {
            gain = fm.mc.gain[0];
        }
        o.int_gain = gain;
        o.scan_mode = AFE_HAL_SCAN_MODE_ACTIVE;
        o.afe_mode = AFE_HAL_AFE_MODE_NORMAL;
        o.sig_range_idx = 0;
        o.finger_threshold = AFE_HAL_OP_PT_FINGER_THRESHOLD;
        uint16_t nf = 0;
        for (int k = 0; k < TSC_MAX_OP_MODES && nf < AFE_HAL_MAX_FREQ; ++k) {
            const tsc_op_mode_s& m = tsc_config.op_modes[k];
            if (m.integration_mode != nm || m.mc.frequency == 0) continue;
            o.freq[nf].burst_freq = m.mc.frequency;
            o.freq[nf].max_pulses = m.mc.cycle;
            ++nf;
        }
        o.num_freq = nf;
        ++written;
    }
    return written;
}

}  // namespace

extern "C" {

zrk_param_s zrk_params = {};
zrk_param_s zrk_params_in = {};
zrk_param_s zrk_params_updated = {};
zrk_param_bscan zrk_param_bscan_in = {};
bool zrk_param_bscan_updated = false;

bool afe_hal_op_pt_lookup(const afe_hal_op_pt* table, uint16_t n, uint16_t x, uint16_t* op_pt,
                          uint16_t* freq_entry) {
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
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_get_op_pts() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    if (op_pt == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_get_op_pts() received NULL pointer");
        trace(__LINE__);
        return AFE_HAL_EINVAL;
    }
    afe_hal_lock();
    uint16_t written = 0;
    for (uint16_t nm = 0; nm < TSC_MAX_NOISE_MODES; ++nm)
        written = static_cast<uint16_t>(
            written + build_noise_mode(nm, op_pt + written,
                                       static_cast<uint16_t>(AFE_HAL_MAX_OP_PTS - written)));
    if (op_pt == g_op_pt) g_op_pt_built = written;
    afe_hal_unlock();
    return AFE_HAL_OK;
}

afe_hal_err init_operating_point_params(uint16_t x, bool init_input, bool clear_update) {
    const uint16_t n = op_pt_count();
    uint16_t i = 0, f = 0;
    if (n == 0 || n > AFE_HAL_MAX_OP_PTS || !afe_hal_op_pt_lookup(g_op_pt, n, x, &i, &f))
        return AFE_HAL_EINVAL;
    const afe_hal_op_pt& o = g_op_pt[i];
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
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : [TouchAFE] afe_init_param() probably doesn't have afehal_mutex yet, "
                  "State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    if (default_op_pt >= AFE_HAL_MAX_OP_PTS) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : [TouchAfe] afe_hal_init_params() received invalid argument");
        trace(__LINE__);
        return AFE_HAL_EINVAL;
    }
    afe_hal_lock();
    if (init_operating_point_params(default_op_pt, false, false) != AFE_HAL_OK) {
        afe_hal_unlock();
        return AFE_HAL_EINVAL;
    }
    zrk_params.op_pt_index = default_op_pt;
    zrk_params.scan_mode = default_scan_mode;
    zrk_params.afe_mode = default_afe_mode;
    zrk_params.debug_mask = default_image_mask;
    if (init_input) {
        zrk_params_in = zrk_params;
        zrk_params_updated = zrk_param_s{};
        zrk_param_bscan_in = zrk_param_bscan{};
        zrk_param_bscan_updated = false;
    }
    afe_hal_unlock();
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_set_param(afe_hal_param_id id, uint32_t value) {
    const afe_hal_state s = g_param.state;
    if (g_param.afehal_mutex == nullptr || s < AFE_HAL_STATE_BEFINIT ||
        s > AFE_HAL_STATE_KORD_TTW) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_set_param() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    afe_hal_lock();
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
        afe_hal_unlock();
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : [TouchAFE] afe_hal_set_param() invalid value %u for parameter %u",
                  static_cast<unsigned>(value), static_cast<unsigned>(id));
        trace(__LINE__);
        return AFE_HAL_EINVAL;
    }
    zrk_param_s& in = zrk_params_in;
    zrk_param_s& up = zrk_params_updated;
    afe_hal_err r = AFE_HAL_OK;
    switch (id) {
        case SCAN_INTERVAL:
        case REPORT_INTERVAL:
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
        default:
            r = AFE_HAL_EINVAL;
            break;
    }
    afe_hal_unlock();
    return r;
}

afe_hal_err afe_hal_get_param(afe_hal_param_id id, int* value) {
    if (value == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_get_param() received NULL pointer");
        trace(__LINE__);
        return AFE_HAL_EINVAL;
    }
    const afe_hal_state s = g_param.state;
    if (g_param.afehal_mutex == nullptr ||
        (s != AFE_HAL_STATE_BEFINIT && s != AFE_HAL_STATE_NORMAL && s != AFE_HAL_STATE_STANDBY &&
         s != AFE_HAL_STATE_KORD_TTW)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_get_param() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    afe_hal_lock();
    const zrk_param_s& p = zrk_params;
    afe_hal_err r = AFE_HAL_OK;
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
            r = AFE_HAL_EINVAL;
            break;
    }
    if (r == AFE_HAL_OK) *value = static_cast<int>(v);
    afe_hal_unlock();
    return r;
}

afe_hal_err afe_hal_set_param_bscan(uint16_t num_op_pt, AfeHalOpPtIndexType* op_pt_list) {
    const afe_hal_state s = g_param.state;
    if (g_param.afehal_mutex == nullptr || s < AFE_HAL_STATE_BEFINIT ||
        s > AFE_HAL_STATE_KORD_TTW) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_set_param_list() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    // The list holds ZRK_BSCAN_MAX_OP_PT entries.
    if (num_op_pt > ZRK_BSCAN_MAX_OP_PT || (num_op_pt != 0 && op_pt_list == nullptr)) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : [TouchAFE] afe_hal_set_param_list() invalid list of %u entries",
                  static_cast<unsigned>(num_op_pt));
        trace(__LINE__);
        return AFE_HAL_EINVAL;
    }
    afe_hal_lock();
    zrk_param_bscan_in.num_op_pt = num_op_pt;
    for (uint16_t i = 0; i < num_op_pt; ++i) zrk_param_bscan_in.op_pt_idx[i] = op_pt_list[i];
    zrk_param_bscan_updated = true;
    afe_hal_unlock();
    return AFE_HAL_OK;
}

afe_hal_err afe_hal_set_idle_ttw_debug_mask(uint16_t logmask) {
    if (chip == nullptr || pAfeCtx == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s: chip is uninitialized!", __func__);
        return AFE_HAL_ESTATE;
    }
    if (chip->mcu.set_idle_ttw_logging_mask == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s: chip doesn't support logging in Idle TTW modes",
                  __func__);
        return AFE_HAL_EOTHER;
    }
    CommandLock cl;
    chip->mcu.set_idle_ttw_logging_mask(logmask);
    return AFE_HAL_OK;
}

// Every step is judged by its own result: a failed step reverts only its own
// request, and a later step is still carried out (or not) on its own merit,
// so the values in force always match what the controller was told.
afe_hal_err afe_hal_update_params(void) {
    if (g_param.afehal_mutex == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_update_params() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    afe_hal_lock();
    const afe_hal_state s0 = g_param.state;
    if (s0 != AFE_HAL_STATE_NORMAL && s0 != AFE_HAL_STATE_STANDBY && s0 != AFE_HAL_STATE_KORD_TTW) {
        afe_hal_unlock();
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_hal_update_params() failed, State = %u",
                  afe_hal_state_u());
        trace(__LINE__);
        return AFE_HAL_ESTATE;
    }
    if (chip == nullptr || pAfeCtx == nullptr) {
        afe_hal_unlock();
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[HAL] : [TouchAfe] afe_hal_update_params() chip is uninitialized!");
        return AFE_HAL_ESTATE;
    }
    zrk_param_s& cur = zrk_params;
    zrk_param_s& req = zrk_params_in;
    zrk_param_s& upd = zrk_params_updated;
    unsigned result = AFE_HAL_OK;

    // Moves to operating point req.op_pt_index after a frequency-search step.
    auto take_op_pt = [&]() -> afe_hal_err {
        cur.op_pt_index = req.op_pt_index;
        upd.op_pt_index = 0;
        zrk_param_bscan_updated = false;
        return init_operating_point_params(req.op_pt_index, true, true);
    };

    // 1. Scan mode.
    if (cur.scan_mode != req.scan_mode) {
        const unsigned c = cur.scan_mode, r = req.scan_mode;
        TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [TouchAFE] %s: SCAN_MODE update: %u-->%u", __func__, c,
                  r);
        afe_hal_err e = AFE_HAL_OK;
        if (c == AFE_HAL_SCAN_MODE_ACTIVE && r == AFE_HAL_SCAN_MODE_IDLE) {
            e = afe_hal_err_from_int(zrk_enter_idle_mode());
        } else if (c == AFE_HAL_SCAN_MODE_IDLE && r == AFE_HAL_SCAN_MODE_ACTIVE) {
            e = afe_hal_err_from_int(zrk_enter_active_mode());
        } else if ((c == AFE_HAL_SCAN_MODE_ACTIVE && r == AFE_HAL_SCAN_MODE_FREQ_SEARCH) ||
                   (c == AFE_HAL_SCAN_MODE_FREQ_SEARCH && r == AFE_HAL_SCAN_MODE_ACTIVE)) {
            if (!op_pt_valid(req.op_pt_index)) {
                e = AFE_HAL_EINVAL;
            } else {
                {
                    CommandLock cl;
                    if (r == AFE_HAL_SCAN_MODE_FREQ_SEARCH) {
                        e = call_slot("freq_search.init", chip->freq_search.init);
                        if (e == AFE_HAL_OK)
                            e = call_slot("freq_search.scan", chip->freq_search.scan,
                                          static_cast<size_t>(req.op_pt_index));
                    } else {
                        e = call_slot("freq_search.complete", chip->freq_search.complete,
                                      static_cast<int>(req.op_pt_index), &zrk_param_bscan_in);
                    }
                }
                if (e == AFE_HAL_OK) e = take_op_pt();
            }
        } else {
            // Idle and frequency search have no way into each other, and no
            // other mode is known to the controller.
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[HAL] : [TouchAFE] Unsupported SCAN_MODE change requested %u-->%u", c, r);
            trace(__LINE__);
            e = AFE_HAL_ESTATE;
        }
        result |= e;
        if (e == AFE_HAL_OK) {
            cur.scan_mode = req.scan_mode;
            if (upd.scan_interval == 0 && upd.report_interval == 0)
                req.scan_interval = req.report_interval = cur.scan_interval = cur.report_interval =
                    pAfeCtx->scan_interval;
        } else {
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] SCAN_MODE change requested failed %u-->%u",
                      c, r);
            trace(__LINE__);
            req.scan_mode = cur.scan_mode;
        }
    }

    // 2. AFE mode (the only way into KORD_TTW).
    if (cur.afe_mode != req.afe_mode) {
        const unsigned c = cur.afe_mode, r = req.afe_mode;
        TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [TouchAFE] %s: AFE_MODE update: %u-->%u", __func__, c, r);
        afe_hal_err e = AFE_HAL_OK;
        if (c == AFE_HAL_AFE_MODE_NORMAL && is_ttw_mode(r)) {
            const afe_hal_state before = g_param.state;
            g_param.state = AFE_HAL_STATE_KORD_TTW;
            CommandLock cl;
            e = call_slot("scan.enter_ttw", chip->scan.enter_ttw);
            pAfeCtx->is_in_special_spi_mode = false;
            if (e == AFE_HAL_OK) {
                TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [TouchAFE] Setting uImage mode");
                if ((req.debug_mask & AFE_HAL_DEBUG_MASK_BIMG_TTW) != 0) {
                    zrk_irq_change_island_mode(0);
                    zrk_ctx_set_in_uimg(pAfeCtx, false);
                } else {
                    zrk_irq_change_island_mode(1);
                    zrk_ctx_set_in_uimg(pAfeCtx, true);
                }
            } else {
                // The controller did not take over: stay where we were, in
                // the big image, so a later start brings it up again.
                zrk_ctx_set_in_uimg(pAfeCtx, false);
                g_param.state = before;
            }
        } else if (is_ttw_mode(c) && r == AFE_HAL_AFE_MODE_NORMAL) {
            CommandLock cl;
            TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [TouchAFE] Setting bImage mode");
            zrk_ctx_set_in_uimg(pAfeCtx, false);
            zrk_irq_change_island_mode(0);
            e = call_slot("scan.exit_ttw", chip->scan.exit_ttw);
        }
        result |= e;
        if (e == AFE_HAL_OK) {
            cur.afe_mode = req.afe_mode;
        } else {
            TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : [TouchAFE] afe_mode change requested failed %u-->%u",
                      c, r);
            trace(__LINE__);
            req.afe_mode = cur.afe_mode;
        }
    }

    // 3. Burst frequency.
    if (cur.burst_freq != req.burst_freq) {
        const unsigned c = cur.burst_freq, r = req.burst_freq;
        TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [TouchAFE] %s: BURST_FREQ update %u-->%u", __func__, c,
                  r);
        afe_hal_err e = AFE_HAL_OK;
        if (cur.scan_mode == AFE_HAL_SCAN_MODE_ACTIVE ||
            cur.scan_mode == AFE_HAL_SCAN_MODE_FREQ_SEARCH) {
            const uint16_t f1f2 = tsc_config.mc.f1f2 != 0 ? tsc_config.mc.f1f2 : 2;
            CommandLock cl;
            e = call_slot("op_pt.set_mc_frequency", chip->op_pt.set_mc_frequency, req.burst_freq,
                          f1f2);
        } else {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[HAL] : [TouchAFE] Unsupported BURST_FREQ change requested %u-->%u", c, r);
            trace(__LINE__);
            e = AFE_HAL_ESTATE;
        }
        result |= e;
        if (e == AFE_HAL_OK) {
            cur.burst_freq = req.burst_freq;
        } else {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[HAL] : [TouchAFE] BURST_FREQ change requested failed %u-->%u", c, r);
            trace(__LINE__);
            req.burst_freq = cur.burst_freq;
        }
    }

    // 4. Operating point.
    {
        const unsigned c = cur.op_pt_index, r = req.op_pt_index;
        if (c != r) {
            TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [TouchAFE] %s: OP_PT_IDX update: %u-->%u", __func__,
                      c, r);
            afe_hal_err e = AFE_HAL_OK;
            if (!op_pt_valid(req.op_pt_index)) {
                e = AFE_HAL_EINVAL;
            } else if (cur.scan_mode == AFE_HAL_SCAN_MODE_FREQ_SEARCH) {
                CommandLock cl;
                e = call_slot("freq_search.scan", chip->freq_search.scan, static_cast<size_t>(r));
            } else if (cur.scan_mode == AFE_HAL_SCAN_MODE_ACTIVE) {
                CommandLock cl;
                e = call_slot("freq_search.hop", chip->freq_search.hop, static_cast<size_t>(r),
                              &zrk_param_bscan_in);
            } else {
                TOUCH_LOG(TOUCH_LOG_ERR,
                          "[HAL] : [TouchAFE] Unsupported OP_PT_IDX change requested %u-->%u", c,
                          r);
                trace(__LINE__);
                e = AFE_HAL_ESTATE;
            }
            result |= e;
            if (e == AFE_HAL_OK) {
                cur.op_pt_index = req.op_pt_index;
                result |= init_operating_point_params(req.op_pt_index, true, true);
            } else {
                TOUCH_LOG(TOUCH_LOG_ERR,
                          "[HAL] : [TouchAFE] OP_PT_IDX change requested failed %u-->%u", c, r);
                req.op_pt_index = cur.op_pt_index;
            }
        } else if (upd.op_pt_index != 0 || zrk_param_bscan_updated) {
            TOUCH_LOG(TOUCH_LOG_MED, "[HAL] : [TouchAFE] %s: OP_PT_IDX update no change: %u-->%u",
                      __func__, c, r);
            if (cur.scan_mode == AFE_HAL_SCAN_MODE_ACTIVE) {
                afe_hal_err e;
                {
                    CommandLock cl;
                    e = call_slot("freq_search.hop", chip->freq_search.hop, static_cast<size_t>(r),
                                  &zrk_param_bscan_in);
                }
                result |= e;
                if (e == AFE_HAL_OK)
                    result |= init_operating_point_params(req.op_pt_index, true, true);
            } else if (cur.scan_mode == AFE_HAL_SCAN_MODE_FREQ_SEARCH) {
                CommandLock cl;
                result |=
                    call_slot("freq_search.scan", chip->freq_search.scan, static_cast<size_t>(r));
            }
        }
    }

    // 5. Report interval (also what a SCAN_INTERVAL request changes).
    if (cur.report_interval != req.report_interval) {
        afe_hal_err e = AFE_HAL_EINVAL;
        uint32_t rate = 0;
        if (req.report_interval != 0) rate = 1000000u / req.report_interval;
        if (rate != 0 && rate <= 0xFFFFu) {
            CommandLock cl;
            e = call_slot("op_pt.set_scan_rate", chip->op_pt.set_scan_rate, static_cast<u16>(rate));
        }
        result |= e;
        if (e == AFE_HAL_OK) {
            chip->scan.active_scan_rate = static_cast<u16>(rate);
            cur.report_interval = req.report_interval;
            cur.scan_interval = req.scan_interval;
        } else {
            req.scan_interval = cur.scan_interval;
            req.report_interval = cur.report_interval;
            TOUCH_LOG(TOUCH_LOG_MED,
                      "[HAL] : [TouchAFE]: REPORT_INTERVAL update failed, current value: %u",
                      static_cast<unsigned>(cur.report_interval));
        }
    }

    // 6. Debug mask.
    if (upd.debug_mask != 0) {
        TOUCH_LOG(TOUCH_LOG_MED,
                  "[HAL] : [TouchAFE] %s: DEBUG_MASK change requested 0x%08X-->0x%08X", __func__,
                  static_cast<unsigned>(cur.debug_mask), static_cast<unsigned>(req.debug_mask));
        MM_CriticalSection_Enter(pAfeCtx->mutex_data);
        pAfeCtx->image_mask = req.debug_mask;
        cur.debug_mask = req.debug_mask;
        upd.debug_mask = 0;
        MM_CriticalSection_Leave(pAfeCtx->mutex_data);
        // Takes mutex_command, which must not be taken inside mutex_data.
        (void)afe_hal_set_idle_ttw_debug_mask(static_cast<uint16_t>(req.debug_mask >> 16));
    }

    upd = zrk_param_s{};
    zrk_param_bscan_updated = false;
    info(__LINE__, result);
    afe_hal_unlock();
    return static_cast<afe_hal_err>(result);
}

}  // extern "C"
