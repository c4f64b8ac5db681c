// Frame period, per-ID displacement ring, boolean hysteresis and the
// upsampling store.
#include "algo/vrex_velocity.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "algo/vrex_debounce.h"
#include "common/touch_log.h"
#include "osal/mm_memory.h"

// Keeps small pieces of tracking state between frames: how long a frame lasts, how far a touch
// moved lately, and whether a flickering flag may change. The frame step turns the rate into a
// period in sixteenths of a millisecond and hands it to the debounce timers. Displacement takes
// two calls: velocity_estimate measures a position against the last committed one and stores the
// result in a ring, then velocity_est_commit makes that position the new reference. The upsampling
// part prepares and clears its buffers, and regression is a pure calculation on its arguments.
int32_t velocity_estimate_depth = 4;

namespace {

constexpr uint32_t kMsQ120Hz = 133;
constexpr uint32_t kMsQ60Hz = 267;
constexpr uint32_t kMsQ50Hz = 320;
constexpr uint32_t kMsQ30Hz = 533;
constexpr uint32_t kMsQPerSecond = 16000;

uint32_t period_for(unsigned fps) {
    switch (fps) {
        case 0:  // unknown rate: assume the fastest
        case 120:
            return kMsQ120Hz;
        case 60:
            return kMsQ60Hz;
        case 50:
            return kMsQ50Hz;
        case 30:
            return kMsQ30Hz;
        default:
            // Truncates, where the named periods are rounded: 60 would give 266 here instead of
            // 267, and 240 gives 66.
            return kMsQPerSecond / fps;
    }
}

int32_t abs32(int32_t v) {
    return v < 0 ? -v : v;
}

// Positions come from the controller's image: keep a wild jump representable.
int32_t displacement(int32_t to, int32_t from) {
    const int64_t d = static_cast<int64_t>(to) - from;
    if (d > INT32_MAX) return INT32_MAX;
    // Stops one short of INT32_MIN, because abs32 could not negate that value.
    if (d < -INT32_MAX) return -INT32_MAX;
    return static_cast<int32_t>(d);
}

int32_t* ring_entry(const velocity_estimate_type* pVel, int i) {
    return pVel->history + 2 * i;
}

}  // namespace

// The debounce timers count with the period this step gives them.
int vrex_debounce_msec_per_frame_update(TOUCH_DEBOUNCE_TYPE* pDeb, uint32_t new_msec_per_frame_Q) {
    if (pDeb != NULL) pDeb->msec_per_frame_Q = new_msec_per_frame_Q;
    return 0;
}

int report_rate_init(vrex_report_rate_type* rr) {
    return report_rate_reset(rr);
}

// The cached fps and period survive; only the frame gap is measured again by the next
// report_rate_process.
int report_rate_reset(vrex_report_rate_type* rr) {
    if (rr != NULL) rr->reset_status = 0;
    return 0;
}

int report_rate_destroy(vrex_report_rate_type* rr) {
    return report_rate_reset(rr);
}

int report_rate_process(vrex_report_rate_type* rr, TOUCH_DEBOUNCE_TYPE* deb, uint32_t frameCount,
                        unsigned fps) {
    if (rr == NULL || deb == NULL) return 0;
    uint32_t m = 1;
    if (rr->reset_status != VREX_REPORT_RATE_SEEN) {
        // Unsigned subtraction keeps the gap right when the frame counter wraps.
        const uint32_t g = frameCount - rr->previousFrameCount;
        rr->reset_status = VREX_REPORT_RATE_SEEN;
        // A gap of 0 would stop every debounce timer for the frame.
        if (g >= 1 && g <= VREX_REPORT_RATE_MAX_MULTIPLIER) m = g;
    }
    if (fps != rr->fps) {
        rr->fps = fps;
        rr->msec_per_frame_Q = period_for(fps);
        deb->rr_set_magic = VREX_RR_SET_MAGIC;
    }
    // The multiplier lasts one frame: at 60 fps with a gap of 3 the timers get 801, and 267 on the
    // next frame.
    vrex_debounce_msec_per_frame_update(deb, rr->msec_per_frame_Q * m);
    return 0;
}

int velocity_estimate_init(velocity_estimate_type* pVel, int depth) {
    if (pVel == NULL) return -1;
    // Ring indexes wrap with a mask, which works only for a power of two.
    if (depth != 2 && depth != 4 && depth != 8 && depth != 16) {
        TOUCH_LOG(TOUCH_LOG_ERR, "velocity depth must be 2, 4, 8, or 16 ... not %d\n", depth);
        return -1;
    }
    pVel->depth = depth;
    pVel->mask = depth - 1;
    // One block holds tap, smooth and the ring, each entry an x, y pair, plus one spare pair at
    // the end that is not cleared. Depth 4 takes 7 pairs, with the ring starting at the third.
    const size_t entries = static_cast<size_t>(depth) + 3;
    auto* block = static_cast<int32_t*>(MM_MALLOC(entries * 2 * sizeof(int32_t)));
    if (block == NULL) return -1;
    memset(block, 0, (entries - 1) * 2 * sizeof(int32_t));
    pVel->tap = block;
    pVel->smooth = block + 2;
    pVel->history = block + 4;
    pVel->velocity = pVel->history;
    pVel->velocity_t_minus_one = pVel->history;
    pVel->raw[0] = pVel->raw[1] = 0;
    pVel->absMax[0] = pVel->absMax[1] = 0;
    pVel->histIdx = 0;
    pVel->reset_flag = 1;
    return 0;
}

