// AFE commands: power mode, operating point, capability and parameter
// listings, parameter changes, inspections, chip information, register
// access and the interrupt line.

#include <string.h>

#include "fwk/kyt_afe.h"
#include "common/touch_log.h"
#include "fwk/kyt_cmd_internal.h"
#include "fwk/kyt_internal.h"
#include "fwk/kyt_thread.h"

// Answers host commands for the AFE by turning integer arguments into calls on the KytAfe layer
// and the results into text appended to the caller's buffer. Handlers that reach the hardware look
// up the context first, check arguments, do the work and print, and a failed print cuts off the
// rest of the text. A refusal because of framework state is reported through *result = -1, while
// the returned status is that of the print. Parameter changes are staged with KytAfe_SetParam and
// then applied together by KytAfe_UpdateParams. Where two locks are held, mStateLock is taken
// last, after mAfeBusyLock or mFrameLock.
#define TOUCH_LOG_TAG "[FWK] : "

namespace {

// Indexed by afe_hal_param_id. Entry 14 carries the tail of the debug-mask
// text so that the listing of ids 13 and 14 reads as one bit list.
const char* const afe_hal_param_id_names[NUM_DISABLED_EDGE_RX + 1] = {
    "scanInterval",
    "reportInterval",
    "burstFreq",
    "pulseNum",
    "txVolt",
    "intTime",
    "intGain",
    "scanMode",
    "sigRangeIdx",
    "fingerThreshold",
    "throttleDriver",
    "afeMode",
    "opPtIdx",
    "debugMask\n\tBits[16:31] Idle TTW Debug Logging\n\tBit 16: Heart Beat \n\tBit 17: Active "
    "MCU Logging \n\tBits[18:19] : Unused\n\tBit 20: Idle Logging\n\tBit 21: Idle Baseline "
    "Logging\n\tBit 22: Idle MCU Shared memdump and State Info\tBits23: Unused\n\tBit 24: TTW Idle "
    "Logging\n\tBit 25: TTW Baseline Logging\n\tBit 26: TTW Active Logging\n\tBit 27: TTW Complete "
    "Gesture Coordinate Logging\n\tBit 28: TTW Fast Baseline Logging\n\tBit 29: TTW Gesture "
    "Coordinate per frame Logging\n",
    "\tBit 30: TTW MCU Shared memdump and State Info\tBit 31: Unused",
};
// Number of ids that have a name. It bounds the lookups in the name table and is also the range
// KytAfe_CommandGetParams walks when it gets no arguments, so a new name extends both listings.
constexpr int kNumParamNames = NUM_DISABLED_EDGE_RX + 1;

// One bit of a scan mode mask and its printed name. The values are single bits because a mask may
// combine several modes: 3 stands for SELF and MUTUAL together.
struct scan_mode {
    uint16_t mode;
    const char* name;
};
// Table order is print order. The plain numbers 1 and 2 that the handlers below use for SCAN_MODE
// are the SELF and MUTUAL bits here.
const scan_mode scan_modes[] = {
    {.mode = 1, .name = "SELF"},           {.mode = 2, .name = "MUTUAL"},
    {.mode = 4, .name = "GESTURE_SELF"},   {.mode = 8, .name = "GESTURE_MUTUAL"},
    {.mode = 16, .name = "NOISE_SENSING"},
};

// Pairs a HAL power mode with its printed name. The mode also serves as the index into the
// capability array, so the table may be reordered freely without printing the wrong entry.
struct power_mode {
    afe_hal_power_mode mode;
    const char* name;
};
const power_mode power_modes[] = {
    {.mode = AFE_HAL_POWER_MODE_SLEEP, .name = "SLEEP"},
    {.mode = AFE_HAL_POWER_MODE_ACTIVE_IDLE, .name = "ACTIVE_IDLE"},
    {.mode = AFE_HAL_POWER_MODE_ACTIVE, .name = "ACTIVE"},
    {.mode = AFE_HAL_POWER_MODE_GESTURE_IDLE, .name = "GESTURE_IDLE"},
    {.mode = AFE_HAL_POWER_MODE_GESTURE_ACTIVE, .name = "GESTURE_ACTIVE"},
};

// Fixed ceiling on the requested index, tested before the hardware is asked for anything. The
// limit computed from the capability can only narrow it further.
constexpr int kMaxOpPtIndex = 9;
// Ties several sizes together. Each word read needs 16 characters of text and 2 bytes of staging,
// so 2048 words need 2048 * 18 = 36864 bytes, which is kMinRegOutLen. Raising one without the
// other would let the text run into values not yet printed.
constexpr int kMaxRegWords = 2048;
// Register text ahead of the staged data: 2048 lines of 16 characters, the
// NUL and the 4096-byte read area must fit.
constexpr int kMinRegOutLen = 36864;
// Words per controller access: well inside the 4096-byte transfer buffers,
// whatever the framing around the data.
constexpr int kRegChunkWords = 1024;
// Room the model's register dump may fill; the dump itself holds at most
// kRegDumpWords words, headers included.
constexpr int kRegDumpRoomWords = 1024;
// Bound for walking the dump, separate from the room it is given. It must not exceed
// kRegDumpRoomWords, because KytAfe_Regdump indexes its local array up to this many words.
constexpr int kRegDumpWords = 700;

// Ids the HAL knows; anything else is refused here and never cast into the
// parameter enumeration.
bool param_id_known(int32_t id) {
    // The comparison is signed, so a negative argument is refused as well. The range is
    // independent of the name table: an id can be known here and still have no name.
    return id >= 0 && id <= FREQ_IDX;
}

// Prints the name without a line break so that callers can add the value or other text. An id past
// the table is printed as its number in brackets, for example [20]. Since id is unsigned, one
// comparison is enough to protect the table access.
int print_param_name(char* out, int outLen, uint32_t* outUsed, uint32_t id) {
    if (id < static_cast<uint32_t>(kNumParamNames))
        return kyt_cmd_print(out, outLen, outUsed, "%s", afe_hal_param_id_names[id]);
    return kyt_cmd_print(out, outLen, outUsed, "[%u]", static_cast<unsigned>(id));
}

}  // namespace

