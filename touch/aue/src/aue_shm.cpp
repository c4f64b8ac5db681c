// The table of model buffers shared with the host: one slot per use case,
// process-wide, over the runtime's host-memory mapping. Every path that
// fails gives back what it took.
#include <string.h>

#include <mutex>

#include "aue/aue_internal.h"
#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "fwk/kyt_handle.h"
#include "zipcall.h"

// Keeps the host-shared model buffers in a small table guarded by one lock. AueShmBufferPush
// reserves a slot for a use case handle, and AueShmBufferAlloc then maps, clears and references
// the memory and records it through AueShmBufferSet; without the reservation the recording fails
// and the mapping is undone. The getters hand out the host or the DSP address. AueShmBufferPop
// undoes the steps in reverse and frees the slot, and AueShmBufferClear does so for the whole
// table.
#define TOUCH_LOG_TAG "[AUE] : "

namespace {

// A slot with a null ucHdl is free, and Vovra 0 means that no buffer is mapped. A memset to zero
// therefore returns a slot to its unused state.
struct ShmMemType {
    AueUcHandle ucHdl;
    uint32_t nUcId;
    uint32_t nSize;
    // The DSP-side address; a native pointer on this build.
    uint64_t Vovra;
    uint64_t Vapps;
};

constexpr int kSlots = AUE_UC_MAXUSERCASES;

// The host may call these from several threads at once.
std::recursive_mutex gShmLock;
// Static storage starts zeroed, so the slots are free without any setup call. Access goes through
// gShmLock.
ShmMemType sShmTrngModel[kSlots];

void trace(uint16_t code) {
    KytDebugTrace(KYT_AREA_AUE, AUE_FILE_API, code);
}

// Refuses null explicitly, since a null handle would otherwise match a free slot. The caller holds
// gShmLock.
ShmMemType* slotOf(AueUcHandle h) {
    if (h == nullptr) return nullptr;
    for (ShmMemType& s : sShmTrngModel) {
        if (s.ucHdl == h) return &s;
    }
    return nullptr;
}

// The host heap configured for the framework the engine runs on.
bool heapIdOf(AueUcHandle h, int* id) {
    // Needs a non-null pAueHdl, which AueShmBufferAlloc checks before it gets here.
    const AueContext* c = static_cast<const AueContext*>(h->sCommon.pAueHdl);
    KytHandleRef ref(c->mKytHdl);
    if (ref.bimg() == nullptr) return false;
    // The framework swaps its configuration in under its state lock.
    MM_ScopedLock lock(ref.bimg()->mStateLock);
    *id = ref.bimg()->sFwkConfig.sGeneralConfig.nShmHeapId;
    return true;
}

}  // namespace

