// The framework's adapter to the AFE hardware abstraction. Besides the thin
// wrappers it owns the buffers lent to the driver for the frame road: a pool
// of mapped frame buffers, a pool of frame records and the hand-over queue.
#include "fwk/kyt_afe.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "afe/afe_hal.h"
#include "fwk/kyt_internal.h"
#include "fwk/kyt_thread.h"

// Opens, runs and closes the one AFE driver of the process and turns its results into kytStatus
// values. Control comes from two sides: framework calls that take a DriverUse are counted in
// DriverGate while they are inside the driver, and the driver calls back through the functions
// handed over by KytAFE_Register_Cb to borrow and return pool buffers. KytAfe_Init claims
// DriverOwner, opens the driver and builds the queues; KytAfe_Start and KytAfe_Stop run between it
// and KytAfe_DeInit, which undoes both claim and queues. Both process-wide records have a mutex,
// and where both are needed the owner's is taken before the gate's.
#define TOUCH_LOG_TAG "[HAL] : "

namespace {

// Source-file number of the adapter in the trace records.
constexpr uint8_t kTraceFile = 3;

// failText is the failure line after "[HAL] : <fn>: ".
kytStatus halResult(afe_hal_err e, const char* fn, const char* failText) {
    // Every driver error collapses to KYT_S_EFAIL here, so callers that must tell errors apart,
    // such as KytAfe_GetFrame and KytAfe_Inspection, map the codes themselves. The exit line "X"
    // is logged on success only.
    if (e != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "%s: %s", fn, failText);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "%s: X", fn);
    return KYT_S_SUCCESS;
}

// The driver is one per process. Every call into it from the framework
// holds a use; KytAfe_DeInit shuts the gate and waits for the uses to end
// before it closes the driver, so no call runs into a closing driver. Calls
// before the open or after the close reach the driver, which refuses them.
struct DriverGate {
    std::mutex mu;
    std::condition_variable idle;
    // Number of live DriverUse objects with ok_ set; guarded by mu, like closing.
    int users = 0;
    bool closing = false;
};

// A function-local static is built once, on first use, even when several threads arrive together,
// so the gate needs no set-up call and does not depend on the order of static initialisation.
DriverGate& gate() {
    static DriverGate g;
    return g;
}

