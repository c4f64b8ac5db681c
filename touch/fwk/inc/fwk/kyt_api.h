// The framework API called by the RPC method implementations, the gesture
// engine and the AFE driver.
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
