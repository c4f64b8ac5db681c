// Frame-data client registration, user-experience events, versions and the
// small pass-through calls of the framework API.
#include <string.h>

#include <mutex>

#include "fwk/kyt_afe.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_internal.h"

#define TOUCH_LOG_TAG "[FWK] : "

extern "C" kytStatus Kyt_RegisterCallback(kytHandle handle, KytFrameDataCbFuncPtr pfCallback,
                                          void* pUserData) {
    TLOG(TOUCH_LOG_MED, "Kyt_RegisterCallback() : Enter");
    KytHandleRef ref(handle);
    if (ref.bimg() == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_RegisterCallback() : KYT Handle is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    // The client lock exists between Kyt_Init and Kyt_DeInit.
    if (!KytComponents_Enter(handle)) {
        TLOG(TOUCH_LOG_ERR, "Kyt_RegisterCallback() : KYT INIT did not happen yet!");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EINVALSTATE;
    }
    kytStatus st = KYT_S_SUCCESS;
    KytFrameDataCallback& cb = handle->sCallback;
    MM_ScopedLock lock(cb.mLock);
    if (cb.nEnableFlag != 0) {
        TLOG(TOUCH_LOG_ERR,
             "Kyt_RegisterCallback() : Callback already registered! Currently "
             "supporting only 1 callback.");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        st = KYT_S_EFAIL;
    } else {
        cb.pfCallback = pfCallback;
        cb.pUserData = pUserData;
        cb.nEnableFlag = 1;
    }
    lock.unlock();
    KytComponents_Leave(handle);
    if (st == KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_RegisterCallback() : Exit");
    }
    return st;
}

extern "C" kytStatus Kyt_DeRegisterCallback(kytHandle handle, KytFrameDataCbFuncPtr pfCallback) {
    TLOG(TOUCH_LOG_MED, "Kyt_DeRegisterCallback() : Enter");
    KytHandleRef ref(handle);
    if (ref.bimg() == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Kyt_DeRegisterCallback() : KYT Handle is NULL");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    if (!KytComponents_Enter(handle)) {
        TLOG(TOUCH_LOG_ERR,
             "Kyt_DeRegisterCallback() : Callback not registered! Register it first "
             "before de-register");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    kytStatus st = KYT_S_SUCCESS;
    KytFrameDataCallback& cb = handle->sCallback;
    MM_ScopedLock lock(cb.mLock);
    if (cb.nEnableFlag == 0) {
        TLOG(TOUCH_LOG_ERR,
             "Kyt_DeRegisterCallback() : Callback not registered! Register it first "
             "before de-register");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        st = KYT_S_EFAIL;
    } else if (cb.pfCallback != pfCallback) {
        TLOG(TOUCH_LOG_ERR,
             "Kyt_DeRegisterCallback() : Callback function pointer does not match "
             "previously registered callback");
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        st = KYT_S_EFAIL;
    } else {
        cb.pfCallback = nullptr;
        cb.pUserData = nullptr;
        cb.nEnableFlag = 0;
    }
    lock.unlock();
    KytComponents_Leave(handle);
    if (st == KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_DeRegisterCallback() : Exit");
    }
    return st;
}

namespace {

void applyInputEvent(KytCtxt_bImg* b, const kytInputEvent* ev) {
    static const char* fn = "Kyt_SetInputEvent";
    TLOG(TOUCH_LOG_MED, "%s: eventId = %d", fn, static_cast<int>(ev->eventId));
    switch (ev->eventId) {
        case KYT_EVENT_USB:
            TLOG(TOUCH_LOG_MED, "%s: usb state = %d", fn, static_cast<int>(ev->usbState));
            b->sEvent = (b->sEvent & ~EVENT_USB_CONNECTED) |
                        ((static_cast<uint32_t>(ev->usbState) & 1u) ? EVENT_USB_CONNECTED : 0u);
            break;
        case KYT_EVENT_HDMI:
            TLOG(TOUCH_LOG_MED, "%s: hdmi state = %d", fn, static_cast<int>(ev->hdmiState));
            b->sEvent = (b->sEvent & ~EVENT_HDMI_CONNECTED) |
                        ((static_cast<uint32_t>(ev->hdmiState) & 1u) ? EVENT_HDMI_CONNECTED : 0u);
            break;
        case KYT_EVENT_BATTERY_LEVEL:
            TLOG(TOUCH_LOG_MED,
                 "%s: battery level event received, but we don't support passing value yet", fn);
            break;
        default:
            break;
    }
}

// Runs fn under the frame lock while it exists; without the components (no
// frame can be in flight) under the state lock.
template <typename Fn>
void underFrameLock(kyt* p, Fn fn) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    KytComponents_Run(p, [&] {
        MM_ScopedLock lock(b->mFrameLock);
        fn(b);
    });
}

}  // namespace

extern "C" kytStatus Kyt_SetInputEvent(kytHandle handle, kytInputEvent* pEvent) {
    static const char* fn = "Kyt_SetInputEvent";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    KytHandleRef ref(handle);
    if (ref.bimg() == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: Invalid handle", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    if (pEvent == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: Invalid input event", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_API);
        return KYT_S_EFAIL;
    }
    const kytInputEvent ev = *pEvent;
    underFrameLock(handle, [&ev](KytCtxt_bImg* b) { applyInputEvent(b, &ev); });
    TLOG(TOUCH_LOG_MED, "%s: X", fn);
    return KYT_S_SUCCESS;
}

