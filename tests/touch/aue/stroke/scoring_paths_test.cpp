// The quantiser, the path centroids and the scoring of user models against
// the plain rules they follow: the nearest vector by a scan of all (ties to
// the lower index), the centroid visits point by point, and a user model
// scored exactly as the built-in model it copies, however often the model
// in the buffer changes and from however many threads.
#include <gtest/gtest.h>
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "stroke_models.h"
#include "stroke_scoring.h"

namespace {

HMMAlphabetTag Alphabet() {
    HMMAlphabetTag a;
    for (int k = 0; k < 64; ++k) a.Vector[k] = static_cast<char>('0' + k);
    a.nLength = 64;
    return a;
}

int ScanNearest(float x, float y, const std::vector<float>& codes) {
    int best = 0;
    float bestDist = FLT_MAX;
    for (size_t j = 0; j < codes.size() / 2; ++j) {
        const float d = (x - codes[2 * j]) * (x - codes[2 * j]) +
                        (y - codes[2 * j + 1]) * (y - codes[2 * j + 1]);
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(j);
        }
    }
    return best;
}

int VisitCount(const std::vector<float>& pts, const float* centroids, float distMax) {
    bool seen[12] = {};
    for (size_t i = 0; i < pts.size() / 2; ++i) {
        int best = -1;
        float bestDist = 0.0f;
        for (int j = 0; j < 12; ++j) {
            const float dx = pts[2 * i] - centroids[2 * j];
            const float dy = pts[2 * i + 1] - centroids[2 * j + 1];
            const float d = dx * dx + dy * dy;
            if (d <= distMax && (best < 0 || d < bestDist)) {
                best = j;
                bestDist = d;
            }
        }
        if (best >= 0) seen[best] = true;
    }
    int n = 0;
    for (bool s : seen) n += s;
    return n;
}

// Points spread over and around the unit square, points on code vectors,
// half-way between two of them, and points no distance is finite for.
std::vector<float> Points(const std::vector<float>& codes, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-0.3f, 1.3f);
    std::vector<float> p;
    for (int i = 0; i < 400; ++i) {
        p.push_back(u(rng));
        p.push_back(u(rng));
    }
    const size_t n = codes.size() / 2;
    for (size_t j = 0; j < n; ++j) {
        const size_t k = (j * 7 + 3) % n;
        p.push_back(codes[2 * j]);
        p.push_back(codes[2 * j + 1]);
        p.push_back((codes[2 * j] + codes[2 * k]) / 2.0f);
        p.push_back((codes[2 * j + 1] + codes[2 * k + 1]) / 2.0f);
    }
    for (float v : {INFINITY, -INFINITY, NAN, FLT_MAX}) {
        p.push_back(v);
        p.push_back(0.5f);
        p.push_back(0.5f);
        p.push_back(v);
    }
    return p;
}

TEST(StrokeQuantiserPaths, EveryPointGetsTheVectorAScanOfAllFinds) {
    HMMAlphabetTag a = Alphabet();
    std::mt19937 rng(48);
    std::vector<std::vector<float>> sets;
    sets.emplace_back(&g_CodeVectors[0][0], &g_CodeVectors[0][0] + 128);
    // Vectors repeated and mirrored: exact ties, to be won by the lower index.
    std::vector<float> twins(&g_CodeVectors[0][0], &g_CodeVectors[0][0] + 64);
    for (int j = 0; j < 32; ++j) {
        twins.push_back(j % 2 ? twins[static_cast<size_t>(2 * j)]
                              : 1.0f - twins[static_cast<size_t>(2 * j)]);
        twins.push_back(twins[static_cast<size_t>(2 * j + 1)]);
    }
    sets.push_back(twins);
    sets.push_back(
        {0.25f, 0.5f, 0.75f, 0.5f, 0.5f, 0.25f, 0.5f, 0.75f});  // all equal from the centre
    sets.push_back(std::vector<float>(&g_CodeVectors[0][0], &g_CodeVectors[0][0] + 126));  // 63
    sets.push_back({1e30f, 1e30f, -1e30f, 1e30f, 3e38f, 0.0f, 0.5f, 0.5f});  // distances overflow
    for (const std::vector<float>& codes : sets) {
        std::vector<float> p = Points(codes, rng);
        p.push_back(0.5f);  // the centre of the four-vector set
        p.push_back(0.5f);
        const int n = static_cast<int>(p.size() / 2);
        std::vector<int16_t> idx(static_cast<size_t>(n), -1);
        std::vector<char> ch(static_cast<size_t>(n), 0);
        MapTrajectoryOverCodeVectors(p.data(), n, codes.data(), static_cast<int>(codes.size() / 2),
                                     a, idx.data(), ch.data());
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            const int want = ScanNearest(p[2 * i], p[2 * i + 1], codes);
            ASSERT_EQ(idx[i], want)
                << "point " << p[2 * i] << ", " << p[2 * i + 1] << " of " << codes.size() / 2;
            ASSERT_EQ(ch[i], a.Vector[want]);
        }
    }
}

