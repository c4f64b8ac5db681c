// The structural limits of a configuration record, on records loaded from
// packets: values outside a row's bounds are stored by the loader, so the
// check before an instance is made is what keeps them out of the buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algo/vrex_config.h"
#include "common/touch_log.h"
#include "config_support.h"

namespace cfgtest {
namespace {

// Builds one element of the filter array 0xB08: a map with ID 0 that holds sigma (0xB09) and the
// half window (0xB0A). Position in the array decides the index, so the first Gaussian() listed
// becomes pGaussianFilterSpec[0].
Entry Gaussian(float sigma, int32_t halfWndSize) {
    return Entry::Map(0, {Entry::Float(0xB09, sigma), Entry::I32(0xB0A, halfWndSize)});
}

// A panel the algorithms accept; each case adds entries that override it.
Entries Panel() {
    // In order: 32 Tx lines, 18 Rx lines, one background scan line, ten touches, a tracking depth
    // of 2 and one filter. Overriding works because the loader lets a later entry replace an
    // earlier one. The networks' enable entries are left out and so read 0, which keeps the
    // network checks away from cases about other fields.
    return {Entry::I32(0x100, 32),
            Entry::I32(0x101, 18),
            Entry::I32(0x10F, 1),
            Entry::I32(0x307, 10),
            Entry::I32(0x409, 2),
            Entry::I32(0xB07, 1),
            Entry::Array(0xB08, {Gaussian(1.0f, 3)})};
}

struct CheckCase {
    std::string name;
    // Appended after Panel(), so an empty list tests the bare panel.
    Entries entries = {};
    std::string refused = {};  // the field the message names; empty when accepted
};

class CheckTest : public ConfigTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, RefusesWhatTheBuffersCannotHoldAndNamesTheField) {
    const CheckCase& c = GetParam();
    Entries all = Panel();
    all.insert(all.end(), c.entries.begin(), c.entries.end());
    Record rec = NewRecord();
    // The load must succeed even for a record that is refused afterwards: 53 Tx lines are stored
    // like a legal value, and only the structure check turns them down.
    ASSERT_EQ(0, Load(rec.get(), all));
    // Drops what the loader logged about out-of-bounds values. The last count below is not limited
    // to lines starting with "vrex: ", so a leftover message could disturb it.
    dak_hook_log_clear();
    const int result = vrex_config_check_structure(rec.get());
    const std::vector<std::string> lines = LinesWith("vrex: ");
    if (c.refused.empty()) {
        // An accepted record must also be silent; a return of 0 with a complaint in the log fails
        // the case.
        EXPECT_EQ(0, result);
        EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines.front());
        return;
    }
    EXPECT_EQ(-1, result);
    // Exactly one line means the check ends at the first field it refuses. Of401Inputs depends on
    // this: it supplies one index, the other slots read 0, and 0 is itself a refused index, so
    // going on would log a second line.
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines.front().find(c.refused)) << lines.front();
    EXPECT_EQ(1u, Count(c.refused, TOUCH_LOG_ERR));
}

struct NetIds {
    // Also the prefix of the field in the message: "neural_lgt" and ".input_size" give
    // "neural_lgt.input_size".
    const char* name;
    uint32_t enable;
    uint32_t inputs;
    uint32_t hidden;
    uint32_t outputs;
    uint32_t indices;
};

// Name and the IDs of enable, inputs, hidden, outputs and included indices.
constexpr NetIds kMain{"neural", 0x1115, 0x1118, 0x111A, 0x1123, 0x111B};
constexpr NetIds kGate{"neural_lgt", 0x1130, 0x1131, 0x1132, 0x1133, 0x1134};

// The index list is independent of the input count. A case can therefore give more indices than
// the network has inputs, or fewer, in which case the remaining slots read 0.
Entries Network(const NetIds& n, bool enabled, uint16_t inputs, uint16_t hidden, uint16_t outputs,
                const std::vector<uint16_t>& indices) {
    return {Entry::Bool(n.enable, enabled ? 1 : 0), Entry::U16(n.inputs, inputs),
            Entry::U16(n.hidden, hidden), Entry::U16(n.outputs, outputs),
            Entry::Array(n.indices, Elements(Entry::U16, indices))};
}

