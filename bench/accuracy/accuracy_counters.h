// The accuracy counters of one scene run, as every accuracy row reports them.
#pragma once

#include <benchmark/benchmark.h>

#include "truth/truth.h"

namespace accuracy {

// Copies one run's metrics into named counters by plain assignment, so a second call on the same
// state replaces the earlier figures instead of summing or averaging them. Its callers run a
// single iteration.
inline void SetCounters(benchmark::State& state, const truth::Metrics& m) {
    state.counters["frames"] = static_cast<double>(m.frames);
    state.counters["err_p50_px"] = m.interior.median_px;
    state.counters["err_p95_px"] = m.interior.p95_px;
    state.counters["err_p50_pitch"] = m.interior.median_pitch;
    state.counters["err_p95_pitch"] = m.interior.p95_pitch;
    state.counters["edge_err_p95_px"] = m.edge.p95_px;
    state.counters["id_switches"] = m.id_switches;
    state.counters["missed"] = m.missed;
    state.counters["ghosts"] = m.ghosts;
    // Latency of the slowest touch, not a mean.
    state.counters["down_frames_max"] = m.down_latency_max();
    state.counters["lift_frames_max"] = m.lift_latency_max();
    state.counters["rest_jitter_px"] = m.rest_jitter_px;
}

}  // namespace accuracy
