// The blob controller: gates the work on the frame's activity, runs the
// detector and the classifiers, corrects the panel orientation and turns
// their results into the event.
#include "blob_controller.h"

#include <string.h>

#include "common/touch_log.h"
#include "dak.h"
#include "osal/mm_memory.h"

// Finds the peak of each frame and stays idle until it rises above the noise level; from then on
// frames pass through the detector, the motion classifier and the gesture classifier. The context
// holds one working event that lives on between frames: the box history, the last event time and
// the contact id build up in it, while its type flags start empty on each frame. The gesture step
// reads the motion part of that event, so the motion step has to come first. The caller receives a
// copy only when a frame set a flag.
#define TOUCH_LOG_TAG "[AUE] : "

namespace {

// Quiet frames that still go through the classifiers after a contact. The motion classifier
// therefore gets some frames without a signal before the gate shuts.
constexpr uint16_t kLiftsToIdle = 4;

// A count the 16-bit detector fields can hold; 0 (refused by the detector)
// for one they cannot.
uint16_t lineCount(int v) {
    // A bare cast would turn 70000 into 4464, a count that looks plausible; the range check makes
    // it 0 instead.
    return v > 0 && v <= 0xFFFF ? static_cast<uint16_t>(v) : 0;
}

// Corners are taken by their place in the array, not by their coordinates: pts[0] fills upperLeft
// even after an axis has been mirrored.
BlobBoundingBox toBlobBox(const MFD_boundingBox& b) {
    BlobBoundingBox o{};
    o.upperLeft = {b.pts[0].nX, b.pts[0].nY};
    o.upperRight = {b.pts[1].nX, b.pts[1].nY};
    o.lowerRight = {b.pts[2].nX, b.pts[2].nY};
    o.lowerLeft = {b.pts[3].nX, b.pts[3].nY};
    o.rotation = b.angle;
    return o;
}

// Works on the box in place. The flips come before the swap because X is still counted in Rx
// pixels and Y in Tx pixels there; after a swap each axis would be mirrored with the other one's
// count.
void correctOrientation(const AueSharedParams& sp, MFD_boundingBox* bb) {
    if (sp.sensorFlipX) {
        // Pixel positions start at 0, hence the count less one: with 18 pixels, 3 becomes 14 and 0
        // becomes 17.
        for (MFD_sPos& p : bb->pts) p.nX = static_cast<float>(sp.numRxPixel - 1) - p.nX;
        // Mirroring one axis turns the slope around, so 30 degrees become 150. With both flips on,
        // the second brings back 30, as turning a box by half a circle leaves its angle alone.
        bb->angle = 180.0f - bb->angle;
    }
    if (sp.sensorFlipY) {
        for (MFD_sPos& p : bb->pts) p.nY = static_cast<float>(sp.numTxPixel - 1) - p.nY;
        bb->angle = 180.0f - bb->angle;
    }
    if (sp.coordSwapXY) {
        for (MFD_sPos& p : bb->pts) {
            float x = p.nX;
            p.nX = p.nY;
            p.nY = x;
        }
        bb->angle = bb->angle >= 90.0f ? bb->angle - 90.0f : bb->angle + 90.0f;
    }
}

// Carries the motion classifier's result into the working event. The fields persist between
// frames, so a move or an up extends the history that the last down began.
void motionEventOf(BlobCtrlCtx* c, const BlobMotionInfo& info, uint32_t ts) {
    BlobEvent& ev = c->blobEvent;
    BlobMotionEvent& m = ev.motionEvent;
    switch (info.action) {
        case AUE_BLOB_ACTION_DOWN:
            TLOG(TOUCH_LOG_MED, "generateBlobMotionEvent: down");
            if (info.numFingers == 1) {
                m.tool = AUE_BLOB_TOOL_FINGER;
            } else if (info.numFingers == 2) {
                m.tool = AUE_BLOB_TOOL_TWO_FINGERS;
            } else {
                TLOG(TOUCH_LOG_ERR, "generateBlobMotionEvent: error creating motion event!");
                return;
            }
            ev.eventType |= AUE_BLOB_EVENT_MOTION;
            // A new id for each accepted down; moves and the up keep it. It is 8 bits wide and
            // goes from 255 back to 0.
            m.id = static_cast<uint8_t>(m.id + 1);
            m.bBox[0] = toBlobBox(info.bBox);
            m.eventTime = ts;
            m.action = AUE_BLOB_ACTION_DOWN;
            // Restarts the history at slot 0. Boxes of the previous contact may remain in the
            // later slots, so readers must go by historySize.
            m.historySize = 1;
            // A full copy taken at the down. Later moves and the up refresh latestEvent alone, so
            // the two together span the contact.
            ev.gestureEvent.downEvent = m;
            ev.gestureEvent.latestEvent = m;
            break;
        case AUE_BLOB_ACTION_MOVE:
            TLOG(TOUCH_LOG_MED, "generateBlobMotionEvent: move");
            ev.eventType |= AUE_BLOB_EVENT_MOTION;
            m.action = AUE_BLOB_ACTION_MOVE;
            // A full history keeps its last slot on the newest box.
            if (m.historySize < AUE_BLOB_HISTORY_SIZE) ++m.historySize;
            // The size is raised first, so the newest box is at historySize - 1: the first move
            // after a down makes the size 2 and writes slot 1.
            m.bBox[m.historySize - 1] = toBlobBox(info.bBox);
            m.eventTime = ts;
            ev.gestureEvent.latestEvent = m;
            break;
        case AUE_BLOB_ACTION_UP:
            TLOG(TOUCH_LOG_MED, "generateBlobMotionEvent: up");
            ev.eventType |= AUE_BLOB_EVENT_MOTION;
            m.action = AUE_BLOB_ACTION_UP;
            m.eventTime = ts;
            if (m.historySize == 0) {
                m.historySize = 1;
                TLOG(TOUCH_LOG_ERR,
                     "generateBlobMotionEvent: history size is less than 2 after an up event. "
                     "something went wrong.");
                return;
            }
            // In a full history the last slot already holds the box before
            // the lift.
            if (m.historySize < AUE_BLOB_HISTORY_SIZE) {
                ++m.historySize;
                // The up repeats the last known box instead of taking one from the classifier. A
                // down on box A followed directly by an up gives the history A, A, and so a
                // travelled distance of 0.
                m.bBox[m.historySize - 1] = m.bBox[m.historySize - 2];
            }
            ev.gestureEvent.latestEvent = m;
            break;
        default:
            // Sets no event flag and leaves eventTime at the last down, move or up. The gesture
            // classifier measures how long the contact has been still from that time.
            m.action = AUE_BLOB_ACTION_NONE;
            break;
    }
}

// Copies a recognised gesture into the working event. downEvent and latestEvent in the same record
// belong to motionEventOf and are left as they are.
void gestureEventOf(BlobCtrlCtx* c, const BlobGestureInfo& gi) {
    BlobEvent& ev = c->blobEvent;
    BlobGestureEvent& g = ev.gestureEvent;
    // Cleared first because the record outlives the frame: a press would otherwise still carry the
    // distances of an earlier swipe.
    g.distX = 0.0f;
    g.distY = 0.0f;
    g.rotation = 0.0f;
    g.toolOrientation = AUE_BLOB_ORIENTATION_OTHER;
    g.gestureType = gi.gestureType;
    switch (gi.gestureType) {
        case AUE_BLOB_GESTURE_SWIPE:
            TLOG(TOUCH_LOG_MED, "generateBlobGestureEvent: swipe");
            g.toolOrientation = gi.toolOrientation;
            g.distX = gi.distX;
            g.distY = gi.distY;
            ev.eventType |= AUE_BLOB_EVENT_GESTURE;
            break;
        case AUE_BLOB_GESTURE_PRESS:
            TLOG(TOUCH_LOG_MED, "generateBlobGestureEvent: press");
            g.toolOrientation = gi.toolOrientation;
            ev.eventType |= AUE_BLOB_EVENT_GESTURE;
            break;
        case AUE_BLOB_GESTURE_LONG_PRESS:
            TLOG(TOUCH_LOG_MED, "generateBlobGestureEvent: long press");
            g.toolOrientation = gi.toolOrientation;
            ev.eventType |= AUE_BLOB_EVENT_GESTURE;
            break;
        default:
            // An unknown type is stored as NONE, and without the flag the gesture part counts as
            // not set.
            g.gestureType = AUE_BLOB_GESTURE_NONE;
            break;
    }
}

void traceEvent(const BlobEvent& ev) {
    if (ev.eventType & AUE_BLOB_EVENT_MOTION) {
        const BlobMotionEvent& m = ev.motionEvent;
        // The newest box is the last one in use; the test for 0 keeps an empty history from
        // indexing slot -1.
        const BlobBoundingBox& b = m.bBox[m.historySize == 0 ? 0 : m.historySize - 1];
        TLOG(TOUCH_LOG_MED, "id = %d", int{m.id});
        TLOG(TOUCH_LOG_MED, "tool = %d", int{m.tool});
        TLOG(TOUCH_LOG_MED, "action = %d", int{m.action});
        TLOG(TOUCH_LOG_MED, "historySize = %d", int{m.historySize});
        TLOG(TOUCH_LOG_MED, "eventTime = %d", static_cast<int>(m.eventTime));
        TLOG(TOUCH_LOG_MED, "bBox = (%f,%f),(%f,%f),(%f,%f),(%f,%f)",
             static_cast<double>(b.upperLeft.x), static_cast<double>(b.upperLeft.y),
             static_cast<double>(b.upperRight.x), static_cast<double>(b.upperRight.y),
             static_cast<double>(b.lowerRight.x), static_cast<double>(b.lowerRight.y),
             static_cast<double>(b.lowerLeft.x), static_cast<double>(b.lowerLeft.y));
        TLOG(TOUCH_LOG_MED, "bBox angle = %f", static_cast<double>(b.rotation));
    }
    if (ev.eventType & AUE_BLOB_EVENT_GESTURE) {
        const BlobGestureEvent& g = ev.gestureEvent;
        TLOG(TOUCH_LOG_MED, "gestureType = %d", int{g.gestureType});
        TLOG(TOUCH_LOG_MED, "toolOrientation = %d", int{g.toolOrientation});
        TLOG(TOUCH_LOG_MED, "distX = %f", static_cast<double>(g.distX));
        TLOG(TOUCH_LOG_MED, "distY = %f", static_cast<double>(g.distY));
        TLOG(TOUCH_LOG_MED, "rotation = %f", static_cast<double>(g.rotation));
    }
}

// Serves both Deinit and an Init that stopped halfway, where the handles not yet created are still
// zero. The gesture classifier's release returns at once on null.
void releaseParts(BlobCtrlCtx* c) {
    MFD_Release(c->pBlobDetectionHdl);
    c->pBlobDetectionHdl = 0;
    BlobGestureClassifierDeInit(c->pBlobGestureClassifierHdl);
    c->pBlobGestureClassifierHdl = nullptr;
    BlobMotionClassifierDeInit(c->pBlobMotionClassifierHdl);
    c->pBlobMotionClassifierHdl = nullptr;
}

}  // namespace

