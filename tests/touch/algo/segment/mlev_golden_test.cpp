// Seeded noisy frames of the largest panel through the labeller: every
// label of every level, the class and element counts, the element lists,
// the features of every level and the linkage are folded into one sum per
// stream. The sums were recorded before the labeller was made cheaper; a
// change for speed keeps them.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <vector>

#include "algo/vrex_mlev.h"
#include "osal/mm_memory.h"
#include "golden_fold.h"

namespace {

// Each stream builds synthetic frames from its own seeded generator and runs them through one
// labeller instance, so tables left by one frame are still in place when the next is labelled. Per
// frame the order is labelling, features, linkage, then the share-out from the noise level, which
// reads what the earlier steps computed. The fold functions walk only the valid part of each
// table. Fold order, random draws and frame arithmetic all enter the sum, so reordering any of
// them changes it.
constexpr int kW = 40;
constexpr int kH = 52;
constexpr int kFrames = 1024;

using Fold = GoldenFold;

class Rng {
  public:
    explicit Rng(uint32_t seed) : s_(seed) {}
    uint32_t next() {
        // Xorshift cannot leave a state of zero, so a seed must be non-zero; from such a seed the
        // state never reaches zero.
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // Roughly normal, sigma 1: a sum of four uniforms.
    double normal() {
        // Four uniforms on [0, 1) have mean 2 and variance 4/12, so subtracting 2 and scaling by
        // the square root of 3 gives sigma 1. Results stay within about 3.46 either side of zero.
        double s = 0;
        for (int i = 0; i < 4; ++i) s += static_cast<double>(next() % 10000) / 10000.0;
        return (s - 2.0) * 1.7320508;
    }

  private:
    uint32_t s_;
};

struct Stream {
    const char* name;
    uint32_t seed;
    int fingers;         // up to ten, moving frame by frame
    double sigma;        // noise in counts
    bool merge;          // two fingers drawn together
    bool eight;          // 8-connected labelling
    double floorSigmas;  // the lowest threshold above the noise
    uint64_t want;
};

// A Q4 frame: fingers of 500-800 counts over noise.
std::vector<int32_t> makeFrame(const Stream& s, int frame, Rng* rng) {
    std::vector<int32_t> img(static_cast<size_t>(kW * kH), 0);
    const double t = static_cast<double>(frame) / kFrames;
    for (int f = 0; f < s.fingers; ++f) {
        // Five fingers to a row, 8.5 columns apart, swaying by 2: finger 4 is centred between 35
        // and 39, still inside the 40 columns.
        double cx = 3.0 + (f % 5) * 8.5 + 2.0 * sin(6.28 * t + f);
        double cy = 6.0 + (f / 5) * 26.0 + 12.0 * t;
        // Finger 1 slides from column 7.5 at the first frame towards 4.5 at the last, while finger
        // 0 sways around column 3.
        if (s.merge && f == 1) cx = 3.0 + 1.5 + 3.0 * (1.0 - t);
        const double h = (500.0 + 60.0 * f) * 16.0;
        const double sg = 0.9 + 0.1 * (f % 3);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                img[static_cast<size_t>(y * kW + x)] +=
                    static_cast<int32_t>(h * exp(-d2 / (2 * sg * sg)));
            }
    }
    // Four draws per pixel in raster order, whatever the fingers do, keep the random sequence
    // independent of the finger layout. A sigma of 3 counts is 48 in Q4.
    for (int32_t& v : img) v += static_cast<int32_t>(lround(rng->normal() * s.sigma * 16.0));
    return img;
}

void foldLevels(const mlev_t& ml, const std::vector<uint8_t>& counts, const int32_t* tvec,
                Fold* f) {
    const size_t P = static_cast<size_t>(ml.W * ml.H);
    f->add(ml.maxVal_8_lev);
    for (int l = 0; l < ml.L; ++l) f->add(tvec[l]);
    for (size_t p = 0; p < P; ++p) {
        f->add(counts[p]);
        for (int l = 0; l < ml.L; ++l) f->add(ml.ppucMap[p][l]);
    }
    for (int l = 0; l < ml.L; ++l) {
        f->add(ml.pNClass[l]);
        f->add(ml.piNElems[l]);
        for (int e = 0; e < ml.piNElems[l]; ++e) {
            // Element lists are spaced by the full pixel count per level, and coordinates lie in
            // pairs at twice that index.
            const size_t i = static_cast<size_t>(l) * P + static_cast<size_t>(e);
            f->add(ml.piElemLC[i]);
            f->add(ml.pcElemXY[2 * i]);
            f->add(ml.pcElemXY[2 * i + 1]);
        }
    }
}

void foldFeatures(const mlev_t& ml, Fold* f) {
    const int* const ints[] = {ml.classNSamples, ml.mm2Area,     ml.M_00,  ml.M_01,
                               ml.M_02,          ml.M_10,        ml.M_20,  ml.M_11,
                               ml.area,          ml.peakX,       ml.peakY, ml.classWidth,
                               ml.classHeight,   ml.center_below};
    for (int l = 0; l < ml.L; ++l) {
        for (int k = 0; k < ml.pNClass[l]; ++k) {
            // Class labels start at 1 but table slots at 0, so slot k belongs to label k + 1.
            const size_t c = static_cast<size_t>(l * ml.halfsize + k);
            for (const int* a : ints) f->add(a[c]);
            f->add(ml.peakVals[c]);
            f->add(ml.minX[c]);
            f->add(ml.maxX[c]);
            f->add(ml.minY[c]);
            f->add(ml.maxY[c]);
            f->add(ml.mm2area_at_maxVal_8_lev[c]);
            f->add(ml.area_at_maxVal_8_lev[c]);
        }
    }
    const int L = ml.L;
    for (int a = 0; a < L; ++a)
        for (int b = 0; b < L; ++b) {
            const mlev_linkage_type& lk = ml.pLinkage[a * L + b];
            // A linkage record has room for a limited number of source blobs, so the class count
            // is clipped before it is used as an index.
            const int nb =
                ml.pNClass[a] < MLEV_MAX_LINKED_BLOBS ? ml.pNClass[a] : MLEV_MAX_LINKED_BLOBS;
            for (int i = 0; i < nb; ++i) {
                f->add(lk.nLinkages[i]);
                // The link count is folded as stored, but the target list is read no further than
                // its capacity.
                for (int j = 0; j < lk.nLinkages[i] && j < MLEV_MAX_LINKS; ++j)
                    f->add(lk.targBlodID[i][j]);
            }
        }
}

uint64_t runStream(const Stream& s, int* failed) {
    mlev_t ml{};
    // A fatal gtest assertion needs a function returning void, so a failed init is recorded here
    // without stopping the stream.
    EXPECT_EQ(vrex_mlev_init(kW, kH, MLEV_NUM_LEVELS, MLEV_NUM_LEVELS + MLEV_EXTRA_LEVELS, &ml), 0);
    std::vector<uint8_t> counts(static_cast<size_t>(kW * kH));
    int32_t tvec[MLEV_NUM_LEVELS] = {};
    Rng rng(s.seed);
    Fold f;
    *failed = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        const std::vector<int32_t> img = makeFrame(s, frame, &rng);
        int32_t maxV = img[0];
        for (int32_t v : img) maxV = v > maxV ? v : maxV;
        // The floor from one to three sigmas, so most frames stay within the
        // class limit; a stream of noise alone overflows.
        const int32_t minV =
            16 * static_cast<int32_t>(8 + s.floorSigmas * s.sigma * (1 + frame % 3));
        // With sigma 12 and one floor sigma, frame 0 has a floor of 8 + 12 = 20 counts, 320 in Q4,
        // and a noise threshold of 320 + 192 = 512. The offset above the floor cycles through 12
        // to 51 counts.
        const int32_t noise = minV + 16 * (12 + frame % 40);
        // A set flag marks a level as already measured, so the flags of the previous frame must go
        // before new features are wanted.
        for (bool& b : ml.bSophisticatedComputed) b = false;
        const int rc = s.eight ? vrex_mlev8(img.data(), minV, maxV, noise, tvec, counts.data(), &ml)
                               : vrex_mlev(img.data(), minV, maxV, noise, tvec, counts.data(), &ml);
        // The return code goes in before the early exit, so a frame that fails still leaves its
        // trace in the sum.
        f.add(rc);
        if (rc != 0) {
            ++*failed;
            continue;
        }
        foldLevels(ml, counts, tvec, &f);
        // Features come first because the share-out refuses to run on levels that have not been
        // measured.
        for (int l = 0; l < ml.L; ++l) f.add(vrex_mlev_remap_sophisticated(l, img.data(), 0, &ml));
        f.add(vrex_mlev_build_linkage(&ml));
        for (int l = 0; l < ml.L; ++l) f.add(vrex_mlev_calculate_mm2Area_on_max8_lev(&ml, l));
        foldFeatures(ml, &f);
    }
    vrex_mlev_destroy(&ml);
    return f.value();
}

