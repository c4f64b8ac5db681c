// Recognition of the built-in symbols over held-out drawings (seeds, slant,
// speed, size and sampling the generator did not use), the rejection of
// shapes no model stands for, and the time of one classification with
// every built-in model and every user slot defined.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <math.h>

#include <algorithm>
#include <vector>

#include "auecfg/auecfg.h"
#include "new_count.h"
#include "osal/mm_memory.h"
#include "rnqmem.h"
#include "stroke_detector.h"
#include "stroke_model_gen.h"
#include "stroke_models.h"
#include "user_slots.h"
#include "stroke_scoring.h"
#include "stroke_structure.h"
#include "stroke_training.h"
#include "stroke_user_symbols.h"

namespace {

// Measures how well strokes are told apart and what a classification and a training cost.
// Drawings, read from the feed data or generated from fixed seeds, are classified and the
// resulting engine indices are tallied into percentage tables; when a drawing is missed, the
// detector's steps are replayed to name the check that stopped it. The same is done for user
// symbols, which are first trained into slots and then drawn again. Detection, training and replay
// all reach the user models through the one manager in the shared heap, so a function that needs
// slots points the manager at its own static buffer first and clears the pointer when it is done.
// The tables run before the timed benchmarks, and the heap must exist before either.
constexpr int kHeldOut = 1000;

// Held out: wider slant, rotation and aspect, other sizes, the feed's
// coarser sampling of slow and fast strokes.
stroke_gen::Style HeldOutStyle() {
    // Fields not set here keep the defaults of Style, the style the user symbols are trained with
    // in the independent-drawings table.
    stroke_gen::Style s;
    s.slant = 0.25;
    s.rotation = 0.12;
    s.aspect = 0.3;
    s.sizeMin = 150.0;
    s.sizeMax = 800.0;
    s.pointsMin = 22;
    s.pointsMax = 120;
    s.jitter = 2.5;
    return s;
}

// The symbols a detection can report, in table order, and the column of
// an engine index (the last column: rejected).
constexpr int kSymbols = 8;
// The position of a name is its column number, so this order must match the values Column returns:
// circle is 6 and W is 7.
constexpr const char* kSymbolNames[kSymbols] = {"C", "E", "M", "S", "Z", "V", "circle", "W"};
// Rejections take column 8 and everything unexpected column 9, which is why the rows hold kSymbols
// + 2 counters.
constexpr int kRejected = kSymbols;
constexpr int kOtherColumn = kSymbols + 1;  // a user slot or anything unexpected

// Turns a detection result into a table column. Engine indices 3 and 4 share column 2, so either
// form of M counts as M. Indices outside 1 to 9, such as those of user slots, fall into the last
// column instead of running past the counters.
int Column(int engineIndex) {
    if (engineIndex == -1) return kRejected;
    switch (engineIndex) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 3:
        case 4:
            return 2;
        case 5:
            return 3;
        case 6:
            return 4;
        case 7:
            return 5;
        case 8:
            return 6;
        case 9:
            return 7;
        default:
            return kOtherColumn;
    }
}

// Goes from a model's table index by way of its engine index to the column. Models of one symbol
// share a column, so a drawing recognised through a sibling model still counts as correct.
int ColumnOfModel(int m) {
    return Column(stroke_gen::EngineIndexOf(m));
}

// Tally of the results for one kind of drawing. Add raises n and exactly one counter, so the
// shares of a row add up to 100.
struct Row {
    long n = 0;
    long got[kSymbols + 2] = {};
    void Add(int engineIndex) {
        ++n;
        ++got[Column(engineIndex)];
    }
    // Percentage of the row's drawings in column c: 3 of 8 gives 37.5. An empty row gives 0 rather
    // than dividing by zero.
    double Share(int c) const {
        return n > 0 ? 100.0 * static_cast<double>(got[c]) / static_cast<double>(n) : 0.0;
    }
};

// A drawing as the feed delivers it at another size and place on the
// screen: whole pixels again.
stroke_gen::Stroke Placed(const stroke_gen::Stroke& s, stroke_gen::Rng& rng) {
    // The factor runs from 0.5 to 1.75. With factor 1.5 and offset 60, x = 100 becomes 210. A call
    // takes three numbers from rng, so adding or leaving out a call moves the placement of the
    // drawings after it.
    const double size = rng.Uniform(200.0, 700.0) / 400.0;
    const double ox = rng.Uniform(50.0, 300.0), oy = rng.Uniform(300.0, 1500.0);
    stroke_gen::Stroke out;
    for (auto [x, y] : s)
        out.emplace_back(static_cast<int16_t>(lround(ox + size * x)),
                         static_cast<int16_t>(lround(oy + size * y)));
    return out;
}

// The field widths match those of PrintRow; change them together or the columns no longer line up.
void PrintHeader(const char* what) {
    printf("\n%s\n%-16s %5s", what, "drawn", "n");
    for (const char* name : kSymbolNames) printf(" %6s", name);
    printf(" %6s %6s\n", "reject", "user");
}

// Prints ten shares: the eight symbols, then rejected, then user or unexpected.
void PrintRow(const char* name, const Row& r) {
    printf("%-16s %5ld", name, r.n);
    for (int c = 0; c < kSymbols + 2; ++c) printf(" %6.1f", r.Share(c));
    printf("\n");
}

// The worst figures of a table of symbol rows against the targets.
struct Summary {
    // Both start at their best possible value, so the first row with drawings replaces them if it
    // is worse.
    double worstSelf = 100.0, worstConfusion = 0.0;
    // A row without drawings is skipped, since its share of 0 would otherwise pass for the worst
    // symbol. The confusion loop stops before the rejected and user columns: a refused drawing
    // lowers the self share but is no confusion.
    void Add(const Row& r, int self) {
        if (r.n == 0) return;
        worstSelf = std::min(worstSelf, r.Share(self));
        for (int c = 0; c < kSymbols; ++c)
            if (c != self) worstConfusion = std::max(worstConfusion, r.Share(c));
    }
};

// A row per symbol and one per model, and the symbols' summary.
Summary PrintSymbolAndModelRows(const Row* bySymbol, const Row* byModel) {
    // The summary takes in the symbol rows alone. Model rows are printed for detail, and their own
    // columns are not judged.
    Summary sum;
    for (int c = 0; c < kSymbols; ++c) {
        PrintRow(kSymbolNames[c], bySymbol[c]);
        sum.Add(bySymbol[c], c);
    }
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        char name[32];
        snprintf(name, sizeof(name), "  model %d", m);
        PrintRow(name, byModel[m]);
    }
    return sum;
}

// Classifies the feed's drawings of one group of writers, each at a random size and place, and
// prints them by symbol, model and letter. The two groups use different placement seeds, so each
// table repeats from run to run whether or not the other is printed.
void RealTable(const std::vector<stroke_gen::Drawn>& data, bool heldOut) {
    stroke_gen::Reference ref;
    stroke_gen::Rng rng(heldOut ? 4801 : 4802);
    Row byModel[STROKE_BUILTIN_MODELS], bySymbol[kSymbols], others, byLabel[128];
    for (const stroke_gen::Drawn& d : data) {
        if (stroke_gen::HeldOutWriter(d.writer) != heldOut) continue;
        const int m = stroke_gen::ModelOf(d);
        const int r = stroke_gen::Classify(Placed(d.points, rng), ref);
        // The mask keeps the index inside the 128 entries whatever the label byte holds.
        byLabel[static_cast<unsigned char>(d.label) & 127].Add(r);
        // A drawing that no model stands for counts among the non-symbols, where a rejection is
        // the right answer. It must leave the loop here, because m is used as an array index
        // below.
        if (m < 0) {
            others.Add(r);
            continue;
        }
        byModel[m].Add(r);
        bySymbol[ColumnOfModel(m)].Add(r);
        // The mirrored copy is placed anew and its model looked up again, so it counts for the
        // model it now resembles. It stays out of byLabel, so the letter rows hold the drawings as
        // they were made.
        if (stroke_gen::Mirrorable(d.label)) {
            const stroke_gen::Drawn mirrored = stroke_gen::Mirrored(d);
            const int mm = stroke_gen::ModelOf(mirrored);
            const int rm = stroke_gen::Classify(Placed(mirrored.points, rng), ref);
            byModel[mm].Add(rm);
            bySymbol[ColumnOfModel(mm)].Add(rm);
        }
    }
    char title[160];
    snprintf(title, sizeof(title),
             "Real drawings of the %s writers (share in %%; V, W and circles also mirrored)",
             heldOut ? "held-out" : "estimation");
    PrintHeader(title);
    const Summary sum = PrintSymbolAndModelRows(bySymbol, byModel);
    for (const char* l = "CcEemMSsZzVvOoWw"; *l != 0; ++l) {
        char name[32];
        snprintf(name, sizeof(name), "  letter %c", *l);
        PrintRow(name, byLabel[static_cast<unsigned char>(*l)]);
    }
    PrintRow("non-symbols", others);
    long zeroN = 0, zeroRejected = 0;
    for (int c = 0; c < 128; ++c) {
        // Testing c against 0x20 first also keeps 0 away from strchr, which would find the
        // string's terminator and treat it as a listed letter.
        if (c >= 0x20 && strchr("CcEemMSsZzVvOoWw", c) == nullptr && byLabel[c].n > 0) {
            char name[32];
            snprintf(name, sizeof(name), "  other %c", c);
            PrintRow(name, byLabel[c]);
        }
    }
    // Takes the digit 0 out of the non-symbol figure. This holds as long as drawings labelled 0
    // have no model and so were counted in others. With 200 non-symbols of which 150 are rejected,
    // among them 20 zeros with 2 rejected, the figure goes from 75 % to 148 of 180, or 82.2 %.
    zeroN = byLabel[static_cast<unsigned char>('0')].n;
    zeroRejected = byLabel[static_cast<unsigned char>('0')].got[kRejected];
    const long n = others.n - zeroN, rejected = others.got[kRejected] - zeroRejected;
    printf(
        "worst self %.1f %%, worst confusion %.1f %%, non-symbols rejected %.1f %% "
        "(%.1f %% without the digit 0, drawn as a circle)\n",
        sum.worstSelf, sum.worstConfusion, others.Share(kRejected),
        n > 0 ? 100.0 * static_cast<double>(rejected) / static_cast<double>(n) : 0.0);
}

