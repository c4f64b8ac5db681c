// Palm rejection with its event states, the two-pass object labeller, the
// water map and the blob-based water rejection of a wet frame.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "algo/palm_rejection.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "sigcond_harness.h"

namespace {

using Image = std::vector<int16_t>;
constexpr int kN = 10;

class Palm : public ::testing::Test {
  protected:
    Palm() : sc(synth::Panel{kN, kN, 1}) {}

    void SetUp() override {
        ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
        dak_hook_log_clear();
        auto& p = sc.config().areaRejection.palm;
        p.inner.totalPixelCount = 20;
        p.inner.innerPixelCount = 6;
        p.timeouts.potentialEvent = 3;
        p.timeouts.postEvent = 4;
        sc.config().touchDetection.fingerDetectionThreshold = 100;
        ASSERT_EQ(sc.init(), 0);
        touch_runtime.palm_state = NO_EVENT;
        touch_runtime.Count_Frame_Ready_Int = 1000;
    }
    void TearDown() override { sc.destroy(); }

    static Image plateau(int16_t level = 500) {
        Image img(kN * kN, 0);
        for (int r = 2; r < 8; ++r)
            for (int c = 2; c < 8; ++c) img[static_cast<size_t>(r * kN + c)] = level;
        return img;
    }
    static Image finger() {
        Image img(kN * kN, 0);
        img[4 * kN + 4] = 500;
        img[4 * kN + 5] = img[5 * kN + 4] = 300;
        return img;
    }

    // One frame: whether it goes on and whether its image was cleared.
    struct Result {
        bool keep;
        bool cleared;
    };
    Result frame(Image img) {
        ++touch_runtime.Count_Frame_Ready_Int;
        int16_t peak = 0;
        for (int16_t v : img) peak = v > peak ? v : peak;
        touch_runtime.Max_Peak = peak;
        touch_runtime.Max_Pixel = static_cast<uint16_t>(peak);
        const bool keep = palm_rejection(img.data(), 0, &sc.config());
        bool zero = true;
        for (int16_t v : img) zero = zero && v == 0;
        return {keep, zero && peak != 0};
    }

