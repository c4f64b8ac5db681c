// Charger-noise detection. Charger noise shows in a touched frame as narrow
// positive and negative spikes scattered along the touched Rx line; the
// detector grows spikes on that line like a falling flood level, measures how
// widely they scatter and how deep the dips go, and for a noisy frame
// estimates the noise-to-signal ratio and lists the Rx lines with touch.
#include "algo/charger_noise_detection.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <limits>

#include "algo/image_utils.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_touch_processing.h"
#include "common/touch_log.h"
#include "osal/mm_memory.h"

#define TOUCH_LOG_TAG "vrex: "

namespace {

// Samples and thresholds are held in Q4, so one count is 16 units and a reading of 50 counts is
// stored as 800.
constexpr int32_t kQ4 = 16;
constexpr int32_t kMaxHalfWindow = 15;
constexpr SPATIAL_FILTER_WEIGHT_TYPE kOuterTap = 8;
// Line positions start at 0, so -1 can't be mistaken for one. In otherEdge it marks a pixel that
// the falling level has not reached yet.
constexpr int32_t kNoEdge = -1;
constexpr int32_t kMaxInt32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt32 = std::numeric_limits<int32_t>::min();

// Float products of the thresholds, truncated toward zero; out-of-range and
// NaN settings saturate instead of converting undefinedly.
int32_t truncToInt32(double v) {
    // NaN is the one value that differs from itself. It has to be caught first, because both range
    // tests below are false for it and it would reach the cast.
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(kMaxInt32)) return kMaxInt32;
    if (v <= static_cast<double>(kMinInt32)) return kMinInt32;
    return static_cast<int32_t>(v);
}

// Takes the result of 64-bit arithmetic back to 32 bits by clamping. A setting of 200000000 counts
// times 16 is 3200000000, which becomes 2147483647 rather than wrapping to a negative threshold.
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, kMinInt32, kMaxInt32));
}

// The spike arrays are sized for the longer of the two line directions, so the detectors accept a
// line along either axis. The same figure is the length limit they check and the room a caller's
// spike array must have.
int32_t lineCapacity(const vrex_charger_noise_handler_type* h) {
    return std::max(h->numRxLines, h->numTxLines);
}

size_t elems(int32_t n) {
    return static_cast<size_t>(n);
}

// Runs before anything is allocated, so the sizes and exponentials in create can rely on its
// limits. With a filter count above zero, pGaussianFilterSpec must point to that many entries;
// only the count and the entries are checked, not the pointer.
bool validFilterSpec(const vrex_config_noise_robustness_type* s) {
    if (s->numGaussianFilters < 0 || s->numGaussianFilters > VREX_MAX_GAUSSIAN_FILTERS) {
        TLOG(TOUCH_LOG_ERR, "charger noise: %d Gaussian filters, at most %d",
             static_cast<int>(s->numGaussianFilters), VREX_MAX_GAUSSIAN_FILTERS);
        return false;
    }
    for (int32_t i = 0; i < s->numGaussianFilters; ++i) {
        const vrex_config_gaussian_filter_type& g = s->pGaussianFilterSpec[i];
        // NaN fails the first comparison and infinity the second, so one expression refuses both
        // along with zero and negative values. A zero sigma would make the weight calculation
        // divide by zero.
        const bool sigmaOk = g.sigma > 0.0f && g.sigma <= std::numeric_limits<float>::max();
        if (g.halfWndSize < 1 || g.halfWndSize > kMaxHalfWindow || !sigmaOk) {
            TLOG(TOUCH_LOG_ERR,
                 "charger noise: Gaussian filter %d refused (sigma %f, half window %d)",
                 static_cast<int>(i), static_cast<double>(g.sigma),
                 static_cast<int>(g.halfWndSize));
            return false;
        }
    }
    return true;
}

// The test is written as a negated "less than" so that infinity, which a very small sigma gives,
// also takes the saturating branch instead of reaching the cast.
SPATIAL_FILTER_WEIGHT_TYPE weightTap(double w) {
    // Steep filters give taps far beyond 16 bits; they saturate.
    if (!(w < 65535.0)) return std::numeric_limits<SPATIAL_FILTER_WEIGHT_TYPE>::max();
    return static_cast<SPATIAL_FILTER_WEIGHT_TYPE>(w);
}

// Integer taps scaled so that the outermost is 8. The ratio of the two
// exponentials is taken as one exponential, which neither underflows to 0/0
// nor divides by an exponential that has underflowed.
void CalcGaussianFilterWeights(SymmetricFilter1D* f, float sigma, int32_t h) {
    const double s2 = static_cast<double>(sigma) * static_cast<double>(sigma);
    const double hh = static_cast<double>(h) * static_cast<double>(h);
    uint32_t sum = 0;
    for (int32_t i = 0; i < h; ++i) {
        const double ii = static_cast<double>(i) * static_cast<double>(i);
        f->pWeights[i] = weightTap(8.0 * exp(0.5 * (hh - ii) / s2) + 0.5);
        // One stored tap serves both sides of the window, so each one counts twice in the sum
        // except the centre.
        sum += (i == 0 ? 1u : 2u) * f->pWeights[i];
    }
    f->pWeights[h] = kOuterTap;
    sum += 2u * kOuterTap;
    f->halfWndSize = h;
    // Summed in 32 bits: a 16-bit sum wraps for steep filters.
    f->normalizer = 1.0f / static_cast<float>(sum);
}

// Fills the result fields before any early return, so a caller that gets 0 back still reads
// defined values. It leaves hasNoiseTouch, the frame inputs and the noisy Rx list alone; that list
// is refreshed only when detection returns 1. The handler may be null, which gives a noise level
// of 0.
void presetRecord(const vrex_charger_noise_handler_type* h,
                  vrex_charger_noise_info_internal_type* info) {
    info->chargerNoiseType = 0;
    info->confidenceOnEstimation = 1;
    info->confidenceOnNsr = 1;
    info->filteredChargerNoiseMaxLevel_Q = h != nullptr ? h->bgNoiseThresh_Q : 0;
    info->idxBestFilter = -1;
    info->noiseToSignalRatio = 0.0f;
    info->prefilteringNoiseToSignalRatio = 0.0f;
    info->signalLevel_Q = 0;
    info->applyTemporalFiltering = false;
}

// ---- spike growth -------------------------------------------------------

class SpikeGrower {
  public:
    // Borrows the line and the handler's node arrays and owns nothing. Before the first grow call,
    // the node states of the whole line must be reset to kNoEdge, or edges left by the previous
    // line would be taken for neighbours.
    SpikeGrower(vrex_charger_noise_handler_type* h, int32_t* line, int32_t n)
        : h_(h), env_{line, n, h->psdNodeState, h->psdAddInfoNode} {}