// Draws kHeldOut strokes for each model and for each foreign shape and tallies them like the real
// ones. These drawings are classified where the generator puts them, without Placed.
void SyntheticTable() {
    stroke_gen::Reference ref;
    const stroke_gen::Style style = HeldOutStyle();
    PrintHeader("Held-out synthetic drawings (share in %)");
    Row bySymbol[kSymbols];
    Row byModel[STROKE_BUILTIN_MODELS];
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        // Each model has a generator of its own, so a change to one model's drawing code leaves
        // the drawings of the others as they were.
        stroke_gen::Rng rng(900000 + static_cast<uint64_t>(m));
        for (int i = 0; i < kHeldOut; ++i) {
            const int r = stroke_gen::Classify(stroke_gen::DrawSymbol(m, rng, style), ref);
            byModel[m].Add(r);
            bySymbol[ColumnOfModel(m)].Add(r);
        }
    }
    const Summary sum = PrintSymbolAndModelRows(bySymbol, byModel);
    // Gathers the foreign shapes of all kinds for the closing rejection figure, while r is started
    // afresh for each kind.
    Row all;
    for (int k = 0; k < stroke_gen::kOtherKinds; ++k) {
        stroke_gen::Rng rng(950000 + static_cast<uint64_t>(k));
        Row r;
        for (int i = 0; i < kHeldOut; ++i) {
            const int e = stroke_gen::Classify(stroke_gen::DrawOther(k, rng, style), ref);
            r.Add(e);
            all.Add(e);
        }
        char name[32];
        snprintf(name, sizeof(name), "  other %s", stroke_gen::OtherName(k));
        PrintRow(name, r);
    }
    printf("worst self %.1f %%, worst confusion %.1f %%, non-symbols rejected %.1f %%\n",
           sum.worstSelf, sum.worstConfusion, all.Share(kRejected));
}

// Why a drawing of model m is not found as itself, the detector's built-in
// pass step by step: 0 found, 1 its own model's medians fall short, 2 another
// model wins the scoring, 3 the winner fails the length check, 4 the winner
// fails its shape rule.
enum Why { kFound, kMedians, kBeaten, kLength, kShape, kWhys };
// In the order of Why, whose values index this array.
constexpr const char* kWhyNames[kWhys] = {"found", "medians", "beaten", "length", "shape"};

// Replays the built-in pass for one drawing and returns the first reason it is not found as
// itself. The two array references are running totals owned by the caller: shortStates gains one
// for each state of the drawing's own model that stays below its minimum median, and beatenBy one
// for the model that won instead.
Why Explain(const stroke_gen::Stroke& s, int model, const stroke_gen::Reference& ref,
            int (&shortStates)[4], int (&beatenBy)[STROKE_BUILTIN_MODELS]) {
    // One detector is reused between calls, so it is initialised again each time with every symbol
    // included.
    static GestureDetectorTrajectory det;
    int err = 0;
    uint8_t flags[STROKE_INCLUDED_FLAGS];
    memset(flags, 1, sizeof(flags));
    det.init(err, 0, flags);
    // At most 199 points are taken. They are stored twice: scaling works on the detector's copy,
    // while raw keeps screen coordinates for the length check.
    const int P = std::min(static_cast<int>(s.size()), 199);
    std::vector<int16_t> raw;
    for (int i = 0; i < P; ++i) {
        det.m_vectCurrentTraj[2 * i] = s[static_cast<size_t>(i)].first;
        det.m_vectCurrentTraj[2 * i + 1] = s[static_cast<size_t>(i)].second;
        raw.push_back(s[static_cast<size_t>(i)].first);
        raw.push_back(s[static_cast<size_t>(i)].second);
    }
    float avg = 0.0f;
    int nOut = 0;
    ReloscaleFullScaling(det.m_vectCurrentTraj, P, &avg);
    MapTrajectoryOverCodeVectors(det.m_vectCurrentTraj, P, &g_CodeVectors[0][0],
                                 AUE_STROKE_ALPHABET_SIZE, det.HMMAlphabet,
                                 det.DetectGesture_vExtractedSeq, det.XSeq);
    RemoveConsecRepeats(det.XSeq, P, det.m_Out_seq, nOut);
    // Low enough that an ordinary log likelihood beats it, so the first model to pass the median
    // test takes the lead.
    float bestLik = -1e10f;
    int bestStates = -1, best = -1;
    bool ownShort = false;
    for (int i = 0; i < STROKE_BUILTIN_MODELS; ++i) {
        float med[4] = {};
        const float L = ViterbiMedianFLOAT(det.m_Out_seq, nOut, i, det.HMMAlphabet,
                                           &det.ViterbiWorkingMemory, med, nullptr);
        // K counts the states, out of 4, whose median reaches the model's minimum. Shortfalls are
        // noted for the drawing's own model and for no other.
        int K = 0;
        for (int j = 0; j < 4; ++j) {
            if (med[j] >= g_MediansMatrix[i][j])
                ++K;
            else if (i == model)
                ++shortStates[j];
        }
        const int M =
            CheckPath(det.m_vectCurrentTraj, P, &g_PathMatrix[i][0][0], 12, ref.fix.vDistMax[i]);
        // vFlexibilityVar is the number of states that may fall short: with 1, a model needs K of
        // at least 3. A model below that cannot win however high its likelihood.
        if (K < 4 - ref.fix.vFlexibilityVar[i]) {
            if (i == model) ownShort = true;
            continue;
        }
        // There are two ways to take the lead: a higher likelihood, whatever the path says, or
        // more good states than the leader along with enough path centroids. The second way can
        // lower the bar. If the leader has L = -80 and K = 3, a model with L = -95, K = 4 and
        // enough centroids replaces it, and later models then need to beat only -95. The result
        // therefore depends on the order of the models.
        if (L > bestLik || (K > bestStates && M >= 12 - ref.fix.vPathThresh[i])) {
            bestLik = L, bestStates = K, best = i;
        }
    }
    // The own model's medians are reported first, even if another model went on to win, because a
    // model dropped there never reached the comparison.
    if (ownShort) return kMedians;
    // Symbols are compared, not models, so a win by a sibling model of the same symbol passes on
    // to the next checks.
    if (ColumnOfModel(best) != ColumnOfModel(model)) {
        if (best >= 0) ++beatenBy[best];
        return kBeaten;
    }
    // From here on the winner is checked, which may be a sibling of model. Its engine index is
    // passed as best + 1, and the zeroed custom model only fills the parameter.
    ARCCriteriaSet arc;
    memset(&arc, 0, sizeof(arc));
    arc.nFixSetPercentAcceptTotalTrajLength =
        ref.fix.sCGSettings.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH;
    CustGestVarContainer unused;
    memset(&unused, 0, sizeof(unused));
    if (!EvaluateSingleStrokeTrajectory(raw.data(), 2 * P, best + 1, STROKE_BUILTIN_MODELS,
                                        g_vfFixSetTrjLens, unused, arc))
        return kLength;
    // The shape rule is consulted only while the likelihood window is switched on, and -1 is its
    // refusal.
    if (ref.fix.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW > 0 &&
        det.EvalHeuristicaly(best, nullptr, P) == -1)
        return kShape;
    return kFound;
}

