// Registry of the gesture-engine handles the host holds (the framework keeps
// its own). The host sees 32-bit ids only; each call turns an id back into
// its object here, so a forged or stale id is refused, never dereferenced.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ZtHandleKind {
    ZT_HANDLE_AUE = 2,
    ZT_HANDLE_AUE_UC = 3,
} ZtHandleKind;

// Returns the new id, or 0 when the table is full or obj is NULL. A handle
// registered with a parent id goes when its parent is removed.
uint32_t ZtHandle_Register(ZtHandleKind kind, void* obj, uint32_t parent);
// The object of a live id of that kind, with a use counted until
// ZtHandle_Put; NULL for anything else.
void* ZtHandle_Get(ZtHandleKind kind, uint32_t id);
void ZtHandle_Put(ZtHandleKind kind, uint32_t id);
// The object of a live id without counting a use (for keys and logs).
void* ZtHandle_Peek(ZtHandleKind kind, uint32_t id);
// Takes the id out of service for a closing call: fails (NULL) unless it is
// live and no other call is using it. Afterwards either ZtHandle_Remove
// (the object is gone) or ZtHandle_Restore (the close failed).
void* ZtHandle_BeginClose(ZtHandleKind kind, uint32_t id);
void ZtHandle_Remove(ZtHandleKind kind, uint32_t id);
// Removes the children of a parent id (the parent stays).
void ZtHandle_RemoveChildren(uint32_t parent);
void ZtHandle_Restore(ZtHandleKind kind, uint32_t id);
// The id of a registered object, 0 when not registered.
uint32_t ZtHandle_Find(ZtHandleKind kind, const void* obj);

#ifdef __cplusplus
}
#endif
