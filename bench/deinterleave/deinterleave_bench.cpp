// The ZRK20H deinterleave per frame on a configured layout: the demo panel
// (24 x 14, one self-capacitance row), the largest panel the chip drives
// (30 x 32), and a panel with two buttons on their own drive and sense
// lines. The layout is configured once; each iteration converts one frame.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <vector>

#include "hal/zrk20h.h"
#include "hal/zrk20h_deinterleave.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip.h"

namespace {

constexpr uint8_t kNone = 0xFF;

struct Layout {
    uint16_t tx, rx, selfcap, buttons;
};

constexpr Layout kLayouts[] = {{24, 14, 1, 0}, {30, 32, 1, 0}, {24, 14, 1, 2}};

bool configure(const Layout& l) {
    auto& cfg = zrk20h.config;
    cfg.total = cfg.display2d = cfg.button = cfg.inusecfg = zrk_sensor_config{};
    cfg.inuserawframe = cfg.inuseparsedframe = zrk_sensor_data_size{};
    sensor_info_s& info = sensor_config.info;
    info.tx_count = l.tx;
    info.rx_count = l.rx;
    info.bscan_pulses = 0;
    info.selfcap_rx_pulses = l.selfcap;
    for (unsigned i = 0; i < SENSOR_MAX_TX; ++i)
        info.tx_mapping[i] = i < l.tx ? static_cast<uint8_t>(i) : kNone;
    // Columns in reverse wiring order, so every value moves.
    for (unsigned i = 0; i < SENSOR_MAX_RX; ++i)
        info.rx_mapping[i] = i < l.rx ? static_cast<uint8_t>(l.rx - 1 - i) : kNone;
    sensor_button_s& b = sensor_config.button;
    b = sensor_button_s{};
    b.count = l.buttons;
    b.tx_count_of_data = 1;
    b.dedicated_tx = l.buttons != 0 ? 1 : 0;
    b.dedicated_rx = l.buttons != 0 ? 1 : 0;
    for (unsigned i = 0; i < SENSOR_MAX_BUTTONS; ++i) {
        b.rx_mapping[i] = i < l.buttons ? static_cast<uint8_t>(l.rx + i) : kNone;
        b.tx_mapping[i] = i == 0 && l.buttons != 0 ? static_cast<uint8_t>(l.tx) : kNone;
    }
    return zrk20h_configure_scan() == 0;
}

void BM_Deinterleave(benchmark::State& state) {
    const Layout& l = kLayouts[state.range(0)];
    if (!configure(l)) {
        state.SkipWithError("layout refused");
        return;
    }
    std::vector<int16_t> in(ZRK20H_FRAME_WORDS), out(ZRK20H_FRAME_WORDS);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i * 7);
    for (auto _ : state) {
        zrk20h_deinterleave(out.data(), in.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["values"] = static_cast<double>(zrk20h.config.inuserawframe.frame_data);
    state.SetLabel(l.buttons != 0 ? "buttons" : (l.rx == 32 ? "largest" : "demo"));
}

}  // namespace

BENCHMARK(BM_Deinterleave)->DenseRange(0, 2);

BENCHMARK_MAIN();