// Sums up Explain over the held-out drawings that have a model. The placement seed is not the one
// RealTable uses, so the counts describe the same drawings at other sizes and places and need not
// match that table exactly.
void WhyTable(const std::vector<stroke_gen::Drawn>& data) {
    stroke_gen::Reference ref;
    stroke_gen::Rng rng(4803);
    long why[STROKE_BUILTIN_MODELS][kWhys] = {};
    int shortStates[STROKE_BUILTIN_MODELS][4] = {};
    int beatenBy[STROKE_BUILTIN_MODELS][STROKE_BUILTIN_MODELS] = {};
    for (const stroke_gen::Drawn& d : data) {
        if (!stroke_gen::HeldOutWriter(d.writer)) continue;
        const int m = stroke_gen::ModelOf(d);
        if (m < 0) continue;
        ++why[m][Explain(Placed(d.points, rng), m, ref, shortStates[m], beatenBy[m])];
    }
    printf("\nWhy held-out drawings are missed (count; own states short; beaten by)\n");
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        printf("model %2d:", m);
        for (int w = 0; w < kWhys; ++w) printf(" %s %ld", kWhyNames[w], why[m][w]);
        printf(" | short");
        for (int j = 0; j < 4; ++j) printf(" %d", shortStates[m][j]);
        printf(" | by");
        // A pair such as 3:7 says that model 3 won over this model's drawings seven times.
        for (int k = 0; k < STROKE_BUILTIN_MODELS; ++k)
            if (beatenBy[m][k] > 0) printf(" %d:%d", k, beatenBy[m][k]);
        printf("\n");
    }
    // Each model's clean template goes through the same steps. Its counters are local, so they
    // show the shortfalls of this one stroke and not the totals above.
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        int sh[4] = {}, by[STROKE_BUILTIN_MODELS] = {};
        const Why w = Explain(stroke_gen::Template(m, 50, 400, 100, 100), m, ref, sh, by);
        printf("template %2d: %s short %d %d %d %d\n", m, kWhyNames[w], sh[0], sh[1], sh[2], sh[3]);
    }
}

// One sum over every bit the scoring gives back (likelihoods and medians of
// every model for every drawing) and every detection result: a change for
// speed must leave it as it was.
void ScoringChecksum(const std::vector<stroke_gen::Drawn>& data) {
    // The detector is initialised once, before the loop. Each drawing then overwrites the first P
    // points and sets nOut anew.
    static GestureDetectorTrajectory det;
    int err = 0;
    uint8_t flags[STROKE_INCLUDED_FLAGS];
    memset(flags, 1, sizeof(flags));
    det.init(err, 0, flags);
    stroke_gen::Reference ref;
    uint64_t sum = 1469598103934665603ull;
    // Each value is folded in by xor followed by a multiplication that wraps at 64 bits. Order
    // matters: the same results in another sequence of drawings or models give another sum.
    auto fold = [&sum](uint32_t v) { sum = (sum ^ v) * 1099511628211ull; };
    for (const stroke_gen::Drawn& d : data) {
        const int P = std::min(static_cast<int>(d.points.size()), 199);
        for (int i = 0; i < P; ++i) {
            det.m_vectCurrentTraj[2 * i] = d.points[static_cast<size_t>(i)].first;
            det.m_vectCurrentTraj[2 * i + 1] = d.points[static_cast<size_t>(i)].second;
        }
        float avg = 0.0f;
        int nOut = 0;
        ReloscaleFullScaling(det.m_vectCurrentTraj, P, &avg);
        MapTrajectoryOverCodeVectors(det.m_vectCurrentTraj, P, &g_CodeVectors[0][0],
                                     AUE_STROKE_ALPHABET_SIZE, det.HMMAlphabet,
                                     det.DetectGesture_vExtractedSeq, det.XSeq);
        RemoveConsecRepeats(det.XSeq, P, det.m_Out_seq, nOut);
        // Starts at -1 to cover the user-model path as well, which reads its tables from user and
        // not from the built-in arrays. For m of 0 and above user is all zero.
        for (int m = -1; m < STROKE_BUILTIN_MODELS; ++m) {
            float med[4] = {};
            HMMParamSetFLOAT user;
            memset(&user, 0, sizeof(user));
            if (m < 0) {
                // A user model of another shape: model 4's tables.
                memcpy(user.vPrior, g_PriorVectors[4], sizeof(user.vPrior));
                memcpy(user.mTransMat, g_TransmatMatrix[4], sizeof(user.mTransMat));
                memcpy(user.mSObsMat, g_ObsmatMatrix[4], sizeof(user.mSObsMat));
            }
            const float L = ViterbiMedianFLOAT(det.m_Out_seq, nOut, m, det.HMMAlphabet,
                                               &det.ViterbiWorkingMemory, med, &user);
            // The float's bit pattern is folded rather than a rounded value, so a difference in
            // the last bit already changes the sum. memcpy reads the bits without breaking the
            // aliasing rules.
            uint32_t bits;
            memcpy(&bits, &L, sizeof(bits));
            fold(bits);
            for (float v : med) {
                memcpy(&bits, &v, sizeof(bits));
                fold(bits);
            }
        }
        // The full detection result is added too, so a change in the checks after the scoring
        // shows even when likelihoods and medians stay the same.
        fold(static_cast<uint32_t>(stroke_gen::Classify(d.points, ref)));
    }
    printf("scoring checksum %016llx over %zu drawings\n", static_cast<unsigned long long>(sum),
           data.size());
}

// Loads the feed data once for the tables that need it. If it cannot be read, the function returns
// before the synthetic table as well. STROKE_BENCH_WHY adds the table of reasons, which replays
// each held-out drawing that has a model.
void RecognitionTable() {
    std::vector<stroke_gen::Drawn> data;
    if (!stroke_gen::LoadDrawn(STROKE_FEED_DATA, data)) {
        printf("cannot read %s\n", STROKE_FEED_DATA);
        return;
    }
    ScoringChecksum(data);
    if (getenv("STROKE_BENCH_WHY") != nullptr) WhyTable(data);
    RealTable(data, true);
    RealTable(data, false);
    SyntheticTable();
}

// One classification against every built-in model and every user slot:
// the held-out real drawings in turn (arg 0), or the clean V whose axes are
// alike, the slowest case of the stroke axis (arg 1).
void BM_ClassifyAllModels(benchmark::State& state) {
    // Static, so the storage outlives the call; the library may enter this function several times
    // while it settles on an iteration count, and each entry defines the slots again.
    static TrainedModelType buf;
    DefineUserSlots(buf);
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    stroke_gen::Reference ref;
    ref.fix.sCGSettings.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 100;
    std::vector<stroke_gen::Stroke> strokes;
    // The drawings are loaded before the timed loop, so reading the file costs neither time nor
    // allocations in the result.
    if (state.range(0) == 0) {
        std::vector<stroke_gen::Drawn> data;
        if (stroke_gen::LoadDrawn(STROKE_FEED_DATA, data))
            for (const stroke_gen::Drawn& d : data)
                if (stroke_gen::HeldOutWriter(d.writer)) strokes.push_back(d.points);
    } else {
        strokes.push_back(stroke_gen::Template(6, 60, 400, 100, 100));
    }
    if (strokes.empty()) {
        state.SkipWithError("no drawings");
        return;
    }
    // Walks through the strokes and wraps: with three of them the order is 0, 1, 2, 0. Successive
    // iterations can therefore cost different amounts, and the reported time is their mean.
    size_t next = 0;
    const long before = bench_new_count();
    for (auto _ : state) {
        benchmark::DoNotOptimize(stroke_gen::Classify(strokes[next], ref));
        next = next + 1 < strokes.size() ? next + 1 : 0;
    }
    // kAvgIterations divides the total by the number of iterations, which gives allocations per
    // classification.
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(bench_new_count() - before), benchmark::Counter::kAvgIterations);
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
}
BENCHMARK(BM_ClassifyAllModels)->Arg(0)->Arg(1);

}  // namespace

