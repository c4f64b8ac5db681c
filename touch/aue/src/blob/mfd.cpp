// Multi-finger detection: grey levels, the tree of 4-connected components
// over the levels, weighted moments in mm, merging along axes, finger choice.
// Its context and work areas come from the standard heap; a frame allocates
// nothing.
#include "mfd.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "common/touch_log.h"

// Turns one frame of signed values into finger segments. MFD_ProcessFrm drives the steps in a
// fixed order: grey levels feed the component maps and tree, per-value moments are summed over
// those maps to measure shapes, shapes are merged, and the chosen ones become segments. The steps
// pass their results through work areas in the context, so they cannot be reordered and a context
// can handle one frame at a time. pBlobSortIndex is reused on the way, first for shapes by length,
// then for the chosen fingers. MFD_Initialize sizes every area once, and MFD_Release gives them
// back.
#define TOUCH_LOG_TAG "[AUE] : "

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Node indices are stored in the maps as 8-bit labels, where 0 means no component. That leaves 1
// to 255, so raising this needs wider maps.
constexpr int kMaxNodes = 256;  // tree and shape tables; index 0 stays empty
constexpr int kMaxSeeds = 64;   // components labelled per level
// Cannot clash with a shape index: at most 255 nodes give shapes 0 to 254.
constexpr uint8_t kUnassigned = 255;
// Component sizes are held in uint16_t, so a component covering the whole frame must still fit.
constexpr uint32_t kMaxValues = 0xFFFF;  // the value count is a 16-bit number

struct MFD_sPixel {
    uint16_t nX;
    uint16_t nY;
};

// A component at the lowest level where it has this set of values. nChild is the first child and
// nNext the next sibling; 0 ends the list, since index 0 is never a node.
struct MFD_sCCNode {
    uint8_t nGrayLevel;
    uint8_t nDepth;
    uint16_t nChild;
    uint16_t nNumChild;
    uint16_t nNext;
    uint16_t nCCLabel;
    uint8_t bDoPCA;
    uint16_t nSensors;
};

struct MFD_shapeAccum_S {
    // Integer copy of the value, so that the total signal is summed without float rounding.
    int32_t iM00;
    float M00, M10, M01, M11, M20, M02;
};

struct MFD_shape_t {
    MFD_sPos loc;    // mm
    float ev1, ev2;  // axis lengths, mm, major first
    float angle;     // radians, major axis against x
    uint32_t volume;
    // Index of the shape whose axis this one joined; a shape that leads a group holds its own
    // index.
    uint8_t proj;
    uint16_t treeIdx;
};

struct MFD_sCCContext {
    uint8_t** apCCMap;  // one map per level, then the root map
    uint8_t* pMask;
    MFD_sPixel* pCCPixelStack;
    uint16_t* pPixelStackSize;    // values of each label of the level
    MFD_sPixel* pComponentPixel;  // seed of each label of the level
};

struct MFD_sContext {
    MFD_Input_sParam sParam;
    float nMinValFactor;
    float nAxisLengthFactor;
    uint8_t nFingerSlots;  // nMaxFingerNumber as far as the output holds
    uint32_t nValues;
    uint8_t* pGreyFrm;
    MFD_shape_t* pBlobShape;
    uint8_t* pBlobSortIndex;
    MFD_shapeAccum_S* pM;
    float* pFingerCenterEnds;
    float* pAngle;
    MFD_sCCContext* pCCCtx;
    MFD_sCCNode* pCCTree;
    uint8_t nNumFingers;
};

struct Sums {
    int64_t s00;
    float s10, s01, s11, s20, s02;
};

void* zalloc(size_t n, size_t size, const char* what) {
    // calloc(0) may answer NULL; a zero-sized area still gets a block.
    void* p = calloc(n == 0 ? 1 : n, size);
    if (p == nullptr) TLOG(TOUCH_LOG_ERR, "Cannot allocate %s.", what);
    return p;
}

