// Self-capacitance pulse counts on the ZRK20H: a start takes the counts its
// frame has rows for and refuses the others before anything scans. It has
// no drive-line self-capacitance, so those counts go unused.
#include "pulse_cases.h"
#include "zrk20h_fixture.h"

namespace zrk20h_test {
namespace {

namespace z = sim::zrk20h;

class Pulses : public Zrk20hTest {};

TEST_F(Pulses, CountsTheFrameHasRowsForAreTakenTheOthersRefused) {
    for (const sim_support::PulseCase& k : sim_support::PulseCases()) {
        SCOPED_TRACE(k.what);
        SetUp();
        Configure({}, [&](cfgpkt::SubPacket& s, cfgpkt::SubPacket& t) {
            sim_support::ApplyPulses(k, s, t);
        });
        Open();
        const int r = zrk_init();
        if (k.zrk20h_taken) {
            ASSERT_EQ(r, 0);
            EXPECT_EQ(logged(sim_support::kBadScanConfig), 0u);
            EXPECT_EQ(reg(z::kRegScanCommand), z::kScanFreeRun);
            sim_support::ExpectFrameConverted(false);
        } else {
            EXPECT_NE(r, 0);
            EXPECT_EQ(logged(sim_support::kBadScanConfig, 3), 1u);
            EXPECT_NE(reg(z::kRegScanCommand), z::kScanFreeRun);
        }
        TearDown();
    }
}

}  // namespace
}  // namespace zrk20h_test
