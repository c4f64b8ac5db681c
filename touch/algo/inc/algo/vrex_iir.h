// Output-linearity IIR: a per-ID first-order filter of the reported positions
// whose coefficient follows the touch's recent speed, a squared-speed
// estimator per ID, and the noise-to-signal smoother with its level buckets.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_backend_types.h"
#include "algo/vrex_centroid.h"
#include "algo/vrex_charger_noise.h"
#include "algo/vrex_config.h"
#include "algo/vrex_touch_idmap.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_IIR_WINDOW 8            // input points kept per ID
#define VREX_IIR_NSR_BUCKETS 10      // noise buckets
#define VREX_IIR_MIN_ALPHA 0.03125f  // 1/32: the strongest smoothing
#define VREX_IIR_NO_POINT (-100)     // estimator holds no point
#define VREX_IIR_FAST_RATE_HZ 120u   // report rate from which the long windows apply

typedef struct IIR_FILT_STRUCT3 {
    int firstTimeFlag;  // 1: the next sample starts the filter
} IIR_FILT_STRUCT3;

// A point of two signed 16-bit coordinates.
typedef struct ComplexShort {
    int16_t x, y;
} ComplexShort;

typedef struct ComplexInt {
    int32_t x, y;
} ComplexInt;

typedef struct tagTouchVelocityEstimator {
    char hasVelEstimation;
    uint32_t lastEstVelSquare;
    uint32_t lastTouchTime;
    int lastTouchX;  // VREX_IIR_NO_POINT = none
    int lastTouchY;
} TouchVelocityEstimator;

typedef struct vrex_iir_filter3 {
    IIR_FILT_STRUCT3 iir_output[VREX_MAX_TOUCH_IDS];
    bool enabled;
    VREX_SCREEN* screen;
    TouchVelocityEstimator touchVelEstimator[VREX_MAX_TOUCH_IDS];
    char hasTouchVelEstimation;
    uint32_t lastMaxEstTouchVelSquare;
    uint32_t lastMaxEstTouchVelTime;
    uint32_t groupDelayThreshMultiplierQ4[VREX_MAX_TOUCH_IDS];
    uint32_t groupDelayLong, groupDelayMedi, groupDelayShrt;
    uint32_t initialLatencyValue;
    uint32_t slowMovingHistWindow, fastMovingHistWindow;
    uint32_t lag;  // pixels: speed-to-coefficient constant
    float pastNSR;
    float nsrEwmaFilterWeight;
    int nsrNumBucket;
    float* nsrBucketNSRValue;  // VREX_IIR_NSR_BUCKETS lower bounds
    int* nsrBucketIIRLevel;    // VREX_IIR_NSR_BUCKETS levels
} vrex_iir_filter3;

// 0, or -1 when a table cannot be allocated (nothing is left allocated).
int vrex_iir_filter3_create(vrex_iir_filter3* iir, VREX_SCREEN* screen);
int vrex_iir_filter3_reset(vrex_iir_filter3* iir, const vrex_config_output_linearity_iir_type* cfg);
int vrex_iir_filter3_reset_id(vrex_iir_filter3* iir, unsigned id);
void vrex_iir_filter3_destroy(vrex_iir_filter3* iir);
int vrex_iir_filter3_process(vrex_iir_filter3* iir, const VREX_TOUCH_IDMAP* touch,
                             vrex_charger_noise_level_type chargerNoiseLev,
                             float noiseToSignalRatio, VREX_BEFilters* pBEFilt,
                             unsigned short reportRate);
int vrex_iir_filter3_touch_velocity_estimate_process(vrex_iir_filter3* iir,
                                                     const VREX_TOUCH_IDMAP* touch,
                                                     const VREX_BEFilters* pBEFilt, unsigned t);

void ResetTouchVelocityEstimator(TouchVelocityEstimator* est);
void UpdateTouchVelocityEstimator(TouchVelocityEstimator* est, int x, int y, unsigned t);

ComplexShort PostProcessing(vrex_iir_filter3* iir, ComplexShort pointIn, int ID, char newIDFlag,
                            unsigned groupDelayThreshMultiplierQ4,
                            int chargerNoiseRequestedIIRLevel);
float myHypot(float x, float y);

int nsrEwmaFiltering(vrex_iir_filter3* iir, float nsr);
int nsrValueBucketing(const vrex_iir_filter3* iir);

// Fixed-latency filter; lastIIROutput holds the output in Q4.
ComplexShort IIR_Filtering(ComplexShort pointIn, ComplexInt* lastIIROutput, int IIR_latency);

#ifdef __cplusplus
}
#endif