    synth::SigcondHarness sc;
};

TEST_F(Palm, ABriefPalmOnlyDropsFramesAndLeavesAtOnce) {
    for (int i = 0; i < 2; ++i) {
        const Result r = frame(plateau());
        EXPECT_FALSE(r.keep);
        EXPECT_FALSE(r.cleared);
    }
    EXPECT_EQ(touch_runtime.palm_state, POTENTIAL_EVENT);
    const Result r = frame(finger());
    EXPECT_TRUE(r.keep);
    EXPECT_FALSE(r.cleared);
    EXPECT_EQ(touch_runtime.palm_state, NO_EVENT);
}

TEST_F(Palm, AConfirmedPalmBlanksTheImageUntilItHasBeenGoneLongEnough) {
    std::vector<uint8_t> states;
    for (int i = 0; i < 4; ++i) frame(plateau());
    ASSERT_EQ(touch_runtime.palm_state, EVENT);
    EXPECT_GE(dak_hook_log_count("Palm detected.  All touches rejected.", 2), 1u);
    // Gone: post-event frames still blank the image...
    for (int i = 0; i < 3; ++i) {
        const Result r = frame(finger());
        EXPECT_TRUE(r.keep);
        EXPECT_TRUE(r.cleared) << i;
    }
    // ...and a palm seen again returns to the event at once.
    EXPECT_TRUE(frame(plateau()).cleared);
    EXPECT_EQ(touch_runtime.palm_state, EVENT);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(frame(finger()).cleared) << i;
    const Result r = frame(finger());
    EXPECT_FALSE(r.cleared);
    EXPECT_EQ(touch_runtime.palm_state, NO_EVENT);
}

TEST_F(Palm, PersistentModeHoldsTheEventWhileAnythingTouches) {
    sc.config().areaRejection.palm.enablePersistentMode = true;
    for (int i = 0; i < 4; ++i) frame(plateau());
    ASSERT_EQ(touch_runtime.palm_state, EVENT);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(frame(finger()).cleared);
    EXPECT_EQ(touch_runtime.palm_state, EVENT);
    Image faint(kN * kN, 0);
    faint[0] = 50;  // below the finger threshold
    frame(faint);
    EXPECT_EQ(touch_runtime.palm_state, POST_EVENT);
}

// The frame counter is 16 bits: once it wraps past the stamp of the current
// phase the phase counts as over, however few frames have gone by.
TEST_F(Palm, AWrappedFrameCounterEndsThePhase) {
    touch_runtime.Count_Frame_Ready_Int = 65534;
    EXPECT_FALSE(frame(plateau()).keep);  // stamped at 65535
    ASSERT_EQ(touch_runtime.palm_state, POTENTIAL_EVENT);
    const Result confirmed = frame(plateau());  // counter 0
    EXPECT_TRUE(confirmed.keep);
    EXPECT_TRUE(confirmed.cleared);
    EXPECT_EQ(touch_runtime.palm_state, EVENT);

    touch_runtime.Count_Frame_Ready_Int = 65534;
    EXPECT_TRUE(frame(finger()).cleared);  // gone: post-event stamped at 65535
    ASSERT_EQ(touch_runtime.palm_state, POST_EVENT);
    const Result released = frame(finger());  // counter 0
    EXPECT_TRUE(released.keep);
    EXPECT_FALSE(released.cleared);
    EXPECT_EQ(touch_runtime.palm_state, NO_EVENT);
}

TEST_F(Palm, AWeakFloatingPalmNeedsItsOwnRule) {
    auto& p = sc.config().areaRejection.palm;
    p.inner.totalPixelCount = 1000;  // rule A off
    p.floating.totalPixelCountMin = 20;
    p.floating.totalPixelCountMax = 40;
    p.floating.innerPixelCount = 6;
    p.floating.innerBelowThdPixelCount = 6;
    p.innerThreshold = 200;
    sc.config().imageNormalizationOpPt[0].targetPeak = 400;  // weak: peak below 200
    EXPECT_FALSE(frame(plateau(150)).keep);
    touch_runtime.palm_state = NO_EVENT;
    sc.config().imageNormalizationOpPt[0].targetPeak = 200;  // not weak
    EXPECT_TRUE(frame(plateau(150)).keep);
}

// Inner pixels are those whose whole 3 x 3 block lies in their blob: a 6 x 6
// plateau has 16 of them, also against the last lines, which are never inner
// themselves; the palm needs at least the configured count.
TEST_F(Palm, InnerPixelsAreThoseWithTheirWholeBlockInTheBlob) {
    auto& p = sc.config().areaRejection.palm;
    for (int corner : {2, 4}) {  // rows and columns corner .. corner + 5
        Image img(kN * kN, 0);
        for (int r = corner; r < corner + 6; ++r)
            for (int c = corner; c < corner + 6; ++c) img[static_cast<size_t>(r * kN + c)] = 500;
        for (int need : {16, 17}) {
            p.inner.innerPixelCount = static_cast<uint16_t>(need);
            touch_runtime.palm_state = NO_EVENT;
            EXPECT_EQ(frame(img).keep, need > 16) << corner << " " << need;
        }
    }
    // A notch in row 4 of the plateau at 2, at its inner column 6 or 3: it
    // and its five inner neighbours are not inner, (4, 5) or (4, 4) although
    // only one side neighbour is missing.
    for (int notch : {6, 3}) {
        Image notched = plateau();
        notched[static_cast<size_t>(4 * kN + notch)] = 0;
        for (int need : {10, 11}) {
            p.inner.innerPixelCount = static_cast<uint16_t>(need);
            touch_runtime.palm_state = NO_EVENT;
            EXPECT_EQ(frame(notched).keep, need > 10) << notch << " " << need;
        }
    }
}

// The floating rule counts inner pixels strictly below the inner threshold.
TEST_F(Palm, TheFloatingRuleCountsInnerPixelsBelowTheThresholdOnly) {
    auto& p = sc.config().areaRejection.palm;
    p.inner.totalPixelCount = 1000;  // rule A off
    p.floating.totalPixelCountMin = 20;
    p.floating.totalPixelCountMax = 40;
    p.floating.innerPixelCount = 6;
    p.floating.innerBelowThdPixelCount = 6;
    sc.config().imageNormalizationOpPt[0].targetPeak = 400;  // weak: peak below 200
    for (int threshold : {150, 151}) {
        p.innerThreshold = static_cast<int16_t>(threshold);
        touch_runtime.palm_state = NO_EVENT;
        EXPECT_EQ(frame(plateau(150)).keep, threshold == 150) << threshold;
    }
}

TEST_F(Palm, HoleFillingMakesARingAPalm) {
    Image ring(kN * kN, 0);
    for (int r = 1; r < 8; ++r)
        for (int c = 1; c < 8; ++c)
            if (r < 3 || r > 5 || c < 3 || c > 5) ring[static_cast<size_t>(r * kN + c)] = 500;
    auto& p = sc.config().areaRejection.palm;
    p.inner.innerPixelCount = 10;
    EXPECT_TRUE(frame(ring).keep);
    p.fillFloatingObject = true;
    EXPECT_FALSE(frame(ring).keep);
}

// A block of rows and columns 1 to 8 with a gap of rows [r0, r1] and columns
// [c0, c1] that is open on one side, so only one scan direction closes it.
struct GapCase {
    const char* name;
    int r0, r1, c0, c1;
};

TEST_F(Palm, HoleFillingClosesGapsAlongRowsAndAlongColumns) {
    const GapCase cases[] = {
        {"open to the right: the columns close it", 3, 5, 3, 8},
        {"open to the bottom: the rows close it", 3, 8, 3, 5},
    };
    auto& p = sc.config().areaRejection.palm;
    p.inner.innerPixelCount = 20;  // the open shapes hold 6 inner pixels, the filled one 36
    for (const GapCase& k : cases) {
        Image img(kN * kN, 0);
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 8; ++c)
                if (r < k.r0 || r > k.r1 || c < k.c0 || c > k.c1)
                    img[static_cast<size_t>(r * kN + c)] = 500;
        p.fillFloatingObject = false;
        touch_runtime.palm_state = NO_EVENT;
        EXPECT_TRUE(frame(img).keep) << k.name;
        p.fillFloatingObject = true;
        touch_runtime.palm_state = NO_EVENT;
        EXPECT_FALSE(frame(img).keep) << k.name;
    }
}