int Aue_Blob_Controller_Init(const BlobParams* pBlobParams, const AueSharedParams* pSharedParams,
                             BlobCtrlCtxHandle* ppHdl) {
    if (pBlobParams == nullptr || pSharedParams == nullptr || ppHdl == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Aue_Blob_Controller_Init: params are null");
        return AUE_EBADPARAM;
    }
    auto* c = static_cast<BlobCtrlCtx*>(MM_MALLOC(sizeof(BlobCtrlCtx)));
    if (c == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Aue_Blob_Controller_Init: Unable to create blob context!");
        return AUE_ENOSWRES;
    }
    // Gives the gate its starting state, inactive with no lifts counted, and leaves the handles
    // empty for the failure path below.
    memset(c, 0, sizeof(*c));
    c->sharedParams = *pSharedParams;
    // Needs sharedParams in place, since it takes the line and pixel counts from there, and must
    // precede the three creations below, which are handed the blocks it fills.
    Aue_Blob_Controller_SetParam(c, pBlobParams);
    bool ok = true;
    if ((c->pBlobDetectionHdl = MFD_Initialize(&c->sBlobDetectionParams)) == 0) {
        TLOG(TOUCH_LOG_ERR, "Aue_Blob_Controller_Init: Create blob detection context failed");
        ok = false;
    }
    if (ok &&
        (c->pBlobMotionClassifierHdl = BlobMotionClassifierInit(&c->motionParams)) == nullptr) {
        TLOG(TOUCH_LOG_ERR,
             "Aue_Blob_Controller_Init: Create blob motion classifier context failed");
        ok = false;
    }
    if (ok &&
        (c->pBlobGestureClassifierHdl = BlobGestureClassifierInit(&c->gestureParams)) == nullptr) {
        TLOG(TOUCH_LOG_ERR,
             "Aue_Blob_Controller_Init: Create blob gesture classifier context failed");
        ok = false;
    }
    if (!ok) {
        // The caller's handle is written only on success, so after a failure it keeps whatever it
        // held before.
        releaseParts(c);
        MM_FREE(c);
        return AUE_EFAIL;
    }
    *ppHdl = c;
    return AUE_SUCCESS;
}

