// The sensor-fusion controller: thresholds, the host's sensitivity and the
// per-axis sample arrays, refilled from the accelerometer ring per frame job.
#include <string.h>

#include "aue/aue_sensor_fusion.h"
#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "osal/mm_memory.h"
#include "touchplat/touch_platform.h"

// Owns the sensor-fusion context: thresholds, user sensitivity and four parallel arrays with one
// element per accelerometer sample. Init sizes and allocates the arrays, and Deinit frees them
// with the context. For each frame Proc unrolls the sample ring into the arrays in time order,
// runs the strong-tap detector on them and writes verdict and touch points to the event. The
// shared parameters and the frame's touch data are held by pointer, not copied.
#define TOUCH_LOG_TAG "[DRV] : "

namespace {

// Scales fixed-point values with 16 fraction bits: 131072 becomes 2.0.
constexpr double kQ16 = 1.0 / 65536.0;

// Elements the arrays hold: the engine caps the size, this keeps a stray
// value from sizing or indexing past them.
uint32_t capacity(const SensorFusionCtrlCtx* h) {
    // The size is read afresh on each call while the arrays keep their size from Init, so
    // accelBufferSize must not grow in between. Missing shared parameters or a size of zero or
    // less give no elements.
    const int n = h->pSharedParams != nullptr ? h->pSharedParams->accelBufferSize : 0;
    return n <= 0 ? 0u : n > AUE_ACCEL_BUFFER_MAX ? AUE_ACCEL_BUFFER_MAX : static_cast<uint32_t>(n);
}

// Also serves a half-finished Init, since arrays not obtained are null. The final clearing lets a
// repeated call free nothing twice.
void freeArrays(TSFSensorData* s) {
    void* p[] = {s->AccX, s->AccY, s->AccZ, s->timeStamp};
    for (void* q : p) {
        if (q != nullptr) MM_free(q, __FILE__, __LINE__);
    }
    memset(s, 0, sizeof *s);
}

}  // namespace

extern "C" int Aue_Sensor_Fusion_Controller_Init(SensorFusionCtrlCtxHandle* out,
                                                 AueSharedParams* pSharedParams,
                                                 const AueConfigParams* pParams) {
    TLOG(TOUCH_LOG_MED, "Aue_Sensor_Fusion_Controller_Init E");
    if (out == nullptr) return AUE_EBADPARAM;
    *out = nullptr;
    SensorFusionCtrlCtx* h = static_cast<SensorFusionCtrlCtx*>(
        MM_malloc(sizeof(SensorFusionCtrlCtx), __FILE__, __LINE__));
    if (h == nullptr) {
        TLOG(TOUCH_LOG_ERR,
             "Aue_Sensor_Fusion_Controller_Init: Unable to create SensorFusion context!");
        return AUE_ENOSWRES;
    }
    // The cleared record gives null pointers for touch data and arrays until they are set.
    memset(h, 0, sizeof *h);
    // Without pParams the thresholds stay zero here; the defaults come only through SetParam with
    // null.
    if (pParams != nullptr) h->sensorFusionParams = pParams->sSensorFusionParams;
    const SensorFusionParams& p = h->sensorFusionParams;
    TLOG(TOUCH_LOG_MED,
         "Aue_Sensor_Fusion_Controller_Init: peakTimeTH=%d energyTimeTH=%d peakFreqTH=%d "
         "energyFreqTH=%d dwtWindowSize=%d",
         p.peakTimeTH, p.energyTimeTH, p.peakFreqTH, p.energyFreqTH, p.dwtWindowSize);
    // Must be set before capacity() is called below, which reads the size through it. The pointer
    // is only borrowed, so the shared parameters must outlive this context.
    h->pSharedParams = pSharedParams;
    // The middle setting, which leaves the detector's base thresholds unshifted.
    h->userConfig.userSensitivity = 1;
    // Four bytes is the element size of the float arrays and of the timestamps alike.
    const size_t bytes = static_cast<size_t>(capacity(h)) * 4u;
    TSFSensorData& s = h->sensorFusionSensorData;
    // One element at least, so that no allocation of 0 bytes is asked for.
    const size_t alloc = bytes > 0 ? bytes : 4u;
    s.AccX = static_cast<float*>(MM_malloc(alloc, __FILE__, __LINE__));
    s.AccY = static_cast<float*>(MM_malloc(alloc, __FILE__, __LINE__));
    s.AccZ = static_cast<float*>(MM_malloc(alloc, __FILE__, __LINE__));
    s.timeStamp = static_cast<uint32_t*>(MM_malloc(alloc, __FILE__, __LINE__));
    // The four results are tested together, so one failure path releases whatever was obtained,
    // and out stays null.
    if (s.AccX == nullptr || s.AccY == nullptr || s.AccZ == nullptr || s.timeStamp == nullptr) {
        TLOG(TOUCH_LOG_ERR, "Aue_Sensor_Fusion_Controller_Init: sensor data malloc fail");
        KytDebugTrace(0x23, 2, 1);
        freeArrays(&s);
        MM_free(h, __FILE__, __LINE__);
        return AUE_ENOSWRES;
    }
    memset(s.AccX, 0, alloc);
    memset(s.AccY, 0, alloc);
    memset(s.AccZ, 0, alloc);
    memset(s.timeStamp, 0, alloc);
    *out = h;
    TLOG(TOUCH_LOG_MED, "Aue_Sensor_Fusion_Controller_Init X");
    return AUE_SUCCESS;
}