extern "C" {

// Writes the names of all set bits on one line, separated by commas. With modes = 6 the loop skips
// SELF, prints MUTUAL, then ", GESTURE_SELF". Bits missing from the table are passed over, so a
// mask of 32 reads as no mode at all. The line break is added in either case, and callers rely on
// it.
int print_afe_scan_modes(char* out, int outLen, uint32_t* outUsed, uint16_t modes) {
    bool any = false;
    for (const scan_mode& m : scan_modes) {
        if ((modes & m.mode) == 0) continue;
        int st = kyt_cmd_print(out, outLen, outUsed, "%s%s", any ? ", " : "", m.name);
        if (st != KYT_S_SUCCESS) return st;
        any = true;
    }
    if (!any) {
        int st = kyt_cmd_print(out, outLen, outUsed, "No scan mode specified");
        if (st != KYT_S_SUCCESS) return st;
    }
    return kyt_cmd_print(out, outLen, outUsed, "\n");
}

// Lists the enabled power modes and, for each, the noise modes that have at least one class. The
// caps array must reach as far as the highest mode named in power_modes, since it is indexed by
// the enumeration value and carries no length.
int print_afe_power_mode(char* out, int outLen, uint32_t* outUsed,
                         const afe_hal_power_mode_capability* caps) {
    for (const power_mode& pm : power_modes) {
        // Indexed by the mode itself, not by the position in power_modes.
        const afe_hal_power_mode_capability& c = caps[pm.mode];
        if (!c.enabled) continue;
        int st = kyt_cmd_print(out, outLen, outUsed, "\t%s:\n", pm.name);
        if (st == KYT_S_SUCCESS)
            st = kyt_cmd_print(out, outLen, outUsed, "\t\tbscanCapability = %u\n",
                               static_cast<unsigned>(c.bscan_capability));
        if (st != KYT_S_SUCCESS) return st;
        for (unsigned nm = 0; nm < AFE_HAL_NOISE_MODE_MAX; nm++) {
            // A noise mode without classes contributes no operating points, so its heading is left
            // out too.
            if (c.noise_mode[nm].num_of_classes == 0) continue;
            st = kyt_cmd_print(out, outLen, outUsed, "\t\tnoiseHandlingMode[%u]:\n", nm);
            if (st == KYT_S_SUCCESS)
                st = kyt_cmd_print(out, outLen, outUsed, "\t\t\tnumOfClasses = %u\n",
                                   static_cast<unsigned>(c.noise_mode[nm].num_of_classes));
            if (st == KYT_S_SUCCESS)
                st = kyt_cmd_print(out, outLen, outUsed, "\t\t\tnumOfOpPtsPerClass = %u\n",
                                   static_cast<unsigned>(c.noise_mode[nm].num_of_op_pts_per_class));
            if (st != KYT_S_SUCCESS) return st;
        }
    }
    return KYT_S_SUCCESS;
}

// Prints one operating point, first the common settings and then one block per frequency. Each
// step runs only while st is still success, so the first failed print skips everything after it
// and its status is what the caller gets.
int print_operating_point(char* out, int outLen, uint32_t* outUsed, const afe_hal_op_pt* op) {
    // Checked before any text is written, so a refused point leaves no half-printed block. The
    // same count later bounds the loop over op->freq.
    if (op->num_freq >= AFE_HAL_MAX_FREQ) {
        TLOG(TOUCH_LOG_ERR, "%s: operating point invalid!", "print_operating_point");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
        return KYT_S_EFAIL;
    }
    int st = kyt_cmd_print(out, outLen, outUsed, "\tscanInterval = %lu\n",
                           static_cast<unsigned long>(op->scan_interval_us));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "\treportInterval = %lu\n",
                           static_cast<unsigned long>(op->report_interval_us));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "\ttxVolt = %lu\n",
                           static_cast<unsigned long>(op->tx_volt_mv));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "\tintTime = %lu\n",
                           static_cast<unsigned long>(op->int_time_ns));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "\tintGain = %lu\n",
                           static_cast<unsigned long>(op->int_gain));
    if (st == KYT_S_SUCCESS) st = kyt_cmd_print(out, outLen, outUsed, "\tscanMode = ");
    // Ends the scanMode line itself, which is why the label before it and this call add no line
    // break.
    if (st == KYT_S_SUCCESS) st = print_afe_scan_modes(out, outLen, outUsed, op->scan_mode);
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "\tafeMode = %u\n",
                           static_cast<unsigned>(op->afe_mode));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "\tsigRangeIdx = %u\n",
                           static_cast<unsigned>(op->sig_range_idx));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "\tfingerThreshold = %u\n",
                           static_cast<unsigned>(op->finger_threshold));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "\tnumFreq = %u\n",
                           static_cast<unsigned>(op->num_freq));
    if (st == KYT_S_SUCCESS) st = kyt_cmd_print(out, outLen, outUsed, "\n");
    // The status is part of the loop condition, so a failure in the common settings above also
    // keeps this loop from starting.
    for (unsigned j = 0; st == KYT_S_SUCCESS && j < op->num_freq; j++) {
        st = kyt_cmd_print(out, outLen, outUsed, "\tFrequency Index #%u:\n", j);
        if (st == KYT_S_SUCCESS)
            st = kyt_cmd_print(out, outLen, outUsed, "\t\tburstFrequency = %u\n",
                               static_cast<unsigned>(op->freq[j].burst_freq));
        if (st == KYT_S_SUCCESS)
            st = kyt_cmd_print(out, outLen, outUsed, "\t\tpulseNum = %u\n",
                               static_cast<unsigned>(op->freq[j].max_pulses));
        if (st == KYT_S_SUCCESS) st = kyt_cmd_print(out, outLen, outUsed, "\n");
    }
    return st;
}