    void grow(int32_t y, int32_t v) {
        const bool left = y > 0 && inSpike(y - 1);
        const bool right = y + 1 < env_.numValues && inSpike(y + 1);
        if (!left && !right) {
            createNewSpike(y, v);
        } else if (left != right) {
            // An already placed neighbour of an unplaced pixel is always the outer edge of its
            // spike, so its node holds a valid opposite edge and information index.
            const int32_t n = left ? y - 1 : y + 1;
            const Spike1DDetectionAdditionalInfoNode& s = info(n);
            // The flank that faces y.
            const int32_t flank = left ? s.minRight : s.minLeft;
            if (isBottomOfSpike(s.max, flank, v))
                createNewSpike(y, v);
            else
                joinSpike(y, v, n);
        } else {
            betweenTwoSpikes(y, v);
        }
    }

  private:
    bool inSpike(int32_t y) const { return env_.pNodeState[y].otherEdge != kNoEdge; }
    Spike1DDetectionAdditionalInfoNode& info(int32_t edge) {
        return env_.pAddInfo[env_.pNodeState[edge].additional];
    }

    // y is the bottom of a flank when it lies more than half the spike's
    // height below the peak and the flank has flattened out.
    bool isBottomOfSpike(int32_t peak, int32_t flank, int32_t v) const {
        const int64_t height = peak >= 0 ? peak : int64_t{peak} - h_->minVal;
        const int64_t d = int64_t{peak} - v;
        const int64_t step = int64_t{flank} - v;
        return d > height / 2 &&
               (static_cast<float>(d) * h_->spikeBottomCheckFactor > static_cast<float>(step) ||
                step < h_->spikeBottomThresh_Q);
    }

    void createNewSpike(int32_t y, int32_t v) {
        // A new spike is one pixel wide, so it is its own opposite edge. Its information is stored
        // under its starting position, which is unique because each pixel is placed once.
        env_.pNodeState[y] = {.otherEdge = y, .additional = y};
        env_.pAddInfo[y] = {.maxPos = y,
                            .max = v,
                            .minPos = y,
                            .min = v,
                            .minLeft = v,
                            .minRight = v,
                            .minPosLeft = y,
                            .minPosRight = y};
    }

    // y joins the spike whose edge is its neighbour n (y - 1: the spike
    // grows to the right, y + 1: to the left) and becomes that flank's bottom.
    void joinSpike(int32_t y, int32_t v, int32_t n) {
        const int32_t farEdge = env_.pNodeState[n].otherEdge;
        const int32_t idx = env_.pNodeState[n].additional;
        // Only the two outer nodes of a spike are kept up to date. The old edge n may become
        // interior with an outdated otherEdge, which does no harm because both its neighbours are
        // now placed and grow never looks at it again.
        env_.pNodeState[farEdge].otherEdge = y;
        env_.pNodeState[y] = {.otherEdge = farEdge, .additional = idx};
        Spike1DDetectionAdditionalInfoNode& s = env_.pAddInfo[idx];
        s.minPos = y;
        // No comparison is needed: values arrive in falling order, so the newest pixel is always
        // the spike's lowest.
        s.min = v;
        if (n < y) {
            s.minPosRight = y;
            s.minRight = v;
        } else {
            s.minPosLeft = y;
            s.minLeft = v;
        }
    }

    // Merges both neighbours and y into one spike that keeps the left one's information entry.
    // Both outer edges are updated to point at each other, and the right edge must also switch to
    // the surviving entry, since its old one is no longer maintained.
    void connectTwoSpikesAt(int32_t y, int32_t v) {
        const int32_t leftEdge = env_.pNodeState[y - 1].otherEdge;
        const int32_t rightEdge = env_.pNodeState[y + 1].otherEdge;
        const int32_t idx = env_.pNodeState[y - 1].additional;
        Spike1DDetectionAdditionalInfoNode& l = env_.pAddInfo[idx];
        const Spike1DDetectionAdditionalInfoNode r = info(y + 1);
        env_.pNodeState[leftEdge].otherEdge = rightEdge;
        env_.pNodeState[rightEdge] = {.otherEdge = leftEdge, .additional = idx};
        env_.pNodeState[y] = {.otherEdge = y, .additional = idx};  // interior now
        l.min = v;
        l.minPos = y;
        // The merged spike takes the position and flanks of the taller peak. On the side facing
        // the valley, that peak's flank now ends at y, so the bottom recorded there is v. The
        // outer flank keeps its earlier bottom.
        if (r.max > l.max) {
            l.maxPos = r.maxPos;
            l.max = r.max;
            l.minRight = r.minRight;
            l.minPosRight = r.minPosRight;
            l.minLeft = v;
            l.minPosLeft = y;
        } else {
            l.minRight = v;
            l.minPosRight = y;
        }
    }

    // Settles a pixel that has a spike on each side. If it is the bottom of both it starts a spike
    // of its own. If it is the bottom of one, that spike ends there and the pixel goes to the
    // other, whose flank is still falling.
    void betweenTwoSpikes(int32_t y, int32_t v) {
        const Spike1DDetectionAdditionalInfoNode& l = info(y - 1);
        const Spike1DDetectionAdditionalInfoNode& r = info(y + 1);
        const int32_t pl = l.max;
        const int32_t pr = r.max;
        const bool bottomLeft = isBottomOfSpike(pl, l.minRight, v);
        const bool bottomRight = isBottomOfSpike(pr, r.minLeft, v);
        if (bottomLeft && bottomRight) {
            createNewSpike(y, v);
        } else if (bottomLeft) {
            joinSpike(y, v, y + 1);
        } else if (bottomRight) {
            joinSpike(y, v, y - 1);
        } else {
            // Neither flank has ended. Two tall peaks with a shallow valley, measured from the
            // lower peak, are treated as one spike. Otherwise the pixel goes to the taller peak,
            // and to the left one on a tie: with peaks 900 and 400 and v 300 the drops are 600 and
            // 100, so it joins the left spike.
            const int64_t dl = int64_t{pl} - v;
            const int64_t dr = int64_t{pr} - v;
            if (pl >= SPIKE_HEIGHT_SPLIT_THRESH_Q && pr >= SPIKE_HEIGHT_SPLIT_THRESH_Q &&
                std::min(dl, dr) <= MIN_VALLEY_BETWEEN_TWO_SPIKES_Q)
                connectTwoSpikesAt(y, v);
            else if (dr <= dl)
                joinSpike(y, v, y - 1);
            else
                joinSpike(y, v, y + 1);
        }
    }

