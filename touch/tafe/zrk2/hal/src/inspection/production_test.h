// Production test (inspection 3): its report record, the record of a test
// mode and the mode table, and the frame-layout routines the modes share.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "hal/zrk_chip.h"
#include "hal/zrk_inspection.h"
#include "inspection_report.h"

enum production_test_id {
    PRODUCTION_TEST_DRIVE_OFFSET = 0,
    PRODUCTION_TEST_DRIVE = 1,
    PRODUCTION_TEST_SENSE_OFFSET = 2,
    PRODUCTION_TEST_SENSE = 3,
    PRODUCTION_TEST_OPENSHORT_NOISE = 4,
    PRODUCTION_TEST_PIXEL_OFFSET = 5,
    PRODUCTION_TEST_PIXEL = 6,
    PRODUCTION_TEST_PIXEL_NOISE = 7,
    PRODUCTION_TEST_END = 8
};

enum e_production_report_data_type { REPORT_RAW = 0, REPORT_OFFSET = 1, REPORT_DELTA = 2 };

#define PRODUCTION_FRAME_SAMPLES 2240u
#define PRODUCTION_2D_PIXELS 2048u
#define PRODUCTION_BUTTONS 4u

typedef struct production_test_report {
    struct {
        struct {
            uint32_t sense_pattern;
            size_t bad_drive_pixel;
            size_t bad_drive_pixel_0D;
            size_t bad_sense_pixel;
            size_t bad_sense_pixel_0D;
        } openshorts;
        struct {
            uint32_t bad_pixel_count;
            uint32_t bad_pixel_count_0D;
            int16_t min_baseline;
            uint16_t min_row;
            uint16_t min_col;
            int16_t max_baseline;
            uint16_t max_row;
            uint16_t max_col;
            int16_t baseline_delta;
        } pixel;
        struct {
            int16_t max;
            uint16_t max_row;
            uint16_t max_col;
            int16_t max_0D;
            uint16_t max_0D_index;
        } noise;
        uint16_t status;
        uint32_t start_time;
    } summary;
    struct {
        bool uniformity;
        bool raw;
        bool offset;
        bool delta;
    } availability;
    int16_t* diff_tolerance;
    float* golden;
    float* tolerance;
    float uniformity[PRODUCTION_2D_PIXELS];
    float* golden_0D;
    float* tolerance_0D;
    int16_t raw[PRODUCTION_FRAME_SAMPLES];
    int16_t offset[PRODUCTION_FRAME_SAMPLES];
    int16_t delta[PRODUCTION_FRAME_SAMPLES];
    int16_t raw_2D[PRODUCTION_2D_PIXELS];
    int16_t offset_2D[PRODUCTION_2D_PIXELS];
    int16_t delta_2D[PRODUCTION_2D_PIXELS];
    int16_t raw_0D[PRODUCTION_BUTTONS];
    int16_t offset_0D[PRODUCTION_BUTTONS];
    int16_t delta_0D[PRODUCTION_BUTTONS];
    uint16_t active_2D_pixels;
    uint16_t button_data_offset;
    uint8_t rx_c2p_mapping[32];
    uint8_t button_rx_mapping[PRODUCTION_BUTTONS];
    uint8_t ignore_matrix_opnshrt_chip_order[PRODUCTION_2D_PIXELS];
    int16_t ignore_matrix_diff[PRODUCTION_2D_PIXELS];
} production_test_report;

typedef struct production_test_mode production_test_mode;
struct production_test_mode {
    const char* name;
    const uint32_t id;
    uint16_t steps;
    int (*init)(zrk_inspection_context* c, production_test_mode* mode);
    int (*next_step)(zrk_inspection_context* c, uint16_t step);
    int (*construct)(zrk_inspection_context* c, production_test_mode* mode,
                     production_test_report* report, int16_t* frame, uint16_t step);
    int (*process)(zrk_inspection_context* c, production_test_mode* mode,
                   production_test_report* report, int16_t* frame);
    int (*complete)(zrk_inspection_context* c, production_test_mode* mode);
    int (*clear)(zrk_inspection_context* c, production_test_mode* mode,
                 production_test_report* report);                             // optional
    int (*print)(zrk_inspection_context* c, production_test_report* report);  // optional
};

extern production_test_report test_report;
extern production_test_mode drive_test_offset;
extern production_test_mode drive_test;
extern production_test_mode sense_test_offset;
extern production_test_mode sense_test;
extern production_test_mode open_short_noise;
extern production_test_mode pixel_test_offset;
extern production_test_mode pixel_test;
extern production_test_mode pixel_noise;

// The sequencer's state shared with the completion.
extern uint16_t production_config_scan_mode;
extern size_t production_test_sequence_number;

// The mode of index i (null past the table).
production_test_mode* production_test_mode_at(uint16_t i);

// Channel classes (the high bytes) of `count` combined map entries.
void generate_combined_mapping(uint8_t* dst, const uint16_t* src, uint8_t count);
// The 2D and button parts of the report frame of `kind`.
void separate_0D_2D_Matrix(production_test_report* report, int kind);
// A chip-order frame of in-use rows into panel order.
void convert_raw_2_parsed_frame(int16_t* dest_ptr, const int16_t* src_ptr);

// Whether the panel carries button data in its frames.
bool production_button_data_present(void);
// Buttons with data, at most PRODUCTION_BUTTONS.
uint16_t production_button_count(void);
// 2D rows x columns of the panel, at most PRODUCTION_2D_PIXELS.
uint16_t production_2d_pixels(void);

// The channel setup every mode's init ends with: OR of the chip results.
int production_channel_setup(void);

// An end the sequencer did not see coming (see zrk_inspection_abandon).
void production_test_abandon(zrk_inspection_context* c, bool controller_ours);

// The summary, printouts moved behind it, and the closing marker.
int production_test_complete(zrk_inspection_context* c);

// Samples of a whole raw frame, at most PRODUCTION_FRAME_SAMPLES.
uint16_t production_raw_frame_length(void);

// One section of a printout: its title, then its matrix and result line
// when `have`, else `missing`, then a closing line feed. `result` (may be
// null) names what `count` pixels are out of. A button section's title
// carries the button count only.
typedef struct production_section {
    const char* title;
    insp_matrix m;
    bool have;
    const char* missing;
    const char* result;
    size_t count;
} production_section;
int production_print_section(zrk_inspection_context* c, const production_section* s, bool button);

// The open/short judgement of a measured raw and offset: delta, uniformity
// of each 2D pixel against the running mode's goldens, the buttons' delta
// against theirs; failures counted in `bad` and `bad_0D`, the mode's status
// bit set when any.
void production_judge_open_short(const production_test_mode* mode, production_test_report* report,
                                 size_t* bad, size_t* bad_0D);

// Clears a mode leaves behind: the offset frames, and the measured raw and
// delta frames with their availability.
void production_clear_offset(production_test_report* report);
void production_clear_frames(production_test_report* report);
// A uniformity mode's clear: its frames, matrix and counters, the goldens
// and tolerances it judges against, and its status bit.
void production_clear_uniformity(const production_test_mode* mode, production_test_report* report,
                                 float* golden, float* tolerance, float* golden_0D,
                                 float* tolerance_0D, size_t* bad, size_t* bad_0D);

// Three-decimal comparison: |R(value) - R(golden)| > |R(tolerance)|.
bool production_out_of_tolerance(float value, float golden, float tolerance);
