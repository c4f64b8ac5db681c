// Multi-level connected components. One raster pass over the pixels on at
// level 0 labels every level with a union-find table per level; features are
// gathered in one pass over the level's element list, or for all levels at
// once by adding each pixel to its highest level's class and each class to
// the class below that holds it, so a level costs O(its pixels) whatever
// its class count.
//
// Data layout: the label map holds nLevs bytes per pixel, levels 0..L-1
// written by the labelling. Element list l holds the pixels on at level l in
// raster order, as (x, y) byte pairs and pixel indexes, P entries apart per
// level; a pixel on at level l is on at every level below it, so the level-0
// list names every pixel holding a label, and it is what the next labelling
// clears. Per-class arrays are [level * halfsize + class - 1].
#include "algo/vrex_mlev.h"

#include <stdint.h>
#include <string.h>

#include <bit>

#include "common/touch_log.h"
#include "osal/mm_memory.h"

namespace {

// Process-wide: set once a level ran out of labels.
bool Warned = false;
// Levels of the current labelling that could not open a class.
bool levelOverflow[MLEV_MAX_COMPUTED_LEVELS];
// Features of the classes of the level being measured, gathered in one
// place per class before they go to the per-class arrays.
struct ClassAcc {
    uint32_t n;
    uint32_t m00, m01, m02, m10, m20, m11;
    // The running maximum starts at the empty-class peak, so the first pixel
    // above it takes the peak and a class never above it keeps (-1, -1).
    int32_t peak;
    int peakX, peakY;
    // The box starts inverted; words, so the updates need no branch.
    uint32_t minX, maxX, minY, maxY;
    uint32_t sumX, sumY;
    // Where sums of parts are merged: the pixel index of the peak, so ties
    // go to the first pixel in raster order, and any one pixel of the class.
    int peakP;
    int anyP;
};
constexpr ClassAcc kClassAccStart = {
    0, 0,          0, 0, 0, 0,         0, MLEV_EMPTY_PEAK_VALUE, -1, -1, UINT32_MAX,
    0, UINT32_MAX, 0, 0, 0, INT32_MAX, -1};
ClassAcc classAcc[MLEV_MAX_CLASS_SLOTS + 1];

// Entry k holds k (256 wraps to 0, as a byte store of k would).
struct IdentityTable {
    uint8_t v[MLEV_MAX_CLASS_SLOTS + 1];
};
constexpr IdentityTable kIdentityTable = [] {
    IdentityTable t{};
    for (int k = 0; k <= MLEV_MAX_CLASS_SLOTS; ++k) t.v[k] = static_cast<uint8_t>(k);
    return t;
}();
constexpr const uint8_t* kIdentity = kIdentityTable.v;

constexpr int kNumIntFields = 27;
constexpr int kNumByteFields = 4;
constexpr int32_t kLowCentreValue = 159;  // Q4, below 10 counts

bool initialised(const mlev_t* pML) {
    return pML != NULL && pML->initialized_flag == MLEV_INITIALIZED_FLAG;
}

inline uint8_t realClass(uint8_t* table, uint8_t c) {
    uint8_t root = c;
    int steps = 0;
    while (table[root] != root) {
        root = table[root];
        ++steps;
    }
    if (steps >= 2) {
        while (table[c] != root) {
            const uint8_t next = table[c];
            table[c] = root;
            c = next;
        }
    }
    return root;
}

inline uint8_t clink2(uint8_t* table, uint8_t c1, uint8_t c2) {
    const uint8_t r1 = realClass(table, c1);
    const uint8_t r2 = realClass(table, c2);
    if (r1 == r2) return r1;
    if (r1 < r2) {
        table[r2] = r1;
        return r1;
    }
    table[r1] = r2;
    return r2;
}

inline uint8_t clink3(uint8_t* table, uint8_t c1, uint8_t c2, uint8_t c3) {
    const uint8_t r1 = realClass(table, c1);
    const uint8_t r2 = realClass(table, c2);
    const uint8_t r3 = realClass(table, c3);
    uint8_t m = r1 < r2 ? r1 : r2;
    if (r3 < m) m = r3;
    table[r1] = m;
    table[r2] = m;
    table[r3] = m;
    return m;
}

inline void clink(uint8_t* table, uint8_t a, uint8_t b) {
    const uint8_t ra = realClass(table, a);
    const uint8_t rb = realClass(table, b);
    if (ra < rb)
        table[rb] = ra;
    else if (rb < ra)
        table[ra] = rb;
}

// The largest label a level may open: 8-bit labels and table indexes both
// bound it.
inline int labelCap(const mlev_t* pML) {
    return pML->halfsize < MLEV_MAX_LABEL ? pML->halfsize : MLEV_MAX_LABEL;
}

inline uint8_t openClass(mlev_t* pML, int l, int cap) {
    if (pML->pNClass[l] >= cap) {
        levelOverflow[l] = true;
        Warned = true;
        return 0;
    }
    return static_cast<uint8_t>(++pML->pNClass[l]);
}

constexpr int kNumBlocks = 13;
// Per-class arrays sit one cache line apart beyond their size: arrays a
// multiple of 4 KB apart would share cache sets while a level's features
// are written.
constexpr size_t kFieldPad = 64;

// Distance between two per-class arrays of one block, in elements.
size_t fieldStride(const mlev_t* pML, size_t elemSize) {
    return static_cast<size_t>(pML->nLevs) * static_cast<size_t>(pML->halfsize) +
           kFieldPad / elemSize;
}

// Sizes of the instance's allocations, in allocation order.
void blockSizes(const mlev_t* pML, size_t* sizes) {
    const size_t P = static_cast<size_t>(pML->W) * static_cast<size_t>(pML->H);
    const size_t nL = static_cast<size_t>(pML->nLevs);
    const size_t perClass = nL * static_cast<size_t>(pML->halfsize);
    const size_t tableBytes = static_cast<size_t>(pML->halfsize + 1);
    const size_t s[kNumBlocks] = {P * sizeof(uint8_t*),
                                  P * nL,
                                  fieldStride(pML, sizeof(int)) * kNumIntFields * sizeof(int),
                                  fieldStride(pML, 1) * kNumByteFields,
                                  perClass * sizeof(int32_t),
                                  nL * sizeof(int),
                                  nL * sizeof(int),
                                  nL * nL * sizeof(mlev_linkage_type),
                                  nL * sizeof(uint8_t*),
                                  nL * tableBytes,
                                  tableBytes,
                                  nL * P * 2,
                                  nL * P * sizeof(int)};
    memcpy(sizes, s, sizeof(s));
}

// The blocks of an initialised instance, in allocation order; each block's
// first field holds its start.
void currentBlocks(const mlev_t* pML, void** blk) {
    void* const b[kNumBlocks] = {
        pML->ppucMap,       pML->ppucMap != NULL ? pML->ppucMap[0] : NULL,
        pML->peakX,         pML->maxX,
        pML->peakVals,      pML->pNClass,
        pML->piNElems,      pML->pLinkage,
        pML->ppucClassMaps, pML->ppucClassMaps != NULL ? pML->ppucClassMaps[0] : NULL,
        pML->pucReclass,    pML->pcElemXY,
        pML->piElemLC};
    memcpy(blk, b, sizeof(b));
}

void freeBlocks(void** blk) {
    for (int i = 0; i < kNumBlocks; ++i) {
        if (blk[i] != NULL) {
            MM_FREE(blk[i]);
            blk[i] = NULL;
        }
    }
}

void assignBlocks(mlev_t* pML, void** blk) {
    const size_t P = static_cast<size_t>(pML->W) * static_cast<size_t>(pML->H);
    const size_t nL = static_cast<size_t>(pML->nLevs);
    pML->ppucMap = static_cast<uint8_t**>(blk[0]);
    uint8_t* labels = static_cast<uint8_t*>(blk[1]);
    for (size_t p = 0; p < P; ++p) pML->ppucMap[p] = labels + p * nL;
    int* ints = static_cast<int*>(blk[2]);
    int** fields[kNumIntFields] = {&pML->peakX,
                                   &pML->peakY,
                                   &pML->classNSamples,
                                   &pML->classWidth,
                                   &pML->classHeight,
                                   &pML->area,
                                   &pML->z_feature,
                                   &pML->center_below,
                                   &pML->mm2Area,
                                   &pML->M_00,
                                   &pML->M_01,
                                   &pML->M_02,
                                   &pML->M_10,
                                   &pML->M_20,
                                   &pML->M_11,
                                   &pML->orientation,
                                   &pML->hasOrientation,
                                   &pML->major,
                                   &pML->minor,
                                   &pML->peakVal,
                                   &pML->status,
                                   &pML->meta_lumpsID,
                                   &pML->peakX_cache,
                                   &pML->peakY_cache,
                                   &pML->area_cache,
                                   &pML->mm2area_at_maxVal_8_lev,
                                   &pML->area_at_maxVal_8_lev};
    const size_t intStride = fieldStride(pML, sizeof(int));
    for (int i = 0; i < kNumIntFields; ++i) *fields[i] = ints + static_cast<size_t>(i) * intStride;
    uint8_t* bytes = static_cast<uint8_t*>(blk[3]);
    uint8_t** bfields[kNumByteFields] = {&pML->maxX, &pML->maxY, &pML->minX, &pML->minY};
    for (int i = 0; i < kNumByteFields; ++i)
        *bfields[i] = bytes + static_cast<size_t>(i) * fieldStride(pML, 1);
    pML->peakVals = static_cast<int32_t*>(blk[4]);
    pML->pNClass = static_cast<int*>(blk[5]);
    pML->piNElems = static_cast<int*>(blk[6]);
    pML->pLinkage = static_cast<mlev_linkage_type*>(blk[7]);
    pML->ppucClassMaps = static_cast<uint8_t**>(blk[8]);
    uint8_t* tables = static_cast<uint8_t*>(blk[9]);
    for (size_t l = 0; l < nL; ++l)
        pML->ppucClassMaps[l] = tables + l * static_cast<size_t>(pML->halfsize + 1);
    pML->pucReclass = static_cast<uint8_t*>(blk[10]);
    pML->pcElemXY = static_cast<uint8_t*>(blk[11]);
    pML->piElemLC = static_cast<int*>(blk[12]);
}

// Fails at the first level with too many classes, then renumbers every
// level. The renumbering resolves each entry through the smaller entry it
// points at, so the tables need no resolve of their own first.
int mergeClass(mlev_t* pML) {
    int result = 0;
    for (int l = 0; l < pML->L; ++l) {
        if (pML->pNClass[l] >= pML->halfsize || levelOverflow[l]) {
            TOUCH_LOG(TOUCH_LOG_ERR, "very bad, nclass = %d\n", pML->pNClass[l]);
            result = -1;
            break;
        }
    }
    vrex_mlev_reclass(pML);
    return result;
}

bool levelOk(const mlev_t* pML, int l) {
    return l >= 0 && l < pML->L;
}

// 0, or -1 for an instance not initialised and -2 for a level outside
// 0..L-1; the remap step words the level failure its own way.
int checkLevel(const mlev_t* pML, int lev, bool remapText = false) {
    if (!initialised(pML)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "uninitialized\n");
        return -1;
    }
    if (levelOk(pML, lev)) return 0;
    if (remapText)
        TOUCH_LOG(TOUCH_LOG_ERR, "invalid level (%d).  FYI L=%d\n", lev, pML->L);
    else
        TOUCH_LOG(TOUCH_LOG_ERR, "l=%d but L=%d\n", lev, pML->L);
    return -2;
}

