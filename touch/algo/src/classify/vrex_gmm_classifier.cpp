// Finger-count classifier of the blobs at the labeller's noise-threshold
// level. Each blob's bounding-box patch is normalised into a 20 x 20 window;
// a gate network decides whether the main network is asked. Sizes and labels
// come from the host and the labeller, so every index is checked before use.
#include "algo/vrex_gmm_classifier.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "algo/vrex_feedforward.h"
#include "osal/mm_memory.h"

namespace {

// Estimates how many fingers each labelled blob holds. vrex_gmm_process drives a frame: it copies
// one level's blobs into the work object, then finds each blob's peaks and runs the networks on a
// few of them. Hypotheses land in the work object, likelihoods and the ready flag in file-level
// state that the accessors expose and the next frame overwrites. Allocation and vrex_gmm_cfg_setup
// must come before the first frame. The history functions at the end match blobs between frames
// through a record's occupied value: 0 free, 1 carried over, 2 seen this frame.
constexpr int kMaxBlobs = VREX_GMM_MAX_BLOBS;
constexpr int kPatch = VREX_GMM_MAX_PATCH;
constexpr int kMaxPoints = 5;
constexpr int kMaxEvaluations = 3;
constexpr int kWindow = MLP_IMAGE_ROWS;
// The longest shape is the worst case: 1 x 150 needs 3 * 152 = 456 cells, while 10 x 15 needs only
// 12 * 17 = 204.
constexpr int kGridCells = 456;  // (rows + 2) * (cols + 2) for a 150-pixel patch at most
// A difference of natural logs: 3.0 means the best count must be about 20 times as likely as the
// runner-up to stand alone.
constexpr float kSecondHypothesisGap = 3.0f;
constexpr double kUniform = 0.25;
// Used when the gate does not ask the main network. The log gap between the first two entries is
// about 9.3, so this row yields a single hypothesis.
constexpr double kOneFinger[VREX_GMM_FINGER_COUNTS] = {0.9999, 0.0000934, 0.0000033, 0.0000033};

float GMM_likelihoods[VREX_GMM_MAX_BLOBS * VREX_GMM_FINGER_COUNTS];
float max_neuralnet_combined_log_probabilities = 0.0f;
bool bResultsAvailable = false;
// Starts on and is only ever cleared, by vrex_gmm_cfg_setup. It is file-level, so one
// configuration that clears it does so for every later caller.
bool vrex_bGMM_RTEnable = true;
gmm_internal_history_obj_t intHistoryObj[VREX_GMM_MAX_BLOBS];

// Mixture tables of the configuration; no per-frame step reads them.
const int16_t* gmm_classifer_gConstOne = nullptr;
const int16_t* gmm_classifer_meanOne = nullptr;
const uint16_t* gmm_classifer_invCovOne = nullptr;
const int16_t* gmm_classifer_gConstTwo = nullptr;
const int16_t* gmm_classifer_meanTwo = nullptr;
const uint16_t* gmm_classifer_invCovTwo = nullptr;
const uint8_t* gmm_classifer_centersTwo = nullptr;
const int16_t* gmm_classifer_gConstThree = nullptr;
const int16_t* gmm_classifer_meanThree = nullptr;
const uint16_t* gmm_classifer_invCovThree = nullptr;
const uint8_t* gmm_classifer_centersThree = nullptr;
const int16_t* gmm_classifer_gConstFour = nullptr;
const int16_t* gmm_classifer_meanFour = nullptr;
const uint16_t* gmm_classifer_invCovFour = nullptr;
const uint8_t* gmm_classifer_centersFour = nullptr;

// Evaluation buffers: too large for the framework thread's stack.
double gPatchImage[MLP_IMAGE_SIZE];
double gGateImage[MLP_IMAGE_SIZE];
int32_t gWindow[MLP_IMAGE_SIZE];
float gGrid[kGridCells];

// Leaves p null on failure and zero-filled on success, so the pointer itself tells whether there
// is something to free.
template <typename T>
bool allocFlat(T*& p, size_t count) {
    p = static_cast<T*>(MM_MALLOC(count * sizeof(T)));
    if (p != nullptr) memset(p, 0, count * sizeof(T));
    return p != nullptr;
}

// A table of row pointers plus one block holding every row.
template <typename T>
bool allocRows(T**& table, size_t rows, size_t rowLen) {
    table = static_cast<T**>(MM_MALLOC(rows * sizeof(T*)));
    if (table == nullptr) return false;
    T* block = nullptr;
    // The row table is released here when its block fails, so a caller sees either a complete
    // table or null.
    if (!allocFlat(block, rows * rowLen)) {
        MM_FREE(table);
        table = nullptr;
        return false;
    }
    // Row 0 is the start of the block. freeRows depends on this to release the block through
    // table[0], and the per-frame clearing depends on the rows being contiguous.
    for (size_t r = 0; r < rows; ++r) table[r] = block + r * rowLen;
    return true;
}

template <typename T>
void freeFlat(T*& p) {
    if (p != nullptr) MM_FREE(p);
    p = nullptr;
}

template <typename T>
void freeRows(T**& table) {
    if (table == nullptr) return;
    if (table[0] != nullptr) MM_FREE(table[0]);
    MM_FREE(table);
    table = nullptr;
}

bool networkOn(const vrex_config_neural_network_type* n) {
    return n != nullptr && n->NeuralNet_Enable;
}

// Runs one network on a window; a network that does not fit its arrays is
// not run and counts as switched off.
bool runNetwork(const vrex_config_neural_network_type* n, double* image, double* out) {
    if (!networkOn(n)) return false;
    MLP_Model_One m;
    LoadTrainedMLP(&m, n);
    return MLP_ForwardPass(image, &m, out);
}

bool evaluable(int m, int rows, int cols) {
    if (m < 1 || m > kMaxPoints) return false;
    // Accepts a blob of at least 5 x 2, or a flat one of 2 to 4 rows with at least 5 columns. So 5
    // x 2 and 2 x 5 qualify, while 4 x 4 does not.
    return (rows >= 5 && cols >= 2) || (rows >= 2 && rows <= 4 && cols >= 5);
}

// Fills in the hypotheses of blob i from its copied patch. The peak and size tests must already
// have passed, and row, col and img must come from the current frame.
void evaluateBlob(gmm_internal_obj_t* o, int i, int32_t thre, int32_t valley, float* pLklihood,
                  const vrex_config_neural_network_type* neural,
                  const vrex_config_neural_network_type* neural_lgt) {
    ++o->invokeCnt;
    double g[VREX_NN_MAX_OUTPUTS] = {};
    double out[VREX_NN_MAX_OUTPUTS] = {};
    memset(gPatchImage, 0, sizeof(gPatchImage));
    // A longer side is cut to the window: a 25-row blob contributes its first 20 rows and is not
    // rescaled.
    const int rows = o->row[i] < kWindow ? o->row[i] : kWindow;
    const int cols = o->col[i] < kWindow ? o->col[i] : kWindow;
    // The copy is packed with the clipped width while the source keeps its full stride o->col[i];
    // mixing the two would shear a clipped patch.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) gWindow[r * cols + c] = o->img[i][r * o->col[i] + c];
    preproc_ZeroPadNorm(gWindow, rows, cols, kWindow, MLP_IMAGE_COLS, gPatchImage);
    // The gate overwrites its input during evaluation, so it gets its own copy and the main
    // network still sees the normalised patch.
    memcpy(gGateImage, gPatchImage, sizeof(gGateImage));
    (void)runNetwork(neural_lgt, gGateImage, g);
    // A gate that did not run leaves both outputs at 0. The strict comparison then fails and the
    // one-finger row is taken without asking the main network.
    if (g[0] > g[1]) {
        // When the main network cannot run, all four counts get 0.25. Their logs are equal, so the
        // gap test below keeps two hypotheses.
        if (!runNetwork(neural, gPatchImage, out))
            for (double& v : out) v = kUniform;
    } else {
        for (int k = 0; k < VREX_GMM_FINGER_COUNTS; ++k) out[k] = kOneFinger[k];
    }
    float p[VREX_GMM_FINGER_COUNTS];
    for (int k = 0; k < VREX_GMM_FINGER_COUNTS; ++k) {
        // A probability of 0 becomes minus infinity, which still compares correctly and sorts
        // behind every finite value.
        p[k] = static_cast<float>(log(out[k]));
        o->gmmMaxLogProb[i][k] = p[k];
        if (pLklihood != nullptr)
            pLklihood[VREX_GMM_FINGER_COUNTS * i + k] = static_cast<float>(out[k]);
    }
    int s[VREX_GMM_FINGER_COUNTS];
    vrex_gmm_sort_and_keep_track_of_idx(p, s, VREX_GMM_FINGER_COUNTS);
    o->hypChosen[i][0] = s[0] + 1;
    // With 0.96 against 0.04 the logs differ by about 3.18 and one hypothesis remains; with 0.9
    // against 0.1 they differ by about 2.20 and both are kept. Stored hypotheses are finger counts
    // from 1, hence the + 1 on each index.
    if (p[s[0]] - kSecondHypothesisGap > p[s[1]]) {
        o->numHypChosen[i] = 1;
    } else {
        o->numHypChosen[i] = 2;
        o->hypChosen[i][1] = s[1] + 1;
    }
    // A one-finger hypothesis keeps the level's own threshold. A multi-finger one gets the highest
    // valley found in the blob, the value that lies between its peaks.
    for (int h = 0; h < o->numHypChosen[i]; ++h)
        o->maxValley[i][h] = o->hypChosen[i][h] == 1 ? thre : valley;
    // Overwritten by each evaluated blob, so after a frame it describes the last one evaluated,
    // not the best of the frame.
    if (pLklihood != nullptr) {
        float best = p[0];
        for (float v : p) best = v > best ? v : best;
        max_neuralnet_combined_log_probabilities = best;
    }
}

}  // namespace

