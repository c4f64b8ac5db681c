// Small building blocks of the touch pipeline: the frame period from the
// report rate, the per-ID displacement ring with the fast-moving flag, a
// boolean hysteresis, and the per-ID upsampling store.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/vrex_config.h"
#include "algo/vrex_touch_idmap.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TOUCH_DEBOUNCE_TYPE TOUCH_DEBOUNCE_TYPE;
typedef struct VREX_BEFilters VREX_BEFilters;

#define VREX_REPORT_RATE_SEEN 0x88u
#define VREX_REPORT_RATE_MAX_MULTIPLIER 5u

typedef struct vrex_report_rate_type {
    uint32_t previousFrameCount;
    uint32_t fps;
    uint32_t msec_per_frame_Q;  // ms Q4
    uint8_t reset_status;       // VREX_REPORT_RATE_SEEN after the first frame
} vrex_report_rate_type;

int report_rate_init(vrex_report_rate_type* rr);
int report_rate_reset(vrex_report_rate_type* rr);
int report_rate_destroy(vrex_report_rate_type* rr);
int report_rate_process(vrex_report_rate_type* rr, TOUCH_DEBOUNCE_TYPE* deb, uint32_t frameCount,
                        unsigned fps);

typedef struct velocity_estimate_type {
    int depth;  // ring length: 2, 4, 8 or 16
    int mask;
    int32_t* tap;  // block entry 0: the position committed last frame
    int16_t raw[2];
    int32_t* smooth;    // block entry 1: this frame's position
    int32_t* velocity;  // the ring entry written this frame
    int32_t* history;   // block entries 2..: the displacement ring
    int32_t absMax[2];
    int histIdx;
    int reset_flag;
    int32_t* velocity_t_minus_one;
} velocity_estimate_type;

extern int32_t velocity_estimate_depth;

int velocity_estimate_init(velocity_estimate_type* pVel, int depth);
int velocity_estimate_reset(velocity_estimate_type* pVel);
int velocity_estimate_destroy(velocity_estimate_type* pVel);
int32_t* velocity_estimate(int32_t* inp_out, velocity_estimate_type* pVel, int vol,
                           bool* pbFastMoving, int fastMovingThreshold,
                           vrex_debounce_state_type state);
int velocity_est_commit(velocity_estimate_type* pVel);
int32_t* velocity_ptr_t_minus_N(velocity_estimate_type* pVel, int N);

typedef struct vrex_hysteresis_type {
    int t_to_f_transition_hysteresis;
    int f_to_t_transition_hysteresis;
    int changecount;  // consecutive inputs that disagree with the state
    uint8_t bCurState;
} vrex_hysteresis_type;

int vrex_hysteresis_create(int t_to_f_hyst, int f_to_t_hyst, vrex_hysteresis_type* pHyst);
int vrex_hysteresis_reset(vrex_hysteresis_type* pHyst, uint8_t state);
uint8_t vrex_hysteresis(unsigned char input, vrex_hysteresis_type* pHyst);
void vrex_hysteresis_run(vrex_hysteresis_type* pHyst);

#define VREX_UPSAMPLING_WINDOW 4

typedef struct UpsamplingPtInfoType {
    uint32_t n;  // samples held
    uint32_t windowSize;
    int buffer_x[VREX_UPSAMPLING_WINDOW];
    int buffer_y[VREX_UPSAMPLING_WINDOW];
    int buffer_area[VREX_UPSAMPLING_WINDOW];
    int factorUpsample;
} UpsamplingPtInfoType;

typedef struct UpsamplingStructType {
    int upsampleFactor;
    UpsamplingPtInfoType info[VREX_MAX_TOUCH_IDS];
} UpsamplingStructType;

typedef enum upsampling_result {
    UPS_SUCCESS_NOTHING_WAS_DONE = 0,
    UPS_SUCCESS = 1,
    UPS_ERROR = 2
} upsampling_result;

void vrex_upsampling_create(UpsamplingStructType* pUps);
int vrex_upsampling_reset(UpsamplingStructType* pUps, const vrex_config_upsampling_type* cfg);
void vrex_upsampling_reset_id(UpsamplingStructType* pUps, int id);
void vrex_upsampling_destroy(UpsamplingStructType* pUps);
upsampling_result vrex_upsampling_process(VREX_BEFilters* pBE, const int id,
                                          UpsamplingPtInfoType* pUpsamplingPt);

// Least-squares parabola a t^2 + b t + c over abscissae with sum 0, sum of
// squares 20 and sum of fourth powers 164 (t = -3, -1, 1, 3).
void regression(const int* pInput, const int* pIndex, int windowSize, float* abcParameters);

#ifdef __cplusplus
}
#endif
