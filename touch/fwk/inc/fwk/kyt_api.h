// The framework API called by the RPC method implementations, the gesture
// engine and the AFE driver.
//
// Concurrency rule of the host interface. Any host thread may call any
// method at any time; every call first takes a reference on the instance
// (the handle registry), which Kyt_Close waits for, so no call runs into a
// freed instance.
// - Lifecycle (Open, SetParams, Init, Start, Stop, DeInit, Close): one at a
//   time per instance under the lifecycle lock; a call that finds the wrong
//   state is refused (KYT_S_EINVALSTATE) before it changes anything. Start
//   and Stop wait for the framework thread's answer; DeInit waits for the
//   framework thread to end, then for every caller inside the components and
//   the AFE adapter to leave before it closes the driver.
// - Events (GetTouchEvent): run alongside everything; block only for an
//   event or until DeInit wakes them (KYT_S_EINVALSTATE); refused outside
//   Init..DeInit.
// - Logging (ToggleLogging, SetLogMask): hold the components and the
//   log-buffer lock; refused (failure status) outside Init..DeInit.
//   GetLogBufSize reads the configuration under the state lock.
// - Commands and register access (SendCommand, Debug_Read/WriteAfeReg): hold
//   the components while they exist (else the state lock, under which the
//   teardown releases the component locks), take the frame
//   lock for what the framework thread reads, and enter the AFE adapter for
//   every driver call; refused with their failure status while DeInit closes
//   the driver or when it is not open.
// - Configuration (SetParams, GetConfigProperty): SetParams is a lifecycle
//   call; it parses into staging records and swaps them in under the frame
//   lock and the state lock, so the framework thread never reads a record
//   half-written; the driver stages its own records under the SPI thread's
//   lock.
// - Firmware (KordFirmwareDownload): like register access.
// - Touch-to-wake (SetTTW): under the state lock; reaches the driver through
//   the AFE adapter, so it is a no-op for the driver while DeInit closes it
//   (the mask is kept for the next stop).
// - Gesture engine: its handles have their own registry with the same
//   reference rule; calls into the framework take the instance reference.
// - Two instances in one process: each has its own lifecycle lock, so their
//   lifecycle calls run side by side, except Init and DeInit, which set up
//   and tear down the process's driver and algorithm library and so run one
//   at a time across instances. The driver is one per process and
//   belongs to the instance whose Init opened it, until its DeInit closes it;
//   another instance's Init is refused meanwhile (KYT_S_EFAIL) and undoes
//   only what it did, leaving the driver, the loaded power states and the
//   owner's state as they were. Opening and closing the driver, the platform
//   context with its island lock, and the loaded power states are each
//   serialised across instances, so a close voting on the island never meets
//   another instance's Init creating the island lock. The debug trace is the
//   process's too: it starts afresh with the first open instance and stops
//   with the last close.
// No wait is unbounded: each ends on its condition (an answer, an event, a
// caller leaving), on teardown, or on the driver's own timeouts.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "fwk/kyt_context.h"
#include "fwk/kyt_types.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const kytVersionStrings gsKytVersionStrings;
extern IntfVerInfo gIntfVerInfo;

#define KYT_VERSION_MAJOR 6u
#define KYT_VERSION_MINOR 9u
#define KYT_VERSION_PATCH 0u
#define KYT_INTF_VERSION 0x11110101u
#define AUE_INTF_VERSION 0x22220100u
#define KYT_INTF_VERSION_MAGIC 0xBEADu

kytStatus Kyt_Open(kytOpenParams* pOpenParams, kytHandle* pHandle);
kytStatus Kyt_SetParams(kytHandle handle, kytSetParams* pParams, uint32_t* pSubPktErrorBitmap);
kytStatus Kyt_Init(kytHandle handle, kytInitParams* pInitParams);
kytStatus Kyt_Start(kytHandle handle);
kytStatus Kyt_Stop(kytHandle handle);
kytStatus Kyt_GetTouchEvent(kytHandle handle, kytEvent* pEvent);
kytStatus Kyt_SetTTW(kytHandle handle, uint32_t mask);
kytStatus Kyt_DeInit(kytHandle handle);
kytStatus Kyt_Close(kytHandle handle);
kytStatus Kyt_RegisterCallback(kytHandle handle, KytFrameDataCbFuncPtr pfCallback, void* pUserData);
kytStatus Kyt_DeRegisterCallback(kytHandle handle, KytFrameDataCbFuncPtr pfCallback);
kytStatus Kyt_SetInputEvent(kytHandle handle, kytInputEvent* pEvent);
kytStatus Kyt_GetIntfVersions(kytIntfVerInfo* pVerInfo);
kytStatus Kyt_GetVersion(uint32_t* pMajor, uint32_t* pMinor, uint32_t* pPatch);
kytStatus Kyt_KordFirmwareDownload(kytHandle handle, kyt_Kord_FW* pFw);
kytStatus Kyt_Debug_ReadAfeReg(kytHandle handle, uint16_t startAddr, uint16_t count,
                               uint16_t* pBuf);
kytStatus Kyt_Debug_WriteAfeReg(kytHandle handle, uint16_t startAddr, uint16_t count,
                                uint16_t* pBuf);
kytStatus Kyt_DisableActiveIdle(kytHandle handle);
kytStatus Kyt_EnableActiveIdle(kytHandle handle);

// The published sensor geometry.
kytStatus kyt_set_shared_config(kytHandle handle);
kytStatus kyt_get_shared_config(void* handle, kyt_shared_config** ppConfig);

// Host handles: every open instance has a nonzero 32-bit id. The host keeps
// the id; the RPC layer turns it back into the instance for each call.
uint32_t Kyt_HandleId(kytHandle handle);
// The instance of a live id, with a reference that keeps it from being freed
// until Kyt_ReleaseHandle; NULL for an unknown, stale or closing id.
kytHandle Kyt_AcquireHandle(uint32_t id);
void Kyt_ReleaseHandle(kytHandle handle);

#ifdef __cplusplus
}
#endif
