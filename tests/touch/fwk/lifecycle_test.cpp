// Lifecycle end to end on the framework's own thread.
#include <string.h>

#include <future>

#include "fwk_fixture.h"
#include "dak/dak_hooks.h"
#include "rovo/rovo_hooks.h"
#include "zipcall/zipcall_hooks.h"

namespace fwk {
namespace {

bool threadRegistered(const char* name) {
    const MM_Thread_List* l = MM_Thread_GetList();
    for (uint32_t i = 0; i < l->nNumThreads; ++i) {
        // Slots in the list can be null, so the handle is tested before its name is read.
        if (l->aThreadHandle[i] != nullptr && strcmp(l->aThreadHandle[i]->sName, name) == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(FwkTest, InitReachesInitWithThreadPoolsAndLogRegion) {
    const size_t regionsBefore = zipcall_hooks_region_count();
    OpenInit();
    EXPECT_EQ(STATE_INIT, State());
    EXPECT_TRUE(threadRegistered("CONTROLLER_TOUCH"));
    EXPECT_TRUE(afe_double::Registered());
    EXPECT_EQ(KYT_MMAP_POOL_SIZE, FreeBuffers());
    EXPECT_EQ(KYT_FRAME_POOL_SIZE, FreeRecords());
    EXPECT_EQ(0u, Queued());

    const kytLogParams& lp = B()->sLogging.sLogParameters;
    // Init adds exactly one shared region, the log buffer, and the count must return to
    // regionsBefore after DeInit.
    EXPECT_EQ(regionsBefore + 1, zipcall_hooks_region_count());
    EXPECT_EQ(20u, lp.bufCnt);
    // The size of one log buffer is a whole number of 4096-byte units.
    EXPECT_EQ(0u, lp.bufSize % 4096);
    EXPECT_NE(lp.Vapps, lp.Vovra);
    // One reference is held on the mapping while the framework is initialised.
    EXPECT_EQ(1, zipcall_hooks_refcount(lp.Vovra));
    EXPECT_EQ(7, zipcall_hooks_last_heapid());
    EXPECT_EQ(20u, B()->sLogging.nFreeBuffers);

    // A second Init changes nothing.
    EXPECT_EQ(KYT_S_EINVALSTATE, Kyt_Init(h_, nullptr));
    // The message prints the state as a number: 2 is STATE_INIT here, and the started handle in
    // the next test prints 3.
    EXPECT_EQ(1u, LogCount("[FWK] : Kyt_Init() : KYT in 2 state"));
    EXPECT_EQ(STATE_INIT, State());

    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeInit(h_));
    EXPECT_EQ(STATE_OPENED, State());
    EXPECT_FALSE(threadRegistered("CONTROLLER_TOUCH"));
    EXPECT_EQ(regionsBefore, zipcall_hooks_region_count());
    // The address is cleared along with the region, so a later look at the log parameters finds no
    // stale mapping.
    EXPECT_EQ(0u, B()->sLogging.sLogParameters.Vovra);
}

TEST_F(FwkTest, CallsInTheWrongStateAreRefusedAndChangeNothing) {
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
    kytEvent ev{};
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer. The event
        // argument is there for GetTouchEvent alone; the other entries ignore it.
        kytStatus (*call)(kytHandle, kytEvent*);
    } opened[] = {
        {"Start", [](kytHandle h, kytEvent*) { return Kyt_Start(h); }},
        {"Stop", [](kytHandle h, kytEvent*) { return Kyt_Stop(h); }},
        {"GetTouchEvent", [](kytHandle h, kytEvent* e) { return Kyt_GetTouchEvent(h, e); }},
        {"DeInit", [](kytHandle h, kytEvent*) { return Kyt_DeInit(h); }},
    };
    for (const Case& c : opened) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KYT_S_EINVALSTATE, c.call(h_, &ev));
        EXPECT_EQ(STATE_OPENED, State());
        // Still null after each refusal: none of these calls may create the framework thread as a
        // side effect.
        EXPECT_EQ(nullptr, B()->mThreadHandle);
    }
    EXPECT_EQ(1u, LogCount("[FWK] : Kyt_GetTouchEvent() : KYT INIT did not happen yet!"));

    uint32_t mask = 0;
    ASSERT_EQ(KYT_S_SUCCESS, Apply(FullBlob(), &mask));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(h_, nullptr));
    // Close is refused while initialised; DeInit has to bring the handle back to STATE_OPENED
    // first.
    EXPECT_EQ(KYT_S_EINVALSTATE, Kyt_Close(h_));
    EXPECT_EQ(KYT_S_EINVALSTATE, Kyt_Stop(h_));  // answered by the thread
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
    EXPECT_EQ(KYT_S_EINVALSTATE, Kyt_Start(h_));
    EXPECT_EQ(1u, LogCount("[FWK] : KytThread_ExecuteStart : KYT in 3 state"));

