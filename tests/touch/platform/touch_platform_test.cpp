// The touch_* layer against the "TOUCH_DRIVER" stand-in: call contract,
// failure handling, platform open and close, clocks and time text.
#include <functional>
#include <optional>
#include <thread>

#include "osal/mm_memory.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

using PlatformDriver = PlatformTest;

struct Row {
    const char* name;
    std::function<eTouchAfeErr()> call;
    uint32_t method;
    uint32_t word;
    int nargs;
    std::vector<std::optional<rovo_kdv_arg>> args;  // scalar arguments to check
};

TEST_F(PlatformDriver, EachMethodCarriesItsNumberFirstWordAndArgumentOrder) {
    open_platform();
    const TouchPinCtrl pc{1, 2, 3, 4};
    // The row compares the argument with this array's address, so the layer must hand on the
    // caller's pointer and not a copy of the text.
    static const char kTrace[] = "KYT_START_CMD_RECEIVED: ENTER; ID : %d";
    uint32_t major = 0, minor = 0, tick = 0, diff = 0, size = 0;
    int32_t fd = -1;
    // Starts at a value the line cannot have, so the 1 checked at the end must have come from the
    // driver.
    uint8_t level = 0xFF;
    uint8_t buf[4] = {1, 2, 3, 4};
    const auto none = std::nullopt;
    // The rows share one platform and run in order, and later ones build on earlier ones: the file
    // rows use the fd that file_open stores, and ztrc_send makes a call only after ztrc_register.
    // In this table calls with up to three arguments carry first word 0, those with four or five
    // carry 8. The irq2_wait row turns its expected result 2 into 0 so that it fits the common
    // status check.
    const std::vector<Row> rows = {
        {"version", [&] { return touch_platform_version(&major, &minor); }, 257, 0, 2, {}},
        {"gpio_config", [&] { return touch_gpio_config(7, pc); }, 264, 0, 2, {7}},
        {"gpio_set", [&] { return touch_gpio_set(7, pc, 1); }, 265, 0, 3, {7, none, 1}},
        {"gpio_get", [&] { return touch_gpio_get(kIrqGpio, pc, &level); }, 266, 0, 3, {kIrqGpio}},
        {"irq_open", [&] { return touch_irq_open(kIrqGpio, 2); }, 267, 0, 2, {kIrqGpio, 2}},
        {"irq_open_uimg",
         [&] { return touch_irq_open_uimg(kIrqGpio, 3); },
         267,
         0,
         2,
         {kIrqGpio, 3}},
        {"irq_enable", [&] { return touch_irq_enable(kIrqGpio); }, 269, 0, 1, {kIrqGpio}},
        {"irq_disable", [&] { return touch_irq_disable(kIrqGpio); }, 270, 0, 1, {kIrqGpio}},
        {"irq_close", [&] { return touch_irq_close(kIrqGpio); }, 268, 0, 1, {kIrqGpio}},
        {"irq_stop", [&] { return touch_irq_stop(); }, 302, 0, 0, {}},
        {"irq2_stop", [&] { return touch_irq2_stop(); }, 306, 0, 0, {}},
        {"irq2_wait",
         [&] { return static_cast<eTouchAfeErr>(touch_irq2_wait() != 2); },
         305,
         0,
         0,
         {}},
        {"timer_wait",
         [&] { return static_cast<eTouchAfeErr>(touch_timer_wait()); },
         307,
         0,
         0,
         {}},
        {"olx_open", [&] { return touch_olx_open(3, "touch_vdd"); }, 272, 0, 2, {3}},
        {"olx_set", [&] { return touch_olx_set(3, 2); }, 274, 0, 2, {3, 2}},
        {"olx_close", [&] { return touch_olx_close(3); }, 273, 0, 1, {3}},
        {"olx_open_uimage", [&] { return touch_olx_open_uimage(); }, 286, 0, 0, {}},
        {"vote_enter", [&] { return touch_vote_uimage_enter(); }, 287, 0, 0, {}},
        {"vote_exit", [&] { return touch_vote_uimage_exit(); }, 288, 0, 0, {}},
        {"uimage_exit", [&] { return touch_uimage_exit(); }, 304, 0, 0, {}},
        {"timer_open", [&] { return touch_timer_open(); }, 278, 0, 0, {}},
        {"set_timeout", [&] { return touch_set_timeout(1, 250, 0); }, 282, 0, 3, {1, 250, 0}},
        {"timer_start", [&] { return touch_timer_start(1); }, 280, 0, 1, {1}},
        {"timer_stop", [&] { return touch_timer_stop(1); }, 281, 0, 1, {1}},
        {"timer_close", [&] { return touch_timer_close(); }, 279, 0, 0, {}},
        {"ztrc_register", [&] { return touch_ztrc_tracer_register(); }, 275, 0, 0, {}},
        {"ztrc_send",
         [&] { return touch_ztrc_send_data(kTrace, 0); },
         277,
         0,
         2,
         {reinterpret_cast<rovo_kdv_arg>(kTrace), 0}},
        {"ztrc_unregister", [&] { return touch_ztrc_tracer_unregister(); }, 276, 0, 0, {}},
        {"get_time", [&] { return touch_get_time(&tick); }, 283, 0, 1, {}},
        {"get_timediff",
         [&] { return touch_get_timediff(&diff, 10, 19210, T_MSEC); },
         284,
         8,
         4,
         {none, 10, 19210, T_MSEC}},
        {"file_open",
         [&] { return touch_file_open("cal.bin", 1, &size, &fd); },
         308,
         8,
         4,
         {none, 1}},
        {"file_write",
         [&] { return touch_file_write(buf, 4, 0, 0, fd); },
         310,
         8,
         5,
         {none, 4, 0, 0}},
        {"file_read",
         [&] { return touch_file_read(buf, 4, 0, 0, fd); },
         309,
         8,
         5,
         {none, 4, 0, 0}},
        {"file_close", [&] { return touch_file_close(fd); }, 311, 0, 1, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Cleared before the call, so the size check proves that one touch_* call makes exactly
        // one driver call.
        kdv_hook_clear_calls();
        EXPECT_EQ(r.call(), RET_TS_PLATFORM_OK);
        const auto calls = calls_to(TOUCH_DRIVER_NAME);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].handle, touch_platform_handle());
        EXPECT_EQ(calls[0].method, r.method);
        EXPECT_EQ(calls[0].word, r.word);
        EXPECT_EQ(calls[0].nargs, r.nargs);
        for (size_t i = 0; i < r.args.size(); ++i)
            if (r.args[i]) {
                EXPECT_EQ(calls[0].args[i], *r.args[i]) << "argument " << i;
            }
    }
    // What reached the driver through the by-address arguments.
    EXPECT_EQ(major, 1u);
    uint8_t ctrl[4];
    ASSERT_TRUE(touch_drv_hook_gpio_pinctrl(7, ctrl));
    EXPECT_EQ(std::vector<uint8_t>(ctrl, ctrl + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(touch_drv_hook_gpio_state(7), 1);
    EXPECT_EQ(level, 1) << "interrupt line released reads high";
    // The row passed 10 and 19210, a difference of 19200 ticks.
    EXPECT_EQ(diff, 1u) << "19,200 ticks are one millisecond";
    ASSERT_EQ(touch_drv_hook_ztrc_lines().size(), 1u);
    EXPECT_EQ(touch_drv_hook_ztrc_lines()[0], "KYT_START_CMD_RECEIVED: ENTER; ID : 0");
    std::vector<uint8_t> file;
    ASSERT_TRUE(touch_drv_hook_file_get("cal.bin", &file));
    EXPECT_EQ(file, (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Trace texts reach the driver only between a tracer's registration and its
// unregistration or the platform's close, and then unchanged.
TEST_F(PlatformDriver, TraceTextsReachTheDriverOnlyWhileATracerListens) {
    open_platform();
    constexpr const char* kText = "KYT_AFEHAL_SPI_FRAMEREAD: ENTER; ID : %d";
    struct Step {
        const char* name;
        std::function<void()> before;
        bool listening;
    };
    // The steps form one history, not separate cases: each starts from the state the previous one
    // left. The last leaves a tracer registered, so the check after the close tests that closing
    // drops it.
    const Step steps[] = {
        {"opened", [] {}, false},
        {"registered", [] { ASSERT_EQ(touch_ztrc_tracer_register(), RET_TS_PLATFORM_OK); }, true},
        {"unregistered", [] { ASSERT_EQ(touch_ztrc_tracer_unregister(), RET_TS_PLATFORM_OK); },
         false},
        {"registered again", [] { ASSERT_EQ(touch_ztrc_tracer_register(), RET_TS_PLATFORM_OK); },
         true},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        st.before();
        touch_drv_hook_ztrc_clear();
        kdv_hook_clear_calls();
        EXPECT_EQ(touch_ztrc_listening(), st.listening);
        // OK in either state: a text that nobody listens to is dropped without an error, so a
        // caller cannot learn from the status whether it was delivered.
        EXPECT_EQ(touch_ztrc_send_data(kText, 42), RET_TS_PLATFORM_OK);
        EXPECT_EQ(calls_to(TOUCH_DRIVER_NAME).size(), st.listening ? 1u : 0u);
        EXPECT_EQ(touch_drv_hook_ztrc_lines(),
                  st.listening
                      ? std::vector<std::string>{"KYT_AFEHAL_SPI_FRAMEREAD: ENTER; ID : 42"}
                      : std::vector<std::string>{});
    }
    ASSERT_EQ(touch_platform_close(), RET_TS_PLATFORM_OK);
    EXPECT_FALSE(touch_ztrc_listening()) << "the registration goes with the handle";
}

TEST_F(PlatformDriver, OpenPassesTheCallersRecordAndKeepsACopy) {
    ASSERT_EQ(touch_platform_open(4, 2, &cfg_, sizeof cfg_), RET_TS_PLATFORM_OK);
    const auto calls = calls_to(TOUCH_DRIVER_NAME);
    ASSERT_FALSE(calls.empty());
    // The open request is the last call made by touch_platform_open(); calls before it are allowed
    // and not checked here.
    const KdvCall& open = calls.back();
    EXPECT_EQ(open.method, 258u);
    EXPECT_EQ(open.word, 8u);
    ASSERT_EQ(open.nargs, 4);
    EXPECT_EQ(open.args[0], 4u);
    EXPECT_EQ(open.args[1], 2u);
    // The driver gets the caller's own pointer, while the layer keeps a separate copy with equal
    // bytes. The record may therefore change or go away after the open without affecting
    // touch_platform_hw_cfg().
    EXPECT_EQ(open.args[2], reinterpret_cast<rovo_kdv_arg>(&cfg_));
    EXPECT_EQ(open.args[3], 572u);
    std::vector<uint8_t> seen;
    ASSERT_TRUE(touch_drv_hook_hw_cfg(&seen));
    ASSERT_EQ(seen.size(), 572u);
    EXPECT_EQ(memcmp(seen.data(), &cfg_, 572), 0);
    EXPECT_EQ(touch_drv_hook_state().reset_gpio, kResetGpio);

    ASSERT_NE(touch_platform_hw_cfg(), nullptr);
    EXPECT_NE(touch_platform_hw_cfg(), &cfg_);
    EXPECT_EQ(memcmp(touch_platform_hw_cfg(), &cfg_, 572), 0);

    sTouchDriverCtx* ts = touch_get_ctx();
    ASSERT_NE(ts, nullptr);
    EXPECT_NE(ts->island_mutex, nullptr);
    EXPECT_NE(ts->spi_mutex, nullptr);
    EXPECT_NE(ts->mIrqSignalQ, nullptr);
    EXPECT_TRUE(rovo_hook_region_contains(ts->pTxCmdMem, 4096));
    EXPECT_TRUE(rovo_hook_region_contains(ts->pRxRspMem, 4096));
    for (const RovoRegionInfo& r : rovo_hook_regions()) {
        // Other regions may exist in the process, and the pool and attribute checks apply to the
        // two SPI regions alone.
        if (r.vaddr != ts->pTxCmdMem && r.vaddr != ts->pRxRspMem) continue;
        EXPECT_EQ(r.pool, "DEFAULT_PHYSPOOL");
        EXPECT_EQ(r.attr, 7);
    }
}

// Finds the heap entry whose address is the context and compares its recorded size with the
// structure's. The found flag keeps the test from passing when the list has no such entry.
TEST_F(PlatformDriver, ContextIsAllocatedAtItsRealSize) {
    ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
    open_platform();
    const MM_Heap_List* list = MM_Memory_GetList();
    bool found = false;
    for (const MM_HeapType& h : list->sHeapType)
        if (h.pHeapPtr == touch_get_ctx()) {
            found = true;
            EXPECT_EQ(h.bytes, sizeof(sTouchDriverCtx));
        }
    EXPECT_TRUE(found);
}

TEST_F(PlatformDriver, RepeatedOpenReusesLocksAndRegionsAndCloseGivesThemBack) {
    const size_t regions_before = rovo_hook_region_count();
    open_platform();
    sTouchDriverCtx* ts = touch_get_ctx();
    // Both pointers are saved before the second open, since the context itself is reused and would
    // show new values in the same fields.
    void* const island = ts->island_mutex;
    uint8_t* const tx = ts->pTxCmdMem;
    ASSERT_EQ(touch_platform_open(4, 2, &cfg_, sizeof cfg_), RET_TS_PLATFORM_OK);
    EXPECT_EQ(touch_get_ctx(), ts);
    EXPECT_EQ(ts->island_mutex, island);
    EXPECT_EQ(ts->pTxCmdMem, tx);
    // Two regions in total after two opens; a second pair would make it four, and a single close
    // could leave some behind.
    EXPECT_EQ(rovo_hook_region_count(), regions_before + 2);

    // Saved before the close, which resets the stored handle to -1; the old number is needed to
    // ask whether the driver still knows it.
    const int32_t h = touch_platform_handle();
    EXPECT_EQ(touch_platform_close(), RET_TS_PLATFORM_OK);
    EXPECT_EQ(touch_get_ctx(), nullptr);
    EXPECT_EQ(touch_platform_hw_cfg(), nullptr);
    EXPECT_EQ(touch_platform_handle(), -1);
    EXPECT_EQ(kdv_hook_handle_driver(h), "");
    EXPECT_EQ(rovo_hook_region_count(), regions_before);

    // Closing again: nothing to close, still OK.
    dak_hook_log_clear();
    // With no open handle the close logs a line with result 0 but returns OK, so recovery code may
    // close without knowing how far an open got.
    EXPECT_EQ(touch_platform_close(), RET_TS_PLATFORM_OK);
    EXPECT_TRUE(logged("[DRV] : touch_platform_close() : KDV invoke method failed! 0"));

    // A new open makes new regions.
    open_platform();
    EXPECT_EQ(rovo_hook_region_count(), regions_before + 2);
}

TEST_F(PlatformDriver, OpenFailuresAreReportedWithTheirStatus) {
    struct Case {
        const char* name;
        std::function<void()> arm;
        eTouchAfeErr result;
        const char* message;
    };
    // The rows follow the open from the handle through the driver's open method to the lock and
    // the regions. In the last one the argument 2 picks the second region creation, so the
    // transmit region already exists when the receive region fails and has to be given back.
    const std::vector<Case> cases = {
        {"driver missing", [] { kdv_hook_fail_open(TOUCH_DRIVER_NAME, KDV_ERR_NODRIVER, 1); },
         RET_TS_PLATFORM_EOTHER,
         "[DRV] : touch_platform_open() : Cannot obtain touch driver's KDV handle!"},
        {"driver refuses", [] { kdv_hook_fail_method(TOUCH_DRIVER_NAME, 258, 1, 1); },
         RET_TS_PLATFORM_EOTHER,
         "[DRV] : touch_platform_open() : KDV invoke of PLATFORM_OPEN method failed!"},
        {"island lock", [] { rovo_hook_fail(ROVO_FAIL_MUTEX_INIT, 1); }, RET_TS_PLATFORM_ENOMEM,
         "[DRV] : [TouchAFE] Cannot create island_mutex"},
        {"tx region", [] { rovo_hook_fail(ROVO_FAIL_REGION_CREATE, 1); }, RET_TS_PLATFORM_ENOMEM,
         "[DRV] : [TouchAFE] pTxCmdMem rovo mem allocation Failed"},
        {"rx region", [] { rovo_hook_fail(ROVO_FAIL_REGION_CREATE, 2); }, RET_TS_PLATFORM_ENOMEM,
         "[DRV] : [TouchAFE] pRxRspMem rovo mem allocation Failed"},
    };
    const size_t regions_before = rovo_hook_region_count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dak_hook_log_clear();
        c.arm();
        EXPECT_EQ(touch_platform_open(4, 2, &cfg_, sizeof cfg_), c.result);
        EXPECT_TRUE(logged(c.message, 3));
        // Cleared before the clean-up, so a failure that did not fire cannot hit the close or the
        // next row.
        rovo_hook_fail_disarm_all();
        kdv_hook_clear_failures();
        // The caller's recovery closes the platform; nothing may leak.
        touch_platform_close();
        EXPECT_EQ(touch_get_ctx(), nullptr);
        EXPECT_EQ(rovo_hook_region_count(), regions_before);
    }
}

TEST_F(PlatformDriver, ShortRecordIsNotReadPastItsEnd) {
    // Only the first 36 bytes exist; the driver refuses the size.
    std::vector<uint8_t> small(36, 0xAB);
    EXPECT_EQ(touch_platform_open(4, 2, reinterpret_cast<TouchHwCfg*>(small.data()), small.size()),
              RET_TS_PLATFORM_EOTHER);
    ASSERT_NE(touch_platform_hw_cfg(), nullptr);
    const uint8_t* copy = reinterpret_cast<const uint8_t*>(touch_platform_hw_cfg());
    // The copy is kept even though the driver refused the open. Byte 35 is the last one given, and
    // from the given size on the copy reads as zero.
    EXPECT_EQ(copy[35], 0xAB);
    EXPECT_EQ(copy[36], 0);
}

TEST_F(PlatformDriver, FailingMethodLogsItsNumberAndGivesEOTHER) {
    open_platform();
    ASSERT_EQ(touch_irq_open(kIrqGpio, 2), RET_TS_PLATFORM_OK);
    struct Case {
        uint32_t method;
        std::function<eTouchAfeErr()> call;
    };
    uint32_t tick = 0;
    const std::vector<Case> cases = {
        {269, [] { return touch_irq_enable(kIrqGpio); }},
        {274, [] { return touch_olx_set(1, 2); }},
        {282, [] { return touch_set_timeout(0, 100, 1); }},
        {283, [&] { return touch_get_time(&tick); }},
        {287, [] { return touch_vote_uimage_enter(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        dak_hook_log_clear();
        // Each failure covers one call. That is why the vote after the loop succeeds, although the
        // last row made the same method fail.
        kdv_hook_fail_method(TOUCH_DRIVER_NAME, c.method, 1, 1);
        EXPECT_EQ(c.call(), RET_TS_PLATFORM_EOTHER);
        EXPECT_TRUE(logged(("KDV invoke " + std::to_string(c.method) + " failed!").c_str(), 3));
    }
    // The flag follows the driver's answer: it stays 0 after the refused vote, turns 1 after an
    // accepted one and returns to 0 on exit.
    EXPECT_EQ(touch_get_ctx()->bVotedIslandMode, 0) << "a refused vote is not recorded as held";
    EXPECT_EQ(touch_vote_uimage_enter(), RET_TS_PLATFORM_OK);
    EXPECT_EQ(touch_get_ctx()->bVotedIslandMode, 1);
    EXPECT_EQ(touch_vote_uimage_exit(), RET_TS_PLATFORM_OK);
    EXPECT_EQ(touch_get_ctx()->bVotedIslandMode, 0);
}

TEST_F(PlatformDriver, FileOpenMapsMissingFileToENOENT) {
    open_platform();
    uint32_t size = 0;
    int32_t fd = -1;
    // No failure is armed here: the driver itself answers 5 for a file it does not have, and this
    // result becomes ENOENT. The armed result 3 below falls under the general EOTHER, and the log
    // keeps the driver's number in both cases.
    EXPECT_EQ(touch_file_open("absent", 0, &size, &fd), RET_TS_PLATFORM_ENOENT);
    EXPECT_TRUE(logged("[DRV] : touch_file_open() : KDV invoke method failed! 5", 3));
    kdv_hook_fail_method(TOUCH_DRIVER_NAME, 308, 3, 1);
    EXPECT_EQ(touch_file_open("absent", 1, &size, &fd), RET_TS_PLATFORM_EOTHER);
    EXPECT_TRUE(logged("[DRV] : touch_file_open() : KDV invoke method failed! 3", 3));
}

TEST_F(PlatformDriver, VersionOpensTheHandleOnFirstNeed) {
    ASSERT_EQ(touch_platform_handle(), -1);
    touch_drv_hook_set_version(3, 7);
    uint32_t major = 0, minor = 0;
    EXPECT_EQ(touch_platform_version(&major, &minor), RET_TS_PLATFORM_OK);
    EXPECT_EQ(major, 3u);
    EXPECT_EQ(minor, 7u);
    EXPECT_GT(touch_platform_handle(), 0);
    EXPECT_EQ(kdv_hook_handle_driver(touch_platform_handle()), TOUCH_DRIVER_NAME);
    // The version query opened a handle without a platform open, and the close must release it.
    // Without this step the armed open failure below would not be met, since the handle would
    // still be there.
    EXPECT_EQ(touch_platform_close(), RET_TS_PLATFORM_OK);

    kdv_hook_fail_open(TOUCH_DRIVER_NAME, KDV_ERR_NODRIVER, 1);
    EXPECT_EQ(touch_platform_version(&major, &minor), RET_TS_PLATFORM_EOTHER);
    EXPECT_TRUE(
        logged("[DRV] : touch_platform_version() : Cannot obtain touch driver's KDV handle!", 3));
    // The open failure was used up by the query before, so this one gets its handle and fails at
    // the method call; the two log texts tell the stages apart.
    kdv_hook_fail_method(TOUCH_DRIVER_NAME, 257, 1, 1);
    EXPECT_EQ(touch_platform_version(&major, &minor), RET_TS_PLATFORM_EOTHER);
    EXPECT_TRUE(logged(
        "[DRV] : touch_platform_version() : KDV invoke of PLATFORM_GET_VERSION method failed!", 3));
}

// 96 ticks are 5 microseconds, so the result is d * 5 / 96, rounded down: 95 ticks give 475 / 96 =
// 4.
TEST(PlatformClock, TickDifferencesConvertToMicroseconds) {
    struct Case {
        uint64_t start, end, us;
    };
    // For 2^62 ticks the product with 5 exceeds 64 bits, so the division comes first and the
    // remainder of d / 96 is lost. UINT64_MAX / 5 is the largest difference whose product still
    // fits, and there the exact order, multiply then divide, is expected.
    const uint64_t big = 1ull << 62;
    const Case cases[] = {
        {0, 96, 5},
        {1000, 1096, 5},
        {0, 19200000, 1000000},
        {0, 95, 4},
        {0, big, big / 96 * 5},  // d * 5 would overflow: divide first
        {0, UINT64_MAX / 5, (UINT64_MAX / 5) * 5 / 96},
    };
    for (const Case& c : cases) EXPECT_EQ(touch_get_timediff_us(c.start, c.end), c.us) << c.end;
}

TEST_F(PlatformDriver, MicrosecondsSinceOpenFollowTheClockWithoutDoubleCounting) {
    // Set before the open, so that the open takes 1000000 as its starting tick.
    rovo_hook_clock_virtual(true, 1000000);
    open_platform();
    EXPECT_EQ(touch_get_time_since_init_us(), 0u);
    rovo_hook_clock_advance(19200);
    // Concurrent and repeated readers see the same distance from the open.
    std::vector<uint64_t> seen(4);
    std::vector<std::thread> readers;
    // The vector has its full size before the threads start, so their references stay valid and
    // each writes its own element. A reader that added elapsed time to a shared total would give
    // the others more than 1000.
    for (auto& s : seen) readers.emplace_back([&s] { s = touch_get_time_since_init_us(); });
    for (auto& t : readers) t.join();
    for (uint64_t s : seen) EXPECT_EQ(s, 1000u);
    EXPECT_EQ(touch_get_time_since_init_us(), 1000u);
    // 96 ticks add 5 microseconds to the 1000 from 19200 ticks. The raw tick below still counts
    // from the clock's own zero and not from the open.
    rovo_hook_clock_advance(96);
    EXPECT_EQ(touch_get_time_since_init_us(), 1005u);
    EXPECT_EQ(touch_get_timetick(), 1000000u + 19200 + 96);
}

TEST(PlatformTime, EpochTimeFormatsAsUtcText) {
    dak_hook_log_clear();
    char text[64];
    size_t written = 99;
    EXPECT_EQ(touch_convert_epoch_time(text, sizeof text, &written, 0), RET_TS_PLATFORM_OK);
    EXPECT_STREQ(text, "1970-01-01 00:00:00 (UTC)");
    // The length leaves out the terminating zero: 10 for the date, 8 for the time, 5 for the zone
    // and 2 spaces.
    EXPECT_EQ(written, 25u);
    EXPECT_TRUE(logged("[DRV] : [TouchAFE] Time = 1970-01-01 00:00:00 (UTC)", 2));

    EXPECT_EQ(touch_convert_epoch_time(text, sizeof text, &written, 1700000000),
              RET_TS_PLATFORM_OK);
    EXPECT_STREQ(text, "2023-11-14 22:13:20 (UTC)");

    // A marker value: after a null text pointer the count must still be 7, so it is not touched on
    // that path.
    written = 7;
    EXPECT_EQ(touch_convert_epoch_time(nullptr, 10, &written, 0), RET_TS_PLATFORM_EOTHER);
    EXPECT_EQ(touch_convert_epoch_time(text, sizeof text, nullptr, 0), RET_TS_PLATFORM_EOTHER);
    EXPECT_EQ(dak_hook_log_count("[DRV] : [TouchAFE] NULL pointer received", 3), 2u);
    EXPECT_EQ(written, 7u);

    // Too small a buffer: nothing is written beyond it.
    char small[8];
    memset(small, 'x', sizeof small);
    // The text needs 26 bytes with its end mark and the buffer has 8. The call still returns OK,
    // so a caller has to look at the count of 0 or the empty text to notice that nothing fitted.
    EXPECT_EQ(touch_convert_epoch_time(small, sizeof small, &written, 0), RET_TS_PLATFORM_OK);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(small[0], '\0');
}

}  // namespace
}  // namespace platform_test
