// Where the time of one classification goes: every held-out real drawing
// through each step of a detection on its own (scaling, quantisation, the
// scoring of every built-in and user model, the path centroids, the length
// checks, the shape rule) and through the whole driver, each call timed on
// its own: median and 99th percentile, and the allocations of the driver.
// Run pinned to one core (taskset) on a quiet machine.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "rnqmem.h"
#include "stroke_detector.h"
#include "stroke_model_gen.h"
#include "stroke_models.h"
#include "user_slots.h"
#include "stroke_scoring.h"
#include "new_count.h"
#include "stroke_structure.h"

namespace {

// Times the stages of one stroke classification in isolation, then the complete driver over the
// same held-out strokes. Clock readings are shared between neighbouring stages, so one reading
// closes a stage and opens the next, and each duration lands in its own sample list for the report
// at the end. The stages work on a single detector object and depend on their order: scaling fills
// the trajectory that quantisation and the path check read, and quantisation yields the
// observation string that the model scoring consumes. The user models live in a buffer that the
// shared heap's manager points at, so it is attached before the first detection and detached
// before the heap is released.
inline long long Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Collects one duration in nanoseconds per call and prints them in microseconds. Report sorts ns
// in place, so the order of the calls is lost afterwards. With 250 samples the median is element
// 125 and the 99th percentile element 247 (250 * 99 / 100, rounded down); an empty list prints
// nothing.
struct Times {
    std::vector<long long> ns;
    void Report(const char* what) {
        std::sort(ns.begin(), ns.end());
        const size_t n = ns.size();
        if (n == 0) return;
        long long sum = 0;
        for (long long v : ns) sum += v;
        printf("%-34s %8zu calls  median %8.2f us  p99 %8.2f us  mean %8.2f us\n", what, n,
               static_cast<double>(ns[n / 2]) / 1000.0,
               static_cast<double>(ns[std::min(n - 1, n * 99 / 100)]) / 1000.0,
               static_cast<double>(sum) / static_cast<double>(n) / 1000.0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 5;
    // The checkpoint call comes before the heap is allocated, and the pointer is tested because
    // everything below goes through the heap's manager.
    MM_Memory_InitializeCheckPoint();
    rnqmem_alloc();
    sRnqmemHeap* heap = rnqmem_get();
    if (heap == nullptr) return 1;
    std::vector<stroke_gen::Drawn> data;
    if (!stroke_gen::LoadDrawn(STROKE_FEED_DATA, data)) {
        printf("cannot read %s\n", STROKE_FEED_DATA);
        return 1;
    }
    std::vector<stroke_gen::Stroke> strokes;
    for (const stroke_gen::Drawn& d : data)
        if (stroke_gen::HeldOutWriter(d.writer)) strokes.push_back(d.points);
    // Static, because the manager keeps using this buffer through a pointer for the whole run.
    static TrainedModelType buf;
    DefineUserSlots(buf);
    heap->manager_instance.SetModelPtr(&buf);
    stroke_gen::Reference ref;
    // The same 100 is put into arc below, so the isolated length check and the driver run with the
    // same single-stroke tolerance.
    ref.fix.sCGSettings.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 100;
    const size_t calls = strokes.size() * static_cast<size_t>(rounds);
    printf("%zu held-out drawings, %d rounds\n", strokes.size(), rounds);

    Times rescale, map, viterbiBuiltIn, viterbiUser, path, length, shape, whole;
    // Storage is reserved for one sample per stroke and round. The push_back of one stage runs
    // inside the interval of the next, so a reallocation there would be charged to the wrong
    // stage.
    for (Times* t : {&rescale, &map, &viterbiBuiltIn, &viterbiUser, &path, &length, &shape, &whole})
        t->ns.reserve(calls);
    GestureDetectorTrajectory det;
    int err = 0;
    det.init(err, 0, ref.included);
    ARCCriteriaSet arc;
    memset(&arc, 0, sizeof(arc));
    arc.nFixSetPercentAcceptTotalTrajLength =
        ref.fix.sCGSettings.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH;
    arc.nSingleStrokePercentAcceptTotalTrajLength = 100;
    int16_t list[STROKE_DETECTOR_MAX_VALUES];
    int16_t single[STROKE_DETECTOR_MAX_VALUES];
    long allocations = 0;
    // Results are summed here and printed at the end, which keeps the compiler from dropping calls
    // whose value nobody reads.
    long long sink = 0;
    long long points = 0;
    long long observations = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const stroke_gen::Stroke& s : strokes) {
            // The steps of one detection, each on its own.
            const int P = std::min(static_cast<int>(s.size()), 197);
            // Points are stored as interleaved x, y pairs in two copies. The detector's copy goes
            // through the scaling; single keeps the screen coordinates, which the length check
            // needs.
            for (int i = 0; i < P; ++i) {
                det.m_vectCurrentTraj[2 * i] = s[static_cast<size_t>(i)].first;
                det.m_vectCurrentTraj[2 * i + 1] = s[static_cast<size_t>(i)].second;
                single[2 * i] = s[static_cast<size_t>(i)].first;
                single[2 * i + 1] = s[static_cast<size_t>(i)].second;
            }
            float avg = 0.0f;
            int nOut = 0;
            long long t0 = Now();
            ReloscaleFullScaling(det.m_vectCurrentTraj, P, &avg);
            long long t1 = Now();
            rescale.ns.push_back(t1 - t0);
            MapTrajectoryOverCodeVectors(det.m_vectCurrentTraj, P, &g_CodeVectors[0][0],
                                         AUE_STROKE_ALPHABET_SIZE, det.HMMAlphabet,
                                         det.DetectGesture_vExtractedSeq, det.XSeq);
            RemoveConsecRepeats(det.XSeq, P, det.m_Out_seq, nOut);
            // This reading ends the quantisation stage and starts the built-in scoring, so the few
            // additions below are counted with the scoring.
            t0 = Now();
            points += P;
            observations += nOut;
            map.ns.push_back(t0 - t1);
            float med[4];
            for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m)
                sink += static_cast<long long>(
                    ViterbiMedianFLOAT(det.m_Out_seq, nOut, m, det.HMMAlphabet,
                                       &det.ViterbiWorkingMemory, med, nullptr));
            t1 = Now();
            viterbiBuiltIn.ns.push_back(t1 - t0);
            // Index -1 together with a model pointer selects a user model, where the loop above
            // passes a table index and nullptr.
            for (int u = 0; u < AUE_STROKE_USER_SLOTS; ++u)
                sink += static_cast<long long>(
                    ViterbiMedianFLOAT(det.m_Out_seq, nOut, -1, det.HMMAlphabet,
                                       &det.ViterbiWorkingMemory, med, &buf.vTrainedHMMModel[u]));
            t0 = Now();
            viterbiUser.ns.push_back(t0 - t1);
            // Built-in centroids come first, then those of the user slots: with 12 built-in
            // models, m = 14 reads slot 2. User slots have no entry in vDistMax and take the fixed
            // distance 0.1.
            for (int m = 0; m < STROKE_BUILTIN_MODELS + AUE_STROKE_USER_SLOTS; ++m) {
                const float* c =
                    m < STROKE_BUILTIN_MODELS
                        ? &g_PathMatrix[m][0][0]
                        : &buf.vTrainedHMMModel[m - STROKE_BUILTIN_MODELS].vfPathCentroids[0][0];
                sink += CheckPath(det.m_vectCurrentTraj, P, c, AUE_STROKE_PATH_CENTROIDS,
                                  m < STROKE_BUILTIN_MODELS ? ref.fix.vDistMax[m] : 0.1f);
            }
            t1 = Now();
            path.ns.push_back(t1 - t0);
            // k = 0 checks engine index 1, a built-in symbol; k = 1 is the first user slot's
            // index. The user calls differ in the index alone, as all of them are given the model
            // of slot 0.
            for (int k = 0; k <= AUE_STROKE_USER_SLOTS; ++k)
                sink += EvaluateSingleStrokeTrajectory(
                    single, 2 * P, k == 0 ? 1 : STROKE_ENGINE_INDEX_USER_FIRST + k - 1,
                    STROKE_BUILTIN_MODELS, g_vfFixSetTrjLens, buf.vTrainedRnqModel[0], arc);
            t0 = Now();
            length.ns.push_back(t0 - t1);
            for (int m = 0; m < STROKE_BUILTIN_MODELS; ++m)
                sink += det.EvalHeuristicaly(m, nullptr, P);
            t1 = Now();
            shape.ns.push_back(t1 - t0);

            // The whole driver.
            const int n = stroke_gen::StrokeList(s, list);
            // The count is read right around the driver, after StrokeList, so neither building the
            // list nor storing the sample enters the allocation figure.
            const long before = bench_new_count();
            t0 = Now();
            sink += RnqEvaluateSingleInput(list, n, ref.fix, ref.custom, ref.included[0]);
            t1 = Now();
            allocations += bench_new_count() - before;
            whole.ns.push_back(t1 - t0);
        }
    }
    printf("mean points %.1f, mean observations %.1f\n",
           static_cast<double>(points) / static_cast<double>(calls),
           static_cast<double>(observations) / static_cast<double>(calls));
    // The counts in these labels are literals and have to follow STROKE_BUILTIN_MODELS and
    // AUE_STROKE_USER_SLOTS when those change.
    rescale.Report("ReloscaleFullScaling");
    map.Report("MapTrajectory + RemoveRepeats");
    viterbiBuiltIn.Report("ViterbiMedianFLOAT x 12 built-in");
    viterbiUser.Report("ViterbiMedianFLOAT x 5 user");
    path.Report("CheckPath x 17");
    length.Report("EvaluateSingleStroke x 6");
    shape.Report("EvalHeuristicaly x 12");
    whole.Report("RnqEvaluateSingleInput (all)");
    printf("allocations per classification: %.3f\n",
           static_cast<double>(allocations) / static_cast<double>(calls));
    // The capture of the log sink copies every line; the same figure without it.
    dak_hook_log_set_capture(false);
    Times quiet;
    quiet.ns.reserve(calls);
    for (int round = 0; round < rounds; ++round)
        for (const stroke_gen::Stroke& s : strokes) {
            const int n = stroke_gen::StrokeList(s, list);
            const long long t0 = Now();
            sink += RnqEvaluateSingleInput(list, n, ref.fix, ref.custom, ref.included[0]);
            quiet.ns.push_back(Now() - t0);
        }
    quiet.Report("RnqEvaluateSingleInput, no capture");
    dak_hook_log_set_capture(true);
    printf("(%lld)\n", sink);
    // The manager lets go of buf while the heap that holds the manager still exists.
    heap->manager_instance.SetModelPtr(nullptr);
    rnqmem_free();
    return 0;
}