TEST(StrokeCheckPathPaths, VisitsAsEveryPointsNearestCentroidInReach) {
    std::mt19937 rng(4848);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int round = 0; round < 200; ++round) {
        float centroids[24];
        for (int j = 0; j < 12; ++j) {
            centroids[2 * j] = u(rng);
            centroids[2 * j + 1] = u(rng);
        }
        if (round % 3 == 0) {
            // Twin centroids: a tie for every point near them.
            centroids[10] = centroids[4];
            centroids[11] = centroids[5];
        }
        std::vector<float> pts;
        const int points = 1 + round % 120;
        for (int i = 0; i < points; ++i) {
            pts.push_back(u(rng));
            pts.push_back(u(rng));
        }
        if (round % 5 == 0) {
            pts.push_back(centroids[4]);  // exactly on a twin
            pts.push_back(centroids[5]);
            pts.push_back(NAN);
            pts.push_back(0.5f);
        }
        const float dx = pts[0] - centroids[0], dy = pts[1] - centroids[1];
        for (float distMax :
             {0.0f, 0.001f, 0.01f, 0.03f, 0.2f, 2.0f, dx * dx + dy * dy, -1.0f, INFINITY, NAN}) {
            std::vector<float> p = pts;
            EXPECT_EQ(CheckPath(p.data(), static_cast<int>(p.size() / 2), centroids, 12, distMax),
                      VisitCount(pts, centroids, distMax))
                << "round " << round << " distMax " << distMax;
        }
    }
}

HMMParamSetFLOAT CopyOf(int m) {
    HMMParamSetFLOAT h;
    memset(&h, 0, sizeof(h));
    memcpy(h.vPrior, g_PriorVectors[m], sizeof(h.vPrior));
    memcpy(h.mTransMat, g_TransmatMatrix[m], sizeof(h.mTransMat));
    memcpy(h.mSObsMat, g_ObsmatMatrix[m], sizeof(h.mSObsMat));
    return h;
}

// The observation strings of a few code-vector walks.
std::vector<std::vector<char>> Strings() {
    std::vector<std::vector<char>> out;
    std::mt19937 rng(12);
    for (int n : {2, 5, 27, 80, 199}) {
        std::vector<char> s;
        int c = static_cast<int>(rng() % 64);
        for (int t = 0; t < n; ++t) {
            c = (c + 1 + static_cast<int>(rng() % 5)) % 64;
            s.push_back(static_cast<char>('0' + c));
        }
        out.push_back(s);
    }
    return out;
}

void ExpectScoredAsBuiltIn(HMMParamSetFLOAT& user, int m, ViterbiWorkingMemoryTag* mem) {
    HMMAlphabetTag a = Alphabet();
    for (std::vector<char> s : Strings()) {
        const int n = static_cast<int>(s.size());
        float medUser[4], medBuiltIn[4];
        const float lu = ViterbiMedianFLOAT(s.data(), n, -1, a, mem, medUser, &user);
        std::vector<int16_t> path(mem->vectQOPTIM, mem->vectQOPTIM + n);
        const float lb = ViterbiMedianFLOAT(s.data(), n, m, a, mem, medBuiltIn, nullptr);
        ASSERT_EQ(memcmp(&lu, &lb, sizeof(lu)), 0) << "model " << m << " length " << n;
        ASSERT_EQ(memcmp(medUser, medBuiltIn, sizeof(medUser)), 0) << "model " << m;
        ASSERT_EQ(path, std::vector<int16_t>(mem->vectQOPTIM, mem->vectQOPTIM + n));
    }
}

TEST(StrokeUserScoring, AModelChangedInPlaceIsScoredAsItNowIs) {
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    HMMParamSetFLOAT user;
    // More models than slots through one buffer, twice round: every model
    // is scored as its built-in original, never with costs of another.
    for (int pass = 0; pass < 2; ++pass)
        for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
            user = CopyOf(m);
            ExpectScoredAsBuiltIn(user, m, mem.get());
            ExpectScoredAsBuiltIn(user, m, mem.get());
        }
    // One observation probability changed: the score moves with it.
    user = CopyOf(4);
    HMMAlphabetTag a = Alphabet();
    char s[] = "0123456789";
    float med[4];
    const float before = ViterbiMedianFLOAT(s, 10, -1, a, mem.get(), med, &user);
    for (int st = 0; st < 4; ++st) user.mSObsMat[5][st] *= 0.5f;
    const float after = ViterbiMedianFLOAT(s, 10, -1, a, mem.get(), med, &user);
    EXPECT_LT(after, before);
    user = CopyOf(4);
    EXPECT_EQ(ViterbiMedianFLOAT(s, 10, -1, a, mem.get(), med, &user), before);
}

TEST(StrokeUserScoring, ThreadsScoringAtOnceGetTheSameScores) {
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([k] {
            auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
            for (int round = 0; round < 300; ++round) {
                const int m = (k * 3 + round) % STROKE_BUILTIN_MODELS;
                HMMParamSetFLOAT user = CopyOf(m);
                ExpectScoredAsBuiltIn(user, m, mem.get());
            }
        });
    for (std::thread& t : threads) t.join();
}

}  // namespace