// Pointers must be null on entry: the chain stops at the first failure, and the clean-up then
// visits every field, including those the chain never reached.
int vrex_gmm_internal_obj_mem_alloc(gmm_internal_obj_t* o) {
    if (o == nullptr) return -1;
    o->invokeCnt = 0;
    const bool ok = allocFlat(o->row, kMaxBlobs) && allocFlat(o->col, kMaxBlobs) &&
                    allocFlat(o->st_row, kMaxBlobs) && allocFlat(o->st_col, kMaxBlobs) &&
                    allocFlat(o->numHypChosen, kMaxBlobs) &&
                    allocFlat(o->numMaxPoints, kMaxBlobs) && allocFlat(o->pNClassOut, 8) &&
                    allocRows(o->classMapInput, kMaxBlobs, kPatch) &&
                    allocFlat(o->classMapOutput, kPatch) && allocRows(o->img, kMaxBlobs, kPatch) &&
                    allocRows(o->hypChosen, kMaxBlobs, 2) &&
                    allocRows(o->maxPointElemXY, kMaxBlobs, 2 * kMaxPoints) &&
                    allocRows(o->gmmMaxLogProb, kMaxBlobs, VREX_GMM_FINGER_COUNTS) &&
                    allocRows(o->gmmChosenIdx, kMaxBlobs, VREX_GMM_FINGER_COUNTS) &&
                    allocRows(o->maxValley, kMaxBlobs, 2);
    if (ok) return 0;
    vrex_gmm_internal_obj_mem_free(o);
    return -1;
}

