// The per-frame touch pipeline: one conditioned mutual frame in, the touch
// report of the frame out. The steps run in a fixed order; each one's inner
// working belongs to its module. Framework thread only; the file-scope state
// below makes one instance per process.
#define TOUCH_LOG_TAG ""

#include <limits.h>
#include <string.h>

#include <algorithm>

#include "algo/env_gov.h"
#include "algo/water_temporal.h"
#include "algo/self_cap.h"
#include "algo/self_cap_water.h"
#include "algo/vrex_befilters.h"
#include "algo/vrex_edgesnap.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_touch_processing.h"
#include "common/touch_log.h"

namespace {

constexpr int kMaxIds = VREX_MAX_TOUCH_IDS;
constexpr int kMaxElems = VREX_MAX_TOUCH_ELEMS;
constexpr int kGripIds = GRIP_GSR_MAX_TOUCHES;  // ids offered to grip suppression
constexpr int kQ4 = 16;

// Statuses a frame may end with and still report: no touch, dropped, water.
constexpr int kStatusNoTouch = OPTTHRESH_NO_TOUCH;
constexpr int kStatusDropped = -100;
constexpr int kStatusWater = -103;

}  // namespace

// The last report as far as it is read again: its frame count and its last
// frame, whose points DROPPED touches repeat. Copying the whole 9 KB record
// every frame bought nothing.
namespace {
struct last_report_type {
    int numFrame;
    vrex_touch_output_frame_type last;
};
}  // namespace
static last_report_type prev_output;
static bool prevOutputNotInitialized = false;
// One-frame hold of a rising charger-noise category.
static bool debouncedChargerNoise = false;
// The winning touch map of the current frame, kept between frames, and the
// instance it belongs to (a re-created instance starts from its own map).
static VREX_TOUCH_IDMAP* touch = nullptr;
static const TOUCH_INTERNAL_TEST_SET* touchOwner = nullptr;

// Displacements from before the tracker restarts the estimators of lifted
// touches: edge snap extrapolates a lost touch's path with them.
static int32_t velBeforeRestart[kMaxIds][2];
static velocity_estimate_type velBeforeRestartView[kMaxIds];

