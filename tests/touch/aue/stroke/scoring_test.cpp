// Scaling, quantisation and Viterbi scoring: worked cases, the tie rules,
// the scoring checked against every state path of short strings, and the
// exits that give LEAST_LIKELY.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "stroke_fixture.h"
#include "stroke_models.h"
#include "stroke_scoring.h"

namespace {

using stroke_test::IslandTrace;
using stroke_test::Word;

HMMAlphabetTag Alphabet() {
    HMMAlphabetTag a;
    for (int k = 0; k < 64; ++k) a.Vector[k] = static_cast<char>('0' + k);
    a.nLength = 64;
    return a;
}

struct Scaled {
    std::vector<float> t;
    float avg;
};

Scaled Scale(std::vector<float> t) {
    float avg = 12345.0f;
    ReloscaleFullScaling(t.data(), static_cast<int>(t.size() / 2), &avg);
    return {t, avg};
}

float Axis(const std::vector<float>& t, int axis, bool largest) {
    float v = t[static_cast<size_t>(axis)];
    for (size_t i = static_cast<size_t>(axis); i < t.size(); i += 2)
        v = largest ? std::max(v, t[i]) : std::min(v, t[i]);
    return v;
}

TEST(StrokeScaling, FillsTheUnitSquareOrCentresTheShortAxis) {
    // Square and a slightly taller rectangle (aspect above 0.2): both axes
    // fill [0, 1]; the average extent is the mean of the two extents.
    for (const auto& [t, avg] :
         {std::pair{std::vector<float>{10, 10, 50, 10, 50, 50, 10, 50}, 40.0f},
          std::pair{std::vector<float>{0, 0, 40, 0, 40, 50, 0, 50}, 45.0f}}) {
        Scaled s = Scale(t);
        EXPECT_FLOAT_EQ(s.avg, avg);
        for (int axis : {0, 1}) {
            EXPECT_FLOAT_EQ(Axis(s.t, axis, false), 0.0f);
            EXPECT_FLOAT_EQ(Axis(s.t, axis, true), 1.0f);
        }
    }

    // A horizontal line: no average extent, x fills [0, 1], y starts at 0.5
    // and, as the running mean grows, falls no lower than 0.5 / e.
    std::vector<float> line;
    for (int i = 0; i < 40; ++i)
        line.insert(line.end(), {100.0f + 5.0f * static_cast<float>(i), 7.0f});
    Scaled flat = Scale(line);
    EXPECT_EQ(flat.avg, -1.0f);
    EXPECT_FLOAT_EQ(Axis(flat.t, 0, false), 0.0f);
    EXPECT_FLOAT_EQ(Axis(flat.t, 0, true), 1.0f);
    EXPECT_EQ(flat.t[1], 0.5f);
    for (size_t i = 3; i < flat.t.size(); i += 2) {
        EXPECT_LT(flat.t[i], flat.t[i - 2]);
        EXPECT_GT(flat.t[i], 0.18f);
    }

    // A vertical line: the same with the axes exchanged.
    Scaled tall = Scale({3, 0, 3, 40, 3, 80});
    EXPECT_EQ(tall.avg, -1.0f);
    EXPECT_FLOAT_EQ(Axis(tall.t, 1, true), 1.0f);
    EXPECT_FLOAT_EQ(tall.t[0], 0.5f);
    EXPECT_FLOAT_EQ(tall.t[2], 0.5f - 0.5f / 3.0f);

    // An aspect of exactly 0.2 is a tall stroke: x is moved by the running
    // mean (of points not yet divided, too), not stretched.
    Scaled thin = Scale({0, 0, 5, 25, 0, 25});
    EXPECT_FLOAT_EQ(thin.avg, 15.0f);
    EXPECT_FLOAT_EQ(thin.t[0], 0.5f - 5.0f / 3.0f);
    EXPECT_FLOAT_EQ(Axis(thin.t, 1, true), 1.0f);

    // One repeated point stays at the origin; no points give -1 too.
    Scaled point = Scale({9, 4, 9, 4, 9, 4});
    EXPECT_EQ(point.avg, -1.0f);
    for (float v : point.t) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(Scale({}).avg, -1.0f);
}

TEST(StrokeScaling, FlatStrokeTakesTheMeanAnewForEveryPoint) {
    // (0,0) (10,1) (20,0): divided by 20, then each y is moved by the mean of
    // the array as it stands (earlier points moved, later ones not divided).
    Scaled s = Scale({0, 0, 10, 1, 20, 0});
    const float y0 = 0.5f - (0.0f + 1.0f + 0.0f) / 3.0f;
    const float y1 = 0.05f + 0.5f - (y0 + 0.05f + 0.0f) / 3.0f;
    const float y2 = 0.5f - (y0 + y1 + 0.0f) / 3.0f;
    EXPECT_FLOAT_EQ(s.t[0], 0.0f);
    EXPECT_FLOAT_EQ(s.t[2], 0.5f);
    EXPECT_FLOAT_EQ(s.t[4], 1.0f);
    EXPECT_NEAR(s.t[1], y0, 1e-6f);
    EXPECT_NEAR(s.t[3], y1, 1e-6f);
    EXPECT_NEAR(s.t[5], y2, 1e-6f);
}

TEST(StrokeQuantiser, NearestCodeVectorWithTheLowerIndexOnATie) {
    HMMAlphabetTag a = Alphabet();
    struct Case {
        std::vector<float> codes;
        float x, y;
        int16_t index;
    };
    const Case cases[] = {
        {{0, 0, 1, 0}, 0.5f, 0.0f, 0},  // equal distance: lower index
        {{1, 0, 0, 0}, 0.5f, 0.0f, 0},  // whichever vector comes first
        {{0, 0, 1, 0, 0.5f, 0.1f}, 0.5f, 0.0f, 2},
        {{}, 0.7f, 0.7f, 0},  // no code vectors: index 0
    };
    for (const Case& c : cases) {
        float p[2] = {c.x, c.y};
        int16_t idx = -1;
        char ch = 0;
        MapTrajectoryOverCodeVectors(p, 1, c.codes.data(), static_cast<int>(c.codes.size() / 2), a,
                                     &idx, &ch);
        EXPECT_EQ(idx, c.index);
        EXPECT_EQ(ch, a.Vector[c.index]);
    }
    // On the built-in code vectors each vector maps onto itself.
    for (int k = 0; k < 64; ++k) {
        float p[2] = {g_CodeVectors[k][0], g_CodeVectors[k][1]};
        int16_t idx;
        char ch;
        MapTrajectoryOverCodeVectors(p, 1, &g_CodeVectors[0][0], 64, a, &idx, &ch);
        EXPECT_EQ(idx, k);
        EXPECT_EQ(ch, '0' + k);
    }
}

TEST(StrokeQuantiser, RepeatsCollapse) {
    for (const auto& [in, out] : {std::pair<std::string, std::string>{"aabbbca", "abca"},
                                  {"x", "x"},
                                  {"", ""},
                                  {"abab", "abab"}}) {
        std::string s = in;
        char buf[16] = {};
        int n = -1;
        RemoveConsecRepeats(s.data(), static_cast<int>(s.size()), buf, n);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), out);
    }
}

