// Training a user symbol: the re-estimation and its helpers, the
// stroke-structure trainers, the acceptance test, the driver's results and
// a new shape found in its slot through the model buffer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <math.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "rnqmem.h"
#include "stroke_detector.h"
#include "stroke_fixture.h"
#include "stroke_model_gen.h"
#include "stroke_models.h"
#include "stroke_training.h"
#include "stroke_user_symbols.h"

namespace {

using stroke_test::ScratchTest;
using stroke_user::Drawing;

// The reference engine configuration's criteria for user symbols.
void UserCriteria(stroke_gen::Reference& ref) {
    // All slots get the same three single-stroke and three multi-stroke values, so what a test
    // sees does not depend on the slot number it happens to train.
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        ref.custom.vCustomSingle_DistMax[s] = 0.1f;
        ref.custom.vCustomSingle_PathThresh[s] = 4;
        ref.custom.vCustomSingle_FlexibilityVar[s] = 1;
        ref.custom.vCustomMulti_DistMax[s] = 0.1f;
        ref.custom.vCustomMulti_PathThresh[s] = 4;
        ref.custom.vCustomMulti_FlexibilityVar[s] = 1;
    }
    // A reference into the caller's record: the assignments below write straight into ref.fix,
    // which both Train and Detect hand to the engine.
    RnqSettings& cg = ref.fix.sCGSettings;
    cg.RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE = 45;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_ACCEPT_TOTAL_TRAJ_LENGTH = 40;
    cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 40;
    // From here on the names end in _TRAINING. Three of these four repeat a value set above (30,
    // 30 and 40), so for those settings training judges a drawing by the same measure as
    // detection.
    cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH_TRAINING = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH_TRAINING = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH_TRAINING = 30;
    cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION_TRAINING = 40;
}

// The scratch record with a trained-model buffer, as the front end sets it.
class Training : public ScratchTest {
  protected:
    // The base set-up comes first because the lines after it go through heap. The buffer is
    // cleared before the manager gets its address, and the fixed seed makes the random draws of
    // model training the same on every run of a test.
    void SetUp() override {
        ScratchTest::SetUp();
        memset(&buf, 0, sizeof(buf));
        heap->manager_instance.Init();
        heap->manager_instance.SetModelPtr(&buf);
        UserCriteria(ref);
        srand(49);
    }
    // The manager is detached from buf while the scratch record still exists. buf is a member of
    // this fixture, so a pointer kept past this point would outlive its target.
    void TearDown() override {
        heap->manager_instance.SetModelPtr(nullptr);
        ScratchTest::TearDown();
    }
    // The list is taken by value because it is padded here. The size is read before the padding,
    // so the zeros are not counted as points, and the engine's change to the size stays in the
    // local variable; tests that check it call RnqTrainACustomGesture themselves.
    int Train(std::vector<int> list, int gestureNumber) {
        int size = static_cast<int>(list.size());
        list.resize(STROKE_TRAINING_MAX_VALUES + 8, 0);
        return RnqTrainACustomGesture(list.data(), size, gestureNumber, ref.fix, ref.custom,
                                      ref.included);
    }
    // Runs one drawing through the detector's own 16-bit list format. The result is an engine
    // index, or -1 when no symbol matches, and it depends on whatever buf holds at that moment.
    int Detect(const Drawing& d) {
        int size = 0;
        std::vector<int16_t> v = stroke_user::DetectionList(d, &size);
        return RnqEvaluateSingleInput(v.data(), size, ref.fix, ref.custom, ref.included[0]);
    }
    // One generator serves all n drawings: they differ from each other, yet the same seed gives
    // the same set again.
    static std::vector<Drawing> Samples(int shape, uint64_t seed, int n) {
        stroke_gen::Rng rng(seed);
        std::vector<Drawing> out;
        for (int i = 0; i < n; ++i)
            out.push_back(stroke_user::Draw(shape, rng, stroke_gen::Style{}));
        return out;
    }
    // `n` drawings of `shape` that the detector rejects while the slots
    // hold nothing of it: the acceptance test refuses the others, whatever
    // the built-in tables make of them.
    std::vector<Drawing> Unrecognised(int shape, uint64_t seed, int n) {
        // The outcome depends on the slots as well as on the seed, because Detect consults them.
        // Draw these samples before the same shape is trained, or the drawings will be found in
        // their slot and dropped.
        stroke_gen::Rng rng(seed);
        std::vector<Drawing> out;
        // The bound of 100 tries turns a shape the detector keeps recognising into a failed
        // expectation below instead of an endless loop.
        for (int tries = 0; tries < 100 && static_cast<int>(out.size()) < n; ++tries) {
            Drawing d = stroke_user::Draw(shape, rng, stroke_gen::Style{});
            if (Detect(d) == -1) out.push_back(std::move(d));
        }
        // EXPECT rather than ASSERT, since a gtest ASSERT can't be used in a function that returns
        // a value. After a failure the caller still gets the shorter list.
        EXPECT_EQ(static_cast<int>(out.size()), n)
            << stroke_user::ShapeName(shape) << " is taken for a built-in symbol";
        return out;
    }

    // Slot g of the training call is index g - 1 in the arrays of this buffer. It is compared
    // bytewise in several tests, so it must be cleared as a whole and not field by field.
    TrainedModelType buf;
    stroke_gen::Reference ref;
};

}  // namespace

