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
// Writes the image touch extraction reads into sc_output->output_image; 0.
int Panel_data_process_G(signal_conditioning_instance_type* handle,
                         signal_conditioning_output_type* sc_output, int16_t* image,
                         int16_t* scratch, const vrex_config_type* config);

#ifdef __cplusplus
}
#endif
