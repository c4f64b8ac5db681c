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
#include <atomic>
#include <vector>
#include <new>

#include "osal/mm_memory.h"
#include "rnqmem.h"
#include "stroke_detector.h"
#include "stroke_model_gen.h"
#include "stroke_models.h"
#include "stroke_scoring.h"
#include "stroke_structure.h"
#include "stroke_training.h"
#include "stroke_user_symbols.h"

namespace {

std::atomic<long> g_allocations{0};

constexpr int kHeldOut = 1000;

// Held out: wider slant, rotation and aspect, other sizes, the feed's
// coarser sampling of slow and fast strokes.
stroke_gen::Style HeldOutStyle() {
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
constexpr const char* kSymbolNames[kSymbols] = {"C", "E", "M", "S", "Z", "V", "circle", "W"};
constexpr int kRejected = kSymbols;
constexpr int kOtherColumn = kSymbols + 1;  // a user slot or anything unexpected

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

int ColumnOfModel(int m) {
    return Column(stroke_gen::EngineIndexOf(m));
}

struct Row {
    long n = 0;
    long got[kSymbols + 2] = {};
    void Add(int engineIndex) {
        ++n;
        ++got[Column(engineIndex)];
    }
    double Share(int c) const {
        return n > 0 ? 100.0 * static_cast<double>(got[c]) / static_cast<double>(n) : 0.0;
    }
};

// A drawing as the feed delivers it at another size and place on the
// screen: whole pixels again.
stroke_gen::Stroke Placed(const stroke_gen::Stroke& s, stroke_gen::Rng& rng) {
    const double size = rng.Uniform(200.0, 700.0) / 400.0;
    const double ox = rng.Uniform(50.0, 300.0), oy = rng.Uniform(300.0, 1500.0);
    stroke_gen::Stroke out;
    for (auto [x, y] : s)
        out.emplace_back(static_cast<int16_t>(lround(ox + size * x)),
                         static_cast<int16_t>(lround(oy + size * y)));
    return out;
}

void PrintHeader(const char* what) {
    printf("\n%s\n%-16s %5s", what, "drawn", "n");
    for (const char* name : kSymbolNames) printf(" %6s", name);
    printf(" %6s %6s\n", "reject", "user");
}

void PrintRow(const char* name, const Row& r) {
    printf("%-16s %5ld", name, r.n);
    for (int c = 0; c < kSymbols + 2; ++c) printf(" %6.1f", r.Share(c));
    printf("\n");
}

// The worst figures of a table of symbol rows against the targets.
struct Summary {
    double worstSelf = 100.0, worstConfusion = 0.0;
    void Add(const Row& r, int self) {
        if (r.n == 0) return;
        worstSelf = std::min(worstSelf, r.Share(self));
        for (int c = 0; c < kSymbols; ++c)
            if (c != self) worstConfusion = std::max(worstConfusion, r.Share(c));
    }
};

void RealTable(const std::vector<stroke_gen::Drawn>& data, bool heldOut) {
    stroke_gen::Reference ref;
    stroke_gen::Rng rng(heldOut ? 4801 : 4802);
    Row byModel[STROKE_BUILTIN_MODELS], bySymbol[kSymbols], others, byLabel[128];
    for (const stroke_gen::Drawn& d : data) {
        if (stroke_gen::HeldOutWriter(d.writer) != heldOut) continue;
        const int m = stroke_gen::ModelOf(d);
        const int r = stroke_gen::Classify(Placed(d.points, rng), ref);
        byLabel[static_cast<unsigned char>(d.label) & 127].Add(r);
        if (m < 0) {
            others.Add(r);
            continue;
        }
        byModel[m].Add(r);
        bySymbol[ColumnOfModel(m)].Add(r);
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
    for (const char* l = "CcEemMSsZzVvOoWw"; *l != 0; ++l) {
        char name[32];
        snprintf(name, sizeof(name), "  letter %c", *l);
        PrintRow(name, byLabel[static_cast<unsigned char>(*l)]);
    }
    PrintRow("non-symbols", others);
    long zeroN = 0, zeroRejected = 0;
    for (int c = 0; c < 128; ++c) {
        if (c >= 0x20 && strchr("CcEemMSsZzVvOoWw", c) == nullptr && byLabel[c].n > 0) {
            char name[32];
            snprintf(name, sizeof(name), "  other %c", c);
            PrintRow(name, byLabel[c]);
        }
    }
    zeroN = byLabel[static_cast<unsigned char>('0')].n;
    zeroRejected = byLabel[static_cast<unsigned char>('0')].got[kRejected];
    const long n = others.n - zeroN, rejected = others.got[kRejected] - zeroRejected;
    printf(
        "worst self %.1f %%, worst confusion %.1f %%, non-symbols rejected %.1f %% "
        "(%.1f %% without the digit 0, drawn as a circle)\n",
        sum.worstSelf, sum.worstConfusion, others.Share(kRejected),
        n > 0 ? 100.0 * static_cast<double>(rejected) / static_cast<double>(n) : 0.0);
}

void SyntheticTable() {
    stroke_gen::Reference ref;
    const stroke_gen::Style style = HeldOutStyle();
    PrintHeader("Held-out synthetic drawings (share in %)");
    Row bySymbol[kSymbols];
    Row byModel[STROKE_BUILTIN_MODELS];
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        stroke_gen::Rng rng(900000 + static_cast<uint64_t>(m));
        for (int i = 0; i < kHeldOut; ++i) {
            const int r = stroke_gen::Classify(stroke_gen::DrawSymbol(m, rng, style), ref);
            byModel[m].Add(r);
            bySymbol[ColumnOfModel(m)].Add(r);
        }
    }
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
constexpr const char* kWhyNames[kWhys] = {"found", "medians", "beaten", "length", "shape"};

Why Explain(const stroke_gen::Stroke& s, int model, const stroke_gen::Reference& ref,
            int (&shortStates)[4], int (&beatenBy)[STROKE_BUILTIN_MODELS]) {
    static GestureDetectorTrajectory det;
    int err = 0;
    uint8_t flags[STROKE_INCLUDED_FLAGS];
    memset(flags, 1, sizeof(flags));
    det.init(err, 0, flags);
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
    float bestLik = -1e10f;
    int bestStates = -1, best = -1;
    bool ownShort = false;
    for (int i = 0; i < STROKE_BUILTIN_MODELS; ++i) {
        float med[4] = {};
        const float L = ViterbiMedianFLOAT(det.m_Out_seq, nOut, i, det.HMMAlphabet,
                                           &det.ViterbiWorkingMemory, med, nullptr);
        int K = 0;
        for (int j = 0; j < 4; ++j) {
            if (med[j] >= g_MediansMatrix[i][j])
                ++K;
            else if (i == model)
                ++shortStates[j];
        }
        const int M =
            CheckPath(det.m_vectCurrentTraj, P, &g_PathMatrix[i][0][0], 12, ref.fix.vDistMax[i]);
        if (K < 4 - ref.fix.vFlexibilityVar[i]) {
            if (i == model) ownShort = true;
            continue;
        }
        if (L > bestLik || (K > bestStates && M >= 12 - ref.fix.vPathThresh[i])) {
            bestLik = L, bestStates = K, best = i;
        }
    }
    if (ownShort) return kMedians;
    if (ColumnOfModel(best) != ColumnOfModel(model)) {
        if (best >= 0) ++beatenBy[best];
        return kBeaten;
    }
    ARCCriteriaSet arc;
    memset(&arc, 0, sizeof(arc));
    arc.nFixSetPercentAcceptTotalTrajLength =
        ref.fix.sCGSettings.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH;
    CustGestVarContainer unused;
    memset(&unused, 0, sizeof(unused));
    if (!EvaluateSingleStrokeTrajectory(raw.data(), 2 * P, best + 1, STROKE_BUILTIN_MODELS,
                                        g_vfFixSetTrjLens, unused, arc))
        return kLength;
    if (ref.fix.sGestureParams.RNQSETTING_LIKELIHOOD_WINDOW > 0 &&
        det.EvalHeuristicaly(best, nullptr, P) == -1)
        return kShape;
    return kFound;
}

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
        for (int k = 0; k < STROKE_BUILTIN_MODELS; ++k)
            if (beatenBy[m][k] > 0) printf(" %d:%d", k, beatenBy[m][k]);
        printf("\n");
    }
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
    static GestureDetectorTrajectory det;
    int err = 0;
    uint8_t flags[STROKE_INCLUDED_FLAGS];
    memset(flags, 1, sizeof(flags));
    det.init(err, 0, flags);
    stroke_gen::Reference ref;
    uint64_t sum = 1469598103934665603ull;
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
            uint32_t bits;
            memcpy(&bits, &L, sizeof(bits));
            fold(bits);
            for (float v : med) {
                memcpy(&bits, &v, sizeof(bits));
                fold(bits);
            }
        }
        fold(static_cast<uint32_t>(stroke_gen::Classify(d.points, ref)));
    }
    printf("scoring checksum %016llx over %zu drawings\n", static_cast<unsigned long long>(sum),
           data.size());
}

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