namespace {

// Builds an observation string from readable text. There is no terminator: nLength alone marks the
// end, and the text must fit Vector. The clearing keeps the unused tail at zero.
HMMTrainingString Str(const char* s) {
    HMMTrainingString out;
    memset(&out, 0, sizeof(out));
    out.nLength = static_cast<int>(strlen(s));
    memcpy(out.Vector, s, static_cast<size_t>(out.nLength));
    return out;
}

// The alphabet maps code c to the character '0' + c, 64 in all, from '0' to 'o'. Code that
// subtracts '0' from a character relies on this.
HMMAlphabetTrainingTag Alphabet() {
    HMMAlphabetTrainingTag a;
    BuildTrainingAlphabet(a);
    return a;
}

// trans[i][j] is the step from state i to state j, so its rows sum to 1. obs[c][k] is character c
// in state k, so its columns do. The record is 276 doubles without padding, which is what lets
// tests compare two models with memcmp.
struct Model {
    double prior[4];
    double trans[4][4];
    double obs[64][4];
};

// Log-likelihood of a string under a model by the plain forward recursion.
double LogLikelihood(const Model& m, const HMMTrainingString& s) {
    // a holds the forward probabilities of the previous character, rescaled to sum to 1.
    double a[4];
    double total = 0.0;
    for (int t = 0; t < s.nLength; ++t) {
        // Turns the character back into its row of obs, for example ':' into 10.
        const int o = s.Vector[t] - '0';
        double next[4];
        // c collects the probability of this character given the ones before it.
        double c = 0.0;
        for (int j = 0; j < 4; ++j) {
            double in = 0.0;
            if (t == 0) {
                in = m.prior[j];
            } else {
                for (int i = 0; i < 4; ++i) in += a[i] * m.trans[i][j];
            }
            next[j] = in * m.obs[o][j];
            c += next[j];
        }
        // Dividing by c keeps the numbers away from underflow on long strings. Nothing is lost,
        // because the product of all the c values is the likelihood, so the sum of their logs is
        // the log-likelihood.
        for (int j = 0; j < 4; ++j) a[j] = next[j] / c;
        total += log(c);
    }
    return total;
}

// The characters after '9' are codes 10 and up, so the first string is codes 0 to 12 in order. The
// strings hold 13, 12 and 10 characters, all rising, which suits a chain of states that can only
// stay or move on.
const HMMTrainingString kSeqs[] = {Str("0123456789:;<"), Str("01234579:;<="), Str("0234568:;<")};

// Runs the re-estimation on the first few strings of kSeqs. Each call seeds the generator itself,
// so the same arguments give the same model whatever ran before.
class ReEstimation : public ScratchTest {
  protected:
    // The default seed must stay equal to the one given to Initial in the step comparison, as both
    // sides have to start from the same draws. m needs no initial value: it is filled by the call.
    float Run(int sequences, int cycles, Model& m, unsigned seed = 5) {
        srand(seed);
        return HMM_ForwardBackward(kSeqs, sequences, cycles, Alphabet(), m.prior, m.trans, m.obs);
    }
};

// Repeats the draws by hand and applies the normalisation separately, so both the order of the
// draws and the way they are scaled are pinned down.
TEST_F(ReEstimation, TheInitialModelIsTheChainDrawnFromTheGenerator) {
    Model m;
    // With no cycles to run, the call returns 0 and leaves the starting model in m.
    EXPECT_EQ(Run(3, 0, m, 3), 0.0f);
    // The draws in their order: prior, observations row by row, transitions.
    srand(3);
    double prior[4], obs[64][4], trans[4][4];
    double sum = 0.0;
    // Stores the draw in p and then adds it to sum, in one expression.
    for (double& p : prior) sum += p = static_cast<double>(rand());
    for (auto& row : obs)
        for (double& v : row)
            v = static_cast<double>((1.0f + 0.1f * static_cast<float>(rand())) / 64.0f);
    // All 16 entries are drawn, also those that the chain later sets to zero. Skipping them would
    // shift the generator for whatever draws next.
    for (auto& row : trans)
        for (double& v : row) v = static_cast<double>(rand());
    for (int s = 0; s < 4; ++s) EXPECT_DOUBLE_EQ(m.prior[s], prior[s] / sum);
    for (int k = 0; k < 4; ++k) {
        // Observations are normalised per state, that is down a column over the 64 characters, not
        // along a row.
        double col = 0.0;
        for (int c = 0; c < 64; ++c) col += obs[c][k];
        double check = 0.0;
        for (int c = 0; c < 64; ++c) {
            EXPECT_DOUBLE_EQ(m.obs[c][k], obs[c][k] / col);
            check += m.obs[c][k];
        }
        EXPECT_NEAR(check, 1.0, 1e-12);
    }
    for (int i = 0; i < 4; ++i) {
        double row = 0.0;
        for (int j = 0; j < 4; ++j) {
            // From state i the chain may stay or go to i + 1. Anything else has to be exactly
            // zero, since re-estimation multiplies by the old entry and so can never bring a zero
            // back.
            if (j == i || j == i + 1) {
                EXPECT_GT(m.trans[i][j], 0.0);
                row += m.trans[i][j];
            } else {
                EXPECT_EQ(m.trans[i][j], 0.0) << i << j;
            }
        }
        EXPECT_NEAR(row, 1.0, 1e-12) << i;
    }
    // State 3 has no successor, so its row has a single entry, and a number divided by itself is
    // exactly 1.
    EXPECT_EQ(m.trans[3][3], 1.0);
    // The chain entries keep their drawn proportion.
    EXPECT_DOUBLE_EQ(m.trans[1][1] / m.trans[1][2], trans[1][1] / trans[1][2]);
}

// The initial model as the generator's draws give it.
Model Initial(unsigned seed) {
    // Must draw in the same order as the function under test: 4 priors, 256 observations row by
    // row, then 16 transitions. A changed order gives a different model from the same seed.
    Model m;
    srand(seed);
    double sum = 0.0;
    for (double& p : m.prior) sum += p = static_cast<double>(rand());
    for (double& p : m.prior) p /= sum;
    for (auto& row : m.obs)
        for (double& v : row)
            v = static_cast<double>((1.0f + 0.1f * static_cast<float>(rand())) / 64.0f);
    for (int k = 0; k < 4; ++k) {
        double col = 0.0;
        for (auto& row : m.obs) col += row[k];
        for (auto& row : m.obs) row[k] /= col;
    }
    for (auto& row : m.trans)
        for (double& v : row) v = static_cast<double>(rand());
    for (int i = 0; i < 4; ++i) {
        double row = 0.0;
        // Writes the kept or zeroed entry back and adds it to the row sum in one go, so the
        // division below spreads the whole mass over the chain entries.
        for (int j = 0; j < 4; ++j)
            row += m.trans[i][j] = (j == i || j == i + 1) ? m.trans[i][j] : 0.0;
        for (int j = 0; j < 4; ++j) m.trans[i][j] /= row;
    }
    return m;
}

// One expectation-maximisation step without scaling (short strings only).
Model Step(const Model& m, const HMMTrainingString* seqs, int n) {
    // Expected counts gathered over all strings before anything is divided: starts per state, time
    // spent per state, characters per state, and steps from state to state. Pooling them first
    // gives a longer string more weight than a shorter one.
    double init[4] = {}, occ[4] = {}, counts[64][4] = {}, sx[4][4] = {};
    for (int q = 0; q < n; ++q) {
        const int T = seqs[q].nLength;
        // Forward and backward tables for one string. They are static and keep old values, which
        // does no harm because entries 0 to T - 1 are written before they are read. A string may
        // have at most 200 characters.
        static double a[200][4], b[200][4];
        auto o = [&](int t) { return seqs[q].Vector[t] - '0'; };
        for (int t = 0; t < T; ++t)
            for (int j = 0; j < 4; ++j) {
                double in = 0.0;
                if (t == 0) {
                    in = m.prior[j];
                } else {
                    for (int i = 0; i < 4; ++i) in += a[t - 1][i] * m.trans[i][j];
                }
                a[t][j] = in * m.obs[o(t)][j];
            }
        // Runs from the end because b[t] is built from b[t + 1]. At the last character nothing is
        // left to explain, so the value there is 1.
        for (int t = T - 1; t >= 0; --t)
            for (int i = 0; i < 4; ++i) {
                double v = 1.0;
                if (t < T - 1) {
                    v = 0.0;
                    for (int j = 0; j < 4; ++j)
                        v += m.trans[i][j] * m.obs[o(t + 1)][j] * b[t + 1][j];
                }
                b[t][i] = v;
            }
        // The likelihood of the whole string; dividing by it turns the products below into
        // probabilities.
        double P = 0.0;
        for (int j = 0; j < 4; ++j) P += a[T - 1][j];
        for (int t = 0; t < T; ++t)
            for (int k = 0; k < 4; ++k) {
                // The probability of being in state k at character t, given the whole string. Over
                // the four states it sums to 1, so occ ends up summing to the number of
                // characters.
                const double g = a[t][k] * b[t][k] / P;
                if (t == 0) init[k] += g;
                occ[k] += g;
                counts[o(t)][k] += g;
                // The last character has no step after it. A string of T characters therefore adds
                // T to the occupations but T - 1 to the steps.
                if (t + 1 < T)
                    for (int j = 0; j < 4; ++j)
                        sx[k][j] += a[t][k] * m.trans[k][j] * m.obs[o(t + 1)][j] * b[t + 1][j] / P;
            }
    }
    Model r;
    double isum = 0.0;
    for (double v : init) isum += v;
    for (int k = 0; k < 4; ++k) r.prior[k] = init[k] / isum;
    for (int c = 0; c < 64; ++c)
        for (int k = 0; k < 4; ++k) r.obs[c][k] = counts[c][k] / occ[k];
    // A row is divided by its own sum and not by occ, because occ also counts the last characters,
    // from which no step leaves. Steps that were impossible in m have a zero count and stay
    // impossible.
    for (int i = 0; i < 4; ++i) {
        double row = 0.0;
        for (double v : sx[i]) row += v;
        for (int j = 0; j < 4; ++j) r.trans[i][j] = sx[i][j] / row;
    }
    return r;
}

// Compares the library with the plain unscaled step above, both starting from seed 5. Two cycles
// are checked as well as one, so a cycle that failed to start from the result of the previous one
// would show.
TEST_F(ReEstimation, OneCycleIsOneExpectationMaximisationStep) {
    for (int cycles : {1, 2}) {
        Model want = Initial(5);
        for (int c = 0; c < cycles; ++c) want = Step(want, kSeqs, 3);
        Model m;
        Run(3, cycles, m);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(m.prior[k], want.prior[k], 1e-7) << k;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(m.trans[i][j], want.trans[i][j], 1e-7) << i << j;
        for (int c = 0; c < 64; ++c)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(m.obs[c][k], want.obs[c][k], 1e-7) << c << k;
    }
}

TEST_F(ReEstimation, TheGeneratorsStateAloneDecidesTheModel) {
    Model a, b, c;
    Run(3, 1000, a, 11);
    // The draw right after the run records where the run left the generator; it is compared again
    // at the end of the test.
    const int next = rand();
    Run(3, 1000, b, 11);
    // Bytewise equality, not closeness: the same seed has to repeat the arithmetic exactly.
    EXPECT_EQ(memcmp(&a, &b, sizeof(a)), 0);
    Run(3, 1000, c, 12);
    EXPECT_NE(memcmp(&a, &c, sizeof(a)), 0);
    // Not seeded inside: only the 276 draws of the initial model are taken.
    srand(11);
    for (int i = 0; i < 4 + 64 * 4 + 16; ++i) rand();
    EXPECT_EQ(rand(), next);
}

TEST_F(ReEstimation, EachCycleRaisesTheLikelihoodAndTheStopWaitsForTheFourthCycle) {
    // Lower than any log-likelihood these strings can have, so the first cycle passes the
    // comparison.
    double last = -1e300;
    for (int cycles = 1; cycles <= 12; ++cycles) {
        // Each count trains afresh from the same seed, so the run with n cycles passes through the
        // models of the shorter runs, and comparing neighbours follows one single training.
        Model m;
        const float r = Run(3, cycles, m);
        if (cycles <= 3) {
            // Out of cycles before the stopping rule applies: the likelihood
            // of the model the last cycle started from.
            EXPECT_LT(r, 0.0f) << cycles;
        }
        double lik = 0.0;
        for (const HMMTrainingString& s : kSeqs) lik += LogLikelihood(m, s);
        // The slack of 1e-9 covers rounding once the likelihood has almost stopped rising.
        EXPECT_GE(lik, last - 1e-9) << cycles;
        last = lik;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (j != i && j != i + 1) {
                    EXPECT_EQ(m.trans[i][j], 0.0);
                }
    }
    Model m;
    EXPECT_EQ(Run(3, 1000, m), 0.0f);  // stopped on the rule
    double lik = 0.0;
    for (const HMMTrainingString& s : kSeqs) lik += LogLikelihood(m, s);
    EXPECT_GE(lik, last - 1e-9);
}

// The third cycle starts from the model that two cycles leave behind. So the value returned after
// three cycles must be the likelihood of the two-cycle model, not of the model handed back with
// it. The tolerance allows for the float return value.
TEST_F(ReEstimation, TheReturnedLikelihoodIsThatOfTheLastCyclesStartingModel) {
    Model before, after;
    Run(2, 2, before);
    const float r = Run(2, 3, after);
    const double lik = LogLikelihood(before, kSeqs[0]) + LogLikelihood(before, kSeqs[1]);
    EXPECT_NEAR(r, lik, 1e-3);
}

// With no strings there is nothing to count, and dividing by the empty counts would ruin the
// model. The five cycles must therefore leave the seeded model byte for byte as it was.
TEST_F(ReEstimation, NoSequenceLeavesTheInitialModel) {
    Model init, m;
    Run(0, 0, init);
    EXPECT_EQ(Run(0, 5, m), static_cast<float>(0.0));
    EXPECT_EQ(memcmp(&init, &m, sizeof(m)), 0);
}

TEST_F(ReEstimation, AStringOfOneCharacterPutsEveryStateOnIt) {
    const HMMTrainingString one[] = {Str("7")};
    Model m;
    srand(5);
    // Called directly because Run is tied to kSeqs. With one character there is no step between
    // states, so this covers the case where the transition counts are all zero.
    HMM_ForwardBackward(one, 1, 10, Alphabet(), m.prior, m.trans, m.obs);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(m.obs[7][k], 1.0, 1e-12) << k;
        EXPECT_GT(m.prior[k], 0.0);  // the occupation floor reaches every state
    }
    for (int i = 0; i < 4; ++i) {
        double row = 0.0;
        for (int j = 0; j < 4; ++j) row += m.trans[i][j];
        EXPECT_NEAR(row, 1.0, 1e-12);  // no transition seen: the rows stay
    }
}

// A character is treated as never seen when its whole row, all four states, is zero. Without such
// a row the table must come out unchanged to the last bit.
TEST(TrainingSmoother, MovesATinyMassToTheCharactersNeverSeen) {
    static double in[64][4], out[64][4];
    for (int c = 0; c < 64; ++c)
        for (int k = 0; k < 4; ++k) in[c][k] = 0.01 + 0.001 * c + 0.0001 * k;
    Smoother(in, 64, 4, out);
    EXPECT_EQ(memcmp(in, out, sizeof(in)), 0);

    for (int z : {1, 5, 64}) {
        // Spreads the z empty rows over the table: for z = 5 they are rows 0, 12, 25, 38 and 51.
        for (int c = 0; c < z; ++c)
            for (int k = 0; k < 4; ++k) in[c * 64 / z][k] = 0.0;
        Smoother(in, 64, 4, out);
        // A mass of 1e-15 is shared by the 4 * z empty cells, and the same mass is taken in equal
        // parts from the other cells. For z = 1 that is 2.5e-16 given to each of 4 cells and about
        // 4e-18 taken from each of 252. The division is done in float as the exact comparison
        // below needs.
        const double smooth = static_cast<double>(1e-15f / static_cast<float>(4 * z));
        // When all 64 rows are empty there is no cell to take from, and the divisor would be zero.
        const double red =
            z < 64 ? static_cast<double>(1e-15f / static_cast<float>(4 * (64 - z))) : 0.0;
        for (int c = 0; c < 64; ++c)
            for (int k = 0; k < 4; ++k) {
                const bool empty =
                    in[c][0] == 0.0 && in[c][1] == 0.0 && in[c][2] == 0.0 && in[c][3] == 0.0;
                EXPECT_EQ(out[c][k], empty ? smooth : in[c][k] - red) << z << " " << c;
            }
        // Restores the full table, or the zero rows of this round would add to those of the next.
        for (int c = 0; c < 64; ++c)
            for (int k = 0; k < 4; ++k) in[c][k] = 0.01 + 0.001 * c + 0.0001 * k;
    }
}

