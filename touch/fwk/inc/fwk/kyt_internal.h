// Helpers shared by the framework's sources.
#pragma once

#include "common/kyt_debug_trace.h"
#include "fwk/kyt_context.h"
#include "fwk/kyt_handle.h"
#include "osal/mm_osal.h"
#include "common/touch_log.h"

// Source-file numbers of the framework's trace records.
#define KYT_FILE_API 2
#define KYT_FILE_CMD 3
#define KYT_FILE_LOGPKT 5
#define KYT_FILE_THREAD 11

// Kept only while kyt_config.cpp still uses it; new code writes
// KYT_TRACE_AT(KYT_AREA_FWK, file).

// Users of the locks and queues that Kyt_Init creates and Kyt_DeInit
// destroys. Enter fails when they do not exist; teardown waits until every
// user has left.
bool KytComponents_Enter(kyt* pKyt);
void KytComponents_Leave(kyt* pKyt);

// Runs fn() holding the components while they exist. Without them fn()
// runs under mLifecycleLock and mStateLock: no Init or DeInit is half-way,
// so no component lock exists for fn() to take after mStateLock and no
// component user is left (a teardown in progress is waited out, not raced).
template <typename Fn>
auto KytComponents_Run(kyt* pKyt, Fn fn) -> decltype(fn()) {
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    struct Leave {
        kyt* p;
        ~Leave() {
            if (p != nullptr) KytComponents_Leave(p);
        }
    } leave{nullptr};
    if (KytComponents_Enter(pKyt)) {
        leave.p = pKyt;
        return fn();
    }
    MM_ScopedLock lifecycle(b->mLifecycleLock);
    MM_ScopedLock lock(b->mStateLock);
    if (b->bComponentsCreated) {
        KytHandle_GetterEnter(pKyt);
        leave.p = pKyt;
        lock.unlock();
    }
    return fn();
}

// Component set-up and teardown of Kyt_Init / Kyt_DeInit.
kytStatus Kyt_ComponentInit(kyt* pKyt);
kytStatus Kyt_ComponentDeInit(kyt* pKyt);