// Every user slot holds a copy of a built-in model, so each is scored in
// full.
void DefineUserSlots(TrainedModelType& buf) {
    memset(&buf, 0, sizeof(buf));
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        const int m = s + 1;
        buf.vDefinedSymbols[s] = 1;
        HMMParamSetFLOAT& h = buf.vTrainedHMMModel[s];
        memcpy(h.vPrior, g_PriorVectors[m], sizeof(h.vPrior));
        memcpy(h.mTransMat, g_TransmatMatrix[m], sizeof(h.mTransMat));
        memcpy(h.mSObsMat, g_ObsmatMatrix[m], sizeof(h.mSObsMat));
        memcpy(h.vfPathCentroids, g_PathMatrix[m], sizeof(h.vfPathCentroids));
        buf.vTrainedRnqModel[s].nNumStrokes = 1;
        buf.vTrainedRnqModel[s].fTotalTrajLength = 100.0f;
    }
}

// One classification against every built-in model and every user slot:
// the held-out real drawings in turn (arg 0), or the clean V whose axes are
// alike, the slowest case of the stroke axis (arg 1).
void BM_ClassifyAllModels(benchmark::State& state) {
    static TrainedModelType buf;
    DefineUserSlots(buf);
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    stroke_gen::Reference ref;
    ref.fix.sCGSettings.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 100;
    std::vector<stroke_gen::Stroke> strokes;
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
    size_t next = 0;
    const long before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(stroke_gen::Classify(strokes[next], ref));
        next = next + 1 < strokes.size() ? next + 1 : 0;
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
}
BENCHMARK(BM_ClassifyAllModels)->Arg(0)->Arg(1);

}  // namespace