    // A refused DeInit leaves the thread serving requests.
    EXPECT_EQ(KYT_S_EINVALSTATE, Kyt_DeInit(h_));
    EXPECT_EQ(1u, LogCount("[FWK] : Kyt_DeInit() : KYT in 3 state"));
    EXPECT_EQ(STATE_STARTED, State());
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
    EXPECT_EQ(STATE_STOPPED, State());
    // Start is accepted from STATE_STOPPED as well as from STATE_INIT, with no new Init between.
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
}

TEST_F(FwkTest, ForgedOrClosedHandlesAreRefused) {
    // A zeroed object that Kyt_Open never handed out; its address alone must not pass as a handle.
    kyt fake{};
    EXPECT_EQ(KYT_S_EFAIL, Kyt_Start(&fake));
    EXPECT_EQ(KYT_S_EFAIL, Kyt_Close(nullptr));
    EXPECT_EQ(nullptr, Kyt_AcquireHandle(0x12345678u));

    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
    const uint32_t id = Kyt_HandleId(h_);
    ASSERT_NE(0u, id);
    kytHandle again = Kyt_AcquireHandle(id);
    EXPECT_EQ(h_, again);
    // Pairs with the acquire above, so no extra reference is held when the handle is closed.
    Kyt_ReleaseHandle(again);
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Close(h_));
    // The id is kept from before the close: an old id must not find a handle any more.
    EXPECT_EQ(nullptr, Kyt_AcquireHandle(id));
    // The handle is already closed, so TearDown must return early instead of reading its state.
    h_ = nullptr;
}

TEST_F(FwkTest, StartMakesSubStateActiveAndStopQueuesOneFinalEvent) {
    OpenInit();
    EXPECT_EQ(0, h_->mSubState);
    kytEvent got{};
    // A nonzero pattern, so the fields that are expected to be zero below must really have been
    // written.
    memset(&got, 0xA5, sizeof(got));
    auto getter = std::async(std::launch::async, [&] { return Kyt_GetTouchEvent(h_, &got); });
    // Waiting for the blocked getter fixes the order: the event of the later stop goes to a caller
    // that was already waiting before Start.
    AwaitGetters(1);

    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
    EXPECT_EQ(SUB_STATE_ACTIVE, h_->mSubState);
    EXPECT_EQ(1, afe_double::Calls("afe_hal_init"));

    // A wake-up without an event never reports success.
    MM_SignalQ_Set(B()->mTouchEventSignalQ, 1);
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
    // Joins the getter. Had the bare wake-up ended its wait, the frame id checked next would not
    // be the stop event's.
    ASSERT_EQ(KYT_S_SUCCESS, getter.get());
    EXPECT_EQ(KYT_STOP_EVENT_FRAME_ID, got.sTouchEvent.frameID);
    EXPECT_EQ(1, got.sTouchEvent.sTouchOutput.numFrame);
    const kytTouchOutputFrame zero{};
    EXPECT_EQ(0, memcmp(&zero, &got.sTouchEvent.sTouchOutput.frame[0], sizeof(zero)));
    EXPECT_EQ(0, got.sLogInfoPresent);
    EXPECT_EQ(0, got.sSensorDataPresent);
    // The getter took the one event, so nothing is left for a later caller.
    EXPECT_EQ(0u, PQ_GetSize(B()->mTouchEventQ));
    EXPECT_EQ(STATE_STOPPED, State());
    // Stopping changes the state but leaves the sub-state as it was, since no touch-to-wake mask
    // is set here.
    EXPECT_EQ(SUB_STATE_ACTIVE, h_->mSubState);
    EXPECT_EQ(1, afe_double::Calls("afe_hal_suspend"));
    EXPECT_EQ(1, afe_double::Calls("afe_hal_exit"));

    // A second stop round gives exactly one event again.
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
    // No getter is waiting this time, so the event stays in the queue until the call below fetches
    // it.
    EXPECT_EQ(1u, PQ_GetSize(B()->mTouchEventQ));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_GetTouchEvent(h_, &got));
    EXPECT_EQ(KYT_STOP_EVENT_FRAME_ID, got.sTouchEvent.frameID);
}

TEST_F(FwkTest, DeInitWakesEveryBlockedGetter) {
    OpenInit();
    kytEvent e1{}, e2{};
    auto g1 = std::async(std::launch::async, [&] { return Kyt_GetTouchEvent(h_, &e1); });
    auto g2 = std::async(std::launch::async, [&] { return Kyt_GetTouchEvent(h_, &e2); });
    // Both getters must be blocked before DeInit; one arriving later would be refused for the
    // state alone and would not log the exit signal counted below.
    AwaitGetters(2);
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeInit(h_));
    EXPECT_EQ(KYT_S_EINVALSTATE, g1.get());
    EXPECT_EQ(KYT_S_EINVALSTATE, g2.get());
    EXPECT_EQ(2u, LogCount("[FWK] : Kyt_GetTouchEvent(): Exit signal received!"));
    EXPECT_EQ(STATE_OPENED, State());
    // Init again after a full teardown.
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(h_, nullptr));
    EXPECT_EQ(KYT_MMAP_POOL_SIZE, FreeBuffers());
}