// A four-state model over characters 0..5 with transitions in every
// direction, a few of them zero.
HMMParamSetFLOAT HandModel(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.05f, 1.0f);
    HMMParamSetFLOAT m = {};
    float sum = 0;
    for (float& p : m.vPrior) sum += (p = u(rng));
    for (float& p : m.vPrior) p /= sum;
    for (int i = 0; i < 4; ++i) {
        sum = 0;
        for (int j = 0; j < 4; ++j)
            sum += (m.mTransMat[i][j] = (i + 2 * j) % 5 == 1 ? 0.0f : u(rng));
        for (int j = 0; j < 4; ++j) m.mTransMat[i][j] /= sum;
    }
    for (int s = 0; s < 4; ++s) {
        sum = 0;
        for (int c = 0; c < 6; ++c) sum += (m.mSObsMat[c][s] = u(rng));
        for (int c = 0; c < 6; ++c) m.mSObsMat[c][s] /= sum;
    }
    return m;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

TEST(StrokeViterbi, AgreesWithEveryStatePathOfShortStrings) {
    HMMAlphabetTag a = Alphabet();
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    std::mt19937 rng(7);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        HMMParamSetFLOAT m = HandModel(seed);
        for (int T = 2; T <= 6; ++T) {
            std::string obs;
            for (int t = 0; t < T; ++t) obs.push_back(static_cast<char>('0' + rng() % 6));
            // Every path: the best over all final states gives the score; the
            // best that ends in state 3 gives the medians.
            double best = INFINITY, best3 = INFINITY;
            std::vector<int> path3;
            int paths = 1 << (2 * T);
            for (int code = 0; code < paths; ++code) {
                std::vector<int> q(static_cast<size_t>(T));
                for (int t = 0; t < T; ++t) q[static_cast<size_t>(t)] = (code >> (2 * t)) & 3;
                double c = -log(m.vPrior[q[0]]) - log(m.mSObsMat[obs[0] - '0'][q[0]]);
                for (int t = 1; t < T; ++t)
                    c +=
                        -log(
                            m.mTransMat[q[static_cast<size_t>(t) - 1]][q[static_cast<size_t>(t)]]) -
                        log(m.mSObsMat[obs[static_cast<size_t>(t)] - '0']
                                      [q[static_cast<size_t>(t)]]);
                best = std::min(best, c);
                if (q.back() == 3 && c < best3) {
                    best3 = c;
                    path3 = q;
                }
            }
            float medians[4] = {-5, -5, -5, -5};
            float score = ViterbiMedianFLOAT(obs.data(), T, -1, a, mem.get(), medians, &m);
            SCOPED_TRACE("seed " + std::to_string(seed) + " string " + obs);
            EXPECT_NEAR(score, -best, 1e-4 * std::max(1.0, best));
            for (int t = 0; t < T; ++t)
                EXPECT_EQ(mem->vectQOPTIM[t], path3[static_cast<size_t>(t)]) << t;
            for (int s = 0; s < 4; ++s) {
                std::vector<double> p;
                for (int t = 0; t < T; ++t)
                    if (path3[static_cast<size_t>(t)] == s)
                        p.push_back(m.mSObsMat[obs[static_cast<size_t>(t)] - '0'][s]);
                EXPECT_NEAR(medians[s], Median(p), 1e-6) << "state " << s;
            }
        }
    }
}