// User symbols: each shape trained from three drawings into a slot of its
// own, all four defined together, then held-out drawings of every shape,
// every built-in symbol and the shapes no model stands for.
namespace {

constexpr int kUserHeldOut = 500;
constexpr unsigned kTrainingSeed = 49;

// The reference engine configuration's criteria of the user slots.
void UserCriteria(stroke_gen::Reference& ref, int flexibility) {
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        ref.custom.vCustomSingle_DistMax[s] = 0.1f;
        ref.custom.vCustomSingle_PathThresh[s] = 4;
        ref.custom.vCustomSingle_FlexibilityVar[s] = flexibility;
        ref.custom.vCustomMulti_DistMax[s] = 0.1f;
        ref.custom.vCustomMulti_PathThresh[s] = 4;
        ref.custom.vCustomMulti_FlexibilityVar[s] = flexibility;
    }
    RnqSettings& cg = ref.fix.sCGSettings;
    cg.RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE = 45;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_ACCEPT_TOTAL_TRAJ_LENGTH = 40;
    cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 40;
    cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH_TRAINING = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH_TRAINING = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH_TRAINING = 30;
    cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION_TRAINING = 40;
}

std::vector<int> TrainingSamples(int shape) {
    stroke_gen::Rng rng(400000 + static_cast<uint64_t>(shape));
    std::vector<stroke_user::Drawing> d;
    for (int i = 0; i < 3; ++i) d.push_back(stroke_user::Draw(shape, rng, stroke_gen::Style{}));
    return stroke_user::TrainingList(d);
}

int TrainList(std::vector<int> list, int slot, stroke_gen::Reference& ref) {
    int size = static_cast<int>(list.size());
    list.resize(STROKE_TRAINING_MAX_VALUES, 0);
    return RnqTrainACustomGesture(list.data(), size, slot + 1, ref.fix, ref.custom, ref.included);
}

