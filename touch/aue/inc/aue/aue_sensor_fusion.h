// The sensor-fusion use case: per frame job the accelerometer ring around a
// touch, copied oldest first, and the strong-tap verdict with the touches.
#pragma once

#include <stdint.h>

#include "aue/aue_internal.h"
#include "common/kyt_circ_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

// What the command thread hands each frame job.
typedef struct SensorFusionInput {
    SensorFusionTouchInfo* sTouchInfo;
    kyt_circular_buffer_type* sSensorInfo;
    AueFrameInfo* sFrameInfo;
} SensorFusionInput;

typedef struct SensorFusionConfig {
    int32_t userSensitivity;
} SensorFusionConfig;

typedef struct TSFSensorData {
    float* AccX;
    float* AccY;
    float* AccZ;
    uint32_t* timeStamp;
} TSFSensorData;

typedef struct SensorFusionCtrlCtx {
    SensorFusionParams sensorFusionParams;
    AueSharedParams* pSharedParams;
    SensorFusionConfig userConfig;
    SensorFusionTouchInfo* sensorFusionTouchData;
    TSFSensorData sensorFusionSensorData;
    AueFrameInfo* sFrameInfo;
} SensorFusionCtrlCtx;
typedef SensorFusionCtrlCtx* SensorFusionCtrlCtxHandle;

typedef struct SensorFusionCtx {
    AueUcCommonContext sUcCommCtxt;
    SensorFusionCtrlCtxHandle pSensorFusionCtrlCtxHdl;
    SensorFusionOutEvent sSensorFusionEvent;
} SensorFusionCtx;

// Use-case entries of the engine's table.
int SensorFusionInit(void* pParams, AueSharedParams* pSharedParams, AueUcHandle* ppHdl);
int SensorFusionDeInit(AueUcHandle hdl);
int SensorFusionGetModelSize(AueUcHandle hdl, AueModelInfo* info);
int SensorFusionSetModelBuffer(AueUcHandle hdl, AueModelInfo* info);
int SensorFusionSetParam(AueUcHandle hdl, void* pParams);
// input: SensorFusionInput.
int SensorFusionProc(AueUcHandle hdl, void* input, void** ppEvent);

// The controller.
int Aue_Sensor_Fusion_Controller_Init(SensorFusionCtrlCtxHandle* out,
                                      AueSharedParams* pSharedParams,
                                      const AueConfigParams* pParams);
int Aue_Sensor_Fusion_Controller_SetParam(SensorFusionCtrlCtxHandle h, const SensorFusionParams* p);
int Aue_Sensor_Fusion_Controller_Deinit(SensorFusionCtrlCtxHandle* h);
int Aue_Sensor_Fusion_Controller_Get_Model_Size(SensorFusionCtrlCtxHandle h, AueModelInfo* info);
int Aue_Sensor_Fusion_Controller_Set_Model_Buffer(SensorFusionCtrlCtxHandle h,
                                                  const AueModelInfo* info);
int Aue_Sensor_Fusion_Controller_Proc(SensorFusionCtrlCtxHandle h, const SensorFusionInput* in,
                                      SensorFusionOutEvent* ev);

// The strong-tap detector: *verdict 1 strong tap, 0 no peak, -1 (as
// uint32) a peak without the energy.
int TSFusionDetectStrongTap(SensorFusionCtrlCtxHandle h, uint32_t* verdict);

#ifdef __cplusplus
}
#endif