// Only marks the reset; the ring keeps its old displacements until the next velocity_estimate
// clears it.
int velocity_estimate_reset(velocity_estimate_type* pVel) {
    if (pVel != NULL && pVel->reset_flag == 0) {
        pVel->absMax[0] = pVel->absMax[1] = 0;
        pVel->reset_flag = 1;
    }
    return 0;
}

int velocity_estimate_destroy(velocity_estimate_type* pVel) {
    if (pVel == NULL) return 0;
    // tap is the start of the shared block, so this also releases smooth and history. Pointers
    // returned earlier into the ring end here.
    if (pVel->tap != NULL) MM_FREE(pVel->tap);
    memset(pVel, 0, sizeof(*pVel));
    return 0;
}

int32_t* velocity_estimate(int32_t* inp_out, velocity_estimate_type* pVel, int /*vol*/,
                           bool* pbFastMoving, int fastMovingThreshold,
                           vrex_debounce_state_type state) {
    if (inp_out == NULL || pVel == NULL || pVel->tap == NULL) return NULL;
    // The first position only seeds the reference, so its displacement is zero. The flag stays set
    // until velocity_est_commit, and calls before that seed again.
    if (pVel->reset_flag != 0) {
        memset(pVel->history, 0, static_cast<size_t>(pVel->depth) * 2 * sizeof(int32_t));
        pVel->velocity = ring_entry(pVel, 0);
        pVel->histIdx = 0;
        for (int a = 0; a < 2; ++a) {
            pVel->smooth[a] = inp_out[a];
            pVel->tap[a] = inp_out[a];
            pVel->raw[a] = 0;
            pVel->absMax[a] = 0;
        }
        return ring_entry(pVel, 0);
    }
    if (pbFastMoving != NULL) {
        // Both shifts together make one step 256 input units: x going from 8000 to 12096 gives 756
        // - 500 = 256, then 16, which adds 256 to the squared distance.
        const int64_t dx = ((inp_out[0] >> 4) - pVel->raw[0]) >> 4;
        const int64_t dy = ((inp_out[1] >> 4) - pVel->raw[1]) >> 4;
        // raw is zero after a reset, so there is no earlier position to compare with. The flag is
        // only raised here; the caller has to clear it.
        if (dx * dx + dy * dy > fastMovingThreshold && pVel->raw[0] != 0 && pVel->raw[1] != 0) {
            *pbFastMoving = true;
        }
    }
    const int i = pVel->histIdx;
    // Masking wraps backwards too: at depth 4, slot 0 gives -1 & 3 = 3.
    const int p = (i - 1) & pVel->mask;
    int32_t* cur = ring_entry(pVel, i);
    const int32_t* prev = ring_entry(pVel, p);
    pVel->velocity = cur;
    pVel->velocity_t_minus_one = ring_entry(pVel, p);
    const bool repeat = (state & (TOUCH_STATE_B | TOUCH_STATE_C)) != 0;
    for (int a = 0; a < 2; ++a) {
        // Read before the slot is replaced, to tell whether the outgoing value was the maximum.
        const int32_t overwritten = abs32(cur[a]);
        cur[a] = repeat ? prev[a] : displacement(inp_out[a], pVel->tap[a]);
        pVel->smooth[a] = inp_out[a];
        pVel->raw[a] = static_cast<int16_t>(inp_out[a] >> 4);
        const int32_t mag = abs32(cur[a]);
        if (mag > pVel->absMax[a]) {
            pVel->absMax[a] = mag;
        } else if (overwritten >= pVel->absMax[a]) {
            // The maximum may have just left the ring, so search it again. With 9, 3, 5, 2 and 4
            // replacing the 9, the result is 5; replacing the 3 needs no search.
            int32_t mx = 0;
            for (int k = 0; k < pVel->depth; ++k) {
                const int32_t v = abs32(ring_entry(pVel, k)[a]);
                if (v > mx) mx = v;
            }
            pVel->absMax[a] = mx;
        }
    }
    pVel->histIdx = (i + 1) & pVel->mask;
    return cur;
}

// Call after velocity_estimate; without it the next displacement is still measured from the older
// position.
int velocity_est_commit(velocity_estimate_type* pVel) {
    if (pVel == NULL || pVel->tap == NULL) return -1;
    pVel->tap[0] = pVel->smooth[0];
    pVel->tap[1] = pVel->smooth[1];
    pVel->reset_flag = 0;
    return 0;
}

