// Framework and algorithm commands: packet test run, idle timeout, algorithm
// commands, user-experience bits, touch-to-wake mask and the echo command.

#include "fwk/kyt_algo.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_cmd_internal.h"
#include "fwk/kyt_thread.h"
#include "common/pkt_dump.h"
#include "common/touch_log.h"
#include "algo/vrex.h"

extern "C" {

int Kyt_SetPktTestRun(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result, const int32_t* args,
                      int argsLen, char* out, int outLen, uint32_t* outUsed, uint8_t) {
    KytCtxt_bImg* b = kyt_cmd_bimg(hKyt, __func__);
    if (b == nullptr) return KYT_S_EFAIL;

    if (argsLen != 1) {
        // The first argument is logged only when there is one.
        if (argsLen >= 1)
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: argsLen = %d, args = %d\n", __func__, argsLen,
                      (int)args[0]);
        else
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: argsLen = %d\n", __func__, argsLen);
        KYT_CMD_TRACE();
        return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    }
    const int32_t mode = args[0];

    if (hKyt->sKytAueInfo.TTWmask == 0) {
        kyt_cmd_lock(b->mAfeBusyLock);
        kyt_cmd_lock(b->mStateLock);
        const StateType state = b->mState;
        if (state != STATE_STARTED) {
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[FWK] : %s: Cannot run PKT test while framework is in state %u", __func__,
                      (unsigned)state);
            KYT_CMD_TRACE();
            int st =
                kyt_cmd_print(out, outLen, outUsed,
                              "Framework state %u currently doesn't allow PKT test, please try "
                              "again later.",
                              (unsigned)state);
            kyt_cmd_unlock(b->mStateLock);
            kyt_cmd_unlock(b->mAfeBusyLock);
            if (st != KYT_S_SUCCESS) return st;
            return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
        }
        kyt_cmd_unlock(b->mStateLock);
        kyt_cmd_unlock(b->mAfeBusyLock);
    }

    if (get_pkt_playing_status() && mode != 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: PKT Player is already running", __func__);
        KYT_CMD_TRACE();
        int st =
            kyt_cmd_print(out, outLen, outUsed,
                          "PKT Player is already running\nPlease stop the current run first\n");
        if (st != KYT_S_SUCCESS) return st;
        return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    }

    if (mode != 0) {
        kyt_cmd_lock(b->mFrameLock);
        if (b->mAlgoHandle == nullptr) {
            kyt_cmd_unlock(b->mFrameLock);
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: Algo config not found", __func__);
            KYT_CMD_TRACE();
            return KYT_S_EFAIL;
        }
        KytThread_FlushFrames(hKyt);
        b->nActiveIdleDisableFlag = 1;
        int r = vrex_exec_command(b->mAlgoHandle, ENABLE_FREQUENCY_SEARCH, 0, out, outLen, outUsed);
        if (r == -1) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: vrex_exec_command(%u, 0) failed", __func__,
                      (unsigned)self->id);
            KYT_CMD_TRACE();
        } else if (r == -2) {
            kyt_cmd_unlock(b->mFrameLock);
            return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
        }
        kyt_cmd_unlock(b->mFrameLock);
        *result = r;
        int p = set_pkt_playing_status(mode);
        if (p != 0) {
            *result = p;
            int st = kyt_cmd_print(out, outLen, outUsed, "Failed to initialize PKT Player\n");
            if (st != KYT_S_SUCCESS) return st;
            return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
        }
    } else {
        set_pkt_playing_status(0);
        kyt_cmd_lock(b->mFrameLock);
        if (b->mAlgoHandle == nullptr) {
            kyt_cmd_unlock(b->mFrameLock);
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: Algo config not found", __func__);
            KYT_CMD_TRACE();
            return KYT_S_EFAIL;
        }
        b->nActiveIdleDisableFlag = 0;
        int r = vrex_exec_command(b->mAlgoHandle, ENABLE_FREQUENCY_SEARCH, 1, out, outLen, outUsed);
        if (r == -1) {
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: vrex_exec_command(%u, 1) failed", __func__,
                      (unsigned)self->id);
            KYT_CMD_TRACE();
        } else if (r == -2) {
            kyt_cmd_unlock(b->mFrameLock);
            return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
        }
        KytThread_FlushFrames(hKyt);
        *result = r;
        kytStatus rs = KytAlgo_Reset(hKyt);
        kyt_cmd_unlock(b->mFrameLock);
        if (rs != KYT_S_SUCCESS) return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
        TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s: pkt thread is destroyed\n", __func__);
    }

    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s: set PKT test run = %s\n", __func__,
              get_pkt_playing_status() ? "start" : "stop");
    return KYT_S_SUCCESS;
}

int Kyt_SetIdleTimeout(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result,
                       const int32_t* args, int argsLen, char* out, int outLen, uint32_t* outUsed,
                       uint8_t) {
    KytCtxt_bImg* b = kyt_cmd_bimg(hKyt, __func__);
    if (b == nullptr) return KYT_S_EFAIL;
    if (argsLen != 1) return KYT_CMD_INVALID(self, result, out, outLen, outUsed);

    kyt_cmd_lock(b->mFrameLock);
    b->sFwkConfig.sGeneralConfig.nActiveIdleTime = args[0];
    kyt_cmd_unlock(b->mFrameLock);
    return KYT_S_SUCCESS;
}