TEST(TrainingKmeans, NearestCentroidTiesGoLowAndFarPointsHaveNone) {
    float c[3][2] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {1.0f, 5.0f}};
    // (1, 0) is at distance 1 from both (0, 0) and (2, 0); the lower index wins.
    EXPECT_EQ(FindClosestCentroid(1.0f, 0.0f, 3, c), 0);
    EXPECT_EQ(FindClosestCentroid(1.9f, 0.1f, 3, c), 1);
    EXPECT_EQ(FindClosestCentroid(1.0f, 4.0f, 3, c), 2);
    // -1 means no centroid was found: here because there are none to search, in the next line
    // because the point lies too far from all three.
    EXPECT_EQ(FindClosestCentroid(1.0f, 4.0f, 0, c), -1);
    EXPECT_EQ(FindClosestCentroid(20000.0f, 0.0f, 3, c), -1);
}

TEST(TrainingKmeans, SettlesOnTheMeansAndEmptiesATwinCentroid) {
    float pts[] = {0.1f, 0.1f, 0.3f, 0.1f, 0.2f, 0.4f, 0.9f, 0.9f, 0.7f, 0.9f};
    // The first two centroids coincide. Ties go to the lower index, so the second never gets a
    // point.
    float c[3][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    // The second argument counts values, not points: 10 values are five points. The first three
    // average to (0.2, 0.2) and the last two to (0.8, 0.9).
    EXPECT_EQ(Kmeans2D(pts, 10, 3, c), 0);
    EXPECT_FLOAT_EQ(c[0][0], 0.2f);
    EXPECT_FLOAT_EQ(c[0][1], 0.2f);
    EXPECT_EQ(c[1][0], 0.0f);  // its twin took every point
    EXPECT_EQ(c[1][1], 0.0f);
    EXPECT_FLOAT_EQ(c[2][0], 0.8f);
    EXPECT_FLOAT_EQ(c[2][1], 0.9f);

    float one[1][2] = {{0.0f, 0.0f}};
    // Four values, so only the first two points count: the mean of (0.1, 0.1) and (0.3, 0.1).
    EXPECT_EQ(Kmeans2D(pts, 4, 1, one), 0);
    EXPECT_FLOAT_EQ(one[0][0], 0.2f);
    EXPECT_FLOAT_EQ(one[0][1], 0.1f);

    float far[] = {0.0f, 0.0f, 20000.0f, 0.0f};
    float d[1][2] = {{0.0f, 0.0f}};
    // The point at x = 20000 has no nearest centroid, and the call reports this with 1. No
    // centroids at all has the same effect, while without points there is nothing to fail on and
    // the result is 0.
    EXPECT_EQ(Kmeans2D(far, 4, 1, d), 1);
    EXPECT_EQ(Kmeans2D(far, 4, 0, d), 1);
    EXPECT_EQ(Kmeans2D(far, 0, 0, d), 0);
    // No points: every centroid moves to the origin.
    float e[2][2] = {{0.5f, 0.5f}, {0.7f, 0.1f}};
    EXPECT_EQ(Kmeans2D(far, 0, 2, e), 0);
    EXPECT_EQ(e[0][0], 0.0f);
    EXPECT_EQ(e[1][1], 0.0f);
}

TEST(TrainingQuantiser, NearestCodeVectorThenNoRepeats) {
    const HMMAlphabetTrainingTag a = Alphabet();
    EXPECT_EQ(a.nLength, 64);
    EXPECT_EQ(a.Vector[0], '0');
    EXPECT_EQ(a.Vector[63], 'o');
    float traj[10];
    // Code 3 appears twice in a row and once more later, so the repeat test below can tell
    // adjacent repeats from separate ones.
    const int idx[5] = {3, 3, 40, 3, 63};
    for (int i = 0; i < 5; ++i) {
        // A small shift keeps the points off the code vectors themselves, so the nearest one has
        // to be searched for and an exact match is not enough.
        traj[2 * i] = g_CodeVectors[idx[i]][0] + 0.001f;
        traj[2 * i + 1] = g_CodeVectors[idx[i]][1];
    }
    int extracted[5];
    HMMTrainingString x, out;
    MapTrajectoryOverCodeVectorsTraining(traj, 5, &g_CodeVectors[0][0], 64, a, extracted, x);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(extracted[i], idx[i]);
        EXPECT_EQ(x.Vector[i], '0' + idx[i]);
    }
    int m = -1;
    RemoveConsecRepeatsTraining(x, 5, out, m);
    // ASSERT, because the next line reads four characters. The codes 3, 3, 40, 3, 63 read "33X3o";
    // only the neighbouring 3 is dropped, and the one after X stays.
    ASSERT_EQ(m, 4);
    EXPECT_EQ(std::string(out.Vector, 4), std::string("3X3o"));
    // An empty input must set the length to 0 and not leave the 4 from the call before.
    RemoveConsecRepeatsTraining(x, 0, out, m);
    EXPECT_EQ(m, 0);
}

// Best path by enumeration: the cheapest over all paths for the score, the
// cheapest ending in the last state for the medians.
void BruteForce(const Model& m, const HMMTrainingString& s, double& score, std::vector<int>& path) {
    // Tries all 4^T state paths, so it suits short strings only: 7 characters already mean 16384
    // paths.
    const int T = s.nLength;
    double best = 1e300, bestLast = 1e300;
    std::vector<int> q(static_cast<size_t>(T));
    // Each number is one path, two bits per character with the first character lowest. For T = 4,
    // 228 is binary 11100100 and gives the states 0, 1, 2, 3.
    for (int code = 0; code < (1 << (2 * T)); ++code) {
        double cost = 0.0;
        for (int t = 0; t < T; ++t) {
            q[static_cast<size_t>(t)] = (code >> (2 * t)) & 3;
            const int st = q[static_cast<size_t>(t)];
            const double b = m.obs[s.Vector[t] - '0'][st];
            cost -= log(b);
            if (t == 0) {
                cost -= log(m.prior[st]);
            } else {
                const double a = m.trans[q[static_cast<size_t>(t) - 1]][st];
                // A forbidden step makes the path so expensive that the strict comparisons below
                // never choose it. Costs added afterwards are far too small to change 1e300.
                if (a == 0.0)
                    cost = 1e300;
                else
                    cost -= log(a);
            }
        }
        if (cost < best) best = cost;
        // The path is kept only for the cheapest one ending in state 3, which may differ from the
        // path that gives the score. The comma makes both assignments belong to the if.
        if (q.back() == 3 && cost < bestLast) bestLast = cost, path = q;
    }
    // Costs are negative logs, so the sign is turned back to give a log probability.
    score = -best;
}

// Checks the dynamic programming against enumeration: the score over all paths, and the medians
// along the path that has to end in the last state.
TEST_F(ReEstimation, ViterbiScoresTheBestPathAndTakesMediansOnTheOneEndingLast) {
    Model m;
    Run(3, 1000, m);
    static double smoothed[64][4];
    // Characters without mass in any state get a tiny one first, because the scores are sums of
    // logarithms.
    Smoother(m.obs, 64, 4, smoothed);
    memcpy(m.obs, smoothed, sizeof(smoothed));
    ViterbiWorkingMemoryTrainingTag mem;
    ASSERT_EQ(AssignMemViterbiMedTraining(&mem, 200), 0);
    for (const char* text : {"012", "01234", "0246", "3", "0123456"}) {
        const HMMTrainingString s = Str(text);
        float medians[4];
        const float score =
            ViterbiMedianTrain(s, s.nLength, Alphabet(), &mem, medians, m.prior, m.trans, m.obs);
        double want;
        std::vector<int> path;
        BruteForce(m, s, want, path);
        // The tolerance grows with the size of the score, since it is returned as a float.
        EXPECT_NEAR(score, want, 1e-3 * (1.0 + fabs(want))) << text;
        // Rebuilds the median for each state from the observation values of the characters its
        // path puts there. An even count takes the mean of the two middle values, and a state the
        // path never visits gives 0. For the text "3" that holds for three of the four states.
        for (int st = 0; st < 4; ++st) {
            std::vector<float> p;
            for (int t = 0; t < s.nLength; ++t)
                if (path[static_cast<size_t>(t)] == st)
                    p.push_back(static_cast<float>(m.obs[s.Vector[t] - '0'][st]));
            std::sort(p.begin(), p.end());
            float med = 0.0f;
            if (!p.empty())
                med =
                    p.size() % 2 ? p[p.size() / 2] : (p[p.size() / 2 - 1] + p[p.size() / 2]) / 2.0f;
            EXPECT_EQ(medians[st], med) << text << " state " << st;
        }
    }
    // The tables must be released before the last call, which tries 201 characters and has to be
    // refused, 200 being accepted above.
    DeleteMemViterbiMedTraining(&mem);
    EXPECT_EQ(mem.vectPSI, nullptr);
    EXPECT_EQ(mem.vectLocalProbabs, nullptr);
    EXPECT_NE(AssignMemViterbiMedTraining(&mem, 201), 0);
}

}  // namespace

