// Values outside their rows' bounds reach the driver as the host sent them:
// the driver's own rules clamp, force or refuse them on a simulated ZRK20H.
#include <functional>

#include "../zrk20h/zrk20h_fixture.h"

namespace zrk20h_test {
namespace {

using cfgpkt::Entry;
using cfgpkt::SubPacket;

class StoredOutOfRange : public Zrk20hTest {};

// The touch controller's cdc of 300 is clamped by its setter and reaches the
// mutual set-up register as 255, beside the scan delay of 8.
TEST_F(StoredOutOfRange, MutualCdcIsClampedBeforeTheControllerSeesIt) {
    Configure({}, [](SubPacket&, SubPacket& t) { Set(t, Entry::U16(0x30101, 300)); });
    EXPECT_EQ(tsc_config.mc.cdc, 255);
    Open();
    ASSERT_EQ(zrk_init(), 0);
    EXPECT_EQ(reg(0x6026), 255 | (8 << 8));
}

// Voltages the table bounds more tightly than the driver: the driver's codes
// and its message decide, not the table's.
TEST_F(StoredOutOfRange, VoltagesFollowTheDriverRules) {
    struct Row {
        uint16_t vcm, swing;
        uint16_t cm_code, swing_code;
        bool forced;
        size_t reported;  // "Out of bounds" lines of the walk
    } rows[] = {
        {1500, 3300, 1, 3, false, 2},  // above the table's 3000, inside the driver's 3600
        {1500, 3601, 1, 3, true, 2},  {1200, 2500, 0, 1, true, 1},
        {1801, 2500, 3, 1, true, 1},  {1500, 1899, 1, 0, true, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.vcm * 10000 + r.swing);
        afe_config_reset();
        dak_hook_log_clear();
        Configure({}, [&](SubPacket&, SubPacket& t) {
            Set(t, Entry::U16(0x30103, r.vcm));
            Set(t, Entry::U16(0x30104, r.swing));
            Set(t, Entry::U16(0x40104, r.swing));
        });
        EXPECT_EQ(logged("parser: \t\tOut of bounds", 3), r.reported);
        EXPECT_EQ(tsc_config.mc.vcm, r.vcm);
        EXPECT_EQ(tsc_config.mc.swing, r.swing);
        Open();
        ASSERT_EQ(zrk_init(), 0);
        EXPECT_EQ(analog(0x34), r.swing_code | (r.cm_code << 2) | (r.swing_code << 11));
        EXPECT_EQ(analog(0x38), r.cm_code << 14);
        EXPECT_EQ(logged("[HAL] : [ZRK20X] invalid voltage settings! forcing default", 3),
                  r.forced ? 1u : 0u);
        zrk_close();
    }
}

// Counts that would index or size past the driver's tables are stored and
// then refused by the start that would use them, before any register changes.
TEST_F(StoredOutOfRange, CountsBeyondTheTablesAreRefusedByTheStart) {
    struct Row {
        const char* what;
        std::function<void(SubPacket& sensor)> edit;
        const char* message;
    } rows[] = {
        {"65 drive lines", [](SubPacket& s) { Set(s, Entry::U16(0x10004, 65)); },
         "[HAL] : invalid sensor scan configuration!"},
        {"33 sense lines", [](SubPacket& s) { Set(s, Entry::U16(0x10005, 33)); },
         "[HAL] : invalid sensor scan configuration!"},
        {"5 buttons",
         [](SubPacket& s) {
             Set(s, Entry::U16(0x50000, 5));
             Set(s, Entry::Bool(0x50001, 1));
         },
         "[HAL] : invalid sensor scan configuration!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        afe_config_reset();
        dak_hook_log_clear();
        Configure({}, [&](SubPacket& s, SubPacket&) { r.edit(s); });
        EXPECT_EQ(logged("parser: \t\tOut of bounds", 3), 1u);
        Open();
        dak_hook_log_clear();
        EXPECT_EQ(zrk_init(), -1);
        EXPECT_EQ(logged(r.message, 3), 1u);
        EXPECT_EQ(logged("configure_runtime() failed (-2)", 3), 1u);
        EXPECT_EQ(reg(0x6011), 0);
        zrk_close();
    }
}

// A class count beyond the one class the record holds: the capability offers
// only that class, and the operating class of every point is that one.
TEST_F(StoredOutOfRange, ClassCountBeyondTheRecordOffersOnlyTheHeldClass) {
    Configure({}, [](SubPacket&, SubPacket& t) {
        Entry* modes = Find(t.entries, 0x11000);
        ASSERT_NE(modes, nullptr);
        for (Entry& e : modes->children[0].children)
            if (e.id == 0x11001) e = Entry::U16(0x11001, 3);
    });
    ASSERT_EQ(tsc_config.scan.active.integration_mode[0].class_cnt, 3);
    Open();
    ASSERT_EQ(zrk_init(), 0);
    afe_hal_hw_cap cap{};
    ASSERT_EQ(zrk_get_hw_cap(&cap), 0);
    const afe_hal_noise_mode_capability& nm =
        cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[0];
    EXPECT_EQ(nm.num_of_classes, 1);
    EXPECT_EQ(cap.num_op_pts, 1);
    const operating_class* held = &tsc_config.scan.active.integration_mode[0].class_[0];
    EXPECT_EQ(zrk_find_active_operating_class(0), held);
    for (size_t i = 1; i < TSC_MAX_OP_MODES; ++i) {
        const operating_class* c = zrk_find_active_operating_class(i);
        EXPECT_TRUE(c == nullptr || c == held) << i;
    }
}

}  // namespace
}  // namespace zrk20h_test