TEST(StrokeViterbi, ResetZeroesThePartOfTheMemoryALengthUses) {
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    struct Case {
        int16_t n;
        int psi, probabs, path;  // entries zeroed
    };
    for (Case c :
         {Case{3, 12, 3, 4}, Case{0, 0, 0, 1}, Case{-1, 0, 0, 0}, Case{200, 800, 200, 201}}) {
        memset(mem.get(), 0x55, sizeof(*mem));
        ResetViterbiMemory(mem.get(), c.n);
        auto zeros = [](const auto& arr) {
            size_t n = 0;
            while (n < sizeof(arr) / sizeof(arr[0]) && arr[n] == 0) ++n;
            return static_cast<int>(n);
        };
        EXPECT_EQ(zeros(mem->vectPSI), c.psi) << c.n;
        EXPECT_EQ(zeros(mem->vectLocalProbabs), c.probabs) << c.n;
        EXPECT_EQ(zeros(mem->vectQOPTIM), c.path) << c.n;
        EXPECT_EQ(zeros(mem->vectLocalObsVector), c.path) << c.n;
    }
}

TEST(StrokeViterbi, DebugRecordsOfTheMedians) {
    HMMAlphabetTag a = Alphabet();
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    HMMParamSetFLOAT m = HandModel(2);
    KytDebugTraceInit();
    char obs[] = "0120";
    float medians[4];
    ViterbiMedianFLOAT(obs, 4, -1, a, mem.get(), medians, &m);
    // Per state: 0x10 with the state, 0x20 / 0x21 with each time on the path
    // in that state and its character, 0x30 with the median x 100.
    std::vector<std::pair<uint32_t, uint32_t>> want;
    for (int s = 0; s < 4; ++s) {
        want.emplace_back(Word(0xA1, 10, 0x10), s);
        for (int t = 0; t < 4; ++t) {
            if (mem->vectQOPTIM[t] != s) continue;
            want.emplace_back(Word(0xA1, 10, 0x20), t);
            want.emplace_back(Word(0xA1, 10, 0x21), obs[t] - '0');
        }
        want.emplace_back(Word(0xA1, 10, 0x30), static_cast<uint32_t>(medians[s] * 100.0f));
    }
    EXPECT_EQ(IslandTrace::Read().data, want);
}