const Stream kStreams[] = {
    {"ten_fingers_quiet", 11, 10, 3.0, false, false, 1.0, 0x76eb5a7671aa7c8full},
    {"ten_fingers_sigma12", 12, 10, 12.0, false, false, 1.0, 0x73739dac9ead909aull},
    {"ten_fingers_sigma24", 13, 10, 24.0, false, false, 1.0, 0x10b8b86261e5596dull},
    {"two_merging_sigma24", 14, 2, 24.0, true, false, 1.0, 0x3ba4be07cf33bed6ull},
    {"noise_only_sigma30", 15, 0, 30.0, false, false, 0.0, 0x9c50825ef0adc325ull},
    {"noise_only_sigma30_floor", 17, 0, 30.0, false, false, 0.7, 0xedba6252f56d6be0ull},
    {"ten_fingers_sigma24_eight", 16, 10, 24.0, false, true, 1.0, 0xcdd6c84c75275a42ull},
};

TEST(MlevGolden, NoisyStreamsKeepTheirSums) {
    ASSERT_EQ(MM_Memory_InitializeCheckPoint(), 0);
    for (const Stream& s : kStreams) {
        int failed = 0;
        const uint64_t got = runStream(s, &failed);
        // A mismatch does not stop the remaining streams, and the message prints the new sum in
        // hex; the switch back to decimal is for the frame count.
        EXPECT_EQ(got, s.want) << s.name << " 0x" << std::hex << got << std::dec << " (" << failed
                               << " frames over the class limit)";
    }
}

}  // namespace
