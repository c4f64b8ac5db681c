// Configuration dispatch, the framework table and the shared geometry.
#include "fwk_fixture.h"

namespace fwk {
namespace {

using cfgpkt::Entry;
using cfgpkt::SubPacket;

TEST_F(FwkTest, SetParamsTable) {
    struct Case {
        const char* name;
        std::vector<SubPacket> subs;
        uint32_t mask;
        bool published;
        const char* message;
    } cases[] = {
        {"all four", {Meta(), Algo(), Platform(), Framework()}, 0, true, nullptr},
        {"no meta",
         {Algo(), Platform(), Framework()},
         0x80,
         false,
         "Not all required sub-packets present. Expect mask 0x8e, got 0xe!"},
        {"framework 1.2",
         {Meta(), Algo(), Framework(1, 2), Platform()},
         0x08,
         false,
         "[FWK] : Config version mismatch! Expected 1.1, got 1.2"},
        {"deprecated and gesture ids",
         {Meta(), Algo(), Platform(), SubPacket(KYT_SUBPKT_ID_SRE, {Entry::U32(1, 1)}),
          SubPacket(KYT_SUBPKT_ID_AUE, {Entry::U32(1, 1)}), Framework()},
         0,
         true,
         "[FWK] : deprecated configuration data!"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
        uint32_t mask = 0xDEAD;
        EXPECT_EQ(KYT_S_SUCCESS, Apply(Blob(c.subs), &mask));
        EXPECT_EQ(c.mask, mask);
        EXPECT_EQ(c.published, B()->bSharedConfigPublished);
        if (c.message != nullptr) {
            EXPECT_EQ(1u, LogCount(c.message));
        }
        EXPECT_EQ(0, vrex_double::Calls("vrex_set_config"));
        TearDown();
    }
}

TEST_F(FwkTest, RefusedFrameworkSubPacketStopsTheDispatchAndKeepsTheRecord) {
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
    uint32_t mask = 0;
    ASSERT_EQ(KYT_S_SUCCESS,
              Apply(Blob({Meta(), Algo(), Platform(), Framework(1, 1, 1500)}), &mask));
    ASSERT_EQ(1500, B()->sFwkConfig.sGeneralConfig.nActiveIdleTime);
    const int platformCalls = afe_double::Calls("afe_hal_set_config:platform");

    ASSERT_EQ(KYT_S_SUCCESS, Apply(Blob({Meta(), Framework(1, 2, 2500), Platform()}), &mask));
    EXPECT_EQ(0x08u, mask);
    EXPECT_EQ(1500, B()->sFwkConfig.sGeneralConfig.nActiveIdleTime);
    EXPECT_EQ(1u, B()->sFwkConfig.sVersionInfo.minorVersion);
    EXPECT_EQ(platformCalls, afe_double::Calls("afe_hal_set_config:platform"));
    EXPECT_EQ(1u, LogCount("loading configuration failed! Failure bitmap 0x8"));

    // Out of range is reported and stored; two sub-packets apply in order.
    ASSERT_EQ(KYT_S_SUCCESS,
              Apply(Blob({Meta(), Algo(), Platform(), Framework(1, 1, 5000),
                          SubPacket(KYT_SUBPKT_ID_FRAMEWORK,
                                    {Entry::U32(0, 1), Entry::U32(1, 1), Entry::I32(0x101, 9)})}),
                    &mask));
    EXPECT_EQ(0u, mask);
    EXPECT_EQ(1u, LogCount("parser: \t\tOut of bounds"));
    EXPECT_EQ(5000, B()->sFwkConfig.sGeneralConfig.nActiveIdleTime);
    EXPECT_EQ(9, B()->sFwkConfig.sGeneralConfig.nShmHeapId);
}

// The staging copy starts from the live record, version included: a later
// framework sub-packet that carries no version entries is taken, in the same
// blob and in a later one, and the geometry is published.
TEST_F(FwkTest, FrameworkSubPacketWithoutVersionKeepsTheAcceptedVersion) {
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
    const SubPacket noVersion(KYT_SUBPKT_ID_FRAMEWORK, {Entry::I32(0x100, 700)});
    uint32_t mask = 0xDEAD;
    ASSERT_EQ(KYT_S_SUCCESS,
              Apply(Blob({Meta(), Algo(), Platform(), Framework(1, 1, 1500), noVersion}), &mask));
    EXPECT_EQ(0u, mask);
    EXPECT_TRUE(B()->bSharedConfigPublished);
    EXPECT_EQ(700, B()->sFwkConfig.sGeneralConfig.nActiveIdleTime);

    B()->bSharedConfigPublished = false;
    mask = 0xDEAD;
    const SubPacket later(KYT_SUBPKT_ID_FRAMEWORK, {Entry::I32(0x100, 800)});
    ASSERT_EQ(KYT_S_SUCCESS, Apply(Blob({Meta(), Algo(), Platform(), later}), &mask));
    EXPECT_EQ(0u, mask);
    EXPECT_TRUE(B()->bSharedConfigPublished);
    EXPECT_EQ(800, B()->sFwkConfig.sGeneralConfig.nActiveIdleTime);
    EXPECT_EQ(1u, B()->sFwkConfig.sVersionInfo.majorVersion);
    EXPECT_EQ(1u, B()->sFwkConfig.sVersionInfo.minorVersion);
    EXPECT_EQ(0u, LogCount("Config version mismatch"));

    // Without an accepted version before it, such a sub-packet is refused.
    TearDown();
    SetUp();
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
    ASSERT_EQ(KYT_S_SUCCESS, Apply(Blob({Meta(), Algo(), Platform(), later}), &mask));
    EXPECT_EQ(0x08u, mask);
    EXPECT_FALSE(B()->bSharedConfigPublished);
    EXPECT_EQ(1u, LogCount("[FWK] : Config version mismatch! Expected 1.1, got 0.0"));
}

TEST_F(FwkTest, SetParamsReappliesTheAlgorithmOnlyWhenInitialisedAndNotScanning) {
    OpenInit();
    uint32_t mask = 0;
    ASSERT_EQ(KYT_S_SUCCESS, Apply(FullBlob(), &mask));
    EXPECT_EQ(1, vrex_double::Calls("vrex_set_config"));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Start(h_));
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Stop(h_));
    ASSERT_EQ(KYT_S_SUCCESS, Apply(FullBlob(), &mask));
    EXPECT_EQ(2, vrex_double::Calls("vrex_set_config"));
    // The instance keeps the controller's geometry.
    EXPECT_EQ(16, vrex_double::LastConfig()->lcd.numTxLine);
    EXPECT_EQ(32, vrex_double::LastConfig()->lcd.numRxLine);