// Also cleans up a half-built context: every area starts zeroed, so pointers not reached yet are
// null and free ignores them. The map loop runs up to and including nNumGreyLevels because of the
// extra root map, and needs sParam to be set before any allocation.
void releaseContext(MFD_sContext* ctx) {
    if (ctx == nullptr) return;
    if (ctx->pCCCtx != nullptr) {
        MFD_sCCContext* cc = ctx->pCCCtx;
        if (cc->apCCMap != nullptr) {
            for (int l = 0; l <= ctx->sParam.nNumGreyLevels; ++l) free(cc->apCCMap[l]);
        }
        free(cc->apCCMap);
        free(cc->pMask);
        free(cc->pCCPixelStack);
        free(cc->pPixelStackSize);
        free(cc->pComponentPixel);
        free(cc);
    }
    free(ctx->pGreyFrm);
    free(ctx->pBlobShape);
    free(ctx->pBlobSortIndex);
    free(ctx->pM);
    free(ctx->pFingerCenterEnds);
    free(ctx->pAngle);
    free(ctx->pCCTree);
    free(ctx);
}

// Stops at the first failure and leaves the areas already obtained to releaseContext, which is why
// each pointer is stored in the context as soon as it exists.
bool allocateAreas(MFD_sContext* ctx) {
    size_t n = ctx->nValues;
    size_t levels = size_t{ctx->sParam.nNumGreyLevels} + 1;
    if ((ctx->pGreyFrm = static_cast<uint8_t*>(zalloc(n, 1, "pCtx->pGreyFrm"))) == nullptr)
        return false;
    ctx->pBlobShape =
        static_cast<MFD_shape_t*>(zalloc(kMaxNodes, sizeof(MFD_shape_t), "pCtx->pBlobShape"));
    if (ctx->pBlobShape == nullptr) return false;
    ctx->pBlobSortIndex = static_cast<uint8_t*>(zalloc(kMaxNodes, 1, "pCtx->pBlobSortIndex"));
    if (ctx->pBlobSortIndex == nullptr) return false;
    ctx->pM = static_cast<MFD_shapeAccum_S*>(zalloc(n, sizeof(MFD_shapeAccum_S), "- Ctx->M"));
    if (ctx->pM == nullptr) return false;
    // Four floats per finger: x and y of both ends.
    ctx->pFingerCenterEnds = static_cast<float*>(
        zalloc(size_t{ctx->nFingerSlots} * 4, sizeof(float), "pCtx->pFingerCenterEnds"));
    if (ctx->pFingerCenterEnds == nullptr) return false;
    ctx->pAngle = static_cast<float*>(zalloc(ctx->nFingerSlots, sizeof(float), "pCtx->pAngle"));
    if (ctx->pAngle == nullptr) return false;
    MFD_sCCContext* cc =
        static_cast<MFD_sCCContext*>(zalloc(1, sizeof(MFD_sCCContext), "pCtx->pCCCtx"));
    if ((ctx->pCCCtx = cc) == nullptr) return false;
    cc->apCCMap = static_cast<uint8_t**>(zalloc(levels, sizeof(uint8_t*), "pCtx->pCCCtx->apCCMap"));
    if (cc->apCCMap == nullptr) return false;
    for (size_t l = 0; l < levels; ++l) {
        cc->apCCMap[l] = static_cast<uint8_t*>(zalloc(n, 1, "pCtx->pCCCtx->apCCMap[i]"));
        if (cc->apCCMap[l] == nullptr) return false;
    }
    if ((cc->pMask = static_cast<uint8_t*>(zalloc(n, 1, "pCtx->pCCCtx->pMask"))) == nullptr)
        return false;
    cc->pCCPixelStack =
        static_cast<MFD_sPixel*>(zalloc(n, sizeof(MFD_sPixel), "pCtx->pCCCtx->pCCPixelStack"));
    if (cc->pCCPixelStack == nullptr) return false;
    cc->pPixelStackSize =
        static_cast<uint16_t*>(zalloc(n, sizeof(uint16_t), "pCtx->pCCCtx->pPixelStackSize"));
    if (cc->pPixelStackSize == nullptr) return false;
    cc->pComponentPixel = static_cast<MFD_sPixel*>(
        zalloc(kMaxSeeds, sizeof(MFD_sPixel), "pCtx->pCCCtx->pComponentPixel"));
    if (cc->pComponentPixel == nullptr) return false;
    ctx->pCCTree =
        static_cast<MFD_sCCNode*>(zalloc(kMaxNodes, sizeof(MFD_sCCNode), "pCtx->pCCTree"));
    return ctx->pCCTree != nullptr;
}

