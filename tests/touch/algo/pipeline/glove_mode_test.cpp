// The glove mode while touches are present: a weak touch confirms a possible
// glove, strong touches leave a glove mode on the third, and a strong touch
// in finger mode restarts the glove timeout.
#include <gtest/gtest.h>

#include <vector>

#include "algo/glove_mode.h"
#include "algo/vrex_internal.h"
#include "dak/dak_hooks.h"
#include "pipeline_fixture.h"

namespace pipeline_test {
namespace {

constexpr int kThr = 250;  // finger detection threshold of the cases

struct GloveCase {
    const char* what;
    touch_mode_t start;
    bool autoModeOff;
    std::vector<int16_t> peaks;  // one call per peak
    touch_mode_t end;
    uint32_t lastTouchT;  // clock of the last finger-strength call, 7 for none
    size_t switches;      // "Switching glove mode" messages
};

TEST(GloveModeWithTouch, FollowsTheStrengthOfTheTouches) {
    const GloveCase cases[] = {
        {"weak touch confirms a glove", POSSIBLE_GLOVE_MODE, false, {200}, GLOVE_MODE, 7, 1},
        {"finger-level touch keeps it possible",
         POSSIBLE_GLOVE_MODE,
         false,
         {300},
         POSSIBLE_GLOVE_MODE,
         7,
         0},
        {"third strong touch leaves the glove",
         GLOVE_MODE,
         false,
         {600, 600, 600},
         FINGER_MODE_ONLY,
         3,
         1},
        {"two strong touches are not enough", GLOVE_MODE, false, {600, 600, 300}, GLOVE_MODE, 7, 0},
        {"weak touches keep the count",
         GLOVE_MODE,
         false,
         {600, 200, 600, 200, 600},
         FINGER_MODE_ONLY,
         5,
         1},
        {"auto mode off keeps the glove", GLOVE_MODE, true, {600, 600, 600, 600}, GLOVE_MODE, 7, 0},
        {"finger mode takes the clock of strong touches",
         FINGER_MODE_ONLY,
         false,
         {600, 300, 501},
         FINGER_MODE_ONLY,
         3,
         0},
        {"exactly twice the threshold is not strong",
         FINGER_MODE_ONLY,
         false,
         {500},
         FINGER_MODE_ONLY,
         7,
         0},
    };
    for (const GloveCase& c : cases) {
        vrex_config_type cfg{};
        cfg.touchDetection.fingerDetectionThreshold = kThr;
        cfg.touchDetection.disableAutoTouchMode = c.autoModeOff ? 1 : 0;
        // Leave the process-wide strong-touch count at its start: a mode
        // change restores it.
        touch_runtime.touch_mode = GLOVE_MODE;
        operating_mode_with_touch(&cfg, 0, nullptr, 0);
        touch_runtime.touch_mode = POSSIBLE_GLOVE_MODE;
        operating_mode_with_touch(&cfg, 0, nullptr, 0);
        ASSERT_EQ(GLOVE_MODE, touch_runtime.touch_mode);

        touch_runtime.touch_mode = c.start;
        dak_hook_log_clear();
        uint32_t last = 7;
        uint32_t t = 0;
        for (int16_t peak : c.peaks) operating_mode_with_touch(&cfg, ++t, &last, peak);
        EXPECT_EQ(c.end, touch_runtime.touch_mode) << c.what;
        EXPECT_EQ(c.lastTouchT, last) << c.what;
        EXPECT_EQ(c.switches, dak_hook_log_count("Switching glove mode to", 2)) << c.what;
    }
    touch_runtime = touch_runtime_type{};
}

TEST(GloveModeWithTouch, TheTouchPipelineConfirmsAGloveFromAWeakTouch) {
    Pipeline pl;
    touch_runtime.touch_mode = POSSIBLE_GLOVE_MODE;
    ASSERT_EQ(0, pl.Hold({{6.0, 11.0, 200}}, 2));
    EXPECT_EQ(GLOVE_MODE, touch_runtime.touch_mode);
}

}  // namespace
}  // namespace pipeline_test
