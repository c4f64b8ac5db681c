// Power votes through the Dak service, loaded power states, island status
// and votes, busy wait.
#include <atomic>
#include <thread>

#include "touchplat/kyt_power.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

class Power : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        memset(g_sPowerConfigByState, 0, sizeof g_sPowerConfigByState);
    }
    // Keeps call order and repeats, so a comparison also catches swapped or doubled votes. 287
    // enters island mode, 304 and 288 leave it.
    static std::vector<uint32_t> island_calls() {
        std::vector<uint32_t> out;
        for (uint32_t m : methods_of(TOUCH_DRIVER_NAME))
            if (m == 287 || m == 288 || m == 304) out.push_back(m);
        return out;
    }
};

TEST_F(Power, VoteFillsTheRequestAndIslandRequestPicksTheCalls) {
    open_platform();
    struct Case {
        uint32_t mcps, latency, bw, island;
        uint32_t per_thread;
        std::vector<uint32_t> calls;
    };
    // The per-thread figure is a third of the total, rounded down: 100 gives 33 and 9 gives 3.
    // Island request 1 sends 287, request 0 sends 304 and then 288, and other values such as 2 or
    // 0xFFFFFFFF send no island call.
    const std::vector<Case> cases = {
        {60, 1, 600000000, 2, 20, {}},
        {100, 7, 1000, 1, 33, {287}},
        {0, 0, 0, 0, 0, {304, 288}},
        {9, 2, 5, 0xFFFFFFFF, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mcps);
        dak_hook_power_clear();
        kdv_hook_clear_calls();
        EXPECT_EQ(Kyt_SetPowerState(c.mcps, c.latency, c.bw, c.island), 0);
        const auto p = dak_hook_power_calls();
        ASSERT_EQ(p.size(), 1u);
        const DAK_power_request_t& r = p[0].request;
        EXPECT_EQ(r.type, DAK_power_set_mips_bw);
        EXPECT_TRUE(r.mips_bw.set_mips);
        EXPECT_EQ(r.mips_bw.mipsPerThread, c.per_thread);
        EXPECT_EQ(r.mips_bw.mipsTotal, c.mcps);
        EXPECT_TRUE(r.mips_bw.set_bus_bw);
        EXPECT_EQ(r.mips_bw.bwBytePerSec, c.bw);
        EXPECT_EQ(r.mips_bw.busbwUsagePercentage, 100);
        EXPECT_TRUE(r.mips_bw.set_latency);
        EXPECT_EQ(r.mips_bw.latency, static_cast<int32_t>(c.latency));
        EXPECT_EQ(island_calls(), c.calls);
    }
    // The text carries the figures of the last row: 9, 2 and 5.
    EXPECT_TRUE(logged(
        "[FWK] : Kyt_SetPowerState: Voted for mcps:9, latency (usec):2, bw (bytes per sec):5", 2));
}

TEST_F(Power, RefusedVoteGivesMinusOneAndKeepsTheIslandStep) {
    open_platform();
    dak_hook_power_refuse(1, 1);
    EXPECT_EQ(Kyt_SetPowerState(10, 1, 1, 1), -1);
    EXPECT_TRUE(logged("[FWK] : KYT power voting failed", 3));
    // The island step runs although the Dak vote was refused, so a caller that gets -1 can still
    // hold an island vote.
    EXPECT_EQ(island_calls(), (std::vector<uint32_t>{287}));
    EXPECT_EQ(touch_get_ctx()->bVotedIslandMode, 1);
}

TEST_F(Power, LoadedStatesAreConfiguredAndCastByNumber) {
    open_platform();
    // Unconfigured: all zeros with island request 0, which leaves island mode.
    EXPECT_EQ(Kyt_SetLoadedPowerState(KYT_POWER_STATE_SLEEP), 0);
    ASSERT_EQ(dak_hook_power_calls().size(), 1u);
    EXPECT_EQ(dak_hook_power_calls()[0].request.mips_bw.mipsTotal, 0u);
    EXPECT_EQ(dak_hook_power_calls()[0].request.mips_bw.bwBytePerSec, 0u);
    EXPECT_EQ(island_calls(), (std::vector<uint32_t>{304, 288}));

    // 300 in total gives 100 per thread, and island request 2 leaves island mode alone, hence the
    // empty call list below.
    EXPECT_EQ(Kyt_ConfigureLoadedPowerState(KYT_POWER_STATE_ACTIVE, 300, 5, 800000000, 2), 0);
    dak_hook_power_clear();
    kdv_hook_clear_calls();
    EXPECT_EQ(Kyt_SetLoadedPowerState(KYT_POWER_STATE_ACTIVE), 0);
    ASSERT_EQ(dak_hook_power_calls().size(), 1u);
    EXPECT_EQ(dak_hook_power_calls()[0].request.mips_bw.mipsPerThread, 100u);
    EXPECT_EQ(dak_hook_power_calls()[0].request.mips_bw.bwBytePerSec, 800000000u);
    EXPECT_TRUE(island_calls().empty());

    // One number above the accepted states and one below zero; neither may be used as an index
    // into the table.
    for (int bad : {4, -1}) {
        SCOPED_TRACE(bad);
        // Cleared in each round, so the silence check sees the configure call alone and the error
        // text must come from the set call after it.
        dak_hook_log_clear();
        dak_hook_power_clear();
        EXPECT_EQ(Kyt_ConfigureLoadedPowerState(bad, 1, 1, 1, 1), -1);
        EXPECT_TRUE(dak_hook_log_lines().empty()) << "configuring a bad state is silent";
        EXPECT_EQ(Kyt_SetLoadedPowerState(bad), -1);
        EXPECT_TRUE(logged(
            ("[FWK] : Kyt_SetLoadedPowerState: Error in requested state: " + std::to_string(bad))
                .c_str(),
            3));
        EXPECT_TRUE(dak_hook_power_calls().empty());
    }
}