// Scoped entry ticket for one driver call. Callers test ok() straight after construction and
// return when it is false; the object then lives to the end of the function, so the driver call
// and whatever follows it are covered by the count.
class DriverUse {
  public:
    explicit DriverUse(const char* fn) {
        DriverGate& g = gate();
        std::lock_guard<std::mutex> lock(g.mu);
        // closing is read and users raised under one lock, so a call is either counted before
        // shutGate looks at the count or sees the gate shut. There is no state in which it slips
        // in unseen.
        ok_ = !g.closing;
        if (ok_) {
            ++g.users;
        } else {
            TLOG(TOUCH_LOG_ERR, "%s: driver closing", fn);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        }
    }
    // A copy would lower users a second time for a single increment, and shutGate could then stop
    // waiting while a call is still inside the driver.
    DriverUse(const DriverUse&) = delete;
    DriverUse& operator=(const DriverUse&) = delete;
    ~DriverUse() {
        // A refused use was never counted, so it must not lower users.
        if (!ok_) {
            return;
        }
        DriverGate& g = gate();
        std::lock_guard<std::mutex> lock(g.mu);
        // Only the step to zero can satisfy the wait in shutGate. With two calls inside, the first
        // to end takes users from 2 to 1 and wakes nobody; the second takes it to 0 and wakes the
        // closer.
        if (--g.users == 0) {
            g.idle.notify_all();
        }
    }
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

// Refuses new uses and waits until the present ones have ended; each ends on
// the driver's own transfer and wait bounds.
void shutGate() {
    DriverGate& g = gate();
    std::unique_lock<std::mutex> lock(g.mu);
    g.closing = true;
    // The wait releases the mutex while it sleeps, which lets the ending uses take it and count
    // down. The predicate returns at once when no call is inside and also covers spurious
    // wake-ups.
    g.idle.wait(lock, [&g] { return g.users == 0; });
}

// Needed after each close because the gate belongs to the process, not to an instance: left shut,
// it would refuse the calls of the next instance that opens the driver.
void reopenGate() {
    DriverGate& g = gate();
    std::lock_guard<std::mutex> lock(g.mu);
    g.closing = false;
}

// The instance whose KytAfe_Init opened the driver owns it until its
// KytAfe_DeInit has closed it; another instance's init is refused and its
// teardown leaves the driver alone. Opens and closes run one at a time.
struct DriverOwner {
    // KytAfe_DeInit keeps this mutex while shutGate waits for the uses to end. Code that holds a
    // DriverUse must therefore not take it, or the two would wait for each other.
    std::mutex mu;
    // Null while no instance has claimed the driver. It is compared as an address and not
    // dereferenced through this record.
    kyt* owner = nullptr;
};

DriverOwner& driverOwner() {
    static DriverOwner o;
    return o;
}

// Checks the instance and its context before code that depends on them, logging under the caller's
// name. The short-circuit keeps a null p from being dereferenced.
bool hasContext(kyt* p, const char* fn) {
    if (p == nullptr || p->pBImgCtxt == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: KYT Handle is NULL", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return false;
    }
    return true;
}

// Releases every frame waiting in the hand-over queue. The pools themselves
// are never flushed: a buffer still lent to the driver comes back through
// its normal return.
void releaseQueuedFrames(kyt* p) {
    KytCtxt_bImg* b = p->pBImgCtxt;
    // Before the queues exist there is nothing to drain. This test also makes KytAfe_DeInit drain
    // before it clears the flag, since afterwards this function would return without releasing
    // anything.
    if (!b->bAfeQueuesCreated) {
        return;
    }
    // With a queue lock in place the flush is left to the thread module; only when there is none
    // is the queue emptied right here, without locking.
    if (b->mHALKYTThreadBufferQLock != nullptr) {
        KytThread_FlushFrames(p);
        return;
    }
    void* ptr = nullptr;
    // The queue carries pointers to frame records, so each pop yields one record to release. The
    // count is tested first so that an empty queue is not popped, and a failed pop ends the loop
    // instead of repeating forever.
    while (BQ_GetActiveBufferCount(&b->mHALKYTThreadBufferQ) != 0 &&
           BQ_PopBuffer(&b->mHALKYTThreadBufferQ, &ptr) == 1) {
        KytThread_ReleaseFrame(p, static_cast<afe_hal_frame_data*>(ptr));
    }
}

// Shared gatekeeper of the four pool callbacks. ptr is the out slot for a borrow and the buffer
// itself for a return; null is an error in both cases.
bool poolArgs(void* pKytHdl, const void* ptr, const char* fn) {
    kyt* p = static_cast<kyt*>(pKytHdl);
    if (p == nullptr || p->pBImgCtxt == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: KYT Handle is NULL", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return false;
    }
    if (ptr == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: Buffer Pointer is NULL", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return false;
    }
    // Without queues the request is refused quietly, with no log line or trace, unlike the two
    // argument errors above. The callbacks then return 0 to the driver.
    return p->pBImgCtxt->bAfeQueuesCreated;
}

// Borrows one buffer from a pool: 1 on success, 0 on failure. *out is written only on success, so
// after a 0 the caller's slot still has its former value.
int takeFrom(BqHandle* q, void** out, const char* fn) {
    void* buf = nullptr;
    // A pool that reports success but gives no address also counts as a failure, so a 1 returned
    // from here means a non-null buffer.
    if (BQ_GetBufferFromPool(q, &buf) != 1 || buf == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: failed to dequeue the buffer", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return 0;
    }
    *out = buf;
    return 1;
}

// Counterpart of takeFrom. The buffer has to go back to the queue it was taken from: the frame
// buffer pool and the record pool have different element sizes.
int giveBack(BqHandle* q, void* buf, const char* fn) {
    if (BQ_ReturnBufferToPool(q, buf) != 1) {
        TLOG(TOUCH_LOG_ERR, "%s: failed to queue the buffer", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return 0;
    }
    return 1;
}

}  // namespace

// Only logs. The driver is opened in KytAfe_Init, so a success from here says nothing about the
// hardware.
extern "C" kytStatus KytAfe_Open(kyt* pKyt) {
    (void)pKyt;
    TLOG(TOUCH_LOG_MED, "%s: E", "KytAfe_Open");
    TLOG(TOUCH_LOG_MED, "%s: X", "KytAfe_Open");
    return KYT_S_SUCCESS;
}

// Only logs, as KytAfe_Open does; the driver is closed in KytAfe_DeInit.
extern "C" kytStatus KytAfe_Close(kyt* pKyt) {
    (void)pKyt;
    TLOG(TOUCH_LOG_MED, "%s: E", "KytAfe_Close");
    TLOG(TOUCH_LOG_MED, "%s: X", "KytAfe_Close");
    return KYT_S_SUCCESS;
}

extern "C" bool KytAfe_DriverHeldElsewhere(kyt* pKyt) {
    DriverOwner& o = driverOwner();
    std::lock_guard<std::mutex> own(o.mu);
    // With an owner recorded, the answer is whether it is someone other than pKyt. With none
    // recorded, a driver that is open all the same was opened outside this ownership record and
    // counts as held elsewhere.
    return o.owner != nullptr ? o.owner != pKyt : afe_hal_is_open();
}

extern "C" kytStatus KytAfe_Init(kyt* pKyt) {
    static const char* fn = "KytAfe_Init";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    {
        DriverOwner& o = driverOwner();
        std::lock_guard<std::mutex> own(o.mu);
        // Any recorded owner blocks the open, so a second init of the owning instance without a
        // KytAfe_DeInit in between is refused as well.
        if (o.owner != nullptr || afe_hal_is_open()) {
            TLOG(TOUCH_LOG_ERR, "%s: the driver is open for another instance", fn);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            return KYT_S_EFAIL;
        }
        TLOG(TOUCH_LOG_MED, "afe_hal_open() called");
        // From here on a failure is undone by this instance's KytAfe_DeInit.
        o.owner = pKyt;
        // If the open fails but leaves the driver open, the ownership stays, so that this
        // instance's KytAfe_DeInit still gets to close it.
        if (afe_hal_open() != AFE_HAL_OK) {
            // Failed before it opened anything: nothing to close.
            if (!afe_hal_is_open()) {
                o.owner = nullptr;
            }
            TLOG(TOUCH_LOG_ERR, "%s: afe_hal_open() failed", fn);
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            return KYT_S_EFAIL;
        }
    }
    TLOG(TOUCH_LOG_MED, "afe_hal_get_hw_cap() called");
    if (afe_hal_get_hw_cap(&b->sAfeHalHwCap) != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "%s: afe_hal_get_hw_cap() failed", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "rx = %d  /  tx = %d", static_cast<int>(b->sAfeHalHwCap.rx_lines),
         static_cast<int>(b->sAfeHalHwCap.tx_lines));
    // mmap_size becomes the element size of the frame buffer pool below, so a size of zero is
    // treated like a failed query.
    if (afe_hal_get_buffer_size(&b->sAfeHalBufferSize) != AFE_HAL_OK ||
        b->sAfeHalBufferSize.mmap_size == 0) {
        TLOG(TOUCH_LOG_ERR, "%s: afe_hal_get_buffer_size() failed", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "MMapBufferSize = %d", static_cast<int>(b->sAfeHalBufferSize.mmap_size));
    // Three queues are built in turn, and a failure takes down those already built, latest first.
    // The driver stays open and owned on these paths; KytAfe_DeInit closes it.
    if (BQ_Init(&b->mMMapBufferQ, BQ_BUFFER_POOL_SEMANTICS, b->sAfeHalBufferSize.mmap_size,
                KYT_MMAP_POOL_SIZE) != 1) {
        TLOG(TOUCH_LOG_ERR, "%s: failed to allocated memory for MMap Buffer", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    if (BQ_Init(&b->mHalFrameDataBufferQ, BQ_BUFFER_POOL_SEMANTICS, sizeof(afe_hal_frame_data),
                KYT_FRAME_POOL_SIZE) != 1) {
        TLOG(TOUCH_LOG_ERR, "%s: failed to allocated memory for Hal Frame Data", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        BQ_DeInit(&b->mMMapBufferQ);
        return KYT_S_EFAIL;
    }
    // This queue holds pointers only, hence the element size of one pointer. The records they
    // point to live in mHalFrameDataBufferQ, so dropping an entry without releasing it would leave
    // its record on loan.
    if (BQ_Init(&b->mHALKYTThreadBufferQ, BQ_PUSH_POP_SEMANTICS, sizeof(void*),
                KYT_HANDOVER_Q_SIZE) != 1) {
        TLOG(TOUCH_LOG_ERR, "%s: failed to allocated memory for Hal KYT Thread", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        BQ_DeInit(&b->mHalFrameDataBufferQ);
        BQ_DeInit(&b->mMMapBufferQ);
        return KYT_S_EFAIL;
    }
    // Set only once all three queues exist, so the flag means all or none: the teardown can undo
    // all three without checking each, and the pool callbacks refuse requests until then.
    b->bAfeQueuesCreated = true;
    TLOG(TOUCH_LOG_MED, "%s: X", fn);
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytAfe_DeInit(kyt* pKyt) {
    static const char* fn = "KytAfe_DeInit";
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    // The driver is closed first: that ends the SPI thread, which gives back
    // every buffer it holds, so the pools are torn down with nothing lent.
    // A frame hand-over on the SPI thread takes mStateLock, so the caller
    // holds it only while that thread runs no passes (before the first start).
    // An instance that does not own the driver has only its own pools to undo.
    bool closed = true;
    {
        DriverOwner& o = driverOwner();
        std::lock_guard<std::mutex> own(o.mu);
        // False for an instance whose init was refused, and on a repeated call after a successful
        // close; the driver is then left alone and closed stays true.
        if (o.owner == pKyt) {
            shutGate();
            TLOG(TOUCH_LOG_MED, "afe_hal_close() called");
            closed = afe_hal_close() == AFE_HAL_OK;
            reopenGate();
            // Ownership follows the driver's real state, not just the result code. If the close
            // fails and the driver is still open, the owner is kept: a later KytAfe_DeInit can try
            // again, and other instances stay locked out meanwhile.
            if (closed || !afe_hal_is_open()) {
                o.owner = nullptr;
            }
        }
    }
    {
        MM_ScopedLock lock(b->mStateLock);
        if (b->bAfeQueuesCreated) {
            // Queued frames go back while the flag is still true and the pools still exist; once
            // the flag is cleared, poolArgs would turn their return away.
            releaseQueuedFrames(pKyt);
            b->bAfeQueuesCreated = false;
            BQ_DeInit(&b->mMMapBufferQ);
            BQ_DeInit(&b->mHalFrameDataBufferQ);
            BQ_DeInit(&b->mHALKYTThreadBufferQ);
        }
    }
    if (!closed) {
        TLOG(TOUCH_LOG_ERR, "%s: afe_hal_close() failed", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytAfe_Start(kyt* pKyt) {
    DriverUse use("KytAfe_Start");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    static const char* fn = "KytAfe_Start";
    KytCtxt_bImg* b = pKyt->pBImgCtxt;
    // Drops frames left over from an earlier run before the driver starts again, so that the
    // consumer does not take old frames for new ones.
    releaseQueuedFrames(pKyt);
    if (afe_hal_init() != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "%s: afe_hal_init() failed", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    // Only a start out of STATE_INIT sets the sub-state; in other states it is left as it was. A
    // failed afe_hal_init has returned before this point, so the sub-state does not claim a start
    // that did not happen.
    if (b->mState == STATE_INIT) {
        pKyt->mSubState = SUB_STATE_ACTIVE;
    }
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytAfe_Stop(kyt* pKyt) {
    DriverUse use("KytAfe_Stop");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    static const char* fn = "KytAfe_Stop";
    // Written by the gesture engine's thread on a host's symbol request.
    afe_hal_en_multi_stroke_gests(std::atomic_ref<bool>(pKyt->sKytAueInfo.anyMultiStrokeGests)
                                      .load(std::memory_order_relaxed));
    // Suspend comes before the flush: in the other order, a frame handed over in between would
    // stay in the queue after the flush. If suspend fails, neither the flush nor afe_hal_exit is
    // run.
    if (afe_hal_suspend() != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "%s: afe_hal_suspend() failed", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "%s: Clearing buffers", fn);
    releaseQueuedFrames(pKyt);
    if (afe_hal_exit() != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "%s: afe_hal_exit() failed", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytAfe_SetConfig(unsigned id, void* pConfig, size_t size) {
    // An id of zero, a missing record or an empty one is refused before the driver is reached,
    // without a log line.
    if (id == 0 || pConfig == nullptr || size == 0) {
        return KYT_S_EFAIL;
    }
    if (afe_hal_set_config(id, pConfig, size) != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "%s: failed!", "KytAfe_SetConfig");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytAfe_GetFrame(kyt* pKyt) {
    DriverUse use("KytAfe_GetFrame");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    (void)pKyt;
    // No destination is passed, so the frame does not come back through this call; frames reach
    // the framework through the registered frame_cb. The result only tells how the pass ended.
    const afe_hal_err e = afe_hal_get_frame(nullptr);
    switch (e) {
        case AFE_HAL_OK:
            return KYT_S_SUCCESS;
        // A timeout gets a status of its own so that the caller can tell a silent controller from
        // a failed call. Like the suspend case below, it is logged at medium level and leaves no
        // trace record.
        case AFE_HAL_ETIMEOUT:
            TLOG(TOUCH_LOG_MED, "KytAfe_GetFrame() : afe_hal_get_frame() No response from AFE!");
            return KYT_S_ENORESPONSE;
        // A pass cut short by a suspend is reported as KYT_S_EUNSUPPORTED, which callers should
        // read as an interrupted wait and not as a missing feature.
        case AFE_HAL_EOTHER:
            TLOG(TOUCH_LOG_MED,
                 "KytAfe_GetFrame() : afe_hal_get_frame() terminated due to SUSPEND!");
            return KYT_S_EUNSUPPORTED;
        default:
            TLOG(TOUCH_LOG_ERR, "KytAfe_GetFrame() : afe_hal_get_frame() returned error:%d!",
                 static_cast<int>(e));
            KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
            return KYT_S_EFAIL;
    }
}

extern "C" kytStatus KytAfe_GetParam(kyt* pKyt, afe_hal_param_id id, int* pValue) {
    DriverUse use("KytAfe_GetParam");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    (void)pKyt;
    static const char* fn = "KytAfe_GetParam";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    return halResult(afe_hal_get_param(id, pValue), fn, "get parameter failed ");
}

extern "C" kytStatus KytAfe_SetParam(kyt* pKyt, afe_hal_param_id id, int value) {
    DriverUse use("KytAfe_SetParam");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    (void)pKyt;
    static const char* fn = "KytAfe_SetParam";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    // The driver takes the value as unsigned. A negative value keeps its bit pattern, so -1
    // arrives as 0xFFFFFFFF.
    return halResult(afe_hal_set_param(id, static_cast<uint32_t>(value)), fn,
                     "set parameter failed ");
}

extern "C" kytStatus KytAfe_SetParamBscan(kyt* pKyt, uint16_t num_op_pt,
                                          AfeHalOpPtIndexType* op_pt_list) {
    DriverUse use("KytAfe_SetParamBscan");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    (void)pKyt;
    static const char* fn = "KytAfe_SetParamBscan";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    return halResult(afe_hal_set_param_bscan(num_op_pt, op_pt_list), fn, "set bscan failed ");
}

extern "C" kytStatus KytAfe_UpdateParams(kyt* pKyt) {
    DriverUse use("KytAfe_UpdateParams");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    (void)pKyt;
    static const char* fn = "KytAfe_UpdateParams";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    return halResult(afe_hal_update_params(), fn, "update parameters failed ");
}

extern "C" kytStatus KytAfe_GetInfo(kyt* pKyt, afe_hal_info* pInfo) {
    DriverUse use("KytAfe_GetInfo");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    (void)pKyt;
    static const char* fn = "KytAfe_GetInfo";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    return halResult(afe_hal_get_info(pInfo), fn, "get information failed ");
}

extern "C" kytStatus KytAfe_GetHWCap(kyt* pKyt, afe_hal_hw_cap* pCap) {
    DriverUse use("KytAfe_GetHWCap");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    (void)pKyt;
    static const char* fn = "KytAfe_GetHWCap";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    return halResult(afe_hal_get_hw_cap(pCap), fn, "get hardware capability failed ");
}

extern "C" kytStatus KytAfe_GetOpPts(kyt* pKyt, afe_hal_op_pt* pOpPts) {
    DriverUse use("KytAfe_GetOpPts");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    (void)pKyt;
    static const char* fn = "KytAfe_GetOpPts";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    return halResult(afe_hal_get_op_pts(pOpPts), fn, "get operating points failed ");
}

extern "C" kytStatus KytAfe_ChipRegdump(kyt* pKyt, void* pBuf) {
    DriverUse use("KytAfe_ChipRegdump");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    static const char* fn = "KytAfe_ChipRegdump";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    // The dump itself does not use the instance; the check merely refuses callers without a
    // complete context before the hardware is read.
    if (!hasContext(pKyt, fn)) {
        return KYT_S_EFAIL;
    }
    if (afe_hal_reg_dump(pBuf) != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "%s: afe_hal_reg_dump()failed!", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "%s: afe_hal_reg_dump()successful!", fn);
    TLOG(TOUCH_LOG_MED, "%s: X", fn);
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytAfe_GetIrqState(kyt* pKyt, uint8_t* pState) {
    DriverUse use("KytAfe_GetIrqState");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    static const char* fn = "KytAfe_GetIrqState";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    if (!hasContext(pKyt, fn)) {
        return KYT_S_EFAIL;
    }
    if (afe_hal_get_irq_state(pState) != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "afe_hal_get_irq_state() failed!");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "%s: X", fn);
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytAfe_SetIrqTimeout(kyt* pKyt, uint32_t timeout) {
    DriverUse use("KytAfe_SetIrqTimeout");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    static const char* fn = "KytAfe_SetIrqTimeout";
    TLOG(TOUCH_LOG_MED, "%s: E", fn);
    if (!hasContext(pKyt, fn)) {
        return KYT_S_EFAIL;
    }
    if (afe_hal_set_irq_timeout(timeout) != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "afe_hal_set_irq_timeout() failed!");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "%s: X", fn);
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytAfe_Inspection(kyt* pKyt, int32_t* result, int32_t test_id,
                                       const int32_t* args, int arg_length, char* out, int out_size,
                                       uint32_t* used) {
    DriverUse use("KytAfe_Inspection");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    (void)pKyt;
    static const char* fn = "KytAfe_Inspection";
    const afe_hal_err e = afe_hal_test(result, test_id, args, arg_length, out, out_size, used);
    if (e == AFE_HAL_OK) {
        return KYT_S_SUCCESS;
    }
    // Invalid arguments are kept apart from a test that failed to run, so the caller can tell a
    // bad request from a hardware or transfer problem.
    if (e == AFE_HAL_EINVAL) {
        TLOG(TOUCH_LOG_ERR, "%s: afe inspection arguments invalid ", fn);
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EBADPARAM;
    }
    TLOG(TOUCH_LOG_ERR, "%s: afe inspection failed ", fn);
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    return KYT_S_EFAIL;
}

extern "C" kytStatus KytAfe_ChipRead(kyt* pKyt, uint16_t startAddr, uint16_t count,
                                     uint16_t* pBuf) {
    DriverUse use("KytAfe_ChipRead");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    if (!hasContext(pKyt, "KytAfe_ChipRead")) {
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "Received AFE read command, startAddr:0x%x, size:%d, read buffer:0x%x",
         static_cast<unsigned>(startAddr), static_cast<int>(count),
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(pBuf)));
    // The null test stands first, so the driver is not called without a buffer; both cases share
    // one failure line.
    if (pBuf == nullptr || afe_hal_chip_read(pBuf, startAddr, count) != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "afe_hal_chip_read()failed!");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "afe_hal_chip_read()successful!");
    // Logged after the transfer, because only then does pBuf hold the values. Entry i belongs to
    // register startAddr + i: a read of 3 words from 0x100 lists 0x100, 0x101 and 0x102.
    for (unsigned i = 0; i < count; ++i) {
        TLOG(TOUCH_LOG_MED, "Register 0x%x: 0x%x", static_cast<unsigned>(startAddr + i),
             static_cast<unsigned>(pBuf[i]));
    }
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytAfe_ChipWrite(kyt* pKyt, uint16_t startAddr, uint16_t count,
                                      uint16_t* pBuf) {
    DriverUse use("KytAfe_ChipWrite");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    if (!hasContext(pKyt, "KytAfe_ChipWrite")) {
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "Received AFE write command, startAddr:0x%x, size:%d, write buffer:0x%x",
         static_cast<unsigned>(startAddr), static_cast<int>(count),
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(pBuf)));
    if (pBuf == nullptr) {
        TLOG(TOUCH_LOG_ERR, "afe_hal_chip_write()failed!");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    // The values are logged before the transfer, so the log shows what was about to be written
    // even when the write then fails.
    for (unsigned i = 0; i < count; ++i) {
        TLOG(TOUCH_LOG_MED, "Register 0x%x: 0x%x", static_cast<unsigned>(startAddr + i),
             static_cast<unsigned>(pBuf[i]));
    }
    if (afe_hal_chip_write(pBuf, startAddr, count) != AFE_HAL_OK) {
        TLOG(TOUCH_LOG_ERR, "afe_hal_chip_write()failed!");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
        return KYT_S_EFAIL;
    }
    return KYT_S_SUCCESS;
}

extern "C" kytStatus kytAfe_KordFwDownload(kyt* pKyt, kyt_Kord_FW* pFw) {
    DriverUse use("kytAfe_KordFwDownload");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    TLOG(TOUCH_LOG_MED, "%s: called", "kytAfe_KordFwDownload");
    if (!hasContext(pKyt, "kytAfe_KordFwDownload") || pFw == nullptr) {
        return KYT_S_EFAIL;
    }
    uint32_t mul = 0;
    {
        // Kyt_SetParams replaces the framework record under mStateLock.
        KytCtxt_bImg* b = pKyt->pBImgCtxt;
        // The lock covers only the copy of the setting into mul. The download runs after it is
        // released, so it does not hold up a frame hand-over, which takes the same mStateLock.
        MM_ScopedLock lock(b->mStateLock);
        mul = b->sFwkConfig.sGeneralConfig.bMultipleFWCapability;
    }
    return afe_hal_Kord_fw_download(mul, pFw->fw_image, pFw->fw_size) == AFE_HAL_OK ? KYT_S_SUCCESS
                                                                                    : KYT_S_EFAIL;
}

extern "C" kytStatus kytAfe_SetTTW(uint8_t mask) {
    DriverUse use("kytAfe_SetTTW");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    // The driver call gives no result to pass on, so success here means only that the gate let the
    // call through.
    afe_hal_set_ttw(mask);
    return KYT_S_SUCCESS;
}

extern "C" kytStatus KytAFE_GetDataForAUE(uint16_t* CoOrdinates, size_t coordLen,
                                          uint16_t* strokelength, size_t strokeLen,
                                          uint16_t* NoOfStrokes, uint32_t* TTWerr) {
    DriverUse use("KytAFE_GetDataForAUE");
    if (!use.ok()) {
        return KYT_S_EFAIL;
    }
    // As in kytAfe_SetTTW, success says only that the driver was called. Its output goes straight
    // into the caller's arrays, with the two lengths passed along unchanged.
    afe_hal_getdataforaue(CoOrdinates, coordLen, strokelength, strokeLen, NoOfStrokes, TTWerr);
    return KYT_S_SUCCESS;
}

// Gives the driver its way back into the framework: frame_cb delivers frames, and the other four
// lend and take back the two kinds of buffer. pKytHdl is registered with them because each pool
// callback needs the instance to find its pools.
extern "C" void KytAFE_Register_Cb(void* pKytHdl) {
    afe_hal_cb_interface cb;
    cb.frame_cb = KytThread_AFE_data_to_KYT;
    cb.get_mmap_buffer_from_queue_cb = KytAFE_GetMMapBufferFromQueue;
    cb.return_mmapbuffer_to_queue_cb = KytAFE_ReturnMMapBufferToQueue;
    cb.get_halframedata_from_queue_cb = KytAFE_GetHALFrameDataBufferFromQueue;
    cb.return_halframedata_to_queue_cb = KytAFE_ReturnHALFrameDataBufferToQueue;
    afe_hal_register_cb(&cb, pKytHdl);
}

// The pool callbacks take no DriverUse, and must not: while KytAfe_DeInit closes the driver the
// gate is shut, yet the SPI thread still has to give back the buffers it holds.
extern "C" int KytAFE_GetMMapBufferFromQueue(void* pKytHdl, void** out) {
    static const char* fn = "KytAFE_GetMMapBufferFromQueue";
    if (!poolArgs(pKytHdl, out, fn)) {
        return 0;
    }
    return takeFrom(&static_cast<kyt*>(pKytHdl)->pBImgCtxt->mMMapBufferQ, out, fn);
}

extern "C" int KytAFE_ReturnMMapBufferToQueue(void* pKytHdl, void* buffer) {
    static const char* fn = "KytAFE_ReturnMMapBufferToQueue";
    if (!poolArgs(pKytHdl, buffer, fn)) {
        return 0;
    }
    return giveBack(&static_cast<kyt*>(pKytHdl)->pBImgCtxt->mMMapBufferQ, buffer, fn);
}

extern "C" int KytAFE_GetHALFrameDataBufferFromQueue(void* pKytHdl, void** out) {
    static const char* fn = "KytAFE_GetHALFrameDataBufferFromQueue";
    if (!poolArgs(pKytHdl, out, fn)) {
        return 0;
    }
    return takeFrom(&static_cast<kyt*>(pKytHdl)->pBImgCtxt->mHalFrameDataBufferQ, out, fn);
}

// A record returned here becomes free for the next borrow, so the caller must not touch it after a
// result of 1.
extern "C" int KytAFE_ReturnHALFrameDataBufferToQueue(void* pKytHdl, void* buffer) {
    static const char* fn = "KytAFE_ReturnHALFrameDataBufferToQueue";
    if (!poolArgs(pKytHdl, buffer, fn)) {
        return 0;
    }
    return giveBack(&static_cast<kyt*>(pKytHdl)->pBImgCtxt->mHalFrameDataBufferQ, buffer, fn);
}

extern "C" int KytAfe_CheckIdleTTWDebug(int bits) {
    DriverUse use("KytAfe_CheckIdleTTWDebug");
    if (!use.ok()) {
        return 0;
    }
    int mask = 0;
    // A parameter that cannot be read counts as no debug bits set, so the answer is 0 rather than
    // an error.
    if (afe_hal_get_param(DEBUG_MASK, &mask) != AFE_HAL_OK) {
        mask = 0;
    }
    // The upper 16 bits of the mask are compared with bits. With a mask of 0x00050000 the shift
    // gives 5, so bits = 4 returns 1 and bits = 2 returns 0. The cast to unsigned comes before the
    // shift so that a set top bit is not smeared into the upper half.
    return (static_cast<unsigned>(bits) & (static_cast<unsigned>(mask) >> 16)) != 0 ? 1 : 0;
}