// Accepts two modes. ACTIVE_IDLE is only recorded as a target for the framework thread, while
// ACTIVE is carried out here through the scan mode parameter. Other values, sleep and the gesture
// modes included, get the usage answer.
int KytAfe_PowerModeCommand(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result,
                            const int32_t* args, int argsLen, char* out, int outLen,
                            uint32_t* outUsed, uint8_t) {
    KytCtxt_bImg* b = kyt_cmd_bimg(hKyt, __func__);
    if (b == nullptr) return KYT_S_EFAIL;
    if (argsLen != 1) return KYT_CMD_INVALID(self, result, out, outLen, outUsed);

    // Taken before mStateLock, the same order as in KytAfe_SetOpPt. Keeping one order in both
    // handlers prevents two commands from each waiting for the lock the other holds.
    MM_ScopedLock busy(b->mAfeBusyLock);
    MM_ScopedLock stateLock(b->mStateLock);
    int st = KYT_S_SUCCESS;
    // Read under mStateLock, which stays held through the switch below, so the decision and the
    // change it allows belong to the same state.
    const StateType state = b->mState;
    if (state != STATE_STARTED) {
        TLOG(TOUCH_LOG_ERR, "%s: Cannot change sub-state while framework is in state %u", __func__,
             static_cast<unsigned>(state));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
        // The refusal is explained in text and flagged in *result; the return value only tells
        // whether the text could be written.
        st = kyt_cmd_print(out, outLen, outUsed,
                           "Framework state %u currently doesn't allow power mode change, please "
                           "try again later",
                           static_cast<unsigned>(state));
        stateLock.unlock();
        busy.unlock();
        *result = -1;
        return st;
    }

    switch (args[0]) {
        case AFE_HAL_POWER_MODE_ACTIVE_IDLE:
            // The framework thread makes the switch at its next frame.
            if (hKyt->mSubState == SUB_STATE_ACTIVE) b->mTargetSubState = SUB_STATE_ACTIVE_IDLE;
            break;
        case AFE_HAL_POWER_MODE_ACTIVE:
            // 2 is the MUTUAL bit of scan_modes. This only stages the value; it is the
            // KytAfe_UpdateParams call below that applies it, so a refused value ends the case
            // before the update.
            st = KytAfe_SetParam(hKyt, SCAN_MODE, 2);
            if (st != KYT_S_SUCCESS) {
                TLOG(TOUCH_LOG_ERR, "%s: Failed to set AFE parameter", __func__);
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
                break;
            }
            st = KytAfe_UpdateParams(hKyt);
            if (st != KYT_S_SUCCESS) {
                TLOG(TOUCH_LOG_ERR, "%s: Failed to update AFE parameter", __func__);
                KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
            }
            break;
        default:
            // Released by hand, state lock first, so that the usage answer is printed with neither
            // lock held.
            stateLock.unlock();
            busy.unlock();
            return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    }
    return st;
}