int checkLevelAndClass(const mlev_t* pML, int lev, int cls) {
    const int r = checkLevel(pML, lev);
    if (r != 0) return r;
    if (cls < 1 || cls > pML->pNClass[lev]) {
        TOUCH_LOG(TOUCH_LOG_ERR, "invalid class: %d (nclass=%d)\n", cls, pML->pNClass[lev]);
        return -3;
    }
    return 0;
}

// Renumbers the roots of a level 1..n in increasing order; every entry then
// holds the number of its root. Entries only ever point at smaller labels,
// so one increasing walk resolves them. True when every entry keeps its
// number.
bool renumberLevel(mlev_t* pML, int l) {
    uint8_t* table = pML->ppucClassMaps[l];
    uint8_t* reclass = pML->pucReclass;
    int n = 0;
    reclass[0] = 0;
    const int nc = pML->pNClass[l];
    bool same = true;
    for (int k = 1; k <= nc; ++k) {
        const uint8_t t = table[k];
        reclass[k] = t == k ? static_cast<uint8_t>(++n) : reclass[t];
        same = same && reclass[k] == k;
    }
    memcpy(table, reclass, static_cast<size_t>(nc) + 1);
    pML->pNClass[l] = n;
    return same;
}

}  // namespace

int vrex_mlev_init(int width, int height, int nLevs_multiLevel, int nLevs, mlev_t* pML) {
    if (pML == NULL) return -1;
    if (pML->initialized_flag == MLEV_INITIALIZED_FLAG) {
        TOUCH_LOG(TOUCH_LOG_ERR, "already initialized\n");
        return -1;
    }
    // Coordinates are 8-bit and per-level storage must hold L + 8 levels.
    if (width <= 0 || height <= 0 || nLevs <= 0 || width > MLEV_MAX_CLASS_SLOTS ||
        height > MLEV_MAX_CLASS_SLOTS || nLevs_multiLevel <= 0 ||
        nLevs < nLevs_multiLevel + MLEV_EXTRA_LEVELS || nLevs > MLEV_MAX_COMPUTED_LEVELS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "invalid dimensions\n");
        return -1;
    }
    memset(pML, 0, sizeof(*pML));
    pML->W = width;
    pML->H = height;
    pML->L = nLevs_multiLevel;
    pML->nLevs = nLevs;
    const int P = width * height;
    const int half = (P + 1) / 2;
    pML->halfsize = half < MLEV_MAX_CLASS_SLOTS ? half : MLEV_MAX_CLASS_SLOTS;

    size_t sizes[kNumBlocks];
    void* blk[kNumBlocks] = {};
    blockSizes(pML, sizes);
    for (int i = 0; i < kNumBlocks; ++i) {
        blk[i] = MM_MALLOC(sizes[i]);
        if (blk[i] == NULL) {
            freeBlocks(blk);
            memset(pML, 0, sizeof(*pML));
            return -1;
        }
    }
    assignBlocks(pML, blk);
    memset(pML->ppucMap[0], 0, sizes[1]);
    memset(pML->piNElems, 0, sizes[6]);  // no pixel labelled yet
    pML->linkedLevels = UINT32_MAX;      // the records start unknown
    pML->linkedThrough = -1;
    // The statuses start unknown: the first reset clears them all.
    for (int l = 0; l < MLEV_MAX_COMPUTED_LEVELS; ++l) pML->statusExtent[l] = pML->halfsize;
    pML->initialized_flag = MLEV_INITIALIZED_FLAG;
    return 0;
}

