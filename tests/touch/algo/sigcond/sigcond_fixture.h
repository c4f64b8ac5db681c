// Signal conditioning on a synthetic panel, with tracked memory and the
// captured log.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "algo/baseline.h"
#include "algo/process.h"
#include "common/touch_log.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "sigcond_harness.h"
#include "synth_frames.h"

class SigcondTest : public ::testing::Test {
  public:
    static constexpr synth::Panel kDemo{24, 14, 2};
    static constexpr int16_t kLevel = 2000;

  protected:
    SigcondTest() : gen(kDemo, 7), sc(kDemo) {}

    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        gen.set_baseline(kLevel, 3, -2, 3);
    }

    // Brings the pipeline up and feeds the first frame, which becomes the
    // baseline.
    void start() {
        ASSERT_EQ(sc.init(), 0);
        ASSERT_TRUE(sc.step(gen.frame()).drop_frame);
    }

    const signal_conditioning_output_type& next() { return sc.step(gen.frame()); }

    // Frames until the frame count reaches a multiple of `period` minus one,
    // so that the next frame is a multiple.
    void run_until_before_multiple_of(uint32_t period) {
        while ((sc.frame_count() + 1) % period != 0) next();
    }

    // The capture drops a message's trailing newlines.
    static size_t Count(std::string text, int level = -1) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return dak_hook_log_count(text.c_str(), level);
    }

    static uint32_t pixels() { return touch_runtime.PixelNum; }
    static int16_t delta_at(uint32_t i) { return sc_images.image[i]; }
    static int16_t output_at(uint32_t i) { return sc_images.sc_working_buffer[i]; }

    synth::FrameGenerator gen;
    synth::SigcondHarness sc;
};