// Grey level of every value: 0 below the lower cut, then up to L.
void quantise(MFD_sContext* ctx, const Word16* frm, float minVal, float range) {
    float levels = ctx->sParam.nNumGreyLevels;
    for (uint32_t i = 0; i < ctx->nValues; ++i) {
        float v = static_cast<float>(frm[i]) - minVal;
        uint8_t g = 0;
        if (v >= 0.0f) {
            // Rounds to the nearest level. With 8 levels, a lower cut of 20 and a peak of 99,
            // range is 80: a value of 60 gives 40 * 8 / 80 = 4, the peak gives 7.9 and so 8, and
            // 24 gives 0.4 and so 0. A range no wider than the levels is not stretched; each unit
            // above the cut is then one level.
            double q = range > levels ? static_cast<double>(v * levels / range) + 0.5
                                      : static_cast<double>(v) + 0.5;
            g = static_cast<uint8_t>(q);
        }
        ctx->pGreyFrm[i] = g;
    }
}

// Depth-first fill of one component above `level`; its value count.
uint16_t floodFill(MFD_sContext* ctx, uint8_t* map, uint32_t seed, uint8_t label, int level) {
    MFD_sCCContext* cc = ctx->pCCCtx;
    const uint16_t w = ctx->sParam.nWidth;
    const uint16_t h = ctx->sParam.nHeight;
    uint32_t sp = 0;
    uint16_t count = 1;
    map[seed] = label;
    cc->pCCPixelStack[sp++] = {static_cast<uint16_t>(seed % w), static_cast<uint16_t>(seed / w)};
    while (sp > 0) {
        MFD_sPixel p = cc->pCCPixelStack[--sp];
        // Neighbour coordinates are int so that stepping left or up from 0 gives -1, which the
        // range check rejects before an index is formed.
        const int nx[4] = {p.nX - 1, p.nX + 1, p.nX, p.nX};
        const int ny[4] = {p.nY, p.nY, p.nY - 1, p.nY + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
            uint32_t i = static_cast<uint32_t>(ny[k]) * w + static_cast<uint32_t>(nx[k]);
            if (ctx->pGreyFrm[i] <= level || map[i] != 0) continue;
            // Labelled when pushed, not when popped. Each value thus enters the stack once at
            // most, which keeps it within nValues entries and makes count exact.
            map[i] = label;
            ++count;
            if (sp < ctx->nValues) {
                cc->pCCPixelStack[sp++] = {static_cast<uint16_t>(nx[k]),
                                           static_cast<uint16_t>(ny[k])};
            }
        }
    }
    return count;
}

// Every unmasked value of `from` in the map becomes `to`, and is masked.
void relabel(MFD_sContext* ctx, uint8_t* map, uint8_t from, uint8_t to) {
    // Temporary labels and node indices share one number range, and the mask keeps them apart. If
    // label 1 becomes node 5 and label 5 later becomes node 9, the values of node 5 would be
    // carried along to 9 without it. Callers clear the mask once per level, not per label.
    uint8_t* mask = ctx->pCCCtx->pMask;
    for (uint32_t i = 0; i < ctx->nValues; ++i) {
        if (mask[i] == 0 && map[i] == from) {
            map[i] = to;
            mask[i] = 1;
        }
    }
}