int vrex_mlev_destroy(mlev_t* pML) {
    if (!initialised(pML)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "not initialized\n");
        return -1;
    }
    void* blk[kNumBlocks];
    currentBlocks(pML, blk);
    freeBlocks(blk);
    memset(pML, 0, sizeof(*pML));
    return 0;
}

int quantize(int32_t maxV, int32_t minV, int32_t noiseThresh, int L, int32_t* tvec_out,
             uint8_t* pMaxVal_8_level_out) {
    if (tvec_out == NULL || L <= 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "mlev usage incorrect\n");
        if (pMaxVal_8_level_out != NULL) *pMaxVal_8_level_out = 255;
        return -1;
    }
    // Wide arithmetic: the floor comes from the configuration.
    const int64_t range = static_cast<int64_t>(maxV) - minV;
    auto clamp32 = [](int64_t v) {
        return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
    };
    if (L == MLEV_NUM_LEVELS) {
        const int64_t d = (range + 8) >> 4;
        for (int i = 0; i < L; ++i) tvec_out[i] = clamp32(minV + i * d);
    } else {
        const float s = static_cast<float>(range) / static_cast<float>(L);
        for (int i = 0; i < L; ++i)
            tvec_out[i] = clamp32(
                minV + static_cast<int64_t>(static_cast<double>(s * static_cast<float>(i)) + 0.5));
    }
    int S = -1;
    for (int i = 0; i < L; ++i) {
        if (tvec_out[i] >= noiseThresh) {
            S = i;
            break;
        }
    }
    if (S < 0) S = L > 1 ? 1 : 0;
    tvec_out[S] = noiseThresh;
    if (pMaxVal_8_level_out != NULL) *pMaxVal_8_level_out = static_cast<uint8_t>(S);
    return 0;
}

namespace {

// Clears the labels of the last labelling. A pixel on at any level is on at
// level 0, so the level-0 element list holds every pixel with a label; the
// rest of the map is zero already, and the levels above L are never
// labelled.
void clearLabelled(mlev_t* pML) {
    const size_t P = static_cast<size_t>(pML->W) * static_cast<size_t>(pML->H);
    const size_t stride = static_cast<size_t>(pML->nLevs);
    const size_t L = static_cast<size_t>(pML->L);
    uint8_t* const map = pML->ppucMap[0];
    const int* const lc = pML->piElemLC;
    const int ne = pML->piNElems[0];
    const size_t n = ne <= 0 ? 0 : (static_cast<size_t>(ne) < P ? static_cast<size_t>(ne) : P);
    for (size_t e = 0; e < n; ++e) {
        const size_t p = static_cast<uint32_t>(lc[e]);
        if (p >= P) continue;
        if (L == MLEV_NUM_LEVELS)
            memset(map + p * stride, 0, MLEV_NUM_LEVELS);
        else
            memset(map + p * stride, 0, L);
    }
}

// Checks, quantisation and the clearing of the per-frame labelling.
int prepareLabelling(const int32_t* inp, int32_t minV, int32_t maxV, int32_t noiseThresh,
                     int32_t* tvec, uint8_t* pucInp, mlev_t* pML) {
    if (!initialised(pML) || inp == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "uninitialized\n");
        return -1;
    }
    if (pucInp == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "invalid input matrix\n");
        return -2;
    }
    uint8_t S = 0;
    const int q = quantize(maxV, minV, noiseThresh, pML->L, tvec, &S);
    if (q != 0) return q;
    pML->maxVal_8_lev = S;
    clearLabelled(pML);
    pML->bLabelsAsLabelled = false;
    memset(pML->pNClass, 0, static_cast<size_t>(pML->nLevs) * sizeof(int));
    memset(pML->piNElems, 0, static_cast<size_t>(pML->nLevs) * sizeof(int));
    for (int l = 0; l < pML->L; ++l) {
        memcpy(pML->ppucClassMaps[l], kIdentity, static_cast<size_t>(pML->halfsize) + 1);
        levelOverflow[l] = false;
    }
    // Features and links of an earlier labelling no longer apply.
    memset(pML->bSophisticatedComputed, 0, sizeof(pML->bSophisticatedComputed));
    pML->bLinkageComputed = false;
    return 0;
}

// Marks the pixels on at level 0 with a count of 1, the rest with 0; the
// labelling pass counts the levels of the marked pixels only.
void markLevelZero(const int32_t* inp, size_t P, int32_t t0, uint8_t* counts) {
    for (size_t p = 0; p < P; ++p) counts[p] = t0 <= inp[p] ? 1 : 0;
}

// Level count of a pixel on at level 0: leading thresholds not above its
// value.
inline int levelCount(const int32_t* tvec, int L, int32_t v) {
    int n = 1;
    while (n < L && tvec[n] <= v) ++n;
    return n;
}

// Offset of the first pixel of eight with a level count, 8 for none.
inline int firstOn(const uint8_t* counts) {
    uint64_t word;
    memcpy(&word, counts, sizeof(word));
    if (word == 0) return 8;
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(word) >> 3;
    return 0;
}

// The element lists being filled by one labelling pass. Counts, thresholds
// and the (x, y) pair are kept in types the pass's other stores cannot
// alias, so they stay in registers.
struct ElementLists {
    uint16_t* xy;  // (x, y) byte pairs, one 16-bit store each
    int* lc;
    size_t P;
    size_t n[MLEV_MAX_COMPUTED_LEVELS];
    int32_t tvec[MLEV_MAX_COMPUTED_LEVELS];

    ElementLists(const mlev_t* pML, const int32_t* t)
        : xy(reinterpret_cast<uint16_t*>(pML->pcElemXY)),
          lc(pML->piElemLC),
          P(static_cast<size_t>(pML->W) * static_cast<size_t>(pML->H)),
          n(),
          tvec() {
        for (int l = 0; l < pML->L; ++l) tvec[l] = t[l];
    }
    void append(int levels, int x, int y, int p) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
        uint16_t pair;
        memcpy(&pair, bytes, sizeof(pair));
        for (int l = 0; l < levels; ++l) {
            const size_t e = static_cast<size_t>(l) * P + n[l]++;
            xy[e] = pair;
            lc[e] = p;
        }
    }
    void store(mlev_t* pML) const {
        for (int l = 0; l < pML->L; ++l) pML->piNElems[l] = static_cast<int>(n[l]);
    }
};

}  // namespace

