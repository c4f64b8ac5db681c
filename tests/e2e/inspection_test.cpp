// Inspections end to end: a command through the skeleton starts an item,
// the driver feeds it frames on its SPI thread and answers the command.
#include <atomic>
#include <cstring>
#include <string>

#include "e2e_fixture.h"
#include "hal/zrk_inspection.h"

namespace e2e {
namespace {

// A test item: runs args[0] frames, asks for every second one to be
// delivered, fails on frame args[1] when given.
struct Item {
    std::mutex mu;
    std::condition_variable cv;
    int frames = 0;
    int target = 0;
    int fail_at = 0;
    bool started = false;
} g_item;

void Print(zrk_inspection_context* c, const char* text) {
    const size_t n = strlen(text);
    if (c->output == nullptr || c->output_offset + n + 1 > c->output_size) return;
    memcpy(c->output + c->output_offset, text, n + 1);
    c->output_offset += static_cast<uint32_t>(n);
}

int ItemConfig(zrk_inspection_context* c, const int32_t* args, int nargs, char* out, int out_size) {
    c->output = out;
    c->output_size = static_cast<uint32_t>(out_size);
    if (nargs < 1 || args[0] < 1) {
        Print(c, "bad arguments\n");
        return 1;
    }
    std::lock_guard<std::mutex> g(g_item.mu);
    g_item.frames = 0;
    g_item.target = args[0];
    g_item.fail_at = nargs > 1 ? args[1] : 0;
    Print(c, "configured\n");
    return 0;
}

// Steps of the item run with the driver's command lock held, as the real
// items do when they program the controller.
int ItemInit(zrk_inspection_context*) {
    const int r = zrk20h.scan.start_scan(true);
    std::lock_guard<std::mutex> g(g_item.mu);
    g_item.started = true;
    g_item.cv.notify_all();
    return r;
}
int ItemRun(zrk_inspection_context*) {
    return 0;
}
int ItemProcess(zrk_inspection_context* c, int16_t* frame) {
    std::lock_guard<std::mutex> g(g_item.mu);
    ++g_item.frames;
    g_item.cv.notify_all();
    if (frame == nullptr || g_item.frames == g_item.fail_at) return 1;
    c->frame_complete = g_item.frames % 2 == 0;
    if (g_item.frames >= g_item.target) c->state = ZRK_INSPECTION_FINISHED;
    return 0;
}
int ItemComplete(zrk_inspection_context* c) {
    Print(c, "done\n");
    c->result = 7;
    return 0;
}

const zrk_inspection_item kItem = {ItemConfig,  ItemInit,     ItemRun,
                                   ItemProcess, ItemComplete, nullptr};

zrk_inspection_item* SelectTestItem(u16 id) {
    return id == 1 ? const_cast<zrk_inspection_item*>(&kItem) : nullptr;
}

class Inspection : public E2E {
  protected:
    void SetUp() override {
        E2E::SetUp();
        saved_ = zrk20h.test.select_inspection;
        zrk20h.test.select_inspection = SelectTestItem;
        std::lock_guard<std::mutex> g(g_item.mu);
        g_item.started = false;
        g_item.frames = 0;
    }
    void TearDown() override {
        E2E::TearDown();
        zrk20h.test.select_inspection = saved_;
    }

    struct Answer {
        int rpc = -1;
        int32_t result = -1;
        std::string text;
    };

    // Runs the noise-scan command on a host thread while this thread
    // completes one frame at a time until the command answers.
    Answer RunWithFrames(const std::vector<int32_t>& args) {
        Answer a;
        bool done = false;
        std::thread cmd([&] {
            Answer r;
            r.rpc = client_->SendCommand(h_, "noiseScan", args, 0, 4096, &r.result, &r.text);
            std::lock_guard<std::mutex> g(g_item.mu);
            a = r;
            done = true;
            g_item.cv.notify_all();
        });
        std::unique_lock<std::mutex> g(g_item.mu);
        EXPECT_TRUE(g_item.cv.wait_for(g, kGuard, [] { return g_item.started; }));
        // The item's last frame (its end or its failure): no frame after it.
        const int last = g_item.fail_at != 0 ? g_item.fail_at : g_item.target;
        while (!done && g_item.frames < last) {
            const int seen = g_item.frames;
            g.unlock();
            board_->model().step(sim(), 1);
            g.lock();
            EXPECT_TRUE(
                g_item.cv.wait_for(g, kGuard, [&] { return g_item.frames > seen || done; }));
            // One frame per interrupt: the next only when this one is handled.
            g.unlock();
            EXPECT_TRUE(AwaitDriverIdle());
            g.lock();
        }
        EXPECT_TRUE(g_item.cv.wait_for(g, kGuard, [&] { return done; }));
        g.unlock();
        cmd.join();
        return a;
    }