// Each helper nulls its pointer, so a partly built or already released object can be passed again.
// The object itself remains the caller's.
void vrex_gmm_internal_obj_mem_free(gmm_internal_obj_t* o) {
    if (o == nullptr) return;
    freeRows(o->maxValley);
    freeRows(o->gmmChosenIdx);
    freeRows(o->gmmMaxLogProb);
    freeRows(o->maxPointElemXY);
    freeRows(o->hypChosen);
    freeRows(o->img);
    freeFlat(o->classMapOutput);
    freeRows(o->classMapInput);
    freeFlat(o->pNClassOut);
    freeFlat(o->numMaxPoints);
    freeFlat(o->numHypChosen);
    freeFlat(o->st_col);
    freeFlat(o->st_row);
    freeFlat(o->col);
    freeFlat(o->row);
}

int vrex_gmm_cfg_setup(const vrex_config_finger_separation_type* cfg, gmm_internal_obj_t* o,
                       const vrex_config_neural_network_type* neural) {
    if (cfg == nullptr || o == nullptr) return 0;
    const vrex_config_gmm_type& g = cfg->gmm;
    // The mixtures and the main network are alternatives: with both or
    // neither configured the switch goes off, and set-up never turns it back
    // on. The gate network alone still runs the classifier.
    if (g.gmmEnableFromCfg == networkOn(neural)) vrex_bGMM_RTEnable = false;
    o->maxInvPerFrm = g.maxInvPerFrm;
    o->tinyTrackerDist = g.tinyTrackerDist;
    o->tinyTrackerPeakVal = g.tinyTrackerPeakVal;
    o->tinyTrackerPixelCnt = g.tinyTrackerPixelCnt;
    o->resampleSize = g.resampleSize;
    o->singleObjMaxRowCount = g.singleObjMaxRowCount;
    o->singleObjMaxColCount = g.singleObjMaxColCount;
    o->numCentroidsOne = g.numCentroidsOne;
    o->numCentroidsTwo = g.numCentroidsTwo;
    o->numCentroidsThree = g.numCentroidsThree;
    o->numCentroidsFour = g.numCentroidsFour;
    // For resampleSize 6 the length is 2 + 36 = 38, the group field 38 / 4 + 1 = 10 and the
    // remainder 2. vrex_gmm_calcLogProb undoes the + 1: 4 * (10 - 1) + 2 = 38.
    o->featureLen = 2 + o->resampleSize * o->resampleSize;
    o->featureLenDivBy4 = o->featureLen / 4 + 1;
    o->featureLenDivBy4Remain = o->featureLen - 4 * (o->featureLen / 4);
    // Only addresses are kept from here on, so the configuration's tables must stay in place after
    // set-up.
    gmm_classifer_gConstOne = g.classifer_gConstOne;
    gmm_classifer_meanOne = g.classifer_meanOne;
    gmm_classifer_invCovOne = g.classifer_invCovOne;
    gmm_classifer_gConstTwo = g.classifer_gConstTwo;
    gmm_classifer_meanTwo = g.classifer_meanTwo;
    gmm_classifer_invCovTwo = g.classifer_invCovTwo;
    gmm_classifer_centersTwo = g.classifer_centersTwo;
    gmm_classifer_gConstThree = g.classifer_gConstThree;
    gmm_classifer_meanThree = g.classifer_meanThree;
    gmm_classifer_invCovThree = g.classifer_invCovThree;
    gmm_classifer_centersThree = g.classifer_centersThree;
    gmm_classifer_gConstFour = g.classifer_gConstFour;
    gmm_classifer_meanFour = g.classifer_meanFour;
    gmm_classifer_invCovFour = g.classifer_invCovFour;
    gmm_classifer_centersFour = g.classifer_centersFour;
    return 0;
}

