// A ZRK20S driver started the way the library starts it: a ZRK20S panel
// configuration handed to afe_hal_set_config, the driver core opened on the
// stand-in platform and brought up by zrk_init against the simulated ZRK20S
// (with its Kord microcontroller), whose frames come from a panel scene. The
// test plays the AFE thread: one wake() is the interrupt wait, the handler,
// the event step and the frame conversion.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afe/afe_hal.h"
#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "controller/panel_scene.h"
#include "controller/sim_controller.h"
#include "controller/zrk20h_kord_sim.h"
#include "controller/zrk20s_kord_sim.h"
#include "controller/zrk20s_model.h"
#include "controller/zrk_polarity_frames.h"
#include "dak/dak_hooks.h"
#include "hal/zrk20s.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_common.h"
#include "hal/zrk_frame.h"
#include "hal/zrk_irq.h"
#include "hal/zrk_kord_fw.h"
#include "kdv/kdv_hooks.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"
#include "sim_platform.h"
#include "zrk_afe_thread.h"
#include "zrk_demo_setup.h"

namespace zrk20s_test {

namespace z = sim::zrk20s;
using Kord = sim::Zrk20sKordModel;
using sim_support::Find;
using sim_support::kWaitIrq;
using sim_support::OutFrame;
using sim_support::Set;
using sim_support::Wake;

constexpr uint16_t kNmin = 10000;
constexpr uint16_t kNmax = 30000;
constexpr uint16_t kMailboxMarker = 0x1D1E;

// The panel: 16 drive x 10 sense lines, partial-scan idle, three operating
// points at 120 Hz.
inline afecfg::DemoPanel Panel() {
    afecfg::DemoPanel p = afecfg::Zrk21sDemoPanel();
    p.controller_id = 0x00B2;
    return p;
}

// The images of a full container: active, idle, touch-to-wake (partial
// scan), and no self-capacitance touch-to-wake image.
inline std::vector<std::vector<uint16_t>> AllImages() {
    return {z::kord_image(z::kKindActive, 0x0201),
            z::kord_image(z::kKindIdle, 0x0202),
            z::kord_image(z::kKindTtwPsi, 0x0204),
            {}};
}

// A bus between the driver and the stand-in SPI that fails (status 1) one
// access to one address, the nth time it is made: the faults a marginal
// board gives, aimed at one step.
struct FaultyBus {
    enum class Kind { kNone, kFailWrite, kFailRead, kFailAnalogWrite };
    static inline Kind kind = Kind::kNone;
    static inline uint16_t addr = 0;
    static inline int nth = 1;
    static inline int seen = 0;
    static inline int (*real_write_word)(u16, u16) = nullptr;
    static inline int (*real_write)(u16, u16*, u16) = nullptr;
    static inline int (*real_read)(u16, u16*, u16) = nullptr;
    static inline int (*real_analog)(u16, u16) = nullptr;