    zrk_inspection_item* (*saved_)(u16) = nullptr;
};

TEST_F(Inspection, ItemRunsFrameByFrameAndFramesFlowAfter) {
    Open();
    Start();
    StepFrame();
    const size_t before = Records();
    const Answer a = RunWithFrames({4});
    EXPECT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, 7);
    EXPECT_EQ(a.text, "configured\ndone\n");
    EXPECT_EQ(g_item.frames, 4);
    EXPECT_EQ(pAfeCtx->Testing, 0);
    // Frames 2 and 4 went to the framework as test data.
    ASSERT_TRUE(WaitFor([&] { return Records() >= before + 2; }));
    for (size_t i = before; i < Records(); ++i)
        EXPECT_EQ(Record(i).type_of_afe_data, AFE_HAL_TEST_DATA) << i;
    EXPECT_EQ(Records(), before + 2);
    // The scan is back and ordinary frames come again.
    EXPECT_EQ(board_->model().mode(), sim::Zrk20hScanModel::Mode::kFreeRun);
    const afe_hal_frame_data r = StepFrame();
    EXPECT_EQ(r.type_of_afe_data, AFE_HAL_FRAME_DATA);
}

TEST_F(Inspection, FailingItemAnswersEioAndFramesFlowAgain) {
    Open();
    Start();
    const Answer a = RunWithFrames({5, 3});
    EXPECT_EQ(a.rpc, 0);
    EXPECT_EQ(a.result, AFE_HAL_EIO);
    EXPECT_EQ(g_item.frames, 3);
    EXPECT_GE(dak_hook_log_count("[HAL] : [TouchAFE] test callback failed"), 1u);
    const afe_hal_frame_data r = StepFrame();
    EXPECT_EQ(r.type_of_afe_data, AFE_HAL_FRAME_DATA);
}

TEST_F(Inspection, RefusedArgumentsAndUnknownItems) {
    Open();
    Start();
    int32_t result = -1;
    std::string text;
    // The item rejects its arguments: EINVAL with what it wrote.
    ASSERT_EQ(client_->SendCommand(h_, "noiseScan", {0}, 0, 4096, &result, &text), 0);
    EXPECT_EQ(result, AFE_HAL_EINVAL);
    EXPECT_EQ(text, "bad arguments\n");
    // No item behind the id: EINVAL, the scan restored.
    ASSERT_EQ(client_->SendCommand(h_, "runAFETest", {9}, 255, 4096, &result, &text), 0);
    EXPECT_EQ(result, AFE_HAL_EINVAL);
    EXPECT_EQ(board_->model().mode(), sim::Zrk20hScanModel::Mode::kFreeRun);
    EXPECT_EQ(StepFrame().type_of_afe_data, AFE_HAL_FRAME_DATA);
}

// Only one inspection at a time: a second one while the first waits is
// refused and leaves the first undisturbed.
TEST_F(Inspection, SecondInspectionIsRefused) {
    Open();
    Start();
    Answer a;
    std::thread cmd(
        [&] { a.rpc = client_->SendCommand(h_, "noiseScan", {2}, 0, 4096, &a.result, &a.text); });
    {
        std::unique_lock<std::mutex> g(g_item.mu);
        ASSERT_TRUE(g_item.cv.wait_for(g, kGuard, [] { return g_item.started; }));
    }
    int32_t result = -1;
    uint32_t used = 0;
    char out[64] = {};
    const int32_t args[] = {2};
    EXPECT_EQ(afe_hal_test(&result, 1, args, 1, out, sizeof out, &used), AFE_HAL_ESTATE);
    EXPECT_EQ(result, -1);
    for (int i = 0; i < 2; ++i) {
        int seen;
        {
            std::lock_guard<std::mutex> g(g_item.mu);
            seen = g_item.frames;
        }
        board_->model().step(sim(), 1);
        std::unique_lock<std::mutex> g(g_item.mu);
        ASSERT_TRUE(g_item.cv.wait_for(g, kGuard, [&] { return g_item.frames > seen; }));
        g.unlock();
        ASSERT_TRUE(AwaitDriverIdle());
    }
    cmd.join();
    EXPECT_EQ(a.result, 7);
}

TEST_F(Inspection, ChipNameAndSerialAreSetOnceAndBounded) {
    Open();
    auto words = [](const std::string& s) {
        std::vector<int32_t> v;
        for (char ch : s)
            v.push_back(static_cast<unsigned char>(ch) | 0x100);  // only the low byte counts
        return v;
    };
    int32_t result = -1;
    uint32_t used = 0;
    const std::string name63(63, 'n');
    const std::vector<int32_t> too_long = words(std::string(64, 's'));
    EXPECT_EQ(
        afe_hal_test(&result, AFE_HAL_TEST_CHIP_SERIAL, too_long.data(), 64, nullptr, 0, &used),
        AFE_HAL_EINVAL);
    EXPECT_EQ(pAfeCtx->wrvSerial[0], '\0');
    const std::vector<int32_t> n = words(name63);
    EXPECT_EQ(afe_hal_test(&result, AFE_HAL_TEST_CHIP_NAME, n.data(), 63, nullptr, 0, &used),
              AFE_HAL_OK);
    EXPECT_EQ(std::string(pAfeCtx->wrvName), name63);
    const std::vector<int32_t> s1 = words("SN-0001"), s2 = words("SN-0002");
    EXPECT_EQ(afe_hal_test(&result, AFE_HAL_TEST_CHIP_SERIAL, s1.data(), 7, nullptr, 0, &used),
              AFE_HAL_OK);
    EXPECT_EQ(afe_hal_test(&result, AFE_HAL_TEST_CHIP_SERIAL, s2.data(), 7, nullptr, 0, &used),
              AFE_HAL_EOTHER);
    EXPECT_STREQ(pAfeCtx->wrvSerial, "SN-0001");
    EXPECT_EQ(result, -1);  // the identity ids leave the result alone
}

}  // namespace
}  // namespace e2e