namespace {

// What the labels of one pixel are made from.
struct PassCtx {
    mlev_t* pML;
    const uint8_t* counts;  // level counts, filled up to the current pixel
    uint8_t* map;
    uint8_t** tables;
    size_t stride;
    int W;
    int S;
    int cap;
};

// The pixels on at level 0, then one raster pass over them: each pixel's
// level count, its element-list entries, then its labels through
// labelPixel(ctx, x, y, p, n). Pixels off at every level keep the zero
// labels the clearing left, and runs of them are stepped over eight at a
// time.
template <typename LabelPixel>
int labelPass(const int32_t* inp, int32_t minV, int32_t maxV, int32_t noiseThresh, int32_t* tvec,
              uint8_t* pucInp, mlev_t* pML, LabelPixel labelPixel) {
    const int prep = prepareLabelling(inp, minV, maxV, noiseThresh, tvec, pucInp, pML);
    if (prep != 0) return prep;
    const int W = pML->W;
    const int H = pML->H;
    const int L = pML->L;
    ElementLists lists(pML, tvec);
    const PassCtx ctx = {pML,
                         pucInp,
                         pML->ppucMap[0],
                         pML->ppucClassMaps,
                         static_cast<size_t>(pML->nLevs),
                         W,
                         pML->maxVal_8_lev,
                         labelCap(pML)};
    markLevelZero(inp, lists.P, lists.tvec[0], pucInp);
    for (int y = 0; y < H; ++y) {
        const uint8_t* const row = pucInp + static_cast<size_t>(y) * static_cast<size_t>(W);
        int x = 0;
        while (x < W) {
            if (x + 8 <= W) {
                const int skip = firstOn(row + x);
                x += skip;
                if (skip == 8) continue;
            }
            if (row[x] != 0) {
                const int p = y * W + x;
                const int n = levelCount(lists.tvec, L, inp[p]);
                pucInp[p] = static_cast<uint8_t>(n);
                lists.append(n, x, y, p);
                labelPixel(ctx, x, y, p, n);
            }
            ++x;
        }
    }
    lists.store(pML);
    for (int l = 0; l < L; ++l)
        if (pML->pNClass[l] > pML->statusExtent[l]) pML->statusExtent[l] = pML->pNClass[l];
    const int merged = mergeClass(pML);
    pML->bLabelsAsLabelled = merged == 0;
    return merged;
}

}  // namespace

int vrex_mlev(const int32_t* inp, int32_t minV, int32_t maxV, int32_t noiseThresh, int32_t* tvec,
              uint8_t* pucInp, mlev_t* pML) {
    auto labelPixel = [](const PassCtx& ctx, int x, int y, int p, int n) {
        const int W = ctx.W;
        const size_t stride = ctx.stride;
        uint8_t* const map = ctx.map;
        uint8_t** const tables = ctx.tables;
        const uint8_t* const counts = ctx.counts;
        const int S = ctx.S;
        uint8_t* lab = map + static_cast<size_t>(p) * stride;
        const uint8_t* labLeft = lab - stride;
        const uint8_t* labUp = lab - static_cast<size_t>(W) * stride;
        const int left = x > 0 ? counts[p - 1] : 0;
        const int up = y > 0 ? counts[p - W] : 0;

        // Diagonal contact joins at the noise-threshold level only.
        bool hasT = false;
        uint8_t T = 0;
        if (y > 0 && n > S) {
            const bool ul = x > 0 && counts[p - W - 1] > S;
            const bool ur = x < W - 1 && counts[p - W + 1] > S;
            const uint8_t tl = ul ? labUp[S - static_cast<int>(stride)] : 0;
            const uint8_t tr = ur ? labUp[static_cast<int>(stride) + S] : 0;
            if (ul && ur) {
                T = tl != tr ? clink2(tables[S], tl, tr) : tl;
                hasT = true;
            } else if (ul || ur) {
                T = ul ? tl : tr;
                hasT = true;
            }
        }

        int nBoth = n < left ? n : left;
        if (up < nBoth) nBoth = up;
        for (int l = 0; l < nBoth; ++l) {
            const uint8_t a = labLeft[l];
            const uint8_t b = labUp[l];
            if (l == S && hasT) {
                lab[l] = clink3(tables[l], a, b, T);
                hasT = false;
            } else {
                lab[l] = a == b ? a : clink2(tables[l], a, b);
            }
        }
        const int larger = left > up ? left : up;
        const int nOne = n < larger ? n : larger;
        const uint8_t* labFrom = left > up ? labLeft : labUp;
        for (int l = nBoth; l < nOne; ++l) {
            uint8_t c = labFrom[l];
            if (l == S && hasT) {
                c = clink2(tables[l], c, T);
                hasT = false;
            }
            lab[l] = c;
        }
        for (int l = nOne; l < n; ++l) {
            if (l == S && hasT) {
                lab[l] = T;
                hasT = false;
            } else {
                lab[l] = openClass(ctx.pML, l, ctx.cap);
            }
        }
    };
    return labelPass(inp, minV, maxV, noiseThresh, tvec, pucInp, pML, labelPixel);
}

int vrex_mlev8(const int32_t* inp, int32_t minV, int32_t maxV, int32_t noiseThresh, int32_t* tvec,
               uint8_t* pucInp, mlev_t* pML) {
    auto labelPixel = [](const PassCtx& ctx, int x, int y, int p, int n) {
        uint8_t* lab = ctx.map + static_cast<size_t>(p) * ctx.stride;
        // Causal neighbours: left, upper-left, up, upper-right.
        int cnt[4] = {0, 0, 0, 0};
        const uint8_t* nb[4] = {NULL, NULL, NULL, NULL};
        if (x > 0) {
            cnt[0] = ctx.counts[p - 1];
            nb[0] = lab - ctx.stride;
        }
        if (y > 0) {
            if (x > 0) {
                cnt[1] = ctx.counts[p - ctx.W - 1];
                nb[1] = ctx.map + static_cast<size_t>(p - ctx.W - 1) * ctx.stride;
            }
            cnt[2] = ctx.counts[p - ctx.W];
            nb[2] = ctx.map + static_cast<size_t>(p - ctx.W) * ctx.stride;
            if (x < ctx.W - 1) {
                cnt[3] = ctx.counts[p - ctx.W + 1];
                nb[3] = ctx.map + static_cast<size_t>(p - ctx.W + 1) * ctx.stride;
            }
        }
        for (int l = 0; l < n; ++l) {
            int best = MLEV_MAX_CLASS_SLOTS;  // none
            for (int i = 0; i < 4; ++i)
                if (cnt[i] > l && nb[i][l] < best) best = nb[i][l];
            if (best == MLEV_MAX_CLASS_SLOTS) {
                lab[l] = openClass(ctx.pML, l, ctx.cap);
                continue;
            }
            const uint8_t c = static_cast<uint8_t>(best);
            lab[l] = c;
            for (int i = 0; i < 4; ++i)
                if (cnt[i] > l && nb[i][l] != c) clink(ctx.tables[l], c, nb[i][l]);
        }
    };
    return labelPass(inp, minV, maxV, noiseThresh, tvec, pucInp, pML, labelPixel);
}

