// The framework's adapter to the AFE hardware abstraction: thin wrappers,
// the frame pools lent to the driver and the callback table. Declared with
// the framework, as its algorithm adapter is; the adapter's sources build on
// the framework's context, and the framework includes nothing of theirs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "fwk/kyt_context.h"

#ifdef __cplusplus
extern "C" {
#endif

kytStatus KytAfe_Open(kyt* pKyt);
kytStatus KytAfe_Close(kyt* pKyt);
kytStatus KytAfe_Init(kyt* pKyt);
kytStatus KytAfe_DeInit(kyt* pKyt);
// True while the driver is open for an instance other than pKyt (or left
// open by none): KytAfe_Init would refuse pKyt.
bool KytAfe_DriverHeldElsewhere(kyt* pKyt);
kytStatus KytAfe_Start(kyt* pKyt);
kytStatus KytAfe_Stop(kyt* pKyt);
kytStatus KytAfe_SetConfig(unsigned id, void* pConfig, size_t size);
kytStatus KytAfe_GetFrame(kyt* pKyt);
kytStatus KytAfe_GetParam(kyt* pKyt, afe_hal_param_id id, int* pValue);
kytStatus KytAfe_SetParam(kyt* pKyt, afe_hal_param_id id, int value);
kytStatus KytAfe_SetParamBscan(kyt* pKyt, uint16_t num_op_pt, AfeHalOpPtIndexType* op_pt_list);
kytStatus KytAfe_UpdateParams(kyt* pKyt);
kytStatus KytAfe_GetInfo(kyt* pKyt, afe_hal_info* pInfo);
kytStatus KytAfe_GetHWCap(kyt* pKyt, afe_hal_hw_cap* pCap);
kytStatus KytAfe_GetOpPts(kyt* pKyt, afe_hal_op_pt* pOpPts);
kytStatus KytAfe_ChipRegdump(kyt* pKyt, void* pBuf);
kytStatus KytAfe_GetIrqState(kyt* pKyt, uint8_t* pState);
kytStatus KytAfe_SetIrqTimeout(kyt* pKyt, uint32_t timeout);
kytStatus KytAfe_Inspection(kyt* pKyt, int32_t* result, int32_t test_id, const int32_t* args,
                            int arg_length, char* out, int out_size, uint32_t* used);
kytStatus KytAfe_ChipRead(kyt* pKyt, uint16_t startAddr, uint16_t count, uint16_t* pBuf);
kytStatus KytAfe_ChipWrite(kyt* pKyt, uint16_t startAddr, uint16_t count, uint16_t* pBuf);
kytStatus kytAfe_KordFwDownload(kyt* pKyt, kyt_Kord_FW* pFw);
kytStatus kytAfe_SetTTW(uint8_t mask);
kytStatus KytAFE_GetDataForAUE(uint16_t* CoOrdinates, size_t coordLen, uint16_t* strokelength,
                               size_t strokeLen, uint16_t* NoOfStrokes, uint32_t* TTWerr);
void KytAFE_Register_Cb(void* pKytHdl);
int KytAFE_GetMMapBufferFromQueue(void* pKytHdl, void** out);
int KytAFE_ReturnMMapBufferToQueue(void* pKytHdl, void* buffer);
int KytAFE_GetHALFrameDataBufferFromQueue(void* pKytHdl, void** out);
int KytAFE_ReturnHALFrameDataBufferToQueue(void* pKytHdl, void* buffer);
int KytAfe_CheckIdleTTWDebug(int bits);

#ifdef __cplusplus
}
#endif