// A shape drawn row by row ('#' = 500), the inner pixel count that makes a
// palm, and whether filling makes it one. None is a palm without filling.
struct FillCase {
    const char* name;
    const char* rows[kN];
    uint16_t innerPixelCount;
    bool palmWhenFilled;
};

TEST_F(Palm, HoleFillingClosesOnlyTheGapsInsideALine) {
    const FillCase cases[] = {
        {"an L open toward the top-left: nothing before the first blob is a gap",
         {"..........", ".......##.", ".......##.", ".......##.", ".......##.", ".......##.",
          ".......##.", ".########.", ".########.", ".........."},
         6,
         false},
        {"a half block: a line's end does not run on into the next line",
         {"..........", "#####.....", "#####.....", "#####.....", "#####.....", "#####.....",
          "#####.....", "#####.....", "#####.....", ".........."},
         20,
         false},
        {"a gap closed by a single pixel",
         {"..........", ".########.", ".########.", ".##.....#.", ".##.....#.", ".##.....#.",
          ".##.....#.", ".##.....#.", ".##.....#.", ".........."},
         20,
         true},
        {"a gap opened by the first pixel of the line",
         {"..........", "#########.", "#########.", "#.....###.", "#.....###.", "#.....###.",
          "#.....###.", "#.....###.", "#.....###.", ".........."},
         20,
         true},
        {"a gap closed by a run to the line's end, the next line starting with the blob",
         {"..........", "##########", "##....####", "##....####", "##....####", "##....####",
          "##....####", "##....####", "##....####", "#........."},
         30,
         true},
        {"a gap in the first line",  // filled, it makes the second line inner: 36 -> 42
         {".##....##.", ".########.", ".########.", ".########.", ".########.", ".########.",
          ".########.", ".########.", ".########.", ".........."},
         40,
         true},
    };
    auto& p = sc.config().areaRejection.palm;
    for (const FillCase& k : cases) {
        Image img(kN * kN, 0);
        for (int r = 0; r < kN; ++r)
            for (int c = 0; c < kN; ++c)
                if (k.rows[r][c] == '#') img[static_cast<size_t>(r * kN + c)] = 500;
        p.inner.innerPixelCount = k.innerPixelCount;
        p.fillFloatingObject = false;
        touch_runtime.palm_state = NO_EVENT;
        EXPECT_TRUE(frame(img).keep) << k.name;
        p.fillFloatingObject = true;
        touch_runtime.palm_state = NO_EVENT;
        EXPECT_EQ(frame(img).keep, !k.palmWhenFilled) << k.name;
    }
}