namespace {

using Pts = std::vector<std::pair<int, int>>;

// A training list from samples of strokes of points.
std::vector<int> List(const std::vector<std::vector<Pts>>& samples) {
    // A stroke is its points followed by -2, -2, and a sample is its strokes followed by -1, -1.
    // One stroke of (1, 2) and (3, 4) becomes 1, 2, 3, 4, -2, -2, -1, -1.
    std::vector<int> v;
    for (const auto& sample : samples) {
        for (const Pts& stroke : sample) {
            for (auto [x, y] : stroke) v.insert(v.end(), {x, y});
            v.insert(v.end(), {-2, -2});
        }
        v.insert(v.end(), {-1, -1});
    }
    return v;
}

// n evenly spaced points including both ends, with integer division: Line(0, 0, 100, 0, 5) has x =
// 0, 25, 50, 75, 100. n must be at least 2, because n - 1 is the divisor.
Pts Line(int x0, int y0, int x1, int y1, int n) {
    Pts p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(x0 + (x1 - x0) * i / (n - 1), y0 + (y1 - y0) * i / (n - 1));
    return p;
}

// Trains from lists and then looks at two results: the model returned, and the per-sample views
// the trainers leave in the shared scratch arrays. Those arrays are overwritten by the next
// training, so they must be read before it.
class StructureTraining : public ScratchTest {
  protected:
    // The model is cleared first, so a field the trainer does not set reads as zero. The true size
    // is taken before the list is padded with zeros, which the trainer must not read as points.
    CustGestVarContainer TrainMulti(std::vector<int> list) {
        CustGestVarContainer m;
        memset(&m, 0, sizeof(m));
        const int n = static_cast<int>(list.size());
        list.resize(STROKE_TRAINING_MAX_VALUES, 0);
        TrainMultiStrokeClassifiers(list.data(), n, rnqmem::MultiStrokeSampleSet, m);
        return m;
    }
    // As for several strokes, but the samples end up in ContinuousSampleSet. The criteria are all
    // zero here; these tests look at lengths and counts, not at acceptance.
    CustGestVarContainer TrainSingle(std::vector<int> list) {
        CustGestVarContainer m;
        memset(&m, 0, sizeof(m));
        ARCCriteriaSet arc;
        memset(&arc, 0, sizeof(arc));
        const int n = static_cast<int>(list.size());
        list.resize(STROKE_TRAINING_MAX_VALUES, 0);
        TrainSingleStrokeClassifiers(list.data(), n, arc, rnqmem::ContinuousSampleSet, m);
        return m;
    }
    // Points into the scratch record, so a pointer taken once shows the samples of whichever
    // training ran last.
    StrokesMultiTouchTrajectory* set() { return rnqmem::MultiStrokeSampleSet; }
};

TEST_F(StructureTraining, JunctionsAndDirectionsAreVotedPerAxis) {
    struct Case {
        int starts[3];  // x of the second stroke's start; the first ends at x = 100
        int voted;
    };
    // The votes are +1 for a start right of x = 100 and -1 otherwise, equality included. Starts
    // 150, 160, 50 sum to +1; starts 150, 50, 100 sum to -1, which would be 0 if an equal x did
    // not vote.
    for (Case c : {Case{{150, 160, 50}, 1}, Case{{150, 50, 100}, -1}}) {
        std::vector<std::vector<Pts>> samples;
        for (int x : c.starts) samples.push_back({Line(0, 0, 100, 0, 5), Line(x, 50, x, 150, 5)});
        const CustGestVarContainer m = TrainMulti(List(samples));
        EXPECT_EQ(m.nNumStrokes, 2);
        EXPECT_EQ(m.aTrainedRelPos[0].XRelPos, c.voted) << c.starts[2];
        EXPECT_EQ(m.aTrainedRelPos[0].YRelPos, 1);  // every start lies below
        // Only n - 1 junctions exist.
        EXPECT_EQ(m.aTrainedRelPos[1].XRelPos, 0);
        EXPECT_EQ(m.aTrainedRelPos[1].YRelPos, 0);
    }
    // Directions: stroke 0 runs right in two samples and left in one; stroke
    // 1 right in one, left in one and straight down in one.
    const CustGestVarContainer m =
        TrainMulti(List({{Line(0, 0, 100, 0, 6), Line(0, 50, 100, 150, 6)},
                         {Line(0, 0, 100, 10, 6), Line(100, 150, 0, 50, 6)},
                         {Line(100, 0, 0, 0, 6), Line(50, 50, 50, 150, 6)}}));
    StrokesMultiTouchTrajectory* s = set();
    // The expected direction is recomputed from the samples themselves: the sign of the sum of
    // their votes, separately for x and y, with NONE when they cancel.
    for (int k = 0; k < 2; ++k) {
        int x = 0, y = 0;
        for (int i = 0; i < 3; ++i) {
            x += s[i].aStrokeSeq[k].XRelPos;
            y += s[i].aStrokeSeq[k].YRelPos;
        }
        EXPECT_EQ(m.aTrainedStrokeSeq[k].XRelPos, x > 0 ? HIGHER : (x < 0 ? LOWER : NONE)) << k;
        EXPECT_EQ(m.aTrainedStrokeSeq[k].YRelPos, y > 0 ? HIGHER : (y < 0 ? LOWER : NONE)) << k;
    }
    EXPECT_EQ(m.aTrainedStrokeSeq[0].XRelPos, HIGHER);
    EXPECT_EQ(s[2].aStrokeSeq[1].XRelPos, NONE);
    // Right, left and straight down add up to 1 - 1 + 0 = 0 for x.
    EXPECT_EQ(m.aTrainedStrokeSeq[1].XRelPos, NONE);
}

TEST_F(StructureTraining, AnglesAndLengthsAreMeansOverTheSamples) {
    // The first sample has a third stroke that the others lack, so it takes no part in the model.
    const CustGestVarContainer m = TrainMulti(
        List({{Line(50, 70, 150, 70, 8), Line(50, 110, 150, 160, 8), Line(50, 70, 55, 160, 4)},
              {Line(50, 70, 150, 90, 8), Line(50, 120, 150, 220, 8)},
              {Line(50, 70, 350, 70, 8), Line(50, 370, 150, 370, 8)}}));
    StrokesMultiTouchTrajectory* s = set();
    ASSERT_EQ(s[0].nNumStrokes, 3);
    EXPECT_EQ(m.nNumStrokes, 2);  // the fewest strokes of a sample
    for (int k = 0; k < 2; ++k) {
        float a = 0.0f, l = 0.0f;
        for (int i = 0; i < 3; ++i) {
            a += static_cast<float>(s[i].aStrokeAngle[k]);
            l += s[i].aStrokeTrajLength[k];
        }
        // Exact equality holds because the sum is built in sample order, as floats, and divided
        // once.
        EXPECT_EQ(m.aTrainedStrokeAngles[k], a / 3.0f) << k;
        EXPECT_EQ(m.aTrainedTrajLength[k], l / 3.0f) << k;
        EXPECT_GT(m.aTrainedTrajLength[k], 0.0f);
    }
    // Guards the test itself: were the angles alike, a trainer that copied one sample would pass
    // for one that averages.
    EXPECT_NE(s[0].aStrokeAngle[1], s[1].aStrokeAngle[1]);
    EXPECT_EQ(m.fTotalTrajLength,
              (s[0].fTotalTrajLength + s[1].fTotalTrajLength + s[2].fTotalTrajLength) / 3.0f);
    // The total counts the strokes, not the moves between them.
    EXPECT_FLOAT_EQ(s[1].fTotalTrajLength, s[1].aStrokeTrajLength[0] + s[1].aStrokeTrajLength[1]);
    // Scaled together: the third sample's first stroke spans the unit
    // square's side.
    EXPECT_FLOAT_EQ(s[2].aStrokeTrajLength[0], 1.0f);
    // The third sample spans 300 in both axes. Its first stroke is 300 long and gives 1; its
    // second is 100 long and gives a third.
    EXPECT_FLOAT_EQ(s[2].aStrokeTrajLength[1], 1.0f / 3.0f);

    // A stroke of two points has a length, one of a single point none.
    TrainMulti(List({{Line(50, 50, 150, 50, 2), Pts{{70, 90}}, Line(50, 150, 150, 150, 2)}}));
    // The three strokes together fill a square of side 100, so a stroke across it measures 1 after
    // scaling.
    EXPECT_FLOAT_EQ(s[0].aStrokeTrajLength[0], 1.0f);
    EXPECT_EQ(s[0].aStrokeTrajLength[1], 0.0f);
    EXPECT_FLOAT_EQ(s[0].aStrokeTrajLength[2], 1.0f);
}

// Training reads 32-bit lists and detection 16-bit ones, each with its own reader. If the two ever
// cut or direct strokes differently, a symbol would be compared with a model built from other
// strokes.
TEST_F(StructureTraining, TheViewMatchesDetectionsOnTheSameStrokes) {
    std::vector<Pts> many;
    for (int k = 0; k < 17; ++k) many.push_back(Line(10 * k, 40 + k, 10 * k + 30, 90 + 3 * k, 3));
    std::vector<Pts> long2 = {Line(30, 40, 900, 60, 150), Line(20, 500, 800, 300, 80)};
    // Reading stops after 15 strokes or 200 points.
    for (auto [sample, strokes] : {std::pair{many, 14}, std::pair{long2, 1}}) {
        std::vector<int> list = List({sample});
        std::vector<int16_t> list16;
        for (int v : list) list16.push_back(static_cast<int16_t>(v));
        list.resize(2000, 0);
        list16.resize(2000, 0);
        StrokesMultiTouchTrajectory a, b;
        // Both views are cleared so that the bytewise comparison of the points at the end also
        // covers entries neither reader fills.
        memset(&a, 0, sizeof(a));
        memset(&b, 0, sizeof(b));
        ConvertToMultiStrokeInterfaceTraining(list.data(), 2000, a);
        ConvertToMultiStrokeInterface(list16.data(), 2000, b);
        ASSERT_EQ(a.nNumStrokes, b.nNumStrokes);
        EXPECT_EQ(a.nNumStrokes, strokes);
        for (int k = 0; k < a.nNumStrokes; ++k) {
            EXPECT_EQ(a.aStrokeLen[k], b.aStrokeLen[k]) << k;
            EXPECT_EQ(a.aStrokeAngle[k], b.aStrokeAngle[k]) << k;
            EXPECT_EQ(a.aStrokeSeq[k].XRelPos, b.aStrokeSeq[k].XRelPos) << k;
            EXPECT_EQ(a.aStrokeSeq[k].YRelPos, b.aStrokeSeq[k].YRelPos) << k;
        }
        EXPECT_EQ(memcmp(a.aTouchTrj, b.aTouchTrj, sizeof(a.aTouchTrj)), 0);
    }
}

TEST_F(StructureTraining, ASixthSampleReplacesTheFifthAndTheDivisorStaysFive) {
    std::vector<std::vector<Pts>> samples;
    for (int i = 0; i < 5; ++i) samples.push_back({Line(0, 0, 100, 0, 6), Line(0, 50, 100, 50, 6)});
    samples.push_back({Line(0, 0, 0, 100, 6), Line(50, 0, 50, 100, 6)});
    const CustGestVarContainer m = TrainMulti(List(samples));
    StrokesMultiTouchTrajectory* s = set();
    EXPECT_NE(s[4].aStrokeAngle[0], s[0].aStrokeAngle[0]);  // the sixth sample's
    // Four equal samples and the replacement, divided by 5: the fifth sample's angle has dropped
    // out, and the sixth does not raise the divisor.
    EXPECT_EQ(m.aTrainedStrokeAngles[0], (4.0f * static_cast<float>(s[0].aStrokeAngle[0]) +
                                          static_cast<float>(s[4].aStrokeAngle[0])) /
                                             5.0f);
}

TEST_F(StructureTraining, AMultiStrokeListCutInsideItsSampleEndsItThere) {
    // The size ends the list inside the second stroke: that stroke has the
    // points given, none read from past the size.
    std::vector<int> list = List({{Line(0, 0, 100, 0, 6), Line(0, 50, 100, 50, 6)}});
    // The full list has 30 values. The 22 left are six points, a stroke end and four points.
    // TrainMulti pads the rest with zeros, so reading on would lengthen the second stroke.
    list.resize(list.size() - 8);  // two points, the stroke end and the sample end
    TrainMulti(list);
    EXPECT_EQ(set()[0].nNumStrokes, 2);
    EXPECT_EQ(set()[0].aStrokeLen[0], 6);
    EXPECT_EQ(set()[0].aStrokeLen[1], 4);
}

TEST_F(StructureTraining, AJunctionOfEqualHeightOrBesideAOnePointStrokeIsStillDirected) {
    // The second stroke is one point, right of the first's end at its
    // height: x grows (1), y does not (-1).
    // The third starts right of and below it: both grow (1, 1).
    TrainMulti(List({{Line(0, 10, 10, 10, 2), {{20, 10}}, Line(25, 30, 30, 30, 2)}}));
    EXPECT_EQ(set()[0].aRelativePos[0].XRelPos, 1);
    EXPECT_EQ(set()[0].aRelativePos[0].YRelPos, -1);
    EXPECT_EQ(set()[0].aRelativePos[1].XRelPos, 1);
    EXPECT_EQ(set()[0].aRelativePos[1].YRelPos, 1);
    // A stroke without points has no first or last point: its junctions
    // are not directed.
    TrainMulti(List({{Line(0, 10, 10, 10, 2), {}, Line(25, 30, 30, 30, 2)}}));
    // The empty stroke is still counted as a stroke, so two junctions exist, and neither can be
    // given a direction.
    ASSERT_EQ(set()[0].nNumStrokes, 3);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(set()[0].aRelativePos[k].XRelPos, 0) << k;
        EXPECT_EQ(set()[0].aRelativePos[k].YRelPos, 0) << k;
    }
}