TEST_F(Power, IslandStatusFollowsTheRequest) {
    open_platform();
    EXPECT_EQ(Kyt_SetIslandStatus(1), 1);
    EXPECT_EQ(Kyt_GetIslandStatus(), 1);
    EXPECT_EQ(island_calls(), (std::vector<uint32_t>{287}));
    EXPECT_TRUE(logged("[FWK_UIMG] : Enter uImage", 2));

    kdv_hook_clear_calls();
    EXPECT_EQ(Kyt_SetIslandStatus(0), 0);
    EXPECT_EQ(Kyt_GetIslandStatus(), 0);
    EXPECT_EQ(island_calls(), (std::vector<uint32_t>{304, 288}));
    EXPECT_TRUE(logged("[FWK_UIMG] : Exit uImage", 2));

    // Enters island mode first: an unchanged status of 1 can then be told from the 0 that a reset
    // would leave.
    ASSERT_EQ(Kyt_SetIslandStatus(1), 1);
    kdv_hook_clear_calls();
    EXPECT_EQ(Kyt_SetIslandStatus(2), 1) << "unchanged";
    EXPECT_TRUE(logged("[FWK_UIMG] : Invalid Island State = 2", 3));
    EXPECT_TRUE(island_calls().empty());

    // A refused vote does not change the status: it follows the request.
    kdv_hook_fail_method(TOUCH_DRIVER_NAME, 288, 1, 1);
    EXPECT_EQ(Kyt_SetIslandStatus(0), 0);
    EXPECT_EQ(Kyt_GetIslandStatus(), 0);

    EXPECT_EQ(Kyt_SetPowerOpenuImage(), 0);
    EXPECT_TRUE(touch_drv_hook_state().uimage_resource_open);
    kdv_hook_fail_method(TOUCH_DRIVER_NAME, 286, 1, 1);
    EXPECT_EQ(Kyt_SetPowerOpenuImage(), RET_TS_PLATFORM_EOTHER);
}

TEST_F(Power, VotesAfterThePlatformIsGoneDoNotCrash) {
    open_platform();
    ASSERT_EQ(touch_platform_close(), RET_TS_PLATFORM_OK);
    ASSERT_EQ(touch_get_ctx(), nullptr);
    kdv_hook_clear_calls();
    dak_hook_power_clear();
    EXPECT_EQ(Kyt_SetLoadedPowerState(KYT_POWER_STATE_SLEEP), 0);
    EXPECT_EQ(Kyt_SetPowerState(60, 1, 600000000, 1), 0);
    EXPECT_EQ(Kyt_SetIslandStatus(1), 1);
    EXPECT_EQ(Kyt_SetIslandStatus(0), 0);
    // Two requests come from the two power calls. The island status calls send nothing to Dak, and
    // with an open platform these same four calls would have produced island votes.
    EXPECT_EQ(dak_hook_power_calls().size(), 2u) << "the power vote itself still goes out";
    EXPECT_TRUE(island_calls().empty()) << "no island vote without a platform";
}

// The result is microseconds * 192 / 10 in whole numbers: 20 gives 384, and 1 gives 19 because
// 19.2 is cut. For the largest 32-bit input both the product and the result, 82463372064, need 64
// bits.
TEST(BusyWait, IntervalIsNineteenPointTwoTicksPerMicrosecond) {
    EXPECT_EQ(Kyt_BusyWaitTicks(20), 384u);
    EXPECT_EQ(Kyt_BusyWaitTicks(1), 19u);
    EXPECT_EQ(Kyt_BusyWaitTicks(0), 0u);
    EXPECT_EQ(Kyt_BusyWaitTicks(0xFFFFFFFFu), 0xFFFFFFFFull * 192 / 10);
}

TEST(BusyWait, SpinsUntilTheClockHasMoved) {
    rovo_hook_clock_virtual(true, 5000);
    Kyt_BusyWait(0);  // the frozen clock already satisfies a zero wait
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        Kyt_BusyWait(20);
        done = true;
    });
    uint64_t advanced = 0;
    // The waiter reads the clock at an unknown moment, and ticks added before that do not count
    // towards its wait. The total can therefore exceed 384, which is why the check is a lower
    // bound.
    while (!done.load()) {
        rovo_hook_clock_advance(1);
        ++advanced;
        std::this_thread::yield();
    }
    waiter.join();
    EXPECT_GE(advanced, 384u);
    // Without this, later tests in the same process would run on a clock that stands still.
    rovo_hook_clock_virtual(false);
}

}  // namespace
}  // namespace platform_test
