// Dejitter: a per-ID rest/motion machine over the back-end samples. A resting
// touch is reported at its last point while it stays within the hold radius;
// the first samples of its first motion are eased toward the last output.
#include "algo/vrex_dejitter.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "algo/vrex_internal.h"
#include "osal/mm_memory.h"

namespace {

constexpr int32_t kNoRefPoint = -9999;
constexpr uint32_t kMinMotionSq = 6;
constexpr uint32_t kNoFrame = 0xFFFFFFFFu;
constexpr uint32_t kWindowCap = DEJ_MAX_WINDOW - 1;
constexpr float kDefaultFrameMs = 8.333333f;
constexpr int32_t kMaxRadiusPix = 46340;  // its square fits in 32 bits
constexpr float kMaxFrames = 1.0e6f;
constexpr uint8_t kNoRequest = 0xFF;
constexpr uint32_t kGloveFactor = 4;

int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrap_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

uint64_t sq_dist(CoordType a, CoordType b) {
    const int64_t dx = int64_t{a.xy.x} - b.xy.x;
    const int64_t dy = int64_t{a.xy.y} - b.xy.y;
    return static_cast<uint64_t>(dx * dx + dy * dy);
}

int32_t ease_quarter(int32_t p, int32_t c) {
    return static_cast<int32_t>((3 * int64_t{p} + c + 2) >> 2);
}
int32_t ease_half(int32_t p, int32_t c) {
    return static_cast<int32_t>((int64_t{p} + c + 1) >> 1);
}

CoordType ease(CoordType p, CoordType c, bool quarter) {
    CoordType r{};
    r.xy.x = quarter ? ease_quarter(p.xy.x, c.xy.x) : ease_half(p.xy.x, c.xy.x);
    r.xy.y = quarter ? ease_quarter(p.xy.y, c.xy.y) : ease_half(p.xy.y, c.xy.y);
    return r;
}

int32_t radius_pix(float um, float pitchSum) {
    const float r = um * 2.0f / pitchSum;
    if (!(r > 0.0f)) return 0;
    return r < static_cast<float>(kMaxRadiusPix) ? static_cast<int32_t>(r) : kMaxRadiusPix;
}

uint32_t frames_for(uint16_t ms, float frameMs, bool capWindow) {
    float n = static_cast<float>(ms) / frameMs;
    if (!(n < kMaxFrames)) n = kMaxFrames;
    uint32_t frames = std::max(static_cast<uint32_t>(n), 1u);
    if (capWindow && frames > DEJ_MAX_WINDOW) frames = kWindowCap;
    return frames;
}

int apply_settings(vrex_dejitter_info_type* dj, const vrex_config_dejitter_type* cfg,
                   const vrex_config_lcd_type* lcd, int reportRate) {
    if (cfg == nullptr || lcd == nullptr) return -1;
    const float pitchSum = lcd->pixelPitchRxUm + lcd->pixelPitchTxUm;
    if (!(pitchSum > 0.0f)) return -1;
    const float frameMs =
        reportRate > 0 ? 1000.0f / static_cast<float>(reportRate) : kDefaultFrameMs;
    dj->enabled = cfg->enabled;
    const auto search =
        static_cast<uint32_t>(radius_pix(static_cast<float>(cfg->searchRangeUm), pitchSum));
    const auto stopped = static_cast<uint32_t>(
        radius_pix(static_cast<float>(cfg->searchRangeUmAfterStoppedMotion), pitchSum));
    const float stat = static_cast<float>(cfg->movementConsiderStaticUm) * 2.0f / pitchSum;
    dj->sqPixThreshold = search * search;
    dj->sqPixMotionThreshold = std::max(search * search, kMinMotionSq);
    dj->sqPixStoppedThreshold = stopped * stopped;
    dj->sqPixStoppedMotionThreshold = std::max(stopped * stopped, kMinMotionSq);
    dj->sqPixStopThreshold = stat > 0.0f && stat < kMaxFrames ? static_cast<uint32_t>(stat) : 0u;
    dj->motionWindowLength = frames_for(cfg->dejitter_stable_time_ms, frameMs, true);
    dj->motionWindowLength_adj = dj->motionWindowLength;
    dj->multiTouch_motionWindowLength =
        frames_for(cfg->multiTouch_dejitter_stable_time_ms, frameMs, true);
    dj->motionDecideHysteresis = frames_for(cfg->wait_time_to_reenable_dejitter_ms, frameMs, false);
    dj->frameNumber = kNoFrame;
    return 0;
}

// Puts the queue's entries oldest first at index 0 and keeps the newest
// `window` of them, so a changed window never leaves indexes beyond it.
void fit_queue(dej_point_storage* h, uint32_t window) {
    CircularQueue& q = h->adaptationQueue;
    if (q.size <= 0) {
        initCircularQueue(h);
        return;
    }
    std::rotate(q.buffer, q.buffer + q.head, q.buffer + q.size);
    const int keep = std::min(q.size, static_cast<int>(window));
    std::move(q.buffer + (q.size - keep), q.buffer + q.size, q.buffer);
    q.head = 0;
    q.size = keep;
    q.tail = keep - 1;
    h->runningSum.w64 = 0;
    for (int i = 0; i < keep; ++i) {
        h->runningSum.xy.x = wrap_add(h->runningSum.xy.x, q.buffer[i].xy.x);
        h->runningSum.xy.y = wrap_add(h->runningSum.xy.y, q.buffer[i].xy.y);
    }
}

bool glove_mode() {
    return touch_runtime.touch_mode == GLOVE_MODE ||
           touch_runtime.touch_mode == POSSIBLE_GLOVE_MODE;
}

uint64_t scaled(uint32_t threshold) {
    return glove_mode() ? uint64_t{threshold} * kGloveFactor : uint64_t{threshold};
}

void reset_keeping_motion(dej_point_storage* h, DEJITTER_STATE_TYPE s, unsigned t) {
    const bool moved = h->hasEverMoved;
    reset_dejitter_state(s, h, t);
    h->hasEverMoved = moved;
}

// Motion detection and easing of one sample of a REGULAR touch.
CoordType adapt(const vrex_dejitter_info_type* dj, dej_point_storage* h, CoordType p, CoordType c) {
    const uint32_t window = dj->motionWindowLength_adj;
    if (!h->isMoving) {
        const uint32_t thr =
            h->hasEverMoved ? dj->sqPixStoppedMotionThreshold : dj->sqPixMotionThreshold;
        if (sq_dist(c, h->refPoint) > scaled(thr)) {
            h->isMoving = true;
            if (!h->hasEverMoved) {
                h->hasEverMoved = true;
                h->moveCount = 0;
                c = ease(p, c, true);
            }
            CircularEnqueue(h, &c, window);
        }
        return c;
    }
    CircularQueue& q = h->adaptationQueue;
    CoordType avg = c;
    CoordType first = c;
    CoordType last = c;
    // With a single entry first and last coincide, which would end every
    // motion on its second sample: the span test needs two entries.
    const bool span = q.size >= 2;
    if (q.size > 0) {
        avg.xy.x = h->runningSum.xy.x / q.size;
        avg.xy.y = h->runningSum.xy.y / q.size;
        first = q.buffer[q.head];
        last = q.buffer[q.tail];
    }
    CircularEnqueue(h, &c, window);
    const int before = h->moveCount;
    h->moveCount = before < INT32_MAX ? before + 1 : before;
    if (sq_dist(c, avg) <= dj->sqPixStopThreshold ||
        (span && sq_dist(last, first) <= dj->sqPixStopThreshold)) {
        if (++h->staticCount >= dj->motionDecideHysteresis) {
            h->isMoving = false;
            h->staticCount = 0;
            initCircularQueue(h);
            h->refPoint = c;
        }
        if (before <= 2) c = ease(p, c, false);
    } else {
        if (before == 0)
            c = ease(p, c, true);
        else if (before <= 2)
            c = ease(p, c, false);
        h->staticCount = 0;
    }
    return c;
}

void advance_state(dej_point_storage* h, vrex_debounce_state_type s, CoordType c, unsigned t) {
    switch (h->dejState) {
        case DEJITTER_INVALID:
            if (s == TOUCH_STATE_A) {
                reset_dejitter_state(DEJITTER_REGULAR, h, t);
                h->refPoint = c;
            } else if (s == TOUCH_STATE_D || s == TOUCH_STATE_D_C) {
                h->dejState = DEJITTER_DHYST_IGNORE;
            }
            h->lastEventTime = t;
            break;
        case DEJITTER_DHYST_IGNORE:
            if (s == TOUCH_STATE_A) {
                h->dejState = DEJITTER_REGULAR;
                h->refPoint = c;
            } else {
                reset_keeping_motion(h, DEJITTER_INVALID, t);
            }
            break;
        default:
            break;
    }
}

void process_sample(vrex_dejitter_info_type* dj, VREX_BEFilters* be, int id, int k, bool first) {
    dej_point_storage* h = &dj->historyOfPoints[id];
    CoordType& sample = be->ppXY[id][k];
    ShapeType& shape = be->ppShapes[id][k];
    const unsigned t = be->ppT[id] != nullptr ? be->ppT[id][k] : 0u;
    const vrex_debounce_state_type s = be->state[id];
    if (first && k == 0) {
        dj->bPrevFrame[id] = DEJ_TRUE | DEJ_PENDING;
        dj->prevFrameCoord[id] = sample;
        dj->prevFrameShapes[id] = shape;
        dj->prevFrameStates[id] = s;
    }
    if (s == TOUCH_STATE_NONE) {
        h->lastEventTime = t;
        return;
    }
    const CoordType p = dj->prevFrameCoord[id];
    CoordType c = sample;
    if (h->dejState == DEJITTER_REGULAR) c = adapt(dj, h, p, c);
    advance_state(h, s, c, t);

    if (s == TOUCH_STATE_D || s == TOUCH_STATE_D_C || s == TOUCH_STATE_C) {
        reset_dejitter_state(DEJITTER_INVALID, h, t);
    } else if ((s == TOUCH_STATE_A || s == TOUCH_STATE_B) && !h->isMoving &&
               (dj->bPrevFrame[id] & DEJ_TRUE) != 0 && dj->prevFrameStates[id] != TOUCH_STATE_D) {
        const uint32_t thr = h->hasEverMoved ? dj->sqPixStoppedThreshold : dj->sqPixThreshold;
        if (sq_dist(c, p) <= scaled(thr)) {
            c = p;
            shape = dj->prevFrameShapes[id];
        } else {
            c = ease(p, c, false);
        }
    }
    sample = c;
    dj->bPrevFrame[id] = DEJ_TRUE | DEJ_PENDING;
    dj->prevFrameCoord[id] = c;
    dj->prevFrameShapes[id] = shape;
    dj->prevFrameStates[id] = s;
}

}  // namespace