// User symbols: people who each train the four user shapes from three
// drawings into slots of their own, then draw them again; beside them the
// built-in symbols and the shapes no model stands for, which must not be
// taken for a user symbol.
namespace {

// Given to srand before training, so that whatever a training takes from rand() repeats from run
// to run.
constexpr unsigned kTrainingSeed = 49;
// People whose figures choose the criteria, and people held out to report
// on: seeds of their hands and of the generator state of their trainings.
constexpr uint64_t kTuningPeople = 500000;
// Person p gets the seed base + p. The bases lie 100000 apart, so the 60 tuning people and the 100
// held-out ones share no seed.
constexpr uint64_t kHeldOutPeople = 600000;

// The acceptance test of training sees the built-in symbols the front end
// lets a new symbol clash with.
constexpr unsigned char kTrainingIncluded[STROKE_INCLUDED_FLAGS] = {1, 1, 1, 1, 1, 1, 0, 1, 1};

// The user criteria of the reference configuration, or a variant of them.
struct UserConfig {
    // A default-constructed UserConfig is the reference configuration. The sweep starts from a
    // fresh one for each value and changes only the criterion under test.
    float distMax = auecfg::user::kDistMax;
    int pathThresh = auecfg::user::kPathThresh;
    int flexibility = auecfg::user::kFlexibility;
    float multiDistMax = auecfg::user::kMultiDistMax;
    int multiPathThresh = auecfg::user::kMultiPathThresh;
    int multiFlexibility = auecfg::user::kMultiFlexibility;
    int angleRange = auecfg::user::kAngleRange;
    int missPercent = auecfg::user::kMissPercent;
    int directionMiss = auecfg::user::kDirectionMiss;
    int lengthPercent = auecfg::user::kLengthPercent;
    // The training values below have no separate multi-stroke form: UserCriteria copies these
    // three into both the single and the multi records.
    float trainingDistMax = auecfg::user::kTrainingDistMax;
    int trainingPathThresh = auecfg::user::kTrainingPathThresh;
    int trainingFlexibility = auecfg::user::kTrainingFlexibility;
    int trainingBuiltInLength = auecfg::user::kTrainingBuiltInLengthPercent;
    int trainingMiss = auecfg::user::kTrainingMissPercent;
    int trainingDirectionMiss = auecfg::user::kTrainingDirectionMiss;
    int trainingLength = auecfg::user::kTrainingLengthPercent;
};

// The criteria as the front end hands them on: detection's and training's
// public records, and the settings block.
struct UserCriteria {
    stroke_gen::Reference ref;
    CustomSetPublicCriteriaParams training;
    explicit UserCriteria(const UserConfig& c) {
        // All slots get the same criteria, so results for different shapes do not depend on which
        // slot a shape was trained into.
        for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
            ref.custom.vCustomSingle_DistMax[s] = c.distMax;
            ref.custom.vCustomSingle_PathThresh[s] = c.pathThresh;
            ref.custom.vCustomSingle_FlexibilityVar[s] = c.flexibility;
            ref.custom.vCustomMulti_DistMax[s] = c.multiDistMax;
            ref.custom.vCustomMulti_PathThresh[s] = c.multiPathThresh;
            ref.custom.vCustomMulti_FlexibilityVar[s] = c.multiFlexibility;
            training.vCustomSingle_DistMax[s] = c.trainingDistMax;
            training.vCustomSingle_PathThresh[s] = c.trainingPathThresh;
            training.vCustomSingle_FlexibilityVar[s] = c.trainingFlexibility;
            training.vCustomMulti_DistMax[s] = c.trainingDistMax;
            training.vCustomMulti_PathThresh[s] = c.trainingPathThresh;
            training.vCustomMulti_FlexibilityVar[s] = c.trainingFlexibility;
        }
        // A reference, so the assignments below land in the settings block inside ref.fix. Names
        // ending in TRAINING apply while a new symbol is being tested, the others while a drawing
        // is being detected.
        RnqSettings& cg = ref.fix.sCGSettings;
        cg.RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE = c.angleRange;
        cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH = c.missPercent;
        cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH = c.directionMiss;
        // Taken straight from the configuration and not from UserConfig, so a sweep variant cannot
        // change this one.
        cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_ACCEPT_TOTAL_TRAJ_LENGTH =
            auecfg::user::kMultiLengthPercent;
        cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = c.lengthPercent;
        cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH_TRAINING = c.trainingBuiltInLength;
        cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH_TRAINING = c.trainingMiss;
        cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH_TRAINING =
            c.trainingDirectionMiss;
        cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION_TRAINING =
            c.trainingLength;
    }
};

// Trains one slot, counted from 0 here and from 1 in the call, hence slot + 1. The list comes by
// value because it is padded with zeros to the full buffer length; size is read before that, so
// 300 values are still announced as 300. The flags are copied because the call gets a writable
// array. Callers read -1 as accepted and another result as refused.
int TrainList(std::vector<int> list, int slot, UserCriteria& uc) {
    int size = static_cast<int>(list.size());
    list.resize(STROKE_TRAINING_MAX_VALUES, 0);
    unsigned char included[STROKE_INCLUDED_FLAGS];
    memcpy(included, kTrainingIncluded, sizeof(included));
    return RnqTrainACustomGesture(list.data(), size, slot + 1, uc.ref.fix, uc.training, included);
}

// Converts a drawing to the detector's list and runs the whole driver on it. The result is an
// engine index; from STROKE_ENGINE_INDEX_USER_FIRST on it names a user slot.
int DetectDrawing(const stroke_user::Drawing& d, stroke_gen::Reference& ref) {
    int size = 0;
    std::vector<int16_t> v = stroke_user::DetectionList(d, &size);
    return RnqEvaluateSingleInput(v.data(), size, ref.fix, ref.custom, ref.included[0]);
}

// What became of a drawing of a user shape: found, taken for something
// else, or refused by the first check that stopped its own slot, in the
// detector's order.
enum Cause {
    kUserSelf,
    kUserOther,      // another user symbol
    kUserBuiltIn,    // a built-in symbol
    kUserUntrained,  // its training was refused
    kUserStrokes,    // stroke count differs from the trained one
    kUserLength,     // single-stroke path length off the trained one
    kUserMedians,    // more states short of their minimum median than allowed
    kUserPath,       // too few path centroids visited
    kUserBarLength,  // beaten by a built-in model the length check then refused
    kUserBarShape,   // beaten by a built-in model its shape rule then refused
    kUserBarUser,    // beaten by another user slot its stroke structure then refused
    kUserStructure,  // won, then refused by the multi-stroke angle/direction check
    // The number of causes, which sizes the counters in Tally; new causes go before it.
    kCauses
};
// Column titles in the order of Cause, so an added cause needs its name at the same position.
constexpr const char* kCauseNames[kCauses] = {"self",    "user",    "builtin", "untrained",
                                              "strokes", "length",  "medians", "path",
                                              "bar-len", "bar-shp", "bar-usr", "struct"};

// The characters of a drawing's observation string, as a set of the 64.
uint64_t CharactersOf(const stroke_user::Drawing& d) {
    static GestureDetectorTrajectory det;
    int err = 0;
    uint8_t flags[STROKE_INCLUDED_FLAGS] = {};
    det.init(err, 0, flags);
    int size = 0;
    std::vector<int16_t> list = stroke_user::DetectionList(d, &size);
    int P = 0;
    // A pair with a negative x is a marker and not a point, so it is left out without counting
    // towards the limit of 199. The test on i + 1 keeps the read of y inside the list.
    for (int i = 0; i + 1 < size && P < 199; i += 2) {
        if (list[static_cast<size_t>(i)] < 0) continue;
        det.m_vectCurrentTraj[2 * P] = list[static_cast<size_t>(i)];
        det.m_vectCurrentTraj[2 * P + 1] = list[static_cast<size_t>(i) + 1];
        ++P;
    }
    float avg = 0.0f;
    ReloscaleFullScaling(det.m_vectCurrentTraj, P, &avg);
    MapTrajectoryOverCodeVectors(det.m_vectCurrentTraj, P, &g_CodeVectors[0][0],
                                 AUE_STROKE_ALPHABET_SIZE, det.HMMAlphabet,
                                 det.DetectGesture_vExtractedSeq, det.XSeq);
    // Sets one bit for each code vector the drawing uses: indices 3, 3 and 5 give bits 3 and 5,
    // the value 40. Order and repeats are lost on purpose, as callers only ask which characters
    // occur. The constant has to be 64 bits wide, because indices reach 63.
    uint64_t set = 0;
    for (int i = 0; i < P; ++i) set |= 1ull << det.DetectGesture_vExtractedSeq[i];
    return set;
}