// The component tree over the grey levels; the number of nodes.
int buildTree(MFD_sContext* ctx) {
    // Each level is handled in two passes: flood every component above it under a temporary label,
    // then replace the labels by node indices. The next level looks up its parents in the finished
    // map, so levels must run upwards from 0.
    MFD_sCCContext* cc = ctx->pCCCtx;
    MFD_sCCNode* tree = ctx->pCCTree;
    const uint16_t w = ctx->sParam.nWidth;
    int count = 0;
    for (int l = 0; l < ctx->sParam.nNumGreyLevels; ++l) {
        uint8_t* map = cc->apCCMap[l];
        memset(map, 0, ctx->nValues);
        int labels = 0;
        // Components beyond kMaxSeeds stay 0 in the map, and whatever lies inside them at the next
        // level finds no parent and is dropped as well.
        for (uint32_t i = 0; i < ctx->nValues && labels < kMaxSeeds; ++i) {
            if (ctx->pGreyFrm[i] <= l || map[i] != 0) continue;
            cc->pComponentPixel[labels] = {static_cast<uint16_t>(i % w),
                                           static_cast<uint16_t>(i / w)};
            cc->pPixelStackSize[labels] =
                floodFill(ctx, map, i, static_cast<uint8_t>(labels + 1), l);
            ++labels;
        }
        memset(cc->pMask, 0, ctx->nValues);
        for (int c = 1; c <= labels; ++c) {
            const uint8_t label = static_cast<uint8_t>(c);
            const MFD_sPixel seed = cc->pComponentPixel[c - 1];
            const uint16_t size = cc->pPixelStackSize[c - 1];
            int idx = count + 1;
            // A component without a node keeps no label: a stale label would
            // read as some other node's index here and at the next level.
            if (idx >= kMaxNodes) {
                TLOG(TOUCH_LOG_ERR, "tree size exceeded");
                relabel(ctx, map, label, 0);
                continue;
            }
            int target = idx;
            int parent = 0;
            if (l > 0) {
                // Values above level l are also above l - 1, so a component lies wholly inside one
                // component of the level below and its seed alone is enough to find the parent.
                parent = cc->apCCMap[l - 1][uint32_t{seed.nY} * w + seed.nX];
                if (parent == 0) {
                    relabel(ctx, map, label, 0);
                    continue;
                }
                // Being nested, an equal count means the same values, so the parent's index is
                // kept instead of adding a node. A component of 12, 12 and 9 values at levels 0, 1
                // and 2 gets nodes for levels 0 and 2 only.
                if (tree[parent].nSensors == size) target = parent;
            }
            if (target == idx) {
                tree[idx] = {.nGrayLevel = static_cast<uint8_t>(l),
                             .nDepth = 1,
                             .nChild = 0,
                             .nNumChild = 0,
                             .nNext = 0,
                             .nCCLabel = static_cast<uint16_t>(idx),
                             .bDoPCA = 0,
                             .nSensors = size};
                count = idx;
                if (parent != 0) {
                    MFD_sCCNode& p = tree[parent];
                    if (p.nChild == 0) {
                        p.nChild = static_cast<uint16_t>(idx);
                    } else {
                        // Appends behind the last sibling, so children stay in the order in which
                        // the scan met them.
                        int last = p.nChild;
                        while (tree[last].nNext != 0) last = tree[last].nNext;
                        tree[last].nNext = static_cast<uint16_t>(idx);
                    }
                    ++p.nNumChild;
                }
            }
            relabel(ctx, map, label, static_cast<uint8_t>(target));
        }
    }
    return count;
}

// Weighs positions by the raw frame value, not by the grey level. Lines count from 1: in a frame
// 16 wide, value 18 is column 3, row 2, which at a 4 mm pitch is x = 12 and y = 8. Dividing by the
// pitch later gives line numbers that start at 1, as fingerEnds expects.
void momentTerms(MFD_sContext* ctx, const Word16* frm) {
    const uint16_t w = ctx->sParam.nWidth;
    for (uint32_t i = 0; i < ctx->nValues; ++i) {
        float f = frm[i];
        float x = static_cast<float>(i % w + 1) * ctx->sParam.nSensorWidthInMm;
        float y = static_cast<float>(i / w + 1) * ctx->sParam.nSensorHeightInMm;
        ctx->pM[i] = {frm[i], f, f * x, f * y, f * x * y, f * x * x, f * y * y};
    }
}

// Adds up the terms of every value carrying this label. The result depends on the whole map, so
// merged shapes are measured by painting them with one label first.
Sums sumWhere(const MFD_sContext* ctx, const uint8_t* map, uint8_t value) {
    Sums s{};
    for (uint32_t i = 0; i < ctx->nValues; ++i) {
        if (map[i] != value) continue;
        const MFD_shapeAccum_S& m = ctx->pM[i];
        s.s00 += m.iM00;
        s.s10 += m.M10;
        s.s01 += m.M01;
        s.s11 += m.M11;
        s.s20 += m.M20;
        s.s02 += m.M02;
    }
    return s;
}

struct Measure {
    float cx, cy, ev1, ev2, angle;
};

