// The sensor-fusion use case wrapper (its table entries and frame
// procedure) and the strong-tap detector.
#include "aue/aue_sensor_fusion.h"

#include <math.h>
#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "osal/mm_memory.h"

// Wraps the sensor-fusion controller behind an opaque handle and decides whether a touch was a
// strong tap. Init must come first and DeInit last; the calls between them check the handle and
// forward to the controller. A frame goes through SensorFusionProc to the controller, which fills
// the sample arrays and then calls TSFusionDetectStrongTap. The verdict comes back in an event
// record that lives inside the wrapper's context.
#define TOUCH_LOG_TAG "[AUE] : "

namespace {

constexpr uint8_t kArea = 0x23;
constexpr uint8_t kFile = 1;

SensorFusionCtx* ctxOf(AueUcHandle h) {
    return reinterpret_cast<SensorFusionCtx*>(h);
}

// Threshold factor by screen cell: rows of 480 px, columns of 360 px.
constexpr float kCellFactor[4][3] = {
    {0.95f, 1.0f, 0.95f}, {0.9f, 0.95f, 0.9f}, {0.65f, 0.7f, 0.65f}, {0.45f, 0.5f, 0.45f}};

// Coordinates outside the grid fall into the nearest edge cell, so the table index stays in range.
// For example x 400, y 1000 gives column 1, row 2 and the factor 0.7.
float cellFactor(int32_t x, int32_t y) {
    const int col = x <= 359 ? 0 : x <= 719 ? 1 : 2;
    const int row = y <= 479 ? 0 : y <= 959 ? 1 : y <= 1439 ? 2 : 3;
    return kCellFactor[row][col];
}

}  // namespace

extern "C" int SensorFusionInit(void* pParams, AueSharedParams* pSharedParams, AueUcHandle* ppHdl) {
    TLOG(TOUCH_LOG_ERR, "SensorFusionInit");
    KytDebugTrace(kArea, kFile, 1);
    if (ppHdl == nullptr) return AUE_EBADPARAM;
    *ppHdl = nullptr;
    SensorFusionCtx* c =
        static_cast<SensorFusionCtx*>(MM_malloc(sizeof(SensorFusionCtx), __FILE__, __LINE__));
    if (c == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Unable to create sensor fusion HL context!");
        KytDebugTrace(kArea, kFile, 2);
        return AUE_ENOSWRES;
    }
    // Clears the event record too, so fields that a frame does not fill read as zero at first.
    memset(c, 0, sizeof *c);
    const int r = Aue_Sensor_Fusion_Controller_Init(&c->pSensorFusionCtrlCtxHdl, pSharedParams,
                                                    static_cast<const AueConfigParams*>(pParams));
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "SensorFusionInit: init Sensor Fusion controller context failed");
        KytDebugTrace(kArea, kFile, 3);
        // A failed controller init has already released its own memory, so only the wrapper's
        // record is left to free.
        MM_free(c, __FILE__, __LINE__);
        return r;
    }
    *ppHdl = reinterpret_cast<AueUcHandle>(c);
    return AUE_SUCCESS;
}

extern "C" int SensorFusionDeInit(AueUcHandle hdl) {
    SensorFusionCtx* c = ctxOf(hdl);
    if (c == nullptr) return AUE_EBADPARAM;
    Aue_Sensor_Fusion_Controller_Deinit(&c->pSensorFusionCtrlCtxHdl);
    MM_free(c, __FILE__, __LINE__);
    return AUE_SUCCESS;
}

extern "C" int SensorFusionGetModelSize(AueUcHandle hdl, AueModelInfo* info) {
    SensorFusionCtx* c = ctxOf(hdl);
    if (c == nullptr) return AUE_EBADPARAM;
    return Aue_Sensor_Fusion_Controller_Get_Model_Size(c->pSensorFusionCtrlCtxHdl, info);
}

extern "C" int SensorFusionSetModelBuffer(AueUcHandle hdl, AueModelInfo* info) {
    SensorFusionCtx* c = ctxOf(hdl);
    if (c == nullptr) return AUE_EBADPARAM;
    return Aue_Sensor_Fusion_Controller_Set_Model_Buffer(c->pSensorFusionCtrlCtxHdl, info);
}

extern "C" int SensorFusionSetParam(AueUcHandle hdl, void* pParams) {
    SensorFusionCtx* c = ctxOf(hdl);
    if (c == nullptr) return AUE_EBADPARAM;
    const AueConfigParams* p = static_cast<const AueConfigParams*>(pParams);
    // A null pParams is passed on as null, which makes the controller load its built-in defaults.
    return Aue_Sensor_Fusion_Controller_SetParam(c->pSensorFusionCtrlCtxHdl,
                                                 p != nullptr ? &p->sSensorFusionParams : nullptr);
}