TEST_F(FwkTest, FailedInitIsUndoneAndCanBeRetried) {
    OpenConfigured();
    struct Case {
        const char* name;
        // Sets up the failure just before Init runs, so each case breaks a different step of the
        // same call.
        void (*arm)();
        const char* message;
    } cases[] = {
        {"thread", [] { rovo_hook_fail(ROVO_FAIL_THREAD_CREATE, 1, 1, false); },
         "[FWK] : Kyt_ComponentInit() : Thread creation failed"},
        {"afe open", [] { afe_double::Fail("afe_hal_open", AFE_HAL_EIO); },
         "[FWK] : Kyt_Init() : KytAfe_Init failed"},
        {"algo", [] { vrex_double::FailNext("vrex_init"); },
         "[FWK] : Kyt_Init() : KytAlgo_Init failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so the count of one below belongs to this round's Init.
        dak_hook_log_clear();
        c.arm();
        EXPECT_EQ(KYT_S_EFAIL, Kyt_Init(h_, nullptr));
        // Removes thread-creation failures that are still armed, so they cannot leak into the next
        // case or the final retry.
        rovo_hook_fail_disarm_all();
        EXPECT_EQ(1u, LogCount(c.message));
        EXPECT_EQ(STATE_OPENED, State());
        EXPECT_EQ(nullptr, B()->mThreadHandle);
        // Thread, queues, lock and raw frame buffer are checked together: a failure at a late step
        // must also undo what the earlier steps had set up.
        EXPECT_FALSE(B()->bAfeQueuesCreated);
        EXPECT_EQ(nullptr, B()->mFrameLock);
        EXPECT_EQ(nullptr, B()->input.rawData);
    }
    // The same handle succeeds without a new Apply, so the configuration outlives the failed
    // attempts.
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(h_, nullptr));
    EXPECT_EQ(KYT_MMAP_POOL_SIZE, FreeBuffers());
}

TEST_F(FwkTest, FailedLogMappingLeavesInitSuccessful) {
    const size_t regionsBefore = zipcall_hooks_region_count();
    // Makes the next mapping fail once. Logging is optional, so Init carries on without a log
    // region.
    zipcall_hooks_fail_next(ZIPCALL_HOOK_MAP, 1, 1);
    OpenInit();
    EXPECT_EQ(STATE_INIT, State());
    EXPECT_EQ(1u, LogCount("host_mem_request_map64 failed"));
    EXPECT_EQ(0u, B()->sLogging.sLogParameters.Vovra);
    EXPECT_EQ(regionsBefore, zipcall_hooks_region_count());

    // A refused reference must not leave the mapping behind either.
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeInit(h_));
    zipcall_hooks_fail_next(ZIPCALL_HOOK_ADDREF, 1, 1);
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(h_, nullptr));
    EXPECT_EQ(1u, LogCount("ovra_addref_mmap failed!"));
    // Here the mapping itself succeeded and the reference failed, so an unchanged count shows that
    // the region was unmapped again.
    EXPECT_EQ(regionsBefore, zipcall_hooks_region_count());
}

TEST_F(FwkTest, TouchToWakeMaskIsArmedForTheNextStop) {
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
    // Before Init the driver does not exist: the mask is only kept.
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_SetTTW(h_, 0x60));
    // The mask is stored in the handle, but no driver call is made for it yet.
    EXPECT_EQ(0, afe_double::Calls("afe_hal_set_ttw"));
    EXPECT_EQ(0x60, h_->sKytAueInfo.TTWmask);
    uint32_t mask = 0;
    ASSERT_EQ(KYT_S_SUCCESS, Apply(FullBlob(), &mask));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(h_, nullptr));
    EXPECT_EQ(0, h_->sKytAueInfo.TTWmask);  // Init starts without a mask
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_SetTTW(h_, 0x60));
    // After Init the mask reaches the driver at once, even though gesture mode begins with the
    // stop.
    EXPECT_EQ(0x60, afe_double::TtwMask());
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
    // The stop enters gesture mode because a mask is set.
    EXPECT_EQ(1, h_->nGestureMode);
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_SetTTW(h_, 0x68));
    EXPECT_EQ(1u, LogCount("[FWK] : Already in TTW mode with mask 0x60, accepting new mask 0x68!"));
    EXPECT_EQ(0x68, afe_double::TtwMask());
    // Teardown in gesture mode stops the controller first.
    const int suspends = afe_double::Calls("afe_hal_suspend");
    // The stop above has already suspended the controller once, so the difference counts the extra
    // suspend that DeInit makes.
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeInit(h_));
    EXPECT_EQ(1u, LogCount("[FWK] : TTW is enabled! Ensuring AFE is stopped completely"));
    EXPECT_EQ(suspends + 1, afe_double::Calls("afe_hal_suspend"));
    EXPECT_EQ(0, afe_double::TtwMask());
}

}  // namespace
}  // namespace fwk