    // True for the access that fails.
    static bool hit(Kind k, u16 a, u16 count) {
        if (kind != k || a > addr || a + count <= addr) return false;
        return ++seen == nth;
    }
    static int write_word(u16 a, u16 v) {
        if (hit(Kind::kFailWrite, a, 1)) return 1;
        return real_write_word(a, v);
    }
    static int write(u16 a, u16* w, u16 n) {
        if (hit(Kind::kFailWrite, a, n)) return 1;
        return real_write(a, w, n);
    }
    static int read(u16 a, u16* w, u16 n) {
        if (hit(Kind::kFailRead, a, n)) return 1;
        return real_read(a, w, n);
    }
    static int analog(u16 a, u16 v) {
        if (hit(Kind::kFailAnalogWrite, a, 1)) return 1;
        return real_analog(a, v);
    }
    // Puts the bus between the ZRK20S descriptor and the stand-in.
    static void install(Kind k, uint16_t address, int n = 1) {
        kind = k;
        addr = address;
        nth = n;
        seen = 0;
        real_write_word = zrk20s.access.write_word;
        real_write = zrk20s.access.chip.write;
        real_read = zrk20s.access.chip.read;
        real_analog = zrk20s.access.write_analog_word;
        zrk20s.access.write_word = write_word;
        zrk20s.access.chip.write = write;
        zrk20s.access.chip.read = read;
        zrk20s.access.write_analog_word = analog;
    }
};

using Edit =
    std::function<void(cfgpkt::SubPacket& sensor, cfgpkt::SubPacket& tsc, cfgpkt::SubPacket& pre)>;

class Zrk20sTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = zrk20s;
        sim_support::ResetSimPlatform();
        model_ = Kord::attach();
        model_->set_dco_limits(kNmin, kNmax);
        sim_support::ResetDriverConfig();
        dak_hook_log_clear();
    }

    void TearDown() override {
        sim_support::EndDriverTest();
        zrk20s = saved_;
    }

    // The panel packet with `edit` applied, handed to the driver.
    static void Configure(const Edit& edit = nullptr) {
        std::vector<cfgpkt::SubPacket> subs = afecfg::DemoSubPackets(Panel());
        if (edit) edit(subs[0], subs[1], subs[2]);
        sim_support::ApplySubPackets(subs);
    }

    static void DownloadSingle(const std::vector<uint16_t>& image) {
        sim_support::DownloadSingleImage(image);
    }

    // The panel scene behind the controller, wired straight.
    void AttachScene() {
        const afecfg::DemoPanel p = Panel();
        scene_ = std::make_shared<sim::PanelScene>(p.tx_count, p.rx_count, 7);
        scene_->set_baseline(400, 25);
        model_->set_scene(scene_, sim::ZrkPolarityWiring::straight(p.tx_count, p.rx_count));
    }

    // Configured, images downloaded, opened (with the decode bit the HAL
    // passes), started: the controller scanning.
    int Start(const Edit& edit = nullptr,
              const std::vector<std::vector<uint16_t>>& images = AllImages()) {
        Configure(edit);
        AttachScene();
        if (!images.empty()) {
            const std::vector<uint8_t> blob = sim::zrk20h::kord_container(images);
            if (prepareToLoadfirmwareIn_init6(1, blob.data(), blob.size()) != 0) return -101;
        }
        if (zrk_open() != 0) return -100;
        pAfeCtx->image_mask = 1;
        return zrk_init();
    }
    void BringUp(const Edit& edit = nullptr,
                 const std::vector<std::vector<uint16_t>>& images = AllImages()) {
        ASSERT_EQ(Start(edit, images), 0);
        ASSERT_EQ(chip, &zrk20s);
        Clear();
    }

    static void Clear() {
        sim().clear_access_log();
        dak_hook_log_clear();
    }

    // One wake-up of the AFE thread; never blocks.
    static Wake wake(OutFrame* out = nullptr) { return sim_support::WakeOnce(out); }
    // The controller completes one frame and the AFE thread takes it as an
    // active frame.
    void TakeFrame(OutFrame* out) {
        ASSERT_EQ(model_->step(), 1u);
        const Wake w = wake(out);
        ASSERT_EQ(w.wait, kWaitIrq);
        ASSERT_EQ(w.event, ACTIVE_FRAMES_AFE_OUTPUT);
    }

    // Chip states as (MCU, IDLE, TTW).
    static std::vector<int> States() {
        return {pAfeCtx->Kord_state, pAfeCtx->Kord_idle, pAfeCtx->Kord_TTW};
    }

    // What the controller holds and saw, and what the driver logged.
    uint16_t analog(uint16_t addr) { return model_->analog_peek(addr); }
    static sim::SimController& sim() { return sim_support::Sim(); }
    static uint16_t reg(uint16_t addr) { return sim().peek(addr); }
    static std::vector<uint16_t> writes_to(uint16_t addr) { return sim_support::WritesTo(addr); }
    static std::vector<std::pair<uint16_t, uint16_t>> writes() {
        return sim_support::RegisterWrites();
    }
    static size_t reads_of(uint16_t addr) { return sim_support::ReadsOf(addr); }
    static size_t logged(const char* needle, int level = -1) {
        return dak_hook_log_count(needle, level);
    }

    // The next n SPI transfers fail with a platform error.
    static void FailTransfers(int n) {
        constexpr uint32_t kSpiFullDuplex = 260;
        kdv_hook_fail_method("/dev/spi", kSpiFullDuplex, 1, n);
    }

    zrk_chip saved_{};
    std::shared_ptr<Kord> model_;
    std::shared_ptr<sim::PanelScene> scene_;
};

}  // namespace zrk20s_test