TEST(StrokeViterbi, EqualPredecessorsPickTheLowerStateAndUnvisitedStatesGiveZero) {
    HMMAlphabetTag a = Alphabet();
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    HMMParamSetFLOAT m = {};
    m.vPrior[0] = m.vPrior[1] = 0.5f;
    m.mTransMat[0][2] = m.mTransMat[1][2] = 1.0f;  // 0 and 1 both lead to 2 at equal cost
    m.mTransMat[2][3] = m.mTransMat[3][3] = 1.0f;
    for (int s = 0; s < 4; ++s) m.mSObsMat[0][s] = 1.0f;
    char obs[] = "000";
    float medians[4];
    float score = ViterbiMedianFLOAT(obs, 3, -1, a, mem.get(), medians, &m);
    EXPECT_NEAR(score, logf(0.5f), 1e-6f);
    EXPECT_EQ(mem->vectPSI[4 * 1 + 2], 0);
    EXPECT_EQ(mem->vectQOPTIM[0], 0);
    EXPECT_EQ(mem->vectQOPTIM[1], 2);
    EXPECT_EQ(mem->vectQOPTIM[2], 3);
    EXPECT_EQ(medians[1], 0.0f);  // never on the path
    EXPECT_EQ(medians[0], 1.0f);

    // A built-in chain with two observations: the path must end in state 3,
    // so it starts in 2 or 3 and states 0 and 1 get the median 0.
    char two[] = "0o";
    ViterbiMedianFLOAT(two, 2, 0, a, mem.get(), medians, nullptr);
    EXPECT_EQ(mem->vectQOPTIM[1], 3);
    EXPECT_EQ(medians[0], 0.0f);
    EXPECT_EQ(medians[1], 0.0f);
}

TEST(StrokeViterbi, ScoresOnlyTheFirst200ObservationsWithinItsMemory) {
    HMMAlphabetTag a = Alphabet();
    HMMParamSetFLOAT m = HandModel(3);
    std::string obs;
    for (int t = 0; t < 250; ++t) obs.push_back(static_cast<char>('0' + (t * 7) % 6));
    // Exactly sized heap blocks: a write past the working memory is caught.
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    float medians[4];
    float full = ViterbiMedianFLOAT(obs.data(), 250, -1, a, mem.get(), medians, &m);
    float first = ViterbiMedianFLOAT(obs.data(), 200, -1, a, mem.get(), medians, &m);
    EXPECT_EQ(full, first);
    ResetViterbiMemory(mem.get(), 1000);
    EXPECT_EQ(mem->vectPSI[799], 0);
    EXPECT_EQ(mem->vectLocalProbabs[199], 0.0f);
}

TEST(StrokeViterbi, UnscorableSequencesGiveLeastLikelyWithTheirExitCode) {
    HMMAlphabetTag a = Alphabet();
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    struct Case {
        const char* obs;
        int length;
        uint16_t code;
    };
    const Case cases[] = {
        {"", 0, 51}, {"", -3, 51}, {"~12", 3, 59}, {"12~", 3, 110}, {"7", 1, 142},
    };
    for (const Case& c : cases) {
        KytDebugTraceInit();
        dak_hook_log_clear();
        std::string obs = c.obs;
        obs.resize(8, '0');
        float medians[4] = {-5, -5, -5, -5};
        EXPECT_EQ(ViterbiMedianFLOAT(obs.data(), c.length, 4, a, mem.get(), medians, nullptr),
                  LEAST_LIKELY)
            << c.code;
        EXPECT_EQ(dak_hook_log_count("[AUE_UIMG] : LEAST_LIKELY", 2), 1u) << c.code;
        IslandTrace tr = IslandTrace::Read();
        ASSERT_EQ(tr.info.size(), 1u) << c.code;
        EXPECT_EQ(tr.info[0], Word(0xA1, 10, c.code));
        for (float v : medians)
            EXPECT_EQ(v, -5.0f) << c.code;  // medians not computed are not written
    }
}