// Set-up allocates nothing and merely points into the configuration, which leaves nothing to
// release here.
void vrex_gmm_cfg_memfree(void) {}

bool vrex_gmm_rt_enabled(void) {
    return vrex_bGMM_RTEnable;
}

// Cuts every class of level l out of the image in two passes: the first finds bounding boxes, the
// second copies pixels, because a pixel's offset depends on its finished box. Returns 1 on success
// and -1 when the level, class count or a box exceeds the buffers. A class count of 0 is also
// refused.
int vrex_gmm_fill_up_internal_obj(const mlev_t* pML, const int32_t* input, gmm_internal_obj_t* o,
                                  int l) {
    if (pML == nullptr || input == nullptr || o == nullptr || l < 0 || l >= pML->nLevs) return -1;
    const int n = pML->pNClass[l];
    if (n < 1 || n > kMaxBlobs) return -1;
    // One call from row 0 clears all rows, as they share a block. Without it, box cells outside
    // the blob would show an earlier frame's pixels.
    memset(o->classMapInput[0], 0, static_cast<size_t>(kMaxBlobs * kPatch));
    memset(o->img[0], 0, sizeof(int32_t) * static_cast<size_t>(kMaxBlobs * kPatch));
    const int W = pML->W;
    const int H = pML->H;
    int top[kMaxBlobs], left[kMaxBlobs], bottom[kMaxBlobs], right[kMaxBlobs];
    for (int c = 0; c < n; ++c) {
        // Boxes start inverted, so the first pixel of a class sets all four edges.
        top[c] = H;
        left[c] = W;
        bottom[c] = right[c] = -1;
    }
    const size_t P = static_cast<size_t>(W) * static_cast<size_t>(H);
    // Each level owns a run of W * H coordinate pairs of two bytes, hence the factor 2 in both the
    // offset and the reads.
    const uint8_t* xy = pML->pcElemXY + 2 * static_cast<size_t>(l) * P;
    const int ne = pML->piNElems[l];
    // The pixel's class at level l, or -1 for a pixel outside the image or
    // the level's classes.
    auto classOf = [&](int e, int& x, int& y) {
        x = xy[2 * e];
        y = xy[2 * e + 1];
        if (x >= W || y >= H) return -1;
        // Labels count from 1, so an unlabelled pixel's 0 becomes -1 and is skipped by the
        // callers' c < 0 test.
        const int c = pML->ppucMap[x + y * W][l] - 1;
        return c < n ? c : -1;
    };
    for (int e = 0; e < ne; ++e) {
        int x, y;
        const int c = classOf(e, x, y);
        if (c < 0) continue;
        if (y < top[c]) top[c] = y;
        if (y > bottom[c]) bottom[c] = y;
        if (x < left[c]) left[c] = x;
        if (x > right[c]) right[c] = x;
    }
    for (int c = 0; c < n; ++c) {
        o->row[c] = bottom[c] - top[c] + 1;
        o->col[c] = right[c] - left[c] + 1;
        o->st_row[c] = top[c];
        o->st_col[c] = left[c];
        // Must precede the second pass, whose writes rely on it. A class without pixels keeps its
        // inverted box of -H by -W, and that product also fails on a panel of more than kPatch
        // pixels.
        if (o->row[c] * o->col[c] > kPatch) return -1;
    }
    for (int e = 0; e < ne; ++e) {
        int x, y;
        const int c = classOf(e, x, y);
        if (c < 0) continue;
        // Row-major inside the box: with the box starting at column 5, row 3 and 4 columns wide,
        // pixel (7, 4) goes to 2 + 4 * 1 = 6.
        const int k = (x - o->st_col[c]) + o->col[c] * (y - o->st_row[c]);
        o->classMapInput[c][k] = static_cast<uint8_t>(c + 1);
        o->img[c][k] = input[x + y * W];
    }
    // Restarts the evaluation budget that vrex_gmm_pick_hyp compares with maxInvPerFrm.
    o->invokeCnt = 0;
    return 1;
}