// A 6 x 6 plateau with one higher pixel: the palm is what lies above half
// the frame's peak.
struct FloorCase {
    int16_t peak;
    int16_t plateau;
    bool palm;
};

TEST_F(Palm, ThePalmIsWhatLiesAboveHalfThePeak) {
    const FloorCase cases[] = {
        {499, 250, true},   // half of 499 is 249
        {500, 250, false},  // at half the peak is not above it
        {501, 250, false}, {1002, 500, false}, {999, 500, true},
    };
    for (const FloorCase& k : cases) {
        Image img = plateau(k.plateau);
        img[4 * kN + 4] = k.peak;
        touch_runtime.palm_state = NO_EVENT;
        EXPECT_EQ(frame(img).keep, !k.palm) << k.peak << " over " << k.plateau;
    }
}

TEST_F(Palm, TheLabellerCapsItsBlobsAndJoinsDiagonalsOnRequest) {
    Image chequer(kN * kN, 0);
    for (int i = 0; i < kN * kN; ++i)
        chequer[static_cast<size_t>(i)] = ((i / kN + i % kN) % 2) ? 9 : 0;
    std::vector<uint8_t> map(kN * kN, 0xEE);
    int16_t ids[40], pcs[40];
    EXPECT_EQ(blob_search(chequer.data(), map.data(), ids, pcs, kN, kN, 0, INT16_MIN, 0), 40);
    EXPECT_EQ(ids[39], 40);
    EXPECT_EQ(pcs[0], 1);
    EXPECT_EQ(map[1], 1);
    EXPECT_EQ(map[kN * kN - 1], 0);  // past the 40th: cleared
    EXPECT_EQ(blob_search(chequer.data(), map.data(), ids, pcs, kN, kN, 0, INT16_MIN, 1), 1);
    EXPECT_EQ(pcs[0], kN * kN / 2);
    // Negative objects count too.
    Image neg(kN * kN, 0);
    neg[11] = -50;
    EXPECT_EQ(blob_search(neg.data(), map.data(), ids, pcs, kN, kN, 0, -20, 0), 1);
}

TEST(PalmLabeller, ManyProvisionalLabelsOfOneObjectStayOneObject) {
    // Combs joined by a spine in column 0: every tooth starts a new label,
    // 17 x 19 = 323 of them, more than eight bits hold.
    constexpr int R = 51, C = 40;
    Image img(R * C, 0);
    int pixels = 0;
    auto set = [&](int r, int c) {
        if (img[static_cast<size_t>(r * C + c)] == 0) ++pixels;
        img[static_cast<size_t>(r * C + c)] = 1;
    };
    for (int r = 0; r < R; ++r) set(r, 0);
    for (int k = 0; k < R / 3; ++k) {
        for (int c = 2; c < C; c += 2) set(3 * k, c);
        for (int c = 0; c < C; ++c) set(3 * k + 1, c);
    }
    std::vector<uint8_t> map(R * C, 0);
    int16_t ids[40], pcs[40];
    EXPECT_EQ(blob_search(img.data(), map.data(), ids, pcs, R, C, 0, INT16_MIN, 0), 1);
    EXPECT_EQ(pcs[0], pixels);
}

