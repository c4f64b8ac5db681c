// Framework methods of the Zipcall_Touch interface: each turns the host's
// handle id back into the instance, calls one framework function and reduces
// its status to what the host daemon expects.
#include <string.h>

#include "dak.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_cmd.h"
#include "fwk/kyt_log_ring.h"
#include "common/touch_log.h"
#include "common/touch_point_copy.h"
#include "transport/zipcall_touch.h"
#include "transport/zipcall_touch_ztrc.h"

#define TOUCH_LOG_TAG "[DRV] : "

// Framework services that later parts of the framework provide; until they
// are linked in, the methods that need them answer with a failure.
extern "C" {
kytStatus Kyt_ToggleLogging(kytHandle pKyt_uImg, uint8_t nEnableOrDisable) __attribute__((weak));
kytStatus Kyt_SetLogMask(kytHandle pKyt_uImg, uint32_t nLogMask) __attribute__((weak));
kytStatus Kyt_GetConfigProperty(kytHandle pKyt_uImg, uint8_t* pBuffer, size_t nBufSize)
    __attribute__((weak));
}

namespace {

// The instance behind a host id for the length of one call; NULL when the id
// is unknown, stale or closing (the framework refuses a NULL handle).
class KytRef {
  public:
    explicit KytRef(uint32_t id) : k_(Kyt_AcquireHandle(id)) {}
    ~KytRef() {
        if (k_ != nullptr) Kyt_ReleaseHandle(k_);
    }
    KytRef(const KytRef&) = delete;
    KytRef& operator=(const KytRef&) = delete;
    kytHandle get() const { return k_; }

  private:
    kytHandle k_;
};

void copyTouchInfo(const kytTouchInfo& src, Zipcall_Touch_KYT_TOUCH_INFO* dst) {
    dst->frameID = src.frameID;
    dst->sTouchOutput.numFrame = src.sTouchOutput.numFrame;
    for (int f = 0; f < KYT_MAX_TOUCH_FRAMES; ++f) {
        const kytTouchOutputFrame& s = src.sTouchOutput.frame[f];
        Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME& d = dst->sTouchOutput.frame[f];
        d.isDropFrame = s.isDropFrame;
        d.hasTouch = s.hasTouch;
        d.numTouch = s.numTouch;
        for (int p = 0; p < KYT_MAX_TOUCHES; ++p) touch_copy_point(s.pt[p], d.pt[p]);
        d.buttonStatus = s.buttonStatus;
    }
}

}  // namespace

extern "C" {

int Zipcall_Touch_open(const char* uri, zipcall_handle64* h) {
    (void)uri;
    (void)h;
    DAK_mem_set_grow_size(4096, 4096);
    TLOG(TOUCH_LOG_MED, "Loading %s skel", gsKytVersionStrings.szSkelInfo);
    return 0;
}

int Zipcall_Touch_close(zipcall_handle64 h) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Closing %s skel", gsKytVersionStrings.szSkelInfo);
    return 0;
}

int Zipcall_Touch_KYT_OpenSys(zipcall_handle64 h, Zipcall_Touch_KYT_OPEN_PARAMS* pOpenParam,
                              Zipcall_Touch_KYT_HANDLE* ppDtf) {
    (void)h;
    (void)pOpenParam;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Open: Enter");
    kytOpenParams op = {0, 0};
    kytHandle k = nullptr;
    int r = 0;
    uint32_t id = 0;
    if (Kyt_Open(&op, &k) != KYT_S_SUCCESS || k == nullptr) {
        TLOG(TOUCH_LOG_MED, "Kyt_Open failed");
        r = 1;
    } else {
        id = Kyt_HandleId(k);
        if (id == 0) {
            // No id for the host: the instance would be unreachable.
            TLOG(TOUCH_LOG_MED, "Kyt_Open failed");
            Kyt_Close(k);
            r = 1;
        }
    }
    *ppDtf = id;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Open: Exit with KYT handle 0x%x", id);
    return r;
}