// Selects an operating point by index. The checks go from cheap to costly: argument shape and
// fixed ceiling, then the hardware's own count, then framework state and current scan mode. Only
// after these is anything staged, so a refused command leaves the parameters alone.
int KytAfe_SetOpPt(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result, const int32_t* args,
                   int argsLen, char* out, int outLen, uint32_t* outUsed, uint8_t) {
    KytCtxt_bImg* b = kyt_cmd_bimg(hKyt, __func__);
    if (b == nullptr) return KYT_S_EFAIL;

    MM_ScopedLock busy(b->mAfeBusyLock);
    MM_ScopedLock stateLock(b->mStateLock);
    // The usage answer is printed with both locks released.
    auto unlock = [&] {
        stateLock.unlock();
        busy.unlock();
    };

    // The count is tested first, because args[0] may be read only when there is an argument.
    if (argsLen != 1 || args[0] > kMaxOpPtIndex) {
        unlock();
        return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    }
    const int32_t index = args[0];

    afe_hal_hw_cap cap;
    memset(&cap, 0, sizeof(cap));
    int scanMode = 0;
    // Both the capability and the current scan mode are needed for the checks below, so failing to
    // get either ends the command without text.
    if (KytAfe_GetHWCap(hKyt, &cap) != KYT_S_SUCCESS ||
        KytAfe_GetParam(hKyt, SCAN_MODE, &scanMode) != KYT_S_SUCCESS) {
        return KYT_S_EINVALSTATE;
    }

    const afe_hal_power_mode_capability& active = cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE];
    // Sums the operating points of the first two noise modes in the ACTIVE power mode. With 2
    // classes of 3 points and 1 class of 2 points the limit is 6 + 2 = 8, so index 7 passes and
    // index 8 gets the usage answer. The casts make the arithmetic signed, matching index.
    const int32_t limit = static_cast<int32_t>(active.noise_mode[0].num_of_classes) *
                              active.noise_mode[0].num_of_op_pts_per_class +
                          static_cast<int32_t>(active.noise_mode[1].num_of_classes) *
                              active.noise_mode[1].num_of_op_pts_per_class;
    if (index >= limit) {
        unlock();
        return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    }

    const StateType state = b->mState;
    if (state != STATE_STARTED) {
        TLOG(TOUCH_LOG_ERR, "%s: Cannot change operating point while framework is in state %u",
             __func__, static_cast<unsigned>(state));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
        int st = kyt_cmd_print(out, outLen, outUsed,
                               "Framework state %u currently doesn't allow power mode change, "
                               "please try again later",
                               static_cast<unsigned>(state));
        *result = -1;
        return st;
    }

    // An exact comparison, not a bit test: only SELF alone or MUTUAL alone passes. A gesture mode,
    // noise sensing or a combination such as 3 is refused with a text asking to retry.
    if (scanMode != 1 && scanMode != 2) {
        TLOG(TOUCH_LOG_ERR, "%s: Cannot change operating point from scan mode %u", __func__,
             static_cast<unsigned>(scanMode));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
        int st = kyt_cmd_print(out, outLen, outUsed,
                               "AFE is currently in a scan mode (%u) that doesn't allow changing "
                               "operating points, please try again later",
                               static_cast<unsigned>(scanMode));
        *result = -1;
        return st;
    }

    // Both are staged, even when the first is refused.
    int s1 = KytAfe_SetParam(hKyt, SCAN_MODE, 2);
    // The index goes together with mutual scan mode, so a point chosen while the mode was SELF
    // also changes the scan mode. One KytAfe_UpdateParams call below covers both values.
    int s2 = KytAfe_SetParam(hKyt, OP_PT_IDX, index);
    // Relies on success being zero: the combined value is nonzero as soon as either call failed,
    // which lets one test cover both.
    if ((s1 | s2) != 0) {
        TLOG(TOUCH_LOG_ERR, "%s: Failed to set AFE parameter", __func__);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
        return s1 | s2;
    }
    int st = KytAfe_UpdateParams(hKyt);
    if (st != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "%s: Failed to update AFE parameter", __func__);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
    }
    return st;
}

// Prints the capability as name and value lines. All access levels get the general part; the
// operating point counts per power mode are added only at debug level.
int KytAfe_CommandGetHWCap(pKyt_uImg hKyt, const cmd_handler*, int32_t*, const int32_t*, int,
                           char* out, int outLen, uint32_t* outUsed, uint8_t accessLevel) {
    if (kyt_cmd_bimg(hKyt, __func__) == nullptr) return KYT_S_EFAIL;
    afe_hal_hw_cap cap;
    // Cleared first so that a field the HAL does not fill prints as zero and not as leftover stack
    // contents.
    memset(&cap, 0, sizeof(cap));
    if (KytAfe_GetHWCap(hKyt, &cap) != KYT_S_SUCCESS) return KYT_S_EINVALSTATE;

    int st =
        kyt_cmd_print(out, outLen, outUsed, "txLines = %u\n", static_cast<unsigned>(cap.tx_lines));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "rxLines = %u\n",
                           static_cast<unsigned>(cap.rx_lines));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "numButtons = %u\n",
                           static_cast<unsigned>(cap.num_buttons));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "pitchSizeUm = %u\n",
                           static_cast<unsigned>(cap.pitch_size_um));
    if (st == KYT_S_SUCCESS) st = kyt_cmd_print(out, outLen, outUsed, "scanMode = ");
    if (st == KYT_S_SUCCESS) st = print_afe_scan_modes(out, outLen, outUsed, cap.scan_mode);
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "numOpPts = %u\n",
                           static_cast<unsigned>(cap.num_op_pts));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "numSigRanges = %u\n",
                           static_cast<unsigned>(cap.num_sig_ranges));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "supportFreqShift = %s\n",
                           cap.support_freq_shift ? "true" : "false");
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "numNoiseUnit = %u\n",
                           static_cast<unsigned>(cap.num_noise_unit));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "numNoiseUnitFreqShift = %u\n",
                           static_cast<unsigned>(cap.num_noise_unit_freq_shift));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "numNoiseFrameFreqShift = %u\n",
                           static_cast<unsigned>(cap.num_noise_frame_freq_shift));
    if (st == KYT_S_SUCCESS && accessLevel == KYT_CMD_ACCESS_DEBUG) {
        st = kyt_cmd_print(out, outLen, outUsed, "powerModeOpPts =\n");
        if (st == KYT_S_SUCCESS) st = print_afe_power_mode(out, outLen, outUsed, cap.power_mode);
    }
    return st;
}