// Orders the indices by falling value and leaves x alone: {-2, -0.5, -3} gives {1, 0, 2}. idx
// needs room for n entries.
void vrex_gmm_sort_and_keep_track_of_idx(const float* x, int* idx, int n) {
    for (int k = 0; k < n; ++k) idx[k] = k;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if (x[idx[b]] > x[idx[a]]) {
                const int t = idx[a];
                idx[a] = idx[b];
                idx[b] = t;
            }
}

// Puts the most isolated peak first, measured by the city-block distance to its nearest neighbour,
// with the higher signal first on a tie. Peaks (0,0), (0,2) and (5,5) have distances 2, 2 and 8,
// so (5,5) leads. n must not exceed kMaxPoints.
void vrex_gmm_sortMaxPoints(const int32_t* scratch, int rows, int cols, uint8_t* pts, int n) {
    (void)rows;
    if (n <= 1) return;
    int d[kMaxPoints];
    int16_t q[kMaxPoints];
    for (int i = 0; i < n; ++i) {
        d[i] = 1 << 30;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            const int dist = abs(pts[2 * i] - pts[2 * j]) + abs(pts[2 * i + 1] - pts[2 * j + 1]);
            if (dist < d[i]) d[i] = dist;
        }
        q[i] = static_cast<int16_t>(scratch[pts[2 * i] * cols + pts[2 * i + 1]]);
    }
    for (int a = 0; a < n - 1; ++a)
        for (int b = a + 1; b < n; ++b)
            if (d[b] > d[a] || (d[b] == d[a] && q[b] > q[a])) {
                // Distance, signal and coordinates move together; the distances are not
                // recomputed, so a partial swap would pair a peak with another's rank.
                const int td = d[a];
                d[a] = d[b];
                d[b] = td;
                const int16_t tq = q[a];
                q[a] = q[b];
                q[b] = tq;
                for (int k = 0; k < 2; ++k) {
                    const uint8_t t = pts[2 * a + k];
                    pts[2 * a + k] = pts[2 * b + k];
                    pts[2 * b + k] = t;
                }
            }
}

