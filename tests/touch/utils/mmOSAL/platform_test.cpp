// The stand-ins the foundation runs on: Kdv invocation, restart request,
// clock, regions, the Dak log sink and power requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>

#include "dak/dak_hooks.h"
#include "osal/mm_osal.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"

namespace {

// A driver that answers the sum of its arguments plus the method number.
struct Adder {
    int closes = 0;
    // Method 300 with 1, 2 and 3 gives 306, and with no arguments 300, so the answer shows that
    // the method number and the arguments arrived.
    static int32_t invoke(void*, int32_t, uint32_t method, const rovo_kdv_arg* args, int n) {
        int32_t sum = static_cast<int32_t>(method);
        for (int i = 0; i < n; ++i) sum += static_cast<int32_t>(args[i]);
        return sum;
    }
    // Being static, it reaches its object through the pointer registered next to it, which SetUp
    // sets to the fixture's adder.
    static int32_t close(void* self, int32_t) {
        static_cast<Adder*>(self)->closes++;
        return 0;
    }
};

class KdvTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KdvDriverOps ops{Adder::invoke, Adder::close, &adder_, nullptr};
        ASSERT_EQ(kdv_register_driver("ADDER", &ops), 0);
        // Clears call records left by other tests, so the indexes checked below start at the
        // test's own first call.
        kdv_hook_clear_calls();
        kdv_hook_clear_failures();
    }
    void TearDown() override {
        // Must happen before the fixture is destroyed, since the registered pointer leads to
        // adder_, a member of it.
        kdv_unregister_driver("ADDER");
        kdv_hook_clear_failures();
    }
    // Opening is an ordinary one-argument call on the generic handle, with the address of the name
    // passed as an integer. The answer is a positive handle or an error code, handed on as it is.
    int32_t open(const char* name) {
        return rovo_kdv_qhi4(0, ROVO_KDV_GENERIC_HANDLE, ROVO_KDV_METHOD_OPEN,
                             reinterpret_cast<rovo_kdv_arg>(name));
    }
    Adder adder_;
};

TEST_F(KdvTest, OpenInvokeAndCloseByHandle) {
    const int32_t h1 = open("ADDER");
    const int32_t h2 = open("ADDER");
    ASSERT_GT(h1, 0);
    ASSERT_GT(h2, 0);
    EXPECT_NE(h1, h2);
    EXPECT_NE(h1, ROVO_KDV_GENERIC_HANDLE);
    EXPECT_EQ(kdv_hook_handle_driver(h1), "ADDER");

    // The number in the call name counts word, handle and method too: qhi6 carries three
    // arguments, qhi10 seven.
    EXPECT_EQ(rovo_kdv_qhi3(0, h1, 300), 300);
    EXPECT_EQ(rovo_kdv_qhi6(0, h1, 300, 1, 2, 3), 306);
    EXPECT_EQ(rovo_kdv_qhi8(8, h1, 300, 1, 1, 1, 1, 1), 305);
    EXPECT_EQ(rovo_kdv_qhi9(16, h1, 300, 1, 1, 1, 1, 1, 1), 306);
    EXPECT_EQ(rovo_kdv_qhi10(16, h2, 300, 1, 1, 1, 1, 1, 1, 1), 307);

    const auto calls = kdv_hook_calls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].name, "ADDER");
    EXPECT_EQ(calls[0].result, h1);
    // Two opens fill entries 0 and 1, qhi3 and qhi6 entries 2 and 3, so entry 4 is the qhi8 call
    // with its five arguments.
    EXPECT_EQ(calls[4].word, 8u);
    EXPECT_EQ(calls[4].handle, h1);
    EXPECT_EQ(calls[4].method, 300u);
    EXPECT_EQ(calls[4].nargs, 5);
    EXPECT_EQ(calls[4].driver, "ADDER");
    EXPECT_EQ(kdv_hook_count("ADDER", 300), 5u);

    EXPECT_EQ(rovo_kdv_close(h1), 0);
    EXPECT_EQ(adder_.closes, 1);
    EXPECT_EQ(rovo_kdv_qhi3(0, h1, 300), KDV_ERR_BADHANDLE);
    EXPECT_EQ(rovo_kdv_close(h1), KDV_ERR_BADHANDLE);
    EXPECT_EQ(rovo_kdv_close(h2), 0);
}