// Translates the configuration into the three parameter blocks of the context. The gesture
// classifier copies its block when it is created, so the blocks have to be filled before that.
int Aue_Blob_Controller_SetParam(BlobCtrlCtxHandle pHdl, const BlobParams* params) {
    const AueSharedParams& sp = pHdl->sharedParams;
    const BlobDetectionParams& d = params->detectionParams;
    MFD_Input_sParam& p = pHdl->sBlobDetectionParams;
    p.nWidth = lineCount(sp.numRxLine);
    p.nHeight = lineCount(sp.numTxLine);
    p.nSensorWidthInMm = sp.sensorPitchRxUm / 1000.0f;
    p.nSensorHeightInMm = sp.sensorPitchTxUm / 1000.0f;
    p.nNumTxPixel = lineCount(sp.numTxPixel);
    p.nNumRxPixel = lineCount(sp.numRxPixel);
    p.nNoiseLvl = d.nNoiseLvl;
    p.nMaxFingerNumber = d.nMaxFingerNumber;
    p.nMinValFactorPercentage = d.nMinValFactorPercentage;
    // The level count is kept in a byte: 256 and up keep no level.
    p.nNumGreyLevels =
        static_cast<uint8_t>(d.nNumGreyLevelsLog2 < 8 ? 1u << d.nNumGreyLevelsLog2 : 0u);
    p.nFingerLengthWidthRatio = d.nFingerLengthWidthRatio;
    p.nFingerAreaMM2 = d.nFingerAreaMM2;
    p.nMinBlobLengthMM = d.nMinBlobLengthMM;
    p.nMaxBlobWidthMM = d.nMaxBlobWidthMM;
    p.nBlobSearchWidth = 7.5f;
    p.nProjBlobLength = d.nProjBlobLength;
    p.bSmallerSecond = 0;
    p.bAngleCorrection = 0;
    const BlobGestureParams& g = params->gestureParams;
    pHdl->gestureParams = {.longPressTimeMs = g.longPressTimeMs,
                           .shortPressTimeMs = g.shortPressTimeMs,
                           .minSwipeVelocity = g.minSwipeVelocity,
                           .minSwipeDistanceY = g.minSwipeDistanceY,
                           .minSwipeDistanceX = g.minSwipeDistanceX,
                           .angleTolerance = g.angleTolerance};
    const BlobMotionParams& m = params->motionParams;
    pHdl->motionParams = {.moveThreshold = m.moveThreshold,
                          .debounceOnDown = m.debounceOnDown,
                          .debounceOnLift = m.debounceOnLift,
                          .maxSupportedBlobs = m.maxSupportedBlobs};
    return AUE_SUCCESS;
}