    vrex_charger_noise_handler_type* h_;
    SpikeDetectionEnv env_;
};

// Decides whether a spike is tall enough to be listed. A positive minNumSpikes adds a gate
// relative to the previous frame: with Max_Peak 800 the spike must also stand above 100. The count
// works as a switch here, so values above 1 change nothing.
bool isStandAloneSpike_Basic(const vrex_charger_noise_handler_type* h,
                             const Spike1DDetectionAdditionalInfoNode& s, bool single,
                             int32_t minNumSpikes) {
    const int64_t rise = int64_t{s.max} - (single ? 0 : s.min);
    const bool tall = s.max > h->chargerNoiseSpikeThresh_Q || rise > h->chargerNoiseSpikeThresh_Q;
    return tall && (minNumSpikes <= 0 || s.max > (touch_runtime.Max_Peak >> 3));
}

// Positive spikes of line into spikes (room for capacity entries).
int32_t detectPositiveSpikes(vrex_charger_noise_handler_type* h, int32_t* line, int32_t n,
                             Spike1DInfo* spikes, int32_t capacity, int32_t minNumSpikes) {
    if (n < 1 || n > lineCapacity(h) || capacity < 1) return 0;
    TouchRxLineNode* nodes = h->psdSortedRxNodes;
    for (int32_t y = 0; y < n; ++y) {
        h->psdNodeState[y] = {.otherEdge = kNoEdge, .additional = kNoEdge};
        nodes[y] = {.val = line[y], .y = y};
    }
    // The growth rules depend on this falling order. The comparator looks at the value alone, so
    // pixels of equal height come in no fixed order.
    std::sort(nodes, nodes + n, [](const TouchRxLineNode& a, const TouchRxLineNode& b) {
        return compare_descend_TouchRxLineNode(&a, &b) < 0;
    });
    h->maxVal = nodes[0].val;
    h->minVal = nodes[n - 1].val;
    // Max_Peak is the previous frame's peak in counts while the line is Q4:
    // the gates compare them as they stand, which is what the thresholds
    // were tuned against.
    if (touch_runtime.Max_Peak > (h->maxVal >> 1)) return 0;

    SpikeGrower grower(h, line, n);
    // Growth stops at the first value that is zero or below. Such pixels stay outside every spike,
    // which is why dips are found by running the detector on the negated line.
    for (int32_t k = 0; k < n && nodes[k].val > 0; ++k) grower.grow(nodes[k].y, nodes[k].val);

    int32_t numSpikes = 0;
    bool haveTallest = false;
    Spike1DInfo tallest{};
    // Walks from left edge to left edge: unplaced pixels are stepped over, and a spike is skipped
    // as a whole through its opposite edge. Interior nodes, whose edges may be outdated, are
    // therefore never read as a start.
    for (int32_t i = 0; i < n;) {
        const int32_t r = h->psdNodeState[i].otherEdge;
        if (r == kNoEdge) {
            ++i;
            continue;
        }
        // Keeping the right edge at or beyond i guarantees that the scan moves forward and ends
        // within the line.
        const int32_t right = std::clamp(r, i, n - 1);
        const Spike1DDetectionAdditionalInfoNode& s =
            h->psdAddInfoNode[h->psdNodeState[i].additional];
        const Spike1DInfo found{.idxLeft = i, .idxRight = right, .max = s.max, .min = s.min};
        if (!haveTallest || s.max > tallest.max) {
            tallest = found;
            haveTallest = true;
        }
        if (numSpikes < capacity && isStandAloneSpike_Basic(h, s, right == i, minNumSpikes))
            spikes[numSpikes++] = found;
        i = right + 1;
    }
    // With a positive minNumSpikes the tallest spike is reported even if it failed the height
    // test, so a line with any positive pixel yields at least one spike once the peak gate is
    // passed. It is appended at the end, so the list may then be out of left-to-right order.
    if (minNumSpikes > 0 && haveTallest && numSpikes < capacity) {
        const bool listed = std::any_of(spikes, spikes + numSpikes, [&](const Spike1DInfo& s) {
            return s.idxLeft == tallest.idxLeft;
        });
        if (!listed) spikes[numSpikes++] = tallest;
    }
    return numSpikes;
}

void negate(int32_t* line, int32_t n) {
    // Q4 values lie far inside the range, so negating twice restores them.
    for (int32_t i = 0; i < n; ++i) line[i] = saturate(-int64_t{line[i]});
}

// ---- scattering --------------------------------------------------------

Spike1DLocation GetAdjustedSpikeCoverage(const Spike1DInfo& s, int32_t coverage, int32_t last) {
    Spike1DLocation loc{.left = s.idxLeft, .right = s.idxRight};
    const int32_t w = loc.right - loc.left + 1;
    if (w < coverage) {
        const int32_t a = coverage - w;
        loc.left = std::max(0, loc.left - a / 2);
        loc.right = std::min(last, loc.right + (a - a / 2));
    }
    return loc;
}

// Adds up the extents of groups of nearby spikes, gaps inside a group included. Spikes must be
// sorted by left edge. With widened spikes 2..4, 6..8 and 20..22 and a distance threshold of 4,
// the first two form 2..8 (7 pixels), the third starts a new group of 3, and the result is 10.
int32_t GetSpikeScatteringCoverage(const vrex_charger_noise_handler_type* h,
                                   const Spike1DInfo* spikes, int32_t numSpikes, int32_t last) {
    if (numSpikes < 1) return 0;
    Spike1DLocation first = GetAdjustedSpikeCoverage(spikes[0], h->noiseSpikeCoverage, last);
    int32_t groupLeft = first.left;
    int32_t prevRight = first.right;
    int32_t total = 0;
    for (int32_t k = 1; k < numSpikes; ++k) {
        const Spike1DLocation s = GetAdjustedSpikeCoverage(spikes[k], h->noiseSpikeCoverage, last);
        // Overlapping spikes give a negative distance and so stay in the same group, where their
        // shared pixels are counted once.
        if (s.left - prevRight > h->noiseSpikeNeighborDistThresh) {
            total += prevRight - groupLeft + 1;
            groupLeft = s.left;
        }
        prevRight = s.right;
    }
    return total + (prevRight - groupLeft + 1);
}

// ---- noise-to-signal ratio ---------------------------------------------

