/*
 * Builds configuration packets and runs each engine test inside a framework instance, checking at
 * the end that nothing is left behind. SetUp brings the framework up and records its heap use, and
 * TearDown compares against that figure once the engine, if open, is closed. In between, a test
 * may open the engine, create use cases and push frame records through the callback stored in the
 * framework instance.
 */
#include "aue_fixture.h"

#include "afe_hal_double.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "vrex_double.h"
#include "zipcall/zipcall_hooks.h"

namespace auetest {

using cfgpkt::Entry;
using cfgpkt::SubPacket;

SubPacket EngineSubPacket(uint32_t major, uint32_t minor, std::vector<Entry> entries) {
    // Entries 0 and 1 carry the version, so EngineSubPacket(2, 0) starts with 0=2, 1=0; the
    // caller's entries follow in their given order.
    std::vector<Entry> all = {Entry::U32(0, major), Entry::U32(1, minor)};
    for (Entry& e : entries) all.push_back(std::move(e));
    return SubPacket(AUE_CFG_SUBPKT_ID, std::move(all));
}

cfgpkt::Bytes Packet(std::vector<SubPacket> subs) {
    return cfgpkt::Blob({cfgpkt::Packet(std::move(subs))}).Build();
}

namespace {

cfgpkt::Bytes FrameworkPacket(uint32_t accelBufferSize = 200) {
    return Packet({cfgpkt::MetaSubPacket(1, 0),
                   SubPacket(KYT_SUBPKT_ID_ALGO,
                             {Entry::U32(1, 7), Entry::Map(0x10, {Entry::I32(0x102, 1080),
                                                                  Entry::I32(0x103, 2400)})}),
                   SubPacket(KYT_SUBPKT_ID_PLATFORM, {Entry::U32(1, 1)}),
                   SubPacket(KYT_SUBPKT_ID_FRAMEWORK,
                             {Entry::U32(0, 1), Entry::U32(1, 1), Entry::I32(0x100, 3000),
                              Entry::I32(0x101, 7), Entry::U32(0x404, accelBufferSize)})});
}

}  // namespace

void AueTest::SetUp() {
    afe_double::Reset();
    vrex_double::Reset();
    zipcall_hooks_reset();
    dak_hook_log_clear();
    auetest::Reset();
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &kyt_));
    cfgpkt::Bytes blob = FrameworkPacket();
    kytSetParams p{blob.data(), static_cast<int>(blob.size())};
    uint32_t mask = 0xFFFF;
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_SetParams(kyt_, &p, &mask));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(kyt_, nullptr));
    // Taken after Kyt_Init, so the framework's own allocations belong to the baseline.
    heapAtStart_ = HeapBytes();
}

void AueTest::ReconfigureFramework(uint32_t accelBufferSize) {
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_DeInit(kyt_));
    cfgpkt::Bytes blob = FrameworkPacket(accelBufferSize);
    kytSetParams p{blob.data(), static_cast<int>(blob.size())};
    uint32_t mask = 0xFFFF;
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_SetParams(kyt_, &p, &mask));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Init(kyt_, nullptr));
    // A new ring size can change the framework's heap use, so the baseline is retaken; with an
    // engine already open, its memory would be counted too.
    heapAtStart_ = HeapBytes();
}

void AueTest::TearDown() {
    // Null when the test never opened an engine.
    if (aue_ != nullptr) {
        EXPECT_EQ(AUE_SUCCESS, AueDeInit(aue_));
        EXPECT_EQ(0, AueShmBufferClear());
        EXPECT_EQ(AUE_SUCCESS, AueClose(aue_));
        aue_ = nullptr;
    }
    EXPECT_EQ(0, LiveContexts());
    // Must come before Kyt_DeInit, because the baseline was measured with the framework
    // initialised.
    EXPECT_EQ(heapAtStart_, HeapBytes());
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_DeInit(kyt_));
    EXPECT_EQ(KYT_S_SUCCESS, Kyt_Close(kyt_));
}

void AueTest::OpenEngine() {
    AueVer v{1, 0};
    ASSERT_EQ(AUE_SUCCESS, AueOpen(&v, kyt_, &aue_));
    ASSERT_EQ(AUE_SUCCESS, AueInit(aue_));
}

AueUcHandle AueTest::MakeUseCase(int uc, const cfgpkt::Bytes& pkt) {
    Install(aue_, uc);
    // An empty packet selects a lone version 2.0 engine sub-packet; the local copy keeps the bytes
    // alive while cfg points at them.
    cfgpkt::Bytes bytes = pkt.empty() ? Packet({EngineSubPacket(2, 0)}) : pkt;
    AueCfgParamPkt cfg{bytes.data(), static_cast<int>(bytes.size())};
    AueUcHandle h = nullptr;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(AUE_SUCCESS, AueUcInit(static_cast<AueUsrCaseId>(uc), aue_, &cfg, &h));
    EXPECT_NE(nullptr, h);
    return h;
}

bool AueTest::Deliver(uint16_t bitmap) {
    kytFrameDataEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.nFrameDataBitMap = bitmap;
    KytFrameDataCallback& cb = kyt_->sCallback;
    // Held across the check and the call, so the registration cannot change between them under
    // this lock.
    MM_ScopedLock lock(cb.mLock);
    if (cb.nEnableFlag == 0 || cb.pfCallback == nullptr) return false;
    // A callback that returns an error also yields false, just like a missing client.
    return cb.pfCallback(ev, cb.pUserData) == KYT_S_SUCCESS;
}

bool AueTest::CallbackRegistered() const {
    KytFrameDataCallback& cb = kyt_->sCallback;
    MM_ScopedLock lock(cb.mLock);
    // The user data must be this engine, so another client's registration does not count.
    return cb.nEnableFlag != 0 && cb.pfCallback == AueInjectFrameCb && cb.pUserData == aue_;
}

uint32_t AueTest::HeapBytes() const {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s.nCurrBytes;
}

}  // namespace auetest