TEST_F(StructureTraining, ASampleOverTheLimitIsClosedThereAndTheRestReadOn) {
    // 220 points in two strokes: 198 pairs with the first stroke's end.
    const Pts first = Line(0, 0, 1000, 0, 100), second = Line(0, 100, 1000, 900, 120);
    // The pairs run 100 points, the stroke end, then 97 points, which makes 198. The other 23
    // points of the second stroke start a sample of their own.
    const CustGestVarContainer m = TrainMulti(List({{first, second}}));
    StrokesMultiTouchTrajectory* s = set();
    EXPECT_EQ(s[0].nNumStrokes, 2);
    EXPECT_EQ(s[0].aStrokeLen[0], 100);
    EXPECT_EQ(s[0].aStrokeLen[1], 97);
    // Stroke ends are not stored among the points, so the last kept point has index 100 + 97 - 1 =
    // 196.
    EXPECT_EQ(s[0].aTouchTrj[196].x, second[96].first);  // the 198th pair, kept whole
    EXPECT_EQ(s[0].aTouchTrj[196].y, second[96].second);
    EXPECT_EQ(s[1].nNumStrokes, 1);
    EXPECT_EQ(s[1].aStrokeLen[0], 23);
    EXPECT_EQ(s[1].aTouchTrj[0].x, second[97].first);
    // The fewest strokes decide: the cut-off remainder has one stroke, which brings the model down
    // from two.
    EXPECT_EQ(m.nNumStrokes, 1);
}

// The scaled path length of the first n points, as detection measures it.
float ScaledLength(const Pts& p, int n) {
    // Works on a copy because the scaling changes the points in place. The average it also returns
    // is not needed. p must hold at least n points.
    std::vector<float> pts;
    for (int i = 0; i < n; ++i) {
        pts.push_back(static_cast<float>(p[static_cast<size_t>(i)].first));
        pts.push_back(static_cast<float>(p[static_cast<size_t>(i)].second));
    }
    float avg;
    ReloscaleFullScaling(pts.data(), n, &avg);
    float len = 0.0f;
    for (int i = 0; i + 1 < n; ++i) {
        const float dx = pts[2 * static_cast<size_t>(i) + 2] - pts[2 * static_cast<size_t>(i)];
        const float dy = pts[2 * static_cast<size_t>(i) + 3] - pts[2 * static_cast<size_t>(i) + 1];
        len += sqrtf(dx * dx + dy * dy);
    }
    return len;
}

TEST_F(StructureTraining, ASingleStrokeLengthLeavesOutItsLastPoint) {
    // Ten points: the last jumps far away and is not measured.
    Pts p = Line(40, 30, 120, 70, 9);
    // The far point would stretch the bounding box and so change the scale of all the others,
    // which makes it plain whether it was used.
    p.emplace_back(500, 500);
    const Pts q = Line(60, 20, 360, 220, 12);
    const CustGestVarContainer m = TrainSingle(List({{p}, {q}}));
    const float a = ScaledLength(p, 9), b = ScaledLength(q, 11);
    EXPECT_EQ(rnqmem::ContinuousSampleSet[0].nStrokeLen, 9);
    EXPECT_EQ(rnqmem::ContinuousSampleSet[0].fTrajLength, a);
    EXPECT_EQ(rnqmem::ContinuousSampleSet[1].fTrajLength, b);
    // Confirms that the tenth point makes a difference; otherwise the checks above would prove
    // nothing.
    EXPECT_NE(ScaledLength(p, 10), a);
    EXPECT_EQ(m.nNumStrokes, 1);
    EXPECT_FLOAT_EQ(m.fTotalTrajLength, (a + b) / 2.0f);
    EXPECT_EQ(m.aTrainedTrajLength[0], m.fTotalTrajLength);
    EXPECT_EQ(m.aTrainedStrokeAngles[0], 0.0f);  // not set
}

TEST_F(StructureTraining, ASingleStrokeSampleWithoutItsStrokeEndEndsAtItsClosingPair) {
    const Pts a = Line(0, 0, 300, 300, 10), b = Line(0, 0, 300, 0, 12);
    std::vector<int> list;
    for (auto [x, y] : a) list.insert(list.end(), {x, y});
    list.insert(list.end(), {-1, -1});
    const std::vector<int> rest = List({{b}});
    list.insert(list.end(), rest.begin(), rest.end());
    TrainSingle(list);
    // Ten points and the closing pair without a stroke end still give 9, the same as with one. The
    // next sample must then start right behind the closing pair.
    EXPECT_EQ(rnqmem::ContinuousSampleSet[0].nStrokeLen, 9);
    EXPECT_EQ(rnqmem::ContinuousSampleSet[0].fTrajLength, ScaledLength(a, 9));
    EXPECT_EQ(rnqmem::ContinuousSampleSet[1].aTouchTrj[0].x, b[0].first);
    EXPECT_EQ(rnqmem::ContinuousSampleSet[1].fTrajLength, ScaledLength(b, 11));
}

TEST_F(StructureTraining, ASingleStrokeListCutInsideItsStrokeEndsThere) {
    const Pts p = Line(40, 30, 240, 130, 12);
    std::vector<int> list;
    for (auto [x, y] : p) list.insert(list.end(), {x, y});
    CustGestVarContainer m;
    memset(&m, 0, sizeof(m));
    ARCCriteriaSet arc;
    memset(&arc, 0, sizeof(arc));
    // The list is passed without padding, so its 24 values are the whole allocation. With no end
    // pair at all, the 12 points are measured as 10.
    TrainSingleStrokeClassifiers(list.data(), static_cast<int>(list.size()), arc,
                                 rnqmem::ContinuousSampleSet, m);
    EXPECT_EQ(rnqmem::ContinuousSampleSet[0].nStrokeLen, 10);
    EXPECT_EQ(m.fTotalTrajLength, ScaledLength(p, 10));
}

TEST_F(StructureTraining, SingleStrokeSamplesCountPastTheFiveHeld) {
    // Seven samples of different lengths: the model's length is the mean of
    // all seven, the buffer holds the first five.
    std::vector<std::vector<Pts>> samples;
    // The expected sum includes samples 6 and 7, which are no longer held when training ends. This
    // differs from the multi-stroke trainer, where a sixth sample takes the fifth place and the
    // divisor stays at 5.
    float sum = 0.0f;
    for (int i = 0; i < 7; ++i) {
        Pts p = Line(0, 0, 100, 30 * i, 5 + i);
        p.emplace_back(50, 200);  // left out of the length
        sum += ScaledLength(p, static_cast<int>(p.size()) - 1);
        samples.push_back({p});
    }
    const CustGestVarContainer m = TrainSingle(List(samples));
    EXPECT_FLOAT_EQ(m.fTotalTrajLength, sum / 7.0f);
    // Sample 4 has 9 points and the one left out. A sixth sample put in its place would show 10.
    EXPECT_EQ(rnqmem::ContinuousSampleSet[4].nStrokeLen, 9);
}

TEST_F(StructureTraining, ASingleStrokeOverTheLimitUsesItsFirst196Points) {
    const Pts p = Line(30, 10, 2030, 510, 250);
    TrainSingle(List({{p}}));
    EXPECT_EQ(rnqmem::ContinuousSampleSet[0].nStrokeLen, 196);
    EXPECT_EQ(rnqmem::ContinuousSampleSet[0].fTrajLength, ScaledLength(p, 196));
    // The view still holds the point at index 197, though the length stops at the first 196.
    EXPECT_EQ(rnqmem::ContinuousSampleSet[0].aTouchTrj[197].x, p[197].first);
}

TEST_F(StructureTraining, ALengthOverTheViewMeasuresOnlyThePointsItHolds) {
    // 500 points: the view's length names 498 of them, it holds 200.
    Pts p = Line(30, 10, 1030, 510, 200);
    const Pts back = Line(1030, 520, 30, 900, 300);
    p.insert(p.end(), back.begin(), back.end());
    std::vector<int> list;
    for (auto [x, y] : p) list.insert(list.end(), {x, y});
    auto view = std::make_unique<ContinuousTouchTrajectory>();
    memset(view.get(), 0, sizeof(*view));
    ConvertToSingleStrokeInfTraining(list.data(), static_cast<int>(list.size()), *view);
    EXPECT_EQ(view->nStrokeLen, 498);
    EXPECT_EQ(view->aTouchTrj[199].x, p[199].first);
    // The work array's neighbour in the record stays as it was.
    ContinuousTouchTrajectory& next = heap->EvaluateSingleStrokeTrajectory_SingleSample;
    // Fills the neighbouring record with a pattern, so a write past the end of the work array can
    // be seen as a changed byte.
    memset(&next, 0x5A, sizeof(next));
    // The stored length says 498, but the measuring has to stop at the 200 points the view can
    // hold.
    EXPECT_EQ(CalculateSingleTrajLength(*view), ScaledLength(p, 200));
    const uint8_t* d = reinterpret_cast<const uint8_t*>(&next);
    size_t touched = 0;
    for (size_t i = 0; i < sizeof(next); ++i) touched += d[i] != 0x5A;
    EXPECT_EQ(touched, 0u);
}

