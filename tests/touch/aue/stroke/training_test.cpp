// Training a user symbol: the re-estimation and its helpers, the
// stroke-structure trainers, the acceptance test, the driver's results and
// a new shape found in its slot through the model buffer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "rnqmem.h"
#include "stroke_detector.h"
#include "stroke_fixture.h"
#include "stroke_model_gen.h"
#include "stroke_models.h"
#include "stroke_training.h"
#include "stroke_user_symbols.h"

namespace {

using stroke_test::ScratchTest;
using stroke_user::Drawing;

// The reference engine configuration's criteria for user symbols.
void UserCriteria(stroke_gen::Reference& ref) {
    for (int s = 0; s < AUE_STROKE_USER_SLOTS; ++s) {
        ref.custom.vCustomSingle_DistMax[s] = 0.1f;
        ref.custom.vCustomSingle_PathThresh[s] = 4;
        ref.custom.vCustomSingle_FlexibilityVar[s] = 1;
        ref.custom.vCustomMulti_DistMax[s] = 0.1f;
        ref.custom.vCustomMulti_PathThresh[s] = 4;
        ref.custom.vCustomMulti_FlexibilityVar[s] = 1;
    }
    RnqSettings& cg = ref.fix.sCGSettings;
    cg.RNQSETTING_ARC_MULTISTROKE_ACCEPT_ANGLE_RANGE = 45;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_ACCEPT_TOTAL_TRAJ_LENGTH = 40;
    cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION = 40;
    cg.RNQSETTING_FIXSET_PERCENT_ACCEPT_TOTAL_TRAJLENGTH_TRAINING = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_PERCENT_MISS_STROKE_ACCEPT_THRESH_TRAINING = 30;
    cg.RNQSETTING_ARC_MULTISTROKE_MISSING_DIRECTION_CONTROL_ACCEPT_THRESH_TRAINING = 30;
    cg.RNQSETTING_ARC_SINGLESTROKE_PERCENT_TOTAL_TRAJLENGTH_ACCEPT_VARIATION_TRAINING = 40;
}

// The scratch record with a trained-model buffer, as the front end sets it.
class Training : public ScratchTest {
  protected:
    void SetUp() override {
        ScratchTest::SetUp();
        memset(&buf, 0, sizeof(buf));
        heap->manager_instance.Init();
        heap->manager_instance.SetModelPtr(&buf);
        UserCriteria(ref);
        srand(49);
    }
    void TearDown() override {
        heap->manager_instance.SetModelPtr(nullptr);
        ScratchTest::TearDown();
    }
    int Train(std::vector<int> list, int gestureNumber) {
        int size = static_cast<int>(list.size());
        list.resize(STROKE_TRAINING_MAX_VALUES + 8, 0);
        return RnqTrainACustomGesture(list.data(), size, gestureNumber, ref.fix, ref.custom,
                                      ref.included);
    }
    int Detect(const Drawing& d) {
        int size = 0;
        std::vector<int16_t> v = stroke_user::DetectionList(d, &size);
        return RnqEvaluateSingleInput(v.data(), size, ref.fix, ref.custom, ref.included[0]);
    }
    static std::vector<Drawing> Samples(int shape, uint64_t seed, int n) {
        stroke_gen::Rng rng(seed);
        std::vector<Drawing> out;
        for (int i = 0; i < n; ++i) out.push_back(stroke_user::Draw(shape, rng, stroke_gen::Style{}));
        return out;
    }

    TrainedModelType buf;
    stroke_gen::Reference ref;
};

TEST_F(Training, ANewShapeFromThreeSamplesIsFoundInItsSlot) {
    for (int shape = 0; shape < stroke_user::kShapes; ++shape) {
        memset(&buf, 0, sizeof(buf));
        const int slot = shape % AUE_STROKE_USER_SLOTS;
        ASSERT_EQ(Train(stroke_user::TrainingList(Samples(shape, 100u + static_cast<uint64_t>(shape), 3)), slot + 1), -1)
            << stroke_user::ShapeName(shape);
        EXPECT_EQ(buf.vDefinedSymbols[slot], 1);
        stroke_gen::Rng rng(700u + static_cast<uint64_t>(shape));
        int found = 0;
        const int tries = 40;
        for (int i = 0; i < tries; ++i)
            found += Detect(stroke_user::Draw(shape, rng, stroke_gen::Style{})) ==
                     slot + STROKE_ENGINE_INDEX_USER_FIRST;
        printf("%s: %d of %d\n", stroke_user::ShapeName(shape), found, tries);
        EXPECT_GE(found, tries * 9 / 10) << stroke_user::ShapeName(shape);
    }
}

}  // namespace
namespace {
TEST_F(Training, DISABLED_Explore) {
    for (int shape = 0; shape < stroke_user::kShapes; ++shape) {
        stroke_gen::Rng rng(5000u + static_cast<uint64_t>(shape));
        int got[21] = {};
        for (int i = 0; i < 200; ++i) {
            const int r = Detect(stroke_user::Draw(shape, rng, stroke_gen::Style{}));
            ++got[r >= -1 && r < 20 ? r + 1 : 20];
        }
        printf("%s:", stroke_user::ShapeName(shape));
        for (int k = 0; k < 21; ++k)
            if (got[k]) printf(" %d:%d", k - 1, got[k]);
        printf("\n");
    }
}
}  // namespace