// The same table runs against both networks. It puts the limits at 400 inputs, 100 hidden neurons,
// 1 to 4 outputs and indices from 1 to 400. Indices are checked only up to the input count: with
// two inputs, a 0 in the third slot passes. A disabled network passes with all of its values out
// of range.
std::vector<CheckCase> NetworkCases(const NetIds& n) {
    struct Net {
        const char* name;
        bool enabled;
        uint16_t inputs;
        uint16_t hidden;
        uint16_t outputs;
        std::vector<uint16_t> indices;
        const char* refused;  // below the network's name
    };
    // Name, enabled, inputs, hidden, outputs, included indices, refused field.
    const Net nets[] = {
        {"WithinLimits", true, 3, 100, 4, {1, 200, 400}, nullptr},
        {"Of401Inputs", true, 401, 2, 2, {1}, ".input_size"},
        {"Of101Hidden", true, 3, 101, 2, {1, 2, 3}, ".layer_one_num_neurons"},
        {"OfNoOutputs", true, 3, 2, 0, {1, 2, 3}, ".output_layer_num_neurons"},
        {"OfFiveOutputs", true, 3, 2, 5, {1, 2, 3}, ".output_layer_num_neurons"},
        {"IncludingIndex0", true, 3, 2, 2, {1, 0, 3}, ".g_included_indices[1]"},
        {"IncludingIndex401", true, 3, 2, 2, {1, 2, 401}, ".g_included_indices[2]"},
        {"IndexPastItsInputsIsNotRead", true, 2, 2, 2, {1, 2, 0}, nullptr},
        {"DisabledIsNotChecked", false, 401, 101, 0, {0}, nullptr},
    };
    // googletest needs distinct names within one instantiation, and both networks produce the same
    // case names, so the prefix keeps them apart.
    const std::string prefix = std::string(n.name) == "neural" ? "MainNetwork" : "GateNetwork";
    std::vector<CheckCase> out;
    for (const Net& t : nets) {
        // A null refused field means the case is accepted. It is turned into an empty string here
        // because a std::string must not be built from a null pointer.
        out.push_back({.name = prefix + t.name,
                       .entries = Network(n, t.enabled, t.inputs, t.hidden, t.outputs, t.indices),
                       .refused = t.refused ? std::string(n.name) + t.refused : std::string()});
    }
    return out;
}

std::vector<CheckCase> GridCases() {
    const std::string tx = "lcd.numTxLine";
    const std::string rx = "lcd.numRxLine";
    const std::string bg = "lcd.numBackgroundScanLine";
    // Most limits are tested at the last accepted value and the first refused one, such as 52 and
    // 53 Tx lines. Lines are limited per axis and not by their product: 64x1 has only 64 crossings
    // against the 2,080 of 52x40, yet it is refused for its Tx count.
    return {
        {.name = "Panel", .entries = {}, .refused = ""},
        {.name = "Grid52x40", .entries = {Entry::I32(0x100, 52), Entry::I32(0x101, 40)}},
        {.name = "Grid53x40",
         .entries = {Entry::I32(0x100, 53), Entry::I32(0x101, 40)},
         .refused = tx},
        {.name = "Grid52x41",
         .entries = {Entry::I32(0x100, 52), Entry::I32(0x101, 41)},
         .refused = rx},
        {.name = "Grid64x1",
         .entries = {Entry::I32(0x100, 64), Entry::I32(0x101, 1)},
         .refused = tx},
        {.name = "NoTxLines", .entries = {Entry::I32(0x100, 0)}, .refused = tx},
        {.name = "NoRxLines", .entries = {Entry::I32(0x101, 0)}, .refused = rx},
        {.name = "NegativeRxLines", .entries = {Entry::I32(0x101, -40)}, .refused = rx},
        {.name = "NoBackgroundLines", .entries = {Entry::I32(0x10F, 0)}, .refused = bg},
        {.name = "FourBackgroundLines", .entries = {Entry::I32(0x10F, 4)}},
        {.name = "FiveBackgroundLines", .entries = {Entry::I32(0x10F, 5)}, .refused = bg},
        {.name = "NoTouches", .entries = {Entry::I32(0x307, 0)}, .refused = "maxTouch"},
        {.name = "OneTouch", .entries = {Entry::I32(0x307, 1)}},
        {.name = "ElevenTouches", .entries = {Entry::I32(0x307, 11)}, .refused = "maxTouch"},
        {.name = "FourButtons", .entries = {Entry::U8(0x1600, 4)}},
        {.name = "FiveButtons",
         .entries = {Entry::U8(0x1600, 5)},
         .refused = "buttonDetection.NumofButton"},
    };
}