int Zipcall_Touch_KYT_CloseSys(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Close E");
    int r = 0;
    // Kyt_Close retires the id itself; a closed instance is not touched again.
    kytHandle k = Kyt_AcquireHandle(pDtf);
    kytStatus s;
    if (k == nullptr) {
        s = Kyt_Close(nullptr);
    } else {
        Kyt_ReleaseHandle(k);
        s = Kyt_Close(k);
    }
    if (s != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_Close failed");
        r = 1;
    }
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Close X");
    return r;
}

int Zipcall_Touch_KYT_Init(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                           Zipcall_Touch_KYT_INIT_PARAMS* pInitParam) {
    (void)h;
    (void)pInitParam;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Init E");
    KytRef k(pDtf);
    kytInitParams ip = {0};
    int r = 0;
    if (Kyt_Init(k.get(), &ip) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_Init failed");
        r = 1;
    }
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Init X");
    return r;
}

int Zipcall_Touch_KYT_DeInit(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_DeInit E");
    KytRef k(pDtf);
    if (Kyt_DeInit(k.get()) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_DeInit failed");
        return 1;
    }
    return 0;
}

int Zipcall_Touch_KYT_Start(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Start called");
    KytRef k(pDtf);
    ZtCheckpoint("KYT_START_CMD_RECEIVED: ENTER; ID : %d", 0);
    if (Kyt_Start(k.get()) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_Start failed");
        return 1;
    }
    return 0;
}

int Zipcall_Touch_KYT_Stop(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Stop called");
    KytRef k(pDtf);
    ZtCheckpoint("KYT_STOP_CMD_RECEIVED: ENTER; ID : %d", 0);
    if (Kyt_Stop(k.get()) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_Stop failed");
        return 1;
    }
    return 0;
}

int Zipcall_Touch_KYT_SetParams(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                                const Zipcall_Touch_KYT_CONFIG_PARAMS* pConfigParams,
                                uint32_t* nSubPktErrorBitmap) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_SetParams called");
    KytRef k(pDtf);
    // The framework does not write the packet; its parameter record is not const.
    kytSetParams sp = {const_cast<uint8_t*>(pConfigParams->pConfigPkt),
                       pConfigParams->pConfigPktLen};
    if (Kyt_SetParams(k.get(), &sp, nSubPktErrorBitmap) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_SetParams failed");
        return 1;
    }
    return 0;
}

int Zipcall_Touch_KYT_GetConfigProperty(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                                        uint8_t* pConfigPkt, int pConfigPktLen,
                                        Zipcall_Touch_STATUS* ret) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_GetConfigProperty E");
    KytRef k(pDtf);
    kytStatus s = KYT_S_EUNSUPPORTED;
    if (Kyt_GetConfigProperty != nullptr) {
        s = Kyt_GetConfigProperty(k.get(), pConfigPkt,
                                  static_cast<size_t>(pConfigPktLen > 0 ? pConfigPktLen : 0));
    }
    if (s != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_GetConfigProperty failed");
    }
    *ret = static_cast<Zipcall_Touch_STATUS>(s);
    return s;
}

int Zipcall_Touch_KYT_GetLogBufSize(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                                    int32_t* pBufSizeTotal) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_GetLogBufSize called");
    KytRef k(pDtf);
    uint32_t size = 0;
    int r = 0;
    if (Kyt_GetLogBufSize(k.get(), &size) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_GetLogBufSize failed");
        r = 1;
    } else {
        *pBufSizeTotal = static_cast<int32_t>(size);
    }
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_GetLogBufSize returned");
    return r;
}

int Zipcall_Touch_KYT_SetLogMask(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKyt,
                                 int32_t nLogMask) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_SetLogMask called");
    KytRef k(pKyt);
    int r = 0;
    if (Kyt_SetLogMask == nullptr ||
        Kyt_SetLogMask(k.get(), static_cast<uint32_t>(nLogMask)) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_SetLogMask failed");
        r = 1;
    }
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_SetLogMask returned %d", r);
    return r;
}

