// A touch-processing instance made from the reference configuration, with
// tracked memory and the captured log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "algo/vrex_config.h"
#include "algo/vrex_touch_processing.h"
#include "algocfg/algocfg.h"
#include "reference_config.h"
#include "common/touch_log.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "rovo/rovo_hooks.h"

// Gives each derived test a loaded configuration, an empty handle and a heap baseline, and checks
// at the end that the heap has returned to that baseline. SetUp reads the baseline after the load
// and before an instance exists, so the comparison in TearDown covers what the test itself made.
// create() and destroy() keep handle and inst in step. TearDown destroys whatever handle is still
// set, so a test that ends the instance by another route has to clear handle itself.
class InstanceTest : public ::testing::Test {
  public:
    // The tick counts expected by the glove tests are worked out for this rate, so SetUp stops if
    // the loaded record holds another.
    static constexpr int32_t kReportRateHz = 120;

  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        ASSERT_EQ(refcfg::Load(config.get()), 0);
        ASSERT_EQ(config->envGov.currAfeSetting.reportRate, kReportRateHz);
        before = stats();
        dak_hook_log_clear();
    }

    void TearDown() override {
        // Disarmed before the destroy, so that a failure the test armed cannot fire during
        // cleanup.
        rovo_hook_fail_disarm_all();
        if (handle != nullptr) {
            EXPECT_EQ(touch_processing_modules_destroy(handle), 0);
        }
        handle = nullptr;
        EXPECT_EQ(stats().nNumHeaps, before.nNumHeaps);
        EXPECT_EQ(stats().nCurrBytes, before.nCurrBytes);
    }

    static MM_Heap_Stats stats() {
        MM_Heap_Stats s;
        MM_Memory_GetStats(&s);
        return s;
    }

    // The capture drops a message's trailing newline.
    static size_t Count(std::string text, int level = -1) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return dak_hook_log_count(text.c_str(), level);
    }

    void create() {
        ASSERT_EQ(touch_processing_modules_init(config.get(), &handle), 0);
        ASSERT_NE(handle, nullptr);
        // Points at the record behind handle and is valid until that instance is destroyed.
        inst = touch_processing_instance(handle);
        ASSERT_NE(inst, nullptr);
    }

    void destroy() {
        ASSERT_EQ(touch_processing_modules_destroy(handle), 0);
        handle = nullptr;
        inst = nullptr;
    }

    // Heap blocks a successful creation makes.
    uint64_t creationAllocations() {
        // The counter runs on across instances, so the difference of two readings is taken, the
        // second before destroy().
        const uint64_t start = rovo_hook_heap_alloc_count();
        create();
        const uint64_t n = rovo_hook_heap_alloc_count() - start;
        destroy();
        return n;
    }

    std::unique_ptr<vrex_config_type> config = std::make_unique<vrex_config_type>();
    MM_Heap_Stats before{};
    vrex_handle_type handle = nullptr;
    TOUCH_INTERNAL_TEST_SET* inst = nullptr;
};