TEST_F(StructureTraining, AnEmptyListTrainsNoStrokes) {
    // Clears the log so that the count below covers this call alone.
    dak_hook_log_clear();
    CustGestVarContainer m = TrainMulti({});
    EXPECT_EQ(m.nNumStrokes, 0);
    EXPECT_EQ(dak_hook_log_count("[AUE] : TrainMultiStrokeClassifiers: ZNS", 3), 1u);
}

TEST(TrainingLists, MarkersDroppedAndStrokesCounted) {
    // The values 7 and 8 lie behind the given size of 10 and must not show up in the output.
    int list[] = {1, 2, -2, -2, 3, 4, -2, -2, -1, -1, 7, 8};
    float out[12] = {};
    int size = 10;
    ConvertToHMMFormatTRAIN(list, size, out);
    // The size goes in as 10 values and comes back as 6: two stroke ends of two values each are
    // dropped, while the sample end is kept.
    EXPECT_EQ(size, 6);
    const float want[] = {1, 2, 3, 4, -1, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
    EXPECT_EQ(out[6], 0.0f);
    size = 0;
    ConvertToHMMFormatTRAIN(list, size, out);
    EXPECT_EQ(size, 0);

    EXPECT_EQ(DetectNumStrokes(list), 2);
    int none[] = {5, 6, 7, 8, -1, -1};
    EXPECT_EQ(DetectNumStrokes(none), 0);
    // Only x is read: (5, -2) ends nothing, (-2, 5) ends a stroke.
    int xonly[] = {5, -2, -2, 5, -1, -1};
    EXPECT_EQ(DetectNumStrokes(xonly), 1);
    // Counting ends at the first sample.
    int two[] = {1, 1, -2, -2, -1, -1, 1, 1, -2, -2, 2, 2, -2, -2, -1, -1};
    EXPECT_EQ(DetectNumStrokes(two), 1);
    // A list without its end is read no further than its size.
    int open[] = {1, 1, -2, -2, 2, 2, -2, -2};
    // The size counts values: 4 values reach just past the first stroke end, so the second stroke
    // is not seen.
    EXPECT_EQ(DetectNumStrokes(open, 4), 1);
    EXPECT_EQ(DetectNumStrokes(nullptr), 0);
}

TEST(TrainingLists, AtMost2000ValuesAreConverted) {
    std::vector<int> list(2100, 3);
    // Puts -2 into every tenth value, each without a partner, so they are dropped value by value
    // and not as pairs.
    for (size_t i = 0; i < list.size(); i += 10) list[i] = -2;
    std::vector<float> out(2000, 0.0f);
    int size = 2100;
    ConvertToHMMFormatTRAIN(list.data(), size, out.data());
    // The dropped values are taken off the size passed in, 2100, and the ten -2 values past the
    // first 2000 are not among them, which leaves 1900.
    EXPECT_EQ(size, 2100 - 200);  // the -2 values among the first 2000
}

}  // namespace