int Zipcall_Touch_KYT_ToggleLogging(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                                    uint8_t enableLogging) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_ToggleLogging E: Called with flag %d",
         static_cast<int>(enableLogging));
    KytRef k(pDtf);
    if (Kyt_ToggleLogging == nullptr ||
        Kyt_ToggleLogging(k.get(), enableLogging) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "[Zipcall_Touch_KYT_ToggleLogging]: Kyt_ToggleLogging() failed!");
        return 1;
    }
    TLOG(TOUCH_LOG_MED, "[Zipcall_Touch_KYT_ToggleLogging]: X");
    return 0;
}

int Zipcall_Touch_KYT_FlushLog(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKyt,
                               Zipcall_Touch_KYT_LOG_FLUSH_INFO* pLogInfo) {
    (void)h;
    (void)pKyt;
    (void)pLogInfo;
    return 0;
}

int Zipcall_Touch_KYT_GetTouchEvent(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                                    Zipcall_Touch_KYT_EVENT* pTouchEvent,
                                    Zipcall_Touch_KYT_LOG_INFO* pLogInfo) {
    (void)h;
    KytRef k(pDtf);
    kytEvent ev;
    memset(&ev, 0, sizeof ev);
    // Nothing of an earlier call or of the stack reaches the host.
    memset(pTouchEvent, 0, sizeof *pTouchEvent);
    memset(pLogInfo, 0, sizeof *pLogInfo);
    kytStatus s = Kyt_GetTouchEvent(k.get(), &ev);
    if (s == KYT_S_SUCCESS) {
        if (ev.sLogInfoPresent) {
            pLogInfo->nLogBufferAppsAddr = ev.sLogEventInfo.pBufMem;
            pLogInfo->nLogBufferSize = static_cast<uint32_t>(ev.sLogEventInfo.pBufMemLen);
        }
        copyTouchInfo(ev.sTouchEvent, &pTouchEvent->sTouchEvent);
        pTouchEvent->sLogInfoPresent = ev.sLogInfoPresent;
        ZtCheckpoint("KYT_GET_TOUCH_EVENT: EXIT; ID : %d", ev.sTouchEvent.frameID);
        pTouchEvent->sSensorDataPresent = 0;
        return 0;
    }
    if (s == KYT_S_EINVALSTATE) {
        TLOG(TOUCH_LOG_MED, "Kyt_GetTouchEvent returned EXIT");
        return 3;
    }
    TLOG(TOUCH_LOG_ERR, "Kyt_GetTouchEvent returned Failure");
    return 1;
}

int Zipcall_Touch_KYT_DownloadFirmware(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKyt,
                                       const uint8_t* fw_image, int fw_imageLen) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "%s: received with image addr 0x%x, size:%x", __func__,
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(fw_image)),
         static_cast<unsigned>(fw_imageLen));
    KytRef k(pKyt);
    kyt_Kord_FW fw = {fw_image, static_cast<uint32_t>(fw_imageLen)};
    if (Kyt_KordFirmwareDownload(k.get(), &fw) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "%s: failed!", __func__);
        return 1;
    }
    return 0;
}

int Zipcall_Touch_KYT_SetTTW(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                             uint32_t AUE_TTW_MASK) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_SetTTW E");
    KytRef k(pDtf);
    int r = 0;
    if (Kyt_SetTTW(k.get(), AUE_TTW_MASK & 0xFFu) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "Kyt_SetTTW failed");
        r = 1;
    }
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_SetTTW X");
    return r;
}

int Zipcall_Touch_KYT_Debug_ReadAfeReg(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKyt,
                                       uint16_t nReadStartAddr, uint16_t nReadSize,
                                       uint16_t* readBuffer, int readBufferLen) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Debug_ReadAfeReg E");
    if (nReadSize > readBufferLen) {
        TLOG(TOUCH_LOG_ERR, "Read buffer not enough size. ReadSize:%d, BufferSize:%d",
             static_cast<int>(nReadSize), readBufferLen);
        return 1;
    }
    KytRef k(pKyt);
    int r = 0;
    if (Kyt_Debug_ReadAfeReg(k.get(), nReadStartAddr, nReadSize, readBuffer) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Debug_ReadAfeReg failed");
        r = 1;
    }
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Debug_ReadAfeReg X with ret %d", r);
    return r;
}

