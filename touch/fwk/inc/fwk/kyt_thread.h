// The framework thread "CONTROLLER_TOUCH": requests, responses and the
// frame hand-over from the AFE driver.
#pragma once

#include "afe/afe_hal_types.h"
#include "fwk/kyt_context.h"

#ifdef __cplusplus
extern "C" {
#endif

int KytThread_Func(void* args);
int KytThread_WaitOnSignal(kyt* pKyt);
bool KytThread_GetSignalBasedOnBuffer(kyt* pKyt, uint16_t* pSignal);
bool KytThread_GetPoppedBuffer(kyt* pKyt);
void KytThread_ReleaseFrame(kyt* pKyt, afe_hal_frame_data* pFrame);
void KytThread_FlushFrames(kyt* pKyt);
bool KytThread_StaleFrame(kyt* pKyt, const afe_hal_frame_data* pFrame);
int KytThread_AFE_data_to_KYT(afe_hal_frame_data* data, void* pKytHdl);
int KytThread_AFE_data_to_KYT_uimg(afe_hal_frame_data* data, void* pKytHdl);
kytStatus KytThread_ExecuteStart(kyt* pKyt);
kytStatus KytThread_ExecuteStop(kyt* pKyt);

// Frame handlers, one per kind of frame. Each pops its frame with
// KytThread_GetPoppedBuffer and gives it back with KytThread_ReleaseFrame.
kytStatus KytThread_ExecuteGetFrame(kyt* pKyt);
void KytThread_ExecuteTTW(kyt* pKyt);
void KytThread_ExecuteTestDataFrame(kyt* pKyt);
kytStatus KytThread_ExecuteGetFrame_Idle_TTW(kyt* pKyt);

// Steps of the active-frame path.
kytStatus KytThread_ExecuteNoiseMitigation(kyt* pKyt);
kytStatus KytThread_EnterIdleMode(kyt* pKyt);
kytStatus KytThread_ExitIdleMode(kyt* pKyt, afe_hal_frame_data* pAfeHalFrameData);
// Records the frame's AFE setting for the algorithms and the frame
// geometry; the report rate (0 for a zero scan interval).
uint32_t KytThread_RecordAfeSetting(kyt* pKyt, const afe_hal_frame_data* pFrame);
// The idle and lift counters start again (a new framework thread).
void KytThread_ResetFrameCounters(void);

// Fills a frame-data record for the client from the touch-to-wake block and,
// on the big-image path, the current event and the delta frame.
void KytThread_FillFrameDataEvent(kyt* pKyt, bool bigImage, kytFrameDataEvent* pOut);
kytStatus KytThread_ExecuteCallback(kyt* pKyt);
kytStatus KytThread_ExecuteCallback_uimg(kyt* pKyt);
void KytThread_ExecuteTTW_uimg(kyt* pKyt);

#ifdef __cplusplus
}
#endif