// Fetches the capability for the number of points and the points themselves, then prints them in
// order. Both queries must succeed before any text is written.
int KytAfe_CommandGetOpPts(pKyt_uImg hKyt, const cmd_handler*, int32_t*, const int32_t*, int,
                           char* out, int outLen, uint32_t* outUsed, uint8_t) {
    if (kyt_cmd_bimg(hKyt, __func__) == nullptr) return KYT_S_EFAIL;
    afe_hal_hw_cap cap;
    memset(&cap, 0, sizeof(cap));
    afe_hal_op_pt ops[AFE_HAL_MAX_OP_PTS];
    memset(ops, 0, sizeof(ops));
    if (KytAfe_GetHWCap(hKyt, &cap) != KYT_S_SUCCESS || KytAfe_GetOpPts(hKyt, ops) != KYT_S_SUCCESS)
        return KYT_S_EINVALSTATE;

    // The count comes from the hardware capability while the array has a fixed size, so it is
    // checked before it bounds the loop over ops. A count equal to the maximum is allowed.
    if (cap.num_op_pts > AFE_HAL_MAX_OP_PTS) {
        TLOG(TOUCH_LOG_ERR, "%s: invalid hardware capability", __func__);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
        return KYT_S_EFAIL;
    }
    int st = KYT_S_SUCCESS;
    for (unsigned i = 0; st == KYT_S_SUCCESS && i < cap.num_op_pts; i++) {
        st = kyt_cmd_print(out, outLen, outUsed, "Operating Point #%u:\n", i);
        if (st == KYT_S_SUCCESS) st = print_operating_point(out, outLen, outUsed, &ops[i]);
        if (st == KYT_S_SUCCESS) st = kyt_cmd_print(out, outLen, outUsed, "\n");
    }
    return st;
}

// Takes id and value pairs, stages each one and applies them with a single update. A pair that is
// refused is reported and skipped, and the others still go ahead. The arguments 7 2 9 100 stage
// scanMode = 2 and fingerThreshold = 100, each echoed on its own line if accepted.
int KytAfe_CommandSetParams(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result,
                            const int32_t* args, int argsLen, char* out, int outLen,
                            uint32_t* outUsed, uint8_t) {
    if (kyt_cmd_bimg(hKyt, __func__) == nullptr) return KYT_S_EFAIL;
    if (argsLen == 0) return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    // Checked before the loop, which reads args[i + 1] for every i and would otherwise go one past
    // the end on the last round.
    if (argsLen % 2 != 0) {
        int st = kyt_cmd_print(out, outLen, outUsed,
                               "Odd number of arguments! Arguments should be in id-value pair");
        if (st != KYT_S_SUCCESS) return st;
        return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    }

    for (int i = 0; i < argsLen; i += 2) {
        const int32_t id = args[i];
        const int32_t value = args[i + 1];
        int st;
        // The range test must come first: it keeps an unknown id from being cast to the
        // enumeration. The id is printed unsigned, so -1 shows up as 4294967295.
        if (!param_id_known(id) ||
            KytAfe_SetParam(hKyt, static_cast<afe_hal_param_id>(id), value) != KYT_S_SUCCESS) {
            st = kyt_cmd_print(out, outLen, outUsed, "[%u, %d] was bad\n",
                               static_cast<unsigned>(id), static_cast<int>(value));
        } else {
            st = print_param_name(out, outLen, outUsed, static_cast<uint32_t>(id));
            if (st == KYT_S_SUCCESS)
                st = kyt_cmd_print(out, outLen, outUsed, " = %d\n", static_cast<int>(value));
        }
        if (st != KYT_S_SUCCESS) return st;
    }

    // The closing text reflects this update only. SUCCESS can therefore follow lines that reported
    // a bad pair.
    if (KytAfe_UpdateParams(hKyt) != KYT_S_SUCCESS) {
        *result = -1;
        return kyt_cmd_print(out, outLen, outUsed, "Parameter update FAILED!!!\n");
    }
    return kyt_cmd_print(out, outLen, outUsed, "SUCCESS\n");
}