int vrex_mlev_reclass(mlev_t* pML) {
    if (!initialised(pML)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "uninitialized\n");
        return -1;
    }
    const size_t P = static_cast<size_t>(pML->W) * static_cast<size_t>(pML->H);
    const size_t stride = static_cast<size_t>(pML->nLevs);
    uint8_t* const map = pML->ppucMap[0];
    for (int l = 0; l < pML->L; ++l) {
        const int provisional = pML->pNClass[l];
        // A level without a merge keeps its labels and its identity table.
        if (renumberLevel(pML, l)) continue;
        uint8_t* table = pML->ppucClassMaps[l];
        const int* lc = pML->piElemLC + static_cast<size_t>(l) * P;
        const int ne = pML->piNElems[l];
        for (int e = 0; e < ne; ++e) {
            uint8_t* b = map + static_cast<size_t>(lc[e]) * stride + l;
            *b = table[*b];
        }
        // The pixels carry the final numbers now: the table maps each to
        // itself, so a repeated renumbering or a manual merge starts from
        // the classes as they are.
        for (int k = 0; k <= provisional; ++k) table[k] = static_cast<uint8_t>(k);
    }
    return 0;
}

namespace {

// What pixel (x, y) of value v adds to a class; moments wrap at 32 bits.
struct PixelTerms {
    uint32_t x, y;
    int32_t v;
    int p;
    uint32_t w, wx, wxx, wy, wyy, wxy;
    PixelTerms(uint32_t px, uint32_t py, int32_t pv, int pp)
        : x(px),
          y(py),
          v(pv),
          p(pp),
          w(static_cast<uint32_t>(pv >> 4)),
          wx(w * (px + 1)),
          wxx(wx * (px + 1)),
          wy(w * (py + 1)),
          wyy(wy * (py + 1)),
          wxy(wx * (py + 1)) {}
};

inline void addPixel(ClassAcc& a, const PixelTerms& t) {
    ++a.n;
    a.m00 += t.w;
    a.m01 += t.wx;
    a.m02 += t.wxx;
    a.m10 += t.wy;
    a.m20 += t.wyy;
    a.m11 += t.wxy;
    if (t.v > a.peak) {
        a.peak = t.v;
        a.peakX = static_cast<int>(t.x);
        a.peakY = static_cast<int>(t.y);
        a.peakP = t.p;
    }
    a.anyP = t.p;
    a.minX = t.x < a.minX ? t.x : a.minX;
    a.maxX = t.x > a.maxX ? t.x : a.maxX;
    a.minY = t.y < a.minY ? t.y : a.minY;
    a.maxY = t.y > a.maxY ? t.y : a.maxY;
    a.sumX += t.x;
    a.sumY += t.y;
}

// Adds the sums of a part of a class (a class of the level above, inside
// it). Pixel adds come in raster order; parts come out of it, so a tie of
// peaks goes to the earlier pixel.
inline void addPart(ClassAcc& a, const ClassAcc& part) {
    a.n += part.n;
    a.m00 += part.m00;
    a.m01 += part.m01;
    a.m02 += part.m02;
    a.m10 += part.m10;
    a.m20 += part.m20;
    a.m11 += part.m11;
    if (part.peak > a.peak || (part.peak == a.peak && part.peakP < a.peakP)) {
        a.peak = part.peak;
        a.peakX = part.peakX;
        a.peakY = part.peakY;
        a.peakP = part.peakP;
    }
    a.minX = part.minX < a.minX ? part.minX : a.minX;
    a.maxX = part.maxX > a.maxX ? part.maxX : a.maxX;
    a.minY = part.minY < a.minY ? part.minY : a.minY;
    a.maxY = part.maxY > a.maxY ? part.maxY : a.maxY;
    a.sumX += part.sumX;
    a.sumY += part.sumY;
    if (a.anyP < 0) a.anyP = part.anyP;
}

// Writes the gathered features of level l's classes to the per-class arrays.
void storeLevel(mlev_t* pML, int l, const int32_t* input, const ClassAcc* acc) {
    const size_t base = static_cast<size_t>(l) * static_cast<size_t>(pML->halfsize);
    const size_t stride = static_cast<size_t>(pML->nLevs);
    const int nc = pML->pNClass[l];
    const bool atNoiseLevel = l == pML->maxVal_8_lev;
    const uint8_t* const mapBase = pML->ppucMap[0];
    // Byte stores may alias the record, so the arrays are taken once.
    int* const nSamples = pML->classNSamples + base;
    int* const mm2Area = pML->mm2Area + base;
    int* const m00 = pML->M_00 + base;
    int* const m01 = pML->M_01 + base;
    int* const m02 = pML->M_02 + base;
    int* const m10 = pML->M_10 + base;
    int* const m20 = pML->M_20 + base;
    int* const m11 = pML->M_11 + base;
    int* const area = pML->area + base;
    int* const centerBelow = pML->center_below + base;
    int32_t* const peakVals = pML->peakVals + base;
    int* const peakX = pML->peakX + base;
    int* const peakY = pML->peakY + base;
    uint8_t* const minX = pML->minX + base;
    uint8_t* const maxX = pML->maxX + base;
    uint8_t* const minY = pML->minY + base;
    uint8_t* const maxY = pML->maxY + base;
    int* const width = pML->classWidth + base;
    int* const height = pML->classHeight + base;
    for (int i = 0; i < nc; ++i) {
        const ClassAcc& a = acc[i];
        const int count = static_cast<int>(a.n);
        nSamples[i] = count;
        mm2Area[i] = count;
        m00[i] = static_cast<int>(a.m00);
        m01[i] = static_cast<int>(a.m01);
        m02[i] = static_cast<int>(a.m02);
        m10[i] = static_cast<int>(a.m10);
        m20[i] = static_cast<int>(a.m20);
        m11[i] = static_cast<int>(a.m11);
        area[i] = static_cast<int>(a.m00) >> 4;
        centerBelow[i] = 0;
        if (count == 0) {
            peakVals[i] = MLEV_EMPTY_PEAK_VALUE;
            peakX[i] = -1;
            peakY[i] = -1;
            minX[i] = maxX[i] = minY[i] = maxY[i] = 0;
            width[i] = height[i] = 0;
            continue;
        }
        // The first pixel holding the maximum.
        peakVals[i] = a.peak;
        peakX[i] = a.peakX;
        peakY[i] = a.peakY;
        minX[i] = static_cast<uint8_t>(a.minX);
        maxX[i] = static_cast<uint8_t>(a.maxX);
        minY[i] = static_cast<uint8_t>(a.minY);
        maxY[i] = static_cast<uint8_t>(a.maxY);
        width[i] = static_cast<int>(a.maxX - a.minX) + 1;
        height[i] = static_cast<int>(a.maxY - a.minY) + 1;
        if (!atNoiseLevel) continue;
        const int cx = static_cast<int>(a.sumX / a.n);
        const int cy = static_cast<int>(a.sumY / a.n);
        int below = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int qx = cx + dx;
                const int qy = cy + dy;
                if (qx < 0 || qy < 0 || qx >= pML->W || qy >= pML->H) continue;
                const int q = qy * pML->W + qx;
                const int lab = mapBase[static_cast<size_t>(q) * stride + static_cast<size_t>(l)];
                if (input[q] <= kLowCentreValue && (lab == 0 || lab == i + 1)) ++below;
            }
        }
        centerBelow[i] = below;
    }
}

// Offset of the first zero byte of a little-endian word, 8 for none. The
// borrow of the subtraction only marks bytes above a zero byte, so the
// lowest mark is exact.
inline int firstZeroByte(uint64_t w) {
    const uint64_t z = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
    return z == 0 ? 8 : std::countr_zero(z) >> 3;
}

