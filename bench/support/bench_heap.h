// Heap use across a benchmark's timed loop, from the tracked heap: the frame
// paths allocate nothing, and these counters show it.
#pragma once

#include <benchmark/benchmark.h>
#include <stdint.h>

#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"

class HeapWatch {
  public:
    HeapWatch() : allocs_(rovo_hook_heap_alloc_count()) { MM_Memory_GetStats(&before_); }

    // allocs_in_loop: heap calls since construction (must be 0);
    // alloc_bytes_per_frame and live_blocks_delta: what they took and kept.
    void Report(benchmark::State& state) const {
        MM_Heap_Stats after;
        MM_Memory_GetStats(&after);
        const double n = static_cast<double>(state.iterations());
        state.counters["allocs_in_loop"] =
            static_cast<double>(rovo_hook_heap_alloc_count() - allocs_);
        state.counters["alloc_bytes_per_frame"] =
            n > 0 ? static_cast<double>(after.nTotalBytes - before_.nTotalBytes) / n : 0;
        state.counters["live_blocks_delta"] =
            static_cast<double>(after.nNumHeaps) - static_cast<double>(before_.nNumHeaps);
    }

  private:
    uint64_t allocs_;
    MM_Heap_Stats before_{};
};