int TrainShape(int shape, int slot, stroke_gen::Reference& ref) {
    return TrainList(TrainingSamples(shape), slot, ref);
}

int DetectDrawing(const stroke_user::Drawing& d, stroke_gen::Reference& ref) {
    int size = 0;
    std::vector<int16_t> v = stroke_user::DetectionList(d, &size);
    return RnqEvaluateSingleInput(v.data(), size, ref.fix, ref.custom, ref.included[0]);
}

// Share of kUserHeldOut drawings per engine index (index + 1; 0 is -1).
struct Shares {
    int got[21] = {};
    void Add(int r) { ++got[r >= -1 && r < 20 ? r + 1 : 20]; }
    double Of(int index) const { return 100.0 * got[index + 1] / kUserHeldOut; }
};

void UserSymbolTable(int flexibility) {
    static TrainedModelType buf;
    memset(&buf, 0, sizeof(buf));
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    stroke_gen::Reference ref;
    UserCriteria(ref, flexibility);
    const stroke_gen::Style style = HeldOutStyle();
    printf("\nuser symbols, flexibility %d: trained from 3 drawings, %d held out per shape\n",
           flexibility, kUserHeldOut);
    srand(kTrainingSeed);
    for (int u = 0; u < stroke_user::kShapes; ++u)
        printf("train %-9s into slot %d: %d\n", stroke_user::ShapeName(u), u,
               TrainShape(u, u, ref));

    // Drawings taken for each user symbol, by source: [symbol][source].
    double takenFor[stroke_user::kShapes] = {};
    int sources = 0;
    printf("%-10s %7s %7s  taken for user symbols\n", "shape", "self", "reject");
    for (int u = 0; u < stroke_user::kShapes; ++u) {
        stroke_gen::Rng rng(410000 + static_cast<uint64_t>(u));
        Shares sh;
        for (int i = 0; i < kUserHeldOut; ++i)
            sh.Add(DetectDrawing(stroke_user::Draw(u, rng, style), ref));
        printf("%-10s %6.1f%% %6.1f%% ", stroke_user::ShapeName(u),
               sh.Of(u + STROKE_ENGINE_INDEX_USER_FIRST), sh.Of(-1));
        for (int v = 0; v < stroke_user::kShapes; ++v)
            if (v != u) {
                printf(" %s %.1f%%", stroke_user::ShapeName(v),
                       sh.Of(v + STROKE_ENGINE_INDEX_USER_FIRST));
                takenFor[v] = std::max(takenFor[v], sh.Of(v + STROKE_ENGINE_INDEX_USER_FIRST));
            }
        printf("\n");
        ++sources;
    }
    printf("%-10s %7s %7s  taken for user symbols (most of one source)\n", "built-in", "self",
           "reject");
    for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m) {
        stroke_gen::Rng rng(900000 + static_cast<uint64_t>(m));
        Shares sh;
        for (int i = 0; i < kUserHeldOut; ++i)
            sh.Add(stroke_gen::Classify(stroke_gen::DrawSymbol(m, rng, style), ref));
        double user = 0.0;
        for (int v = 0; v < stroke_user::kShapes; ++v) {
            user += sh.Of(v + STROKE_ENGINE_INDEX_USER_FIRST);
            takenFor[v] = std::max(takenFor[v], sh.Of(v + STROKE_ENGINE_INDEX_USER_FIRST));
        }
        printf("model %-4d %6.1f%% %6.1f%%  %.1f%%\n", m, sh.Of(stroke_gen::EngineIndexOf(m)),
               sh.Of(-1), user);
    }
    for (int k = 0; k < stroke_gen::kOtherKinds; ++k) {
        stroke_gen::Rng rng(950000 + static_cast<uint64_t>(k));
        Shares sh;
        for (int i = 0; i < kUserHeldOut; ++i)
            sh.Add(stroke_gen::Classify(stroke_gen::DrawOther(k, rng, style), ref));
        for (int v = 0; v < stroke_user::kShapes; ++v)
            takenFor[v] = std::max(takenFor[v], sh.Of(v + STROKE_ENGINE_INDEX_USER_FIRST));
    }
    printf("most of one other shape taken for:");
    for (int v = 0; v < stroke_user::kShapes; ++v)
        printf(" %s %.1f%%", stroke_user::ShapeName(v), takenFor[v]);
    printf("\n");
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
}

