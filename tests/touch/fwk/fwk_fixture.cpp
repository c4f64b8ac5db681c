/*
 * Builds the configuration blobs and drives the handle through its lifecycle for the framework
 * tests. The open helpers stack: OpenStarted runs OpenInit, which runs OpenConfigured, so a test
 * picks how far to go and TearDown walks back from whatever state it finds. The state accessors go
 * through the context behind h_, so they need an open handle. SetUp resets the doubles and clears
 * the log, which lets tests compare exact call and message counts.
 */
#include "fwk_fixture.h"

#include "dak/dak_hooks.h"
#include "rovo/rovo_hooks.h"
#include "zipcall/zipcall_hooks.h"

namespace fwk {

using cfgpkt::Entry;
using cfgpkt::SubPacket;

SubPacket Meta() {
    return cfgpkt::MetaSubPacket(1, 0);
}
SubPacket Algo(uint32_t marker) {
    // The table's version and a panel block, for the shared geometry.
    return SubPacket(KYT_SUBPKT_ID_ALGO,
                     {Entry::U32(1, marker),
                      Entry::Map(0x10, {Entry::I32(0x102, 1080), Entry::I32(0x103, 2400),
                                        Entry::Float(0x104, 60.5f), Entry::Bool(0x10C, 1)})});
}
SubPacket Platform() {
    return SubPacket(KYT_SUBPKT_ID_PLATFORM, {Entry::U32(1, 1)});
}
SubPacket Framework(uint32_t major, uint32_t minor, int32_t idle) {
    return SubPacket(KYT_SUBPKT_ID_FRAMEWORK, {Entry::U32(0, major), Entry::U32(1, minor),
                                               Entry::I32(0x100, idle), Entry::I32(0x101, 7)});
}
cfgpkt::Bytes Blob(std::vector<SubPacket> subs) {
    return cfgpkt::Blob({cfgpkt::Packet(std::move(subs))}).Build();
}
cfgpkt::Bytes FullBlob() {
    return Blob({Meta(), Algo(), Platform(), Framework()});
}

size_t LogCount(const char* needle) {
    return dak_hook_log_count(needle);
}

void FwkTest::SetUp() {
    afe_double::Reset();
    vrex_double::Reset();
    zipcall_hooks_reset();
    dak_hook_log_clear();
}

void FwkTest::TearDown() {
    if (h_ == nullptr) {
        return;
    }
    // The state is read afresh for each step: a successful stop turns STATE_STARTED into
    // STATE_STOPPED, which the next condition then picks up for DeInit.
    if (State() == STATE_STARTED) {
        Kyt_Stop(h_);
    }
    if (State() == STATE_INIT || State() == STATE_STOPPED) {
        EXPECT_EQ(KYT_S_SUCCESS, Kyt_DeInit(h_));
    }
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_Close(h_));
    h_ = nullptr;
}

kytStatus FwkTest::Apply(cfgpkt::Bytes blob, uint32_t* mask) {
    // The parameters point into the by-value blob, which lives until this call returns.
    kytSetParams p{blob.data(), static_cast<int>(blob.size())};
    return Kyt_SetParams(h_, &p, mask);
}

void FwkTest::OpenConfigured() {
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
    // Starts nonzero, so the zero checked below must have been written by the call.
    uint32_t mask = 0xFFFF;
    ASSERT_EQ(KYT_S_SUCCESS, Apply(FullBlob(), &mask));
    ASSERT_EQ(0u, mask);
}

void FwkTest::OpenInit() {
    OpenConfigured();
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(h_, nullptr));
}

void FwkTest::OpenStarted() {
    OpenInit();
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
}

StateType FwkTest::State() const {
    MM_ScopedLock lock(B()->mStateLock);
    return B()->mState;
}

void FwkTest::SetState(StateType s) {
    MM_ScopedLock lock(B()->mStateLock);
    B()->mState = s;
}

void FwkTest::SetSubState(SubStateType s) {
    MM_ScopedLock lock(B()->mStateLock);
    // The sub-state sits in the handle, not in the context, yet it is changed under the context's
    // state lock.
    h_->mSubState = s;
}

uint32_t FwkTest::FreeBuffers() const {
    return BQ_GetFreeBufferCount(&B()->mMMapBufferQ);
}
uint32_t FwkTest::FreeRecords() const {
    return BQ_GetFreeBufferCount(&B()->mHalFrameDataBufferQ);
}
uint32_t FwkTest::Queued() const {
    return BQ_GetActiveBufferCount(&B()->mHALKYTThreadBufferQ);
}

void FwkTest::AwaitGetters(int n) const {
    rovo_hook_signal_await_waiters(&static_cast<MM_SignalQ*>(B()->mTouchEventSignalQ)->mSignalHdl,
                                   n);
}

}  // namespace fwk