std::vector<CheckCase> FilterCases() {
    const std::string count = "noiseRobustness.numGaussianFilters";
    const std::string half = "noiseRobustness.pGaussianFilterSpec[0].halfWndSize";
    const std::string sigma = "noiseRobustness.pGaussianFilterSpec[0].sigma";
    const std::string depth = "debounce.trackingDepth";
    // Filters are checked only up to the count. Panel() sets it to 1, so a second filter with
    // sigma 0 and half window 0 passes, while SecondFilterChecked raises the count to 2 and is
    // refused at index 1. A half window may be 1 to 15, sigma must be above 0, and a filter count
    // of 0 is accepted.
    return {
        {.name = "SeventeenFilters", .entries = {Entry::I32(0xB07, 17)}, .refused = count},
        {.name = "NegativeFilterCount", .entries = {Entry::I32(0xB07, -1)}, .refused = count},
        {.name = "NoFilters", .entries = {Entry::I32(0xB07, 0)}},
        {.name = "HalfWindow0",
         .entries = {Entry::Array(0xB08, {Gaussian(1.0f, 0)})},
         .refused = half},
        {.name = "HalfWindow15", .entries = {Entry::Array(0xB08, {Gaussian(1.0f, 15)})}},
        {.name = "HalfWindow16",
         .entries = {Entry::Array(0xB08, {Gaussian(1.0f, 16)})},
         .refused = half},
        {.name = "Sigma0", .entries = {Entry::Array(0xB08, {Gaussian(0.0f, 3)})}, .refused = sigma},
        {.name = "SigmaNegative",
         .entries = {Entry::Array(0xB08, {Gaussian(-0.5f, 3)})},
         .refused = sigma},
        {.name = "SecondFilterChecked",
         .entries = {Entry::I32(0xB07, 2),
                     Entry::Array(0xB08, {Gaussian(1.0f, 3), Gaussian(2.0f, 16)})},
         .refused = "noiseRobustness.pGaussianFilterSpec[1].halfWndSize"},
        {.name = "FilterPastTheCountIsNotRead",
         .entries = {Entry::Array(0xB08, {Gaussian(1.0f, 3), Gaussian(0.0f, 0)})}},
        // 0 is an entry left out; tracking treats it as one frame.
        {.name = "TrackingDepth0", .entries = {Entry::I32(0x409, 0)}},
        {.name = "TrackingDepth4", .entries = {Entry::I32(0x409, 4)}},
        {.name = "TrackingDepth5", .entries = {Entry::I32(0x409, 5)}, .refused = depth},
        {.name = "TrackingDepthMinus1", .entries = {Entry::I32(0x409, -1)}, .refused = depth},
    };
}

std::vector<CheckCase> AllCases() {
    std::vector<CheckCase> all = GridCases();
    // Both networks go through NetworkCases, so a row added there tests the main and the gate
    // network alike.
    for (auto part : {FilterCases(), NetworkCases(kMain), NetworkCases(kGate)})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
INSTANTIATE_TEST_SUITE_P(Structure, CheckTest, ::testing::ValuesIn(AllCases()),
                         CaseName<CheckCase>);

TEST(CheckStructure, NoRecordIsRefused) {
    // A null record gives the same -1 as a bad one, so callers need no separate test for it.
    EXPECT_EQ(-1, vrex_config_check_structure(nullptr));
}

TEST(CheckStructure, AnEmptyRecordIsRefused) {
    Record rec = NewRecord();
    // No packet was loaded here: the check itself has to refuse such a record and can't rely on a
    // load having come first.
    EXPECT_EQ(-1, vrex_config_check_structure(rec.get()));
}

}  // namespace
}  // namespace cfgtest