int32_t* velocity_ptr_t_minus_N(velocity_estimate_type* pVel, int N) {
    if (pVel == NULL || pVel->history == NULL) return NULL;
    // N = 0 is the newest entry, and N wraps at the depth. At depth 4 with histIdx 1, N = 2 gives
    // slot 2.
    return ring_entry(pVel, (pVel->histIdx - 1 - N) & pVel->mask);
}

// Sets the thresholds only; vrex_hysteresis_reset supplies the starting state and count.
int vrex_hysteresis_create(int t_to_f_hyst, int f_to_t_hyst, vrex_hysteresis_type* pHyst) {
    if (pHyst == NULL) return -1;
    pHyst->t_to_f_transition_hysteresis = t_to_f_hyst;
    pHyst->f_to_t_transition_hysteresis = f_to_t_hyst;
    return 0;
}

int vrex_hysteresis_reset(vrex_hysteresis_type* pHyst, uint8_t state) {
    if (pHyst == NULL) return -1;
    // Must be 0 or 1, since vrex_hysteresis compares it with an input reduced to those values.
    pHyst->bCurState = state;
    pHyst->changecount = 0;
    return 0;
}

uint8_t vrex_hysteresis(unsigned char input, vrex_hysteresis_type* pHyst) {
    const uint8_t b = input != 0 ? 1 : 0;
    if (pHyst == NULL) return b;
    if (b == pHyst->bCurState) {
        pHyst->changecount = 0;
        return b;
    }
    const int c = pHyst->changecount;
    pHyst->changecount = c + 1;
    const int hyst =
        b != 0 ? pHyst->f_to_t_transition_hysteresis : pHyst->t_to_f_transition_hysteresis;
    // The state flips on differing input number hyst + 1: with 2, two are held back and the third
    // passes. An agreeing input in between restarts the count.
    if (hyst > c) return pHyst->bCurState;
    pHyst->bCurState = b;
    pHyst->changecount = 0;
    return b;
}

void vrex_hysteresis_run(vrex_hysteresis_type* pHyst) {
    // Ages a change already pending without a new input, so it needs fewer differing inputs; with
    // none pending nothing starts.
    if (pHyst != NULL && pHyst->changecount > 0) ++pHyst->changecount;
}

void vrex_upsampling_create(UpsamplingStructType* pUps) {
    if (pUps == NULL) return;
    for (UpsamplingPtInfoType& info : pUps->info) {
        info.windowSize = VREX_UPSAMPLING_WINDOW;
        memset(info.buffer_x, 0, sizeof(info.buffer_x));
        memset(info.buffer_y, 0, sizeof(info.buffer_y));
        memset(info.buffer_area, 0, sizeof(info.buffer_area));
    }
}

// Sample counts and factors are set here, not in vrex_upsampling_create; the buffers keep their
// contents.
int vrex_upsampling_reset(UpsamplingStructType* pUps, const vrex_config_upsampling_type* cfg) {
    if (pUps == NULL || cfg == NULL) return -1;
    for (UpsamplingPtInfoType& info : pUps->info) {
        info.n = 0;
        info.factorUpsample = cfg->factor;
    }
    pUps->upsampleFactor = cfg->factor;
    return 0;
}

void vrex_upsampling_reset_id(UpsamplingStructType* pUps, int id) {
    if (pUps == NULL || id < 0 || id >= VREX_MAX_TOUCH_IDS) return;
    pUps->info[id].n = 0;
}

void vrex_upsampling_destroy(UpsamplingStructType* pUps) {
    if (pUps != NULL) memset(pUps, 0, sizeof(*pUps));
}

upsampling_result vrex_upsampling_process(VREX_BEFilters* /*pBE*/, const int /*id*/,
                                          UpsamplingPtInfoType* pUpsamplingPt) {
    return pUpsamplingPt == NULL ? UPS_ERROR : UPS_SUCCESS_NOTHING_WAS_DONE;
}

void regression(const int* pInput, const int* pIndex, int windowSize, float* abcParameters) {
    if (pInput == NULL || pIndex == NULL || abcParameters == NULL || windowSize <= 0) return;
    int32_t sx = 0, stx = 0, st2x = 0;
    for (int k = 0; k < windowSize; ++k) {
        sx += pInput[k];
        stx += pIndex[k] * pInput[k];
        st2x += pIndex[k] * pIndex[k] * pInput[k];
    }
    const auto n = static_cast<float>(windowSize);
    // Least-squares parabola a*t*t + b*t + c. The constants hold for four samples at indexes -3,
    // -1, 1, 3, whose squares sum to 20 and fourth powers to 164. Inputs 9, 1, 1, 9 give (13120 -
    // 8000) / 5120 = 1, with b and c 0.
    const float a = (n * 20.0f * static_cast<float>(st2x) - 400.0f * static_cast<float>(sx)) /
                    (n * 3280.0f - 8000.0f);
    abcParameters[0] = a;
    abcParameters[1] = (static_cast<float>(stx) * n) / (n * 20.0f);
    abcParameters[2] = (static_cast<float>(sx) - 20.0f * a) / n;
}
