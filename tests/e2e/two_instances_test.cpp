// Two framework instances in one process share the one driver: while the
// first holds it (initialised, stopped, or stopped into touch-to-wake) the
// second's initialisation is refused and leaves the driver as it was; the
// first still de-initialises and closes, and then the second initialises.
#include <string>

#include "e2e_fixture.h"
#include "fwk/kyt_api.h"

namespace e2e {
namespace {

enum class Holding { kInitialised, kStopped, kTouchToWake };

struct HoldCase {
    const char* name;
    Holding holding;
    afe_hal_state driver;  // the driver's state while the first holds it
};

const HoldCase kHoldCases[] = {
    {"Initialised", Holding::kInitialised, AFE_HAL_STATE_BEFINIT},
    {"Stopped", Holding::kStopped, AFE_HAL_STATE_STANDBY},
    {"InTouchToWake", Holding::kTouchToWake, AFE_HAL_STATE_KORD_TTW},
};

class TwoInstances : public E2E, public ::testing::WithParamInterface<HoldCase> {
  protected:
    void Hold(Holding h) {
        switch (h) {
            case Holding::kInitialised:
                break;
            case Holding::kStopped:
                Start();
                StepFrame();
                SettleFramework();
                Stop();
                break;
            case Holding::kTouchToWake:
                StartAndArmTouchToWake();
                Stop();
                break;
        }
    }

    // The first instance down to closed, with the fixture's pool checks.
    void CloseFirst() {
        SettleFramework();
        AwaitPoolsFull();
        EXPECT_EQ(client_->DeInit(h_), 0);
        inited_ = false;
        EXPECT_EQ(client_->CloseSys(h_), 0);
        opened_ = false;
    }
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(TwoInstances, SecondInitRefusedWhileFirstHoldsTheDriver) {
    const HoldCase& c = GetParam();
    Open();
    Hold(c.holding);
    ASSERT_EQ(g_param.state.load(), c.driver);

    uint32_t second = 0, bitmap = 0;
    ASSERT_EQ(client_->OpenSys(&second), 0);
    ASSERT_EQ(client_->SetParams(second, Packet(-1), &bitmap), 0);
    EXPECT_EQ(client_->Init(second), 1);
    // Refused without touching the first's driver, and refused again.
    EXPECT_EQ(g_param.state.load(), c.driver);
    EXPECT_NE(g_param.afehal_mutex, nullptr);
    EXPECT_EQ(client_->Init(second), 1);
    EXPECT_EQ(client_->DeInit(second), 1);  // never initialised

    // The first still scans when started again, then goes down.
    Start();
    StepFrame();
    SettleFramework();
    Stop();
    CloseFirst();
    EXPECT_EQ(g_param.state.load(), AFE_HAL_STATE_CLOSED);

    // The driver is free again: the second initialises and goes down.
    EXPECT_EQ(client_->Init(second), 0);
    EXPECT_EQ(client_->DeInit(second), 0);
    EXPECT_EQ(client_->CloseSys(second), 0);
}

INSTANTIATE_TEST_SUITE_P(Holding, TwoInstances, ::testing::ValuesIn(kHoldCases),
                         [](const ::testing::TestParamInfo<HoldCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace e2e