TEST_F(Palm, TheWaterMapDividesByTheDeepestNeighbour) {
    auto& w = sc.config().waterRejection;
    w.pixelOfInterestNeighbourNegThd = -1000;
    w.pixelOfInterestNeighbourPosThd = 1000;
    Image img(kN * kN, 0);
    img[2 * kN + 2] = 90;  // no negative neighbour: keeps its value
    img[7 * kN + 7] = 120;
    img[7 * kN + 8] = -40;  // its deepest neighbour
    img[0] = 3;             // at or below the pixel threshold
    generate_water_map(img.data(), -5, 5, &sc.config());
    const int16_t* map = touch_runtime.waterMap;
    EXPECT_EQ(map[2 * kN + 2], 90);
    EXPECT_EQ(map[7 * kN + 7], 120 / -40);
    EXPECT_EQ(map[0], 0);
    // A strong pixel next to a deep negative one is taken off the image.
    w.pixelOfInterestNeighbourNegThd = -30;
    w.pixelOfInterestNeighbourPosThd = 100;
    generate_water_map(img.data(), -5, 5, &sc.config());
    EXPECT_EQ(img[7 * kN + 7], 0);
    EXPECT_EQ(map[7 * kN + 7], 0);
    EXPECT_EQ(img[2 * kN + 2], 90);
}

TEST_F(Palm, AWetFrameKeepsTheFingerAndLosesTheDroplet) {
    auto& w = sc.config().waterRejection;
    w.posImageThd = 30;
    w.negImageThd = -30;
    w.pixelOfInterestThd = 0;
    w.pixelOfInterestNeighbourNoiseThd = -5;
    w.pixelOfInterestNeighbourNegThd = -1000;
    w.pixelOfInterestNeighbourPosThd = 1000;
    w.blobPeakThd = 200;
    w.blobPixelCntAroundPeak = 3;
    w.blobMaxMutualToFringeRatio = -100;
    Image img(kN * kN, 0);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) img[static_cast<size_t>(r * kN + c)] = 300;
    img[2 * kN + 2] = 600;  // the finger
    for (int r = 6; r <= 8; ++r)
        for (int c = 6; c <= 8; ++c) img[static_cast<size_t>(r * kN + c)] = -60;
    img[7 * kN + 7] = 80;  // a droplet ringed by negative counts
    img[0] = 20;           // below the image threshold
    touch_runtime.water_flag = WATER_DETECTED;
    std::vector<int16_t> out(kN * kN, 1);
    signal_conditioning_output_type so{};
    so.output_image = out.data();
    EXPECT_EQ(Panel_data_process_G(nullptr, &so, img.data(), nullptr, &sc.config()), 0);
    for (int i = 0; i < kN * kN; ++i) {
        const int r = i / kN, c = i % kN;
        const bool onFinger = r >= 1 && r <= 3 && c >= 1 && c <= 3;
        EXPECT_EQ(out[static_cast<size_t>(i)], onFinger ? (i == 2 * kN + 2 ? 600 : 300) : 0)
            << r << "," << c;
    }
    touch_runtime.water_flag = NO_WATER;
    // A dry frame passes as it is.
    Image dry = finger();
    EXPECT_EQ(Panel_data_process_G(nullptr, &so, dry.data(), nullptr, &sc.config()), 0);
    EXPECT_EQ(out, finger());
}

TEST(PalmCounts, SamplesAboveAndBelowAThreshold) {
    const int16_t v[] = {-5, 0, 5, 10, 10};
    EXPECT_EQ(PixelCountAboveThd(v, 5, 5), 2);
    EXPECT_EQ(PixelCountBelowThd(v, 5, 5), 2);
    EXPECT_EQ(PixelCountAboveThd(v, 0, -100), 0);
}

