// Per-operating-point normalization of the delta image: Q10 per-pixel gains
// from the calibration peaks of the operating point, a Q4 signal gain, and
// the golden two-dimensional difference subtracted from a differential image.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "algo/vrex_config.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_NORMALIZATION_UNITY_GAIN 1024  // Q10
#define VREX_SIGNAL_GAIN_UNITY 16           // Q4

typedef struct vrex_normalization_type {
    const vrex_config_normalization_type* opPt;  // VREX_NUM_NORMALIZATION_OP_PTS entries
    bool enableDeltaNormalization;
    bool enableDifferentialNormalization;
    bool enableCompatibilityMode;  // kept for the callers
    bool runtimeDisable;
    size_t numTx;
    size_t numRx;
    size_t numTxDifferential;
    size_t numRxDifferential;
    uint16_t curOpPtIndex;
    int16_t* deltaGain;                 // numTx x numRx, Q10, owned
    const int16_t* goldenDifferential;  // borrowed from opPt
} vrex_normalization_type;

// 0, or -1 when the gain table cannot be made ("Malloc error") or the line
// counts are outside what the buffers hold.
int vrex_normalization_create(vrex_normalization_type* pImgNorm, const vrex_config_type* config);
int vrex_normalization_destroy(vrex_normalization_type* pImgNorm);
void vrex_normalization_disable(vrex_normalization_type* pImgNorm, bool disable);
// 0, or -1 for an index beyond the table (previous gains kept).
int vrex_normalization_reset(vrex_normalization_type* pImgNorm, uint16_t opPtIndex);
void vrex_normalization_normalize_delta(const vrex_normalization_type* pImgNorm, int16_t* pDelta,
                                        uint16_t deltaSignalGain);
void vrex_normalization_normalize_differential(const vrex_normalization_type* pImgNorm,
                                               int16_t* pDifferential);

#ifdef __cplusplus
}
#endif