// Prints the current value of the ids given, or of each id in the name table when there are none.
// Ids that are unknown or cannot be read are left out silently, so the output may be empty
// although the command succeeds.
int KytAfe_CommandGetParams(pKyt_uImg hKyt, const cmd_handler*, int32_t*, const int32_t* args,
                            int argsLen, char* out, int outLen, uint32_t* outUsed, uint8_t) {
    if (kyt_cmd_bimg(hKyt, __func__) == nullptr) return KYT_S_EFAIL;
    const int n = argsLen > 0 ? argsLen : kNumParamNames;
    for (int i = 0; i < n; i++) {
        const int32_t id = argsLen > 0 ? args[i] : i;
        int value = 0;
        if (!param_id_known(id) ||
            KytAfe_GetParam(hKyt, static_cast<afe_hal_param_id>(id), &value) != KYT_S_SUCCESS)
            continue;
        int st = print_param_name(out, outLen, outUsed, static_cast<uint32_t>(id));
        if (st == KYT_S_SUCCESS) st = kyt_cmd_print(out, outLen, outUsed, " = %d\n", value);
        if (st != KYT_S_SUCCESS) return st;
    }
    return KYT_S_SUCCESS;
}

// Prints ids and names from the static table alone. It needs no context and no hardware, so unlike
// the other handlers it does not look up hKyt.
int KytAfe_GetParamsList(pKyt_uImg, const cmd_handler*, int32_t*, const int32_t*, int, char* out,
                         int outLen, uint32_t* outUsed, uint8_t) {
    int st = kyt_cmd_print(out, outLen, outUsed, "[ID]\t[Name]\n");
    for (int i = 0; st == KYT_S_SUCCESS && i < kNumParamNames; i++)
        st = kyt_cmd_print(out, outLen, outUsed, "%u\t%s\n", static_cast<unsigned>(i),
                           afe_hal_param_id_names[i]);
    return st;
}

// Runs one inspection with the framework parked in SUB_STATE_AFE_TEST. The previous sub-state is
// saved before the switch and put back on both ways out after it, so any new return added past
// that point must call restore first.
int KytAfe_Test(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result, const int32_t* args,
                int argsLen, char* out, int outLen, uint32_t* outUsed, uint8_t) {
    KytCtxt_bImg* b = kyt_cmd_bimg(hKyt, __func__);
    if (b == nullptr) return KYT_S_EFAIL;

    // The frame lock is held for the whole inspection: no frame is processed
    // meanwhile, and a second inspection waits for this one.
    MM_ScopedLock frame(b->mFrameLock);
    // Taken inside the frame lock. restore takes it again while the frame lock is still held, so
    // this order is the same on the way in and out.
    MM_ScopedLock stateLock(b->mStateLock);
    const StateType state = b->mState;
    if (state != STATE_STARTED) {
        TLOG(TOUCH_LOG_ERR, "%s: Cannot run AFE test while framework is in state %u", __func__,
             static_cast<unsigned>(state));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
        int st = kyt_cmd_print(out, outLen, outUsed,
                               "Framework state %u currently doesn't allow AFE test, please try "
                               "again later. \"vrex_tool lcd on\" might help",
                               static_cast<unsigned>(state));
        *result = -1;
        return st;
    }
    // Serves both as the check that a test may start and as the value restore writes back, so it
    // has to be read before mSubState is overwritten.
    const SubStateType saved = hKyt->mSubState;
    if (saved != SUB_STATE_ACTIVE_IDLE && saved != SUB_STATE_ACTIVE) {
        TLOG(TOUCH_LOG_ERR, "%s: Cannot run AFE test while framework is in substate %u", __func__,
             static_cast<unsigned>(saved));
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
        int st = kyt_cmd_print(out, outLen, outUsed,
                               "Framework substate %u currently doesn't allow AFE test, please "
                               "try again later.",
                               static_cast<unsigned>(saved));
        *result = -1;
        return st;
    }
    hKyt->mSubState = SUB_STATE_AFE_TEST;
    // The inspection runs under the frame lock alone.
    stateLock.unlock();

    auto restore = [&] {
        MM_ScopedLock again(b->mStateLock);
        hKyt->mSubState = saved;
    };

    // A positive id in the handler entry fixes the test, and all arguments go to it. Otherwise the
    // first argument names the test and is removed: 5 1 2 runs test 5 with the arguments 1 and 2.
    // Without arguments there is no test to run and only the usage is printed.
    int32_t testId = self->id;
    bool haveTest = true;
    if (testId <= 0) {
        if (argsLen == 0) {
            haveTest = false;
        } else {
            testId = args[0];
            args++;
            argsLen--;
        }
    }

    if (haveTest) {
        // Done after the sub-state has changed and before the inspection starts, while the frame
        // lock keeps new frames from being processed.
        KytThread_FlushFrames(hKyt);
        int st = KytAfe_Inspection(hKyt, result, testId, args, argsLen, out, outLen, outUsed);
        // KYT_S_EBADPARAM is the one status that leads on to the usage text. Other results,
        // failures included, go back to the caller unchanged.
        if (st != KYT_S_EBADPARAM) {
            restore();
            return st;
        }
    }

    // The sub-state is back to normal before the usage text is printed.
    restore();
    return KYT_CMD_USAGE_ONLY(self, result, out, outLen, outUsed);
}