// Detection's steps over again for one slot, once the detector said no.
Cause ExplainMiss(const stroke_user::Drawing& d, int slot, stroke_gen::Reference& ref) {
    // The detector and the stroke view are kept between calls; both are set up again below before
    // they are read.
    static GestureDetectorTrajectory det;
    static StrokesMultiTouchTrajectory view;
    int size = 0;
    std::vector<int16_t> list = stroke_user::DetectionList(d, &size);
    ConvertToMultiStrokeInterface(list.data(), size, view);
    // Dropping the markers joins the strokes into one run of coordinates. How many strokes there
    // were survives in view.nNumStrokes.
    std::vector<int16_t> coords;
    for (int i = 0; i < size; ++i)
        if (list[static_cast<size_t>(i)] != STROKE_END_MARKER &&
            list[static_cast<size_t>(i)] != STROKE_LIST_END_MARKER)
            coords.push_back(list[static_cast<size_t>(i)]);
    // The number of real values has to be taken before the buffer is padded to the detector's full
    // length.
    const int n = static_cast<int>(coords.size());
    coords.resize(STROKE_DETECTOR_MAX_VALUES, 0);
    const RnqSettings& cg = ref.fix.sCGSettings;
    // The limits are copied from the same settings block that DetectDrawing hands to the driver,
    // so a sweep variant holds for the replay as well.
    ARCCriteriaSet arc;
    memset(&arc, 0, sizeof(arc));
    arc.nFixSetPercentAcceptTotalTrajLength = cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH;
    arc.nAcceptAngleRange = cg.RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE;
    arc.nPercentMissStrokesAcceptThreshold =
        cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH;
    arc.nPercentMissingDirectionControlAcceptThreshold =
        cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH;
    arc.nSingleStrokePercentAcceptTotalTrajLength =
        cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION;
    const int strokes = view.nNumStrokes;

    int err = 0;
    det.init(err, 0, ref.included);
    det.SetSensParams(ref.fix.vPathThresh, ref.fix.vDistMax, ref.fix.vFlexibilityVar);
    // n counts values, so n / 2 is the number of points. Scaling works on the detector's copy
    // while coords stays in screen coordinates for the length checks.
    const int P = std::min(n / 2, 199);
    for (int i = 0; i < 2 * P; ++i) det.m_vectCurrentTraj[i] = coords[static_cast<size_t>(i)];
    float avg = 0.0f;
    int nOut = 0;
    ReloscaleFullScaling(det.m_vectCurrentTraj, P, &avg);
    MapTrajectoryOverCodeVectors(det.m_vectCurrentTraj, P, &g_CodeVectors[0][0],
                                 AUE_STROKE_ALPHABET_SIZE, det.HMMAlphabet,
                                 det.DetectGesture_vExtractedSeq, det.XSeq);
    RemoveConsecRepeats(det.XSeq, P, det.m_Out_seq, nOut);

    // The built-in pass and its bar.
    float bar = -1e10f;
    // The built-in models compete only for drawings of at most one stroke and with the built-in
    // engine switched on. Otherwise best stays -1 and the bar stays at its floor.
    int bestStates = -1, best = -1;
    float med[4] = {};
    if (strokes <= 1 && ref.fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN != 0) {
        for (int i = 0; i < STROKE_BUILTIN_MODELS; ++i) {
            if (ref.included[i] == 0) continue;
            const float L = ViterbiMedianFLOAT(det.m_Out_seq, nOut, i, det.HMMAlphabet,
                                               &det.ViterbiWorkingMemory, med, nullptr);
            int K = 0;
            for (int j = 0; j < 4; ++j) K += med[j] >= g_MediansMatrix[i][j];
            const int M = CheckPath(det.m_vectCurrentTraj, P, &g_PathMatrix[i][0][0], 12,
                                    ref.fix.vDistMax[i]);
            // The same rule as in Explain: too few good states exclude a model, and a lead gained
            // by states and path can lower the bar.
            if (K < 4 - ref.fix.vFlexibilityVar[i]) continue;
            if (L > bar || (K > bestStates && M >= 12 - ref.fix.vPathThresh[i]))
                bar = L, bestStates = K, best = i;
        }
    }
    CustGestVarContainer model;
    HMMParamSetFLOAT hmm;
    Manager& manager = rnqmem_get()->manager_instance;
    // Notes whether the leading built-in model passes the length check. A failure does not take
    // the bar back down, so the model can still block a user slot; the flag serves to tell the two
    // kinds of block apart further down.
    bool builtInLength = true;
    if (best >= 0) {
        memset(&model, 0, sizeof(model));
        builtInLength =
            EvaluateSingleStrokeTrajectory(coords.data(), n, best + 1, STROKE_BUILTIN_MODELS,
                                           g_vfFixSetTrjLens, model, arc) != 0;
    }
    // The user slots before this one may raise the bar.
    int barUser = -1;
    // Slots are tried in ascending order, and an undefined one is skipped. The loop ends at the
    // slot in question, so later slots have no part in the answer.
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        if (!manager.IsGestDefined(s)) continue;
        manager.GetHMMModel(s, hmm);
        manager.GetARCModel(s, model);
        // The path length counts only for single-stroke drawings; others pass this test without a
        // call.
        const bool lengthOk = strokes != 1 || EvaluateSingleStrokeTrajectory(
                                                  coords.data(), n, s + 15, STROKE_BUILTIN_MODELS,
                                                  g_vfFixSetTrjLens, model, arc) != 0;
        const bool countOk = model.nNumStrokes == strokes;
        const float L = ViterbiMedianFLOAT(det.m_Out_seq, nOut, -1, det.HMMAlphabet,
                                           &det.ViterbiWorkingMemory, med, &hmm);
        int K = 0;
        for (int j = 0; j < 4; ++j) K += med[j] >= hmm.vectMinMedians[j];
        // The drawing's own stroke count, not that of the trained model, chooses between the
        // single and multi criteria.
        const bool single = strokes == 1;
        const int flex = single ? ref.custom.vCustomSingle_FlexibilityVar[s]
                                : ref.custom.vCustomMulti_FlexibilityVar[s];
        const int path =
            single ? ref.custom.vCustomSingle_PathThresh[s] : ref.custom.vCustomMulti_PathThresh[s];
        const float dist =
            single ? ref.custom.vCustomSingle_DistMax[s] : ref.custom.vCustomMulti_DistMax[s];
        const int M = CheckPath(det.m_vectCurrentTraj, P, &hmm.vfPathCentroids[0][0], 12, dist);
        // This branch returns on every path. The tests run from length to likelihood, so a drawing
        // that fails several of them is booked under the first.
        if (s == slot) {
            if (!lengthOk) return kUserLength;
            if (!countOk) return kUserStrokes;
            if (K < 4 - flex) return kUserMedians;
            if (M < 12 - path) return kUserPath;
            // A tie loses: the slot needs a likelihood strictly above the bar.
            if (!(L > bar)) {
                // The characters the three drawings never reached cost the
                // user model about 40 each.
                if (getenv("STROKE_BENCH_USER_WHY") != nullptr) {
                    // Counts the observations that no state of the user model gives a probability
                    // above 1e-14. The observation string holds characters counted from '0', so
                    // '3' stands for row 3 of the table.
                    int unseen = 0;
                    for (int t = 0; t < nOut; ++t) {
                        const int c = det.m_Out_seq[t] - '0';
                        bool any = false;
                        for (int j = 0; j < 4; ++j) any |= hmm.mSObsMat[c][j] > 1e-14f;
                        unseen += !any;
                    }
                    printf("DBG slot %d L %.1f bar %.1f model %d nOut %d unseen %d K %d\n", slot,
                           static_cast<double>(L), static_cast<double>(bar), best, nOut, unseen, K);
                }
                // An earlier user slot that raised the bar is named first, even if a built-in
                // model had raised it before.
                if (barUser >= 0) return kUserBarUser;
                return builtInLength && best >= 0 ? kUserBarShape : kUserBarLength;
            }
            // It won the scoring: only the stroke structure is left.
            return kUserStructure;
        }
        // An earlier slot raises the bar only when it passes all its checks and beats the current
        // value. One that fails a check leaves the bar alone, whatever its likelihood.
        if (lengthOk && countOk && K >= 4 - flex && M >= 12 - path && L > bar) bar = L, barUser = s;
    }
    // Reached when the loop never came to the slot as a defined one.
    return kUserUntrained;
}