int Aue_Blob_Controller_Deinit(BlobCtrlCtxHandle* pHdl) {
    // Deinit leaves the handle null, so a second call on it ends here.
    if (pHdl == nullptr || *pHdl == nullptr) return AUE_SUCCESS;
    releaseParts(*pHdl);
    MM_FREE(*pHdl);
    *pHdl = nullptr;
    return AUE_SUCCESS;
}

int Aue_Blob_Controller_Proc(BlobCtrlCtxHandle pHdl, const int16_t* pInput, BlobEvent* pEvent) {
    BlobCtrlCtx* c = pHdl;
    // Milliseconds on 32 bits wrap after 49.7 days of uptime, which the
    // classifiers' unsigned time differences bridge; a double of 2^32 ms or
    // more has no uint32 value to convert to.
    const uint32_t ts = static_cast<uint32_t>(
        static_cast<uint64_t>(static_cast<double>(DAK_perf_get_time_us()) / 1000.0));
    // On a frame without an event this is the only field written to the caller's record; the rest
    // keeps its old content.
    pEvent->eventType = AUE_BLOB_EVENT_NONE;
    // Only the flags are reset. The motion fields must survive, as the next move or up builds on
    // them.
    c->blobEvent.eventType = AUE_BLOB_EVENT_NONE;

    // The detector measures the frame it was created for.
    const uint16_t values = static_cast<uint16_t>(uint32_t{c->sBlobDetectionParams.nWidth} *
                                                  c->sBlobDetectionParams.nHeight);
    // The lowest 16-bit value, so that a frame with negative values only still yields its true
    // maximum.
    int16_t maxV = -32768;
    for (uint16_t i = 0; i < values; ++i) maxV = pInput[i] > maxV ? pInput[i] : maxV;
    const int16_t noise = c->sBlobDetectionParams.nNoiseLvl;
    // Strictly above the level opens the gate. With a level of 50, a peak of 51 starts or prolongs
    // a contact, while a peak of 50 on an idle controller returns early without running the
    // detector.
    if (maxV > noise) {
        c->nLifts = 0;
        c->bActive = true;
    } else if (!c->bActive) {
        return AUE_SUCCESS;
    }

    MFD_Output_sFingerInfo fingerInfo{};
    MFD_out mfdOut{};
    MFD_ProcessFrm(c->pBlobDetectionHdl, &fingerInfo, &mfdOut, pInput);
    // Corrected before the classifiers see the box, so that positions, swipe directions and tool
    // orientation all refer to the same corrected axes.
    if (mfdOut.nFingers > 0) correctOrientation(c->sharedParams, &mfdOut.bb);

    BlobMotionInfo motionInfo = BlobDetectMotion(c->pBlobMotionClassifierHdl, &mfdOut, ts);
    // Must run before BlobDetectGesture, which reads the action, the history and the event time
    // written here.
    motionEventOf(c, motionInfo, ts);
    BlobGestureInfo gestureInfo =
        BlobDetectGesture(c->pBlobGestureClassifierHdl, &c->blobEvent.motionEvent, ts);
    gestureEventOf(c, gestureInfo);
    traceEvent(c->blobEvent);
    if (c->blobEvent.eventType != AUE_BLOB_EVENT_NONE) *pEvent = c->blobEvent;

    if (c->bActive && maxV < noise) {
        // Counts frames below the level. One exactly at the level neither counts nor resets, and
        // one above it sets the count back to 0.
        ++c->nLifts;
        // The gate closes after the fourth such frame has been processed; the next quiet frame
        // returns before the detector.
        if (c->nLifts >= kLiftsToIdle) c->bActive = false;
    }
    return AUE_SUCCESS;
}
