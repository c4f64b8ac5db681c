// The blob use case: creation, parameters and the per-frame step on the
// engine thread, each forwarded to the blob controller.
#include "blob_use_case.h"

#include <string.h>

#include "common/touch_log.h"
#include "osal/mm_memory.h"

// Gives the engine an opaque handle that is really the address of a heap-allocated BlobCtx.
// blobInit creates it together with its controller, blobSetParam and blobProc cast it back and
// pass on the controller's status, and blobDeInit ends its life. The event sits inside the
// context, so the pointer handed out by blobProc lasts until blobDeInit, while a later frame may
// rewrite what it points to.
#define TOUCH_LOG_TAG "[AUE] : "

static_assert(offsetof(BlobCtx, sUcCommCtxt) == 0,
              "the engine writes the common head through the handle");

int blobInit(void* pConfigParams, AueSharedParams* pSharedParams, AueUcHandle* ppHdl) {
    if (pConfigParams == nullptr || pSharedParams == nullptr || ppHdl == nullptr) {
        TLOG(TOUCH_LOG_ERR, "invalid parameter passed to blobInit");
        return AUE_EBADPARAM;
    }
    auto* ctx = static_cast<BlobCtx*>(MM_MALLOC(sizeof(BlobCtx)));
    if (ctx == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Unable to create blob HL context!");
        return AUE_ENOSWRES;
    }
    memset(ctx, 0, sizeof(*ctx));
    const AueConfigParams* cfg = static_cast<const AueConfigParams*>(pConfigParams);
    // On failure just the context is freed here and *ppHdl is left unwritten, so the caller's
    // handle keeps its earlier value.
    int r = Aue_Blob_Controller_Init(&cfg->sBlobParams, pSharedParams, &ctx->pBlobCtrlCtxHdl);
    if (r != AUE_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "blobInit: init blob controller context failed");
        MM_FREE(ctx);
        return r;
    }
    *ppHdl = reinterpret_cast<AueUcHandle>(ctx);
    return AUE_SUCCESS;
}

int blobDeInit(AueUcHandle pHdl) {
    if (pHdl == nullptr) {
        TLOG(TOUCH_LOG_ERR, "invalid paramter passed to blobDeInit");
        return AUE_EBADPARAM;
    }
    BlobCtx* ctx = reinterpret_cast<BlobCtx*>(pHdl);
    // Must come before the free, because the controller handle is stored in the context and passed
    // by address.
    Aue_Blob_Controller_Deinit(&ctx->pBlobCtrlCtxHdl);
    MM_FREE(ctx);
    return AUE_SUCCESS;
}

int blobSetParam(AueUcHandle pHdl, void* pParams) {
    if (pHdl == nullptr || pParams == nullptr) {
        TLOG(TOUCH_LOG_ERR, "invalid parameter passed to blobSetParam");
        return AUE_EBADPARAM;
    }
    BlobCtx* ctx = reinterpret_cast<BlobCtx*>(pHdl);
    return Aue_Blob_Controller_SetParam(ctx->pBlobCtrlCtxHdl,
                                        &static_cast<const AueConfigParams*>(pParams)->sBlobParams);
}

int blobProc(AueUcHandle pHdl, void* pInput, void** ppEvent) {
    const BlobInput* in = static_cast<const BlobInput*>(pInput);
    // The order matters: in has to be tested before baselineFrame is read through it.
    if (pHdl == nullptr || in == nullptr || ppEvent == nullptr ||
        in->sFrameInfo.baselineFrame == nullptr) {
        TLOG(TOUCH_LOG_ERR, "invalid parameter passed to blobProc");
        return AUE_EBADPARAM;
    }
    BlobCtx* ctx = reinterpret_cast<BlobCtx*>(pHdl);
    // The event address is stored whatever the result, so a non-null event does not mean success;
    // the return value tells.
    int r = Aue_Blob_Controller_Proc(ctx->pBlobCtrlCtxHdl, in->sFrameInfo.baselineFrame,
                                     &ctx->sBlobEvent);
    *ppEvent = &ctx->sBlobEvent;
    return r;
}