namespace {

bool valid_id(int id) {
    return id >= 0 && id < kMaxIds;
}

// The element in slot `s` of `m`, or null when the slot is out of range.
VREX_TOUCH_ELEM* slot_elem(const VREX_TOUCH_IDMAP* m, int s) {
    if (m == nullptr || s < 0 || s >= kMaxElems) return nullptr;
    return m->touch[s];
}

// The element that holds `id` in `m`, or null.
VREX_TOUCH_ELEM* id_elem(const VREX_TOUCH_IDMAP* m, int id) {
    if (m == nullptr || !valid_id(id)) return nullptr;
    return slot_elem(m, m->idMap[id]);
}

bool has_samples(const VREX_BEFilters& be, int id) {
    return valid_id(id) && be.nTouches[id] > 0 && be.ppXY[id] != nullptr &&
           be.ppShapes[id] != nullptr;
}

// The touch of slot s when the frame reports it, else null. Slots 0..nIDs-1
// hold the reported touches (states A and B); a held touch after them is
// reported when the back end put it back to state A (its snapped last point).
const VREX_TOUCH_ELEM* reported_elem(const VREX_TOUCH_IDMAP* m, const VREX_BEFilters& be, int s) {
    const VREX_TOUCH_ELEM* e = slot_elem(m, s);
    if (e == nullptr || !valid_id(e->id)) return nullptr;
    if (s < m->nIDs) return e;
    // A held slot can keep an ID the map has since given to a reported
    // slot; reporting both would report one touch twice.
    if (m->idMap[e->id] != s) return nullptr;
    return has_samples(be, e->id) && be.state[e->id] == TOUCH_STATE_A ? e : nullptr;
}

int sample_count(const VREX_BEFilters& be, int id) {
    return std::min(be.nTouches[id], VREX_BE_MAX_SAMPLES);
}

void snapshot_velocities(const TOUCH_DEBOUNCE_TYPE& deb) {
    for (int id = 0; id < kMaxIds; ++id) {
        const velocity_estimate_type& v = deb.velocity[id];
        const bool held = v.tap != nullptr && v.velocity != nullptr;
        velBeforeRestart[id][0] = held ? v.velocity[0] : 0;
        velBeforeRestart[id][1] = held ? v.velocity[1] : 0;
        velBeforeRestartView[id] = velocity_estimate_type{};
        velBeforeRestartView[id].velocity_t_minus_one = velBeforeRestart[id];
    }
}

// The touches of the stylus map appended to a hypothesis map, at most
// kMaxElems in all.
void append_stylus(VREX_TOUCH_IDMAP* map, const VREX_TOUCH_IDMAP* stylus) {
    const int n = std::clamp(stylus->nIDs, 0, kMaxElems);
    for (int k = 0; k < n && map->nIDs >= 0 && map->nIDs < kMaxElems; ++k) {
        const VREX_TOUCH_ELEM* src = stylus->touch[k];
        VREX_TOUCH_ELEM* dst = map->touch[map->nIDs];
        if (src == nullptr || dst == nullptr) break;
        *dst = *src;
        ++map->nIDs;
    }
}

// The valid blobs of level `lev` into the map under construction.
int add_level_blobs(TOUCH_INTERNAL_TEST_SET* p, int lev) {
    const mlev_t& ml = p->ml_cc;
    if (lev < 0 || lev >= ml.L || ml.pNClass == nullptr || ml.status == nullptr) return 0;
    const int nClass = std::min(ml.pNClass[lev], ml.halfsize);
    int last = 0;
    for (int c = 0; c < nClass; ++c) {
        const size_t idx =
            static_cast<size_t>(lev) * static_cast<size_t>(ml.halfsize) + static_cast<size_t>(c);
        if ((ml.status[idx] & MLEV_STATUS_VALID) == 0) continue;
        last = vrex_centroid_conncomp_process_single_blob(
            &p->conncomp, &ml, lev, c, p->lPingRaw, p->OptThreshParms.tvec, VREX_TOOLTYPE_FINGER);
    }
    return last;
}

// The map of 1 mm stylus candidates: 0, or the status of the first stage that
// failed. After a failed blob the map is left open: the frame goes on with the
// failure, and the next instance reset closes the stage again.
int build_stylus_map(TOUCH_INTERNAL_TEST_SET* p) {
    vrex_mhype_struct& mh = p->mHype;
    VREX_TOUCH_IDMAP* map = &mh.idMaps[mh.stylus % VREX_MHYPE_NUM_MAPS];
    int ret = vrex_centroid_conncomp_process_init(&p->conncomp, map);
    const stylus_1mm_struct& st = p->OptThreshParms.stylus_1mm;
    const int n = std::clamp(st.nStylus, 0, OPTTHRESH_MAX_STYLUS);
    if (ret == 0 && n > 0) {
        map->T = p->T;
        for (int i = 0; i < n && map->nIDs < kMaxElems; ++i) {
            ret = vrex_centroid_conncomp_process_single_blob(
                &p->conncomp, &p->ml_cc, st.stylus[i].level, st.stylus[i].blobID, p->lPingRaw,
                p->OptThreshParms.tvec, VREX_TOOLTYPE_STYLUS);
            if (ret != 0) break;
        }
    }
    if (ret == 0) ret = vrex_centroid_conncomp_process_final(&p->conncomp, &p->nIDs);
    return ret;
}

bool self_cap_touch_wanted(const vrex_config_selfcap_proc_type& sc) {
    if (sc.water_rejection_enable && sc.wft_self_cap_position_thd != 0 && sc.wft_self_cap_enable)
        return true;
    return static_cast<int16_t>(sc.noise_self_cap_position_thd) <= touch_runtime.Noise_Category;
}

// Keeps one stylus among the touches reported from their samples: the one
// farthest from the largest finger (or from the far screen corner).
void pick_stylus(const TOUCH_INTERNAL_TEST_SET* p, VREX_BEFilters& be) {
    const mlev_t& ml = p->ml_cc;
    int64_t refX = p->config.lcd.numRxPixel;
    int64_t refY = p->config.lcd.numTxPixel;
    int bestArea = -1;
    int nStylus = 0;
    for (int id = 0; id < kMaxIds; ++id) {
        const VREX_TOUCH_ELEM* e = id_elem(touch, id);
        if (e == nullptr || be.isDroppedStatus[id] != ISDROPPED_STATUS_NONE || !has_samples(be, id))
            continue;
        if (e->tool == VREX_TOOLTYPE_STYLUS) {
            ++nStylus;
            continue;
        }
        int area = 0;
        if (ml.mm2Area != nullptr && e->telem_lev >= 0 && e->telem_lev < ml.nLevs && e->c >= 0 &&
            e->c < ml.halfsize)
            area = ml.mm2Area[static_cast<size_t>(e->telem_lev) * static_cast<size_t>(ml.halfsize) +
                              static_cast<size_t>(e->c)];
        if (area > bestArea) {
            bestArea = area;
            refX = be.ppXY[id][0].xy.x;
            refY = be.ppXY[id][0].xy.y;
        }
    }
    if (nStylus == 0) return;
    int keep = -1;
    int64_t farthest = -1;
    for (int id = 0; id < kMaxIds; ++id) {
        const VREX_TOUCH_ELEM* e = id_elem(touch, id);
        if (e == nullptr || e->tool != VREX_TOOLTYPE_STYLUS ||
            be.isDroppedStatus[id] != ISDROPPED_STATUS_NONE || !has_samples(be, id))
            continue;
        const int64_t dx = be.ppXY[id][0].xy.x - refX;
        const int64_t dy = be.ppXY[id][0].xy.y - refY;
        const int64_t d = dx * dx + dy * dy;
        if (d > farthest) {
            farthest = d;
            keep = id;
        }
    }
    for (int id = 0; id < kMaxIds; ++id) {
        const VREX_TOUCH_ELEM* e = id_elem(touch, id);
        if (e == nullptr || e->tool != VREX_TOOLTYPE_STYLUS || id == keep ||
            be.isDroppedStatus[id] != ISDROPPED_STATUS_NONE || !has_samples(be, id))
            continue;
        be.isDroppedStatus[id] = ISDROPPED_STATUS_KILLED;
    }
}

// Grip suppression of the touches reported this frame; true when a touch was
// dropped in a grip band. Entries and list elements are found by touch id.
bool grip_step(TOUCH_INTERNAL_TEST_SET* p, VREX_BEFilters& be, uint32_t gripEvent) {
    vrex_grip_gsr_Load_Config(&p->GripGSRObject, &p->config);
    if (touch->nIDs == 0) {
        vrex_grip_gsr_Reset(&p->GripGSRObject);
        return false;
    }
    GRIP_GSR_TouchPointCoordinate coords[kGripIds] = {};
    int m = 0;
    for (int id = 0; id < kGripIds && m < touch->nIDs; ++id) {
        if (!has_samples(be, id)) continue;
        if (be.state[id] != TOUCH_STATE_A && be.state[id] != TOUCH_STATE_B) continue;
        coords[m].id = id;
        coords[m].x = static_cast<float>(be.ppXY[id][0].xy.x);
        coords[m].y = static_cast<float>(be.ppXY[id][0].xy.y);
        ++m;
    }
    vrex_grip_gsr_Process(m, coords, &p->GripGSRObject, gripEvent, &p->config);
    bool dropped = false;
    for (int id = 0; id < kGripIds; ++id) {
        int32_t x = 0;
        int32_t y = 0;
        const GRIP_GSR_Action a =
            vrex_grip_gsr_Action_For(&p->GripGSRObject, coords, m, id, &x, &y);
        if (a == GRIP_GSR_REPORT || !has_samples(be, id)) continue;
        be.ppXY[id][0].xy.x = x;
        be.ppXY[id][0].xy.y = y;
        if (a == GRIP_GSR_KILL) {
            be.isDroppedStatus[id] = ISDROPPED_STATUS_KILLED;
            dropped = true;
        }
    }
    return dropped;
}

// The peak that decides the glove mode after a touch was dropped in a grip
// band: the largest of the touches still reported, by id.
int remaining_peak(const VREX_BEFilters& be) {
    bool live = false;
    for (int id = 0; id < kGripIds; ++id) {
        if (!has_samples(be, id)) continue;
        if (be.state[id] == TOUCH_STATE_A || be.state[id] == TOUCH_STATE_D) live = true;
    }
    if (!live) return 0;
    int peak = 0;
    for (int id = 0; id < kMaxIds; ++id) {
        if (id_elem(touch, id) == nullptr || !has_samples(be, id) ||
            be.isDroppedStatus[id] != ISDROPPED_STATUS_NONE)
            continue;
        peak = std::max(peak, be.ppShapes[id][0].peakVal);
    }
    return peak;
}

// Resets the output filters of lifted or hidden touches and upsamples the
// others.
void tool_up_and_upsampling(TOUCH_INTERNAL_TEST_SET* p, VREX_BEFilters& be) {
    for (int id = 0; id < kMaxIds; ++id) {
        const VREX_TOUCH_ELEM* e = id_elem(touch, id);
        const bool lifted =
            e == nullptr || (e->state & (TOUCH_STATE_C | TOUCH_STATE_D | TOUCH_STATE_D_C)) != 0 ||
            (p->bAreaDetected && e->tool != VREX_TOOLTYPE_STYLUS) || p->bMaxValTooHigh ||
            be.isDroppedStatus[id] == ISDROPPED_STATUS_KILLED || be.nTouches[id] <= 0;
        if (lifted) {
            vrex_iir_filter3_reset_id(&p->iir_filter3, static_cast<unsigned>(id));
            vrex_upsampling_reset_id(&p->Upsampling, id);
        } else if (be.isDroppedStatus[id] == ISDROPPED_STATUS_NONE) {
            if (vrex_upsampling_process(&be, id, &p->Upsampling.info[id]) == UPS_ERROR) break;
        }
    }
}

// Water-map entries under touches that are down or held are no water.
void clear_water_under_touches() {
    touch_runtime_type& tr = touch_runtime;
    if (tr.waterMap == nullptr) return;
    const int rows = tr.Row;
    const int cols = tr.Col;
    for (int id = 0; id < kMaxIds; ++id) {
        const VREX_TOUCH_ELEM* e = id_elem(touch, id);
        if (e == nullptr ||
            (e->state != TOUCH_STATE_A && e->state != TOUCH_STATE_B && e->state != TOUCH_STATE_C))
            continue;
        const int r0 = std::max(e->minY, 0);
        const int r1 = std::min(e->maxY, rows);
        const int c0 = std::max(e->minX, 0);
        const int c1 = std::min(e->maxX, cols);
        for (int r = r0; r < r1; ++r) {
            for (int c = c0; c < c1; ++c) {
                int16_t& w = tr.waterMap[c + r * cols];
                if (w < 0) w = 0;
            }
        }
    }
}

bool frame_has_touch(const TOUCH_INTERNAL_TEST_SET* p, const VREX_TOUCH_IDMAP* m,
                     const signal_conditioning_output_type* SC_out) {
    const bool touches = m != nullptr && m->nA + m->nB + m->nD > 0;
    return touches || p->bAreaDetected || SC_out->water_detected || SC_out->palm_detected ||
           touch_runtime.TouchdetectFlag != 0 || p->bMaxValTooHigh;
}

// The point of `id` in the last frame of the previous report, or null.
vrex_touch_output_point_type* previous_point(int id) {
    const int nf = prev_output.numFrame;
    if (nf < 1 || nf > VREX_MAX_OUTPUT_FRAMES) return nullptr;
    vrex_touch_output_frame_type& last = prev_output.last;
    const int n = std::clamp(last.numTouch, 0, VREX_MAX_TOUCHES);
    for (int k = 0; k < n; ++k)
        if (last.pt[k].id == id) return &last.pt[k];
    return nullptr;
}

bool skipped_for_frame(const TOUCH_INTERNAL_TEST_SET* p, const VREX_TOUCH_ELEM* e) {
    return p->bMaxValTooHigh || (p->bAreaDetected && e->tool != VREX_TOOLTYPE_STYLUS);
}

// Output frames of the report: the largest sample count of a reported touch.
int count_frames(const TOUCH_INTERNAL_TEST_SET* p, VREX_BEFilters& be) {
    for (vrex_touch_output_point_type*& pt : be.prevOutPt) pt = nullptr;
    int frames = 1;
    for (int s = 0; s < kMaxElems; ++s) {
        const VREX_TOUCH_ELEM* e = reported_elem(touch, be, s);
        if (e == nullptr || skipped_for_frame(p, e)) continue;
        const int id = e->id;
        if (be.isDroppedStatus[id] == ISDROPPED_STATUS_NONE) {
            frames = std::max(frames, sample_count(be, id));
        } else if (be.isDroppedStatus[id] == ISDROPPED_STATUS_DROPPED) {
            be.prevOutPt[id] = previous_point(id);
        }
    }
    return std::min(frames, VREX_MAX_OUTPUT_FRAMES);
}

// One coordinate pulled back onto the screen when it lies just outside.
int pull_in(int v, int size, int limitLow, int limitHigh) {
    if (v < 0 && v >= -limitLow) return 0;
    if (v >= size && v - size < limitHigh) return size - 1;
    return v;
}

// A reported coordinate moved by the configured offset; a far offset stops
// at the end of the coordinate's range.
int offset_coord(int v, int32_t off) {
    const int64_t sum = static_cast<int64_t>(v) + off;
    return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

void fill_point(const TOUCH_INTERNAL_TEST_SET* p, const VREX_BEFilters& be,
                const VREX_TOUCH_ELEM* e, int f, vrex_touch_output_point_type* pt) {
    const vrex_config_lcd_type& lcd = p->config.lcd;
    const int id = e->id;
    const int s = std::min(f, sample_count(be, id) - 1);
    const ShapeType& shape = be.ppShapes[id][s];
    const CoordType& pos = be.ppXY[id][s];
    pt->id = id;
    pt->bStylus = e->tool == VREX_TOOLTYPE_STYLUS ? 1 : 0;
    pt->major = static_cast<int>(shape.major);
    pt->minor = static_cast<int>(shape.minor);
    pt->orientation = shape.orientation;
    pt->hasOrientation = shape.hasOrientation;
    pt->area = shape.area;
    // The offset goes into the reported copy only: a sample repeated over
    // several output frames must not take it more than once.
    const int offX = lcd.touchReportOffsetEnabled ? lcd.touchReportOffsetX : 0;
    const int offY = lcd.touchReportOffsetEnabled ? lcd.touchReportOffsetY : 0;
    pt->x = offset_coord(pos.xy.x, offX);
    pt->y = offset_coord(pos.xy.y, offY);
    const VREX_SCREEN& scr = p->screen;
    if (scr.pullInOutOfBoundPtEnable) {
        const int w = lcd.coordSwapXY ? lcd.numTxPixel : lcd.numRxPixel;
        const int h = lcd.coordSwapXY ? lcd.numRxPixel : lcd.numTxPixel;
        pt->x = pull_in(pt->x, w, scr.outOfBoundPtLimitLeftPixel, scr.outOfBoundPtLimitRightPixel);
        pt->y = pull_in(pt->y, h, scr.outOfBoundPtLimitTopPixel, scr.outOfBoundPtLimitBottomPixel);
    }
    const int ux = lcd.coordSwapXY ? e->unfiltered_y : e->unfiltered_x;
    const int uy = lcd.coordSwapXY ? e->unfiltered_x : e->unfiltered_y;
    // The unfiltered position takes the offset whether or not it is enabled.
    pt->unfiltered_x = offset_coord(ux, lcd.touchReportOffsetX);
    pt->unfiltered_y = offset_coord(uy, lcd.touchReportOffsetY);
}

void fill_frames(const TOUCH_INTERNAL_TEST_SET* p, const VREX_BEFilters& be, bool isDropFrame,
                 const signal_conditioning_output_type* SC_out, vrex_touch_output_type* output) {
    const bool hasTouch = frame_has_touch(p, touch, SC_out);
    for (int f = 0; f < output->numFrame; ++f) {
        vrex_touch_output_frame_type& fr = output->frame[f];
        int k = 0;
        for (int s = 0; s < kMaxElems && k < VREX_MAX_TOUCHES; ++s) {
            const VREX_TOUCH_ELEM* e = reported_elem(touch, be, s);
            if (e == nullptr || skipped_for_frame(p, e) || e->doIgnore) continue;
            const int id = e->id;
            if (!has_samples(be, id) || be.isDroppedStatus[id] == ISDROPPED_STATUS_KILLED) continue;
            if (be.isDroppedStatus[id] == ISDROPPED_STATUS_DROPPED) {
                if (be.prevOutPt[id] != nullptr) fr.pt[k++] = *be.prevOutPt[id];
                continue;
            }
            fill_point(p, be, e, f, &fr.pt[k++]);
        }
        fr.isDropFrame = isDropFrame;
        fr.hasTouch = hasTouch;
        if (p->bDisableTouchReport) {
            memset(fr.pt, 0, sizeof(fr.pt));
            k = 0;
        }
        fr.numTouch = k;
    }
}

// The report becomes the last report.
void remember_report(const vrex_touch_output_type& output) {
    prev_output.numFrame = output.numFrame;
    if (output.numFrame >= 1 && output.numFrame <= VREX_MAX_OUTPUT_FRAMES)
        prev_output.last = output.frame[output.numFrame - 1];
}

// A frame whose centroids could not be computed reports no touch, rather
// than leaving the last report to stand for it.
int centroid_failure(const TOUCH_INTERNAL_TEST_SET* p,
                     const signal_conditioning_output_type* SC_out,
                     vrex_touch_output_type* output) {
    TLOG(TOUCH_LOG_ERR, "error compute centroid from connected components\n");
    memset(output, 0, sizeof(*output));
    output->numFrame = 1;
    output->frame[0].hasTouch = frame_has_touch(p, nullptr, SC_out);
    remember_report(*output);
    prevOutputNotInitialized = true;
    return 0;
}

bool reportable_status(int status) {
    return status == 0 || status == kStatusDropped || status == kStatusNoTouch ||
           status == kStatusWater;
}

// What a frame carries from one step of the pipeline to the next.
struct touch_frame {
    TOUCH_INTERNAL_TEST_SET* p;
    const vrex_input_type* input;
    signal_conditioning_output_type* SC_out;
    int32_t maxValB4;  // extremes of the Q4 frame
    int32_t minValB4;
    vrex_charger_noise_level_type chargerNoiseCat;
    bool bWaterDetected;
    bool bMultHypeDropRequest;  // the optimiser found nothing to report
    bool bLargeNeg;
    bool selectionDrop;  // the selector asked to drop the frame
    int selectedLevel;
    int hyp;
    int ret;  // 0 while no step has failed
};

// The instance, when it is one touch processing can run on.
TOUCH_INTERNAL_TEST_SET* usable_instance(vrex_handle_type handle) {
    TOUCH_INTERNAL_TEST_SET* p = touch_processing_instance(handle);
    if (p == nullptr || p->magic != VREX_INSTANCE_MAGIC || p->config.lcd.numTxLine <= 0 ||
        p->config.lcd.numRxLine <= 0 || p->lPingRaw == nullptr)
        return nullptr;
    return p;
}

// A new instance starts from its own empty map and no last report.
void adopt_instance(TOUCH_INTERNAL_TEST_SET* p) {
    vrex_mhype_struct& mh = p->mHype;
    if (touchOwner == p && touch != nullptr && !p->first_sample) return;
    touch = &mh.idMaps[mh.prevFrameCache % VREX_MHYPE_NUM_MAPS];
    touchOwner = p;
    memset(&prev_output, 0, sizeof(prev_output));
    debouncedChargerNoise = false;
}

// The debounce milliseconds per frame.
void follow_report_rate(TOUCH_INTERNAL_TEST_SET* p, const vrex_input_type* input) {
    const int32_t rate = input->currAfeSetting.reportRate;
    report_rate_process(&p->rr, &p->deBnce, input->frameCount,
                        rate > 0 ? static_cast<unsigned>(rate) : 0u);
}

// The delta frame in Q4, with its extremes.
void take_q4_frame(touch_frame& f) {
    TOUCH_INTERNAL_TEST_SET* p = f.p;
    const vrex_config_lcd_type& lcd = p->config.lcd;
    const int16_t* img = f.SC_out->output_image;
    const int numPix = lcd.numTxLine * lcd.numRxLine;
    // The extremes of the 16-bit samples, scaled after: the scale keeps the
    // order, and 16-bit extremes and the plain widening copy each run in
    // vector steps where 32-bit extremes would not. Locals, as the image
    // stores could otherwise alias the record.
    int16_t hi = img[0];
    int16_t lo = hi;
    for (int i = 0; i < numPix; ++i) {
        hi = img[i] > hi ? img[i] : hi;
        lo = img[i] < lo ? img[i] : lo;
    }
    int32_t* const q4 = p->lPingRaw;
    for (int i = 0; i < numPix; ++i) q4[i] = img[i] * kQ4;
    f.maxValB4 = hi * kQ4;
    f.minValB4 = lo * kQ4;
}

// The charger-noise category of the frame: a rise is held back one frame.
void follow_charger_noise(touch_frame& f, vrex_charger_noise_info_internal_type* info) {
    TOUCH_INTERNAL_TEST_SET* p = f.p;
    const vrex_config_type& cfg = p->config;
    if (cfg.noiseRobustness.enabled) {
        const vrex_charger_noise_level_type c = env_gov_get_noise_category(p->sc.envGov);
        if (c > info->chargerNoiseCat && f.SC_out->noise_or_multidrive_artifact == 0 &&
            !debouncedChargerNoise && cfg.envGov.impulseNoiseDebounce != 0) {
            debouncedChargerNoise = true;
        } else {
            info->chargerNoiseCat = c;
            debouncedChargerNoise = false;
        }
    } else {
        info->chargerNoiseCat = VREX_CHARGER_NOISE_LEVEL_CLEAN;
    }
    info->chargerNoiseType = 0;
    p->OptThreshParms.minV = p->chargerNoiseHandler.bgNoiseThresh_Q;
    f.chargerNoiseCat = info->chargerNoiseCat;
}

// Thresholds, the segmentation hypotheses, and the debounced large-area and
// charger-cap flags.
void propose_hypotheses(touch_frame& f) {
    TOUCH_INTERNAL_TEST_SET* p = f.p;
    const vrex_config_type& cfg = p->config;
    f.bWaterDetected = f.SC_out->water_detected;
    // Fast movement raises the thresholds on panels with multi-drive artefacts.
    const bool bFastMoving = p->deBnce.eb.bFastMoving && cfg.lcd.multidriveArtifact;
    vrex_optThresh_adjustThresholds(&p->OptThreshParms, f.maxValB4, bFastMoving, f.bWaterDetected,
                                    &cfg);
    opthresh_ml_additional_info mlAddInfo = {0, p->lPingRaw, f.maxValB4};
    f.selectedLevel = 0;
    int areaFlag = 0;
    const int32_t noiseThresh = (f.maxValB4 + 4) >> 3;
    const int r = vrex_optThresh_ml_process(&p->OptThreshParms, &p->mHype, p->lPingRaw, f.maxValB4,
                                            &p->ml_cc, &p->gmmIntObj, &p->nIDs, &p->nIDs_stylus,
                                            &f.selectedLevel, &areaFlag, &mlAddInfo,
                                            f.chargerNoiseCat, noiseThresh, f.bWaterDetected, &cfg);
    f.bMultHypeDropRequest = r == kStatusNoTouch || r == kStatusDropped;

    p->bAreaDetected = vrex_hysteresis(areaFlag != 0 ? 1 : 0, &p->area_detection_hyst) != 0;
    p->bMaxValTooHigh = cfg.noiseRobustness.enabled &&
                        vrex_hysteresis(f.maxValB4 >= p->chargerNoiseHandler.maxValCap_Q ? 1 : 0,
                                        &p->maxVal_too_high_hyst) != 0;
}

// Centroid set-up, the stylus map, and the previous frame the tracker
// assigns against.
void prepare_touch_maps(touch_frame& f) {
    TOUCH_INTERNAL_TEST_SET* p = f.p;
    vrex_mhype_struct& mh = p->mHype;
    vrex_centroid_conncomp_compute_nshifts(&p->conncomp, f.maxValB4);
    f.bLargeNeg = -static_cast<int64_t>(f.maxValB4) > 10 * static_cast<int64_t>(f.minValB4);
    f.ret = build_stylus_map(p);
    EucBipart_Hung4_setPrevFrame(&p->deBnce.eb, &mh.idMaps[mh.prevFrameCache % VREX_MHYPE_NUM_MAPS],
                                 p->deBnce.msec_per_frame_Q, p->deBnce.downHyst_msQ,
                                 p->deBnce.idHyst_msQ, p->deBnce.velocity,
                                 p->config.lcd.multidriveArtifact);
}

enum class hypotheses_end { all_built, stopped, centroid_failed };

// One touch map per hypothesis, each debounced against the same previous
// frame.
hypotheses_end build_hypotheses(touch_frame& f, vrex_self_cap_detect_type* selfCap) {
    TOUCH_INTERNAL_TEST_SET* p = f.p;
    const vrex_config_type& cfg = p->config;
    vrex_mhype_struct& mh = p->mHype;
    VREX_TOUCH_IDMAP* pPrevFrame = &mh.idMaps[mh.prevFrame % VREX_MHYPE_NUM_MAPS];
    const VREX_TOUCH_IDMAP* pPrevFrameCache = &mh.idMaps[mh.prevFrameCache % VREX_MHYPE_NUM_MAPS];
    const VREX_TOUCH_IDMAP* pStylusMap = &mh.idMaps[mh.stylus % VREX_MHYPE_NUM_MAPS];
    const int nHyp = std::clamp(mh.n, 0, VREX_MHYPE_MAX_HYPOTHESES);
    mh.nHypothesis = 0;
    f.hyp = 0;
    do {
        if (f.ret == 0) f.ret = vrex_touch_idmap_copy(pPrevFrame, pPrevFrameCache);
        mh.nHypothesis += 1;
        if (f.hyp < nHyp) f.selectedLevel = mh.mlcc[f.hyp].level;
        VREX_TOUCH_IDMAP* pNewTouch = &mh.idMaps[mh.hypothesis[f.hyp] % VREX_MHYPE_NUM_MAPS];
        if (f.ret == 0) {
            int fin = vrex_centroid_conncomp_process_init(&p->conncomp, pNewTouch);
            if (fin == 0) {
                pNewTouch->T = p->T;
                int last = 0;
                if (f.hyp < nHyp && mh.mlcc[f.hyp].nIDs_valid > 0)
                    last = add_level_blobs(p, f.selectedLevel);
                if (last == 0 && p->nIDs_stylus != 0) append_stylus(pNewTouch, pStylusMap);
                fin = vrex_centroid_conncomp_process_final(&p->conncomp, &p->nIDs);
            }
            if (fin != 0) return hypotheses_end::centroid_failed;
        }
        if (self_cap_touch_wanted(cfg.selfcapProc))
            vrex_self_cap_touch_extract(f.SC_out->txSelfCap, f.SC_out->rxSelfCap, selfCap,
                                        &cfg.selfcapProc, &cfg.lcd, &p->screen);
        if (f.ret != 0) return hypotheses_end::stopped;
        f.ret = vrex_debounce_process(&p->deBnce, &cfg, f.chargerNoiseCat, f.bWaterDetected,
                                      touch_runtime.potential_water_flag,
                                      (f.SC_out->noise_or_multidrive_artifact & 0xFF) != 0,
                                      pNewTouch, pPrevFrame, cfg.maxTouch, &p->ml_cc,
                                      mh.mlcc[f.hyp].level, &p->hoverRejection, f.SC_out);
        if (f.ret != 0) {
            TLOG(TOUCH_LOG_ERR, "EucBipart Error ret=%d\n", f.ret);
            return hypotheses_end::stopped;
        }
        ++f.hyp;
    } while (f.hyp < nHyp);
    return hypotheses_end::all_built;
}

// The selector's winner becomes the frame's touch map. Its map becomes the
// cached previous frame; the old cache slot is recycled for the next frame's
// hypotheses.
void select_winner(touch_frame& f, bool allBuilt) {
    TOUCH_INTERNAL_TEST_SET* p = f.p;
    const vrex_config_type& cfg = p->config;
    vrex_mhype_struct& mh = p->mHype;
    f.selectionDrop = false;
    if (allBuilt) {
        f.ret = vrex_multhype_select(&mh, &f.hyp, f.maxValB4, vrex_gmm_likelihoods(), &p->ml_cc,
                                     f.bLargeNeg, p->deBnce.eb.bFastMoving, &cfg.neural,
                                     &cfg.neural_lgt);
        if (f.ret == VREX_MHYPE_DROP_REQUEST) {
            f.ret = 0;
            f.selectionDrop = true;
            p->OptThreshParms.selectedLevel = f.hyp;
        }
    }
    if (p->nIDs == 0)
        vrex_gmm_process(nullptr, nullptr, nullptr, nullptr, 0, true, &cfg.neural, &cfg.neural_lgt);
    if (f.ret != 0) return;
    if (f.hyp < 0 || f.hyp >= mh.nHypothesis || f.hyp >= VREX_MHYPE_MAX_HYPOTHESES) {
        f.ret = -1;
        return;
    }
    std::swap(mh.hypothesis[f.hyp], mh.prevFrameCache);
    touch = &mh.idMaps[mh.prevFrameCache % VREX_MHYPE_NUM_MAPS];
}

bool drop_requested(const touch_frame& f) {
    return f.selectionDrop || f.bMultHypeDropRequest;
}

// Bezel touches, the tracker's ring, the drop flag, the velocities and the
// objects of the frame for the water gate.
void track_winner(touch_frame& f) {
    TOUCH_INTERNAL_TEST_SET* p = f.p;
    const vrex_config_selfcap_proc_type& sc = p->config.selfcapProc;
    if (sc.bezel_touch_detection_enable) {
        const int t = touch->nA + touch->nD;
        detectBezelTouchStart(sc.Tx_Peak_Thd, 1, &txMaxHistory, &bezelLevelTx, t);
        detectBezelTouchStart(sc.Rx_Peak_Thd, 2, &rxMaxHistory, &bezelLevelRx, t);
    }
    if (f.ret == 0) f.ret = EucBipart_Hung4_updatePrev(touch, &p->deBnce.eb);

    const bool isDropFrame = drop_requested(f);
    touch->isDropped = isDropFrame ? 1 : 0;
    snapshot_velocities(p->deBnce);
    if (!isDropFrame && f.ret == 0) f.ret = vrex_debounce_process_velocity(&p->deBnce, touch);

    if (!f.bMultHypeDropRequest && f.ret == 0)
        touch_runtime.nlen = static_cast<uint8_t>(std::clamp(touch->nA + touch->nD, 0, 255));
}

// Back-end buffers and shape, one stylus at most, the history of newly
// confirmed touches and the output linearity filter.
void run_back_end(touch_frame& f) {
    TOUCH_INTERNAL_TEST_SET* p = f.p;
    const vrex_config_type& cfg = p->config;
    const vrex_config_lcd_type& lcd = cfg.lcd;
    VREX_BEFilters& be = vrex_filtered_touches;
    if (f.ret == 0) {
        if (touch->nIDs > 0) {
            p->base_struct.hasLastTouch = 1;
            p->base_struct.lastTouchTime = p->T;
        }
        f.ret = vrex_BEFilters_init(touch);
        if (f.ret == 0 && !touch->isDropped)
            vrex_shapeAnalysis_process(&p->shapeIntData, touch, &be, &p->ml_cc, f.chargerNoiseCat,
                                       lcd.coordSwapXY, lcd.sensorFlipX, lcd.sensorFlipY);
    }

    // The status is cleared so that the back end runs on the buffers as they
    // stand.
    if (!f.bMultHypeDropRequest) {
        pick_stylus(p, be);
        f.ret = 0;
    }

    if (f.ret == 0 && !touch->isDropped) f.ret = vrex_historyReport_process(&be);

    if (f.ret == 0 && !touch->isDropped) {
        for (int id = 0; id < kMaxIds; ++id) {
            VREX_TOUCH_ELEM* e = id_elem(touch, id);
            if (e == nullptr) continue;
            e->unfiltered_x = e->x;
            e->unfiltered_y = e->y;
        }
        if (cfg.outputLinearityIir.enabled) {
            const int32_t rate = f.input->currAfeSetting.reportRate;
            vrex_iir_filter3_touch_velocity_estimate_process(&p->iir_filter3, touch, &be, p->T);
            vrex_iir_filter3_process(&p->iir_filter3, touch, f.chargerNoiseCat, 0.0f, &be,
                                     static_cast<unsigned short>(rate & 0xFFFF));
        } else if (touch->nIDs > 0) {
            touch->T = p->T;
        }
    }
    p->nIDs = touch->nIDs;
    if (p->nIDs < 0) TLOG(TOUCH_LOG_ERR, "pTch->nIDs=%d\n", p->nIDs);
}

// Grip suppression, then the glove mode with touches and the adaptive
// threshold.
void suppress_grip(touch_frame& f) {
    TOUCH_INTERNAL_TEST_SET* p = f.p;
    const vrex_config_type& cfg = p->config;
    VREX_BEFilters& be = vrex_filtered_touches;
    const bool droppedTouch = grip_step(p, be, f.input->event & EVENT_GRIP_REJECTION_ENABLE);
    int peak = 0;
    if (touch->nIDs != 0) {
        peak = droppedTouch ? remaining_peak(be) : touch_runtime.Max_Pixel;
        const int16_t p16 = static_cast<int16_t>(std::clamp(peak, INT16_MIN, INT16_MAX));
        operating_mode_with_touch(&cfg, p->T, &p->lastGloveTouchT, p16);
    }
    adjust_adaptive_thresholds(peak * kQ4, &cfg);
}

// Edge snap of touches lost at speed near an edge, lifted tools and
// upsampling, and the water map under the touches.
void finish_back_end(touch_frame& f) {
    TOUCH_INTERNAL_TEST_SET* p = f.p;
    VREX_BEFilters& be = vrex_filtered_touches;
    if (f.ret == 0 && !touch->isDropped)
        f.ret = vrex_edgeSnap_process(&be, velBeforeRestartView, p->deBnce.eb.bFastMovingPrev,
                                      &p->config.lcd);
    if (f.ret == 0 && !touch->isDropped) tool_up_and_upsampling(p, be);
    clear_water_under_touches();
}

// The report of the frame; it also becomes the last report. A record the
// caller cleared holds at most a drop frame, whose fields are reset instead
// of clearing the whole record again.
int write_report(vrex_handle_type handle, const touch_frame& f, vrex_touch_output_type* output,
                 bool cleared) {
    TOUCH_INTERNAL_TEST_SET* p = f.p;
    const vrex_config_type& cfg = p->config;
    VREX_BEFilters& be = vrex_filtered_touches;
    if (!prevOutputNotInitialized) {
        prevOutputNotInitialized = true;
        prev_output.numFrame = 0;
    }
    if (cleared) {
        output->numFrame = 0;
        output->frame[0].isDropFrame = false;
        output->frame[0].hasTouch = false;
        output->frame[0].numTouch = 0;
    } else {
        memset(output, 0, sizeof(*output));
    }
    int status = f.ret;
    if (status == 0) {
        output->numFrame = count_frames(p, be);
        p->pResults = touch;
        if (p->nIDs < 0) TLOG(TOUCH_LOG_ERR, "pTch->nIDs itself is %d\n", p->nIDs);
        if (p->nIDs > cfg.maxTouch) {
            TLOG(TOUCH_LOG_ERR, "pTch->nIDs(=%d) exceeds limit(=%d)\n", p->nIDs, cfg.maxTouch);
            status = -1;
        } else {
            if (!touch->isDropped) vrex_dejitter_process(&p->dejitterData, touch, p->T, &be);
            fill_frames(p, be, drop_requested(f), f.SC_out, output);
        }
    } else {
        p->pResults = nullptr;
    }

    remember_report(*output);
    if (f.bMultHypeDropRequest) vrex_reset_core(handle, VREX_RESET_DROP_FRAME, nullptr);
    return reportable_status(status) ? 0 : -1;
}

}  // namespace

namespace {

int process_touches(vrex_handle_type handle, const vrex_input_type* input,
                    vrex_touch_output_type* output, signal_conditioning_output_type* SC_out,
                    vrex_charger_noise_info_internal_type* pChargerNoiseInfo,
                    vrex_self_cap_detect_type* pself_cap_detector, bool cleared) {
    TOUCH_INTERNAL_TEST_SET* p = usable_instance(handle);
    if (p == nullptr) {
        TLOG(TOUCH_LOG_ERR, "invalid touch initialization\n");
        return -1;
    }
    p->pResults = nullptr;
    if (input == nullptr || output == nullptr || SC_out == nullptr ||
        SC_out->output_image == nullptr || pChargerNoiseInfo == nullptr) {
        TLOG(TOUCH_LOG_ERR, "invalid input parameters\n");
        return -1;
    }
    adopt_instance(p);

    touch_frame f{};
    f.p = p;
    f.input = input;
    f.SC_out = SC_out;
    follow_report_rate(p, input);
    take_q4_frame(f);
    follow_charger_noise(f, pChargerNoiseInfo);
    // A water frame the conditioning dropped keeps the caller's output.
    if (touch_runtime.water_flag == WATER_DETECTED && SC_out->drop_frame) return 0;
    p->first_sample = false;

    propose_hypotheses(f);
    prepare_touch_maps(f);
    const hypotheses_end built = build_hypotheses(f, pself_cap_detector);
    if (built == hypotheses_end::centroid_failed) return centroid_failure(p, SC_out, output);
    select_winner(f, built == hypotheses_end::all_built);
    track_winner(f);
    run_back_end(f);
    suppress_grip(f);
    finish_back_end(f);
    return write_report(handle, f, output, cleared);
}

}  // namespace

int touch_processing(vrex_handle_type handle, const vrex_input_type* input,
                     vrex_touch_output_type* output, signal_conditioning_output_type* SC_out,
                     vrex_charger_noise_info_internal_type* pChargerNoiseInfo,
                     vrex_self_cap_detect_type* pself_cap_detector) {
    return process_touches(handle, input, output, SC_out, pChargerNoiseInfo, pself_cap_detector,
                           false);
}

int touch_processing_into_cleared(vrex_handle_type handle, const vrex_input_type* input,
                                  vrex_touch_output_type* output,
                                  signal_conditioning_output_type* SC_out,
                                  vrex_charger_noise_info_internal_type* pChargerNoiseInfo,
                                  vrex_self_cap_detect_type* pself_cap_detector) {
    return process_touches(handle, input, output, SC_out, pChargerNoiseInfo, pself_cap_detector,
                           true);
}
