// The real gesture engine through the skeleton: a host drives its whole
// lifecycle, with scripted use cases in the engine's table, and the handle
// registry keeps a use case from outliving its closing engine.
#include <string.h>

#include "aue/aue_internal.h"
#include "aue_rpc_calls.h"
#include "aue_scripted_uc.h"
#include "fwk/kyt_api.h"
#include "transport/zipcall_touch_handles.h"
#include "zipcall/zipcall_hooks.h"

namespace {

class AueEngineRpcTest : public rpctest::AueRpcBase {
  protected:
    void SetUp() override {
        rpctest::AueRpcBase::SetUp();
        auetest::Reset();
        kyt_ = OpenInstance();
        uint32_t bitmap = 0xFFFFFFFFu;
        ASSERT_EQ(client_->SetParams(kyt_, touchd::DefaultConfigPacket(), &bitmap), 0);
        ASSERT_EQ(client_->Init(kyt_), 0);
        regions_ = zipcall_hooks_region_count();
    }
    void TearDown() override {
        EXPECT_EQ(client_->DeInit(kyt_), 0);
        EXPECT_EQ(client_->CloseSys(kyt_), 0);
        rpctest::AueRpcBase::TearDown();
    }
    // The frame record the framework thread hands its client.
    bool Deliver(uint16_t bitmap) {
        kytHandle k = Kyt_AcquireHandle(kyt_);
        if (k == nullptr) return false;
        kytFrameDataEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.nFrameDataBitMap = bitmap;
        bool ok = false;
        {
            MM_ScopedLock lock(k->sCallback.mLock);
            if (k->sCallback.nEnableFlag != 0)
                ok = k->sCallback.pfCallback(ev, k->sCallback.pUserData) == KYT_S_SUCCESS;
        }
        Kyt_ReleaseHandle(k);
        return ok;
    }

    uint32_t kyt_ = 0;
    size_t regions_ = 0;
};

TEST_F(AueEngineRpcTest, HostDrivesTheEngineFromOpenToClose) {
    uint32_t aue = 0, uc = 0;
    ASSERT_EQ(OpenSys(kyt_, &aue), 0);
    ASSERT_EQ(Init(aue), 0);
    // The hand use case is not built into the engine: creation is refused.
    EXPECT_EQ(UcInit(aue, Zipcall_Touch_HANDBIO, &uc), 1);
    auetest::Install(static_cast<AueHandle>(ZtHandle_Peek(ZT_HANDLE_AUE, aue)), AUE_UC_STROKE);
    ASSERT_EQ(UcInit(aue, Zipcall_Touch_STROKE, &uc), 0);

    uint32_t size = 0, cnt = 0;
    uint64_t model = 0;
    ASSERT_EQ(GetModelInfo(uc, &size, &cnt, &model), 0);
    EXPECT_EQ(auetest::kModelSize, size);
    ASSERT_EQ(SetModel(uc, 1), 0);
    // The use case works on the DSP's view of the buffer the host maps.
    EXPECT_NE(nullptr, auetest::LastModel(AUE_UC_STROKE));
    EXPECT_NE(model, reinterpret_cast<uint64_t>(auetest::LastModel(AUE_UC_STROKE)));

    ASSERT_EQ(Ext(31, uc), 0);
    ASSERT_TRUE(Deliver(AUE_DATA_DOUBLE_TAP));
    std::vector<uint8_t> ev(AUE_STROKE_EVENT_SIZE, 0);
    uint32_t ucOut = 99, bsize = 0;
    uint64_t vapps = 0;
    ASSERT_EQ(GetEvent(aue, Zipcall_Touch_STROKE, &ev, &ucOut, &vapps, &bsize), 0);
    EXPECT_EQ(0u, ucOut);
    EXPECT_EQ(STROKE_SYMBOL_ID_DOUBLE_TAP, zipcall::rd32(ev.data(), 0));
    EXPECT_EQ(model, vapps);
    EXPECT_EQ(8192u, bsize);
    ASSERT_EQ(Ext(32, uc), 0);

    std::vector<uint8_t> trj(AUE_STROKE_TRAJECTORY_SIZE, 0);
    uint32_t id = 0;
    ASSERT_EQ(SymbolRequest(41, uc, trj, &id), 0);
    EXPECT_EQ(static_cast<uint32_t>(auetest::kSymbolId), id);

    EXPECT_EQ(HandleOnly(28, uc), 0);
    EXPECT_EQ(HandleOnly(24, aue), 0);
    EXPECT_EQ(regions_, zipcall_hooks_region_count());
    EXPECT_EQ(HandleOnly(22, aue), 0);
    EXPECT_EQ(0, auetest::LiveContexts());
}

TEST(AueHandleRegistry, UseCaseOfAClosingEngineIsNotHandedOut) {
    int engine = 0, useCase = 0;
    const uint32_t parent = ZtHandle_Register(ZT_HANDLE_AUE, &engine, 0);
    const uint32_t child = ZtHandle_Register(ZT_HANDLE_AUE_UC, &useCase, parent);
    ASSERT_NE(0u, child);
    ASSERT_EQ(&engine, ZtHandle_BeginClose(ZT_HANDLE_AUE, parent));
    EXPECT_EQ(nullptr, ZtHandle_Get(ZT_HANDLE_AUE_UC, child));
    ZtHandle_Restore(ZT_HANDLE_AUE, parent);
    EXPECT_EQ(&useCase, ZtHandle_Get(ZT_HANDLE_AUE_UC, child));
    ZtHandle_Put(ZT_HANDLE_AUE_UC, child);
    ZtHandle_Remove(ZT_HANDLE_AUE, parent);
    EXPECT_EQ(nullptr, ZtHandle_Get(ZT_HANDLE_AUE_UC, child));
}

}  // namespace