extern "C" {

// Reserves a slot without mapping memory. Pushing a handle that is already in the table succeeds
// and changes nothing.
int AueShmBufferPush(AueUcHandle ucHdl, int nUcId) {
    std::lock_guard<std::recursive_mutex> g(gShmLock);
    if (slotOf(ucHdl) != nullptr) return AUE_SUCCESS;
    for (ShmMemType& s : sShmTrngModel) {
        // Takes the first slot that is free or already carries this use case id. Only handle and
        // id are written.
        if (s.ucHdl == nullptr || s.nUcId == static_cast<uint32_t>(nUcId)) {
            s.ucHdl = ucHdl;
            s.nUcId = static_cast<uint32_t>(nUcId);
            return AUE_SUCCESS;
        }
    }
    TLOG(TOUCH_LOG_FATAL, "[AueShmBufferPush]: Exceed maximum user case than supported!");
    trace(1);
    return AUE_ENOSWRES;
}

// Frees the buffer and its slot. On a failure the slot keeps its handle, address and size, so the
// call can be repeated.
int AueShmBufferPop(AueUcHandle ucHdl) {
    std::lock_guard<std::recursive_mutex> g(gShmLock);
    TLOG(TOUCH_LOG_MED, "AueShmBufferPop E");
    ShmMemType* s = nullptr;
    for (ShmMemType& t : sShmTrngModel) {
        if (t.ucHdl == ucHdl) {
            s = &t;
            break;
        }
    }
    // An unknown handle counts as already popped, so a second pop succeeds.
    if (s == nullptr) {
        TLOG(TOUCH_LOG_MED, "AueShmBufferPop X");
        return AUE_SUCCESS;
    }
    // A slot that was pushed but never given a buffer skips the unmapping and is simply cleared.
    if (s->Vovra != 0) {
        // The DSP reference goes before the host mapping, the reverse of the order in
        // AueShmBufferAlloc.
        if (ovra_release_mmap(s->Vovra, s->nSize) != 0) {
            TLOG(TOUCH_LOG_FATAL, "[AueShmBufferPop]: ovra_release_mmap failed!");
            trace(2);
            return AUE_EFAIL;
        }
        TLOG(TOUCH_LOG_MED, "AueShmBufferPop about to unmap apps");
        if (host_mem_request_unmap64(s->Vovra, s->nSize) != 0) {
            // The DSP reference is taken again, so a later clear starts
            // from the same state.
            ovra_addref_mmap(s->Vovra, s->nSize);
            TLOG(TOUCH_LOG_FATAL, "[AueShmBufferPop]: host_mem_request_unmap64 failed, size:%u",
                 static_cast<unsigned>(s->nSize));
            trace(3);
            return AUE_EFAIL;
        }
    }
    TLOG(TOUCH_LOG_MED, "[AueShmBufferPop]: model buffer free succeeded @0x%llx(ovra), size: %u",
         static_cast<unsigned long long>(s->Vovra), static_cast<unsigned>(s->nSize));
    memset(s, 0, sizeof *s);
    TLOG(TOUCH_LOG_MED, "AueShmBufferPop X");
    return AUE_SUCCESS;
}

// AueShmBufferPop locks gShmLock again inside this loop, which is why the mutex is recursive.
int AueShmBufferClear(void) {
    std::lock_guard<std::recursive_mutex> g(gShmLock);
    TLOG(TOUCH_LOG_MED, "AueShmBufferClear E");
    int r = 0;
    for (int i = 0; i < kSlots; ++i) {
        // A failure is remembered but does not stop the loop, so the remaining buffers are still
        // released. A free slot passes null, which finds a free slot with Vovra 0 and succeeds.
        if (AueShmBufferPop(sShmTrngModel[i].ucHdl) != AUE_SUCCESS) r = 1;
    }
    TLOG(TOUCH_LOG_MED, "AueShmBufferClear X");
    return r;
}

// Looks up by use case id, not by handle. A slot without a buffer still succeeds and yields
// address 0 and size 0.
int AueShmBufferGetVapps(int nUcId, uint64_t* pBufferAppsAddr, int* pBufferSize) {
    std::lock_guard<std::recursive_mutex> g(gShmLock);
    if (pBufferAppsAddr == nullptr || pBufferSize == nullptr) return AUE_EBADPARAM;
    for (const ShmMemType& s : sShmTrngModel) {
        if (s.nUcId == static_cast<uint32_t>(nUcId)) {
            *pBufferAppsAddr = s.Vapps;
            *pBufferSize = static_cast<int>(s.nSize);
            return AUE_SUCCESS;
        }
    }
    TLOG(TOUCH_LOG_FATAL, "User case %d not initialized yet!", nUcId);
    trace(5);
    return AUE_EFAIL;
}

// The DSP-side counterpart, looked up by handle. Success with address 0 means that the slot has no
// buffer yet.
int AueShmBufferGetVovra(AueUcHandle ucHdl, uint64_t* pBufferOvraAddr) {
    std::lock_guard<std::recursive_mutex> g(gShmLock);
    const ShmMemType* s = slotOf(ucHdl);
    if (s == nullptr || pBufferOvraAddr == nullptr) {
        TLOG(TOUCH_LOG_FATAL, "User case %p not initialized yet!", static_cast<void*>(ucHdl));
        trace(6);
        return AUE_EFAIL;
    }
    *pBufferOvraAddr = s->Vovra;
    return AUE_SUCCESS;
}

// Only records the values: it neither maps the new buffer nor releases one recorded before, so
// ownership of the mapping has to be settled by the caller.
int AueShmBufferSet(AueUcHandle ucHdl, uint64_t Vapps, uint64_t Vovra, int nBufferSize) {
    std::lock_guard<std::recursive_mutex> g(gShmLock);
    ShmMemType* s = slotOf(ucHdl);
    if (s == nullptr) {
        TLOG(TOUCH_LOG_FATAL, "[AueShmBufferSet]: User case %p not initialized yet!",
             static_cast<void*>(ucHdl));
        trace(7);
        return AUE_EFAIL;
    }
    s->nSize = static_cast<uint32_t>(nBufferSize);
    s->Vovra = Vovra;
    s->Vapps = Vapps;
    return AUE_SUCCESS;
}

// Returns the host address in *bufferAddr, written only on success. The handle must have been
// pushed before.
int AueShmBufferAlloc(AueUcHandle ucHdl, int nShmAllocBufSize, uint64_t* bufferAddr) {
    if (ucHdl == nullptr || ucHdl->sCommon.pAueHdl == nullptr || bufferAddr == nullptr ||
        nShmAllocBufSize <= 0) {
        return AUE_EBADPARAM;
    }
    // Held from the lookup to the recording, so two threads cannot both map a buffer for the same
    // handle.
    std::lock_guard<std::recursive_mutex> g(gShmLock);
    const ShmMemType* s = slotOf(ucHdl);
    // A repeated request gets the existing buffer, and the requested size is not compared with it.
    if (s != nullptr && s->Vovra != 0) {
        TLOG(TOUCH_LOG_MED, "AueShmBufferAlloc ucHdl:%p has already been allocated",
             static_cast<void*>(ucHdl));
        *bufferAddr = s->Vapps;
        return AUE_SUCCESS;
    }
    int heapId = 0;
    uint64_t vapps = 0;
    uint64_t vovra = 0;
    // The mapping is tried only when the heap id could be read. A DSP address of 0 counts as
    // failure even if the call reports success, because 0 marks an empty slot.
    if (!heapIdOf(ucHdl, &heapId) ||
        host_mem_request_map64(heapId, 0, 0, nShmAllocBufSize, &vapps, &vovra) != 0 || vovra == 0) {
        TLOG(TOUCH_LOG_FATAL, "[AueAllocShmMem]: host_mem_request_map64 failed, size:%d",
             nShmAllocBufSize);
        trace(8);
        return AUE_ENOSWRES;
    }
    // Cleared before the address is recorded or returned, so no one sees earlier contents of the
    // memory.
    memset(reinterpret_cast<void*>(static_cast<uintptr_t>(vovra)), 0,
           static_cast<size_t>(nShmAllocBufSize));
    if (ovra_addref_mmap(vovra, nShmAllocBufSize) != 0) {
        TLOG(TOUCH_LOG_FATAL, "[AueAllocShmMem]: ovra_addref_mmap failed!");
        trace(0xA);
        host_mem_request_unmap64(vovra, nShmAllocBufSize);
        return AUE_ENOSWRES;
    }
    TLOG(TOUCH_LOG_MED, "[AueAllocShmMem]: model buffer is %d Bytes @0x%x%x(apps) @0x%x%x(ovra):",
         nShmAllocBufSize, static_cast<unsigned>(vapps >> 32), static_cast<unsigned>(vapps),
         static_cast<unsigned>(vovra >> 32), static_cast<unsigned>(vovra));
    // Fails when the handle has no slot. Reference and mapping are then both given back, as no
    // slot would remember them.
    if (AueShmBufferSet(ucHdl, vapps, vovra, nShmAllocBufSize) != AUE_SUCCESS) {
        TLOG(TOUCH_LOG_FATAL, "[AueAllocShmMem]: AueShmBufferSet failed!");
        trace(0xB);
        ovra_release_mmap(vovra, nShmAllocBufSize);
        host_mem_request_unmap64(vovra, nShmAllocBufSize);
        return AUE_ENOSWRES;
    }
    *bufferAddr = vapps;
    return AUE_SUCCESS;
}

}  // extern "C"
