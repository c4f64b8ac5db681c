// Charger-noise settings that find ±50..60-count spikes scattered along a
// touched line of a 24..52-line panel, for the tests and benchmarks of the
// detector. Counts: touch from 100, noise floor 10, spikes above 2 x 10.
#pragma once

#include <stdint.h>

#include "algo/vrex_config.h"

namespace synth {

constexpr int32_t kChargerFingerThreshold = 100;
constexpr int32_t kChargerNoiseFloor = 10;

inline vrex_config_noise_robustness_type charger_noise_settings() {
    vrex_config_noise_robustness_type s{};
    s.enabled = true;
    s.spikeHeightThresholdFactor = 2.0f;
    s.spikeScatteringThresholdfactor = 0.25f;  // a quarter of the Tx lines
    s.noiseSpikeCoverage = 3;
    s.noiseSpikeNeighborDistThresh = 2;
    s.spikeBottomCheckFactor = 0.5f;
    s.spikeBottomThreshold = 2;
    s.numGaussianFilters = 1;
    s.pGaussianFilterSpec[0] = {.sigma = 2.0f, .halfWndSize = 2};
    s.excessiveNoiseSigLevelThreshFactor = 2.0f;
    s.alwaysHaveNegativeDipSigLevelThreshFactor = 3.0f;
    s.maxTouchOnSameRxLine = 2;
    s.stopFilteringSigLevelThreshFactor = 1.5f;
    s.stopFilteringNsrThresh = 0.1f;
    s.minAppliedSpatialFilterLevel = 1;
    s.maxTouchSignalLimit = 2000;
    return s;
}

inline vrex_config_touch_detection_type charger_touch_settings() {
    vrex_config_touch_detection_type t{};
    t.fingerDetectionThreshold = kChargerFingerThreshold;
    t.noiseFloorThreshold = kChargerNoiseFloor;
    return t;
}

}  // namespace synth