// Takes the address of the handle so that it can null the caller's copy, which makes a second call
// harmless. The arrays go first because their pointers are stored in the record.
extern "C" int Aue_Sensor_Fusion_Controller_Deinit(SensorFusionCtrlCtxHandle* h) {
    TLOG(TOUCH_LOG_MED, "Aue_Sensor_Fusion_Controller_Deinit E");
    if (h != nullptr && *h != nullptr) {
        freeArrays(&(*h)->sensorFusionSensorData);
        MM_free(*h, __FILE__, __LINE__);
        *h = nullptr;
    }
    TLOG(TOUCH_LOG_MED, "Aue_Sensor_Fusion_Controller_Deinit X");
    return AUE_SUCCESS;
}

extern "C" int Aue_Sensor_Fusion_Controller_SetParam(SensorFusionCtrlCtxHandle h,
                                                     const SensorFusionParams* p) {
    if (h == nullptr) return AUE_EBADPARAM;
    if (p != nullptr) {
        h->sensorFusionParams = *p;
    } else {
        // The peak and energy values equal the detector's base values at middle sensitivity; the
        // detector recalculates both for each touch.
        h->sensorFusionParams = {.peakTimeTH = 25,
                                 .energyTimeTH = 250,
                                 .peakFreqTH = 800,
                                 .energyFreqTH = 8000,
                                 .dwtWindowSize = 6};
    }
    return AUE_SUCCESS;
}

extern "C" int Aue_Sensor_Fusion_Controller_Get_Model_Size(SensorFusionCtrlCtxHandle h,
                                                           AueModelInfo* info) {
    if (h == nullptr || info == nullptr) return AUE_EBADPARAM;
    // The only model data is the user sensitivity, so the size must match the four bytes that
    // Set_Model_Buffer copies.
    info->nModelSize = 4;
    info->nModelCnt = 1;
    return AUE_SUCCESS;
}

extern "C" int Aue_Sensor_Fusion_Controller_Set_Model_Buffer(SensorFusionCtrlCtxHandle h,
                                                             const AueModelInfo* info) {
    if (h == nullptr || info == nullptr || info->pModelBuffer == nullptr) return AUE_EBADPARAM;
    // pModelBuffer must offer at least four readable bytes, and memcpy spares it any alignment
    // demand. The value is not range checked: the detector treats anything but 0 and 2 as the
    // middle setting.
    memcpy(&h->userConfig.userSensitivity, info->pModelBuffer, 4);
    TLOG(TOUCH_LOG_MED,
         "Aue_Snrfusn_Controller_Set_Model_Buffer %p: Receiving new config, user sensitivity:%d",
         info->pModelBuffer, static_cast<int>(h->userConfig.userSensitivity));
    return AUE_SUCCESS;
}

