#define TOUCH_LOG_TAG ""

#include "algo/glove_mode.h"

#include "algo/vrex_internal.h"
#include "common/touch_log.h"

namespace {
// Lives for the process: no reset restores it, only a mode change does.
int fingerModeDebounce = VREX_FINGER_MODE_DEBOUNCE;
}  // namespace

void operating_mode_with_touch(const vrex_config_type* config, uint32_t timeT, uint32_t* lastTouchT,
                               int16_t maxPixel) {
    if (config == nullptr) return;
    touch_runtime_type& tr = touch_runtime;
    const int64_t thr = config->touchDetection.fingerDetectionThreshold;
    const bool strong = maxPixel > 2 * thr;
    const touch_mode_t oldMode = tr.touch_mode;
    if ((oldMode == GLOVE_MODE || oldMode == POSSIBLE_GLOVE_MODE) && strong) {
        if (fingerModeDebounce != 0) --fingerModeDebounce;
        if (fingerModeDebounce == 0 && config->touchDetection.disableAutoTouchMode == 0)
            tr.touch_mode = FINGER_MODE_ONLY;
    }
    if (tr.touch_mode == FINGER_MODE_ONLY && strong && lastTouchT != nullptr) *lastTouchT = timeT;
    if (tr.touch_mode == POSSIBLE_GLOVE_MODE && maxPixel < thr) tr.touch_mode = GLOVE_MODE;
    if (tr.touch_mode != oldMode) {
        TLOG(TOUCH_LOG_MED, "Switching glove mode to %d\n", static_cast<int>(tr.touch_mode));
        fingerModeDebounce = VREX_FINGER_MODE_DEBOUNCE;
    }
}