// Flood fill from each unlabelled object pixel in raster order: the ids the
// labeller gives, its 40-blob cap and the pixel counts.
int floodLabels(const Image& img, int R, int C, int16_t floor, int16_t bottom, bool eight,
                std::vector<uint8_t>* map, std::vector<int>* counts) {
    const int n = R * C;
    std::vector<int> lab(static_cast<size_t>(n), 0);
    auto object = [&](int i) { return img[size_t(i)] > floor || img[size_t(i)] < bottom; };
    int objects = 0;
    for (int s = 0; s < n; ++s) {
        if (!object(s) || lab[size_t(s)] != 0) continue;
        lab[size_t(s)] = ++objects;
        std::vector<int> todo{s};
        while (!todo.empty()) {
            const int i = todo.back();
            todo.pop_back();
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const bool diagonal = dr != 0 && dc != 0;
                    if ((dr == 0 && dc == 0) || (diagonal && !eight)) continue;
                    const int r = i / C + dr, c = i % C + dc;
                    if (r < 0 || r >= R || c < 0 || c >= C) continue;
                    const int j = r * C + c;
                    if (object(j) && lab[size_t(j)] == 0) {
                        lab[size_t(j)] = objects;
                        todo.push_back(j);
                    }
                }
        }
    }
    map->assign(size_t(n), 0);
    counts->assign(40, 0);
    for (int i = 0; i < n; ++i) {
        const int l = lab[size_t(i)];
        if (l == 0 || l > 40) continue;
        (*map)[size_t(i)] = static_cast<uint8_t>(l);
        ++(*counts)[size_t(l - 1)];
    }
    return objects < 40 ? objects : 40;
}

TEST(PalmLabeller, EveryShapeGetsTheIdsOfAFloodFillInRasterOrder) {
    struct Shape {
        int rows, cols;
        int density;  // percent of object pixels
    };
    const Shape shapes[] = {{52, 40, 8},   {52, 40, 45},  {24, 14, 30}, {13, 9, 55},
                            {1, 2080, 40}, {2080, 1, 40}, {3, 100, 50}, {40, 52, 60},
                            {7, 65, 35},   {1, 1, 100},   {5, 63, 70}};
    std::mt19937 rng(44);
    for (const Shape& sh : shapes) {
        const int n = sh.rows * sh.cols;
        for (int trial = 0; trial < 8; ++trial) {
            Image img(size_t(n), 0);
            // Levels on both sides of both thresholds, and exactly on them.
            std::uniform_int_distribution<int> pct(0, 99), level(1, 400), edge(0, 3);
            const int16_t edges[] = {150, 151, -200, -201};
            for (auto& v : img) {
                const int p = pct(rng);
                v = static_cast<int16_t>(p < sh.density / 3       ? level(rng)
                                         : p < sh.density * 2 / 3 ? -level(rng)
                                         : p < sh.density         ? edges[edge(rng)]
                                                                  : 0);
            }
            for (int option : {0, 1}) {
                for (auto [floor, bottom] : {std::pair<int16_t, int16_t>{0, INT16_MIN},
                                             std::pair<int16_t, int16_t>{150, -200}}) {
                    std::vector<uint8_t> want, map(size_t(n), 0xEE);
                    std::vector<int> counts;
                    const int blobs = floodLabels(img, sh.rows, sh.cols, floor, bottom, option == 1,
                                                  &want, &counts);
                    int16_t ids[40], pcs[40];
                    ASSERT_EQ(blob_search(img.data(), map.data(), ids, pcs, sh.rows, sh.cols, floor,
                                          bottom, option),
                              blobs)
                        << sh.rows << "x" << sh.cols << " option " << option;
                    ASSERT_EQ(map, want) << sh.rows << "x" << sh.cols << " option " << option;
                    for (int b = 0; b < 40; ++b) {
                        ASSERT_EQ(ids[b], b < blobs ? b + 1 : 0) << b;
                        ASSERT_EQ(pcs[b], counts[size_t(b)]) << b;
                    }
                }
            }
        }
    }
}

}  // namespace