void initCircularQueue(dej_point_storage* target) {
    memset(&target->adaptationQueue, 0, sizeof(target->adaptationQueue));
    target->adaptationQueue.tail = -1;
    target->runningSum.w64 = 0;
}

void reset_dejitter_state(DEJITTER_STATE_TYPE dejState, dej_point_storage* target,
                          unsigned lastEventTime) {
    target->lastEventTime = lastEventTime;
    target->dejState = dejState;
    target->isMoving = false;
    target->hasEverMoved = false;
    target->refPoint.xy.x = kNoRefPoint;
    target->refPoint.xy.y = kNoRefPoint;
    initCircularQueue(target);
}

void CircularEnqueue(dej_point_storage* target, const CoordType* elem, unsigned maxSize) {
    CircularQueue& q = target->adaptationQueue;
    const int cap =
        static_cast<int>(std::clamp(maxSize, 1u, static_cast<unsigned>(DEJ_MAX_WINDOW)));
    q.lastRequest = kNoRequest;
    target->runningSum.xy.x = wrap_add(target->runningSum.xy.x, elem->xy.x);
    target->runningSum.xy.y = wrap_add(target->runningSum.xy.y, elem->xy.y);
    if (q.size < cap) {
        q.buffer[q.size] = *elem;
        ++q.size;
        ++q.tail;
        return;
    }
    target->runningSum.xy.x = wrap_sub(target->runningSum.xy.x, q.buffer[q.head].xy.x);
    target->runningSum.xy.y = wrap_sub(target->runningSum.xy.y, q.buffer[q.head].xy.y);
    q.buffer[q.head] = *elem;
    q.head = (q.head + 1) % cap;
    q.tail = (q.tail + 1) % cap;
}