// Passes its arguments to the inspection tied to the handler entry's id. With no argument, or when
// the inspection answers KYT_S_EBADPARAM, the usage is printed instead.
int KytAfe_SetChipInfo(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result,
                       const int32_t* args, int argsLen, char* out, int outLen, uint32_t* outUsed,
                       uint8_t) {
    if (kyt_cmd_bimg(hKyt, __func__) == nullptr) return KYT_S_EFAIL;
    if (argsLen >= 1) {
        int st = KytAfe_Inspection(hKyt, result, self->id, args, argsLen, out, outLen, outUsed);
        if (st != KYT_S_EBADPARAM) return st;
    }
    return KYT_CMD_USAGE_ONLY(self, result, out, outLen, outUsed);
}

// Reads a run of 16-bit registers and prints one line for each. All words are fetched before the
// first line is printed, so a failed access leaves no partial listing. The caller's buffer holds
// both the text, growing from the front, and the raw values, kept at its end.
int KytAfe_Read(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result, const int32_t* args,
                int argsLen, char* out, int outLen, uint32_t* outUsed, uint8_t) {
    if (kyt_cmd_bimg(hKyt, __func__) == nullptr) return KYT_S_EFAIL;
    // Strictly larger is required, which leaves a byte for the NUL. With the smallest accepted
    // length, 36865, staging starts at offset 32769, just past 32768 characters of text and the
    // NUL at offset 32768. This counts on the text starting at the front of the buffer.
    if (outLen <= kMinRegOutLen) {
        TLOG(TOUCH_LOG_ERR, "%s: Output buffer from caller is too small!", __func__);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
        return KYT_S_EFAIL;
    }
    if (out == nullptr) return KYT_S_EBADPARAM;

    if (argsLen != 2 || args[1] < 1 || args[1] > kMaxRegWords) {
        // Only a count that is too large gets the extra hint. Zero, a negative count or a wrong
        // number of arguments goes straight to the usage answer.
        if (argsLen >= 2 && args[1] > kMaxRegWords) {
            int st = kyt_cmd_print(out, outLen, outUsed, "Maximum %u words supported\n",
                                   static_cast<unsigned>(kMaxRegWords));
            if (st != KYT_S_SUCCESS) return st;
        }
        return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    }

    const uint16_t addr = static_cast<uint16_t>(args[0]);
    const int count = args[1];
    // Values are staged in the last 4096 bytes of the host's buffer, read
    // piecewise through an aligned bounce buffer so that no single access
    // exceeds a transfer buffer.
    char* stage = out + outLen - kMaxRegWords * static_cast<int>(sizeof(uint16_t));
    uint16_t chunk[kRegChunkWords];
    // Advances in words, and each word takes one register address. A count of 1500 becomes 1024
    // words at addr and then 476 words at addr + 1024.
    for (int done = 0; done < count;) {
        const int n = count - done < kRegChunkWords ? count - done : kRegChunkWords;
        int st = KytAfe_ChipRead(hKyt, static_cast<uint16_t>(addr + done), static_cast<uint16_t>(n),
                                 chunk);
        if (st != KYT_S_SUCCESS) return st;
        memcpy(stage + static_cast<size_t>(done) * sizeof(uint16_t), chunk,
               static_cast<size_t>(n) * sizeof(uint16_t));
        done += n;
    }
    for (int i = 0; i < count; i++) {
        uint16_t v;
        // Copied and not read through a uint16_t pointer, because stage may fall on an odd address
        // depending on the caller's buffer and its length.
        memcpy(&v, stage + static_cast<size_t>(i) * sizeof(uint16_t), sizeof(v));
        // Exactly 16 characters per line, the figure the buffer size is built on, so a longer
        // format would need a larger kMinRegOutLen. Addresses wrap at 16 bits: two words from
        // 0xFFFF are listed as 0xFFFF and 0x0000.
        int st = kyt_cmd_print(out, outLen, outUsed, "0x%04X = 0x%04X\n",
                               static_cast<unsigned>(static_cast<uint16_t>(addr + i)),
                               static_cast<unsigned>(v));
        if (st != KYT_S_SUCCESS) return st;
    }
    return KYT_S_SUCCESS;
}