namespace {

// The medians of any model are the medians of the probabilities along its
// path, the working memory left as sorting them there leaves it: models
// with repeated values, zeros of either sign and NaNs among them too.
TEST(StrokeUserScoring, MediansAreThoseOfThePathsProbabilities) {
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    HMMAlphabetTag a = Alphabet();
    std::vector<HMMParamSetFLOAT> models;
    for (int m = 0; m < STROKE_BUILTIN_MODELS; m += 3) models.push_back(CopyOf(m));
    HMMParamSetFLOAT odd = CopyOf(2);
    for (int c = 0; c < 64; c += 4) {
        odd.mSObsMat[c][1] = odd.mSObsMat[c + 1][1];  // repeated values
        odd.mSObsMat[c][2] = c % 8 ? 0.0f : -0.0f;    // zeros of both signs
    }
    models.push_back(odd);
    odd.mSObsMat[7][3] = NAN;
    odd.mSObsMat[9][0] = NAN;
    models.push_back(odd);
    for (HMMParamSetFLOAT& user : models)
        for (int round = 0; round < 2; ++round)  // scored afresh, then again
            for (std::vector<char> s : Strings()) {
                const int n = static_cast<int>(s.size());
                float med[4];
                ViterbiMedianFLOAT(s.data(), n, -1, a, mem.get(), med, &user);
                std::vector<float> left;
                for (int st = 0; st < 4; ++st) {
                    std::vector<float> p;
                    for (int t = 0; t < n; ++t)
                        if (mem->vectQOPTIM[t] == st)
                            p.push_back(user.mSObsMat[s[static_cast<size_t>(t)] - '0'][st]);
                    const float want = __MEDIAN(p.data(), static_cast<int>(p.size()));
                    ASSERT_EQ(memcmp(&med[st], &want, sizeof(want)), 0) << "state " << st;
                    left = p;
                }
                ASSERT_EQ(memcmp(mem->vectLocalProbabs, left.data(), sizeof(float) * left.size()),
                          0);
            }
}

}  // namespace

namespace {

// Another alphabet: a character's index is found by searching it, and a
// string scores as the same indexes written in the detector's alphabet.
TEST(StrokeUserScoring, AnotherAlphabetIsSearched) {
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    HMMAlphabetTag digits = Alphabet();
    HMMAlphabetTag other = Alphabet();
    for (int k = 0; k < 64; ++k) other.Vector[k] = static_cast<char>('0' + (k * 5) % 64);
    HMMParamSetFLOAT user = CopyOf(6);
    for (std::vector<char> s : Strings()) {
        const int n = static_cast<int>(s.size());
        std::vector<char> t(s);
        for (char& c : t) c = other.Vector[c - '0'];
        for (int m : {6, -1}) {
            float medDigits[4], medOther[4];
            const float a = ViterbiMedianFLOAT(s.data(), n, m, digits, mem.get(), medDigits, &user);
            const float b = ViterbiMedianFLOAT(t.data(), n, m, other, mem.get(), medOther, &user);
            EXPECT_EQ(a, b) << "model " << m << " length " << n;
            EXPECT_EQ(memcmp(medDigits, medOther, sizeof(medDigits)), 0);
        }
    }
}

}  // namespace

namespace {

// Zeros of both signs on one state's path: its median is the one sorting
// the path's probabilities in time order gives, sign and all.
TEST(StrokeUserScoring, ZerosOfBothSignsGiveTheMedianOfThePathInTimeOrder) {
    auto mem = std::make_unique<ViterbiWorkingMemoryTag>();
    HMMAlphabetTag a = Alphabet();
    HMMParamSetFLOAT user;
    memset(&user, 0, sizeof(user));
    user.vPrior[0] = 1.0f;
    user.mTransMat[0][0] = 1.0f;  // the path stays in state 0 up to the last time
    for (int c = 0; c < 64; ++c)
        for (int s = 0; s < 4; ++s) user.mSObsMat[c][s] = 0.25f;
    user.mSObsMat[9][0] = -0.0f;
    user.mSObsMat[4][0] = 0.0f;
    user.mSObsMat[7][0] = 0.5f;
    for (const char* s : {"9471", "4971", "7941", "9741"}) {
        float med[4];
        ViterbiMedianFLOAT(const_cast<char*>(s), 4, -1, a, mem.get(), med, &user);
        ASSERT_EQ(mem->vectQOPTIM[0], 0);
        ASSERT_EQ(mem->vectQOPTIM[2], 0);
        float p[3] = {user.mSObsMat[s[0] - '0'][0], user.mSObsMat[s[1] - '0'][0],
                      user.mSObsMat[s[2] - '0'][0]};
        const float want = __MEDIAN(p, 3);
        EXPECT_EQ(signbit(med[0]), signbit(want)) << s;
        EXPECT_EQ(med[0], 0.0f) << s;
    }
}

}  // namespace
