// The touch rig of the pipeline tests: the reference configuration, tuned
// per test, on a real touch-processing instance.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "touch_rig.h"

namespace pipeline_test {

using Finger = synth::TouchContact;

inline size_t LogCount(std::string text, int level) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return dak_hook_log_count(text.c_str(), level);
}

class Pipeline : public synth::TouchRig {
  public:
    // `tune` adjusts the configuration before anything is made from it.
    template <typename Tune>
    explicit Pipeline(Tune tune) : TouchRig(Load(tune)) {
        EXPECT_EQ(0, init());
        EXPECT_NE(nullptr, instance());
    }
    Pipeline() : Pipeline([](vrex_config_type&) {}) {}

  private:
    template <typename Tune>
    static std::unique_ptr<vrex_config_type> Load(Tune& tune) {
        std::unique_ptr<vrex_config_type> cfg = synth::ReferenceAlgoConfig();
        EXPECT_NE(nullptr, cfg) << "the reference configuration does not load";
        if (cfg != nullptr) tune(*cfg);
        return cfg;
    }
};

}  // namespace pipeline_test
