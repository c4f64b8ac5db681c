// Small stateless routines on int16 sample arrays shared by signal
// conditioning and the panel inspections, ring-buffer index operations, one
// allocation for a group of work arrays, and the region splits of the
// region-based baseline scoring.
//
// Unless said otherwise results are truncated to the destination width
// (16-bit wrap, no saturation), right shifts of signed values are
// arithmetic and divisions truncate toward zero. Shift factors are signed
// 7-bit values: a negative factor shifts the other way.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Index state of a ring whose storage the owner keeps.
typedef struct tagCircularBufferDescriptor {
    int32_t head;  // oldest element, -1 when empty
    int32_t tail;  // where the next element goes
    int32_t capacity;
    int32_t num_elem;
} CircularBufferDescriptor;

typedef struct tagConsecutiveMemoryBlocksAllocInfo {
    void** ppBlockStart;   // receives the block's address
    size_t numBlockBytes;  // rounded up to a multiple of 8 in place
} ConsecutiveMemoryBlocksAllocInfo;

// Arithmetic on arrays.
void image_subtract(int16_t* dst, const int16_t* src, const int16_t* src2, uint32_t count);
void image_add(int16_t* dst, const int16_t* src, const int16_t* src2, uint32_t count);
void Sub_c(int16_t* dptr, const int16_t* sptr, int16_t constant, uint32_t count);
void image_thd(int16_t* dst, const int16_t* src, uint32_t count, int16_t thdl, int16_t thdh);
// left: dst = src << factor. Otherwise dst = sign(src) * (|src| >> factor).
// neg negates the result.
void image_shift(int16_t* dst, const int16_t* src, uint32_t count, int left, int8_t factor,
                 int neg);
// Adds src >> factor to dst, replacing samples with |src| >= thd by values
// interpolated from their neighbours; src2 receives the values used.
void image_subtract_shift_add(int16_t* dst, const int16_t* src, uint32_t count, int8_t factor,
                              int16_t thd, int nrows, int ncols, int16_t* src2);
void convert_int32_to_int16(int16_t* dest, const int32_t* src, uint32_t count, int8_t shift);
void convert_int16_to_int32(int32_t* dest, const int16_t* src, uint32_t count, int8_t shift);
// dest[c * height + r] = src[r * width + c].
void transpose(int16_t* dest, const int16_t* src, int height, int width);

// Statistics.
int32_t Sum(const int16_t* ptr, uint32_t count);
int16_t image_avg(const int16_t* src, uint32_t count);
// Sample variance (no square root) around the truncated mean; 0 below two
// samples.
uint32_t STDCalculation(const int16_t* src, uint32_t count);
int16_t image_std(const int16_t* src, int16_t avg, uint32_t count, int mode);
uint16_t Sum_image_thd(const int16_t* src, int16_t pThd, int16_t nThd, uint32_t count);

// Extremes; ties keep the first occurrence.
int16_t Find_Max(const int16_t* Image, uint32_t npixel);
int16_t Find_Min(const int16_t* Image, uint32_t npixel);
uint32_t Find_Max_Long(const uint32_t* Image, uint32_t npixel);
// *position is written only when a later sample beats the first: preset it.
int16_t Find_Max_Pos(const int16_t* Image, uint32_t npixel, uint32_t* position);
void Find_MAX_MIN(const int16_t* ptr, uint32_t count, int16_t* Max, int16_t* Min);
// Each output optional.
void Find_Max_Min(const int16_t* ptr, uint32_t count, int16_t* Max, int16_t* Min, uint32_t* pMax,
                  uint32_t* pMin);
void Find_Max_Min_Stride(const int16_t* ptr, uint32_t count, int16_t* Max, int16_t* Min,
                         uint32_t* pMax, uint32_t* pMin, uint32_t stride);
// Over rows 1..nRow-2 and columns 1..nCol-2, starting from -32768 and 16383.
void Find_MAX_MIN_nonEdge(const int16_t* ptr, int nRow, int nCol, int16_t* Max, int16_t* Min);

// Lower median of a copy (array unchanged); only the first 2080 samples
// count, and an empty line gives 0.
int16_t median_quickselect(const int16_t* array, uint32_t n);
int16_t median_quickselect_v2(const int16_t* array, uint32_t n);
void median_row(const int16_t* image, int16_t* medians, int row, int col);
void median_col(const int16_t* image, int16_t* medians, int row, int col);

// Ring indexes. Appending to a ring without capacity gives no slot (-1).
void CircularBufferDescriptorInit(CircularBufferDescriptor* pcbd, int32_t capacity);
int32_t CircularBufferDescriptorUpdate_AppendOne(CircularBufferDescriptor* pcbd);
int32_t CircularBuffer_GetNthLatestElementIndex(const CircularBufferDescriptor* pcbd, int32_t n);
void CircularBufferDescriptorUpdate_RemoveNLatest(CircularBufferDescriptor* pcbd, int32_t numRm);

// One tracked allocation for numBlks blocks; NULL (and every block NULL) on
// failure. Free the returned start with MM_free.
void* AllocConsecutiveMemoryBlock(ConsecutiveMemoryBlocksAllocInfo* pBlkInfo, uint32_t numBlks);

// Splits a line of row_col_len sensors into regions of min..max sensors.
void calculate_region_size(int16_t* row_region_size, int16_t min_region_size,
                           int16_t max_region_size, int16_t row_col_len, int16_t max_num_region);
void calculate_region_size_narrow(int16_t* row_region_size, int16_t min_region_size,
                                  int16_t max_region_size, int16_t row_col_len,
                                  int16_t max_num_region);
void calculate_region_size_wide(int16_t* row_region_size, int16_t min_region_size,
                                int16_t max_region_size, int16_t row_col_len,
                                int16_t max_num_region);

#ifdef __cplusplus
}
#endif
