// The shared chip module's decode of a multi-drive mutual frame on a
// configured ZRK21S layout: 16 x 10, the demo 24 x 14 and the full 30 x 22.
// The layout and its decode matrix are built once; each iteration decodes
// one raw frame.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "hal/zrk_afe_config.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_common.h"
#include "zrk_common_param.h"

namespace {

constexpr uint8_t kNone = 0xFF;

struct Layout {
    uint16_t tx, rx;
};

constexpr Layout kLayouts[] = {{16, 10}, {24, 14}, {30, 22}};

bool configure(const Layout& l) {
    chip = &zrk21s;
    sensor_config = sensor_t{};
    tsc_config = tsc_t{};
    sensor_info_s& info = sensor_config.info;
    info.tx_count = l.tx;
    info.rx_count = l.rx;
    for (unsigned i = 0; i < SENSOR_MAX_TX; ++i)
        info.tx_mapping[i] = i < l.tx ? static_cast<uint8_t>(i) : kNone;
    for (unsigned i = 0; i < SENSOR_MAX_RX; ++i)
        info.rx_mapping[i] = i < l.rx ? static_cast<uint8_t>(i) : kNone;
    for (unsigned i = 0; i < SENSOR_MAX_BUTTONS; ++i)
        sensor_config.button.rx_mapping[i] = sensor_config.button.tx_mapping[i] = kNone;
    tsc_config.scan.idle.mode = PARTIAL_SCAN_MC;
    sim_support::FillZrk21sCommonParam();
    return zrk_com_initialize_config() == 0;
}

void BM_Decode(benchmark::State& state) {
    const Layout& l = kLayouts[state.range(0)];
    if (!configure(l)) {
        state.SkipWithError("layout refused");
        return;
    }
    std::vector<int16_t> in(2400), out(2400);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i * 7 % 2000 - 1000);
    for (auto _ : state) {
        zrk_com_deconvolve_with_0D(out.data(), in.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["samples"] = static_cast<double>(l.tx) * l.rx;
    state.SetLabel(std::to_string(l.tx) + "x" + std::to_string(l.rx));
}

}  // namespace

BENCHMARK(BM_Decode)->DenseRange(0, 2);

BENCHMARK_MAIN();
