// The simulator's short cuts keep what it answers: block reads of plain
// registers, the bounded access log, interrupt edges handed over outside the
// controller lock, frames made once per frame and reused while the scene
// stands still.
#include <gtest/gtest.h>

#include <thread>

#include "controller/panel_scene.h"
#include "bus_bytes.h"
#include "controller/sim_controller.h"
#include "controller/zrk20h_frames.h"
#include "controller/zrk20h_scan.h"

namespace {

using sim::SimController;
namespace z = sim::zrk20h;

using sim_bus::le;

using sim_bus::get16;

class SimFastPath : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_listener = chip.irq_listener();
        chip.reset_state();
    }
    void TearDown() override {
        chip.reset_state();
        chip.set_irq_listener(saved_listener);
    }
    std::vector<uint8_t> xfer(std::vector<uint8_t> tx) {
        std::vector<uint8_t> rx(tx.size(), 0xEE);
        chip.transfer(tx.data(), rx.data(), tx.size());
        return rx;
    }
    // A read of `count` words at `addr`, with room for a CRC word.
    std::vector<uint8_t> read(uint16_t addr, uint16_t count) {
        std::vector<uint16_t> tx{static_cast<uint16_t>(addr << 1 | 1), count};
        tx.resize(2u + count + 1u, 0);
        return xfer(le(tx));
    }
    SimController& chip = SimController::instance();
    // The touch-driver stand-in's listener, put back after each test.
    SimController::IrqListener saved_listener = nullptr;
};

// Answers every register through on_read: the reference for the block copy.
class EveryWordModel : public sim::SimModel {
  public:
    uint16_t on_read(SimController&, uint16_t, uint16_t stored) override {
        ++reads;
        return stored;
    }
    int reads = 0;
};

// The same registers, but it lets the bus copy them.
class PlainModel : public EveryWordModel {
  public:
    bool reads_hooked(uint16_t, size_t) override { return false; }
};

TEST_F(SimFastPath, BlockReadsAnswerWhatWordReadsAnswer) {
    struct Case {
        uint16_t addr, count;
        bool crc;
    };
    const Case cases[] = {{0x0400, 64, false},
                          {0x0400, 64, true},
                          {0x7FF0, 32, false},
                          {0x7FF0, 32, true},
                          {0x0000, 1, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "addr " << k.addr << " count " << k.count << " crc " << k.crc);
        for (uint32_t i = 0; i < k.count; ++i)
            chip.poke(static_cast<uint16_t>((k.addr + i) & sim::kAddressMask),
                      static_cast<uint16_t>(0x1000 + i * 7));
        chip.set_crc_mode(k.crc);
        auto every = std::make_shared<EveryWordModel>();
        chip.set_model(every);
        const auto by_word = read(k.addr, k.count);
        EXPECT_EQ(every->reads, k.count);
        auto plain = std::make_shared<PlainModel>();
        chip.set_model(plain);
        const auto by_block = read(k.addr, k.count);
        EXPECT_EQ(plain->reads, 0) << "a plain run is copied, not read word by word";
        EXPECT_EQ(by_block, by_word);
        EXPECT_EQ(get16(by_block, 4 + 2 * (k.count - 1u)),
                  static_cast<uint16_t>(0x1000 + (k.count - 1u) * 7));
        const auto log = chip.access_log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().words.size(), k.count);
        EXPECT_EQ(log.back().words.front(), 0x1000);
    }
}

TEST_F(SimFastPath, ModelRegistersInsideARunStillGoThroughTheModel) {
    auto m = sim::Zrk20hScanModel::attach(chip);
    m->set_id_warmup(0);
    // A run from below the product ID over it: the ID is answered by the model.
    const auto rx = read(z::kRegProductId - 2, 4);
    EXPECT_EQ(get16(rx, 4 + 2 * 2), z::kProductId);
    EXPECT_EQ(m->id_reads(), 1u);
    // A run of frame buffer words does not reach the ID counter.
    read(z::kDefaultBufferA, 100);
    EXPECT_EQ(m->id_reads(), 1u);
    // A run that wraps past 0x7FFF to 0 stays plain for the ZRK20H.
    EXPECT_FALSE(m->reads_hooked(0x7FF0, 0x20));
    EXPECT_TRUE(m->reads_hooked(0x5000, 0x1001));
}

TEST_F(SimFastPath, AccessLogKeepsTheLastTransactionsInOrder) {
    constexpr size_t kKept = 4096;
    for (uint16_t i = 0; i < kKept + 1000; ++i) xfer(le({static_cast<uint16_t>(i << 1), 1, i}));
    const auto log = chip.access_log();
    ASSERT_EQ(log.size(), kKept);
    EXPECT_EQ(log.front().addr, 1000);
    EXPECT_EQ(log.back().addr, kKept + 999);
    for (size_t i = 1; i < log.size(); ++i) ASSERT_EQ(log[i].addr, log[i - 1].addr + 1);
    EXPECT_EQ(chip.transaction_count(), kKept + 1000);
    chip.clear_access_log();
    xfer(le({0x10 << 1, 1, 5}));
    ASSERT_EQ(chip.access_log().size(), 1u);
    EXPECT_EQ(chip.access_log()[0].words, std::vector<uint16_t>{5});
}