    vrex_double::FailNext("vrex_set_config");
    EXPECT_EQ(KYT_S_EFAIL, Apply(FullBlob(), &mask));
}

TEST_F(FwkTest, BadBlobsAreRefused) {
    ASSERT_EQ(KYT_S_SUCCESS, Kyt_Open(nullptr, &h_));
    uint32_t mask = 0;
    uint8_t junk[16] = {1, 2, 3};
    kytSetParams p{junk, static_cast<int>(sizeof(junk))};
    EXPECT_EQ(KYT_S_EFAIL, Kyt_SetParams(h_, &p, &mask));
    kytSetParams empty{junk, 0};
    EXPECT_EQ(KYT_S_EFAIL, Kyt_SetParams(h_, &empty, &mask));
    EXPECT_EQ(KYT_S_EFAIL, Kyt_SetParams(h_, nullptr, &mask));
    EXPECT_EQ(1u, LogCount("[FWK] : Kyt_SetParams() : KYT Set Params is NULL"));
}

TEST_F(FwkTest, SharedGeometryIsTheAlgorithmPanelBlock) {
    OpenConfigured();
    kyt_shared_config* a = nullptr;
    kyt_shared_config* b = nullptr;
    ASSERT_EQ(KYT_S_SUCCESS, kyt_get_shared_config(h_, &a));
    ASSERT_EQ(KYT_S_SUCCESS, kyt_get_shared_config(h_, &b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(1080, a->numTxPixel);
    EXPECT_FLOAT_EQ(60.5f, a->pixelPitchTxUm);
    EXPECT_EQ(1, a->sensorFlipY);
    kyt fake{};
    kyt_shared_config* untouched = a;
    EXPECT_EQ(KYT_S_EBADPARAM, kyt_get_shared_config(&fake, &untouched));
    EXPECT_EQ(a, untouched);
    EXPECT_EQ(KYT_S_EBADPARAM, kyt_set_shared_config(&fake));
}

}  // namespace
}  // namespace fwk
