// Straight-swipe detection over a trajectory of float x, y pairs: the
// direction of the whole trajectory, or of its first long straight section.
#pragma once

#include <stdint.h>

// Direction codes.
#define SWIPE_NONE 0
#define SWIPE_X_GROWS 1
#define SWIPE_X_FALLS 2
#define SWIPE_Y_FALLS 3
#define SWIPE_Y_GROWS 4
#define SWIPE_XY_GROW 5
#define SWIPE_XY_FALL 6
#define SWIPE_X_FALLS_Y_GROWS 7
#define SWIPE_X_GROWS_Y_FALLS 8

uint8_t Trj_Swipe(float* pTrj, int32_t len, float linearity_thr, float min_swipe_len);
uint8_t Trj_Swipe_MultipleSearch(float* pTrj, int32_t len, float linearity_thr,
                                 float min_swipe_len);
int32_t GetStartPos(float* pTrj, int32_t len, float& leading_dist);
int32_t GetTrjLength(float* pTrj, int32_t idx_s, int32_t idx_e);
// statistics: sum x, sum y, sum x^2, sum y^2, sum xy; param: a, b, c of the
// line a x + b y + c = 0 with (a, b) a unit normal.
void GetEigen_2x2(int sample_num, float* statistics, float* param);
float CalculateLineCost(float* pos, int cnt, float* l_param);