std::vector<bool> g_edges;
bool g_peer_saw_level = false;

// Another thread must get the controller lock while the listener runs.
void probing_listener(bool asserted) {
    g_edges.push_back(asserted);
    std::thread peer([] { g_peer_saw_level = SimController::instance().irq_asserted(); });
    peer.join();
}

// Pulses the line from inside a transaction, as a chip does.
class PulseModel : public sim::SimModel {
  public:
    void on_transaction_end(SimController& c, bool, uint16_t, uint16_t) override {
        c.assert_irq();
        c.release_irq();
        c.assert_irq();
    }
};

TEST_F(SimFastPath, EdgesReachTheListenerInOrderOutsideTheLock) {
    g_edges.clear();
    chip.set_irq_listener(probing_listener);
    chip.set_model(std::make_shared<PulseModel>());
    xfer(le({0x20 << 1, 1, 1}));
    // All three, in order, before the transfer returned.
    EXPECT_EQ(g_edges, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(g_peer_saw_level);
    chip.release_irq();
    EXPECT_EQ(g_edges.back(), false);
    EXPECT_EQ(g_edges.size(), 4u);
}

class FramesFastPath : public SimFastPath {
  protected:
    static constexpr uint16_t kRows = 6, kCols = 5;
    void SetUp() override {
        SimFastPath::SetUp();
        scan = sim::Zrk20hScanModel::attach(chip);
        scene = std::make_shared<sim::PanelScene>(kRows, kCols, 3);
        frames = sim::Zrk20hFrames::attach(scan, scene, sim::Zrk20hWiring::straight(kCols), chip);
        // m drive rows and one self row over kCols sense lines; free-running.
        xfer(le({z::kRegFrameControl << 1, 1, static_cast<uint16_t>(kRows | 1u << 6)}));
        xfer(le({z::kRegYcfg0 << 1, 1, (1u << kCols) - 1}));
        xfer(le({z::kRegScanCommand << 1, 1, z::kScanFreeRun}));
    }
    // Completes a frame; answers its words and what encoding a fresh render
    // of the scene at the frame's time gives.
    std::pair<std::vector<uint16_t>, std::vector<uint16_t>> frame() {
        const uint32_t n = scan->frames();
        EXPECT_EQ(scan->step(chip, 1), 1u);
        const uint16_t base = (chip.peek(z::kRegStatus) & z::kStatusLastBufA) != 0
                                  ? z::kDefaultBufferA
                                  : z::kDefaultBufferB;
        std::vector<uint16_t> got(scan->frame_words(chip));
        chip.peek_block(base, got.data(), got.size());
        return {got, frames->encode(scene->render(frames->frame_time_us(n)))};
    }
    std::shared_ptr<sim::Zrk20hScanModel> scan;
    std::shared_ptr<sim::PanelScene> scene;
    std::shared_ptr<sim::Zrk20hFrames> frames;
};

TEST_F(FramesFastPath, EveryFrameIsTheSceneAtItsTime) {
    struct Case {
        const char* what;
        bool moving;
        double noise;
    };
    const Case cases[] = {{"still", false, 0}, {"moving contact", true, 0}, {"noisy", false, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        scene->clear_contacts();
        scene->set_noise(0);
        sim::Contact c;
        c.path = {{0, 1.0, 1.0}};
        if (k.moving) c.path.push_back({400000, 4.0, 3.0});
        scene->add_contact(c);
        std::vector<uint16_t> previous;
        for (int i = 0; i < 6; ++i) {
            if (k.noise > 0) {
                // The reference render draws noise too: compare two frames instead.
                scene->set_noise(k.noise);
                const auto a = frame().first;
                const auto b = frame().first;
                EXPECT_NE(a, b) << "noise is drawn afresh for every frame";
                break;
            }
            const auto [got, want] = frame();
            EXPECT_EQ(got, want) << "frame " << i;
            if (!previous.empty()) {
                if (k.moving) {
                    EXPECT_NE(got, previous) << "a moving contact changes the frame";
                } else {
                    EXPECT_EQ(got, previous);
                }
            }
            previous = got;
        }
    }
}

TEST_F(FramesFastPath, AChangeOfSceneOrRegistersReachesTheNextFrame) {
    const auto before = frame();
    EXPECT_EQ(before.first, before.second);
    EXPECT_EQ(frame().first, before.first) << "a still scene gives the same frame";
    scene->set_baseline(2500, 0);
    const auto changed = frame();
    EXPECT_EQ(changed.first, changed.second);
    EXPECT_NE(changed.first, before.first);
    sim::Contact c;
    c.path = {{0, 2.0, 2.0}};
    scene->add_contact(c);
    const auto touched = frame();
    EXPECT_EQ(touched.first, touched.second);
    EXPECT_NE(touched.first, changed.first);
    // One sense line fewer: the frame is re-encoded for the new layout.
    xfer(le({z::kRegYcfg0 << 1, 1, (1u << (kCols - 1)) - 1}));
    const auto narrower = frame();
    EXPECT_EQ(narrower.first, narrower.second);
    EXPECT_EQ(narrower.first.size(), (kRows + 1u) * (kCols - 1u));
}

}  // namespace