// One training: the acceptance test against the built-in symbols, both
// trainers and the writes, from a list prepared beforehand.
// The initial model of a training comes from the process's rand(): the
// recognition each shape reaches over several generator states.
void UserSymbolSeeds(int flexibility, bool builtIn) {
    constexpr int kSeeds = 10;
    constexpr int kTries = 200;
    static TrainedModelType buf;
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    stroke_gen::Reference ref;
    UserCriteria(ref, flexibility);
    ref.fix.sGestureParams.RNQSETTING_ENGINE_FIXSET_IN = builtIn ? 1 : 0;
    const stroke_gen::Style style = HeldOutStyle();
    printf(
        "\nuser symbols, flexibility %d, built-in symbols %s, over %d generator states (%d "
        "held out): self min / mean / max\n",
        flexibility, builtIn ? "on" : "off", kSeeds, kTries);
    for (int u = 0; u < stroke_user::kShapes; ++u) {
        const std::vector<int> list = TrainingSamples(u);
        double lo = 100.0, hi = 0.0, sum = 0.0;
        for (int seed = 0; seed < kSeeds; ++seed) {
            memset(&buf, 0, sizeof(buf));
            srand(1000u + static_cast<unsigned>(seed));
            if (TrainList(list, 0, ref) != -1) continue;
            stroke_gen::Rng rng(410000 + static_cast<uint64_t>(u));
            int found = 0;
            for (int i = 0; i < kTries; ++i)
                found += DetectDrawing(stroke_user::Draw(u, rng, style), ref) ==
                         STROKE_ENGINE_INDEX_USER_FIRST;
            const double p = 100.0 * found / kTries;
            lo = std::min(lo, p);
            hi = std::max(hi, p);
            sum += p;
        }
        printf("%-10s %6.1f%% %6.1f%% %6.1f%%\n", stroke_user::ShapeName(u), lo, sum / kSeeds, hi);
    }
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
}

void BM_TrainUserSymbol(benchmark::State& state) {
    static TrainedModelType buf;
    memset(&buf, 0, sizeof(buf));
    rnqmem_get()->manager_instance.SetModelPtr(&buf);
    stroke_gen::Reference ref;
    UserCriteria(ref, 1);
    const int shape = static_cast<int>(state.range(0));
    const std::vector<int> list = TrainingSamples(shape);
    static int work[STROKE_TRAINING_MAX_VALUES];
    const long before = g_allocations.load();
    int result = 0;
    for (auto _ : state) {
        rnqmem_get()->manager_instance.ResetModel(0, false);
        memcpy(work, list.data(), sizeof(int) * list.size());
        int size = static_cast<int>(list.size());
        srand(kTrainingSeed);
        result = RnqTrainACustomGesture(work, size, 1, ref.fix, ref.custom, ref.included);
        benchmark::DoNotOptimize(result);
    }
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    state.counters["result"] = result;
    state.SetLabel(stroke_user::ShapeName(shape));
    rnqmem_get()->manager_instance.SetModelPtr(nullptr);
}
BENCHMARK(BM_TrainUserSymbol)
    ->DenseRange(0, stroke_user::kShapes - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The sanitizers own operator new: under them the count stays 0.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define STROKE_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define STROKE_BENCH_SANITIZED 1
#endif

#ifndef STROKE_BENCH_SANITIZED
void* operator new(size_t n) {
    ++g_allocations;
    void* p = malloc(n ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept {
    free(p);
}
void operator delete(void* p, size_t) noexcept {
    free(p);
}
#endif

int main(int argc, char** argv) {
    MM_Memory_InitializeCheckPoint();
    rnqmem_alloc();
    if (rnqmem_get() == nullptr) return 1;
    // STROKE_BENCH_TIMING_ONLY leaves out the tables (for profiling the timing).
    if (getenv("STROKE_BENCH_TIMING_ONLY") == nullptr) {
        RecognitionTable();
        UserSymbolTable(1);
        UserSymbolTable(2);
        UserSymbolSeeds(1, true);
        UserSymbolSeeds(2, true);
        UserSymbolSeeds(1, false);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rnqmem_free();
    return 0;
}