// Counts drawings of one user shape by cause. Each Add raises one counter, so the shares of a
// shape add up to 100.
struct Tally {
    long n = 0;
    long got[kCauses] = {};
    void Add(Cause c) {
        ++n;
        ++got[c];
    }
    double Share(int c) const {
        return n > 0 ? 100.0 * static_cast<double>(got[c]) / static_cast<double>(n) : 0.0;
    }
};

// Shares of the drawings of one source taken for each user symbol.
struct TakenFor {
    // Counts every drawing tried, including refused ones and those taken for built-in symbols, so
    // the shares are relative to the whole source.
    long n = 0;
    long got[stroke_user::kShapes] = {};
    void Add(int r) {
        ++n;
        // Makes a user engine index a shape number, which works because shape u is trained into
        // slot u. A refusal of -1 turns negative, and slots beyond the shapes are too large; both
        // raise only n.
        const int v = r - STROKE_ENGINE_INDEX_USER_FIRST;
        if (v >= 0 && v < stroke_user::kShapes) ++got[v];
    }
    double Share(int v) const {
        return n > 0 ? 100.0 * static_cast<double>(got[v]) / static_cast<double>(n) : 0.0;
    }
    double Any() const {
        long t = 0;
        for (long g : got) t += g;
        return n > 0 ? 100.0 * static_cast<double>(t) / static_cast<double>(n) : 0.0;
    }
};

struct PeopleRun {
    // shape and byShape record the same drawings, the first by cause and the second by the user
    // symbol reported.
    Tally shape[stroke_user::kShapes];
    TakenFor byShape[stroke_user::kShapes];
    // builtIn and builtInRows also share their drawings: one asks which user symbol took them, the
    // other which built-in column they reached.
    TakenFor builtIn[STROKE_BUILTIN_MODELS];
    Row builtInRows[STROKE_BUILTIN_MODELS];
    TakenFor other[stroke_gen::kOtherKinds];
    // Later drawings with a character its training drawings never had.
    long unseen[stroke_user::kShapes] = {};
    // The drawings each symbol was trained from, tried afterwards.
    Tally ownShape[stroke_user::kShapes];
    // Built-in drawings whose result the user symbols change.
    long builtInChanged = 0;
    // Built-in symbols offered for training, and how many were refused.
    long offered[STROKE_BUILTIN_MODELS] = {};
    // Counts samples of a built-in symbol that training turned down, the desired outcome for a
    // symbol that already exists.
    long offeredRefused[STROKE_BUILTIN_MODELS] = {};
    // Trainings refused, by the engine index a sample was taken for.
    long refused[stroke_user::kShapes][STROKE_ENGINE_INDEX_USER_FIRST + AUE_STROKE_USER_SLOTS] = {};
    // The share of the weakest shape. Untrained shapes count in full, since their drawings are
    // entered under their own cause.
    double worstSelf() const {
        double w = 100.0;
        for (const Tally& t : shape) w = std::min(w, t.Share(kUserSelf));
        return w;
    }
    // The most of one source, other than the shape itself, taken for one
    // user symbol.
    double worstTaken() const {
        // Takes the maximum over single pairs of source and user symbol, not a sum. If one source
        // loses 2 % to one symbol and 3 % to another, it contributes 3. A shape reported as itself
        // is left out by u != v.
        double w = 0.0;
        for (int v = 0; v < stroke_user::kShapes; ++v) {
            for (int u = 0; u < stroke_user::kShapes; ++u)
                if (u != v) w = std::max(w, byShape[u].Share(v));
            for (const TakenFor& t : builtIn) w = std::max(w, t.Share(v));
            for (const TakenFor& t : other) w = std::max(w, t.Share(v));
        }
        return w;
    }
};

// `people` people from `seedBase`: each trains the four shapes, then draws
// `perShape` more of each, and `perOther` built-in symbols and other shapes
// (the synthetic bench's held-out drawings) are tried against the slots.
PeopleRun RunPeople(uint64_t seedBase, int people, int perShape, int perOther,
                    const UserConfig& config, bool builtIns) {
    // The manager reads the slots through this pointer for the whole run. The function clears the
    // pointer before it returns, so a caller with slots of its own has to attach them again.
    static TrainedModelType buf;
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    UserCriteria uc(config);
    // The driver and ExplainMiss both read this switch from uc.ref, so one assignment turns off
    // the built-in models in the detection and in its replay.
    uc.ref.fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN = builtIns ? 1 : 0;
    const stroke_gen::Style style = HeldOutStyle();
    PeopleRun run;
    for (int p = 0; p < people; ++p) {
        const uint64_t seed = seedBase + static_cast<uint64_t>(p);
        // One generator supplies the hand, then all training drawings, then the later ones. Since
        // training comes first, a different perShape leaves a person's hand and training drawings
        // unchanged.
        stroke_gen::Rng rng(seed);
        const stroke_user::Hand hand = stroke_user::PersonHand(rng);
        // Wipes the slots of the person before, whose symbols would otherwise stay defined and
        // compete with the new ones.
        memset(&buf, 0, sizeof(buf));
        srand(static_cast<unsigned>(seed));
        bool trained[stroke_user::kShapes] = {};
        std::vector<stroke_user::Drawing> kept[stroke_user::kShapes];
        for (int u = 0; u < stroke_user::kShapes; ++u) {
            for (int i = 0; i < 3; ++i) kept[u].push_back(stroke_user::DrawBy(u, rng, hand));
            // Shapes are trained in order into slots 0 upwards, so a later shape is tested while
            // the earlier ones of the same person are already in place.
            const int r = TrainList(stroke_user::TrainingList(kept[u]), u, uc);
            trained[u] = r == -1;
            // Only a result that is a valid engine index can be booked by symbol. Other refusals
            // show up in trained[u] but not in this table.
            if (r >= 0 && r < STROKE_ENGINE_INDEX_USER_FIRST + AUE_STROKE_USER_SLOTS)
                ++run.refused[u][r];
        }
        // The training drawings themselves, once every shape is trained.
        for (int u = 0; u < stroke_user::kShapes; ++u)
            for (const stroke_user::Drawing& d : kept[u]) {
                // Shapes whose training was refused are left out here, so ownShape holds at most
                // three drawings per person and shape.
                if (!trained[u]) continue;
                const int r = DetectDrawing(d, uc.ref);
                // Any other symbol counts as kUserOther in this tally, a built-in one included;
                // the loop over the later drawings keeps the two apart.
                run.ownShape[u].Add(r == u + STROKE_ENGINE_INDEX_USER_FIRST
                                        ? kUserSelf
                                        : (r >= 1 ? kUserOther : ExplainMiss(d, u, uc.ref)));
            }
        for (int u = 0; u < stroke_user::kShapes; ++u) {
            // The union of the characters in the three training drawings, against which each later
            // drawing is compared.
            uint64_t seen = 0;
            for (const stroke_user::Drawing& d : kept[u]) seen |= CharactersOf(d);
            for (int i = 0; i < perShape; ++i) {
                const stroke_user::Drawing d = stroke_user::DrawBy(u, rng, hand);
                // Adds one per drawing, however many new characters it has. With characters 3 and
                // 5 seen, a drawing using 3, 6 and 7 adds 1.
                run.unseen[u] += (CharactersOf(d) & ~seen) != 0;
                const int r = DetectDrawing(d, uc.ref);
                run.byShape[u].Add(r);
                Cause c = kUserSelf;
                // Tested before the result, so a refused training is not blamed on detection. The
                // comparison with the shape's own index has to come before the wider test for any
                // user index, which would also match it.
                if (!trained[u])
                    c = kUserUntrained;
                else if (r == u + STROKE_ENGINE_INDEX_USER_FIRST)
                    c = kUserSelf;
                else if (r >= STROKE_ENGINE_INDEX_USER_FIRST)
                    c = kUserOther;
                else if (r >= 1)
                    c = kUserBuiltIn;
                else
                    c = ExplainMiss(d, u, uc.ref);
                run.shape[u].Add(c);
            }
        }
        // A separate generator for the built-in and foreign drawings, so they stay the same when
        // perShape changes.
        stroke_gen::Rng others(seed ^ 0x5a5a5a5aull);
        // Three drawings of a built-in symbol offered as a new one, into
        // the slot left free.
        for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
            std::vector<stroke_user::Drawing> samples;
            for (int i = 0; i < 3; ++i) {
                // Off-screen points would read as the list's markers.
                stroke_gen::Stroke st = stroke_gen::DrawSymbol(m, others, style);
                for (auto& [x, y] : st) x = std::max<int16_t>(x, 0), y = std::max<int16_t>(y, 0);
                samples.push_back(stroke_user::Drawing{st});
            }
            // Uses the last slot, which works while there are more slots than user shapes. It is
            // reset after each attempt: an accepted symbol would otherwise remain defined and take
            // part in the detections below.
            const int r =
                TrainList(stroke_user::TrainingList(samples), AUE_STROKE_USER_SLOTS - 1, uc);
            ++run.offered[m];
            run.offeredRefused[m] += r != -1;
            rnqmem_get()->manager_instance.ResetModel(AUE_STROKE_USER_SLOTS - 1, false);
        }
        // Static storage starts out as zeros, which serves as a model buffer without a defined
        // slot.
        static TrainedModelType none;
        for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m)
            for (int i = 0; i < perOther; ++i) {
                const stroke_gen::Stroke st = stroke_gen::DrawSymbol(m, others, style);
                const int r = stroke_gen::Classify(st, uc.ref);
                run.builtIn[m].Add(r);
                run.builtInRows[m].Add(r);
                // The same drawing with no user symbol defined.
                rnqmem_get()->manager_instance.SetModelPtr(&none);
                // The drawing is classified again with the empty buffer and compared with its
                // first result. The pointer has to go back to buf straight away, because the next
                // drawing is to be judged against this person's symbols.
                run.builtInChanged += stroke_gen::Classify(st, uc.ref) != r;
                rnqmem_get()->manager_instance.SetModelPtr(&buf);
            }
        for (int k = 0; k < stroke_gen::kOtherKinds; ++k)
            for (int i = 0; i < perOther; ++i)
                run.other[k].Add(
                    stroke_gen::Classify(stroke_gen::DrawOther(k, others, style), uc.ref));
    }
    // Detaches the buffer so that later code does not meet the last person's symbols by accident.
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
    return run;
}

