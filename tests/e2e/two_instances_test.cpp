// Two framework instances in one process share the one driver: while the
// first holds it (initialised, stopped, or stopped into touch-to-wake) the
// second's initialisation is refused and leaves the driver as it was; the
// first still de-initialises and closes, and then the second initialises.
// The debug trace is the process's: a second client's open and close leave
// the first's records and its recording as they were.
#include <stdlib.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "afecfg/afecfg.h"
#include "algocfg/algocfg.h"
#include "cfgpkt/cfgpkt.h"
#include "dak/dak_hooks.h"
#include "e2e_fixture.h"
#include "common/kyt_debug_trace.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_internal.h"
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

// The rings of one set as the dump command prints them: present or not, and
// the ERR ring with its write index.
struct TraceSet {
    bool present = false;
    uint32_t errHead = 0;
    std::vector<uint32_t> err;
};

TraceSet ParseSet(const std::string& text, const char* banner, size_t words) {
    TraceSet s;
    size_t at = text.find(banner);
    if (at == std::string::npos) return s;
    const std::string head = "Error Log------\nHead = ";
    at = text.find(head, at);
    if (at == std::string::npos) return s;
    s.present = true;
    const char* p = text.c_str() + at + head.size();
    char* end = nullptr;
    s.errHead = static_cast<uint32_t>(strtoul(p, &end, 16));
    for (size_t i = 0; i < words && end != nullptr && *end == '\n'; ++i) {
        s.err.push_back(static_cast<uint32_t>(strtoul(end + 1, &end, 16)));
    }
    return s;
}

struct TraceDump {
    TraceSet big, island;
};

// What the second client does between its open and its close.
enum class Second { kOpenClose, kRefusedInit, kFailedOpen };

struct SecondCase {
    const char* name;
    Second second;
};

const SecondCase kSecondCases[] = {
    {"OpenAndClose", Second::kOpenClose},
    {"RefusedInitAndClose", Second::kRefusedInit},
    {"OpenFailing", Second::kFailedOpen},
};

void PrintTo(const SecondCase& c, std::ostream* os) {
    *os << c.name;
}

class SecondClientTrace : public E2E, public ::testing::WithParamInterface<SecondCase> {
  protected:
    TraceDump Dump() {
        int32_t result = -1;
        std::string text;
        TraceDump d;
        EXPECT_EQ(client_->SendCommand(h_, "dumpDebugTrace", {}, 255, kTraceOut, &result, &text),
                  0);
        d.big = ParseSet(text, "**bImage Dump**\n", KYT_TRACE_ERR_WORDS);
        d.island = ParseSet(text, "**uImage Dump**\n", KYT_TRACE_UIMG_ERR_WORDS);
        return d;
    }

    // A call the first instance's state refuses: one framework error record.
    void RefusedCallOnFirst() { EXPECT_EQ(client_->Init(h_), 1); }

    static constexpr uint32_t kTraceOut = 93528;
};

TEST_P(SecondClientTrace, SecondClosingLeavesTheFirstsTraceRecording) {
    Open();
    RefusedCallOnFirst();
    const TraceDump before = Dump();
    ASSERT_TRUE(before.big.present);
    ASSERT_GT(before.big.errHead, 0u);
    ASSERT_EQ(before.big.err.size(), size_t{KYT_TRACE_ERR_WORDS});
    const uint32_t refused = before.big.err[before.big.errHead - 1];
    EXPECT_EQ(refused >> 16, (uint32_t{KYT_AREA_FWK} << 8) | KYT_FILE_API);

    uint32_t second = 0;
    if (GetParam().second == Second::kFailedOpen) {
        rovo_hook_fail(ROVO_FAIL_HEAP, 1);
        EXPECT_EQ(client_->OpenSys(&second), 1);
        rovo_hook_fail_disarm(ROVO_FAIL_HEAP);
    } else {
        ASSERT_EQ(client_->OpenSys(&second), 0);
        if (GetParam().second == Second::kRefusedInit) {
            uint32_t bitmap = 0;
            ASSERT_EQ(client_->SetParams(second, Packet(-1), &bitmap), 0);
            EXPECT_EQ(client_->Init(second), 1);
        }
        ASSERT_EQ(client_->CloseSys(second), 0);
    }

    // Both sets still record, and what the first wrote before is kept.
    const TraceDump after = Dump();
    ASSERT_TRUE(after.big.present);
    EXPECT_TRUE(after.island.present);
    ASSERT_EQ(after.big.err.size(), size_t{KYT_TRACE_ERR_WORDS});
    ASSERT_GE(after.big.errHead, before.big.errHead);
    for (uint32_t i = 0; i < before.big.errHead; ++i)
        EXPECT_EQ(after.big.err[i], before.big.err[i]) << i;

    // A record the first writes now lands behind them.
    RefusedCallOnFirst();
    const TraceDump later = Dump();
    ASSERT_TRUE(later.big.present);
    ASSERT_EQ(later.big.err.size(), size_t{KYT_TRACE_ERR_WORDS});
    EXPECT_EQ(later.big.errHead, after.big.errHead + 1);
    EXPECT_EQ(later.big.err[after.big.errHead], refused);
    for (uint32_t i = 0; i < after.big.errHead; ++i)
        EXPECT_EQ(later.big.err[i], after.big.err[i]) << i;

    // The first's close is the last: the trace stops with it.
    Close();
    std::vector<uint32_t> big(KYT_TRACE_DUMP_SIZE / 4), island(KYT_TRACE_DUMP_UIMG_SIZE / 4);
    EXPECT_EQ(
        KytDebugTraceDump(big.data(), KYT_TRACE_DUMP_SIZE, island.data(), KYT_TRACE_DUMP_UIMG_SIZE),
        64u);
}

INSTANTIATE_TEST_SUITE_P(Second, SecondClientTrace, ::testing::ValuesIn(kSecondCases),
                         [](const ::testing::TestParamInfo<SecondCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace e2e