TEST(StrokeViterbi, NoModelToScoreGivesLeastLikely) {
    // A model number past the built-in tables, or a user model not given.
    HMMAlphabetTag a = Alphabet();
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    char obs[] = "0123";
    float medians[4];
    for (int model : {12, 40}) {
        EXPECT_EQ(ViterbiMedianFLOAT(obs, 4, model, a, mem.get(), medians, nullptr), LEAST_LIKELY);
    }
    EXPECT_EQ(ViterbiMedianFLOAT(obs, 4, -1, a, mem.get(), medians, nullptr), LEAST_LIKELY);
}

TEST(StrokeViterbi, OneCodeVectorGivesOneCharacterAndNoScoreForAnyModel) {
    HMMAlphabetTag a = Alphabet();
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    // Points around code vector 35 only.
    std::vector<float> t;
    for (int i = 0; i < 20; ++i) {
        t.push_back(g_CodeVectors[35][0] + 0.001f * static_cast<float>(i % 3));
        t.push_back(g_CodeVectors[35][1]);
    }
    std::vector<int16_t> idx(20);
    std::string xs(20, ' '), out(20, ' ');
    int n = 0;
    MapTrajectoryOverCodeVectors(t.data(), 20, &g_CodeVectors[0][0], 64, a, idx.data(), xs.data());
    RemoveConsecRepeats(xs.data(), 20, out.data(), n);
    ASSERT_EQ(n, 1);
    for (int model = 0; model < 12; ++model) {
        float medians[4];
        EXPECT_EQ(ViterbiMedianFLOAT(out.data(), n, model, a, mem.get(), medians, nullptr),
                  LEAST_LIKELY);
    }
}

TEST(StrokeViterbi, HostModelValuesNoUnsignedHoldsAreRecordedPinned) {
    // A user model comes from the host: negative or huge probabilities must
    // not reach an undefined conversion in the debug records.
    HMMAlphabetTag a = Alphabet();
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    HMMParamSetFLOAT m = HandModel(5);
    for (int s = 0; s < 4; ++s) {
        m.mSObsMat[1][s] = s % 2 ? -3.0f : 1e30f;
    }
    KytDebugTraceInit();
    char obs[] = "1111";
    float medians[4];
    ViterbiMedianFLOAT(obs, 4, -1, a, mem.get(), medians, &m);
    std::vector<uint32_t> pct;
    for (const auto& [word, value] : IslandTrace::Read().data)
        if (word == Word(0xA1, 10, 0x30)) pct.push_back(value);
    ASSERT_EQ(pct.size(), 4u);
    for (int s = 0; s < 4; ++s) {
        if (medians[s] != 0.0f) {
            EXPECT_EQ(pct[static_cast<size_t>(s)], s % 2 ? 0u : 0xFFFFFFFFu) << s;
        }
    }
}

TEST(StrokeCheckPath, CountsCentroidsWithinTheSquaredDistance) {
    float centroids[24];
    for (int j = 0; j < 12; ++j) {
        centroids[2 * j] = 0.125f * static_cast<float>(j);
        centroids[2 * j + 1] = 0.0f;
    }
    struct Case {
        std::vector<float> pts;
        float distMax;
        int visited;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.375f, 0.0f, 0.38f, 0.0f}, 0.0f, 2},  // exactly on a centroid only
        {{0.5f, 0.1f}, 0.0101f, 1},                          // distance 0.1: 0.01 squared
        {{0.5f, 0.1f}, 0.0099f, 0},
        {{0.52f, 0.0f, 0.53f, 0.0f}, 0.01f, 1},  // each point counts only its nearest
        {{0.5625f, 0.0f, 0.5f, 0.0f}, 1.0f, 1},  // a tie goes to the lower centroid
        {{5.0f, 5.0f}, 0.03f, 0},
    };
    for (const Case& c : cases) {
        std::vector<float> p = c.pts;
        EXPECT_EQ(CheckPath(p.data(), static_cast<int>(p.size() / 2), centroids, 12, c.distMax),
                  c.visited);
    }
}

