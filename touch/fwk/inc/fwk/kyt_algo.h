// The framework's adapter to the algorithm library.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "fwk/kyt_context.h"

#ifdef __cplusplus
extern "C" {
#endif

kytStatus KytAlgo_SetConfig(kyt* pKyt, void* pConfig, size_t size);
kytStatus KytAlgo_Init(kyt* pKyt);
kytStatus KytAlgo_SetParams(kyt* pKyt);
kytStatus KytAlgo_DeInit(kyt* pKyt);
// 0, or 1 when the frame's regions do not fit the copy buffer (the step is
// then skipped and the output cleared).
int KytAlgo_ProcessFrame(kyt* pKyt);
kytStatus KytAlgo_CopyTouchOutput(const vrex_touch_output_type* src, kytTouchOutput* dst);
kytStatus KytAlgo_Suspend(kyt* pKyt);
kytStatus KytAlgo_Resume(kyt* pKyt, uint32_t bWithBaseline);
kytStatus KytAlgo_Reset(kyt* pKyt);
kytStatus KytAlgo_Restart(kyt* pKyt);
kytStatus KytAlgo_SetLogMask(kyt* pKyt, uint32_t mask);
int KytAlgo_GetVisualizationPktSize(kyt* pKyt);

#ifdef __cplusplus
}
#endif