// Up to three arguments go with word 0, four and five with 8, six and seven with 16. A mismatch
// gives the error instead of the driver's sum: method 1 with zeros as arguments would otherwise
// answer 1, as the matching row does.
TEST_F(KdvTest, FirstWordMustMatchTheArgumentCount) {
    const int32_t h = open("ADDER");
    struct Case {
        int32_t got, want;
    } cases[] = {
        {rovo_kdv_qhi6(8, h, 1, 0, 0, 0), KDV_ERR_BADWORD},     // 3 args want 0
        {rovo_kdv_qhi7(0, h, 1, 0, 0, 0, 0), KDV_ERR_BADWORD},  // 4 args want 8
        {rovo_kdv_qhi7(8, h, 1, 0, 0, 0, 0), 1},
        {rovo_kdv_qhi9(8, h, 1, 0, 0, 0, 0, 0, 0), KDV_ERR_BADWORD},  // 6 args want 16
        {rovo_kdv_qhi10(8, h, 1, 0, 0, 0, 0, 0, 0, 0), KDV_ERR_BADWORD},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    rovo_kdv_close(h);
}

TEST_F(KdvTest, InjectedFailuresAndUnknownNames) {
    const int32_t h = open("ADDER");
    // Arms two failures: the next two calls of method 300 answer -7, the third reaches the driver
    // again.
    kdv_hook_fail_method("ADDER", 300, -7, 2);
    EXPECT_EQ(rovo_kdv_qhi3(0, h, 300), -7);
    EXPECT_EQ(rovo_kdv_qhi3(0, h, 300), -7);
    EXPECT_EQ(rovo_kdv_qhi3(0, h, 300), 300);
    EXPECT_EQ(rovo_kdv_qhi3(0, h, 301), 301);

    kdv_hook_fail_open("ADDER", -5, 1);
    EXPECT_EQ(open("ADDER"), -5);
    EXPECT_GT(open("ADDER"), 0);
    EXPECT_EQ(open("NO_SUCH_DRIVER"), KDV_ERR_NODRIVER);
    EXPECT_EQ(rovo_kdv_qhi3(0, 12345, 300), KDV_ERR_BADHANDLE);
    // The generic handle exists but takes just its own methods; an unknown one such as 77 is
    // answered like a bad handle.
    EXPECT_EQ(rovo_kdv_qhi3(0, ROVO_KDV_GENERIC_HANDLE, 77), KDV_ERR_BADHANDLE);
    rovo_kdv_close(h);
}

TEST_F(KdvTest, RestartRequestIsRecordedNotCarriedOut) {
    EXPECT_EQ(MM_ErrTriggerPDRestart(), 0);
    const auto calls = kdv_hook_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].word, 0u);
    EXPECT_EQ(calls[0].handle, ROVO_KDV_GENERIC_HANDLE);
    EXPECT_EQ(calls[0].method, 39u);
    EXPECT_EQ(calls[0].nargs, 1);
    EXPECT_EQ(calls[0].args[0], 0u);
    // The call's answer is passed on unchanged.
    kdv_hook_fail_method("", ROVO_KDV_METHOD_RESTART, 14, 1);
    EXPECT_EQ(MM_ErrTriggerPDRestart(), 14);
    EXPECT_EQ(kdv_hook_count("", ROVO_KDV_METHOD_RESTART), 2u);
}

TEST(RovoSignal, DestroyReleasesABlockedWaiter) {
    rovo_signal s{};
    ASSERT_EQ(rovo_signal_init(&s), 0);
    rovo_signal copy = s;  // the waiter keeps its own view of the object
    auto waiter = std::async(std::launch::async, [&copy] {
        uint32_t pending = 0;
        return rovo_signal_wait_cancellable(&copy, 0x1, &pending);
    });
    // Without this wait the destroy could run before the other thread sleeps, and the release of a
    // blocked waiter would go untested. It counts waiters through s although the thread waits on
    // the copy, so both refer to the same signal.
    rovo_hook_signal_await_waiters(&s, 1);
    EXPECT_EQ(rovo_signal_destroy(&s), 0);
    EXPECT_EQ(waiter.get(), ROVO_SIGNAL_WAIT_CANCELLED);
    EXPECT_EQ(rovo_signal_destroy(&s), -1);
}

TEST(RovoClock, VirtualClockMovesOnlyWhenAdvanced) {
    rovo_hook_clock_virtual(true, 1000);
    EXPECT_EQ(rovo_sysclock_get_hw_ticks(), 1000u);
    rovo_hook_clock_advance(ROVO_HW_TICKS_PER_SEC);
    EXPECT_EQ(rovo_sysclock_get_hw_ticks(), 1000u + ROVO_HW_TICKS_PER_SEC);
    // 5 seconds at 19200000 ticks each are 96000000 ticks, which the microsecond clock must give
    // as 5000000.
    rovo_hook_clock_set(19200000ull * 5);
    EXPECT_EQ(DAK_perf_get_time_us(), 5000000u);
    // Back to the real clock, as the setting would outlast this test. Two reads may fall on one
    // tick, hence the greater-or-equal below.
    rovo_hook_clock_virtual(false);
    const uint64_t a = rovo_sysclock_get_hw_ticks();
    EXPECT_GE(rovo_sysclock_get_hw_ticks(), a);
}

