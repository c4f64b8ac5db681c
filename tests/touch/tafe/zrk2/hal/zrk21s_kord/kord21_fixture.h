// A ZRK21S driver brought up from the demo configuration with the host's Kord
// firmware, against the simulated ZRK21S. The test thread plays the AFE
// thread: when the controller raises its line it runs the interrupt handler
// and the event step, as the SPI thread would.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "../zrk21s/zrk21s_fixture.h"
#include "controller/zrk21s_kord_sim.h"
#include "hal/zrk21s.h"
#include "hal/zrk_kord_fw.h"
#include "hal/zrk_power.h"
#include "zrkguard/zrk_guard_values.h"
#include "zrk21s_kord_images.h"

namespace kord21_test {

using sim_support::Zrk21sKordContainer;
using sim_support::Zrk21sKordImage;
using zrk21s_test::Edit;
using zrk21s_test::kNmax;
using zrk21s_test::kNmin;

constexpr uint16_t kIramBase = 0x3000;
constexpr uint16_t kChunkWords = 1280;

// Slots in afe_hal_fw_mode order: active, idle, (none), touch-to-wake.
inline std::vector<std::vector<uint16_t>> AllImages() {
    return {Zrk21sKordImage(1, 0x0211), Zrk21sKordImage(2, 0x0212), {}, Zrk21sKordImage(8, 0x0218)};
}

class Kord21Test : public zrk21s_test::Zrk21sTest {
  protected:
    void SetUp() override {
        Zrk21sTest::SetUp();
        // The ZRK21S with its Kord in place of the plain model.
        kord_ = sim::Zrk21sKordModel::attach();
        model_ = kord_;
        model_->set_dco_limits(zrk21s_test::kNmin, zrk21s_test::kNmax);
        zrk21s_debug_ttw_mcu = 1;
    }
    void TearDown() override {
        Zrk21sTest::TearDown();
        zrk21s_debug_ttw_mcu = 1;
    }

    // Brought up with `images` as a container (none when empty).
    void BringUpWith(const std::vector<std::vector<uint16_t>>& images, const Edit& edit = nullptr) {
        firmware_ = images.empty() ? std::vector<uint8_t>{} : Zrk21sKordContainer(images);
        BringUp(edit);
    }

    static void Clear() {
        sim().clear_access_log();
        dak_hook_log_clear();
    }

    // One interrupt as the AFE thread takes it (the wait answers the line,
    // then the handler and the event step run); the event step's result.
    static AFEDriverRetType TakeInterrupt() {
        const sim_support::Wake w = wake();
        EXPECT_EQ(w.wait, sim_support::kWaitIrq);
        return static_cast<AFEDriverRetType>(w.event);
    }

    // Chip states as (MCU, IDLE, TTW, ACTIVE).
    static std::vector<int> States() {
        return {pAfeCtx->Kord_state, pAfeCtx->Kord_idle, pAfeCtx->Kord_TTW, pAfeCtx->Kord_active};
    }

    static std::vector<uint16_t> writes_to(uint16_t addr) { return sim_support::WritesTo(addr); }

    // The gesture the driver hands on: its points (x, y alternating) and
    // stroke lengths.
    static std::vector<uint16_t> Points() {
        const AUE_Info& a = pAfeCtx->AUEInfo;
        return {a.CoOrdForAUE, a.CoOrdForAUE + a.FEED_SIZE / 2};
    }
    static std::vector<uint16_t> Strokes() {
        const AUE_Info& a = pAfeCtx->AUEInfo;
        return {a.StrokeLength, a.StrokeLength + a.NoOfStrokes};
    }

    // Block writes into the instruction RAM since the last clear: (address, words).
    static std::vector<std::pair<uint16_t, uint16_t>> iram_writes() {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (const sim::SimAccess& a : sim().access_log())
            if (!a.read && !a.ignored && a.addr >= kIramBase && a.addr < 0x5800)
                out.emplace_back(a.addr, static_cast<uint16_t>(a.words.size()));
        return out;
    }

    // The eight 1,280-word writes of a whole image.
    static std::vector<std::pair<uint16_t, uint16_t>> whole_image() {
        std::vector<std::pair<uint16_t, uint16_t>> out;
        for (uint16_t i = 0; i < 8; ++i)
            out.emplace_back(static_cast<uint16_t>(kIramBase + kChunkWords * i), kChunkWords);
        return out;
    }

    static uint16_t held_flags() { return firmware.current_supported_firmware; }

    std::shared_ptr<sim::Zrk21sKordModel> kord_;
};

}  // namespace kord21_test
