// Hover rejection at touch-down.
#include "algo/vrex_hover.h"

#include <string.h>

#include "algo/vrex_internal.h"

namespace {

// Rows 0 and 1 always count; further rows while the sizes strictly decrease.
uint16_t rows_in_use(const vrex_hover_detect_thd_type* rows) {
    // Rows 0 and 1 are never compared with each other. With sizes 40, 30, 20, 20 the step from row
    // 1 to 2 counts and the equal pair stops the scan, leaving 3 rows.
    uint16_t n = 2;
    for (int i = 1; i + 1 < VREX_NUM_HOVER_ROWS; ++i) {
        if (rows[i].pixelCnt <= rows[i + 1].pixelCnt) break;
        ++n;
    }
    return n;
}

// The first row whose size does not exceed the touch's is used, and the peak must be strictly
// above its pk. With rows 40, 30, 20, a touch of 32 pixels is judged by the 30 row.
bool reject(const vrex_hover_rejection_type* h, const vrex_hover_detect_thd_type* rows,
            uint16_t nRows, int peakVal, int pixelCount) {
    if (h == NULL || h->enabled == 0 || touch_runtime.touch_mode == GLOVE_MODE ||
        touch_runtime.touch_mode == POSSIBLE_GLOVE_MODE) {
        return false;
    }
    // An enabled check with no rows rejects everything, whereas a null or disabled handle rejects
    // nothing.
    if (nRows == 0 || rows == NULL) return true;
    uint16_t i = 0;
    while (i < nRows && rows[i].pixelCnt > pixelCount) ++i;
    if (i == nRows) return true;  // smaller than every row
    return peakVal <= rows[i].pk;
}

}  // namespace

int vrex_hover_rejection_create(vrex_hover_rejection_type* pHovRej,
                                const vrex_config_touch_detection_type* /*td*/) {
    // Zeroing leaves enabled at 0, so nothing is rejected until a reset fills in the tables.
    if (pHovRej != NULL) memset(pHovRej, 0, sizeof(*pHovRej));
    return 0;
}

int vrex_hover_rejection_reset(vrex_hover_rejection_type* pHovRej,
                               const vrex_config_touch_detection_type* td) {
    if (pHovRej == NULL || td == NULL) return -1;
    pHovRej->enabled = td->hoverRejectionEnabled ? 1 : 0;
    pHovRej->numDownThresholds = rows_in_use(td->hoverDetectThd);
    pHovRej->numUpThresholds = rows_in_use(td->hoverLiftDetectThd);
    // The rows are referenced, not copied, so the tables behind td must stay alive and in place as
    // long as pHovRej is used.
    pHovRej->downThresholds = td->hoverDetectThd;
    pHovRej->upThresholds = td->hoverLiftDetectThd;
    return 0;
}

bool vrex_hover_rejection_touch_down_reject(const vrex_hover_rejection_type* pHovRej, int peakVal,
                                            int pixelCount) {
    if (pHovRej == NULL) return false;
    return reject(pHovRej, pHovRej->downThresholds, pHovRej->numDownThresholds, peakVal,
                  pixelCount);
}

bool vrex_hover_rejection_lift_up_reject(const vrex_hover_rejection_type* pHovRej, int peakVal,
                                         int pixelCount) {
    if (pHovRej == NULL) return false;
    return reject(pHovRej, pHovRej->upThresholds, pHovRej->numUpThresholds, peakVal, pixelCount);
}

int vrex_hover_rejection_destroy(vrex_hover_rejection_type* /*pHovRej*/) {
    return 0;
}
