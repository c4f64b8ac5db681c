// Active frames through the framework thread: each iteration hands one
// frame over through the AFE double's callbacks and takes its event with
// the host's blocking call. Process CPU time counts the framework thread.
#include <benchmark/benchmark.h>

#include <string.h>

#include <thread>

#include "bench_heap.h"
#include "afe_hal_double.h"
#include "cfgpkt/cfgpkt.h"
#include "dak/dak_hooks.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_config.h"
#include "fwk/kyt_log_ring.h"
#include "osal/mm_memory.h"
#include "vrex_double.h"

namespace {

cfgpkt::Bytes configBlob() {
    using cfgpkt::Entry;
    using cfgpkt::SubPacket;
    return cfgpkt::Blob(
               {cfgpkt::Packet({cfgpkt::MetaSubPacket(1, 0),
                                SubPacket(KYT_SUBPKT_ID_ALGO, {Entry::U32(1, 7)}),
                                SubPacket(KYT_SUBPKT_ID_PLATFORM, {Entry::U32(1, 1)}),
                                SubPacket(KYT_SUBPKT_ID_FRAMEWORK,
                                          {Entry::U32(0, 1), Entry::U32(1, 1),
                                           Entry::I32(0x100, -1), Entry::I32(0x101, 7)})})})
        .Build();
}

// The finger count runs from 1 to VREX_MAX_TOUCHES and starts over, so frames differ in size as
// well as position. For i = 5, the point with k = 1 has id 2 and lies at (115, 225).
vrex_output_type report(uint32_t i) {
    vrex_output_type o;
    // Clears the points beyond numTouch and every field not set below, so no stack garbage reaches
    // the framework.
    memset(&o, 0, sizeof(o));
    o.touchOutput.numFrame = 1;
    vrex_touch_output_frame_type& f = o.touchOutput.frame[0];
    f.hasTouch = true;
    f.numTouch = static_cast<int>(i % VREX_MAX_TOUCHES) + 1;
    for (int k = 0; k < f.numTouch; ++k) {
        f.pt[k].id = k + 1;
        f.pt[k].x = static_cast<int>(100 + i + 10 * static_cast<unsigned>(k));
        f.pt[k].y = static_cast<int>(200 + i + 20 * static_cast<unsigned>(k));
    }
    return o;
}

// Reads one field through DoNotOptimize so that the callback's argument counts as used; the cost
// measured is the call itself.
kytStatus client(kytFrameDataEvent ev, void* user) {
    benchmark::DoNotOptimize(ev.sTouchInfo.frameID);
    (void)user;
    return KYT_S_SUCCESS;
}

// state.range(0): 1 with logging (and the visualization packet), 0 without.
void BM_ActiveFrame(benchmark::State& state) {
    dak_hook_log_set_stderr_level(5);
    // The benchmark library calls this function several times in one process, while it looks for
    // an iteration count and once more per argument. Resetting both doubles keeps the state of one
    // run out of the next.
    afe_double::Reset();
    vrex_double::Reset();
    kytHandle h = nullptr;
    cfgpkt::Bytes blob = configBlob();
    // params holds a bare pointer into blob, so blob has to stay alive and unchanged while params
    // is in use.
    kytSetParams params{blob.data(), static_cast<int>(blob.size())};
    uint32_t mask = 0;
    // The calls run strictly in this order and stop at the first failure, since each later one
    // needs the handle that Kyt_Open fills in.
    if (Kyt_Open(nullptr, &h) != KYT_S_SUCCESS ||
        Kyt_SetParams(h, &params, &mask) != KYT_S_SUCCESS ||
        Kyt_Init(h, nullptr) != KYT_S_SUCCESS || Kyt_Start(h) != KYT_S_SUCCESS) {
        state.SkipWithError("framework did not start");
        return;
    }
    const bool logging = state.range(0) != 0;
    if (logging) {
        Kyt_ToggleLogging(h, 1);
        Kyt_SetLogMask(h, 1);
    }
    Kyt_RegisterCallback(h, client, nullptr);

    uint32_t id = 1;
    kytEvent ev;
    // One frame to warm everything up.
    vrex_double::ScriptOutput(report(id));
    afe_double::Frame f;
    f.frameId = id++;
    afe_double::Deliver(f);
    // Takes the warm-up frame's event, so that the first wait in the loop gets the event of the
    // loop's own first frame.
    Kyt_GetTouchEvent(h, &ev);

    // Created after the warm-up frame, so buffers taken on first use stay out of the loop's heap
    // count.
    const HeapWatch heap;
    for (auto _ : state) {
        vrex_double::ScriptOutput(report(id));
        // The report above was made from the same id, and the increment comes only after both
        // uses. The warm-up took 1, so the loop starts at 2.
        f.frameId = id++;
        // Without a delivered frame no event would follow, and the blocking call below could wait
        // forever, so the loop is left first.
        if (!afe_double::Deliver(f)) {
            state.SkipWithError("no frame buffer");
            break;
        }
        Kyt_GetTouchEvent(h, &ev);
        benchmark::DoNotOptimize(ev.sLogEventInfo.pBufMem);
    }
    heap.Report(state);
    state.counters["frames"] = static_cast<double>(state.iterations());

    // Teardown mirrors the setup: the callback goes first, then the framework is stopped and
    // deinitialised, and the handle is closed last because the other calls still need it.
    Kyt_DeRegisterCallback(h, client);
    Kyt_Stop(h);
    Kyt_DeInit(h);
    Kyt_Close(h);
}

}  // namespace

// Argument 0 runs without logging and 1 with it. Wall-clock time decides the iteration count, as
// this thread spends part of each frame blocked while the framework thread works.
BENCHMARK(BM_ActiveFrame)
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