// Centre, second-moment values and axis angle of the sums; false when the
// signal under them is not positive (nothing to weigh by).
bool measure(const Sums& s, Measure* m) {
    // Guards the divisions below; negative frame values can bring the total to 0 or less.
    if (s.s00 <= 0) return false;
    float s00 = static_cast<float>(s.s00);
    float cx = s.s10 / s00;
    float cy = s.s01 / s00;
    // Second moments about the centre, obtained by subtracting the centre's product from the
    // weighted means.
    float cxy = s.s11 / s00 - cx * cy;
    float cxx = s.s20 / s00 - cx * cx;
    float cyy = s.s02 / s00 - cy * cy;
    // The results are the sum of both variances plus or minus d, with no halving. For cxx = 9, cyy
    // = 1 and cxy = 0, d is 8 and the values are 18 and 2. Rounding can push the smaller one
    // slightly below 0, so both are clamped before applyMeasure takes their roots.
    float d = sqrtf(4.0f * cxy * cxy + (cxx - cyy) * (cxx - cyy));
    *m = {cx, cy, fmaxf(cxx + cyy + d, 0.0f), fmaxf(cxx + cyy - d, 0.0f),
          0.5f * atan2f(2.0f * cxy, cxx - cyy)};
    return true;
}

void applyMeasure(const MFD_sContext* ctx, const Measure& m, const Sums& s, MFD_shape_t* shape) {
    shape->loc = {m.cx, m.cy};
    // Values of 18 and 2 give lengths of about 13 and 5 mm. The added 1 keeps a length from ever
    // being 0, even for a single value.
    shape->ev1 = 1.0f + ctx->nAxisLengthFactor * sqrtf(m.ev1);
    shape->ev2 = 1.0f + ctx->nAxisLengthFactor * sqrtf(m.ev2);
    shape->angle = m.angle;
    // The cast relies on measure having accepted the sums, which means a positive total.
    shape->volume = static_cast<uint32_t>(s.s00);
}

// Reads the level at which the node was created. Its index may recur in higher maps, but only with
// the same values.
uint8_t* nodeMap(const MFD_sContext* ctx, int node) {
    return ctx->pCCCtx->apCCMap[ctx->pCCTree[node].nGrayLevel];
}

int measureShapes(MFD_sContext* ctx, int nodes) {
    int shapes = 0;
    // Nested nodes are measured one by one, so a component and a smaller one inside it can both
    // become shapes. Shapes are packed without gaps, and treeIdx leads back to the node.
    for (int n = 1; n <= nodes; ++n) {
        Sums s = sumWhere(ctx, nodeMap(ctx, n), static_cast<uint8_t>(n));
        Measure m{};
        if (!measure(s, &m)) continue;
        if (!(m.ev2 <= ctx->sParam.nMaxBlobWidthMM && m.ev1 > ctx->sParam.nMinBlobLengthMM))
            continue;
        MFD_shape_t& shape = ctx->pBlobShape[shapes];
        applyMeasure(ctx, m, s, &shape);
        shape.proj = kUnassigned;
        shape.treeIdx = static_cast<uint16_t>(n);
        ctx->pCCTree[n].bDoPCA = 1;
        ++shapes;
    }
    return shapes;
}

// Stable insertion sort of indices, `before(a, b)` true when a goes first.
template <typename Before>
void stableOrder(uint8_t* idx, int n, Before before) {
    for (int i = 1; i < n; ++i) {
        uint8_t v = idx[i];
        int j = i;
        // Moves only past entries that must strictly come later, so before has to be false for
        // equal keys; that keeps ties in place and stops the loop.
        while (j > 0 && before(v, idx[j - 1])) {
            idx[j] = idx[j - 1];
            --j;
        }
        idx[j] = v;
    }
}

// Painting into one shared map counts overlapping values once, for example when a component joins
// the one that encloses it.
void markNode(MFD_sContext* ctx, int node, uint8_t* root, uint8_t owner) {
    const uint8_t* map = nodeMap(ctx, node);
    for (uint32_t i = 0; i < ctx->nValues; ++i) {
        if (map[i] == node) root[i] = owner;
    }
}