// Levels a labelled pixel is on at: its leading non-zero labels. With the
// usual 16 levels the labels are read as two words.
inline int labelledLevels(const uint8_t* lab, int L) {
    static_assert(MLEV_NUM_LEVELS == 16, "two words of labels");
    if constexpr (std::endian::native == std::endian::little) {
        if (L == MLEV_NUM_LEVELS) {
            uint64_t w[2];
            memcpy(w, lab, sizeof(w));
            const int lo = firstZeroByte(w[0]);
            return lo < 8 ? lo : 8 + firstZeroByte(w[1]);
        }
    }
    int n = 0;
    while (n < L && lab[n] != 0) ++n;
    return n;
}

// Room for the classes of every level gathered at once; frames with more
// classes gather level by level.
constexpr int kBatchClasses = 1024;
ClassAcc batchAcc[kBatchClasses];

// The sums of every class of every level from the nesting of the classes,
// offset[l] the first slot of level l. Each pixel is added once, to the
// class of the highest level it is on at; then, from the top level down,
// each class is added to the class below that holds it. Classes of the
// noise level S join diagonally and may span two classes of level S - 1,
// so the classes of level S + 1 go to both S and S - 1, and the pixels
// whose highest level is S to both too. False when the slots do not suffice
// or a label is out of range.
bool gatherByNesting(const mlev_t* pML, const int32_t* input, int* offset) {
    const int L = pML->L;
    const int S = pML->maxVal_8_lev;
    // Local copies: the sums' stores cannot alias them.
    int first[MLEV_MAX_COMPUTED_LEVELS];
    unsigned count[MLEV_MAX_COMPUTED_LEVELS];
    int total = 0;
    for (int l = 0; l < L; ++l) {
        first[l] = total;
        offset[l] = total;
        count[l] = pML->pNClass[l] > 0 ? static_cast<unsigned>(pML->pNClass[l]) : 0;
        total += static_cast<int>(count[l]);
    }
    if (total > kBatchClasses || S >= L) return false;
    for (int i = 0; i < total; ++i) batchAcc[i] = kClassAccStart;
    auto slot = [&](int l, unsigned k) -> ClassAcc* {
        return k - 1 < count[l] ? &batchAcc[first[l] + static_cast<int>(k) - 1] : NULL;
    };

    const size_t stride = static_cast<size_t>(pML->nLevs);
    const uint8_t* const map = pML->ppucMap[0];
    const uint8_t* const xy = pML->pcElemXY;
    const int* const lc0 = pML->piElemLC;
    const int ne0 = pML->piNElems[0];
    for (int e = 0; e < ne0; ++e) {
        const int p = lc0[e];
        const uint8_t* const lab = map + static_cast<size_t>(p) * stride;
        const int n = labelledLevels(lab, L);
        if (n == 0) return false;
        const int top = n - 1;
        const PixelTerms t(xy[2 * e], xy[2 * e + 1], input[p], p);
        ClassAcc* const a = slot(top, lab[top]);
        if (a == NULL) return false;
        addPixel(*a, t);
        if (top == S && S > 0) {
            ClassAcc* const b = slot(S - 1, lab[S - 1]);
            if (b == NULL) return false;
            addPixel(*b, t);
        }
    }
    for (int l = L - 1; l >= 1; --l) {
        if (l == S) continue;
        const int below = l == S + 1 ? S - 1 : l - 1;
        for (int i = 0; i < static_cast<int>(count[l]); ++i) {
            const ClassAcc& part = batchAcc[first[l] + i];
            if (part.anyP < 0) continue;
            const uint8_t* const lab = map + static_cast<size_t>(part.anyP) * stride;
            if (below >= 0) {
                ClassAcc* const a = slot(below, lab[below]);
                if (a == NULL) return false;
                addPart(*a, part);
            }
            if (l == S + 1) {
                ClassAcc* const b = slot(S, lab[S]);
                if (b == NULL) return false;
                addPart(*b, part);
            }
        }
    }
    return true;
}

}  // namespace

int vrex_mlev_remap_sophisticated(int l, const int32_t* input, int computeflag, mlev_t* pML) {
    (void)computeflag;
    if (pML == NULL || l < 0 || l >= pML->L + MLEV_EXTRA_LEVELS || l >= pML->nLevs) {
        TOUCH_LOG(TOUCH_LOG_ERR, "l=%d but L=%d\n", l, pML != NULL ? pML->L : 0);
        return -2;
    }
    if (!initialised(pML) || input == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "uninitialized\n");
        return -1;
    }
    if (pML->bSophisticatedComputed[l]) return 0;
    pML->bSophisticatedComputed[l] = true;

    const int nc = pML->pNClass[l];
    for (int i = 0; i < nc; ++i) classAcc[i] = kClassAccStart;
    // One pass over the level's pixels.
    const size_t P = static_cast<size_t>(pML->W) * static_cast<size_t>(pML->H);
    const size_t stride = static_cast<size_t>(pML->nLevs);
    const uint8_t* const map = pML->ppucMap[0] + l;
    const uint8_t* xy = pML->pcElemXY + 2 * static_cast<size_t>(l) * P;
    const int* lc = pML->piElemLC + static_cast<size_t>(l) * P;
    const int ne = pML->piNElems[l];
    for (int e = 0; e < ne; ++e) {
        const int p = lc[e];
        const int k = map[static_cast<size_t>(p) * stride];
        if (static_cast<unsigned>(k - 1) >= static_cast<unsigned>(nc)) continue;
        addPixel(classAcc[k - 1], PixelTerms(xy[2 * e], xy[2 * e + 1], input[p], p));
    }
    storeLevel(pML, l, input, classAcc);
    return 0;
}

int vrex_mlev_remap_sophisticated_levels(const int32_t* input, mlev_t* pML) {
    if (!initialised(pML) || input == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "uninitialized\n");
        return -1;
    }
    const int L = pML->L;
    int nested[MLEV_MAX_COMPUTED_LEVELS];
    if (pML->bLabelsAsLabelled && gatherByNesting(pML, input, nested)) {
        for (int l = 0; l < L; ++l) {
            if (pML->bSophisticatedComputed[l]) continue;
            pML->bSophisticatedComputed[l] = true;
            storeLevel(pML, l, input, batchAcc + nested[l]);
        }
        return 0;
    }
    // After a manual merge, removal or remap the classes need not nest.
    for (int l = 0; l < L; ++l) {
        const int r = vrex_mlev_remap_sophisticated(l, input, 0, pML);
        if (r != 0) return r;
    }
    return 0;
}

int vrex_mlev_build_linkage(mlev_t* pML) {
    return vrex_mlev_build_linkage_through(pML, -1);
}

