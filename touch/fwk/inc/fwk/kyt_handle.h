// Registry of live instances; every framework entry validates its handle
// here and holds a reference for the length of the call.
#pragma once

#include "fwk/kyt_context.h"

// Registers a new instance; 0 when the registry is full.
uint32_t KytHandle_Register(kytHandle handle);
// Stops new references, waits until the caller's own is the last, and
// removes the instance.
void KytHandle_Unregister(kytHandle handle);
// Takes a reference when the handle is live (not closing); false otherwise.
bool KytHandle_Acquire(kytHandle handle);
void KytHandle_Release(kytHandle handle);

// Counts callers blocked in the touch-event wait, so that teardown can wake
// them all and wait for them to leave before freeing the queues.
void KytHandle_GetterEnter(kytHandle handle);
void KytHandle_GetterLeave(kytHandle handle);
int KytHandle_GetterCount(kytHandle handle);
// Waits until the getter count changes from `seen` or is 0.
void KytHandle_WaitGetterChange(kytHandle handle, int seen);

// A reference for the length of one call.
class KytHandleRef {
  public:
    explicit KytHandleRef(kytHandle h) : h_(h), ok_(KytHandle_Acquire(h)) {}
    ~KytHandleRef() {
        if (ok_) {
            KytHandle_Release(h_);
        }
    }
    KytHandleRef(const KytHandleRef&) = delete;
    KytHandleRef& operator=(const KytHandleRef&) = delete;
    bool ok() const { return ok_; }
    // The big-image context, or NULL when the handle is not live.
    KytCtxt_bImg* bimg() const { return ok_ ? h_->pBImgCtxt : nullptr; }

  private:
    kytHandle h_;
    bool ok_;
};