// Squared distance from p to the endless line through the shape's axis, found where the normal
// through p meets it. For an axis through (10, 10) at 45 degrees and p = (10, 14), they meet at
// (12, 12) and the result is 8. Angle 0 is handled apart because the normal's slope would divide
// by 0.
float axisDistance2(const MFD_shape_t& axis, const MFD_sPos& p) {
    if (axis.angle == 0.0f) return (p.nY - axis.loc.nY) * (p.nY - axis.loc.nY);
    float a = tanf(axis.angle);
    float b = -1.0f / a;
    float c = axis.loc.nY - a * axis.loc.nX;
    float c2 = p.nY - b * p.nX;
    float x = (c2 - c) / (a - b);
    float y = (a * c2 - b * c) / (a - b);
    return (x - p.nX) * (x - p.nX) + (y - p.nY) * (y - p.nY);
}

// Shorter shapes along the axis of a longer one join it.
void mergeAlongAxes(MFD_sContext* ctx, int shapes) {
    uint8_t* order = ctx->pBlobSortIndex;
    uint8_t* root = ctx->pCCCtx->apCCMap[ctx->sParam.nNumGreyLevels];
    MFD_shape_t* sh = ctx->pBlobShape;
    // Squared once, so the comparison with axisDistance2 needs no root.
    const float search2 = ctx->sParam.nBlobSearchWidth * ctx->sParam.nBlobSearchWidth;
    memset(root, 0, ctx->nValues);
    for (int k = 0; k < shapes; ++k) {
        // order runs from longest to shortest, so a leader meets only shapes that were no longer
        // than itself at sorting time.
        MFD_shape_t& I = sh[order[k]];
        if (I.proj != kUnassigned) continue;
        I.proj = order[k];
        // Everything further on is at most as long, so no later shape could gather others either.
        // Shapes still unassigned at this point are passed over when the main fingers are chosen;
        // this one already leads itself and stays a candidate.
        if (ctx->sParam.nProjBlobLength > I.ev1) break;
        const uint8_t owner = static_cast<uint8_t>(I.treeIdx);
        markNode(ctx, I.treeIdx, root, owner);
        for (int j = k + 1; j < shapes; ++j) {
            MFD_shape_t& M = sh[order[j]];
            if (M.proj != kUnassigned) continue;
            if (axisDistance2(I, M.loc) > search2) continue;
            M.proj = order[k];
            markNode(ctx, M.treeIdx, root, owner);
            // Measured again after each join, so the next candidate is tested against the axis of
            // the merged shape, not of the original one.
            Sums s = sumWhere(ctx, root, owner);
            Measure m{};
            if (measure(s, &m)) applyMeasure(ctx, m, s, &I);
        }
    }
}

// The finger's segment ends in mm, line units, clamped to the frame.
void fingerEnds(MFD_sContext* ctx, const MFD_shape_t& s, bool alongX, int slot, MFD_sFinger* out) {
    const MFD_Input_sParam& p = ctx->sParam;
    // Adding pi names the same axis, so the angle is reported between 0 and 180 degrees.
    float a = s.angle < 0.0f ? s.angle + kPi : s.angle;
    float dX = s.ev1 / 2.0f * fabsf(cosf(a));
    float dY = s.ev1 / 2.0f * fabsf(sinf(a));
    // Up to a right angle x and y grow together along the axis; beyond it one grows as the other
    // falls. With alongX, end 0 is the one with the smaller x, otherwise the one with the smaller
    // y. A centre of (20, 10), half extents of 4 and 3 and an angle above 90 degrees give ends
    // (16, 13) and (24, 7).
    bool lowHalf = a <= kPi / 2.0f;
    MFD_sPos e0, e1;
    if (alongX) {
        e0 = {s.loc.nX - dX, lowHalf ? s.loc.nY - dY : s.loc.nY + dY};
        e1 = {s.loc.nX + dX, lowHalf ? s.loc.nY + dY : s.loc.nY - dY};
    } else {
        e0 = {lowHalf ? s.loc.nX - dX : s.loc.nX + dX, s.loc.nY - dY};
        e1 = {lowHalf ? s.loc.nX + dX : s.loc.nX - dX, s.loc.nY + dY};
    }
    auto clampTo = [](float v, float hi) { return v < 1.0f ? 1.0f : (v > hi ? hi : v); };
    MFD_sPos ends[2];
    const MFD_sPos raw[2] = {e0, e1};
    for (int k = 0; k < 2; ++k) {
        ends[k] = {clampTo(raw[k].nX / p.nSensorWidthInMm, p.nWidth),
                   clampTo(raw[k].nY / p.nSensorHeightInMm, p.nHeight)};
        ctx->pFingerCenterEnds[slot * 4 + k * 2] = ends[k].nX;
        ctx->pFingerCenterEnds[slot * 4 + k * 2 + 1] = ends[k].nY;
    }
    // Length comes from the unclamped extents, whereas the centre position is the middle of the
    // clamped ends. A finger reaching over the frame's edge therefore keeps its full length while
    // its centre moves inwards.
    float lx = 2.0f * dX / p.nSensorWidthInMm;
    float ly = 2.0f * dY / p.nSensorHeightInMm;
    out->asFingerCenterEnds[0] = ends[0];
    out->asFingerCenterEnds[1] = ends[1];
    out->sFingerCenterPos = {(ends[0].nX + ends[1].nX) / 2.0f, (ends[0].nY + ends[1].nY) / 2.0f};
    out->nAngle = a / kPi * 180.0f;
    out->nLength = sqrtf(lx * lx + ly * ly);
    ctx->pAngle[slot] = out->nAngle;
}

}  // namespace