int vrex_mlev_build_linkage_through(mlev_t* pML, int through) {
    if (!initialised(pML)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "uninitialized\n");
        return -1;
    }
    const int L = pML->L;
    const int HS = pML->halfsize;
    const size_t stride = static_cast<size_t>(pML->nLevs);
    const uint8_t* const map = pML->ppucMap[0];
    mlev_linkage_type* const links = pML->pLinkage;
    const int T = through >= 0 && through < L ? through : -1;
    // Records [a][t] and [t][a] with t <= a are written only while level a
    // is linked, and with a level to link through only those with t or a
    // that level, or t == a: clearing those of the last build clears them
    // all.
    const int lastT = pML->linkedThrough;
    auto clearPair = [&](int a, int t) {
        memset(links[a * L + t].nLinkages, 0, sizeof(links[0].nLinkages));
        memset(links[t * L + a].nLinkages, 0, sizeof(links[0].nLinkages));
    };
    for (int a = 0; a < L; ++a) {
        if ((pML->linkedLevels >> a & 1u) == 0) continue;
        if (lastT < 0 || a == lastT) {
            for (int t = 0; t <= a; ++t) clearPair(a, t);
        } else {
            clearPair(a, a);
            if (lastT < a) clearPair(a, lastT);
        }
    }
    pML->linkedLevels = 0;
    pML->linkedThrough = T;
    for (int a = L - 1; a >= 0; --a) {
        // Containers are found through the peaks, which the features hold.
        if (pML->pNClass[a] <= 0 || !pML->bSophisticatedComputed[a]) continue;
        // Below the level linked through, no record names it.
        if (T >= 0 && a < T) continue;
        pML->linkedLevels |= 1u << a;
        const int nb =
            pML->pNClass[a] < MLEV_MAX_LINKED_BLOBS ? pML->pNClass[a] : MLEV_MAX_LINKED_BLOBS;
        mlev_linkage_type* self = &links[a * L + a];
        // Each blob's labels at its peak, copied so the record stores below
        // cannot alias them; a blob without a peak has none and links
        // nowhere.
        uint8_t peakLabels[MLEV_MAX_LINKED_BLOBS][MLEV_MAX_COMPUTED_LEVELS];
        for (int b = 0; b < nb; ++b) {
            self->nLinkages[b] = 1;
            self->targBlodID[b][0] = static_cast<uint8_t>(b);
            const size_t cb =
                static_cast<size_t>(a) * static_cast<size_t>(HS) + static_cast<size_t>(b);
            const int px = pML->peakX[cb];
            const int py = pML->peakY[cb];
            if (px < 0 || py < 0) {
                memset(peakLabels[b], 0, sizeof(peakLabels[b]));
                continue;
            }
            // All L labels when L is the usual count: one fixed-size copy; the
            // levels from a up are not read.
            const uint8_t* const at = map + static_cast<size_t>(py * pML->W + px) * stride;
            if (L == MLEV_NUM_LEVELS)
                memcpy(peakLabels[b], at, MLEV_NUM_LEVELS);
            else
                memcpy(peakLabels[b], at, static_cast<size_t>(a));
        }
        // Level by level: each record gets its entries in blob order, as a
        // walk of every blob down the levels gives them. Records [a][t] and
        // [t][a] (t < a) start empty and only this walk writes them, so a
        // blob's container is its one link down, and the counts of the
        // contained blobs are kept here until the level is done. Above the
        // level linked through, only the records with it.
        const int tTop = T >= 0 && a > T ? T : a - 1;
        const int tBottom = T >= 0 && a > T ? T : 0;
        for (int t = tTop; t >= tBottom; --t) {
            mlev_linkage_type* const down = &links[a * L + t];
            mlev_linkage_type* const upL = &links[t * L + a];
            uint8_t* const downCount = down->nLinkages;
            uint8_t(*const downTarget)[MLEV_MAX_LINKS] = down->targBlodID;
            uint8_t(*const upTarget)[MLEV_MAX_LINKS] = upL->targBlodID;
            uint8_t contained[MLEV_MAX_LINKED_BLOBS] = {};
            for (int b = 0; b < nb; ++b) {
                const int c = peakLabels[b][t] - 1;
                if (c < 0) continue;  // no peak, or the peak is not on at level t
                downTarget[b][0] = static_cast<uint8_t>(c);
                downCount[b] = 1;
                if (c < MLEV_MAX_LINKED_BLOBS && contained[c] < MLEV_MAX_LINKS)
                    upTarget[c][contained[c]++] = static_cast<uint8_t>(b);
            }
            memcpy(upL->nLinkages, contained, sizeof(contained));
        }
    }
    pML->bLinkageComputed = true;
    return 0;
}

int vrex_mlev_calculate_mm2Area_on_max8_lev(mlev_t* pML, int currentLevel) {
    if (!initialised(pML) || !levelOk(pML, currentLevel) ||
        !pML->bSophisticatedComputed[currentLevel] ||
        !pML->bSophisticatedComputed[pML->maxVal_8_lev]) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "cannot calculate mm2Area because sophisticated parameters not initialized\n");
        return -1;
    }
    const int L = pML->L;
    const int m = pML->maxVal_8_lev;
    const int cur = currentLevel;
    const size_t HS = static_cast<size_t>(pML->halfsize);
    const size_t bc = static_cast<size_t>(cur) * HS;
    const size_t bm = static_cast<size_t>(m) * HS;
    const int ncCur = pML->pNClass[cur];
    // A blob that no link reaches keeps its own pixel count and volume.
    for (int i = 0; i < ncCur; ++i) {
        pML->mm2area_at_maxVal_8_lev[bc + static_cast<size_t>(i)] =
            pML->mm2Area[bc + static_cast<size_t>(i)];
        pML->area_at_maxVal_8_lev[bc + static_cast<size_t>(i)] =
            pML->M_00[bc + static_cast<size_t>(i)];
    }
    if (m == cur || !pML->bLinkageComputed) return 0;
    const int nm =
        pML->pNClass[m] < MLEV_MAX_LINKED_BLOBS ? pML->pNClass[m] : MLEV_MAX_LINKED_BLOBS;
    const mlev_linkage_type* link = &pML->pLinkage[m * L + cur];
    for (int j = 0; j < nm; ++j) {
        const int n = link->nLinkages[j];
        const int areaJ = pML->mm2Area[bm + static_cast<size_t>(j)];
        const int volJ = pML->M_00[bm + static_cast<size_t>(j)];
        if (n == 0) continue;
        if (m > cur) {
            const int c = link->targBlodID[j][0];
            if (c < ncCur) pML->mm2area_at_maxVal_8_lev[bc + static_cast<size_t>(c)] = areaJ;
            continue;
        }
        if (n == 1) {
            const int i = link->targBlodID[j][0];
            if (i >= ncCur) continue;
            pML->mm2area_at_maxVal_8_lev[bc + static_cast<size_t>(i)] = areaJ;
            pML->area_at_maxVal_8_lev[bc + static_cast<size_t>(i)] = volJ;
            continue;
        }
        int64_t A = 0;
        int64_t V = 0;
        for (int t = 0; t < n; ++t) {
            const int i = link->targBlodID[j][t];
            if (i >= ncCur) continue;
            A += pML->mm2Area[bc + static_cast<size_t>(i)];
            V += pML->M_00[bc + static_cast<size_t>(i)];
        }
        // Shares in proportion to the contained blobs' own area and volume.
        const float ra = A != 0 ? static_cast<float>(areaJ) / static_cast<float>(A) : 0.0f;
        const float rv = V != 0 ? static_cast<float>(volJ) / static_cast<float>(V) : 0.0f;
        for (int t = 0; t < n; ++t) {
            const int i = link->targBlodID[j][t];
            if (i >= ncCur) continue;
            const size_t c = bc + static_cast<size_t>(i);
            pML->mm2area_at_maxVal_8_lev[c] = static_cast<int>(
                static_cast<double>(ra * static_cast<float>(pML->mm2Area[c])) + 0.5);
            pML->area_at_maxVal_8_lev[c] =
                static_cast<int>(static_cast<double>(rv * static_cast<float>(pML->M_00[c])) + 0.5);
        }
    }
    return 0;
}