int KytAlgo_CommandHandler(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result,
                           const int32_t* args, int argsLen, char* out, int outLen,
                           uint32_t* outUsed, uint8_t) {
    KytCtxt_bImg* b = kyt_cmd_bimg(hKyt, __func__);
    if (b == nullptr || b->mAlgoHandle == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: Algo config not found", __func__);
        KYT_CMD_TRACE();
        return KYT_S_EFAIL;
    }

    uint8_t id = (uint8_t)self->id;
    int valueIdx = 0;
    if (self->id == KYT_CMD_ALGO_PASSTHROUGH_ID) {
        if (argsLen < 1) return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
        id = (uint8_t)args[0];
        valueIdx = 1;
    }
    const int32_t value = argsLen > valueIdx ? args[valueIdx] : VREX_COMMAND_NO_VALUE;

    kyt_cmd_lock(b->mFrameLock);
    if (b->mAlgoHandle == nullptr) {
        // Torn down since the check above.
        kyt_cmd_unlock(b->mFrameLock);
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: Algo config not found", __func__);
        KYT_CMD_TRACE();
        return KYT_S_EFAIL;
    }
    int r = vrex_exec_command(b->mAlgoHandle, id, value, out, outLen, outUsed);
    kyt_cmd_unlock(b->mFrameLock);

    if (r == -1) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : vrex_exec_command(%u, %d) failed", (unsigned)self->id,
                  (int)value);
        KYT_CMD_TRACE();
        *result = -1;
        return KYT_S_SUCCESS;
    }
    if (r == -2) return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    *result = r;
    return KYT_S_SUCCESS;
}

int Kyt_SetUXEvent(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result, const int32_t* args,
                   int argsLen, char* out, int outLen, uint32_t* outUsed, uint8_t) {
    KytCtxt_bImg* b = kyt_cmd_bimg(hKyt, __func__);
    if (b == nullptr) return KYT_S_EFAIL;
    if (argsLen != 1 || (uint32_t)args[0] > 1u)
        return KYT_CMD_INVALID(self, result, out, outLen, outUsed);

    const uint32_t bit = 1u << (uint32_t)self->id;
    kyt_cmd_lock(b->mFrameLock);
    if (args[0] != 0)
        b->sEvent |= bit;
    else
        b->sEvent &= ~bit;
    kyt_cmd_unlock(b->mFrameLock);
    return KYT_S_SUCCESS;
}

int Kyt_GetUXEvent(pKyt_uImg hKyt, const cmd_handler*, int32_t*, const int32_t*, int, char* out,
                   int outLen, uint32_t* outUsed, uint8_t) {
    KytCtxt_bImg* b = kyt_cmd_bimg(hKyt, __func__);
    if (b == nullptr) return KYT_S_EFAIL;

    kyt_cmd_lock(b->mFrameLock);
    const EventType ev = b->sEvent;
    int st = kyt_cmd_print(out, outLen, outUsed, "GripRejectionEnable = %u\n", (ev & 1u));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "GloveSupportEnable = %u\n", ((ev >> 1) & 1u));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "USBConnected = %u\n", ((ev >> 2) & 1u));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "HDMIConnected = %u\n", ((ev >> 3) & 1u));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "LowBatteryLevel = %u\n", ((ev >> 4) & 1u));
    kyt_cmd_unlock(b->mFrameLock);
    return st;
}

int Kyt_CommandSetTTW(pKyt_uImg hKyt, const cmd_handler* self, int32_t* result, const int32_t* args,
                      int argsLen, char* out, int outLen, uint32_t* outUsed, uint8_t) {
    if (argsLen != 1) return KYT_CMD_INVALID(self, result, out, outLen, outUsed);
    const uint8_t mask = (uint8_t)(args[0] & 0xFF);
    if (Kyt_SetTTW(hKyt, mask) != KYT_S_SUCCESS)
        return kyt_cmd_print(
            out, outLen, outUsed,
            "Cannot change touch-to-wake mask at this time, please try again later\n");
    return kyt_cmd_print(out, outLen, outUsed, "touch-to-wake mask = 0x%02X", (unsigned)mask);
}

int genericCommandTest(pKyt_uImg, const cmd_handler*, int32_t*, const int32_t* args, int argsLen,
                       char* out, int outLen, uint32_t* outUsed, uint8_t) {
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s: argsLen = %d", __func__, argsLen);
    int st = kyt_cmd_print(out, outLen, outUsed, "hello world!! from %s\n", "genericCommandTest");
    for (int i = 0; st == KYT_S_SUCCESS && i < argsLen; i++)
        st = kyt_cmd_print(out, outLen, outUsed, "%s: arg[%u] = %ld\n", "genericCommandTest",
                           (unsigned)i, (long)args[i]);
    return st;
}

}  // extern "C"