int Zipcall_Touch_KYT_Debug_WriteAfeReg(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKyt,
                                        uint16_t nWriteStartAddr, uint16_t nWriteSize,
                                        const uint16_t* writeBuffer, int writeBufferLen) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Debug_WriteAfeReg E");
    if (nWriteSize > writeBufferLen) {
        TLOG(TOUCH_LOG_ERR, "Write buffer not enough size. WriteSize:%d, BufferSize:%d",
             static_cast<int>(nWriteSize), writeBufferLen);
        return 1;
    }
    KytRef k(pKyt);
    int r = 0;
    // The framework only reads the words; its signature is not const.
    if (Kyt_Debug_WriteAfeReg(k.get(), nWriteStartAddr, nWriteSize,
                              const_cast<uint16_t*>(writeBuffer)) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_Debug_WriteAfeReg failed");
        r = 1;
    }
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_Debug_WriteAfeReg X");
    return r;
}

int Zipcall_Touch_KYT_SendCommand(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKYT,
                                  const uint8_t* command, int commandLen, const int32_t* args,
                                  int argsLen, uint8_t* output, int outputLen, uint8_t accessLevel,
                                  int32_t* result, uint32_t* outputUsed) {
    (void)h;
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_SendCommand E");
    // The host's text need not end inside its buffer: log a bounded copy.
    char shown[128];
    int n = 0;
    while (n < commandLen && n < static_cast<int>(sizeof shown) - 1 && command[n] != '\0') {
        shown[n] = static_cast<char>(command[n]);
        ++n;
    }
    shown[n] = '\0';
    TLOG(TOUCH_LOG_MED, "%s: command: %s, length = %d", __func__, shown, commandLen);
    KytRef k(pKYT);
    if (Kyt_HandleCommand(k.get(), result, reinterpret_cast<const char*>(command), commandLen, args,
                          argsLen, reinterpret_cast<char*>(output), outputLen, outputUsed,
                          accessLevel) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_HandleCommand failed");
        return 1;
    }
    TLOG(TOUCH_LOG_MED, "Zipcall_Touch_KYT_SendCommand X");
    return 0;
}

int Zipcall_Touch_KYT_SetInputEvent(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKYT,
                                    const Zipcall_Touch_KYT_INPUT_EVENT* pInputEvent) {
    (void)h;
    static const char kName[] = "Zipcall_Touch_KYT_SetInputEvent";
    TLOG(TOUCH_LOG_MED, "%s: E", kName);
    KytRef k(pKYT);
    // Same layout on both sides: three 32-bit enumerations, copied as they came.
    kytInputEvent ev;
    static_assert(sizeof ev == sizeof *pInputEvent);
    memcpy(&ev, pInputEvent, sizeof ev);
    int r = 0;
    if (Kyt_SetInputEvent(k.get(), &ev) != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_MED, "%s: failed", kName);
        r = 1;
    }
    TLOG(TOUCH_LOG_MED, "%s: X (%d)", kName, r);
    return r;
}

int Zipcall_Touch_GetIntfVersions(zipcall_handle64 h, Zipcall_Touch_INTF_VERSIONS* pIntfVerInfo) {
    (void)h;
    static const char kName[] = "Zipcall_Touch_GetIntfVersions";
    TLOG(TOUCH_LOG_MED, "%s E", kName);
    if (pIntfVerInfo == nullptr) {
        TLOG(TOUCH_LOG_ERR, " %s: pIntfVerInfo is NULL,", kName);
        return 1;
    }
    kytIntfVerInfo vi = {0, 0, pIntfVerInfo->pVerBuf, pIntfVerInfo->pVerBufLen};
    kytStatus s = Kyt_GetIntfVersions(&vi);
    pIntfVerInfo->nMagic = vi.nMagic;
    pIntfVerInfo->nNumOfItems = vi.nNumOfItems;
    if (s != KYT_S_SUCCESS) {
        TLOG(TOUCH_LOG_ERR, "Kyt_GetIntfVersions failed");
    }
    TLOG(TOUCH_LOG_MED, "%s X with status =%d", kName, static_cast<int>(s));
    return s;
}

}  // extern "C"