int vrex_dejitter_create(vrex_dejitter_info_type* pDJInfo, const vrex_config_dejitter_type* dej_cfg,
                         const vrex_config_lcd_type* lcd_cfg, int reportRate) {
    if (pDJInfo == nullptr) return -1;
    memset(pDJInfo, 0, sizeof(*pDJInfo));
    for (dej_point_storage& h : pDJInfo->historyOfPoints)
        reset_dejitter_state(DEJITTER_INVALID, &h, 0);
    VREX_TOUCH_ELEM* cache = nullptr;
    const int rc = vrex_touch_idmap_init(&pDJInfo->prevFrameMap, 1, &cache);
    pDJInfo->mlcCache = cache;
    if (rc != 0) return rc;
    return apply_settings(pDJInfo, dej_cfg, lcd_cfg, reportRate);
}

int vrex_dejitter_reset(vrex_dejitter_info_type* pDJInfo, const vrex_config_dejitter_type* dej_cfg,
                        const vrex_config_lcd_type* lcd_cfg, int reportRate) {
    if (pDJInfo == nullptr) return -1;
    const uint32_t oldWindow = pDJInfo->motionWindowLength_adj;
    if (apply_settings(pDJInfo, dej_cfg, lcd_cfg, reportRate) != 0) return -1;
    if (pDJInfo->motionWindowLength_adj != oldWindow)
        for (dej_point_storage& h : pDJInfo->historyOfPoints)
            fit_queue(&h, pDJInfo->motionWindowLength_adj);
    return vrex_touch_idmap_reset(&pDJInfo->prevFrameMap, 1,
                                  static_cast<VREX_TOUCH_ELEM*>(pDJInfo->mlcCache));
}