// Measures one patch and lists its peaks as (row, column) byte pairs relative to the patch, while
// the centroid is in panel coordinates. pts needs room for kMaxPoints pairs. An unusable size or
// too little signal returns 0 peaks.
int vrex_gmm_calcBasicProperties(const int32_t* scratch, int rows, int cols, uint8_t* pts,
                                 int stRow, int stCol, gmm_internal_history_obj_t* h,
                                 int32_t* maxValley) {
    *h = gmm_internal_history_obj_t{};
    *maxValley = 0;
    if (rows < 1 || cols < 1 || rows * cols > kPatch) return 0;
    // The border of one zero cell on each side lets edge pixels read all eight neighbours without
    // bounds checks.
    const int gc = cols + 2;
    memset(gGrid, 0, sizeof(gGrid));
    int32_t peak = 0;
    float sum = 0.0f;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const int32_t v = scratch[(r - 1) * cols + c - 1];
            if (v == 0) continue;
            // The small position term breaks ties on plateaus: equal values of 80 in row 2,
            // columns 3 and 4 become 80.23 and 80.24, so one peak is found instead of two. Between
            // neighbours the term differs by at most 0.11, too little to reverse a difference of
            // one whole count.
            gGrid[r * gc + c] = static_cast<float>((static_cast<double>(r) * 10.0 + c) / 100.0 + v);
            ++h->pixel_cnt;
            h->row_coord += static_cast<float>(v * (stRow - 1 + r));
            h->col_coord += static_cast<float>(v * (stCol - 1 + c));
            if (v > peak) peak = v;
            sum += static_cast<float>(v);
        }
    h->rows = rows;
    h->cols = cols;
    h->peak_val = peak;
    // Also keeps the centroid division away from a zero or negative sum.
    if (sum <= 1.0f) return 0;
    h->row_coord /= sum;
    h->col_coord /= sum;
    // A peak must exceed 30 percent of the patch maximum: with a maximum of 200, a local top of 60
    // is dropped and 61 is kept.
    const double t = 0.3 * peak;
    int m = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const float* z = &gGrid[r * gc + c];
            const int32_t v = scratch[(r - 1) * cols + c - 1];
            const float up = z[-gc], down = z[gc], lf = z[-1], rt = z[1];
            const float ul = z[-gc - 1], ur = z[-gc + 1], dl = z[gc - 1], dr = z[gc + 1];
            if (*z >= up && *z >= down && *z >= lf && *z >= rt && *z >= ul && *z >= ur &&
                *z >= dl && *z >= dr && v > t) {
                pts[2 * m] = static_cast<uint8_t>(r - 1);
                pts[2 * m + 1] = static_cast<uint8_t>(c - 1);
                ++m;
                // A fifth peak ends the scan at once, so cells after it add neither peaks nor
                // valleys.
                if (m == kMaxPoints) {
                    vrex_gmm_sortMaxPoints(scratch, rows, cols, pts, m);
                    h->num_peaks = m;
                    return m;
                }
            }
            // A cell counts as a valley when both neighbours on one of the four axes are at least
            // as high. In a row 90, 40, 85 the 40 qualifies; the highest such value is kept.
            if ((up >= *z && down >= *z) || (lf >= *z && rt >= *z) || (ul >= *z && dr >= *z) ||
                (dl >= *z && ur >= *z))
                *maxValley = v > *maxValley ? v : *maxValley;
        }
    vrex_gmm_sortMaxPoints(scratch, rows, cols, pts, m);
    h->num_peaks = m;
    return m;
}

// Evaluates blobs in label order until the blobs, the fixed limit of three evaluations or the
// configured budget run out. The likelihoods are zeroed first, so a blob that was not evaluated
// reads as four zeros.
void vrex_gmm_pick_hyp(const mlev_t* pML, gmm_internal_obj_t* o, int l,
                       gmm_internal_history_obj_t* history, int32_t thre, float* pLklihood,
                       const vrex_config_neural_network_type* neural,
                       const vrex_config_neural_network_type* neural_lgt) {
    (void)history;
    gmm_internal_history_obj_t scratch{};
    max_neuralnet_combined_log_probabilities = 0.0f;
    if (pLklihood != nullptr)
        memset(pLklihood, 0, sizeof(float) * VREX_GMM_MAX_BLOBS * VREX_GMM_FINGER_COUNTS);
    const int n = pML->pNClass[l];
    if (n <= 0) return;
    const bool anyNetwork = networkOn(neural) || networkOn(neural_lgt);
    int e = 0;
    for (int i = 0; i < kMaxBlobs && i < n && e < kMaxEvaluations; ++i) {
        // The one-finger default is written before any test can leave the blob, so a skipped blob
        // still carries a valid hypothesis.
        o->numHypChosen[i] = 1;
        o->hypChosen[i][0] = 1;
        if (o->invokeCnt >= o->maxInvPerFrm) return;
        int32_t valley = 0;
        const int m =
            vrex_gmm_calcBasicProperties(o->img[i], o->row[i], o->col[i], o->maxPointElemXY[i],
                                         o->st_row[i], o->st_col[i], &scratch, &valley);
        o->numMaxPoints[i] = m;
        if (!anyNetwork || !evaluable(m, o->row[i], o->col[i])) continue;
        evaluateBlob(o, i, thre, valley, pLklihood, neural, neural_lgt);
        // Only evaluated blobs use up the limit; those skipped above do not.
        ++e;
    }
}

int vrex_gmm_process(const mlev_t* pML, gmm_internal_obj_t* intObj, const int32_t* input,
                     const int32_t* tvec, int32_t maxVal, bool initHistory,
                     const vrex_config_neural_network_type* neural,
                     const vrex_config_neural_network_type* neural_lgt) {
    (void)maxVal;
    // Lowered before anything else, so each early return below leaves the results marked as not
    // available.
    bResultsAvailable = false;
    // A reset wipes the records and ends the call without reading the map or the thresholds, which
    // may therefore be null.
    if (initHistory) {
        for (gmm_internal_history_obj_t& h : intHistoryObj) h = gmm_internal_history_obj_t{};
        return 0;
    }
    if (!vrex_bGMM_RTEnable && !networkOn(neural_lgt)) return 0;
    // Without a work object the classifier was never set up: it stays off.
    if (intObj == nullptr || intObj->row == nullptr) return 0;
    if (pML == nullptr || tvec == nullptr) return -1;
    const int l = pML->maxVal_8_lev;
    const int r = vrex_gmm_fill_up_internal_obj(pML, input, intObj, l);
    if (r < 0) return -1;
    // tvec[l] is read only after the fill step has confirmed that l is a valid level.
    vrex_gmm_pick_hyp(pML, intObj, l, intHistoryObj, tvec[l], GMM_likelihoods, neural, neural_lgt);
    bResultsAvailable = true;
    return r;
}