extern "C" int SensorFusionProc(AueUcHandle hdl, void* input, void** ppEvent) {
    SensorFusionCtx* c = ctxOf(hdl);
    if (c == nullptr || input == nullptr || ppEvent == nullptr) return AUE_EBADPARAM;
    TLOG(TOUCH_LOG_MED, "SensorFusionProc E");
    // The event belongs to the context: the next frame overwrites it and DeInit frees it. ppEvent
    // is set even when the controller returns an error, so check the result first.
    const int r = Aue_Sensor_Fusion_Controller_Proc(c->pSensorFusionCtrlCtxHdl,
                                                    static_cast<const SensorFusionInput*>(input),
                                                    &c->sSensorFusionEvent);
    *ppEvent = &c->sSensorFusionEvent;
    TLOG(TOUCH_LOG_MED, "SensorFusionProc X");
    return r;
}

// Filters the z samples, finds the largest response and compares it, then the mean energy around
// it, with thresholds scaled by sensitivity and screen cell. The verdict is 1 for a strong tap, -1
// for a peak with too little energy and 0 otherwise. Neither h nor verdict may be null.
extern "C" int TSFusionDetectStrongTap(SensorFusionCtrlCtxHandle h, uint32_t* verdict) {
    const int32_t s = h->userConfig.userSensitivity;
    // Sensitivity 0 lowers the thresholds, 2 raises them and other values count as the middle.
    // After truncation the peak limits are 18, 25 and 31, the energy limits 187, 250 and 312.
    const int m = s == 0 ? -1 : s == 2 ? 1 : 0;
    int peakTh = static_cast<int>(25.0 + 6.25 * m);
    int energyTh = static_cast<int>(250.0 + 62.5 * m);
    const SensorFusionTouchInfo* t = h->sensorFusionTouchData;
    const float f =
        t != nullptr ? cellFactor(t->sTouchPoint[0].x, t->sTouchPoint[0].y) : kCellFactor[0][0];
    peakTh = static_cast<int>(static_cast<float>(peakTh) * f);
    energyTh = static_cast<int>(static_cast<float>(energyTh) * f);
    // The limits in use replace the stored ones, so peak and energy limits given through SetParam
    // last only until the next detection.
    h->sensorFusionParams.peakTimeTH = peakTh;
    h->sensorFusionParams.energyTimeTH = energyTh;

    int32_t v = 0;
    const int size = h->pSharedParams != nullptr ? h->pSharedParams->accelBufferSize : 0;
    // The sample arrays hold at most AUE_ACCEL_BUFFER_MAX elements, whatever
    // size the geometry gives.
    const int n = size < AUE_ACCEL_BUFFER_MAX ? size : AUE_ACCEL_BUFFER_MAX;
    const float* d = h->sensorFusionSensorData.AccZ;
    // The size limit keeps every index within the 256 elements of r.
    if (n > 0 && size <= 255 && d != nullptr) {
        float r[256];
        memset(r, 0, sizeof r);
        r[0] = -2.0f * d[0];
        if (n > 1) r[1] = fmaf(2.0f, d[1], d[0] + fmaf(-2.0f, d[1], -d[0]));
        if (n > 2) r[2] = fmaf(2.0f, d[0], d[0] + fmaf(-2.0f, d[2], -d[1]));
        // Computes 2*d[i-3] + d[i-2] - d[i-1] - 2*d[i]. The weights add up to zero, so a constant
        // offset cancels and only changes respond.
        for (int i = 3; i < n; ++i)
            r[i] = fmaf(2.0f, d[i - 3], d[i - 2] + fmaf(-2.0f, d[i], -d[i - 1]));
        float peak = 0.0f;
        int at = 0;
        // The first three responses lack a full history and cannot be the peak, though r[1] and
        // r[2] may still enter the energy window.
        for (int i = 3; i < n; ++i) {
            if (fabsf(r[i]) > peak) {
                peak = fabsf(r[i]);
                at = i;
            }
        }
        if (peak > static_cast<float>(peakTh)) {
            // The window runs from two samples before the peak to three after it, cut at the end
            // of the data.
            const int start = at > 2 ? at - 2 : 0;
            const int end = at > 0 ? (at + 4 < n ? at + 4 : n) : n;
            float sum = 0.0f;
            for (int j = start; j < end; ++j) sum += r[j] * r[j];
            // Mean square over the window. For eight samples 1,1,1,11,11,11,11,11 the responses
            // from r[2] are 0,-20,-30,-20,0,0: peak 30, energy 1700 / 6 = 283. At middle
            // sensitivity in the first cell the limits are 23 and 237, so this is a strong tap.
            const float energy = sum / static_cast<float>(end > start ? end - start : n);
            if (energy > static_cast<float>(energyTh)) {
                TLOG(TOUCH_LOG_MED, "Sensor Fusion algo - this touch is strong tap");
                v = 1;
            } else {
                v = -1;
            }
        }
    }
    if (v != 1) TLOG(TOUCH_LOG_MED, "Sensor Fusion algo - this touch is NOT a strong tap");
    *verdict = static_cast<uint32_t>(v);
    return 0;
}
