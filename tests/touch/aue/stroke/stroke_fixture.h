// Shared pieces of the stroke tests: the scratch record allocated the way the
// classifier front end does, and the island trace records read back from
// the library's trace dump.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "common/kyt_debug_trace.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "rnqmem.h"

namespace stroke_test {

// Record words of the island error and info rings (areas with bit 0x80 go
// to the info ring) and of its data ring (code word, value pairs), oldest
// first, after KytDebugTraceInit.
struct IslandTrace {
    std::vector<uint32_t> records;
    std::vector<uint32_t> info;
    std::vector<std::pair<uint32_t, uint32_t>> data;

    static IslandTrace Read() {
        std::vector<uint32_t> big(KYT_TRACE_DUMP_SIZE / 4);
        std::vector<uint32_t> isl(KYT_TRACE_DUMP_UIMG_SIZE / 4);
        KytDebugTraceDump(big.data(), KYT_TRACE_DUMP_SIZE, isl.data(), KYT_TRACE_DUMP_UIMG_SIZE);
        // Header words: 2 err index, 4 info index, 6 data index; rings at
        // bytes 32 (err), 2080 (info) and 4128 (data).
        IslandTrace t;
        for (uint32_t i = 0; i < isl[2]; ++i) t.records.push_back(isl[8 + i]);
        for (uint32_t i = 0; i < isl[4]; ++i) t.info.push_back(isl[2080 / 4 + i]);
        for (uint32_t i = 0; i + 1 < isl[6]; i += 2)
            t.data.emplace_back(isl[4128 / 4 + i], isl[4128 / 4 + i + 1]);
        return t;
    }
};

inline uint32_t Word(uint32_t area, uint32_t file, uint32_t code) {
    return area << 24 | file << 16 | code;
}

// A detection's working set, allocated and released around each test.
class ScratchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        KytDebugTraceInit();
        dak_hook_log_clear();
        rnqmem_alloc();
        heap = rnqmem_get();
        ASSERT_NE(heap, nullptr);
    }
    void TearDown() override {
        rnqmem_free();
        EXPECT_EQ(MM_Heap_CheckCorruption(), 0);
    }
    sRnqmemHeap* heap = nullptr;
};

}  // namespace stroke_test