void PrintPeople(const char* title, const PeopleRun& run) {
    printf("\n%s\n%-9s %5s", title, "drawn", "n");
    for (const char* c : kCauseNames) printf(" %7s", c);
    printf("\n");
    for (int u = 0; u < stroke_user::kShapes; ++u) {
        printf("%-9s %5ld", stroke_user::ShapeName(u), run.shape[u].n);
        for (int c = 0; c < kCauses; ++c) printf(" %6.1f%%", run.shape[u].Share(c));
        printf("\n");
    }
    printf("its own training drawings found afterwards:");
    for (int u = 0; u < stroke_user::kShapes; ++u) {
        printf(" %s %.1f%%", stroke_user::ShapeName(u), run.ownShape[u].Share(kUserSelf));
        // Starts at kUserOther because the self share is already printed; only causes that
        // occurred are listed, as counts.
        for (int c = kUserOther; c < kCauses; ++c)
            if (run.ownShape[u].got[c] > 0)
                printf(" (%s %ld)", kCauseNames[c], run.ownShape[u].got[c]);
    }
    printf("\n");
    printf("later drawings with a quantised direction the training drawings never took:");
    for (int u = 0; u < stroke_user::kShapes; ++u)
        printf(" %s %.1f%%", stroke_user::ShapeName(u),
               run.shape[u].n > 0 ? 100.0 * static_cast<double>(run.unseen[u]) /
                                        static_cast<double>(run.shape[u].n)
                                  : 0.0);
    printf("\n");
    printf("trainings refused, by the symbol a sample was taken for:");
    for (int u = 0; u < stroke_user::kShapes; ++u)
        for (int r = 0; r < STROKE_ENGINE_INDEX_USER_FIRST + AUE_STROKE_USER_SLOTS; ++r)
            if (run.refused[u][r] > 0)
                printf(" %s as %d: %ld", stroke_user::ShapeName(u), r, run.refused[u][r]);
    printf("\n");
    printf("built-in symbols offered for training, refused:");
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m)
        printf(" %d %.0f%%", m,
               run.offered[m] > 0 ? 100.0 * static_cast<double>(run.offeredRefused[m]) /
                                        static_cast<double>(run.offered[m])
                                  : 0.0);
    printf("\n");
    printf("taken for a user symbol (%% of the source's drawings):\n%-12s", "source");
    for (int v = 0; v < stroke_user::kShapes; ++v) printf(" %9s", stroke_user::ShapeName(v));
    printf(" %9s\n", "built-in");
    for (int u = 0; u < stroke_user::kShapes; ++u) {
        printf("%-12s", stroke_user::ShapeName(u));
        // The diagonal is printed as 0 because a shape recognised as itself is no mistake.
        // worstTaken leaves it out in the same way, so the table and the closing line agree.
        for (int v = 0; v < stroke_user::kShapes; ++v)
            printf(" %8.1f%%", u == v ? 0.0 : run.byShape[u].Share(v));
        printf("\n");
    }
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        printf("model %-6d", m);
        for (int v = 0; v < stroke_user::kShapes; ++v) printf(" %8.1f%%", run.builtIn[m].Share(v));
        // The last column is the share of this model's drawings that still reach their own symbol
        // with the user slots defined.
        printf(" %8.1f%%\n", run.builtInRows[m].Share(ColumnOfModel(m)));
    }
    for (int k = 0; k < stroke_gen::kOtherKinds; ++k) {
        printf("%-12s", stroke_gen::OtherName(k));
        for (int v = 0; v < stroke_user::kShapes; ++v) printf(" %8.1f%%", run.other[k].Share(v));
        printf("\n");
    }
    // The total of built-in drawings tried, as the base for the changed results.
    long builtIns = 0;
    for (const TakenFor& t : run.builtIn) builtIns += t.n;
    printf("built-in drawings whose result the user symbols change: %ld of %ld\n",
           run.builtInChanged, builtIns);
    printf("worst self %.1f %%, most of one other source taken for one user symbol %.1f %%\n",
           run.worstSelf(), run.worstTaken());
}

// Prints the run with the built-in symbols on, the same run with them off, and then a harder test
// with unrelated drawings. The first two share seeds and counts, so they see identical drawings,
// and a difference between them comes from the built-in models.
void UserSymbolTables() {
    const UserConfig config;
    constexpr int kPeople = 100, kPerShape = 5, kPerOther = 2;
    PrintPeople(
        "User symbols of 100 held-out people, 3 training drawings and 5 more of each shape "
        "(share of drawings: found, taken for other symbols, or the check that refused it)",
        RunPeople(kHeldOutPeople, kPeople, kPerShape, kPerOther, config, true));
    PrintPeople("The same people with the built-in symbols switched off",
                RunPeople(kHeldOutPeople, kPeople, kPerShape, kPerOther, config, false));
    // The earlier measure: independent drawings, the held-out ones as wild
    // as the built-in bench's.
    static TrainedModelType buf;
    // RunPeople has cleared the manager's pointer, so this function attaches its own emptied
    // buffer before it trains.
    memset(&buf, 0, sizeof(buf));
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    UserCriteria uc(config);
    // Seeded once for all shapes, so the trainings continue one sequence and their order is part
    // of the setup.
    srand(kTrainingSeed);
    bool trained[stroke_user::kShapes] = {};
    for (int u = 0; u < stroke_user::kShapes; ++u) {
        stroke_gen::Rng rng(400000 + static_cast<uint64_t>(u));
        std::vector<stroke_user::Drawing> d;
        // Training uses the default style while the drawings tried below use the wider
        // HeldOutStyle. No common hand links them, so this asks more of the models than a person
        // repeating a shape.
        for (int i = 0; i < 3; ++i) d.push_back(stroke_user::Draw(u, rng, stroke_gen::Style{}));
        trained[u] = TrainList(stroke_user::TrainingList(d), u, uc) == -1;
    }
    printf(
        "\nUser symbols trained from 3 independent drawings, 500 drawings of the whole "
        "synthetic spread each\n");
    for (int u = 0; u < stroke_user::kShapes; ++u) {
        stroke_gen::Rng rng(410000 + static_cast<uint64_t>(u));
        Tally t;
        for (int i = 0; i < 500; ++i) {
            const stroke_user::Drawing d = stroke_user::Draw(u, rng, HeldOutStyle());
            const int r = DetectDrawing(d, uc.ref);
            // The order of the tests matters as in RunPeople: training first, then the own index,
            // then any other user slot, then a built-in symbol. The replay runs only for what is
            // left.
            t.Add(!trained[u]                               ? kUserUntrained
                  : r == u + STROKE_ENGINE_INDEX_USER_FIRST ? kUserSelf
                  : r >= STROKE_ENGINE_INDEX_USER_FIRST     ? kUserOther
                  : r >= 1                                  ? kUserBuiltIn
                                                            : ExplainMiss(d, u, uc.ref));
        }
        printf("%-9s %5ld", stroke_user::ShapeName(u), t.n);
        for (int c = 0; c < kCauses; ++c) printf(" %s %.1f%%", kCauseNames[c], t.Share(c));
        printf("\n");
    }
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
}

