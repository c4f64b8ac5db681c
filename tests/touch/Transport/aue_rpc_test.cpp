// Gesture-engine methods through the skeleton, against the engine double:
// host buffers shorter than what the engine reads are refused, handles are
// registry ids, and the model buffer is mapped for the host.
#include <thread>

#include "aue_double.h"
#include "dak/dak_hooks.h"
#include "aue_rpc_calls.h"
#include "zipcall/zipcall_hooks.h"

namespace {

using zipcall::Call;
using zipcall::Packer;
using zipcall::rd32;
using zipcall::rd64;

class AueRpcTest : public rpctest::AueRpcBase {
  protected:
    void SetUp() override {
        rpctest::AueRpcBase::SetUp();
        aue_double::Reset();
        kyt_ = OpenInstance();
    }
    void TearDown() override {
        EXPECT_EQ(client_->CloseSys(kyt_), 0);
        rpctest::AueRpcBase::TearDown();
    }

    uint32_t kyt_ = 0;
};

TEST_F(AueRpcTest, EngineAndUseCaseHandlesAreRegistryIds) {
    uint32_t aue = 0, uc = 0;
    // The engine keeps the framework handle: a forged one is refused first.
    EXPECT_EQ(OpenSys(0x0BADF00Du, &aue), 1);
    EXPECT_EQ(aue_double::Calls("AueOpen"), 0);
    EXPECT_EQ(OpenSys(kyt_, &aue, 2), 1);  // incompatible interface version
    ASSERT_EQ(OpenSys(kyt_, &aue), 0);
    EXPECT_NE(aue, 0u);
    EXPECT_EQ(Init(aue), 0);
    ASSERT_EQ(UcInit(aue, Zipcall_Touch_STROKE, &uc), 0);
    EXPECT_EQ(aue_double::LastUcId(), 0);
    uint32_t again = 0;
    ASSERT_EQ(UcInit(aue, Zipcall_Touch_STROKE, &again), 0);
    EXPECT_EQ(again, uc);  // the existing use case keeps its handle
    EXPECT_EQ(Ext(31, uc), 0);

    // Forged ids never reach the engine.
    const int before = aue_double::Calls("AueUcStartDetect");
    for (uint32_t bad : {0u, uc + 1, aue, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Ext(31, bad), 1);
        EXPECT_EQ(HandleOnly(28, bad), 1);
    }
    EXPECT_EQ(aue_double::Calls("AueUcStartDetect"), before);
    EXPECT_EQ(Init(uc), 1);  // a use-case id is not an engine id

    EXPECT_EQ(Ext(32, uc), 0);
    EXPECT_EQ(HandleOnly(28, uc), 0);
    EXPECT_EQ(Ext(31, uc), 1);  // stale
    EXPECT_EQ(HandleOnly(24, aue), 0);
    EXPECT_EQ(HandleOnly(22, aue), 0);
    EXPECT_EQ(HandleOnly(22, aue), 1);  // stale
    EXPECT_EQ(aue_double::LiveInstances(), 0);
}

// The engine copies the use case's whole event into the host's buffer; a
// shorter buffer is refused before the engine runs.
TEST_F(AueRpcTest, EventBufferShorterThanTheEventIsRefused) {
    uint32_t aue = 0, uc = 0;
    ASSERT_EQ(OpenSys(kyt_, &aue), 0);
    ASSERT_EQ(UcInit(aue, Zipcall_Touch_STROKE, &uc), 0);
    uint32_t size = 0, cnt = 0;
    uint64_t model = 0;
    ASSERT_EQ(GetModelInfo(uc, &size, &cnt, &model), 0);

    struct Case {
        uint32_t ucId;
        uint32_t len;
        bool refused;
    };
    for (Case c : {Case{0, 2947, true}, Case{2, 27595, true}, Case{3, 27, true},
                   Case{1, 30000, true}, Case{7, 30000, true}}) {
        SCOPED_TRACE(c.ucId);
        std::vector<uint8_t> ev(c.len, 0);
        uint32_t ucOut = 0, bsize = 0;
        uint64_t vapps = 0;
        EXPECT_EQ(GetEvent(aue, c.ucId, &ev, &ucOut, &vapps, &bsize), 1);
    }
    EXPECT_EQ(aue_double::Calls("AueGetEvent"), 0);

    // An event of exactly the stroke size arrives whole, with the host
    // address of the use case's model buffer.
    std::vector<uint8_t> posted(AUE_STROKE_EVENT_SIZE);
    for (size_t i = 0; i < posted.size(); ++i) posted[i] = static_cast<uint8_t>(i * 7 + 1);
    aue_double::PostEvent(AUE_UC_STROKE, posted.data(), posted.size());
    std::vector<uint8_t> ev(AUE_STROKE_EVENT_SIZE, 0);
    uint32_t ucOut = 99, bsize = 0;
    uint64_t vapps = 0;
    ASSERT_EQ(GetEvent(aue, Zipcall_Touch_STROKE, &ev, &ucOut, &vapps, &bsize), 0);
    EXPECT_EQ(ev, posted);
    EXPECT_EQ(ucOut, 0u);
    EXPECT_EQ(vapps, model);
    EXPECT_EQ(bsize, 8192u);

    EXPECT_EQ(HandleOnly(28, uc), 0);
    EXPECT_EQ(HandleOnly(24, aue), 0);
    EXPECT_EQ(HandleOnly(22, aue), 0);
}

// A blocked event call ends with 1 when its use case is de-initialised.
TEST_F(AueRpcTest, BlockedEventCallEndsWhenTheUseCaseGoes) {
    uint32_t aue = 0, uc = 0;
    ASSERT_EQ(OpenSys(kyt_, &aue), 0);
    ASSERT_EQ(UcInit(aue, Zipcall_Touch_BLOB, &uc), 0);
    int result = -1;
    std::thread getter([&] {
        std::vector<uint8_t> ev(AUE_BLOB_EVENT_SIZE, 0);
        uint32_t ucOut = 0, bsize = 0;
        uint64_t vapps = 0;
        result = GetEvent(aue, Zipcall_Touch_BLOB, &ev, &ucOut, &vapps, &bsize);
    });
    // The close of the engine is refused while the getter uses it.
    while (aue_double::Calls("AueGetEvent") == 0) std::this_thread::yield();
    EXPECT_EQ(HandleOnly(22, aue), 1);
    EXPECT_EQ(HandleOnly(28, uc), 0);
    getter.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(HandleOnly(22, aue), 0);
}

// Training and detection records are read whole by the engine: shorter data
// is refused, full records reach it complete.
TEST_F(AueRpcTest, SymbolDataShorterThanItsRecordIsRefused) {
    uint32_t aue = 0, uc = 0;
    ASSERT_EQ(OpenSys(kyt_, &aue), 0);
    ASSERT_EQ(UcInit(aue, Zipcall_Touch_STROKE, &uc), 0);
    aue_double::SetSymbolId(301);
    struct Case {
        uint32_t method;
        size_t len;
        int expect;
    };
    for (Case c :
         {Case{34, AUE_STROKE_TRNG_DATA_SIZE - 1, 1}, Case{34, AUE_STROKE_TRNG_DATA_SIZE, 0},
          Case{41, AUE_STROKE_TRAJECTORY_SIZE - 1, 1}, Case{41, AUE_STROKE_TRAJECTORY_SIZE, 0},
          Case{41, 0, 1}}) {
        SCOPED_TRACE(c.method);
        SCOPED_TRACE(c.len);
        std::vector<uint8_t> data(c.len, 1);
        uint32_t id = 0;
        EXPECT_EQ(SymbolRequest(c.method, uc, data, &id), c.expect);
        if (c.expect == 0) {
            EXPECT_EQ(id, 301u);
            EXPECT_EQ(aue_double::LastRecordSum(), c.len);  // every byte seen
        }
    }
    EXPECT_EQ(aue_double::Calls("AueUcAddSymbol"), 1);
    EXPECT_EQ(aue_double::Calls("AueUcTrySymbol"), 1);
    EXPECT_EQ(HandleOnly(28, uc), 0);
    EXPECT_EQ(HandleOnly(22, aue), 0);
}

TEST_F(AueRpcTest, ModelBufferIsMappedBeforeItIsSet) {
    uint32_t aue = 0, uc = 0;
    ASSERT_EQ(OpenSys(kyt_, &aue), 0);
    ASSERT_EQ(UcInit(aue, Zipcall_Touch_STROKE, &uc), 0);
    EXPECT_EQ(SetModel(uc, 1), 1);  // nothing mapped yet
    EXPECT_EQ(aue_double::Calls("AueUcSetModel"), 0);

    uint32_t size = 0, cnt = 0;
    uint64_t vapps = 0;
    ASSERT_EQ(GetModelInfo(uc, &size, &cnt, &vapps), 0);
    EXPECT_EQ(size, 7520u);
    EXPECT_EQ(cnt, 1u);
    EXPECT_EQ(zipcall_hooks_last_size(), 8192);
    // The host address is the host's view of the region, not the DSP's.
    ASSERT_NE(zipcall_hooks_host_ptr(vapps, 8192), nullptr);
    ASSERT_EQ(SetModel(uc, 1), 0);
    EXPECT_NE(aue_double::LastModelBuffer(), nullptr);
    EXPECT_NE(reinterpret_cast<uint64_t>(aue_double::LastModelBuffer()), vapps);

    // A failing allocation or push is 4; a failing size query 1.
    uint32_t uc2 = 0;
    aue_double::FailNext("AueShmBufferPush", 4);
    EXPECT_EQ(UcInit(aue, Zipcall_Touch_SENSOR_FUSION, &uc2), 4);
    aue_double::FailNext("AueUcInit", 1);
    EXPECT_EQ(UcInit(aue, Zipcall_Touch_SENSOR_FUSION, &uc2), 1);
    ASSERT_EQ(UcInit(aue, Zipcall_Touch_SENSOR_FUSION, &uc2), 0);
    aue_double::FailNext("AueShmBufferAlloc", 4);
    EXPECT_EQ(GetModelInfo(uc2, &size, &cnt, &vapps), 4);
    aue_double::FailNext("AueUcGetModelSize", 1);
    EXPECT_EQ(GetModelInfo(uc2, &size, &cnt, &vapps), 1);

    const size_t regions = zipcall_hooks_region_count();
    EXPECT_EQ(HandleOnly(24, aue), 0);  // releases every model buffer
    EXPECT_EQ(zipcall_hooks_region_count(), regions - 1);
    EXPECT_EQ(HandleOnly(22, aue), 0);
    EXPECT_EQ(Ext(31, uc), 1);  // use cases went with their engine
}

TEST_F(AueRpcTest, FlushMethodsAcceptAnything) {
    std::vector<uint8_t> buf(32, 0);
    Packer in(4);
    in.u32(0, 32);
    Call c(26);
    c.In(in.data(), 4).Out(buf.data(), 32);
    EXPECT_EQ(c.Invoke(rt_, remote_), 0);
    Packer in2(8);
    in2.u32(0, 0xDEAD).u32(4, 32);
    Call f(14);
    f.In(in2.data(), 8).Out(buf.data(), 32);
    EXPECT_EQ(f.Invoke(rt_, remote_), 0);
}

}  // namespace