// Prints the register dump as address and value lines. The dump starts with a block count, and
// each block holds its size, its start address and then its values. The words 1, 2, 0x0100,
// 0xAAAA, 0xBBBB give 0x0100 = 0xAAAA and 0x0101 = 0xBBBB.
int KytAfe_Regdump(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result, const int32_t*,
                   int argsLen, char* out, int outLen, uint32_t* outUsed, uint8_t) {
    if (kyt_cmd_bimg(hKyt, __func__) == nullptr) return KYT_S_EFAIL;
    if (outLen <= kMinRegOutLen) {
        TLOG(TOUCH_LOG_ERR, "%s: Output buffer from caller is too small!", __func__);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
        return KYT_S_EFAIL;
    }
    if (argsLen != 0) return KYT_CMD_INVALID(self, result, out, outLen, outUsed);

    // Aligned local room of the same 2048 bytes the dump would get in the
    // caller's buffer.
    uint16_t dump[kRegDumpRoomWords];
    // With the array cleared, a dump that writes nothing has a block count of zero and prints
    // nothing.
    memset(dump, 0, sizeof(dump));
    int st = KytAfe_ChipRegdump(hKyt, dump);
    if (st != KYT_S_SUCCESS) return st;

    const unsigned files = dump[0];
    // Index of the next unread word; word 0 was the block count. Both checks in the loop keep it
    // at or below kRegDumpWords.
    unsigned pos = 1;
    for (unsigned f = 0; f < files; f++) {
        // Both header words must lie inside the dump before they are read.
        if (pos + 2 > static_cast<unsigned>(kRegDumpWords)) goto overrun;
        {
            const unsigned size = dump[pos];
            const unsigned start = dump[pos + 1];
            pos += 2;
            // Compared with what is left and not as pos + size. The subtraction cannot wrap,
            // because the header check has already kept pos within kRegDumpWords.
            if (size > static_cast<unsigned>(kRegDumpWords) - pos) goto overrun;
            for (unsigned k = 0; k < size; k++) {
                st = kyt_cmd_print(out, outLen, outUsed, "0x%04X = 0x%04X\n",
                                   static_cast<unsigned>(static_cast<uint16_t>(start + k)),
                                   static_cast<unsigned>(dump[pos + k]));
                if (st != KYT_S_SUCCESS) return st;
            }
            pos += size;
        }
    }
    return KYT_S_SUCCESS;

// Reached when a header or a block would pass the bound. Lines of earlier blocks are already in
// the output and stay there.
overrun:
    // Counts that run past the dump are not followed.
    TLOG(TOUCH_LOG_ERR, "%s: register dump runs past its %d words", __func__, kRegDumpWords);
    KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
    return KYT_S_EFAIL;
}

// Writes consecutive registers: the first argument is the address and the rest are the words. It
// prints nothing on success.
int KytAfe_Write(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result, const int32_t* args,
                 int argsLen, char* out, int outLen, uint32_t* outUsed, uint8_t) {
    if (kyt_cmd_bimg(hKyt, __func__) == nullptr) return KYT_S_EFAIL;
    // The address is not a word, so 2049 arguments are the most that pass. Without arguments this
    // is -1, which the test on argsLen below catches.
    const int count = argsLen - 1;
    if (argsLen < 2 || count > kMaxRegWords) {
        if (count > kMaxRegWords) {
            int st = kyt_cmd_print(out, outLen, outUsed, "Maximum %u words supported\n",
                                   static_cast<unsigned>(kMaxRegWords));
            if (st != KYT_S_SUCCESS) return st;
        }
        return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    }

    // Staged piecewise in a local buffer: the host's output buffer may be
    // smaller than the words, or absent, and no access may exceed a
    // transfer buffer.
    const uint16_t addr = static_cast<uint16_t>(args[0]);
    const int32_t* words = args + 1;
    uint16_t chunk[kRegChunkWords];
    for (int done = 0; done < count;) {
        const int n = count - done < kRegChunkWords ? count - done : kRegChunkWords;
        // Keeps the low 16 bits of each argument, so 0x12345 is written as 0x2345.
        for (int i = 0; i < n; i++) chunk[i] = static_cast<uint16_t>(words[done + i]);
        int st = KytAfe_ChipWrite(hKyt, static_cast<uint16_t>(addr + done),
                                  static_cast<uint16_t>(n), chunk);
        // Stops at the first failed access. Chunks written before it are not undone, so after an
        // error in a long write the leading multiple of 1024 words may already be in the chip.
        if (st != KYT_S_SUCCESS) return st;
        done += n;
    }
    return KYT_S_SUCCESS;
}

// Reads the interrupt line once and prints its level, where any nonzero value counts as HIGH.
int KytAfe_IrqState(pKyt_uImg hKyt, const cmd_handler*, int32_t*, const int32_t*, int, char* out,
                    int outLen, uint32_t* outUsed, uint8_t) {
    if (kyt_cmd_bimg(hKyt, __func__) == nullptr) return KYT_S_EFAIL;
    uint8_t level = 0xFF;
    int st = KytAfe_GetIrqState(hKyt, &level);
    if (st != KYT_S_SUCCESS) return st;
    return kyt_cmd_print(out, outLen, outUsed, "IRQ pin state: %s\n", level != 0 ? "HIGH" : "LOW");
}

// Sets the interrupt timeout from a single argument, handed on in the unit it came in. Zero and
// negative values are refused first, so the cast to unsigned cannot turn a negative number into a
// huge timeout.
int KytAfe_IrqTimeout(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result, const int32_t* args,
                      int argsLen, char* out, int outLen, uint32_t* outUsed, uint8_t) {
    if (kyt_cmd_bimg(hKyt, __func__) == nullptr) return KYT_S_EFAIL;
    if (argsLen != 1 || args[0] <= 0) return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    return KytAfe_SetIrqTimeout(hKyt, static_cast<uint32_t>(args[0]));
}

}  // extern "C"