// Hands out the shared buffer itself, four values per blob. The next evaluated frame overwrites
// it, so a caller that needs the values longer must copy them.
float* vrex_gmm_likelihoods(void) {
    return GMM_likelihoods;
}

bool vrex_gmm_procStatus(void) {
    return bResultsAvailable;
}

void vrex_gmm_clear_status(void) {
    bResultsAvailable = false;
}

float* vrex_Get_NeuralNet_Combined_Log_Probabilities(void) {
    return &max_neuralnet_combined_log_probabilities;
}

namespace {

// The history functions scan this many entries without taking a length, so any array passed to
// them must hold at least 20.
constexpr int kTrackerRecords = 20;
constexpr int kMaxTrackedFrames = 1000;

int32_t saturating_add(int32_t a, int64_t b) {
    // The addition is done in 64 bits, so it can pass the 32-bit range before being clamped:
    // INT32_MAX plus 1 stays INT32_MAX.
    const int64_t v = int64_t{a} + b;
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}

// Copies measurements only. The occupied state, frame count, smoothed values and decision history
// belong to the record and are left to the callers.
void copy_properties(gmm_internal_history_obj_t* dst, const gmm_internal_history_obj_t* src) {
    dst->row_coord = src->row_coord;
    dst->col_coord = src->col_coord;
    dst->num_peaks = src->num_peaks;
    dst->rows = src->rows;
    dst->cols = src->cols;
    dst->pixel_cnt = src->pixel_cnt;
    dst->peak_val = src->peak_val;
}

}  // namespace

// Scores a feature vector as minus gConst minus a weighted sum of squared differences, in fixed
// point. Null tables give 0.
float vrex_gmm_calcLogProb(const int16_t* vector, int32_t gConst, const int16_t* mean,
                           const int16_t* invCov, int, int featureLenDivBy4,
                           int featureLenDivBy4Remain) {
    if (vector == nullptr || mean == nullptr || invCov == nullptr) return 0.0f;
    const int head = featureLenDivBy4 > 1 ? 4 * (featureLenDivBy4 - 1) : 0;
    const int n = head + (featureLenDivBy4Remain > 0 ? featureLenDivBy4Remain : 0);
    int32_t laneA = 0, laneB = 0;
    for (int j = 0; j < n; ++j) {
        const int16_t diff = static_cast<int16_t>(vector[j] - mean[j]);
        const int32_t d = static_cast<uint16_t>(diff < 0 ? -diff : diff);
        // The scaling amounts to d * d / 128, so a difference of 64 gives 32. The 64-bit product
        // keeps the step before the shift from overflowing.
        const int16_t q = static_cast<int16_t>(((static_cast<int64_t>(d) * 512) * d) >> 16);
        const int32_t term = int32_t{q} * invCov[j];
        // Elements 0 and 1 of each group of four feed one lane, 2 and 3 the other.
        if ((j & 3) < 2)
            laneA = saturating_add(laneA, term);
        else
            laneB = saturating_add(laneB, term);
    }
    // Shifting each lane before adding keeps their sum within 32 bits. Lanes of 6400 and 640 give
    // 100 + 10 = 110, and with gConst 5 the result is -5 - 110 / 64 = -6.71875.
    const uint32_t sum = (static_cast<uint32_t>(laneA) >> 6) + (static_cast<uint32_t>(laneB) >> 6);
    return static_cast<float>(-static_cast<double>(gConst) - static_cast<double>(sum) / 64.0);
}

// Finds the last level whose threshold does not exceed an eighth of maxVal, assuming rising
// thresholds. For {10, 20, 40, 80} and maxVal 400 the target is 50 and the answer is level 2.
// Level 0 is the fallback and is not compared itself.
int vrex_gmm_pick_gmm_input_level(int totalLevel, const int32_t* tvec, int32_t maxVal,
                                  const vrex_config_neural_network_type*) {
    if (totalLevel <= 1 || tvec == nullptr) return 0;
    const int32_t target = maxVal / 8;
    for (int i = 1; i < totalLevel; ++i)
        if (tvec[i] > target) return i - 1;
    return totalLevel - 1;
}

