// A charger-noise detector made and reset from settings the tests share, and
// delta images built pixel by pixel.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <concepts>
#include <ostream>
#include <vector>

#include "algo/charger_noise_detection.h"
#include "algo/vrex_internal.h"
#include "charger_noise_settings.h"
#include "osal/mm_memory.h"

namespace charger {

constexpr int32_t kTx = 32;
constexpr int32_t kRx = 12;
constexpr int32_t kQ4 = 16;
constexpr int32_t kFingerThreshold = synth::kChargerFingerThreshold;
constexpr int32_t kNoiseFloor = synth::kChargerNoiseFloor;

inline vrex_config_noise_robustness_type settings() {
    return synth::charger_noise_settings();
}

inline vrex_config_touch_detection_type touch_settings() {
    return synth::charger_touch_settings();
}

// A delta image of kTx lines of kRx samples, in counts.
struct Image {
    std::vector<int16_t> px = std::vector<int16_t>(kTx * kRx, 0);
    Image& set(int32_t tx, int32_t rx, int16_t v) {
        px[static_cast<size_t>(tx * kRx + rx)] = v;
        return *this;
    }
    // Values along one Rx line, first Tx line first.
    Image& line(int32_t rx, int32_t firstTx, const std::vector<int16_t>& values) {
        for (size_t k = 0; k < values.size(); ++k)
            set(firstTx + static_cast<int32_t>(k), rx, values[k]);
        return *this;
    }
};

// A touch of 400 counts at Tx 10 on Rx line 5 with charger spikes scattered
// along the same line: +50 at Tx 2, 18 and 25, -60 at Tx 4, 21 and 28.
inline Image noisy_touch() {
    Image im;
    im.line(5, 9, {200, 400, 200});
    im.line(4, 9, {60, 120, 60}).line(6, 9, {60, 120, 60});
    for (int32_t t : {2, 18, 25}) im.set(t, 5, 50);
    for (int32_t t : {4, 21, 28}) im.set(t, 5, -60);
    return im;
}

namespace {
// Table rows print as their names.
template <typename C>
requires requires(const C& c) {
    { c.name } -> std::convertible_to<const char*>;
}
void PrintTo(const C& c, std::ostream* os) {
    *os << c.name;
}
}  // namespace

class ChargerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        touch_runtime = touch_runtime_type{};
        touch_runtime.Row = kTx;
        touch_runtime.Col = kRx;
        make(settings());
    }
    void TearDown() override { vrex_charger_noise_handler_destroy(&handler); }

    void make(const vrex_config_noise_robustness_type& s) {
        vrex_charger_noise_handler_destroy(&handler);
        cfg = s;
        ASSERT_EQ(vrex_charger_noise_handler_create(&handler, &cfg, kRx, kTx), 0);
        ASSERT_EQ(vrex_charger_noise_reset(&handler, &touch, &cfg), 0);
        sc.chargerNoiseHandler = &handler;
    }

    // Runs the pipeline step on the image.
    int32_t detect(Image& im) {
        sc.T += 1;
        return spatial_noise_detection(&sc, im.px.data(), &out, &info);
    }

    vrex_config_noise_robustness_type cfg{};
    vrex_config_touch_detection_type touch = touch_settings();
    vrex_charger_noise_handler_type handler{};
    signal_conditioning_instance_type sc{};
    signal_conditioning_output_type out{};
    vrex_charger_noise_info_internal_type info{};
};

}  // namespace charger