// Returns 0 when the parameters cannot be used or memory runs out, with nothing left for the
// caller to release.
MFD_Handle MFD_Initialize(const MFD_Input_sParam* pParam) {
    TLOG(TOUCH_LOG_MED, "Multi Finger Detection(Built at %s, %s)", __DATE__, __TIME__);
    if (pParam == nullptr) return 0;
    const uint32_t values = uint32_t{pParam->nWidth} * pParam->nHeight;
    // Moments in mm and boxes in pixels per line need a frame and a pitch.
    if (values == 0 || values > kMaxValues || !(pParam->nSensorWidthInMm > 0.0f) ||
        !(pParam->nSensorHeightInMm > 0.0f) || !isfinite(pParam->nSensorWidthInMm) ||
        !isfinite(pParam->nSensorHeightInMm)) {
        TLOG(TOUCH_LOG_ERR,
             "MFD_Initialize: cannot measure a frame of %u x %u lines at %.4f x %.4f mm",
             unsigned{pParam->nWidth}, unsigned{pParam->nHeight},
             static_cast<double>(pParam->nSensorWidthInMm),
             static_cast<double>(pParam->nSensorHeightInMm));
        return 0;
    }
    MFD_sContext* ctx = static_cast<MFD_sContext*>(zalloc(1, sizeof(MFD_sContext), "pCtx"));
    if (ctx == nullptr) return 0;
    // Has to precede allocateAreas: both the area sizes and the clean-up after a failure read the
    // level count from it.
    ctx->sParam = *pParam;
    ctx->nMinValFactor = static_cast<float>(pParam->nMinValFactorPercentage) / 100.0f;
    ctx->nAxisLengthFactor = 2.8284271f;
    ctx->nValues = values;
    ctx->nFingerSlots =
        pParam->nMaxFingerNumber < MFD_MAX_FINGERS ? pParam->nMaxFingerNumber : MFD_MAX_FINGERS;
    if (!allocateAreas(ctx)) {
        releaseContext(ctx);
        return 0;
    }
    TLOG(TOUCH_LOG_MED, "nWidth = %u", unsigned{pParam->nWidth});
    TLOG(TOUCH_LOG_MED, "nHeight = %u", unsigned{pParam->nHeight});
    TLOG(TOUCH_LOG_MED, "nSensorWidthInMm = %.4f", static_cast<double>(pParam->nSensorWidthInMm));
    TLOG(TOUCH_LOG_MED, "nSensorHeightInMm = %.4f", static_cast<double>(pParam->nSensorHeightInMm));
    TLOG(TOUCH_LOG_MED, "nNoiseLvl = %d", int{pParam->nNoiseLvl});
    return reinterpret_cast<MFD_Handle>(ctx);
}

void MFD_Release(MFD_Handle nHandle) {
    releaseContext(reinterpret_cast<MFD_sContext*>(nHandle));
}

