// Two framework instances in one process share the one driver: while the
// first holds it (initialised, stopped, or stopped into touch-to-wake) the
// second's initialisation is refused and leaves the driver as it was; the
// first still de-initialises and closes, and then the second initialises.
#include <cstring>
#include <string>
#include <utility>

#include "afecfg/afecfg.h"
#include "algocfg/algocfg.h"
#include "cfgpkt/cfgpkt.h"
#include "dak/dak_hooks.h"
#include "e2e_fixture.h"
#include "fwk/kyt_api.h"
#include "hal/afe_hal_internal.h"
#include "rovo/rovo_hooks.h"
#include "touchplat/kyt_power.h"

namespace e2e {
namespace {

// The e2e packet with power values of its own for each of the four loaded
// states (MIPS, bandwidth, latency per state), so a second instance's
// states differ from the first's.
std::vector<uint8_t> PowerPacket() {
    using cfgpkt::Entry;
    std::vector<cfgpkt::SubPacket> subs;
    subs.push_back(cfgpkt::MetaSubPacket(1, 0, 0, 0, 0, "e2e"));
    subs.push_back(algocfg::ReferenceSubPacket({.afe = {}}));
    for (cfgpkt::SubPacket& sp : afecfg::DemoSubPackets({})) subs.push_back(std::move(sp));
    std::vector<Entry> fwk = {Entry::U32(0, 1), Entry::U32(1, 1), Entry::I32(0x100, -1),
                              Entry::U32(0x102, 1)};
    for (uint32_t id = 0x200; id <= 0x20B; ++id) fwk.push_back(Entry::U32(id, 11 + (id & 0xF)));
    subs.push_back(cfgpkt::SubPacket(cfgpkt::kSubFramework, fwk));
    cfgpkt::Blob blob({cfgpkt::Packet(std::move(subs))});
    return blob.Build();
}

struct LoadedStates {
    sPowerConfigByState_t s[KYT_POWER_STATES];
    LoadedStates() { Kyt_GetLoadedPowerStates(s); }
    bool operator==(const LoadedStates& o) const { return memcmp(s, o.s, sizeof s) == 0; }
};

enum class Holding { kInitialised, kStopped, kTouchToWake };

struct HoldCase {
    const char* name;
    Holding holding;
    afe_hal_state driver;  // the driver's state while the first holds it
};

const HoldCase kHoldCases[] = {
    {"Initialised", Holding::kInitialised, AFE_HAL_STATE_BEFINIT},
    {"Stopped", Holding::kStopped, AFE_HAL_STATE_STANDBY},
    {"InTouchToWake", Holding::kTouchToWake, AFE_HAL_STATE_KORD_TTW},
};

class TwoInstances : public E2E, public ::testing::WithParamInterface<HoldCase> {
  protected:
    void Hold(Holding h) {
        switch (h) {
            case Holding::kInitialised:
                break;
            case Holding::kStopped:
                Start();
                StepFrame();
                SettleFramework();
                Stop();
                break;
            case Holding::kTouchToWake:
                StartAndArmTouchToWake();
                Stop();
                break;
        }
    }

    // The first instance down to closed, with the fixture's pool checks.
    void CloseFirst() {
        SettleFramework();
        AwaitPoolsFull();
        EXPECT_EQ(client_->DeInit(h_), 0);
        inited_ = false;
        EXPECT_EQ(client_->CloseSys(h_), 0);
        opened_ = false;
    }
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(TwoInstances, SecondInitRefusedWhileFirstHoldsTheDriver) {
    const HoldCase& c = GetParam();
    Open();
    Hold(c.holding);
    ASSERT_EQ(g_param.state.load(), c.driver);

    // The second's power values differ from the first's: the first's loaded
    // states, which its threads vote from, stay as they are throughout.
    const LoadedStates firsts;
    uint32_t second = 0, bitmap = 0;
    ASSERT_EQ(client_->OpenSys(&second), 0);
    ASSERT_EQ(client_->SetParams(second, PowerPacket(), &bitmap), 0);
    EXPECT_EQ(bitmap, 0u);
    EXPECT_EQ(client_->Init(second), 1);
    // Refused without touching the first's driver, and refused again.
    EXPECT_EQ(g_param.state.load(), c.driver);
    EXPECT_NE(g_param.afehal_mutex, nullptr);
    EXPECT_TRUE(LoadedStates() == firsts);
    EXPECT_EQ(client_->Init(second), 1);
    EXPECT_EQ(client_->DeInit(second), 1);  // never initialised
    EXPECT_TRUE(LoadedStates() == firsts);

    // A third, never initialised, closes without a vote over the first's.
    uint32_t third = 0;
    ASSERT_EQ(client_->OpenSys(&third), 0);
    ASSERT_EQ(client_->SetParams(third, PowerPacket(), &bitmap), 0);
    dak_hook_power_clear();
    EXPECT_EQ(client_->CloseSys(third), 0);
    EXPECT_TRUE(dak_hook_power_calls().empty());

    // The first still scans when started again, then goes down.
    Start();
    StepFrame();
    SettleFramework();
    Stop();
    CloseFirst();
    EXPECT_EQ(g_param.state.load(), AFE_HAL_STATE_CLOSED);

    // The driver is free again: the second initialises with its own states
    // and goes down.
    EXPECT_EQ(client_->Init(second), 0);
    const LoadedStates seconds;
    EXPECT_EQ(seconds.s[KYT_POWER_STATE_ACTIVE].nMcps, 11u + 3u);
    EXPECT_EQ(seconds.s[KYT_POWER_STATE_SLEEP].nMcps, 11u + 0u);
    EXPECT_EQ(client_->DeInit(second), 0);
    EXPECT_EQ(client_->CloseSys(second), 0);
}

// Every lock, signal and thread creation an initialisation makes, failed in
// turn: a refused Init leaves nothing of the driver open (or leaves it to a
// close that can run), so the next Init brings it up and it closes again.
TEST_F(E2E, InitFailingAtAnyCreationLeavesTheDriverClosable) {
    const RovoFailPoint points[] = {ROVO_FAIL_MUTEX_INIT, ROVO_FAIL_SIGNAL_INIT,
                                    ROVO_FAIL_THREAD_CREATE};
    for (RovoFailPoint point : points) {
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(testing::Message() << "point " << point << " creation " << nth);
            uint32_t h = 0, bitmap = 0;
            ASSERT_EQ(client_->OpenSys(&h), 0);
            ASSERT_EQ(client_->SetParams(h, Packet(-1), &bitmap), 0);
            rovo_hook_fail(point, nth, 1, false);
            const int rc = client_->Init(h);
            const bool fired = rovo_hook_fail_fired(point);
            rovo_hook_fail_disarm_all();
            if (rc != 0) {
                // Whatever is still set up is what a close undoes.
                EXPECT_TRUE(afe_hal_is_open() || (g_param.state.load() == AFE_HAL_STATE_CLOSED &&
                                                  m_SpiReceiverThread.handle == nullptr));
                EXPECT_EQ(client_->Init(h), 0);
            }
            EXPECT_EQ(client_->DeInit(h), 0);
            EXPECT_EQ(client_->CloseSys(h), 0);
            EXPECT_FALSE(afe_hal_is_open());
            EXPECT_EQ(m_SpiReceiverThread.handle, nullptr);
            if (!fired || HasFailure()) break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Holding, TwoInstances, ::testing::ValuesIn(kHoldCases),
                         [](const ::testing::TestParamInfo<HoldCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace e2e
