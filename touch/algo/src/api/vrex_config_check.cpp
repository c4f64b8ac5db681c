// The structural limits the algorithms' buffers are sized for, checked before
// an instance is made from a record.
#include <stdio.h>

#include "algo/vrex_config.h"
#include "common/touch_log.h"

// Screens a configuration record's sizes so that code which later trusts them cannot index past
// its arrays. vrex_config_check_structure walks the panel, button, filter and network settings in
// turn, and the helpers it calls return true for a usable value. The first bad value is logged by
// name and ends the walk, so one call reports one problem. The result is 0 for a usable record and
// -1 otherwise.
#define TOUCH_LOG_TAG "vrex: "

namespace {

bool refuse(const char* field, int32_t value) {
    TLOG(TOUCH_LOG_ERR, "%s = %d is outside what the algorithms support", field,
         static_cast<int>(value));
    return false;
}

bool within(const char* field, int32_t value, int32_t lo, int32_t hi) {
    // Both bounds are inclusive. refuse runs only when the range test fails, and its constant
    // false becomes the result, which lets callers chain checks with && and still get a log line.
    return (value >= lo && value <= hi) || refuse(field, value);
}

bool networkFits(const char* name, const vrex_config_neural_network_type& n) {
    // Sizes of a disabled network are not looked at, so a record may leave them unset.
    if (!n.NeuralNet_Enable) return true;  // never evaluated
    char field[64];
    snprintf(field, sizeof field, "%s.input_size", name);
    if (!within(field, n.input_size, 0, VREX_NN_MAX_INPUTS)) return false;
    snprintf(field, sizeof field, "%s.layer_one_num_neurons", name);
    if (!within(field, n.layer_one_num_neurons, 0, VREX_NN_MAX_HIDDEN)) return false;
    snprintf(field, sizeof field, "%s.output_layer_num_neurons", name);
    if (!within(field, n.output_layer_num_neurons, 1, VREX_NN_MAX_OUTPUTS)) return false;
    // Runs after input_size has passed its limit, which bounds the reads of g_included_indices.
    for (uint32_t k = 0; k < n.input_size; k++) {
        snprintf(field, sizeof field, "%s.g_included_indices[%u]", name, static_cast<unsigned>(k));
        // The indices count from 1, so 0 is refused here; the evaluator subtracts 1 before using
        // them.
        if (!within(field, n.g_included_indices[k], 1, VREX_NN_MAX_INPUTS)) return false;
    }
    return true;
}

}  // namespace

extern "C" int vrex_config_check_structure(const vrex_config_type* c) {
    if (c == nullptr) return -1;
    const vrex_config_lcd_type& l = c->lcd;
    // The order matters: the pixel product is formed only once both line counts have passed. Two
    // counts that are each in range can still be refused together when their product exceeds
    // VREX_MAX_PIXELS.
    bool ok =
        within("lcd.numTxLine", l.numTxLine, 1, VREX_MAX_TX_LINES) &&
        within("lcd.numRxLine", l.numRxLine, 1, VREX_MAX_RX_LINES) &&
        within("lcd.numTxLine x lcd.numRxLine", l.numTxLine * l.numRxLine, 1, VREX_MAX_PIXELS) &&
        within("lcd.numBackgroundScanLine", l.numBackgroundScanLine, 1,
               VREX_MAX_BACKGROUND_LINES) &&
        within("maxTouch", c->maxTouch, 1, VREX_MAX_TOUCH_CFG) &&
        within("buttonDetection.NumofButton", c->buttonDetection.NumofButton, 0,
               VREX_MAX_BUTTONS) &&
        // 0 is an entry left out: tracking treats it as one frame.
        within("debounce.trackingDepth", c->debounce.trackingDepth, 0, 4) &&
        within("noiseRobustness.numGaussianFilters", c->noiseRobustness.numGaussianFilters, 0,
               VREX_MAX_GAUSSIAN_FILTERS);
    // Starting from ok keeps an out-of-range filter count from ever driving this loop.
    for (int32_t i = 0; ok && i < c->noiseRobustness.numGaussianFilters; i++) {
        const vrex_config_gaussian_filter_type& g = c->noiseRobustness.pGaussianFilterSpec[i];
        char field[64];
        snprintf(field, sizeof field, "noiseRobustness.pGaussianFilterSpec[%d].halfWndSize",
                 static_cast<int>(i));
        ok = within(field, g.halfWndSize, 1, 15);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (ok && !(g.sigma > 0.0f)) {
            TLOG(TOUCH_LOG_ERR,
                 "noiseRobustness.pGaussianFilterSpec[%d].sigma = %f is not positive",
                 static_cast<int>(i), static_cast<double>(g.sigma));
            ok = false;
        }
    }
    ok = ok && networkFits("neural", c->neural) && networkFits("neural_lgt", c->neural_lgt);
    return ok ? 0 : -1;
}
