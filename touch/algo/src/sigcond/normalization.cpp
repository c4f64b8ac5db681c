// Per-operating-point normalization.
#include "algo/normalization.h"

#include <stdint.h>
#include <string.h>

#include <limits>

#include "common/touch_log.h"
#include "osal/mm_memory.h"

namespace {

constexpr int32_t kSignalGainShift = 4;  // Q4
constexpr int32_t kGainShift = 10;       // Q10
// One division by 2^14 removes both fixed-point scales together, so a delta that gets both gains
// is truncated once rather than twice.
constexpr int64_t kBothGainsDivisor = int64_t{1} << (kSignalGainShift + kGainShift);

// A calibration peak far below the target would give a gain beyond 16 bits;
// it saturates instead of wrapping into a gain of the opposite sign.
int16_t saturate16(int32_t v) {
    if (v > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (v < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(v);
}

// Relies on the size checks in vrex_normalization_create, which bound both factors and their
// product.
size_t pixels(const vrex_normalization_type* n) {
    return n->numTx * n->numRx;
}

}  // namespace

// Must run before vrex_normalization_reset: this allocates the gain table but does not fill it,
// and reset writes the gains that vrex_normalization_normalize_delta reads. The instance is
// cleared without freeing anything, so one that still owns a table has to go through
// vrex_normalization_destroy first.
int vrex_normalization_create(vrex_normalization_type* pImgNorm, const vrex_config_type* config) {
    if (pImgNorm == nullptr || config == nullptr) return -1;
    memset(pImgNorm, 0, sizeof *pImgNorm);
    const int32_t tx = config->lcd.numTxLine;
    const int32_t rx = config->lcd.numRxLine;
    // Each dimension is bounded before the product is formed, so the multiplication works on
    // small, non-negative numbers. Zero lines are accepted and give an empty image.
    if (tx < 0 || rx < 0 || tx > VREX_MAX_TX_LINES || rx > VREX_MAX_RX_LINES ||
        tx * rx > VREX_MAX_PIXELS)
        return -1;
    // The operating-point table is kept by pointer, not copied, so it has to outlive this
    // instance.
    pImgNorm->opPt = config->imageNormalizationOpPt;
    pImgNorm->enableDeltaNormalization = config->baselineProcess.enableDeltaNormalization;
    pImgNorm->enableDifferentialNormalization = config->baselineProcess.enableGolden2dDiff;
    pImgNorm->enableCompatibilityMode =
        config->baselineProcess.enableNormalizationCompatibilityMode;
    pImgNorm->numTx = static_cast<size_t>(tx);
    pImgNorm->numRx = static_cast<size_t>(rx);
    // Differences between neighbouring lines number one fewer than the lines: 10 by 5 pixels give
    // 9 * 5 = 45 entries. Zero lines need their own case because -1 cast to size_t would be a huge
    // count.
    pImgNorm->numTxDifferential = tx > 0 ? static_cast<size_t>(tx - 1) : 0;
    pImgNorm->numRxDifferential = static_cast<size_t>(rx);
    if (pImgNorm->enableDeltaNormalization) {
        pImgNorm->deltaGain = static_cast<int16_t*>(MM_MALLOC(pixels(pImgNorm) * sizeof(int16_t)));
        // After this failure the sizes and flags stay set with a null table, which reset and
        // normalize_delta both treat as having no per-pixel gain.
        if (pImgNorm->deltaGain == nullptr) {
            TOUCH_LOG(TOUCH_LOG_ERR, "Malloc error\n");
            return -1;
        }
    }
    return 0;
}

int vrex_normalization_destroy(vrex_normalization_type* pImgNorm) {
    if (pImgNorm == nullptr) return 0;
    // Only the gain table is owned here. Clearing the struct afterwards drops the borrowed
    // pointers and makes a second destroy find nothing to free.
    if (pImgNorm->deltaGain != nullptr) MM_FREE(pImgNorm->deltaGain);
    memset(pImgNorm, 0, sizeof *pImgNorm);
    return 0;
}

void vrex_normalization_disable(vrex_normalization_type* pImgNorm, bool disable) {
    if (pImgNorm != nullptr) pImgNorm->runtimeDisable = disable;
}

int vrex_normalization_reset(vrex_normalization_type* pImgNorm, uint16_t opPtIndex) {
    if (pImgNorm == nullptr) return -1;
    if (opPtIndex >= VREX_NUM_NORMALIZATION_OP_PTS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "Operating point index invalid\n");
        return -1;
    }
    // Without a table, reset still succeeds: the gains become unity and the golden differential
    // becomes null.
    const vrex_config_normalization_type* op =
        pImgNorm->opPt != nullptr ? &pImgNorm->opPt[opPtIndex] : nullptr;
    const size_t n = pixels(pImgNorm);
    if (pImgNorm->enableDeltaNormalization && pImgNorm->deltaGain != nullptr && n > 0) {
        const int32_t target = op != nullptr ? op->targetPeak : 0;
        for (size_t i = 0; i < n; ++i) {
            const int32_t peak = op != nullptr ? op->signalPeaks[i] : 0;
            // Gain is target over peak in fixed point: target 3000 and peak 2000 give 1.5 times
            // unity. A zero on either side leaves the pixel unscaled, which also keeps the
            // division from seeing zero.
            pImgNorm->deltaGain[i] =
                (target == 0 || peak == 0)
                    ? int16_t{VREX_NORMALIZATION_UNITY_GAIN}
                    : saturate16((target * VREX_NORMALIZATION_UNITY_GAIN) / peak);
        }
    }
    if (pImgNorm->enableDifferentialNormalization)
        pImgNorm->goldenDifferential = op != nullptr ? op->golden2dDiffBaseline : nullptr;
    pImgNorm->curOpPtIndex = opPtIndex;
    return 0;
}

void vrex_normalization_normalize_delta(const vrex_normalization_type* pImgNorm, int16_t* pDelta,
                                        uint16_t deltaSignalGain) {
    if (pImgNorm == nullptr || pDelta == nullptr || pImgNorm->runtimeDisable) return;
    const size_t n = pixels(pImgNorm);
    const int16_t* gain = pImgNorm->enableDeltaNormalization ? pImgNorm->deltaGain : nullptr;
    // A signal gain of 0 means none was supplied and counts as unity.
    if (deltaSignalGain == 0 || deltaSignalGain == VREX_SIGNAL_GAIN_UNITY) {
        if (gain == nullptr) return;
        // Division rounds toward zero for both signs: -5 at 1.5 times unity becomes -7, where an
        // arithmetic shift would give -8.
        for (size_t i = 0; i < n; ++i)
            pDelta[i] = static_cast<int16_t>((int32_t{gain[i]} * pDelta[i]) /
                                             VREX_NORMALIZATION_UNITY_GAIN);
        return;
    }
    const int64_t g = deltaSignalGain;
    if (gain != nullptr) {
        // A 16-bit delta times two gains of up to 16 bits can need about 46 bits, hence the 64-bit
        // product.
        for (size_t i = 0; i < n; ++i)
            pDelta[i] =
                static_cast<int16_t>((int64_t{pDelta[i]} * g * gain[i]) / kBothGainsDivisor);
    } else {
        for (size_t i = 0; i < n; ++i)
            pDelta[i] = static_cast<int16_t>((int64_t{pDelta[i]} * g) / VREX_SIGNAL_GAIN_UNITY);
    }
}

// Subtracts in place the golden differential chosen by the last reset. Until a reset has set that
// pointer, the buffer is left as it is.
void vrex_normalization_normalize_differential(const vrex_normalization_type* pImgNorm,
                                               int16_t* pDifferential) {
    if (pImgNorm == nullptr || pDifferential == nullptr || pImgNorm->runtimeDisable ||
        !pImgNorm->enableDifferentialNormalization || pImgNorm->goldenDifferential == nullptr)
        return;
    const size_t n = pImgNorm->numTxDifferential * pImgNorm->numRxDifferential;
    for (size_t i = 0; i < n; ++i)
        pDifferential[i] = static_cast<int16_t>(pDifferential[i] - pImgNorm->goldenDifferential[i]);
}
