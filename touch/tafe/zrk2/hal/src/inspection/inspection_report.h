// Report text of the inspection items: the append rule every piece of text
// follows, the production test's printout area 1,024 bytes into the buffer,
// the comma-separated matrix layout of its printouts and the three-decimal
// rounding its comparisons use.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "afe/afe_hal_types.h"
#include "hal/zrk_inspection.h"

// Bytes at the start of a production-test report kept for its summary.
#define INSP_SUMMARY_AREA 1024u

// Appends one formatted piece at output + output_offset: 0, AFE_HAL_ENOMEM
// when it does not fit whole (nothing counted), AFE_HAL_EOTHER when
// formatting failed.
int insp_append(zrk_inspection_context* c, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

// The same in the printout area (output + 1024 + output_offset).
int insp_print(zrk_inspection_context* c, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

// x to three decimals, halves away from zero.
double insp_round3(float x);

// One matrix of the printouts: rows x cols entries read row-major, labelled
// with the production row and column maps. Cells are integers, rounded
// floats, floats as they are, or the difference of two rounded floats.
typedef enum insp_cell {
    INSP_CELL_I16,
    INSP_CELL_U8,
    INSP_CELL_F32,
    INSP_CELL_VARIATION,
    INSP_CELL_I32,
    INSP_CELL_F32_UNROUNDED
} insp_cell;
typedef struct insp_matrix {
    insp_cell kind;
    const void* a;
    const float* b;  // INSP_CELL_VARIATION: the value subtracted
    uint16_t rows;
    uint16_t cols;
} insp_matrix;

// Prints `m` in the printout area; stops at the first piece that fails.
int insp_print_matrix(zrk_inspection_context* c, const insp_matrix* m);