// The order matters: the arrays are cleared and refilled and the touch pointer is stored before
// the detector runs, as it takes all its input from the context. A missing or incomplete ring is
// no error; the detector then works on cleared samples.
extern "C" int Aue_Sensor_Fusion_Controller_Proc(SensorFusionCtrlCtxHandle h,
                                                 const SensorFusionInput* in,
                                                 SensorFusionOutEvent* ev) {
    TLOG(TOUCH_LOG_MED, "Aue_Sensor_Fusion_Controller_Proc E");
    if (h == nullptr || in == nullptr || ev == nullptr) return AUE_EBADPARAM;
    TSFSensorData& s = h->sensorFusionSensorData;
    const uint32_t cap = capacity(h);
    const kyt_circular_buffer_type* ring = in->sSensorInfo;
    // The ring is copied at most up to the arrays' size.
    const uint32_t size = ring != nullptr && ring->size < cap ? ring->size : cap;
    // Clearing first keeps samples of the previous frame from showing through where the ring
    // supplies fewer.
    memset(s.AccX, 0, size * sizeof(float));
    memset(s.AccY, 0, size * sizeof(float));
    memset(s.AccZ, 0, size * sizeof(float));
    memset(s.timeStamp, 0, size * sizeof(uint32_t));
    // Stored by pointer for the detector, which picks its threshold cell from the first touch
    // point.
    h->sensorFusionTouchData = in->sTouchInfo;
    h->sFrameInfo = in->sFrameInfo;
    if (ring != nullptr && ring->data != nullptr && ring->write_ptr != nullptr &&
        ring->end_ptr != nullptr) {
        uint32_t k = 0;
        // Writes one sample at index k of all four arrays; both loops below check k against size
        // before calling it.
        auto put = [&](const kytSensorInfo* e) {
            s.AccX[k] = static_cast<float>(e->x * kQ16);
            s.AccY[k] = static_cast<float>(e->y * kQ16);
            s.AccZ[k] = static_cast<float>(e->z * kQ16);
            // The cast drops the fraction: 98304 is 1.5 and is stored as 1.
            s.timeStamp[k] = static_cast<uint32_t>(e->ts * kQ16);
            ++k;
        };
        // Copying starts at the write position, the oldest entry of a full ring, and then wraps to
        // the start. With five entries and write_ptr at index 2 the order is 2, 3, 4, 0, 1. The
        // detector's filter compares neighbours and needs this time order.
        for (const kytSensorInfo* e = ring->write_ptr; e < ring->end_ptr && k < size; ++e) put(e);
        for (const kytSensorInfo* e = ring->data; e < ring->write_ptr && k < size; ++e) put(e);
    }
    touch_ztrc_send_data("SENSOR_FUSION_ALGO_PROCESSING: ENTER; ID : %d", 100);
    uint32_t verdict = 0;
    TSFusionDetectStrongTap(h, &verdict);
    touch_ztrc_send_data("SENSOR_FUSION_ALGO_PROCESSING: EXIT; ID : %d", verdict);
    // Going through int32_t restores the sign, so a verdict of 0xFFFFFFFF arrives as -1.
    ev->eventType = static_cast<int16_t>(static_cast<int32_t>(verdict));
    const SensorFusionTouchInfo* t = in->sTouchInfo;
    // The count limits the copy loop. With no touch data or a count outside 0 to 2, the event
    // keeps the touch information it already had.
    if (t != nullptr && t->nNumTouches >= 0 && t->nNumTouches <= 2) {
        ev->sTouchInfo.nNumTouches = t->nNumTouches;
        for (int i = 0; i < t->nNumTouches; ++i) {
            ev->sTouchInfo.sTouchPoint[i].x = t->sTouchPoint[i].x;
            ev->sTouchInfo.sTouchPoint[i].y = t->sTouchPoint[i].y;
        }
    }
    TLOG(TOUCH_LOG_MED, "Aue_Sensor_Fusion_Controller_Proc X");
    return AUE_SUCCESS;
}