namespace {

// Makes each stroke a sample of its own, for symbols drawn in one stroke.
std::vector<int> ListOf(const std::vector<stroke_gen::Stroke>& singleStrokeSamples) {
    std::vector<Drawing> d;
    for (const auto& s : singleStrokeSamples) d.push_back({s});
    return stroke_user::TrainingList(d);
}

TEST_F(Training, ASlotNumberOutOfRangeTouchesNothing) {
    const std::vector<int> list = stroke_user::TrainingList(Samples(stroke_user::kStar, 1, 3));
    // Marks a slot as used, so that a reset of the buffer would be noticed and not be lost among
    // zeros.
    buf.vDefinedSymbols[2] = 1;
    const TrainedModelType before = buf;
    // Slot numbers start at 1, so 0 is as wrong as 6 or a negative number. The result is 100 for
    // all of them.
    for (int g : {0, 6, -1, 100}) {
        EXPECT_EQ(Train(list, g), 100) << g;
        EXPECT_EQ(memcmp(&before, &buf, sizeof(buf)), 0);
    }
}

TEST_F(Training, ASampleOfAnExistingSymbolRefusesTheNewOne) {
    const stroke_gen::Stroke vee = stroke_gen::Template(6, 40, 300, 100, 100);
    const stroke_gen::Stroke circle = stroke_gen::Template(7, 40, 300, 100, 100);
    stroke_gen::Rng rng(3);
    const stroke_gen::Stroke star = stroke_user::Draw(stroke_user::kStar, rng, {})[0];
    struct Case {
        std::vector<stroke_gen::Stroke> samples;
        int result;
    };
    // The result is the engine index of the first sample recognised, in list order: 7 for the vee,
    // 8 for the circle. The star is not recognised, so the circle decides the second case and the
    // vee the third.
    for (const Case& c :
         {Case{{vee, circle, star}, 7}, Case{{star, circle, vee}, 8}, Case{{star, star, vee}, 7}}) {
        std::vector<int> list = ListOf(c.samples);
        const std::vector<int> copy = list;
        const TrainedModelType before = buf;
        EXPECT_EQ(Train(list, 2), c.result);
        // The refusal comes before the slot is reset or written, so an earlier symbol in it would
        // survive.
        EXPECT_EQ(memcmp(&before, &buf, sizeof(buf)), 0);
    }
    // Not when the built-in shape comes in two strokes.
    const stroke_gen::Stroke a(vee.begin(), vee.begin() + 20), b(vee.begin() + 20, vee.end());
    // The same 40 points split in the middle. Slot 2 is index 1, and the model keeps both strokes.
    EXPECT_EQ(Train(stroke_user::TrainingList({{a, b}, {a, b}, {a, b}}), 2), -1);
    EXPECT_EQ(buf.vDefinedSymbols[1], 1);
    EXPECT_EQ(buf.vTrainedRnqModel[1].nNumStrokes, 2);
}

TEST_F(Training, ASymbolTrainedAlreadyIsRefusedInAnotherSlot) {
    const std::vector<Drawing> tri = Unrecognised(stroke_user::kTriangle, 21, 3);
    ASSERT_EQ(Train(stroke_user::TrainingList(tri), 4), -1);
    // 18 is the index under which the detector finds the triangle in slot 4. Training reports
    // where the shape already is, and slot 1 stays empty.
    EXPECT_EQ(Train(stroke_user::TrainingList(tri), 1), 18);
    EXPECT_EQ(buf.vDefinedSymbols[0], 0);
    // A shape of its own is not refused on that account.
    EXPECT_EQ(Train(stroke_user::TrainingList(Unrecognised(stroke_user::kStar, 22, 3)), 1), -1);
}

TEST_F(Training, TheListsOwnSizeIsClampedAndCountsItsPointsAfterwards) {
    const std::vector<Drawing> samples = Unrecognised(stroke_user::kQuestionMark, 105, 3);
    std::vector<int> list = stroke_user::TrainingList(samples);
    int strokes = 0;
    // Counts values and not strokes: a stroke end contributes two, which is just what the size
    // loses in the conversion.
    for (size_t i = 0; i < list.size(); ++i) strokes += list[i] == -2;
    int size = static_cast<int>(list.size());
    list.resize(STROKE_TRAINING_MAX_VALUES, 0);
    ASSERT_EQ(RnqTrainACustomGesture(list.data(), size, 5, ref.fix, ref.custom, ref.included), -1);
    EXPECT_EQ(size, static_cast<int>(stroke_user::TrainingList(samples).size()) - strokes);
    // A size past 2000 is taken as 2000.
    std::vector<int> longList(2400, 0);
    const std::vector<int> one = ListOf({stroke_gen::Template(0, 50, 300, 10, 10)});
    // The list is all zeros and has no stroke ends, so the size comes back as the limit itself.
    size = 2400;
    RnqTrainACustomGesture(longList.data(), size, 5, ref.fix, ref.custom, ref.included);
    EXPECT_EQ(size, 2000);
    (void)one;
    // A negative size is treated as an empty list and written back as 0.
    size = -4;
    EXPECT_EQ(RnqTrainACustomGesture(longList.data(), size, 5, ref.fix, ref.custom, ref.included),
              STROKE_TRAIN_HMM_NO_SAMPLE);
    EXPECT_EQ(size, 0);
    // The acceptance test clamps the size it is given as well.
    CustomSetPrivateCriteriaParams priv = {};
    size = 2400;
    EXPECT_EQ(
        ExamineMultipleSamples(longList.data(), size, ref.fix, ref.custom, priv, ref.included), -1);
    EXPECT_EQ(size, 2000);
}

TEST_F(Training, ASingleStrokeSymbolGetsTheSingleStrokeLength) {
    // Each sample's length leaves out its last point, as the single-stroke
    // trainer measures it; the slot holds their mean.
    const std::vector<Drawing> tri = Unrecognised(stroke_user::kTriangle, 21, 3);
    ASSERT_EQ(Train(stroke_user::TrainingList(tri), 4), -1);
    // A reference into the buffer: slot 4 is index 3.
    const CustGestVarContainer& m = buf.vTrainedRnqModel[3];
    ASSERT_EQ(m.nNumStrokes, 1);
    float sum = 0.0f;
    for (const Drawing& d : tri) {
        ASSERT_EQ(d.size(), 1u);
        const Pts p(d[0].begin(), d[0].end());
        sum += ScaledLength(p, static_cast<int>(p.size()) - 1);
    }
    EXPECT_FLOAT_EQ(m.fTotalTrajLength, sum / 3.0f);
    EXPECT_EQ(m.aTrainedTrajLength[0], m.fTotalTrajLength);
}

TEST_F(Training, ANewShapeFromThreeSamplesIsFoundInItsSlotAndOthersAreNot) {
    for (int shape = 0; shape < stroke_user::kShapes; ++shape) {
        // Empties all slots, so that only the shape of this round can be found in one.
        memset(&buf, 0, sizeof(buf));
        const int slot = shape % AUE_STROKE_USER_SLOTS;
        const std::vector<Drawing> samples =
            Unrecognised(shape, 110u + static_cast<uint64_t>(shape), 3);
        ASSERT_EQ(Train(stroke_user::TrainingList(samples), slot + 1), -1)
            << stroke_user::ShapeName(shape);
        EXPECT_EQ(buf.vDefinedSymbols[slot], 1);
        EXPECT_EQ(buf.vTrainedRnqModel[slot].GestID, slot);
        EXPECT_EQ(buf.vTrainedRnqModel[slot].nNumStrokes, shape == stroke_user::kCross ? 2 : 1);
        const int index = slot + STROKE_ENGINE_INDEX_USER_FIRST;
        // The samples themselves must be found without exception; fresh drawings below need only
        // reach a share.
        for (const Drawing& d : samples)
            EXPECT_EQ(Detect(d), index) << stroke_user::ShapeName(shape);
        // Seeds from 700 up, apart from those of the samples, so the drawings were not trained on.
        stroke_gen::Rng rng(700u + static_cast<uint64_t>(shape));
        int found = 0;
        const int tries = 40;
        for (int i = 0; i < tries; ++i) found += Detect(stroke_user::Draw(shape, rng, {})) == index;
        // At least 10 of the 40 new drawings. The bound is loose because a varied drawing may miss
        // the criteria.
        EXPECT_GE(found, tries / 4) << stroke_user::ShapeName(shape);
        // Other shapes may be rejected or taken for something else; they just must not land in
        // this slot.
        for (int other = 0; other < stroke_user::kShapes; ++other) {
            if (other == shape) continue;
            for (int i = 0; i < 10; ++i)
                EXPECT_NE(Detect(stroke_user::Draw(other, rng, {})), index)
                    << stroke_user::ShapeName(shape) << " " << stroke_user::ShapeName(other);
        }
        // The built-in symbols are still found as themselves.
        EXPECT_EQ(stroke_gen::Classify(stroke_gen::Template(6, 40, 300, 100, 100), ref), 7);
    }
}

TEST_F(Training, AFailedTrainingLeavesItsSlotReset) {
    ASSERT_EQ(Train(stroke_user::TrainingList(Samples(stroke_user::kStar, 8, 3)), 3), -1);
    ASSERT_EQ(buf.vDefinedSymbols[2], 1);
    // Samples of four points: no observation string to train from.
    const Pts four = Line(0, 0, 300, 300, 4);
    // Four points are one too few for a sample. The slot was in use, and the failed attempt clears
    // it instead of bringing the earlier star back.
    EXPECT_EQ(Train(List({{four}, {four}, {four}}), 3), STROKE_TRAIN_HMM_NO_SAMPLE);
    EXPECT_EQ(buf.vDefinedSymbols[2], 0);
    HMMParamSetFLOAT zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(memcmp(&buf.vTrainedHMMModel[2], &zero, sizeof(zero)), 0);
    EXPECT_EQ(buf.vTrainedRnqModel[2].nNumStrokes, 0);
    // Without the scratch buffers nothing is trained or written.
    rnqmem_free();
    int size = 10;
    int list[400] = {1, 1, 2, 2, -2, -2, -1, -1};
    EXPECT_EQ(RnqTrainACustomGesture(list, size, 1, ref.fix, ref.custom, ref.included),
              STROKE_TRAIN_HMM_NO_MEMORY);
    // The freed record took the manager with it, so heap must be fetched again and the model
    // buffer attached again before TearDown goes through heap.
    rnqmem_alloc();
    heap = rnqmem_get();
    heap->manager_instance.SetModelPtr(&buf);
}

TEST_F(Training, AOneCharacterStringTrainsThoughItsLikelihoodRoundsToZero) {
    // Five points on one spot: one observation, a log-likelihood near 0.
    const Pts spot(5, {200, 200});
    std::vector<int> list = List({{spot}, {spot}});
    std::vector<float> f(STROKE_TRAINING_MAX_VALUES);
    int size = static_cast<int>(list.size());
    ConvertToHMMFormatTRAIN(list.data(), size, f.data());
    HMMParamSet hmm;
    // A start value the training can't produce here, so the two checks below also prove that the
    // likelihood was written.
    float lik = -100.0f;
    srand(1);
    EXPECT_EQ(TrainHMMModel(f.data(), size, hmm, &lik), STROKE_TRAIN_HMM_OK);
    EXPECT_GT(lik, -1.0f);
    EXPECT_LE(lik, 0.0f);
    // States the best path never visits keep no median.
    EXPECT_EQ(hmm.vectMinMedians[0], 0.0f);
    EXPECT_GT(hmm.vectMinMedians[3], 0.0f);
    EXPECT_EQ(Train(list, 1), -1);
    EXPECT_EQ(buf.vDefinedSymbols[0], 1);
}

TEST_F(Training, AListWithoutStrokesTrainsTheModelFromItsPoints) {
    std::vector<int> list;
    stroke_gen::Rng rng(9);
    const Drawing star = stroke_user::Draw(stroke_user::kStar, rng, {});
    for (auto [x, y] : star[0]) list.insert(list.end(), {x, y});
    list.insert(list.end(), {-1, -1});
    // A leftover count that the training has to bring back to 0, as the list holds no stroke end
    // to count.
    buf.vTrainedRnqModel[0].nNumStrokes = 3;
    dak_hook_log_clear();
    EXPECT_EQ(Train(list, 1), -1);
    EXPECT_EQ(dak_hook_log_count("[AUE] : Number of strokes zero or negative", 3), 1u);
    EXPECT_EQ(buf.vDefinedSymbols[0], 1);
    EXPECT_EQ(buf.vTrainedRnqModel[0].nNumStrokes, 0);
}

TEST_F(Training, TheAcceptanceTestCopiesAtMost998PairsOfASample) {
    struct Case {
        int points;  // before the stroke end
        size_t warnings;
    };
    // The stroke end and the sample end count as pairs too: 996 points make 998 pairs and just
    // fit. Each pair beyond that logs one warning.
    for (Case c : {Case{996, 0}, Case{997, 1}, Case{998, 2}}) {
        std::vector<int> list;
        // The coordinates stay at 10 or more, so none can be mistaken for an end marker.
        for (int i = 0; i < c.points; ++i) list.insert(list.end(), {10 + i % 300, 10 + i / 5});
        list.insert(list.end(), {-2, -2, -1, -1});
        int size = static_cast<int>(list.size());
        list.resize(STROKE_TRAINING_MAX_VALUES + 8, 0);
        CustomSetPrivateCriteriaParams priv = {};
        dak_hook_log_clear();
        EXPECT_EQ(
            ExamineMultipleSamples(list.data(), size, ref.fix, ref.custom, priv, ref.included), -1);
        EXPECT_EQ(dak_hook_log_count(
                      "[AUE] : WARNING: Number of data points longer than the maximum allowed", 2),
                  c.warnings)
            << c.points;
    }
}

TEST_F(Training, TheAcceptanceTestReadsNoFurtherThanTheListsSize) {
    // The list ends inside its second sample: the first is examined alone.
    std::vector<int> list = ListOf({stroke_gen::Template(6, 40, 300, 100, 100)});
    const int first = static_cast<int>(list.size());
    const std::vector<int> vee = ListOf({stroke_gen::Template(6, 40, 300, 100, 100)});
    list.insert(list.end(), vee.begin(), vee.end());
    CustomSetPrivateCriteriaParams priv = {};
    priv.nFixSetPercentAcceptTotalTrajLength = 30;
    int size = first + 20;
    // The vector holds exactly the values named by size, so reading further would leave the
    // allocation.
    std::vector<int> exact(list.begin(), list.begin() + size);
    EXPECT_EQ(ExamineMultipleSamples(exact.data(), size, ref.fix, ref.custom, priv, ref.included),
              7);
    // Without the list of included symbols nothing can be matched, although the same samples gave
    // 7 a line earlier.
    EXPECT_EQ(ExamineMultipleSamples(exact.data(), size, ref.fix, ref.custom, priv, nullptr), -1);
    std::vector<int> star = stroke_user::TrainingList(Samples(stroke_user::kStar, 5, 1));
    const int starSize = static_cast<int>(star.size());
    star.insert(star.end(), vee.begin(), vee.end());
    // The vee lies right behind the star in memory but outside the size. Finding it would mean the
    // test read too far.
    size = starSize;
    EXPECT_EQ(ExamineMultipleSamples(star.data(), size, ref.fix, ref.custom, priv, ref.included),
              -1);
    // Cut inside the second sample, with nothing after it.
    std::vector<int> cut(star.begin(), star.begin() + starSize + 20);
    size = starSize + 20;
    const int r = ExamineMultipleSamples(cut.data(), size, ref.fix, ref.custom, priv, ref.included);
    // Ten points of a vee may or may not be enough to be recognised, so either result is accepted.
    // What counts is that the reading stops with the vector.
    EXPECT_TRUE(r == -1 || r == 7) << r;
    size = starSize + 2;
    EXPECT_EQ(ExamineMultipleSamples(star.data(), size, ref.fix, ref.custom, priv, ref.included),
              -1);
    size = static_cast<int>(star.size());
    EXPECT_EQ(ExamineMultipleSamples(star.data(), size, ref.fix, ref.custom, priv, ref.included),
              7);
}

// Feeds the model training directly, past the acceptance test and the stroke trainers. The lists
// have the converted form: points and sample ends, no stroke ends.
class HMMTraining : public Training {
  protected:
    int TrainFloats(const std::vector<Pts>& samples, HMMParamSet& hmm) {
        std::vector<int> list;
        for (const Pts& p : samples) {
            for (auto [x, y] : p) list.insert(list.end(), {x, y});
            list.insert(list.end(), {-1, -1});
        }
        std::vector<float> f(list.begin(), list.end());
        f.resize(STROKE_TRAINING_MAX_VALUES, 0.0f);
        memset(&hmm, 0, sizeof(hmm));
        // Passes the size before padding. The scaled points of all samples stay in
        // rnqmem::AllTrajs, one sample after the other, where the tests read them.
        return TrainHMMModel(f.data(), static_cast<int>(list.size()), hmm);
    }
};

TEST_F(HMMTraining, SamplesUnderFivePointsAreSkipped) {
    HMMParamSet hmm;
    EXPECT_EQ(TrainFloats({Line(0, 0, 100, 100, 4), Line(0, 0, 100, 100, 3)}, hmm),
              STROKE_TRAIN_HMM_NO_SAMPLE);
    // With no usable sample the medians are left at 1 and the centroids at the origin, not at
    // whatever was in the record.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(hmm.vectMinMedians[s], 1.0f);
    for (auto& c : hmm.vfPathCentroids) {
        EXPECT_EQ(c[0], 0.0f);
        EXPECT_EQ(c[1], 0.0f);
    }
    EXPECT_EQ(TrainFloats({Line(0, 0, 100, 100, 4), Line(0, 0, 100, 100, 5)}, hmm),
              STROKE_TRAIN_HMM_OK);
    // The 4-point sample took no place among the scaled points.
    EXPECT_EQ(rnqmem::AllTrajs[0], 0.0f);
    // Index 8 is the x of the fifth point, the right end of the line, scaled to 1. Had the 4-point
    // sample been stored first, the next sample's left end, 0, would be here.
    EXPECT_EQ(rnqmem::AllTrajs[8], 1.0f);
}

TEST_F(HMMTraining, TheFirstSampleSeedsTheCentroidsEveryOtherPoint) {
    // 24 points, each twice: centroids on points 0, 2, .. 22 have nothing
    // to move to.
    Pts p;
    // A grid of 4 by 3 distinct places, each taken by two points in a row. A centroid set on every
    // other point has its own place, and the mean of two equal points is that place.
    for (int i = 0; i < 12; ++i) {
        const int x = 100 + 40 * (i % 4), y = 100 + 60 * (i / 4);
        p.emplace_back(x, y);
        p.emplace_back(x, y);
    }
    HMMParamSet hmm;
    ASSERT_EQ(TrainFloats({p}, hmm), STROKE_TRAIN_HMM_OK);
    for (int i = 0; i < 12; ++i) {
        // Centroid i starts on point 2 * i, whose x is at index 4 * i.
        EXPECT_FLOAT_EQ(hmm.vfPathCentroids[i][0], rnqmem::AllTrajs[4 * i]) << i;
        EXPECT_FLOAT_EQ(hmm.vfPathCentroids[i][1], rnqmem::AllTrajs[4 * i + 1]) << i;
    }
    EXPECT_NE(hmm.vfPathCentroids[0][0], hmm.vfPathCentroids[1][0]);
}

TEST_F(HMMTraining, ALongSampleIsCutAt197PointsAndTheRestReadOn) {
    Pts p = Line(0, 0, 990, 0, 198);
    // A far outlier: if it were used, it would change the scale of the whole first part and the
    // comparison would fail at once.
    p[197] = {5000, 5000};  // the 198th point is not used
    const Pts rest = Line(0, 0, 100, 520, 52);
    p.insert(p.end(), rest.begin(), rest.end());
    HMMParamSet hmm;
    ASSERT_EQ(TrainFloats({p}, hmm), STROKE_TRAIN_HMM_OK);
    std::vector<float> first;
    for (int i = 0; i < 197; ++i)
        first.insert(first.end(), {static_cast<float>(p[static_cast<size_t>(i)].first),
                                   static_cast<float>(p[static_cast<size_t>(i)].second)});
    std::vector<float> second;
    for (auto [x, y] : rest)
        second.insert(second.end(), {static_cast<float>(x), static_cast<float>(y)});
    float avg;
    // The two parts are scaled separately, as two samples, so the second again covers the full
    // range by itself.
    ReloscaleFullScaling(first.data(), 197, &avg);
    ReloscaleFullScaling(second.data(), 52, &avg);
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(rnqmem::AllTrajs[i], first[i]) << i;
    for (size_t i = 0; i < second.size(); ++i)
        ASSERT_EQ(rnqmem::AllTrajs[first.size() + i], second[i]) << i;
}

TEST_F(HMMTraining, TheLongestObservationStringStaysInsideItsTables) {
    // 197 points back and forth between two far corners: no repeat to drop.
    Pts zigzag;
    // 198 points, of which 197 are used. Neighbours always differ, so dropping repeats can't
    // shorten the string.
    for (int i = 0; i < 198; ++i) zigzag.emplace_back(i % 2 ? 1000 : 0, i % 2 ? 1000 : 0);
    HMMParamSet hmm;
    float lik = 0.0f;
    std::vector<int> list;
    for (auto [x, y] : zigzag) list.insert(list.end(), {x, y});
    list.insert(list.end(), {-1, -1});
    std::vector<float> f(list.begin(), list.end());
    f.resize(STROKE_TRAINING_MAX_VALUES, 0.0f);
    srand(4);
    EXPECT_EQ(TrainHMMModel(f.data(), static_cast<int>(list.size()), hmm, &lik),
              STROKE_TRAIN_HMM_OK);
    EXPECT_LT(lik, 0.0f);
    // Two characters share the whole model.
    for (int k = 0; k < 4; ++k) {
        int seen = 0;
        double mass = 0.0;
        for (int c = 0; c < 64; ++c)
            if (hmm.mSObsMat[c][k] > 1e-9) ++seen, mass += hmm.mSObsMat[c][k];
        EXPECT_EQ(seen, 2) << k;
        EXPECT_NEAR(mass, 1.0, 1e-9) << k;
    }
    // Checks the heap afterwards, since a table overrun by the longest string might not change any
    // result.
    EXPECT_EQ(MM_Heap_CheckCorruption(), 0);
}

TEST_F(HMMTraining, AListCutInsideASampleEndsThatSampleThere) {
    const Pts p = Line(10, 20, 500, 400, 30);
    std::vector<float> f;
    for (auto [x, y] : p) f.insert(f.end(), {static_cast<float>(x), static_cast<float>(y)});
    HMMParamSet hmm;
    // The vector is not padded and has no sample end, so the size alone stops the reading. All 30
    // points must be used.
    EXPECT_EQ(TrainHMMModel(f.data(), static_cast<int>(f.size()), hmm), STROKE_TRAIN_HMM_OK);
    std::vector<float> want(f);
    float avg;
    ReloscaleFullScaling(want.data(), 30, &avg);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rnqmem::AllTrajs[i], want[i]) << i;
}