TEST(RovoRegion, RegionsAreZeroedPageAlignedAndBounded) {
    rovo_mem_region r{};
    void* v = nullptr;
    ASSERT_EQ(rovo_mem_region_create("pool", 4096, 7, &r, &v), 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 4096, 0u);
    const unsigned char* b = static_cast<const unsigned char*>(v);
    EXPECT_TRUE(std::all_of(b, b + 4096, [](unsigned char c) { return c == 0; }));
    EXPECT_TRUE(rovo_hook_region_contains(v, 4096));
    // 4000 + 96 ends exactly at 4096, while 97 runs one byte past. A range counts as inside when
    // the whole of it is, so one that starts a byte early fails too.
    EXPECT_TRUE(rovo_hook_region_contains(b + 4000, 96));
    EXPECT_FALSE(rovo_hook_region_contains(b + 4000, 97));
    EXPECT_FALSE(rovo_hook_region_contains(b - 1, 2));
    EXPECT_EQ(rovo_mem_region_delete(r), 0);
    EXPECT_FALSE(rovo_hook_region_contains(v, 1));
    EXPECT_EQ(rovo_mem_region_delete(r), -1);

    rovo_hook_fail(ROVO_FAIL_REGION_CREATE, 1, 9);
    EXPECT_EQ(rovo_mem_region_create("pool", 4096, 7, &r, &v), 9);
}

TEST(DakLog, LinesAreCapturedWithLevelFileAndLine) {
    dak_hook_log_clear();
    dak_log(2, "touch/fwk/x.cpp", 42, "[FWK] : %s : %d", "value", 7);
    std::string big(5000, 'z');
    dak_log(0, "y.cpp", 1, "%s", big.c_str());  // bounded, not overrun
    const auto lines = dak_hook_log_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].file, "touch/fwk/x.cpp");
    EXPECT_EQ(lines[0].line, 42);
    EXPECT_EQ(lines[0].text, "[FWK] : value : 7");
    EXPECT_LT(lines[1].text.size(), big.size());
    EXPECT_EQ(dak_hook_log_count("value", 2), 1u);
    EXPECT_EQ(dak_hook_log_count("value", 3), 0u);
}

TEST(DakLog, CaptureOffKeepsNoLineButTheListenerSeesEach) {
    dak_hook_log_clear();
    int heard = 0;
    dak_hook_log_set_listener([](void* n, int, const char*) { ++*static_cast<int*>(n); }, &heard);
    dak_hook_log_set_capture(false);
    dak_log(2, "a.cpp", 1, "[AUE] : dropped %d", 1);
    dak_hook_log_set_capture(true);
    dak_log(2, "a.cpp", 2, "[AUE] : kept %d", 2);
    // heard is a local, so the listener must be gone before the test returns and its address
    // becomes stale.
    dak_hook_log_set_listener(nullptr, nullptr);
    EXPECT_EQ(heard, 2);
    const auto lines = dak_hook_log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "[AUE] : kept 2");
}

TEST(DakPower, RequestsAreRecordedAndCanBeRefused) {
    dak_hook_power_clear();
    DAK_power_request_t req{};
    req.type = DAK_power_set_mips_bw;
    req.mips_bw.set_mips = true;
    req.mips_bw.mipsPerThread = 20;
    req.mips_bw.mipsTotal = 60;
    EXPECT_EQ(DAK_power_set(nullptr, &req), 0);
    dak_hook_power_refuse(3, 1);
    EXPECT_EQ(DAK_power_set(nullptr, &req), 3);
    EXPECT_EQ(DAK_power_set(nullptr, &req), 0);
    const auto calls = dak_hook_power_calls();
    // The refused request is recorded too, with its status; the refusal was armed for one call, so
    // the third one succeeds.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].request.mips_bw.mipsPerThread, 20u);
    EXPECT_EQ(calls[1].result, 3);
    EXPECT_EQ(DAK_power_set(nullptr, nullptr), -1);

    dak_hook_grow_clear();
    EXPECT_EQ(DAK_mem_set_grow_size(4096, 4096), 0);
    ASSERT_EQ(dak_hook_grow_sizes().size(), 1u);
    EXPECT_EQ(dak_hook_grow_sizes()[0].max_size, 4096u);
}

}  // namespace