// The touch spikes among the line's spikes into pTouchSpikesLoc: the
// tallest ones above the largest drop in height, or all of them when even the
// smallest stands higher than that drop. Returns their number; *signal is the
// tallest height.
int32_t FindTouchSpikes_Unadjusted(vrex_charger_noise_handler_type* h, const Spike1DInfo* spikes,
                                   int32_t n, int32_t* signal) {
    Spike1DLocation* loc = h->pTouchSpikesLoc;
    if (n <= 1) {
        loc[0] = {.left = spikes[0].idxLeft, .right = spikes[0].idxRight};
        *signal = spikes[0].max;
        return 1;
    }
    SpikeMaxSortNode* order = h->pSpikeMaxSortedNode;
    for (int32_t k = 0; k < n; ++k) order[k] = {.spikeMax = spikes[k].max, .spikeIdx = k};
    std::sort(order, order + n, [](const SpikeMaxSortNode& a, const SpikeMaxSortNode& b) {
        return CompareSpikeMaxDescend(&a, &b) < 0;
    });
    // For heights 900, 850, 300 and 250 the drops are 50, 550 and 50, so the cut falls after the
    // second spike and two are taken as touches. The strict comparison keeps the first of equal
    // drops.
    int64_t largestDrop = -1;
    int32_t kStar = 0;
    for (int32_t k = 0; k + 1 < n; ++k) {
        const int64_t drop = int64_t{order[k].spikeMax} - order[k + 1].spikeMax;
        if (drop > largestDrop) {
            largestDrop = drop;
            kStar = k;
        }
    }
    // If even the lowest spike stands higher than the largest drop, there is no clear step between
    // touch and noise, and all spikes count as touches: 900, 850 and 800 have a largest drop of
    // 50. Height is measured from zero on a line with deep dips, otherwise from the spike's own
    // minimum.
    const Spike1DInfo& smallest = spikes[order[n - 1].spikeIdx];
    const bool dipsBelow = h->minVal < h->chargerNoiseNegDipThresh_Q;
    const int64_t height = int64_t{smallest.max} - (dipsBelow ? 0 : smallest.min);
    const int32_t numTouch = height > largestDrop ? n : kStar + 1;
    for (int32_t k = 0; k < numTouch; ++k) {
        const Spike1DInfo& s = spikes[order[k].spikeIdx];
        loc[k] = {.left = s.idxLeft, .right = s.idxRight};
    }
    *signal = order[0].spikeMax;
    return numTouch;
}

void SortTouchLocationFromLeftToRight(Spike1DLocation* loc, int32_t n) {
    std::sort(loc, loc + n,
              [](const Spike1DLocation& a, const Spike1DLocation& b) { return a.left < b.left; });
}

// Mean |value| outside every touch spike (sorted left to right).
int32_t CalcChargerNoiseToSignalRatio(const int32_t* line, int32_t n, const Spike1DLocation* touch,
                                      int32_t numTouch) {
    int64_t sum = 0;
    int64_t samples = 0;
    int32_t k = 0;
    for (int32_t t = 0; t < n; ++t) {
        while (k < numTouch && touch[k].right < t) ++k;
        if (k < numTouch && touch[k].left <= t) continue;
        sum += line[t] < 0 ? -int64_t{line[t]} : int64_t{line[t]};
        ++samples;
    }
    return samples == 0 ? 0 : saturate(sum / samples);
}

// Works on the line in its original sign, so it must run after the both-sign detector has negated
// it back. It repeats the positive detection to restore minVal, which the negative pass had
// overwritten, and uses the second spike buffer. If no spike is found, the returned record is all
// zero.
NsrInfo MeasureNoiseToSignalRatioUnderMildChargerNoise(vrex_charger_noise_handler_type* h,
                                                       int32_t* line, int32_t n) {
    NsrInfo r{};
    Spike1DInfo* spikes = h->psdSpikeInfoBuf;
    const int32_t numSpikes =
        detectPositiveSpikes(h, line, n, spikes, lineCapacity(h), /*minNumSpikes=*/1);
    // No positive spike left (a saturated frame whose strongest pixel is a
    // dip, or the peak gate): no touch spike to measure against.
    if (numSpikes == 0) return r;
    int32_t signal = 0;
    const int32_t numTouch = FindTouchSpikes_Unadjusted(h, spikes, numSpikes, &signal);
    SortTouchLocationFromLeftToRight(h->pTouchSpikesLoc, numTouch);
    r.noiseMaxLevel = CalcChargerNoiseToSignalRatio(line, n, h->pTouchSpikesLoc, numTouch);
    r.signalLevel = signal;
    r.nsr = signal > 0 ? static_cast<float>(r.noiseMaxLevel) / static_cast<float>(signal) : 0.0f;
    // No spatial filter is applied on this path, so the ratios before and after filtering are the
    // same.
    r.prefilteringNsr = r.nsr;
    return r;
}

// Lists each Rx line once, in rising order, stopping at its first Tx position at or above the
// touch threshold. The record receives a pointer to the handler's own array, so the list is valid
// until the next noisy frame rewrites it or the handler is destroyed.
void listNoisyRxLines(vrex_charger_noise_handler_type* h,
                      vrex_charger_noise_info_internal_type* info) {
    const int32_t nRx = h->numRxLines;
    const int32_t nTx = h->numTxLines;
    int32_t numLines = 0;
    for (int32_t rx = 0; rx < nRx; ++rx) {
        for (int32_t t = 0; t < nTx; ++t) {
            if (info->frameData_Q[t * nRx + rx] >= h->touchThresh_Q) {
                h->pNoisyRxLineId[numLines++] = rx;
                break;
            }
        }
    }
    h->numNoisyRxLine = numLines;
    info->pNoisyRxLineId = h->pNoisyRxLineId;
    info->numNoisyRxLine = numLines;
}

void clearWorkPointers(vrex_charger_noise_handler_type* h) {
    // The other pointers lead into this one block. A null here is what the remaining functions
    // test for, so after destruction they return early instead of using freed memory.
    h->pbWorkBuff = nullptr;
    h->pRxLineValues = nullptr;
    h->pFiltered2RxLineValues = nullptr;
    h->pFilteredFrameData = nullptr;
    h->pTxLineValues = nullptr;
    h->pSymmetricFilter1D = nullptr;
    h->psdSortedRxNodes = nullptr;
    h->pSpikeMaxSortedNode = nullptr;
    h->psdSpikeInfo = nullptr;
    h->psdSpikeInfoBuf = nullptr;
    h->psdAddInfoNode = nullptr;
    h->psdNodeState = nullptr;
    h->pTouchSpikesLoc = nullptr;
    h->pTouchRegions = nullptr;
    h->pTouchRegions_L2R = nullptr;
    h->pTouchRegionsAdjusted_L2R = nullptr;
    h->pNoisyRxLineId = nullptr;
    h->doublePeakHandlerGroupRxLines = nullptr;
    h->pFrameData_Q = nullptr;
}