int vrex_mlev_resetStatus(mlev_t* pML) {
    if (!initialised(pML)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "uninitialized\n");
        return -1;
    }
    const size_t HS = static_cast<size_t>(pML->halfsize);
    for (int l = 0; l < pML->L; ++l) {
        int n = pML->statusExtent[l] > pML->pNClass[l] ? pML->statusExtent[l] : pML->pNClass[l];
        n = n < 0 ? 0 : (n > pML->halfsize ? pML->halfsize : n);
        memset(pML->status + static_cast<size_t>(l) * HS, 0, static_cast<size_t>(n) * sizeof(int));
        pML->statusExtent[l] = 0;
    }
    return 0;
}

int vrex_mlev_mergeClass_manual_step1(int lev, int class1, int class2, mlev_t* pML) {
    int r = checkLevelAndClass(pML, lev, class1);
    if (r == 0) r = checkLevelAndClass(pML, lev, class2);
    if (r != 0) return r;
    if (class1 == class2) return 0;
    pML->bLabelsAsLabelled = false;
    uint8_t* table = pML->ppucClassMaps[lev];
    const int hi = class1 > class2 ? class1 : class2;
    const int lo = class1 > class2 ? class2 : class1;
    table[hi] = static_cast<uint8_t>(lo);
    return 0;
}

int mlev_removeClass_manual_step1(int lev, int class1, mlev_t* pML) {
    const int r = checkLevelAndClass(pML, lev, class1);
    if (r != 0) return r;
    pML->bLabelsAsLabelled = false;
    pML->ppucClassMaps[lev][class1] = 0;
    return 0;
}

int vrex_mlev_mergeClass_manual_step2(int lev, mlev_t* pML) {
    const int r = checkLevel(pML, lev);
    if (r != 0) return r;
    pML->bLabelsAsLabelled = false;
    uint8_t* table = pML->ppucClassMaps[lev];
    for (int k = 0; k <= pML->pNClass[lev]; ++k)
        table[k] = realClass(table, static_cast<uint8_t>(k));
    renumberLevel(pML, lev);
    return 0;
}

int vrex_mlev_remap(int l, mlev_t* pML) {
    const int r = checkLevel(pML, l, /*remapText=*/true);
    if (r != 0) return r;
    pML->bLabelsAsLabelled = false;
    const size_t P = static_cast<size_t>(pML->W) * static_cast<size_t>(pML->H);
    const size_t stride = static_cast<size_t>(pML->nLevs);
    uint8_t* table = pML->ppucClassMaps[l];
    uint8_t* const map = pML->ppucMap[0];
    for (size_t p = 0; p < P; ++p) {
        uint8_t* b = map + p * stride + static_cast<size_t>(l);
        *b = table[*b];
    }
    for (int k = 1; k <= pML->pNClass[l]; ++k) table[k] = static_cast<uint8_t>(k);
    return 0;
}

int vrex_mlev_copy(mlev_t* pTargetML, const mlev_t* pSourceML) {
    if (!initialised(pTargetML) || !initialised(pSourceML)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "not initialized\n");
        return -1;
    }
    if (pTargetML->W != pSourceML->W || pTargetML->H != pSourceML->H ||
        pTargetML->nLevs != pSourceML->nLevs || pTargetML->L != pSourceML->L) {
        TOUCH_LOG(TOUCH_LOG_ERR, "copying 2 different sizes\n");
        return -1;
    }
    if (pTargetML == pSourceML) return 0;
    const size_t P = static_cast<size_t>(pSourceML->W) * static_cast<size_t>(pSourceML->H);
    const size_t nL = static_cast<size_t>(pSourceML->nLevs);
    const size_t perClass = nL * static_cast<size_t>(pSourceML->halfsize);
    memcpy(pTargetML->ppucMap[0], pSourceML->ppucMap[0], P * nL);
    memcpy(pTargetML->pNClass, pSourceML->pNClass, nL * sizeof(int));
    memcpy(pTargetML->piNElems, pSourceML->piNElems, nL * sizeof(int));
    memcpy(pTargetML->ppucClassMaps[0], pSourceML->ppucClassMaps[0],
           nL * static_cast<size_t>(pSourceML->halfsize + 1));
    memcpy(pTargetML->peakX, pSourceML->peakX,
           fieldStride(pSourceML, sizeof(int)) * kNumIntFields * sizeof(int));
    memcpy(pTargetML->maxX, pSourceML->maxX, fieldStride(pSourceML, 1) * kNumByteFields);
    memcpy(pTargetML->peakVals, pSourceML->peakVals, perClass * sizeof(int32_t));
    memcpy(pTargetML->pcElemXY, pSourceML->pcElemXY, nL * P * 2);
    memcpy(pTargetML->piElemLC, pSourceML->piElemLC, nL * P * sizeof(int));
    memcpy(pTargetML->bSophisticatedComputed, pSourceML->bSophisticatedComputed,
           sizeof(pTargetML->bSophisticatedComputed));
    pTargetML->maxVal_8_lev = pSourceML->maxVal_8_lev;
    pTargetML->bLabelsAsLabelled = pSourceML->bLabelsAsLabelled;
    // The statuses came with the features.
    for (int l = 0; l < MLEV_MAX_COMPUTED_LEVELS; ++l)
        if (pSourceML->statusExtent[l] > pTargetML->statusExtent[l])
            pTargetML->statusExtent[l] = pSourceML->statusExtent[l];
    return 0;
}

int vrex_mlev_remap_shortestDistance(int* result_distX, int* result_distY, int lev, int class1,
                                     int class2, const mlev_t* pML) {
    if (!initialised(pML) || !levelOk(pML, lev) || result_distX == NULL || result_distY == NULL)
        return -1;
    const size_t P = static_cast<size_t>(pML->W) * static_cast<size_t>(pML->H);
    const size_t stride = static_cast<size_t>(pML->nLevs);
    const uint8_t* const map = pML->ppucMap[0];
    const uint8_t* xy = pML->pcElemXY + 2 * static_cast<size_t>(lev) * P;
    const int* lc = pML->piElemLC + static_cast<size_t>(lev) * P;
    const int ne = pML->piNElems[lev];
    int best = -1;
    for (int e = 0; e < ne; ++e) {
        if (map[static_cast<size_t>(lc[e]) * stride + static_cast<size_t>(lev)] != class1 + 1)
            continue;
        for (int f = 0; f < ne; ++f) {
            if (map[static_cast<size_t>(lc[f]) * stride + static_cast<size_t>(lev)] != class2 + 1)
                continue;
            const int dx = xy[2 * e] > xy[2 * f] ? xy[2 * e] - xy[2 * f] : xy[2 * f] - xy[2 * e];
            const int dy = xy[2 * e + 1] > xy[2 * f + 1] ? xy[2 * e + 1] - xy[2 * f + 1]
                                                         : xy[2 * f + 1] - xy[2 * e + 1];
            if (best < 0 || dx + dy < best) {
                best = dx + dy;
                *result_distX = dx;
                *result_distY = dy;
            }
        }
    }
    return best;
}
