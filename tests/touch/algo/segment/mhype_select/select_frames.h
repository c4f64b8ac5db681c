// Hand-built frames for the hypothesis selection: each hypothesis is added to
// a created store and its ID map filled as the debounce leaves it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "algo/vrex_gmm_classifier.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_mhype.h"
#include "osal/mm_memory.h"

namespace select_test {

constexpr int kVol = 160;  // volAtMax8Lvl of a touch: 10 at level 8
constexpr int kPixels = 30;
constexpr int32_t kNoise = 400;
constexpr float kNoClassifier = -5.0f;  // exp() below every classifier gate
constexpr int kUnset = 77;

struct Touch {
    int id;
    vrex_debounce_state_type state = TOUCH_STATE_A;
    bool changed = false;
    int vol = kVol;
    int pixels = kPixels;
};

struct Hypo {
    int level;
    int runlen = 2;
    std::vector<Touch> touches = {};
    uint32_t eud = 2;
    int nEud = -1;  // one paired touch per touch
    float P = kNoClassifier;
    int32_t noiseLev = kNoise;
    int32_t lead = 100;  // peak above the level
    int realrunlen = 0;
    MHYPE_REASONS reasons = MHYPE_REASON_LONGEST_RUN;
};

struct Flags {
    bool largeNeg = false;
    bool fastMoving = false;
    int32_t maxVal = 0;
};

inline std::vector<Touch> Touches(int n, int vol = kVol, int pixels = kPixels) {
    std::vector<Touch> t;
    for (int id = 0; id < n; ++id) t.push_back({id, TOUCH_STATE_A, false, vol, pixels});
    return t;
}

inline MM_Heap_Stats HeapStats() {
    MM_Heap_Stats s;
    MM_Memory_GetStats(&s);
    return s;
}

// A created store started from a clean history: reset, then an empty frame
// (which restarts the frame count and marks every previous ID absent).
class SelectFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        blocks = HeapStats().nNumHeaps;
        touch_runtime.touch_mode = FINGER_MODE_ONLY;
        touch_runtime.Max_Peak = 0;
        vrex_multhype_putnumden(1, 1);
        ASSERT_EQ(vrex_multhype_create(&mh, &cfg), 0);
        ASSERT_EQ(vrex_mhype_reset(&mh, &cfg), 0);
        IdleClassifier();
        Restart();
    }
    void TearDown() override {
        vrex_multhype_putnumden(1, 1);
        vrex_multhype_destroy(&mh);
        EXPECT_EQ(HeapStats().nNumHeaps, blocks);
    }

    // A frame the classifier did not classify; its last likelihoods stay.
    static void IdleClassifier() {
        EXPECT_EQ(vrex_gmm_process(nullptr, nullptr, nullptr, nullptr, 0, true, nullptr, nullptr),
                  0);
        EXPECT_FALSE(vrex_gmm_procStatus());
    }

    void Restart() {
        EXPECT_EQ(Select({{.level = 0}}), 0);
        EXPECT_EQ(vrex_multhype_frameCount(), 0);
    }

    static void FillMap(VREX_TOUCH_IDMAP& m, const Hypo& h) {
        for (VREX_TOUCH_ELEM* e : m.touch) {
            *e = VREX_TOUCH_ELEM{};
            e->id = -1;
        }
        for (int& s : m.idMap) s = -1;
        m.nA = m.nB = m.nC = m.nD = 0;
        int slot = 0;
        for (const Touch& t : h.touches) {
            VREX_TOUCH_ELEM* e = m.touch[slot];
            e->id = t.id;
            e->state = t.state;
            e->changed = t.changed;
            e->volAtMax8Lvl = t.vol;
            e->pixelCountAtMax8Lvl = t.pixels;
            m.idMap[t.id] = slot++;
            m.nA += t.state == TOUCH_STATE_A;
            m.nB += t.state == TOUCH_STATE_B;
            m.nC += t.state == TOUCH_STATE_C;
            m.nD += t.state == TOUCH_STATE_D || t.state == TOUCH_STATE_D_C;
        }
        m.nIDs = m.nA + m.nB;
        m.eucDist = h.eud;
        m.nEucDist = h.nEud < 0 ? static_cast<int>(h.touches.size()) : h.nEud;
        m.fEstimatedGMMProb = h.P;
    }

    // Adds the hypotheses as the optimiser does and builds their maps.
    void Prepare(const std::vector<Hypo>& hyps) {
        ASSERT_EQ(vrex_multhype_init(&mh), 0);
        for (const Hypo& h : hyps)
            ASSERT_EQ(
                vrex_multhype_add(&mh, h.level, static_cast<int>(h.touches.size()), h.noiseLev,
                                  h.runlen, h.realrunlen, h.reasons, h.noiseLev + h.lead),
                0);
        ASSERT_EQ(mh.n, static_cast<int>(hyps.size()));
        mh.nHypothesis = mh.n;
        for (size_t h = 0; h < hyps.size(); ++h) FillMap(mh.idMaps[mh.hypothesis[h]], hyps[h]);
    }

    int SelectPrepared(const Flags& f = {}) {
        int sel = kUnset;
        rc = vrex_multhype_select(&mh, &sel, f.maxVal, vrex_gmm_likelihoods(), pML, f.largeNeg,
                                  f.fastMoving, nn, nnLgt);
        return sel;
    }

    int Select(const std::vector<Hypo>& hyps, const Flags& f = {}) {
        Prepare(hyps);
        return SelectPrepared(f);
    }

    // Frames whose single hypothesis holds `count` touches.
    void Warm(int count, int frames) {
        for (int i = 0; i < frames; ++i) {
            EXPECT_EQ(Select({{.level = 5, .touches = Touches(count)}}), 0);
            EXPECT_EQ(rc, 0);
        }
    }

    vrex_config_multi_hyp_select_type cfg{};  // both noise thresholds 0: no noise bonus
    vrex_mhype_struct mh{};
    const mlev_t* pML = nullptr;
    const vrex_config_neural_network_type* nn = nullptr;
    const vrex_config_neural_network_type* nnLgt = nullptr;
    int rc = 0;
    uint32_t blocks = 0;
};

}  // namespace select_test