// The order must match the table of sizes in create, which is indexed by position. Adding a part
// means a new entry here before kNumWorkParts, a size at the same place in that table, and a
// pointer to set and clear in the handler.
enum WorkPart {
    kRxLine,
    kFiltered2RxLine,
    kFilteredFrame,
    kTxLine,
    kFilterBank,
    kSortedRxNodes,
    kSpikeMaxSorted,
    kSpikeInfo,
    kSpikeInfoBuf,
    kAddInfo,
    kNodeState,
    kTouchSpikesLoc,
    kTouchRegions,
    kTouchRegionsL2R,
    kTouchRegionsAdjustedL2R,
    kNoisyRxLines,
    kDoublePeakGroups,
    kFrameQ4,
    kNumWorkParts
};

}  // namespace

extern "C" {

// Orders spikes by left edge. The three comparators use the difference of two comparisons because
// subtracting the values themselves could overflow for operands of opposite sign.
int compare_aescend_Spike1DInfo(const void* a, const void* b) {
    const int32_t x = static_cast<const Spike1DInfo*>(a)->idxLeft;
    const int32_t y = static_cast<const Spike1DInfo*>(b)->idxLeft;
    return (x > y) - (x < y);
}

int compare_descend_TouchRxLineNode(const void* a, const void* b) {
    const int32_t x = static_cast<const TouchRxLineNode*>(a)->val;
    const int32_t y = static_cast<const TouchRxLineNode*>(b)->val;
    return (y > x) - (y < x);
}

int CompareSpikeMaxDescend(const void* a, const void* b) {
    const int32_t x = static_cast<const SpikeMaxSortNode*>(a)->spikeMax;
    const int32_t y = static_cast<const SpikeMaxSortNode*>(b)->spikeMax;
    return (y > x) - (y < x);
}

// Clears the handler before doing anything else and frees nothing, so a handler that already owns
// a block must be destroyed first. On failure it returns -1 with no block held. On success the
// thresholds are still zero and the detector is disabled until vrex_charger_noise_reset has been
// called.
int32_t vrex_charger_noise_handler_create(vrex_charger_noise_handler_type* handler,
                                          const vrex_config_noise_robustness_type* settings,
                                          int32_t numRxLines, int32_t numTxLines) {
    if (handler == nullptr) return -1;
    *handler = vrex_charger_noise_handler_type{};
    if (settings == nullptr || numRxLines < 1 || numRxLines > VREX_MAX_RX_LINES || numTxLines < 1 ||
        numTxLines > VREX_MAX_TX_LINES || !validFilterSpec(settings))
        return -1;
    handler->numRxLines = numRxLines;
    handler->numTxLines = numTxLines;
    handler->numSymmetricFilter = settings->numGaussianFilters;

    const size_t rx = elems(numRxLines);
    const size_t tx = elems(numTxLines);
    const size_t lines = elems(lineCapacity(handler));
    // The filter headers and their taps share one part: first the array of headers, then the taps
    // of each filter in turn. Two filters with half windows 3 and 5 need 4 + 6 = 10 taps.
    size_t bankBytes = sizeof(SymmetricFilter1D) * elems(handler->numSymmetricFilter);
    for (int32_t i = 0; i < handler->numSymmetricFilter; ++i)
        bankBytes += sizeof(SPATIAL_FILTER_WEIGHT_TYPE) *
                     elems(settings->pGaussianFilterSpec[i].halfWndSize + 1);

    void* part[kNumWorkParts] = {};
    // In WorkPart order.
    const size_t bytes[kNumWorkParts] = {
        sizeof(int32_t) * tx,
        sizeof(int32_t) * tx,
        sizeof(int32_t) * rx * tx,
        sizeof(int32_t) * rx,
        bankBytes,
        sizeof(TouchRxLineNode) * lines,
        sizeof(SpikeMaxSortNode) * lines,
        sizeof(Spike1DInfo) * lines,
        sizeof(Spike1DInfo) * lines,
        sizeof(Spike1DDetectionAdditionalInfoNode) * lines,
        sizeof(Spike1DDetectionNodeState) * lines,
        sizeof(Spike1DLocation) * lines,
        sizeof(Spike1DLocation) * lines,
        sizeof(Spike1DLocation) * lines,
        sizeof(Spike1DLocation) * lines,
        sizeof(int32_t) * rx,
        sizeof(int32_t) * 2 * rx,
        sizeof(int32_t) * rx * tx,
    };
    ConsecutiveMemoryBlocksAllocInfo blocks[kNumWorkParts];
    for (int k = 0; k < kNumWorkParts; ++k) blocks[k] = {&part[k], bytes[k]};
    void* block = AllocConsecutiveMemoryBlock(blocks, kNumWorkParts);
    if (block == nullptr) {
        *handler = vrex_charger_noise_handler_type{};
        return -1;
    }
    size_t total = 0;
    for (const ConsecutiveMemoryBlocksAllocInfo& b : blocks) total += b.numBlockBytes;
    memset(block, 0, total);

    handler->pbWorkBuff = block;
    handler->pRxLineValues = static_cast<int32_t*>(part[kRxLine]);
    handler->pFiltered2RxLineValues = static_cast<int32_t*>(part[kFiltered2RxLine]);
    handler->pFilteredFrameData = static_cast<int32_t*>(part[kFilteredFrame]);
    handler->pTxLineValues = static_cast<int32_t*>(part[kTxLine]);
    handler->psdSortedRxNodes = static_cast<TouchRxLineNode*>(part[kSortedRxNodes]);
    handler->pSpikeMaxSortedNode = static_cast<SpikeMaxSortNode*>(part[kSpikeMaxSorted]);
    handler->psdSpikeInfo = static_cast<Spike1DInfo*>(part[kSpikeInfo]);
    handler->psdSpikeInfoBuf = static_cast<Spike1DInfo*>(part[kSpikeInfoBuf]);
    handler->psdAddInfoNode = static_cast<Spike1DDetectionAdditionalInfoNode*>(part[kAddInfo]);
    handler->psdNodeState = static_cast<Spike1DDetectionNodeState*>(part[kNodeState]);
    handler->pTouchSpikesLoc = static_cast<Spike1DLocation*>(part[kTouchSpikesLoc]);
    handler->pTouchRegions = static_cast<Spike1DLocation*>(part[kTouchRegions]);
    handler->pTouchRegions_L2R = static_cast<Spike1DLocation*>(part[kTouchRegionsL2R]);
    handler->pTouchRegionsAdjusted_L2R =
        static_cast<Spike1DLocation*>(part[kTouchRegionsAdjustedL2R]);
    handler->pNoisyRxLineId = static_cast<int32_t*>(part[kNoisyRxLines]);
    handler->doublePeakHandlerGroupRxLines = static_cast<int32_t*>(part[kDoublePeakGroups]);
    handler->pFrameData_Q = static_cast<int32_t*>(part[kFrameQ4]);

    // Without filters pSymmetricFilter1D stays null. It is never read then, because frame
    // filtering first checks its index against the filter count.
    if (handler->numSymmetricFilter > 0) {
        SymmetricFilter1D* bank = static_cast<SymmetricFilter1D*>(part[kFilterBank]);
        auto* taps =
            reinterpret_cast<SPATIAL_FILTER_WEIGHT_TYPE*>(bank + handler->numSymmetricFilter);
        for (int32_t i = 0; i < handler->numSymmetricFilter; ++i) {
            const vrex_config_gaussian_filter_type& g = settings->pGaussianFilterSpec[i];
            bank[i].pWeights = taps;
            CalcGaussianFilterWeights(&bank[i], g.sigma, g.halfWndSize);
            // Moves on by the same h + 1 taps that were counted when the part was sized; the two
            // calculations must change together.
            taps += g.halfWndSize + 1;
        }
        handler->pSymmetricFilter1D = bank;
    }
    return 0;
}

// Can be called repeatedly or on a cleared handler, since a null block ends it at once. Line
// counts and thresholds stay as they were, so using the detector again takes a new create followed
// by a reset.
int32_t vrex_charger_noise_handler_destroy(vrex_charger_noise_handler_type* handler) {
    if (handler == nullptr || handler->pbWorkBuff == nullptr) return 0;
    MM_FREE(handler->pbWorkBuff);
    clearWorkPointers(handler);
    handler->numSymmetricFilter = 0;
    handler->numNoisyRxLine = 0;
    return 0;
}

// Turns settings in counts into Q4 thresholds. It must come after create, which sets the Tx count
// used below and would otherwise clear the results. A null argument leaves the previous thresholds
// in force and still returns 0.
int32_t vrex_charger_noise_reset(vrex_charger_noise_handler_type* handler,
                                 const vrex_config_touch_detection_type* touchDetection,
                                 const vrex_config_noise_robustness_type* settings) {
    if (handler == nullptr || touchDetection == nullptr || settings == nullptr) return 0;
    vrex_charger_noise_handler_type& h = *handler;
    const int32_t T = saturate(int64_t{touchDetection->fingerDetectionThreshold} * kQ4);
    const int32_t B = saturate(int64_t{touchDetection->noiseFloorThreshold} * kQ4);
    const auto times = [](int32_t q, float factor) {
        return truncToInt32(static_cast<double>(static_cast<float>(q) * factor));
    };
    h.touchThresh_Q = T;
    h.minFilteredTouchSpikeHeight_Q = times(T, 1.1f);
    h.bgNoiseThresh_Q = B;
    // With a noise floor of 20 counts, B is 320; a height factor of 1.5 gives a spike threshold of
    // 480 and a dip threshold of -480.
    h.chargerNoiseSpikeThresh_Q = times(B, settings->spikeHeightThresholdFactor);
    h.chargerSignificantNoiseSpikeThresh_Q = times(h.chargerNoiseSpikeThresh_Q, 3.3f);
    h.chargerNoiseNegDipThresh_Q =
        saturate(-int64_t{times(B, settings->spikeHeightThresholdFactor)});
    // The added 0.5 rounds to the nearest whole line: a factor of 0.25 on 30 Tx lines gives 7.5 +
    // 0.5, so the threshold is 8.
    h.noiseSpikeScatteringThresh = truncToInt32(static_cast<double>(
        settings->spikeScatteringThresholdfactor * static_cast<float>(h.numTxLines) + 0.5f));
    h.spikeBottomCheckFactor = settings->spikeBottomCheckFactor;
    h.spikeBottomThresh_Q = saturate(int64_t{settings->spikeBottomThreshold} * kQ4);
    h.enabled = settings->enabled;
    h.noiseSpikeCoverage = settings->noiseSpikeCoverage;
    h.noiseSpikeNeighborDistThresh = settings->noiseSpikeNeighborDistThresh;
    h.maxTouchOnSameRxLine = settings->maxTouchOnSameRxLine;
    h.stopFilteringNsrThresh = settings->stopFilteringNsrThresh;
    h.minAppliedSpatialFilterLevel = settings->minAppliedSpatialFilterLevel;
    h.excessiveNoiseSigLevelThresh_Q = times(T, settings->excessiveNoiseSigLevelThreshFactor);
    h.alwaysHaveNegativeDipThresh_Q = times(T, settings->alwaysHaveNegativeDipSigLevelThreshFactor);
    h.stopFilteringSigLevelThresh_Q = times(T, settings->stopFilteringSigLevelThreshFactor);
    h.maxValCap_Q = saturate(int64_t{settings->maxTouchSignalLimit} * kQ4);
    return 0;
}

// Checks the pointers and then runs the detector on one line. spikes needs room for the larger of
// the Rx and Tx counts, whatever numValues is, because that is the capacity passed on.
int32_t vrex_charger_noise_positive_spike_detection_1D(vrex_charger_noise_handler_type* handler,
                                                       int32_t* line, int32_t numValues,
                                                       Spike1DInfo* spikes, int32_t minNumSpikes) {
    if (handler == nullptr || handler->pbWorkBuff == nullptr || line == nullptr ||
        spikes == nullptr)
        return 0;
    return detectPositiveSpikes(handler, line, numValues, spikes, lineCapacity(handler),
                                minNumSpikes);
}

// Finds peaks, then dips by negating the line in place, and negates it back before returning, so
// the line must be writable. Without dips it returns 0 even if peaks were found; their number is
// still reported through numbers. The combined list is sorted from left to right only when there
// are dips.
int32_t vrex_charger_noise_both_spike_detection_1D(vrex_charger_noise_handler_type* handler,
                                                   int32_t* line, int32_t numValues,
                                                   Spike1DInfo* spikes, NoiseSpikeNumber* numbers,
                                                   int32_t minNumSpikes) {
    NoiseSpikeNumber found{};
    int32_t total = 0;
    if (handler != nullptr && handler->pbWorkBuff != nullptr && line != nullptr &&
        spikes != nullptr && numValues >= 1 && numValues <= lineCapacity(handler)) {
        const int32_t capacity = lineCapacity(handler);
        found.numPositiveSpikes =
            detectPositiveSpikes(handler, line, numValues, spikes, capacity, minNumSpikes);
        negate(line, numValues);
        // Dips are written behind the peaks. A pixel can't be above zero in both passes, so the
        // two lists together never hold more than numValues entries.
        found.numNegativeSpikes =
            detectPositiveSpikes(handler, line, numValues, spikes + found.numPositiveSpikes,
                                 capacity - found.numPositiveSpikes, minNumSpikes);
        negate(line, numValues);
        if (found.numNegativeSpikes > 0) {
            total = found.numPositiveSpikes + found.numNegativeSpikes;
            // The entries were measured on the negated line, so the true depth of a dip is its
            // negated maximum: a dip to -480 was found as a spike of 480 and gets min -480. The
            // field max keeps the positive 480.
            for (int32_t k = found.numPositiveSpikes; k < total; ++k)
                spikes[k].min = saturate(-int64_t{spikes[k].max});
            std::sort(spikes, spikes + total, [](const Spike1DInfo& a, const Spike1DInfo& b) {
                return compare_aescend_Spike1DInfo(&a, &b) < 0;
            });
        }
    }
    if (numbers != nullptr) *numbers = found;
    return total;
}

// Judges a frame by the one Rx line through its strongest pixel. The caller must have set the
// frame pointer, the extremes and their indices, with the frame laid out as numTxLines rows of
// numRxLines samples. It returns 1 for a noisy frame and 0 otherwise; hasNoiseTouch tells
// separately whether the frame was touched.
int32_t vrex_charger_noise_detection(vrex_charger_noise_handler_type* handler,
                                     vrex_charger_noise_info_internal_type* info) {
    if (info == nullptr) return 0;
    presetRecord(handler, info);
    vrex_charger_noise_handler_type* h = handler;
    if (h == nullptr || !h->enabled || h->pbWorkBuff == nullptr || info->frameData_Q == nullptr) {
        info->hasNoiseTouch = 0;
        return 0;
    }
    const int32_t nRx = h->numRxLines;
    const int32_t nTx = h->numTxLines;
    const int32_t pixels = nRx * nTx;
    const int64_t maxVal = info->maxVal;
    const int64_t minVal = info->minVal;
    // Picks whichever extreme has the larger magnitude, in 64 bits so that negating the minimum
    // can't overflow. On a tie the dip wins.
    const int32_t strongest =
        maxVal > (minVal < 0 ? -minVal : minVal) ? info->idxMaxVal : info->idxMinVal;
    if (strongest < 0 || strongest >= pixels) {
        info->hasNoiseTouch = 0;
        return 0;
    }
    const bool touched = maxVal >= h->touchThresh_Q || minVal < -int64_t{h->touchThresh_Q};
    info->hasNoiseTouch = touched ? 1 : 0;
    // An untouched frame is normally left here, but is still examined when the AFE operating point
    // has changed.
    if (!touched && !info->afeOperatingPointChange) return 0;

    const int32_t rx = strongest % nRx;
    int32_t* line = h->pRxLineValues;
    int32_t positives = 0;
    for (int32_t t = 0; t < nTx; ++t) {
        line[t] = info->frameData_Q[t * nRx + rx];
        if (line[t] > 0) ++positives;
    }

    NoiseSpikeNumber num{};
    Spike1DInfo* spikes = h->psdSpikeInfo;
    const int32_t numSpikes =
        vrex_charger_noise_both_spike_detection_1D(h, line, nTx, spikes, &num, 1);
    int32_t dips = 0;
    bool deepDip = false;
    int32_t coverage = 0;
    // Dips are what justify measuring the scatter, and their presence also means the list is
    // sorted, as the coverage sum requires. Without them the coverage stays 0.
    if (num.numNegativeSpikes > 0) {
        for (int32_t k = 0; k < numSpikes; ++k) {
            if (spikes[k].min < -int64_t{h->touchThresh_Q}) {
                // One dip below the negative touch threshold is enough, so the loop ends and dips
                // may be an incomplete count. That is fine because the test below asks only
                // whether either was seen.
                deepDip = true;
                break;
            }
            if (spikes[k].min < h->chargerNoiseNegDipThresh_Q) ++dips;
        }
        coverage = GetSpikeScatteringCoverage(h, spikes, numSpikes, nTx - 1);
    }

    const bool saturated = maxVal >= h->maxValCap_Q;
    // Dips may outnumber peaks by at most two: with 3 peaks, 5 dips still pass and 6 do not.
    const bool dipping = num.numNegativeSpikes < num.numPositiveSpikes + 3 && (dips > 0 || deepDip);
    const bool allPositive = positives == nTx && maxVal >= h->alwaysHaveNegativeDipThresh_Q;
    // A saturated frame counts as noisy whatever its scatter. Other frames need a wide enough
    // scatter together with a matching sign pattern.
    if (!saturated && !(coverage >= h->noiseSpikeScatteringThresh && (dipping || allPositive)))
        return 0;

    info->chargerNoiseType = 1;
    info->idxBestFilter = -1;
    const NsrInfo nsr = MeasureNoiseToSignalRatioUnderMildChargerNoise(h, line, nTx);
    info->signalLevel_Q = nsr.signalLevel;
    info->noiseToSignalRatio = nsr.nsr;
    info->prefilteringNoiseToSignalRatio = nsr.prefilteringNsr;
    info->applyTemporalFiltering = true;  // no spatial filter is chosen
    listNoisyRxLines(h, info);
    return 1;
}

// Converts the frame to Q4, finds its extremes and runs the detector. image must hold Row * Col
// samples. A geometry different from the one the handler was created with is refused, because the
// copy below would otherwise overrun the Q4 buffer.
int32_t spatial_noise_detection(signal_conditioning_instance_type* handle, int16_t* image,
                                signal_conditioning_output_type*,
                                vrex_charger_noise_info_internal_type* info) {
    if (info == nullptr) return 0;
    vrex_charger_noise_handler_type* h = handle != nullptr ? handle->chargerNoiseHandler : nullptr;
    const touch_runtime_type& tr = touch_runtime;
    // The detector's arrays are sized for the geometry it was made with.
    if (h == nullptr || h->pFrameData_Q == nullptr || image == nullptr || tr.Row != h->numTxLines ||
        tr.Col != h->numRxLines) {
        presetRecord(h, info);
        info->hasNoiseTouch = 0;
        return 0;
    }
    const int32_t pixels = h->numTxLines * h->numRxLines;
    int32_t* q4 = h->pFrameData_Q;
    // A 16-bit sample times 16 stays within 32 bits, the lowest being -32768 * 16 = -524288.
    // Starting both extremes from the first pixel keeps their indices valid even when the whole
    // frame is one value.
    int32_t maxVal = image[0] * kQ4;
    int32_t minVal = maxVal;
    int32_t idxMax = 0;
    int32_t idxMin = 0;
    for (int32_t i = 0; i < pixels; ++i) {
        q4[i] = image[i] * kQ4;
        if (q4[i] > maxVal) {
            maxVal = q4[i];
            idxMax = i;
        }
        if (q4[i] < minVal) {
            minVal = q4[i];
            idxMin = i;
        }
    }
    h->timeIn120Hz = handle->T;
    // The record points into the handler's buffer, so the frame is valid until the next call
    // overwrites it or the handler is destroyed.
    info->frameData_Q = q4;
    info->maxVal = maxVal;
    info->minVal = minVal;
    info->idxMaxVal = idxMax;
    info->idxMinVal = idxMin;
    const int32_t detected = vrex_charger_noise_detection(h, info);
    // The type is cleared whatever the outcome, while the ratio, signal level and Rx list remain
    // in the record. The water flag then suppresses the return value alone, without undoing those
    // fields.
    info->chargerNoiseType = 0;
    return detected == 1 && !tr.potential_water_flag ? 1 : 0;
}

// in and out must be different arrays, since earlier inputs are read again after their outputs
// have been written.
void Symetric1DSpatialFiltering(const int32_t* in, int32_t* out, int32_t numValues,
                                const SymmetricFilter1D* filter) {
    if (in == nullptr || out == nullptr || filter == nullptr || filter->pWeights == nullptr) return;
    const SPATIAL_FILTER_WEIGHT_TYPE* w = filter->pWeights;
    const int32_t half = filter->halfWndSize;
    for (int32_t i = 0; i < numValues; ++i) {
        // 64 bits: 16-bit taps times Q4 samples overflow 32.
        int64_t sum = int64_t{w[0]} * in[i];
        for (int32_t k = 1; k <= half; ++k) {
            // Taps that reach past the ends are dropped without adjusting the normalizer, so the
            // outside counts as zero. With taps 59, 36 and 8 a constant line of 160 gives 103 *
            // 160 / 147, truncated to 112, at its first sample.
            if (i - k >= 0) sum += int64_t{w[k]} * in[i - k];
            if (i + k < numValues) sum += int64_t{w[k]} * in[i + k];
        }
        out[i] = truncToInt32(static_cast<double>(filter->normalizer) * static_cast<double>(sum));
    }
}

// Filters each Rx line along the Tx direction with the filter chosen in info. Detection leaves
// idxBestFilter at -1, so unless the caller sets a valid index afterwards the frame is copied
// unchanged. It overwrites the handler's line buffers, including the line left there by detection.
int32_t vrex_charger_noise_frame_data_filtering(vrex_charger_noise_handler_type* handler,
                                                vrex_charger_noise_info_internal_type* info,
                                                const int32_t* frameIn, int32_t* frameOut,
                                                int32_t* filteredMax) {
    if (handler == nullptr || handler->pbWorkBuff == nullptr || info == nullptr ||
        frameIn == nullptr || frameOut == nullptr)
        return -1;
    const int32_t nRx = handler->numRxLines;
    const int32_t nTx = handler->numTxLines;
    const int32_t idx = info->idxBestFilter;
    if (idx >= 0 && idx < handler->numSymmetricFilter) {
        const SymmetricFilter1D* f = &handler->pSymmetricFilter1D[idx];
        for (int32_t rx = 0; rx < nRx; ++rx) {
            for (int32_t t = 0; t < nTx; ++t) handler->pRxLineValues[t] = frameIn[t * nRx + rx];
            Symetric1DSpatialFiltering(handler->pRxLineValues, handler->pFiltered2RxLineValues, nTx,
                                       f);
            for (int32_t t = 0; t < nTx; ++t)
                frameOut[t * nRx + rx] = handler->pFiltered2RxLineValues[t];
        }
    } else {
        std::copy(frameIn, frameIn + nRx * nTx, frameOut);
    }
    // This is the largest signed value, so deep dips do not show in it.
    if (filteredMax != nullptr) *filteredMax = *std::max_element(frameOut, frameOut + nRx * nTx);
    info->confidenceOnEstimation = 1;
    return 0;
}

// Returns 0 whether or not data could be provided, so callers must test rawData for null. The
// record is first set to "no data" and filled in only after the checks have passed.
int32_t touch_processing_noise_sensing_data(TOUCH_INTERNAL_TEST_SET* instance,
                                            const vrex_input_type* input,
                                            vrex_charger_noise_info_internal_type* algoNoiseInfo) {
    if (algoNoiseInfo == nullptr) return 0;
    algoNoiseInfo->hasNoiseTouch = 1;
    algoNoiseInfo->rawData = nullptr;
    algoNoiseInfo->numRxLineNoiseSensing = 0;
    algoNoiseInfo->numTxLineNoiseSensing = 0;
    algoNoiseInfo->lNoiseSensingDataBuf =
        instance != nullptr ? instance->lNoiseSensingDataBuf : nullptr;
    if (instance == nullptr || input == nullptr || input->rawData == nullptr) return 0;
    const int32_t nRx = instance->config.lcd.numRxLineNoiseSensing;
    const int32_t nTx = instance->config.lcd.numTxLineNoiseSensing;
    const AfeOffsetSizeType& region = input->rawDataInfo.Region2D.PrimaryCapWithBackgroundNoise;
    // Computed in 64 bits so that large line counts can't wrap and slip under the region size.
    const int64_t needed = int64_t{nRx} * nTx * static_cast<int64_t>(sizeof(vrex_raw_data_type));
    // The governor reads nTx rows of nRx samples: hand them on only when the
    // frame's mutual region holds that many.
    if (nRx < 1 || nTx < 1 || region.offset < 0 || region.size < 0 || region.offset % 2 != 0 ||
        needed > region.size)
        return 0;
    // The offset is in bytes and is halved to index 16-bit samples, which is why an odd one was
    // refused above. The pointer leads into the input frame, so it is valid only as long as that
    // frame is.
    algoNoiseInfo->rawData = input->rawData + region.offset / 2;
    algoNoiseInfo->numRxLineNoiseSensing = nRx;
    algoNoiseInfo->numTxLineNoiseSensing = nTx;
    return 0;
}

}  // extern "C"
