// One frame of the visualization packet as the frame driver writes it: the
// frame start, two stage entries with self-capacitance profiles and keys (one
// of them the halved baseline), the state-logging entries and the filler.
// Buffers are made before the timed loop; "allocs_in_loop" must be 0.
#include <benchmark/benchmark.h>

#include <stdint.h>

#include <memory>
#include <numeric>
#include <vector>

#include "algo/visualization.h"
#include "algo/vrex_touch_processing.h"
#include "bench_heap.h"

namespace {

// Sets up an instance for the panel size in the arguments, asks the module how large the packet
// is, and then writes the same frame into that packet over and over. Only the preprocess call
// receives the io structure with the packet and delta pointers; the later calls get just the
// instance, so preprocess has to open each frame and postprocess close it.
void BM_VisualizationFrame(benchmark::State& state) {
    const auto tx = static_cast<int32_t>(state.range(0));
    const auto rx = static_cast<int32_t>(state.range(1));
    const auto bg = static_cast<int32_t>(state.range(2));
    auto inst = std::make_unique<TOUCH_INTERNAL_TEST_SET>();
    vrex_config_type& c = inst->config;
    c.lcd.numTxLine = tx;
    c.lcd.numRxLine = rx;
    c.lcd.numBackgroundScanLine = bg;
    c.buttonDetection.NumofButton = 4;
    c.selfcapProc.TxSelfCapProcEnabled = 1;
    c.selfcapProc.RxSelfCapProcEnabled = 1;
    // Asked after the configuration is filled in, because the instance is all the call has to work
    // from.
    const int size = vrex_visualization_module_get_packet_size(inst.get());
    vrex_visualization_module_set_mask(
        inst.get(), VREX_VISUALIZATION_ID_BASELINE | VREX_VISUALIZATION_ID_AFTER_BASELINE);
    std::vector<uint8_t> packet(static_cast<size_t>(size));
    std::vector<int16_t> delta(static_cast<size_t>(tx * rx));
    // The image includes the background lines and the delta does not: 16 x 32 with 2 background
    // lines gives 576 samples against 512.
    std::vector<int16_t> image(static_cast<size_t>(rx * (tx + bg)));
    // Counts up from -500; the larger panel's 2240 samples end at 1739, well inside int16_t.
    std::iota(image.begin(), image.end(), int16_t{-500});
    // One array holds the tx profile, the rx profile and the 4 keys in that order. For 16 x 32
    // they start at 0, 16 and 48.
    std::vector<int16_t> profiles(static_cast<size_t>(tx + rx + 4), 42);
    vrex_input_output_data_type io{.deltaFrame = delta.data(),
                                   .visualizationPacket = packet.data()};
    const HeapWatch heap;
    for (auto _ : state) {
        vrex_visualization_module_preprocess(inst.get(), &io);
        vrex_visualization_module_set_visualization_stage(
            inst.get(), image.data(), static_cast<uint32_t>(image.size()), profiles.data(),
            profiles.data() + tx, profiles.data() + tx + rx, nullptr,
            VREX_VISUALIZATION_ID_AFTER_BASELINE);
        vrex_visualization_module_set_delta_frame(inst.get(), image.data());
        vrex_visualization_module_set_visualization_stage(
            inst.get(), image.data(), static_cast<uint32_t>(image.size()), profiles.data(),
            profiles.data() + tx, profiles.data() + tx + rx, nullptr,
            VREX_VISUALIZATION_ID_BASELINE);
        vrex_state_logging(inst.get());
        vrex_visualization_module_postprocess(inst.get());
        benchmark::DoNotOptimize(packet.data());
        benchmark::ClobberMemory();
    }
    heap.Report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

// The arguments are tx lines, rx lines and background lines.
BENCHMARK(BM_VisualizationFrame)->Args({16, 32, 2})->Args({52, 40, 4});

}  // namespace

BENCHMARK_MAIN();
