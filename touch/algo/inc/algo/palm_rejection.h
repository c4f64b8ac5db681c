// Palm rejection, object search and blob-based water rejection: the last
// image steps of signal conditioning.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "algo/process.h"

#ifdef __cplusplus
extern "C" {
#endif

// false: drop the frame (a palm was just seen and is not yet confirmed).
bool palm_rejection(int16_t* image, int16_t noise_threshold, const vrex_config_type* config);
void vrex_palm_rejection_reset(void);
// Single-pass labelling of the non-zero samples of a Row x Col image into
// Blob_Image (not cleared here) with the set table BlobTrackID (41 entries,
// by label); option 1 joins diagonal neighbours. Returns the labels handed
// out, at most 40 (labelling stops there).
int Blob_Search(const int16_t* Image, uint8_t* Blob_Image, uint8_t* BlobTrackID, int option);
// Two-pass labelling: a sample above floor or below bottom is part of an
// object; option 1 joins diagonal neighbours. blob_map gets ids 1..40 (0
// elsewhere, also for objects past the 40th), blob_id[k] = k + 1 and
// blob_pc[k] the pixels of id k + 1 (40 entries each). Returns the count.
int blob_search(const int16_t* image, uint8_t* blob_map, int16_t* blob_id, int16_t* blob_pc,
                int row, int col, int16_t floor, int16_t bottom, int option);
uint16_t PixelCountAboveThd(const int16_t* array, uint16_t n, int16_t thd);
uint16_t PixelCountBelowThd(const int16_t* array, uint16_t n, int16_t thd);
// The water map of the frame (touch_runtime.waterMap): a pixel over its most
// negative neighbour in a 7 x 7 window; a strong pixel next to a deep
// negative one is cleared from the image.
void generate_water_map(int16_t* image, int16_t noise_threshold, int16_t pixel_thd,
                        const vrex_config_type* config);
// Keeps only the neighbourhood of credible peaks of the water-map blobs in
// bimg (touch_runtime.Blob_Image).
void blob_based_water_rejection(const int16_t* iptr, const int16_t* wmap, uint8_t* bimg, int bcount,
                                const vrex_config_type* config);
// Sets every lone -1 sample (neighbours all 0 or -1) of the first n to 0.
void water_spray_rejection(int16_t* image, int n);
// Writes the image touch extraction reads into sc_output->output_image; 0.
int Panel_data_process_G(signal_conditioning_instance_type* handle,
                         signal_conditioning_output_type* sc_output, int16_t* image,
                         int16_t* scratch, const vrex_config_type* config);

#ifdef __cplusplus
}
#endif
