// Hover rejection at touch-down.
#include <gtest/gtest.h>

#include "algo/vrex_hover.h"
#include "algo/vrex_internal.h"
#include "tracking_harness.h"

namespace {

// Checks which combinations of peak and pixel count are rejected as hover, at touch-down and at
// lift-up. A table of rows goes into the configuration, reset works out how many of them count,
// and the reject functions then use those rows. Create alone leaves no row in use, so reset must
// run first and again after a change of the configuration.
vrex_config_touch_detection_type HoverRows() {
    vrex_config_touch_detection_type td{};
    td.hoverRejectionEnabled = true;
    // Pixel counts fall from row to row; the fifth repeats the 3 of the fourth, which ends the
    // table after four rows.
    const vrex_config_hover_thd_type rows[] = {{20, 100}, {10, 200}, {5, 300}, {3, 400}, {3, 0}};
    for (int i = 0; i < 5; ++i) {
        td.hoverDetectThd[i] = rows[i];
        td.hoverLiftDetectThd[i] = rows[i];
    }
    return td;
}

TEST(Hover, RowsExample) {
    const vrex_config_touch_detection_type td = HoverRows();
    vrex_hover_rejection_type h{};
    ASSERT_EQ(vrex_hover_rejection_create(&h, &td), 0);
    EXPECT_EQ(h.numDownThresholds, 0);
    ASSERT_EQ(vrex_hover_rejection_reset(&h, &td), 0);
    EXPECT_EQ(h.numDownThresholds, 4);
    EXPECT_EQ(h.numUpThresholds, 4);
    struct Case {
        int pix, peak;
        bool reject;
    };
    touch_runtime.touch_mode = FINGER_MODE_ONLY;
    // A peak equal to the row's limit is still hover: 100 is rejected at 25 pixels and 101 is not.
    // Two pixels lie below the last row and are rejected even with a peak of 30000.
    for (const Case& c :
         {Case{12, 150, true}, Case{12, 201, false}, Case{25, 100, true}, Case{25, 101, false},
          Case{2, 30000, true}, Case{3, 400, true}, Case{3, 401, false}}) {
        EXPECT_EQ(vrex_hover_rejection_touch_down_reject(&h, c.peak, c.pix), c.reject)
            << c.pix << " px, peak " << c.peak;
        EXPECT_EQ(vrex_hover_rejection_lift_up_reject(&h, c.peak, c.pix), c.reject);
    }
    // A touch of 2 pixels and peak 0 would be rejected in finger mode, so the glove modes switch
    // the check off.
    for (touch_mode_t m : {GLOVE_MODE, POSSIBLE_GLOVE_MODE}) {
        touch_runtime.touch_mode = m;
        EXPECT_FALSE(vrex_hover_rejection_touch_down_reject(&h, 0, 2));
    }
    touch_runtime.touch_mode = FINGER_MODE_ONLY;
    EXPECT_EQ(vrex_hover_rejection_destroy(&h), 0);
}

TEST(Hover, DisabledOrCreatedOnlyRejectsNothing) {
    vrex_config_touch_detection_type td = HoverRows();
    vrex_hover_rejection_type h{};
    vrex_hover_rejection_create(&h, &td);
    EXPECT_FALSE(vrex_hover_rejection_touch_down_reject(&h, 0, 2));
    td.hoverRejectionEnabled = false;
    // The change of the flag takes effect through this reset.
    vrex_hover_rejection_reset(&h, &td);
    EXPECT_FALSE(vrex_hover_rejection_touch_down_reject(&h, 0, 2));
}

TEST(Hover, FirstTwoRowsAlwaysCount) {
    vrex_config_touch_detection_type td{};
    td.hoverRejectionEnabled = true;
    td.hoverDetectThd[0] = {5, 100};
    td.hoverDetectThd[1] = {8, 100};  // not decreasing, still in use
    td.hoverDetectThd[2] = {9, 100};
    vrex_hover_rejection_type h{};
    vrex_hover_rejection_reset(&h, &td);
    // The third row is dropped because 9 is not below 8.
    EXPECT_EQ(h.numDownThresholds, 2);
    // Strictly falling counts fill the whole table, so the count has to stop at the table's size.
    for (int i = 0; i < VREX_NUM_HOVER_ROWS; ++i) {
        td.hoverDetectThd[i] = {static_cast<uint16_t>(100 - i), 10};
    }
    vrex_hover_rejection_reset(&h, &td);
    EXPECT_EQ(h.numDownThresholds, VREX_NUM_HOVER_ROWS);
    EXPECT_TRUE(vrex_hover_rejection_touch_down_reject(&h, 1000, 90));  // below the last row
}

}  // namespace