extern "C" kytStatus Kyt_DisableActiveIdle(kytHandle handle) {
    KytHandleRef ref(handle);
    if (ref.bimg() == nullptr) {
        return KYT_S_EFAIL;
    }
    underFrameLock(handle, [](KytCtxt_bImg* b) { b->nActiveIdleDisableFlag = 1; });
    return KYT_S_SUCCESS;
}

extern "C" kytStatus Kyt_EnableActiveIdle(kytHandle handle) {
    KytHandleRef ref(handle);
    if (ref.bimg() == nullptr) {
        return KYT_S_EFAIL;
    }
    underFrameLock(handle, [](KytCtxt_bImg* b) { b->nActiveIdleDisableFlag = 0; });
    return KYT_S_SUCCESS;
}

extern "C" kytStatus Kyt_GetIntfVersions(kytIntfVerInfo* pVerInfo) {
    static const char* fn = "Kyt_GetIntfVersions";
    TLOG(TOUCH_LOG_MED, "%s : E", fn);
    // Host threads may ask at once; the global is written only the first time.
    static std::once_flag published;
    std::call_once(published, [] {
        gIntfVerInfo.nKytIntfVer = KYT_INTF_VERSION;
        gIntfVerInfo.nAueIntfVer = AUE_INTF_VERSION;
    });
    if (pVerInfo == nullptr) {
        return KYT_S_EBADPARAM;
    }
    pVerInfo->nNumOfItems = 2;
    if (pVerInfo->nVerBufSize >= 8 && pVerInfo->pVerBuf != nullptr) {
        pVerInfo->nMagic = KYT_INTF_VERSION_MAGIC;
        const uint32_t words[2] = {gIntfVerInfo.nKytIntfVer, gIntfVerInfo.nAueIntfVer};
        memcpy(pVerInfo->pVerBuf, words, sizeof(words));
        TLOG(TOUCH_LOG_MED, "%s : X", fn);
        return KYT_S_SUCCESS;
    }
    TLOG(TOUCH_LOG_ERR, "%s : Insufficient memory( %d bytes) sent by Daemon. Requires %d bytes %d",
         fn, pVerInfo->nVerBufSize, 8, 8);
    pVerInfo->nMagic = 0xFFFF;
    return KYT_S_ENOSWRES;
}

extern "C" kytStatus Kyt_GetVersion(uint32_t* pMajor, uint32_t* pMinor, uint32_t* pPatch) {
    if (pMajor != nullptr) {
        *pMajor = KYT_VERSION_MAJOR;
    }
    if (pMinor != nullptr) {
        *pMinor = KYT_VERSION_MINOR;
    }
    if (pPatch != nullptr) {
        *pPatch = KYT_VERSION_PATCH;
    }
    return KYT_S_SUCCESS;
}

namespace {

// The driver calls below exist only while the AFE adapter is initialised.
template <typename Fn>
kytStatus withAfe(kytHandle handle, Fn fn) {
    KytHandleRef ref(handle);
    KytCtxt_bImg* b = ref.bimg();
    if (b == nullptr) {
        return KYT_S_EFAIL;
    }
    if (!KytComponents_Enter(handle)) {
        return KYT_S_EINVALSTATE;
    }
    kytStatus st = fn();
    KytComponents_Leave(handle);
    return st;
}

}  // namespace

extern "C" kytStatus Kyt_KordFirmwareDownload(kytHandle handle, kyt_Kord_FW* pFw) {
    TLOG(TOUCH_LOG_MED, "Kyt_KordFirmwareDownload() called");
    if (pFw == nullptr) {
        return KYT_S_EBADPARAM;
    }
    return withAfe(handle, [handle, pFw] { return kytAfe_KordFwDownload(handle, pFw); });
}

extern "C" kytStatus Kyt_Debug_ReadAfeReg(kytHandle handle, uint16_t startAddr, uint16_t count,
                                          uint16_t* pBuf) {
    return withAfe(handle, [=] { return KytAfe_ChipRead(handle, startAddr, count, pBuf); });
}

extern "C" kytStatus Kyt_Debug_WriteAfeReg(kytHandle handle, uint16_t startAddr, uint16_t count,
                                           uint16_t* pBuf) {
    return withAfe(handle, [=] { return KytAfe_ChipWrite(handle, startAddr, count, pBuf); });
}
