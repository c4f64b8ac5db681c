// Vetting a baseline the host hands back after suspend.
#include <vector>

#include "sigcond_fixture.h"

namespace {

class HostBaselineTest : public SigcondTest {
  protected:
    void SetUp() override {
        SigcondTest::SetUp();
        start();
        for (int f = 0; f < 10; ++f) next();
        good.assign(pixels(), 0);
        for (uint32_t i = 0; i < pixels(); ++i)
            good[i] = static_cast<int16_t>(sc_images.baseline[i] / 2);
        corrupted = good;
        corrupted[12 * 14 + 7] = static_cast<int16_t>(corrupted[12 * 14 + 7] + 500);
    }

    bool corrupt(const std::vector<int16_t>& proposed) {
        return isIncomingBaselineCorrupted(&sc.instance(), sc_images.baseline, proposed.data(),
                                           &sc.config());
    }

    std::vector<int16_t> good;
    std::vector<int16_t> corrupted;
};

TEST_F(HostBaselineTest, TheFirstIsAcceptedThenOneCorruptedInARowIsRejected) {
    EXPECT_FALSE(corrupt(corrupted));  // the very first is taken without looking
    EXPECT_EQ(Count("Incoming baseline"), 0u);

    EXPECT_TRUE(corrupt(corrupted));
    EXPECT_EQ(Count("Incoming baseline is corrupted.  Rejecting!\n", TOUCH_LOG_MED), 1u);
    EXPECT_FALSE(corrupt(corrupted));
    EXPECT_EQ(
        Count("Incoming baseline is corrupted, but debounce prevented reject.\n", TOUCH_LOG_MED),
        1u);
    EXPECT_TRUE(corrupt(corrupted));
    EXPECT_EQ(Count("Incoming baseline is corrupted.  Rejecting!\n"), 2u);

    EXPECT_FALSE(corrupt(good));
    EXPECT_EQ(Count("Incoming baseline is just dandy.\n", TOUCH_LOG_MED), 1u);
    EXPECT_TRUE(corrupt(corrupted));
    EXPECT_EQ(Count("Incoming baseline is corrupted.  Rejecting!\n"), 3u);
}

TEST_F(HostBaselineTest, NothingProposedIsNeverAdopted) {
    EXPECT_FALSE(corrupt(good));
    EXPECT_TRUE(
        isIncomingBaselineCorrupted(&sc.instance(), sc_images.baseline, nullptr, &sc.config()));
}

}  // namespace
