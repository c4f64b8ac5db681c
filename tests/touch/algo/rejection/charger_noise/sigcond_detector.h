// Signal conditioning with a charger-noise detector attached the way the
// touch-processing instance wires it, configured with the shared settings.
#pragma once

#include "algo/charger_noise_detection.h"
#include "charger_noise_settings.h"
#include "sigcond_harness.h"

namespace charger {

class SigcondWithDetector {
  public:
    explicit SigcondWithDetector(synth::Panel panel) : sc(panel) {
        vrex_config_type& c = sc.config();
        c.noiseRobustness = synth::charger_noise_settings();
        c.touchDetection.fingerDetectionThreshold = synth::kChargerFingerThreshold;
        c.touchDetection.noiseFloorThreshold = synth::kChargerNoiseFloor;
    }
    ~SigcondWithDetector() {
        sc.destroy();
        vrex_charger_noise_handler_destroy(&handler);
    }
    SigcondWithDetector(const SigcondWithDetector&) = delete;
    SigcondWithDetector& operator=(const SigcondWithDetector&) = delete;

    // 0 when the pipeline and the detector came up; the next frame becomes
    // the baseline.
    int init() {
        vrex_config_type& c = sc.config();
        if (sc.init() != 0) return -1;
        if (vrex_charger_noise_handler_create(&handler, &c.noiseRobustness, c.lcd.numRxLine,
                                              c.lcd.numTxLine) != 0)
            return -1;
        vrex_charger_noise_reset(&handler, &c.touchDetection, &c.noiseRobustness);
        sc.instance().chargerNoiseHandler = &handler;
        return 0;
    }

    synth::SigcondHarness sc;
    vrex_charger_noise_handler_type handler{};
};

}  // namespace charger
