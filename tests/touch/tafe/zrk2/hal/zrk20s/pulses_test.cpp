// Self-capacitance pulse counts on the ZRK20S: a start takes the counts its
// frame has rows for and refuses the others before anything scans.
#include "pulse_cases.h"
#include "zrk20s_fixture.h"

namespace zrk20s_test {
namespace {

class Pulses : public Zrk20sTest {};

TEST_F(Pulses, CountsTheFrameHasRowsForAreTakenTheOthersRefused) {
    for (const sim_support::PulseCase& k : sim_support::PulseCases()) {
        SCOPED_TRACE(k.what);
        SetUp();
        const int r = Start([&](cfgpkt::SubPacket& s, cfgpkt::SubPacket& t, cfgpkt::SubPacket&) {
            sim_support::ApplyPulses(k, s, t);
        });
        if (k.common_taken) {
            ASSERT_EQ(r, 0);
            EXPECT_EQ(logged(sim_support::kBadScanConfig), 0u);
            sim_support::ExpectFrameConverted(true);
        } else {
            EXPECT_NE(r, 0);
            EXPECT_EQ(logged(sim_support::kBadScanConfig, 3), 1u);
            EXPECT_EQ(reg(z::kRegScanCommand) & 0x0081, 0) << "scanning";
        }
        TearDown();
    }
}

}  // namespace
}  // namespace zrk20s_test