int vrex_dejitter_destroy(vrex_dejitter_info_type* pDJInfo) {
    if (pDJInfo == nullptr) return 0;
    if (pDJInfo->mlcCache != nullptr) MM_FREE(pDJInfo->mlcCache);
    pDJInfo->mlcCache = nullptr;
    return 0;
}

int vrex_dejitter_process(vrex_dejitter_info_type* pDJInfo, const VREX_TOUCH_IDMAP* idMapCur,
                          unsigned T, VREX_BEFilters* pBEf) {
    (void)idMapCur;
    if (pDJInfo == nullptr || pBEf == nullptr || !pDJInfo->enabled) return 0;
    const bool first = pDJInfo->frameNumber == kNoFrame;
    if (first)
        for (dej_prevFrame_status& b : pDJInfo->bPrevFrame) b = DEJ_FALSE;
    // The window follows the touch count every frame; queues are refitted
    // when it changes so their indexes stay inside it.
    const uint32_t window = pBEf->nFilterableTouches > 1 ? pDJInfo->multiTouch_motionWindowLength
                                                         : pDJInfo->motionWindowLength;
    if (window != pDJInfo->motionWindowLength_adj) {
        pDJInfo->motionWindowLength_adj = window;
        for (dej_point_storage& h : pDJInfo->historyOfPoints) fit_queue(&h, window);
    }

    const int listed = std::min(static_cast<int>(pBEf->nFilterableTouches), VREX_MAX_TOUCH_IDS);
    for (int i = 0; i < listed; ++i) {
        const int32_t id = pBEf->IDs[i];
        if (id < 0 || id >= VREX_MAX_TOUCH_IDS) continue;
        if (pBEf->isDroppedStatus[id] == ISDROPPED_STATUS_DROPPED) {
            pDJInfo->bPrevFrame[id] =
                static_cast<dej_prevFrame_status>(pDJInfo->bPrevFrame[id] | DEJ_PENDING);
            continue;
        }
        if (pBEf->isDroppedStatus[id] != ISDROPPED_STATUS_NONE || pBEf->nTouches[id] <= 0 ||
            pBEf->ppXY[id] == nullptr || pBEf->ppShapes[id] == nullptr)
            continue;
        pDJInfo->frameNumber = T;
        const int n = std::min(pBEf->nTouches[id], VREX_BE_MAX_SAMPLES);
        uint32_t lastT = 0;
        for (int k = 0; k < n; ++k) {
            const uint32_t t = pBEf->ppT[id] != nullptr ? pBEf->ppT[id][k] : 0u;
            if (k > 0 && t <= lastT) continue;
            lastT = t;
            process_sample(pDJInfo, pBEf, id, k, first);
        }
    }

    for (int id = 0; id < VREX_MAX_TOUCH_IDS; ++id) {
        if ((pDJInfo->bPrevFrame[id] & DEJ_PENDING) != 0) {
            pDJInfo->bPrevFrame[id] = DEJ_TRUE;
        } else {
            pDJInfo->bPrevFrame[id] = DEJ_FALSE;
            if (pDJInfo->historyOfPoints[id].dejState != DEJITTER_INVALID)
                reset_dejitter_state(DEJITTER_INVALID, &pDJInfo->historyOfPoints[id], T);
        }
    }
    return 0;
}
