// The per-frame touch pipeline end to end on a real instance: what the
// report holds for the contacts of a delta image, frame after frame.
#include <gtest/gtest.h>

#include "pipeline_fixture.h"

namespace pipeline_test {
namespace {

TEST(TouchPipeline, OneFingerIsOnePointWithIdZeroAtItsMappedPosition) {
    Pipeline pl;
    const Finger f{6.0, 11.0};
    ASSERT_EQ(0, pl.Hold({f}, 4));
    const vrex_touch_output_type& o = pl.out();
    ASSERT_EQ(1, o.numFrame);
    ASSERT_EQ(1, o.frame[0].numTouch);
    EXPECT_TRUE(o.frame[0].hasTouch);
    const vrex_touch_output_point_type& p = o.frame[0].pt[0];
    EXPECT_EQ(0, p.id);
    EXPECT_NEAR(pl.ScreenX(f.rx), p.x, 8.0);
    EXPECT_NEAR(pl.ScreenY(f.tx), p.y, 8.0);
}

}  // namespace
}  // namespace pipeline_test
