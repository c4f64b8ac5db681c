// The host-shared log ring: sizing, mapping and release of the region, the
// packet-forming functions of the frame paths, the bookkeeping of which
// buffers the host holds, and the host's logging controls.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "fwk/kyt_context.h"
#include "fwk/kyt_logpkt.h"

#ifdef __cplusplus
extern "C" {
#endif

kytStatus Kyt_GetLogBufSize(kytHandle pKyt_uImg, uint32_t* pBufSizeTotal);
kytStatus Kyt_SetLogMask(kytHandle pKyt_uImg, uint32_t nLogMask);
kytStatus Kyt_ToggleLogging(kytHandle pKyt_uImg, uint8_t nEnableOrDisable);
kytStatus Kyt_GetConfigProperty(kytHandle pKyt_uImg, uint8_t* pBuffer, size_t nBufSize);

// Run inside Kyt_Init and Kyt_DeInit; failures only log.
void Kyt_AllocateLogBuffers(kyt* pKyt);
void Kyt_FreeLogBuffers(kyt* pKyt);

// Framework thread: write the frame's packet into the next free buffer and
// set the current event's log reference (cleared when logging is off or no
// buffer is free). Always 0.
int Kyt_CheckAndFormLogPacket(kytHandle pKyt_uImg, afe_hal_frame_data* pAfeHalFrameData);
int Kyt_CheckAndFormAfeIdleTTWLogPacket(kytHandle pKyt_uImg, afe_hal_frame_data* pAfeHalFrameData);
// Test frames: a frame packet into a buffer the host does not hold; no
// event carries it, so the ring does not move.
void KytLog_FormTestFramePacket(kyt* pKyt, const afe_hal_frame_data* pFrame,
                                const vrex_output_type* pOutput);

// Ring bookkeeping, under mLogBufferLock (taken inside; callers may hold
// mStateLock). Every path that pushes an event carrying a log reference
// calls KytLog_EventQueued after the push succeeded; every event that is
// dropped from the queue without reaching the host goes through
// KytLog_EventDiscarded.
void KytLog_EventQueued(kyt* pKyt, const kytEvent* pEvent);
void KytLog_EventDiscarded(kyt* pKyt, const kytEvent* pEvent);
// The touch-event call: first the return of the buffer handed out last,
// then, with the event taken from the queue, the note of what goes out now.
void KytLog_ReturnSentBuffer(kyt* pKyt);
void KytLog_EventHandedOut(kyt* pKyt, const kytEvent* pEvent);

// For another writer of the ring (the gesture engine's logger), with
// mLogBufferLock held: the buffer to write next, its DSP-side pointer and
// host-side address and its size; false when logging is off or no buffer
// is free. The event that carries it is then queued and reported with
// KytLog_EventQueued like any other.
bool KytLog_NextBuffer(kyt* pKyt, uint8_t** ppDsp, uint64_t* pVapps, uint32_t* pSize);

#ifdef __cplusplus
}
#endif
