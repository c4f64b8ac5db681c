// Production-test goldens of the demo panels, measured on the healthy
// simulated panels: the "Drive uniformity matrix" of
//   touchd --panel zrk20s cmd productionTest 3
//   touchd --panel zrk21s cmd productionTest 3
// (seed and noise as touchd's board sets them; the fixed pattern of the
// panel's baseline is what makes pixels differ).
#include "afecfg/afecfg.h"

namespace afecfg {

std::vector<float> Zrk20sDriveGolden() {
    // 18 rows of 12 columns.
    return {
        -0.055f, -0.030f, 0.053f,  -0.050f, -0.060f, 0.015f,  0.023f,  -0.040f, 0.030f,  -0.023f,
        -0.033f, 0.048f,  0.055f,  0.005f,  -0.015f, 0.038f,  -0.040f, -0.008f, 0.003f,  0.030f,
        0.043f,  0.020f,  -0.055f, 0.000f,  0.035f,  -0.013f, 0.020f,  0.003f,  0.025f,  -0.023f,
        0.045f,  -0.010f, -0.010f, -0.043f, 0.058f,  -0.023f, -0.058f, 0.058f,  0.048f,  -0.028f,
        -0.018f, -0.040f, -0.060f, -0.053f, 0.065f,  -0.053f, -0.018f, -0.008f, 0.028f,  0.010f,
        -0.033f, 0.013f,  -0.050f, 0.020f,  -0.018f, 0.053f,  0.055f,  0.045f,  0.058f,  -0.020f,
        0.013f,  0.040f,  -0.028f, -0.060f, -0.043f, 0.005f,  -0.018f, -0.055f, 0.033f,  -0.060f,
        0.048f,  0.020f,  0.023f,  0.035f,  0.010f,  -0.030f, -0.008f, -0.058f, 0.040f,  0.018f,
        -0.060f, 0.043f,  -0.053f, 0.013f,  0.033f,  -0.055f, -0.040f, 0.050f,  -0.010f, -0.053f,
        0.040f,  0.063f,  -0.040f, 0.040f,  0.050f,  -0.058f, 0.038f,  0.038f,  -0.028f, 0.025f,
        0.013f,  -0.018f, 0.055f,  -0.045f, 0.063f,  0.028f,  -0.010f, 0.015f,  0.053f,  -0.010f,
        -0.040f, 0.033f,  -0.040f, 0.043f,  -0.033f, 0.058f,  -0.058f, 0.063f,  0.015f,  -0.030f,
        0.028f,  0.048f,  0.043f,  -0.050f, -0.048f, 0.030f,  -0.055f, 0.015f,  -0.033f, -0.023f,
        0.025f,  -0.043f, 0.010f,  -0.015f, -0.033f, 0.040f,  -0.033f, 0.058f,  0.005f,  0.023f,
        -0.030f, -0.010f, 0.013f,  0.055f,  0.033f,  -0.018f, -0.060f, 0.013f,  -0.033f, 0.000f,
        0.018f,  -0.035f, -0.038f, -0.028f, 0.005f,  -0.015f, 0.035f,  0.018f,  0.000f,  0.043f,
        0.023f,  0.028f,  -0.043f, 0.005f,  0.050f,  -0.050f, -0.060f, 0.048f,  0.043f,  -0.060f,
        0.025f,  -0.060f, -0.038f, 0.055f,  0.063f,  -0.025f, 0.020f,  0.055f,  0.035f,  0.060f,
        0.000f,  -0.045f, 0.040f,  0.020f,  0.023f,  -0.025f, -0.050f, 0.023f,  -0.005f, -0.053f,
        0.048f,  0.003f,  0.015f,  -0.015f, -0.035f, 0.008f,  -0.028f, -0.013f, -0.025f, 0.005f,
        0.043f,  -0.020f, -0.035f, 0.060f,  0.063f,  -0.033f, 0.030f,  0.033f,  -0.053f, -0.003f,
        0.028f,  -0.035f, 0.058f,  -0.005f, 0.055f,  0.040f,
    };
}

std::vector<float> Zrk21sDriveGolden() {
    // 16 rows of 10 columns.
    return {
        -0.058f, -0.050f, 0.053f,  -0.040f, -0.055f, 0.015f,  0.015f,  -0.038f, 0.038f,  -0.010f,
        0.063f,  -0.015f, -0.010f, 0.030f,  -0.033f, -0.018f, 0.008f,  0.015f,  0.050f,  0.023f,
        0.033f,  -0.008f, 0.018f,  0.010f,  0.005f,  -0.025f, 0.038f,  -0.018f, -0.008f, -0.043f,
        -0.058f, 0.050f,  0.040f,  -0.030f, -0.025f, -0.048f, -0.073f, -0.063f, 0.060f,  -0.065f,
        0.023f,  0.010f,  -0.030f, 0.010f,  -0.050f, 0.033f,  0.000f,  0.058f,  0.040f,  0.033f,
        0.013f,  0.048f,  -0.035f, -0.055f, -0.055f, 0.013f,  -0.005f, -0.070f, 0.048f,  -0.058f,
        0.020f,  0.043f,  0.005f,  -0.035f, -0.020f, -0.070f, 0.053f,  0.013f,  -0.065f, 0.048f,
        0.035f,  -0.068f, -0.028f, 0.070f,  -0.013f, -0.068f, 0.050f,  0.070f,  -0.030f, 0.025f,
        0.003f,  0.038f,  -0.013f, 0.008f,  0.025f,  -0.008f, 0.055f,  -0.040f, 0.075f,  0.035f,
        0.063f,  0.025f,  -0.028f, 0.058f,  -0.023f, 0.058f,  -0.028f, 0.060f,  -0.058f, 0.075f,
        0.043f,  0.055f,  0.045f,  -0.050f, -0.038f, 0.028f,  -0.048f, -0.005f, -0.035f, -0.025f,
        0.025f,  -0.018f, -0.033f, 0.028f,  -0.025f, 0.058f,  0.010f,  0.033f,  -0.013f, 0.000f,
        0.025f,  0.010f,  -0.053f, 0.010f,  -0.040f, 0.013f,  0.030f,  -0.050f, -0.040f, -0.033f,
        0.038f,  0.038f,  0.008f,  0.048f,  0.018f,  0.030f,  -0.048f, -0.003f, 0.033f,  -0.040f,
        0.030f,  -0.053f, 0.033f,  -0.060f, -0.040f, 0.083f,  0.065f,  -0.038f, 0.010f,  0.055f,
        0.008f,  -0.045f, 0.038f,  0.020f,  0.010f,  -0.033f, -0.053f, 0.033f,  -0.025f, -0.073f,
    };
}

namespace {

// One value for every button: the buttons of a panel are alike (a node's
// baseline of 400 counts on their own TX line), as the "difference" 0D
// matrices of touchd --panel zrk20s|zrk21s --buttons 2 cmd productionTest 255
// show them: the single-line drive scan reads the button negated, the
// multi-drive scans decode it with their gain of 2.
std::vector<float> PerButton(const DemoPanel& p, float zrk20s, float zrk21s) {
    const float v = p.controller_id == 0x00B2 ? zrk20s : zrk21s;
    return std::vector<float>(p.button_rx.size(), v);
}

}  // namespace

std::vector<float> ButtonDriveGolden(const DemoPanel& p) {
    return PerButton(p, -400.0f, -400.0f);
}

std::vector<float> ButtonSenseGolden(const DemoPanel& p) {
    return PerButton(p, -800.0f, -800.0f);
}

std::vector<float> ButtonPixelGolden(const DemoPanel& p) {
    return PerButton(p, 800.0f, 800.0f);
}

}  // namespace afecfg