TEST_F(HMMTraining, FiveLongSamplesAllReachTheScaledPoints) {
    std::vector<Pts> five;
    // Each line differs, so the points of the fifth sample can't be confused with those of
    // another.
    for (int i = 0; i < 5; ++i) five.push_back(Line(10 * i, 0, 600, 300 + 50 * i, 197));
    HMMParamSet hmm;
    ASSERT_EQ(TrainFloats(five, hmm), STROKE_TRAIN_HMM_OK);
    std::vector<float> last;
    for (auto [x, y] : five[4])
        last.insert(last.end(), {static_cast<float>(x), static_cast<float>(y)});
    float avg;
    ReloscaleFullScaling(last.data(), 197, &avg);
    // 197 points are 394 values, so the fifth sample begins at 4 * 394 = 1576 and ends at 1970.
    for (size_t i = 0; i < last.size(); ++i) ASSERT_EQ(rnqmem::AllTrajs[4 * 394 + i], last[i]) << i;
}

TEST_F(HMMTraining, SixSamplesAllPlaceTheirPointsAndTheSixthStringReplacesTheFifth) {
    std::vector<Pts> six;
    for (int i = 0; i < 5; ++i) six.push_back(Line(0, 0, 300, 300, 20));
    HMMParamSet a, b;
    srand(2);
    ASSERT_EQ(TrainFloats(six, a), STROKE_TRAIN_HMM_OK);
    six.push_back(Line(0, 300, 300, 0, 20));
    // The same seed as for the first run, so any difference between the two models comes from the
    // added sample.
    srand(2);
    ASSERT_EQ(TrainFloats(six, b), STROKE_TRAIN_HMM_OK);
    // The sixth sample's points reach the centroids, its string the model.
    EXPECT_NE(memcmp(a.vfPathCentroids, b.vfPathCentroids, sizeof(a.vfPathCentroids)), 0);
    EXPECT_NE(memcmp(a.mSObsMat, b.mSObsMat, sizeof(a.mSObsMat)), 0);
    // Five samples of 20 points come before it, so its first point is at value 200. The point (0,
    // 300) is the left edge and the largest y, hence 0 and 1.
    EXPECT_EQ(rnqmem::AllTrajs[2 * 100], 0.0f);  // its first point, scaled
    EXPECT_EQ(rnqmem::AllTrajs[2 * 100 + 1], 1.0f);
}

TEST_F(Training, TheWritersConvertAndCopyWhatTheyShould) {
    Manager& mgr = heap->manager_instance;
    HMMParamSet hmm;
    memset(&hmm, 0, sizeof(hmm));
    hmm.vPrior[0] = 0.1;
    hmm.mTransMat[2][3] = 1.0 / 3.0;
    hmm.mSObsMat[63][3] = 0.7;
    hmm.vectMinMedians[1] = 0.123456789f;
    hmm.vfPathCentroids[11][1] = 0.987654321f;
    // Uses a slot index from 0 to 4 here, not the slot number from 1 to 5 of the training call.
    // Writing a model also marks the slot as defined.
    mgr.SetHMMModel(4, &hmm);
    const HMMParamSetFLOAT& h = buf.vTrainedHMMModel[4];
    EXPECT_EQ(h.vPrior[0], 0.1f);
    EXPECT_EQ(h.mTransMat[2][3], static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(h.mSObsMat[63][3], 0.7f);
    EXPECT_EQ(h.vectMinMedians[1], 0.123456789f);
    EXPECT_EQ(h.vfPathCentroids[11][1], 0.987654321f);
    EXPECT_EQ(buf.vDefinedSymbols[4], 1);

    CustGestVarContainer three;
    memset(&three, 0, sizeof(three));
    three.nNumStrokes = 3;
    three.fTotalTrajLength = 2.5f;
    // Fills all 15 entries although only three strokes are declared, so copying too many would
    // show in the slot.
    for (int k = 0; k < 15; ++k) {
        three.aTrainedStrokeAngles[k] = static_cast<float>(10 + k);
        three.aTrainedTrajLength[k] = static_cast<float>(k) / 10.0f;
        three.aTrainedRelPos[k] = {1, -1};
        three.aTrainedStrokeSeq[k] = {HIGHER, LOWER};
    }
    mgr.SetARCModel(1, three);
    // A reference, so the checks after the second write look at the same slot.
    const CustGestVarContainer& slot = buf.vTrainedRnqModel[1];
    EXPECT_EQ(slot.GestID, 1);
    EXPECT_EQ(slot.nNumStrokes, 3);
    EXPECT_EQ(slot.aTrainedStrokeAngles[2], 12.0f);
    EXPECT_EQ(slot.aTrainedStrokeAngles[3], 0.0f);  // beyond the strokes: kept
    EXPECT_EQ(slot.aTrainedRelPos[2].XRelPos, 1);
    EXPECT_EQ(slot.aTrainedStrokeSeq[2].YRelPos, LOWER);
    CustGestVarContainer one;
    memset(&one, 0, sizeof(one));
    one.nNumStrokes = 1;
    one.fTotalTrajLength = 1.5f;
    one.aTrainedTrajLength[0] = 1.5f;
    mgr.SetARCModel(1, one);
    EXPECT_EQ(slot.nNumStrokes, 1);
    EXPECT_EQ(slot.aTrainedTrajLength[0], 1.5f);
    // A one-stroke model replaces the stroke count, the total and the first length. The second
    // length, the angle and the junction are still those of the three-stroke model written before,
    // although they are 0 in the new one.
    EXPECT_EQ(slot.aTrainedTrajLength[1], 0.1f);
    EXPECT_EQ(slot.aTrainedStrokeAngles[0], 10.0f);
    EXPECT_EQ(slot.aTrainedRelPos[0].XRelPos, 1);

    // A slot out of range is never written.
    const TrainedModelType before = buf;
    // The slots end at index 4, so 5 is just past them; -1 tests the other side.
    mgr.SetHMMModel(5, &hmm);
    mgr.SetARCModel(-1, one);
    EXPECT_EQ(memcmp(&before, &buf, sizeof(buf)), 0);
    for (int s = 0; s < 5; ++s) buf.vDefinedSymbols[s] = 1;
    mgr.ResetAllModels(true);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(buf.vDefinedSymbols[s], 0);
}

}  // namespace