TEST(StrokeHelpers, SmallRoutines) {
    float four[] = {4, 1, 3, 2};
    EXPECT_FLOAT_EQ(__MEDIAN(four, 4), 2.5f);
    EXPECT_EQ(four[0], 1.0f);  // sorted in place
    float three[] = {9, -1, 5};
    EXPECT_FLOAT_EQ(__MEDIAN(three, 3), 5.0f);
    EXPECT_EQ(__MEDIAN(three, 0), 0.0f);

    // Short and long runs, with and without values the comparison cannot
    // tell apart: the array ends as the library's sort leaves it.
    for (int n : {1, 2, 7, 64, 65, 200}) {
        for (bool odd : {false, true}) {
            std::vector<float> a(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                a[static_cast<size_t>(i)] = static_cast<float>((i * 37) % 11) / 7.0f - 0.5f;
            if (odd && n > 3) a[1] = -0.0f, a[2] = 0.0f, a[3] = NAN;
            std::vector<float> want = a;
            qsort(want.data(), want.size(), sizeof(float), Compare32);
            const float m = __MEDIAN(a.data(), n);
            EXPECT_EQ(memcmp(a.data(), want.data(), a.size() * sizeof(float)), 0) << n << odd;
            const float w =
                n % 2 ? want[static_cast<size_t>(n / 2)]
                      : (want[static_cast<size_t>(n / 2 - 1)] + want[static_cast<size_t>(n / 2)]) /
                            2.0f;
            EXPECT_EQ(memcmp(&m, &w, sizeof(m)), 0) << n << odd;
        }
    }

    const float v[] = {1, 10, 2, 20, 3, 30};
    EXPECT_EQ(__MAX(v, 3, 2), 3.0f);
    EXPECT_EQ(__MAX(v + 1, 3, 2), 30.0f);
    EXPECT_EQ(__MIN(v + 1, 3, 2), 10.0f);
    EXPECT_EQ(__MEAN(v, 3, 2), 2.0f);
    EXPECT_EQ(__MEAN(v + 1, 1, 2), 10.0f);
    for (float r : {__MAX(v, 0, 2), __MIN(v, 0, 2), __MEAN(v, 0, 2)}) EXPECT_EQ(r, -999999.0f);

    float a = 1, b = 2;
    EXPECT_EQ(Compare32(&a, &b), -1);
    EXPECT_EQ(Compare32(&b, &a), 1);
    EXPECT_EQ(Compare32(&a, &a), 0);
    EXPECT_EQ(EucDist(1, 2, 4, 6), 25.0f);

    char s[] = "abcb";
    EXPECT_EQ(HMM_find_first_of(s, 4, 'b'), 1);
    EXPECT_EQ(HMM_find_first_of(s, 1, 'b'), -1);
    EXPECT_EQ(HMM_find_first_of(s, 0, 'a'), -1);
    EXPECT_EQ(HMM_find_first_of(s, -2, 'a'), -1);

    uint8_t img[12];
    memset(img, 0xAA, sizeof(img));
    imgclr(img, 2, 3, 4);
    const uint8_t want[12] = {0, 0, 0xAA, 0xAA, 0, 0, 0xAA, 0xAA, 0, 0, 0xAA, 0xAA};
    EXPECT_EQ(memcmp(img, want, 12), 0);
    imgclr(img, 0, 3, 4);
    imgclr(img + 2, 2, -1, 4);
    EXPECT_EQ(memcmp(img, want, 12), 0);
}

}  // namespace
