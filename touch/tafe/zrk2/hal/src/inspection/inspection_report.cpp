// Report text of the inspection items (see inspection_report.h).
#define TOUCH_LOG_TAG "[HAL] : "

#include "inspection_report.h"

#include <stdarg.h>
#include <stdio.h>

#include "hal/zrk_chip_prims.h"
#include "production_test.h"

namespace {

// Formats into [at, at + room) and counts the piece only when it fit.
__attribute__((format(printf, 3, 0))) int append_at(zrk_inspection_context* c, uint32_t base,
                                                    const char* fmt, va_list ap) {
    if (c == nullptr || c->output == nullptr) return AFE_HAL_EDATA;
    const uint64_t used = uint64_t{base} + c->output_offset;
    if (c->output_size <= used) return AFE_HAL_ENOMEM;
    const size_t room = static_cast<size_t>(c->output_size - used);
    const int n = vsnprintf(c->output + used, room, fmt, ap);
    if (n < 0) return AFE_HAL_EOTHER;
    if (static_cast<size_t>(n) >= room) return AFE_HAL_ENOMEM;
    c->output_offset += static_cast<uint32_t>(n);
    return AFE_HAL_OK;
}

int print_cell(zrk_inspection_context* c, const insp_matrix* m, size_t k) {
    switch (m->kind) {
        case INSP_CELL_I16:
            return insp_print(c, "%d,", static_cast<int>(static_cast<const int16_t*>(m->a)[k]));
        case INSP_CELL_U8:
            return insp_print(c, "%d,", static_cast<int>(static_cast<const uint8_t*>(m->a)[k]));
        case INSP_CELL_F32:
            return insp_print(c, "%.3f,", insp_round3(static_cast<const float*>(m->a)[k]));
        case INSP_CELL_I32:
            return insp_print(c, "%d,", static_cast<int>(static_cast<const int32_t*>(m->a)[k]));
        case INSP_CELL_F32_UNROUNDED:
            return insp_print(c, "%.3f,", static_cast<double>(static_cast<const float*>(m->a)[k]));
        case INSP_CELL_VARIATION:
            return insp_print(
                c, "%.3f,", insp_round3(static_cast<const float*>(m->a)[k]) - insp_round3(m->b[k]));
    }
    return AFE_HAL_EOTHER;
}

}  // namespace

int insp_append(zrk_inspection_context* c, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int r = append_at(c, 0, fmt, ap);
    va_end(ap);
    return r;
}

int insp_print(zrk_inspection_context* c, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int r = append_at(c, INSP_SUMMARY_AREA, fmt, ap);
    va_end(ap);
    return r;
}

double insp_round3(float x) {
    const double scaled = static_cast<double>(x * 1000.0f);
    const double half = x > 0 ? scaled + 0.5 : scaled - 0.5;
    // Out of the 32-bit range (or not a number) the conversion is undefined:
    // such a value saturates.
    if (!(half > static_cast<double>(INT32_MIN))) return INT32_MIN / 1000.0;
    if (!(half < static_cast<double>(INT32_MAX))) return INT32_MAX / 1000.0;
    return static_cast<double>(static_cast<int32_t>(half)) / 1000.0;
}

int insp_print_matrix(zrk_inspection_context* c, const insp_matrix* m) {
    int r = 0;
    for (unsigned j = 0; r == 0 && j < m->cols; ++j) r = insp_print(c, ",%u", j);
    if (r == 0) r = insp_print(c, ",\n");
    for (unsigned i = 0; r == 0 && i < m->rows; ++i) {
        r = insp_print(c, "%u,", i);
        for (unsigned j = 0; r == 0 && j < m->cols; ++j)
            r = print_cell(c, m, static_cast<size_t>(i) * m->cols + j);
        const unsigned tx = i < sizeof(production_row_map) ? production_row_map[i] + 1u : 0u;
        if (r == 0) r = insp_print(c, "TX%u\n", tx);
    }
    for (unsigned j = 0; r == 0 && j < m->cols; ++j) {
        const unsigned rx = j < sizeof(production_col_map) ? production_col_map[j] + 1u : 0u;
        r = insp_print(c, ",RX%u", rx);
    }
    if (r == 0) r = insp_print(c, ",\n");
    return r;
}

extern "C" const zrk_inspection_item noise_scan;
extern "C" const zrk_inspection_item production_test;

extern "C" void zrk_inspection_abandon(const zrk_inspection_item* item, zrk_inspection_context* ctx,
                                       bool controller_ours) {
    if (item == nullptr || ctx == nullptr) return;
    if (item == &production_test) production_test_abandon(ctx, controller_ours);
    // The noise scan's text is where the runner reads it; its completion
    // only gives the scan mode and the operating point back.
    if (item == &noise_scan && controller_ours) (void)item->complete(ctx);
    // The sensor tuning is left as it stands: its completion programs the
    // best values found, which an unfinished sweep has not found.
}
