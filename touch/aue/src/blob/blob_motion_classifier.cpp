// Blob motion: debounce, bridging and the down / move / up decision.
#include "blob_motion_classifier.h"

#include <math.h>
#include <string.h>

#include "common/touch_log.h"
#include "osal/mm_memory.h"

// Turns the detector's finger count and box into at most one action per call. BlobDetectMotion
// first settles whether a contact is active, counting valid or missing frames and filling gaps in
// the caller's MFD_out, then compares that answer with the previous call's and with the last
// reported centre. Both halves share prevCenter and prevTime, which advance on reports rather than
// on frames. Debouncing counts calls, so it needs one call per frame.
#define TOUCH_LOG_TAG "[AUE] : "

namespace {

enum { NO_ACTIVE_BLOB = 0, ACTIVE_BLOB = 1 };

MFD_sPos centre(const MFD_boundingBox& b) {
    float x = 0.0f, y = 0.0f;
    for (const MFD_sPos& p : b.pts) {
        x += p.nX;
        y += p.nY;
    }
    return {x * 0.25f, y * 0.25f};
}

}  // namespace

struct BlobMotionClassifierCtx {
    BlobMotionInputParams params;
    uint8_t isBlobActivePrev;
    // Centre at the last reported down or move. Slow drift below the threshold adds up against it
    // until it counts as a move.
    MFD_sPos prevCenter;
    uint32_t prevTime;
    // Frames left before the state may flip: towards a down while idle, towards a lift while
    // active.
    int debounceCount;
    int debounceStatus;
    MFD_out mfdOutLastFrame;
    MFD_sPos velocity;  // display pixels per ms
};

BlobMotionClassifierCtx* BlobMotionClassifierInit(const BlobMotionInputParams* params) {
    auto* c = static_cast<BlobMotionClassifierCtx*>(MM_MALLOC(sizeof(BlobMotionClassifierCtx)));
    if (c == nullptr) {
        TLOG(TOUCH_LOG_ERR, "motionClassifierInit: error allocating memory for context");
        return nullptr;
    }
    memset(c, 0, sizeof(*c));
    c->params = *params;
    c->isBlobActivePrev = 0;
    c->debounceCount = params->debounceOnDown;
    c->debounceStatus = NO_ACTIVE_BLOB;
    return c;
}

void BlobMotionClassifierDeInit(BlobMotionClassifierCtx* pHdl) {
    if (pHdl == nullptr) return;
    memset(pHdl, 0, sizeof(*pHdl));
    MM_FREE(pHdl);
}

BlobMotionInfo BlobDetectMotion(BlobMotionClassifierCtx* c, MFD_out* mfdOut, uint32_t currentTime) {
    const BlobMotionInputParams& p = c->params;
    // A count above maxSupportedBlobs is handled like a missing frame, so it too can be bridged or
    // end the contact.
    const bool valid = mfdOut->nFingers >= 1 && mfdOut->nFingers <= p.maxSupportedBlobs;
    bool active = false;
    if (c->debounceStatus == NO_ACTIVE_BLOB) {
        if (!valid) {
            c->debounceCount = p.debounceOnDown;
        } else if (c->debounceCount > 0) {
            // With debounceOnDown at 2, two valid frames count 2 down to 0 and the third goes
            // down; one invalid frame in between restarts the count.
            --c->debounceCount;
        } else {
            c->mfdOutLastFrame = *mfdOut;
            c->debounceStatus = ACTIVE_BLOB;
            c->debounceCount = p.debounceOnLift;
            // Cleared so that a drop-out right after the down does not extrapolate with the
            // previous contact's speed.
            c->velocity = {0.0f, 0.0f};
            active = true;
        }
    } else if (valid) {
        MFD_sPos now = centre(mfdOut->bb);
        c->mfdOutLastFrame = *mfdOut;
        c->debounceCount = p.debounceOnLift;
        // A frame in the same millisecond as the last report gives no
        // velocity: dividing by 0 would extrapolate later boxes to inf/NaN.
        uint32_t dt = currentTime - c->prevTime;
        if (dt != 0) {
            // A centre 6 pixels further on, 12 ms after the last report, gives 0.5 pixels per ms.
            c->velocity = {(now.nX - c->prevCenter.nX) / static_cast<float>(dt),
                           (now.nY - c->prevCenter.nY) / static_cast<float>(dt)};
        }
        active = true;
    } else if (c->debounceCount > 0) {
        // With debounceOnLift at 2, two missing frames are bridged and the third ends the contact.
        --c->debounceCount;
        float dt = static_cast<float>(currentTime - c->prevTime);
        for (int k = 0; k < 4; ++k) {
            mfdOut->bb.pts[k].nX = c->mfdOutLastFrame.bb.pts[k].nX + c->velocity.nX * dt;
            mfdOut->bb.pts[k].nY = c->mfdOutLastFrame.bb.pts[k].nY + c->velocity.nY * dt;
        }
        mfdOut->bb.angle = c->mfdOutLastFrame.bb.angle;
        mfdOut->nFingers = c->mfdOutLastFrame.nFingers;
        c->mfdOutLastFrame = *mfdOut;
        active = true;
    } else {
        c->debounceStatus = NO_ACTIVE_BLOB;
        c->debounceCount = p.debounceOnDown;
    }

    BlobMotionInfo info{};
    info.action = AUE_BLOB_ACTION_NONE;
    if (!c->isBlobActivePrev && active) {
        TLOG(TOUCH_LOG_MED, "blobDetectMotion: down");
        info = {mfdOut->nFingers, mfdOut->bb, AUE_BLOB_ACTION_DOWN};
        c->prevCenter = centre(mfdOut->bb);
        c->prevTime = currentTime;
    } else if (c->isBlobActivePrev && active) {
        MFD_sPos now = centre(mfdOut->bb);
        // The travel is squared in single precision, its root taken in double.
        float ddx = now.nX - c->prevCenter.nX;
        float ddy = now.nY - c->prevCenter.nY;
        float dist = static_cast<float>(sqrt(static_cast<double>(ddx * ddx + ddy * ddy)));
        // Offsets of 3 and 4 give 5, which a threshold of 5 already reports; a threshold of 0
        // reports every active frame after the down.
        if (dist >= static_cast<float>(p.moveThreshold)) {
            TLOG(TOUCH_LOG_MED, "blobDetectMotion: move (dist = %f)", static_cast<double>(dist));
            info = {mfdOut->nFingers, mfdOut->bb, AUE_BLOB_ACTION_MOVE};
            c->prevCenter = now;
            c->prevTime = currentTime;
        }
    } else if (c->isBlobActivePrev && !active) {
        TLOG(TOUCH_LOG_MED, "blobDetectMotion: up");
        // Nothing is extrapolated in the ending frame, so the up carries the count and box just as
        // passed in.
        info = {mfdOut->nFingers, mfdOut->bb, AUE_BLOB_ACTION_UP};
        c->prevTime = currentTime;
    }
    c->isBlobActivePrev = active ? 1 : 0;
    return info;
}