// STROKE_BENCH_USER_SWEEP: the criteria one at a time around the
// reference, on the tuning people only.
void UserCriteriaSweep() {
    constexpr int kPeople = 60, kPerShape = 5, kPerOther = 2;
    struct Variant {
        const char* name;
        // A pointer to an int member lets one loop set any of the listed criteria. The float
        // distances do not fit this type and are swept separately at the end.
        int UserConfig::*field;
        std::vector<int> values;
    };
    const Variant variants[] = {
        {"flexibility", &UserConfig::flexibility, {0, 1, 2, 3, 4}},
        {"pathThresh", &UserConfig::pathThresh, {2, 4, 6, 8, 12}},
        {"multiFlexibility", &UserConfig::multiFlexibility, {0, 1, 2, 3, 4}},
        {"multiPathThresh", &UserConfig::multiPathThresh, {2, 4, 6, 8, 12}},
        {"lengthPercent", &UserConfig::lengthPercent, {10, 15, 20, 30, 40, 50, 60, 80}},
        {"angleRange", &UserConfig::angleRange, {20, 30, 45, 60, 90}},
        {"missPercent", &UserConfig::missPercent, {0, 30, 50, 100}},
        {"directionMiss", &UserConfig::directionMiss, {0, 30, 50, 100}},
        {"trainingFlexibility", &UserConfig::trainingFlexibility, {0, 1, 2, 4}},
        {"trainingLength", &UserConfig::trainingLength, {20, 40, 60}},
        {"trainingBuiltInLength", &UserConfig::trainingBuiltInLength, {0, 5, 10, 15, 20, 30}},
        {"trainingMiss", &UserConfig::trainingMiss, {0, 30, 50}},
    };
    printf("\ncriteria sweep on %d tuning people: worst self / most taken / per shape self\n",
           kPeople);
    // A name picks one criterion; any other value sweeps them all.
    // STROKE_BENCH_USER_SWEEP_OFF sweeps with the built-in symbols off,
    // where the user criteria alone keep other shapes out.
    const char* only = getenv("STROKE_BENCH_USER_SWEEP");
    // Setting the variable to any value, even an empty one, switches the built-in symbols off.
    const bool builtIns = getenv("STROKE_BENCH_USER_SWEEP_OFF") == nullptr;
    bool named = false;
    // Finds out whether the value names a criterion. strcmp needs a string, so this function may
    // be called only when STROKE_BENCH_USER_SWEEP is set, as main makes sure.
    for (const Variant& v : variants) named |= strcmp(only, v.name) == 0;
    named |= strcmp(only, "distMax") == 0;
    for (const Variant& v : variants)
        for (int value : v.values) {
            // With distMax named, no entry of this table matches and the loop runs nothing; only
            // the grid at the end remains.
            if (named && strcmp(only, v.name) != 0) continue;
            // Built anew for each value so that the previous one does not carry over. All values
            // are tried on the same seeds, so the rows differ through the criterion alone.
            UserConfig c;
            c.*(v.field) = value;
            const PeopleRun run =
                RunPeople(kTuningPeople, kPeople, kPerShape, kPerOther, c, builtIns);
            printf("%-20s %3d: %5.1f %% %5.1f %% |", v.name, value, run.worstSelf(),
                   run.worstTaken());
            for (const Tally& t : run.shape) printf(" %5.1f", t.Share(kUserSelf));
            // off counts the built-in symbols offered for training and ref those refused, over all
            // models.
            long off = 0, ref = 0;
            for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m)
                off += run.offered[m], ref += run.offeredRefused[m];
            printf(" | built-ins refused %.1f %%\n",
                   off > 0 ? 100.0 * static_cast<double>(ref) / static_cast<double>(off) : 0.0);
        }
    // A named integer criterion is finished here. Without a name, or with distMax, the grid
    // follows.
    if (named && strcmp(only, "distMax") != 0) return;
    // The path check together: how near a centroid counts, how many may be
    // missed.
    const float dists[] = {0.005f, 0.01f, 0.02f, 0.05f, 0.1f};
    // Five distances times three thresholds make 15 runs. Single and multi criteria get the same
    // pair, so a row shows one setting for all shapes.
    for (float d : dists)
        for (int path : {1, 2, 4}) {
            UserConfig c;
            c.distMax = d;
            c.multiDistMax = d;
            c.pathThresh = path;
            c.multiPathThresh = path;
            const PeopleRun run =
                RunPeople(kTuningPeople, kPeople, kPerShape, kPerOther, c, builtIns);
            printf("distMax %.3f path %2d: %5.1f %% %5.1f %% |", static_cast<double>(d), path,
                   run.worstSelf(), run.worstTaken());
            for (const Tally& t : run.shape) printf(" %5.1f", t.Share(kUserSelf));
            printf("\n");
        }
}

// Times the training of one shape into slot 0. The training drawings come from the same seeds as
// in the independent-drawings table of UserSymbolTables.
void BM_TrainUserSymbol(benchmark::State& state) {
    static TrainedModelType buf;
    memset(&buf, 0, sizeof(buf));
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    UserCriteria uc{UserConfig{}};
    const int shape = static_cast<int>(state.range(0));
    stroke_gen::Rng rng(400000 + static_cast<uint64_t>(shape));
    std::vector<stroke_user::Drawing> d;
    for (int i = 0; i < 3; ++i) d.push_back(stroke_user::Draw(shape, rng, stroke_gen::Style{}));
    const std::vector<int> list = stroke_user::TrainingList(d);
    // A working copy, because the training call takes its list as a writable array; list stays as
    // the original to copy from.
    static int work[STROKE_TRAINING_MAX_VALUES];
    unsigned char included[STROKE_INCLUDED_FLAGS];
    const long before = bench_new_count();
    int result = 0;
    for (auto _ : state) {
        // Slot, list, flags and random seed are restored in every iteration, so each training
        // starts from the same state and does the same work. These steps lie inside the timed loop
        // and are part of the measured time.
        rnqmem_get()->manager_instance.ResetModel(0, false);
        memcpy(work, list.data(), sizeof(int) * list.size());
        memcpy(included, kTrainingIncluded, sizeof(included));
        int size = static_cast<int>(list.size());
        srand(kTrainingSeed);
        result = RnqTrainACustomGesture(work, size, 1, uc.ref.fix, uc.training, included);
        benchmark::DoNotOptimize(result);
    }
    // This is the total over all iterations of the run, unlike the per-iteration figure of
    // BM_ClassifyAllModels.
    state.counters["allocations"] = static_cast<double>(bench_new_count() - before);
    // The result of the last training, where -1 means the symbol was accepted.
    state.counters["result"] = result;
    state.SetLabel(stroke_user::ShapeName(shape));
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
}
// Registers one benchmark per user shape, with the shape number as its argument.
BENCHMARK(BM_TrainUserSymbol)
    ->DenseRange(0, stroke_user::kShapes - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The heap is created first because the tables and the benchmarks reach the manager through
// rnqmem_get() without testing it again. The tables are printed before the library parses its
// options, so a benchmark filter does not affect them.
int main(int argc, char** argv) {
    MM_Memory_InitializeCheckPoint();
    rnqmem_alloc();
    if (rnqmem_get() == nullptr) return 1;
    // STROKE_BENCH_TIMING_ONLY leaves out the tables (for profiling the timing).
    if (getenv("STROKE_BENCH_TIMING_ONLY") == nullptr) {
        // STROKE_BENCH_USER_ONLY leaves out the built-in tables.
        if (getenv("STROKE_BENCH_USER_ONLY") == nullptr) RecognitionTable();
        // The sweep is an addition: the user tables follow it whether or not it ran.
        if (getenv("STROKE_BENCH_USER_SWEEP") != nullptr) UserCriteriaSweep();
        UserSymbolTables();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released last, once no benchmark can touch the manager any more.
    rnqmem_free();
    return 0;
}