MFD_eStatus MFD_ProcessFrm(MFD_Handle nHandle, MFD_Output_sFingerInfo* pFingerInfo, MFD_out* mfdOut,
                           const Word16* pFrm) {
    MFD_sContext* ctx = reinterpret_cast<MFD_sContext*>(nHandle);
    if (ctx == nullptr || pFingerInfo == nullptr || mfdOut == nullptr || pFrm == nullptr)
        return MFD_NO_FINGER;
    const MFD_Input_sParam& p = ctx->sParam;
    // Cleared before any further exit, so a frame without fingers leaves both outputs with a count
    // of 0.
    pFingerInfo->nNumFingers = 0;
    mfdOut->nFingers = 0;

    Word16 maxV = -32768;
    for (uint32_t i = 0; i < ctx->nValues; ++i) maxV = pFrm[i] > maxV ? pFrm[i] : maxV;
    const float maxVal = maxV;
    if (static_cast<float>(p.nNoiseLvl) >= maxVal) return MFD_NO_FINGER;
    // The lower cut is the greater of the noise level and a share of the peak. Noise 30, peak 200
    // and 20 percent give 40, so weak signal around a strong peak falls to grey level 0.
    const float minVal = fmaxf(static_cast<float>(p.nNoiseLvl), maxVal * ctx->nMinValFactor);
    quantise(ctx, pFrm, minVal, maxVal - minVal + 1.0f);

    const int nodes = buildTree(ctx);
    momentTerms(ctx, pFrm);
    const int shapes = measureShapes(ctx, nodes);
    if (shapes == 0) return MFD_NO_FINGER;

    uint8_t* order = ctx->pBlobSortIndex;
    const MFD_shape_t* sh = ctx->pBlobShape;
    for (int i = 0; i < shapes; ++i) order[i] = static_cast<uint8_t>(i);
    // mergeAlongAxes depends on this order, both for picking leaders and for stopping early.
    stableOrder(order, shapes, [sh](uint8_t a, uint8_t b) { return sh[a].ev1 > sh[b].ev1; });
    mergeAlongAxes(ctx, shapes);

    // Main fingers: merged shapes that are long and narrow enough.
    int mains = 0;
    // Merging is done with order, so it is refilled here with the shapes that lead a group and
    // pass both size tests.
    for (int i = 0; i < shapes; ++i) {
        const MFD_shape_t& s = sh[i];
        if (s.proj != i) continue;
        if (s.ev1 * s.ev2 >= static_cast<float>(p.nFingerAreaMM2) &&
            s.ev1 >= s.ev2 * p.nFingerLengthWidthRatio) {
            order[mains++] = static_cast<uint8_t>(i);
        }
    }
    // Strongest signal first, so the limit below drops the weakest fingers.
    stableOrder(order, mains, [sh](uint8_t a, uint8_t b) { return sh[a].volume > sh[b].volume; });
    const int n = mains < ctx->nFingerSlots ? mains : ctx->nFingerSlots;
    if (n == 0) return MFD_NO_FINGER;

    float sumX = 0.0f, sumY = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Each finger votes for x and y with its length projected on that axis. Lengths of 12
        // along x and 5 along y give 12 against 5, so alongX holds.
        sumX += fabsf(sh[order[i]].ev1 * cosf(sh[order[i]].angle));
        sumY += fabsf(sh[order[i]].ev1 * sinf(sh[order[i]].angle));
    }
    const bool alongX = sumX > sumY;
    if (alongX) {
        // Output order follows position, not strength: falling y when the fingers lie along x,
        // otherwise rising x.
        stableOrder(order, n, [sh](uint8_t a, uint8_t b) { return sh[a].loc.nY > sh[b].loc.nY; });
    } else {
        stableOrder(order, n, [sh](uint8_t a, uint8_t b) { return sh[a].loc.nX < sh[b].loc.nX; });
    }
    for (int f = 0; f < n; ++f) fingerEnds(ctx, sh[order[f]], alongX, f, &pFingerInfo->asFinger[f]);

    ctx->nNumFingers = static_cast<uint8_t>(n);
    pFingerInfo->nNumFingers = static_cast<uint8_t>(n);
    mfdOut->nFingers = static_cast<uint8_t>(n);
    // Comes last because it takes the segments and the count just stored in pFingerInfo.
    computeBoundingBox(pFingerInfo, static_cast<float>(p.nNumRxPixel / p.nWidth),
                       static_cast<float>(p.nNumTxPixel / p.nHeight), &mfdOut->bb);
    return MFD_DETECTED_FINGER;
}
