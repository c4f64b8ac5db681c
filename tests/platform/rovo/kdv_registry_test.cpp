// The Kdv invocation core: every call recorded once, in order, the last ones
// kept; a call still running shows as not done; failures fire only where set.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "rovo/kdv_registry.h"

namespace {

constexpr const char* kName = "TEST_ECHO";
constexpr uint32_t kEcho = 7;   // answers its argument
constexpr uint32_t kBlock = 8;  // blocks until released

std::atomic<bool> g_blocked{false}, g_release{false};

// The first argument comes back narrowed to int32_t, and a call without arguments gets -100, so a
// test can tell an answer from here from an injected one. A kBlock call raises g_blocked, spins
// until g_release is set, then answers 5.
int32_t echo_invoke(void*, int32_t, uint32_t method, const rovo_kdv_arg* args, int nargs) {
    if (method == kBlock) {
        g_blocked = true;
        while (!g_release) std::this_thread::yield();
        return 5;
    }
    return nargs > 0 ? static_cast<int32_t>(args[0]) : -100;
}

class KdvRegistry : public ::testing::Test {
  protected:
    // The driver has to be registered before the open, which finds it by name. The open is itself
    // a recorded call, so the log is cleared after it and a test's counts start from zero.
    void SetUp() override {
        const KdvDriverOps ops{
            .invoke = echo_invoke, .close = nullptr, .self = nullptr, .open = nullptr};
        ASSERT_EQ(kdv_register_driver(kName, &ops), 0);
        handle = rovo_kdv_qhi4(0, ROVO_KDV_GENERIC_HANDLE, ROVO_KDV_METHOD_OPEN,
                               reinterpret_cast<rovo_kdv_arg>(kName));
        ASSERT_GT(handle, 0);
        kdv_hook_clear_calls();
        kdv_hook_clear_failures();
    }
    void TearDown() override {
        rovo_kdv_close(handle);
        kdv_hook_clear_failures();
        kdv_unregister_driver(kName);
    }
    int32_t echo(rovo_kdv_arg v) { return rovo_kdv_qhi4(0, handle, kEcho, v); }
    int32_t handle = 0;
};

TEST_F(KdvRegistry, KeepsTheLastCallsInOrderWithTheirResults) {
    constexpr size_t kKept = 65536;
    constexpr size_t kMade = kKept + 1000;
    // 66536 calls are made, 1000 more than are kept, and each one answers its own index.
    for (size_t i = 0; i < kMade; ++i) ASSERT_EQ(echo(i), static_cast<int32_t>(i));
    const std::vector<KdvCall> calls = kdv_hook_calls();
    ASSERT_EQ(calls.size(), kKept);
    for (size_t i = 0; i < calls.size(); ++i) {
        const KdvCall& c = calls[i];
        // kMade - kKept is 1000, so the oldest kept record is the call with argument 1000 and the
        // last is 66535.
        ASSERT_EQ(c.args[0], kMade - kKept + i);
        ASSERT_TRUE(c.done);
        ASSERT_EQ(c.result, static_cast<int32_t>(c.args[0]));
        ASSERT_EQ(c.driver, kName);
        if (i > 0) {
            ASSERT_EQ(c.seq, calls[i - 1].seq + 1);
        }
    }
    EXPECT_EQ(kdv_hook_count(kName, kEcho), kKept);
    kdv_hook_clear_calls();
    EXPECT_TRUE(kdv_hook_calls().empty());
    echo(3);
    EXPECT_EQ(kdv_hook_count(kName, kEcho), 1u);
}

TEST_F(KdvRegistry, ACallStillRunningIsRecordedAsNotDone) {
    // Both flags are globals that outlive a test, so they are reset before the thread starts; a
    // g_release left true would let the call through without blocking.
    g_blocked = false;
    g_release = false;
    int32_t answer = 0;
    std::thread t([&] { answer = rovo_kdv_qhi3(0, handle, kBlock); });
    while (!g_blocked) std::this_thread::yield();
    // g_blocked is raised inside the driver, so by now the call is surely under way and its record
    // can be read.
    auto calls = kdv_hook_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].done);
    EXPECT_EQ(calls[0].result, 0);
    // Calls made meanwhile are recorded behind it.
    EXPECT_EQ(echo(9), 9);
    // The release must come before the join, since the thread cannot end while the driver spins.
    g_release = true;
    t.join();
    EXPECT_EQ(answer, 5);
    calls = kdv_hook_calls();
    ASSERT_EQ(calls.size(), 2u);
    // The blocked call finished after echo(9) but still sits at index 0: records are ordered by
    // when a call starts, and the result is filled in later.
    EXPECT_TRUE(calls[0].done);
    EXPECT_EQ(calls[0].result, 5);
    EXPECT_EQ(calls[1].result, 9);
}

TEST_F(KdvRegistry, FailuresFireOnlyForTheirDriverAndMethod) {
    kdv_hook_fail_method(kName, kEcho, -42, 2);
    kdv_hook_fail_method("OTHER", kEcho, -43, -1);
    EXPECT_EQ(echo(1), -42);
    // With no arguments the driver gives -100. This call does not use up one of the two failures
    // set for kEcho, so echo(2) still gets -42.
    EXPECT_EQ(rovo_kdv_qhi3(0, handle, kBlock + 1), -100) << "another method reaches the driver";
    EXPECT_EQ(echo(2), -42);
    EXPECT_EQ(echo(3), 3) << "two uses, then the driver answers again";
    kdv_hook_fail_open(kName, -7, 1);
    EXPECT_EQ(rovo_kdv_qhi4(0, ROVO_KDV_GENERIC_HANDLE, ROVO_KDV_METHOD_OPEN,
                            reinterpret_cast<rovo_kdv_arg>(kName)),
              -7);
    const auto calls = kdv_hook_calls();
    // Three echoes and the kBlock + 1 call make four, and the refused open is the fifth. That last
    // record carries the requested name but an empty driver.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls.back().name, kName);
    EXPECT_EQ(calls.back().result, -7);
    EXPECT_EQ(calls.back().driver, "");
    // A handle of a driver that went away answers bad handle.
    kdv_unregister_driver(kName);
    EXPECT_EQ(echo(4), KDV_ERR_BADHANDLE);
    EXPECT_EQ(kdv_hook_handle_driver(handle), kName);
}

}  // namespace