bool vrex_gmm_historyTracked(float minDist, int32_t peak_val_diff, int pixel_cnt_diff,
                             int num_peaks_diff, const gmm_internal_obj_t* intObj) {
    // The distance must be strictly below the limit; the negated form also turns a NaN distance
    // into no match.
    if (intObj == nullptr || !(static_cast<float>(intObj->tinyTrackerDist) > minDist)) return false;
    // Widened before negation because the negative of INT32_MIN does not fit in 32 bits.
    const int64_t peak = peak_val_diff < 0 ? -int64_t{peak_val_diff} : peak_val_diff;
    const int pixels = pixel_cnt_diff < 0 ? -pixel_cnt_diff : pixel_cnt_diff;
    // Two ways to match: similar peak height and size with the same number of peaks, or an
    // identical pixel count, which suffices whatever the other two differences are.
    return (peak < intObj->tinyTrackerPeakVal && num_peaks_diff == 0 &&
            pixels < intObj->tinyTrackerPixelCnt) ||
           pixel_cnt_diff == 0;
}

int vrex_gmm_lookIntoHistory(gmm_internal_history_obj_t* records,
                             const gmm_internal_history_obj_t* local_obj,
                             const gmm_internal_obj_t* intObj) {
    if (records == nullptr || local_obj == nullptr) return -1;
    // The blob's own size limits the search: a 4 x 3 blob considers only records nearer than 7.
    float minDist = static_cast<float>(local_obj->rows + local_obj->cols);
    int best = -1;
    int32_t peakDiff = 0;
    int pixelDiff = 0, peaksDiff = 0;
    for (int k = 0; k < kTrackerRecords; ++k) {
        const gmm_internal_history_obj_t& h = records[k];
        // A record already claimed this frame is marked 2 and skipped, so two blobs cannot take
        // the same one once the first match has been stored.
        if (h.occupied != 1) continue;
        const float dist = std::fabs(local_obj->row_coord - h.row_coord) +
                           std::fabs(local_obj->col_coord - h.col_coord);
        if (!(dist < minDist)) continue;
        minDist = dist;
        best = k;
        peakDiff = saturating_add(local_obj->peak_val, -int64_t{h.peak_val});
        pixelDiff = local_obj->pixel_cnt - h.pixel_cnt;
        peaksDiff = local_obj->num_peaks - h.num_peaks;
    }
    // Only the nearest record is put to the test. If it fails, a farther one that might pass is
    // not tried.
    if (best < 0) return -1;
    return vrex_gmm_historyTracked(minDist, peakDiff, pixelDiff, peaksDiff, intObj) ? best : -1;
}

void vrex_gmm_updateHistoryProperties(gmm_internal_history_obj_t* dst,
                                      const gmm_internal_history_obj_t* src) {
    if (dst == nullptr || src == nullptr) return;
    // Marks the record as seen, which carries it through the next vrex_gmm_updateHistory.
    dst->occupied = 2;
    copy_properties(dst, src);
    // The count stops at 1001, so a long-lived blob cannot overflow it.
    if (dst->frmCnt <= kMaxTrackedFrames) ++dst->frmCnt;
}

int vrex_gmm_insertHistoryNewEntry(gmm_internal_history_obj_t* dstArrayPtr,
                                   const gmm_internal_history_obj_t* src) {
    if (dstArrayPtr == nullptr || src == nullptr) return -1;
    for (int k = 0; k < kTrackerRecords; ++k) {
        gmm_internal_history_obj_t& d = dstArrayPtr[k];
        // Records marked 1 are not reused, since a later blob of the same frame may still match
        // them. With no free record the function returns -1 and stores nothing.
        if (d.occupied != 0) continue;
        d.occupied = 2;
        copy_properties(&d, src);
        d.frmCnt = 1;
        for (int c = 0; c < VREX_GMM_FINGER_COUNTS; ++c) {
            d.maxLogProbSmoothed[c] = 0.0f;
            d.decisionHistory[c] = 0;
        }
        return k;
    }
    return -1;
}

// Closes a frame, after its blobs have been matched or inserted: states {1, 2, 0} become {0, 1,
// 0}.
void vrex_gmm_updateHistory(gmm_internal_history_obj_t* records) {
    if (records == nullptr) return;
    // Dropping unseen records must come first; with the loops swapped, the records just turned
    // from 2 to 1 would be dropped as well.
    for (int k = 0; k < kTrackerRecords; ++k)
        if (records[k].occupied == 1) records[k].occupied = 0;
    for (int k = 0; k < kTrackerRecords; ++k)
        if (records[k].occupied == 2) records[k].occupied = 1;
}
