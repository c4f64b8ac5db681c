// The four AFE configuration setters fed from built configuration packets.
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "afe/afe_hal.h"
#include "afecfg/afecfg.h"
#include "cfgpkt/cfgpkt.h"
#include "parser/config_parser.h"
#include "dak/dak_hooks.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_config_tables.h"
#include "zrk_demo_setup.h"

namespace {

using cfgpkt::Entry;
using cfgpkt::SubPacket;

afe_hal_err Apply(const SubPacket& sub) {
    return sim_support::ApplySubPacket(sub);
}

class AfeConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        afe_config_reset();
        dak_hook_log_clear();
    }
    void TearDown() override { afe_config_reset(); }

    // The demo configuration applied, and a copy of each live record.
    void ApplyDemo() {
        ASSERT_NO_FATAL_FAILURE(sim_support::ApplySubPackets(afecfg::DemoSubPackets()));
        dak_hook_log_clear();
    }
};

TEST_F(AfeConfig, DemoPacketConfiguresAllFourRecordsThroughTheParser) {
    // The whole blob as the host sends it: listed by the parser, each
    // sub-packet handed over by its ID.
    const cfgpkt::Bytes blob = cfgpkt::Blob({cfgpkt::Packet(afecfg::DemoSubPackets())}).Build();
    void* handle = nullptr;
    ASSERT_EQ(ParserCreateInstance(&handle, const_cast<uint8_t*>(blob.data()), blob.size()),
              PARSER_STATUS_SUCCESS);
    parserConfigSubPktTableType* rows = nullptr;
    size_t n = 0;
    ASSERT_EQ(ParserGetSubPktTable(handle, &rows, &n), PARSER_STATUS_SUCCESS);
    ASSERT_EQ(n, 4u);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(afe_hal_set_config(rows[i].id, rows[i].config, rows[i].size), AFE_HAL_OK);
    ParserDestroyInstance(handle);
    // The demo walks clean: no value out of bounds, no entry unknown.
    EXPECT_EQ(dak_hook_log_count("parser:"), 0u);

    // Sensor.
    EXPECT_EQ(sensor_config.info.tx_count, 24);
    EXPECT_EQ(sensor_config.info.rx_count, 14);
    EXPECT_EQ(sensor_config.info.rx_mapping[13], 13);
    EXPECT_EQ(sensor_config.info.rx_mapping[14], SENSOR_NO_CHANNEL);
    EXPECT_EQ(sensor_config.info.rx_mapping[31], SENSOR_NO_CHANNEL);
    EXPECT_EQ(sensor_config.info.tx_mapping[23], 23);
    EXPECT_EQ(sensor_config.info.tx_mapping[63], SENSOR_NO_CHANNEL);
    EXPECT_EQ(sensor_config.info.selfcap_rx_pulses, 1);
    EXPECT_EQ(sensor_config.info.ddic_trcrq_map[3], 3);
    EXPECT_EQ(sensor_config.button.count, 0);
    EXPECT_EQ(sensor_config.production_test.timeout, 5000u);
    // Touch controller: nested arrays of maps.
    EXPECT_EQ(tsc_config.version.major, 2u);
    EXPECT_EQ(tsc_config.scan.active.integration_mode[0].class_cnt, 1);
    EXPECT_EQ(tsc_config.scan.active.integration_mode[0].class_[0].frame_rate, 120);
    EXPECT_EQ(tsc_config.scan.active.integration_mode[0].class_[0].max_integration_time_us, 15000);
    EXPECT_EQ(tsc_config.scan.active.integration_mode[1].class_cnt, 0);
    EXPECT_EQ(tsc_config.op_modes[0].mc.frequency, 1000);
    EXPECT_EQ(tsc_config.op_modes[2].mc.frequency, 1700);
    EXPECT_EQ(tsc_config.op_modes[3].mc.frequency, 0);
    EXPECT_EQ(tsc_config.op_modes[2].mc.gain[13], 8);
    EXPECT_EQ(tsc_config.op_modes[2].mc.offset_phase_delays[1], 8);
    EXPECT_EQ(tsc_config.op_modes[1].mc.idle.nthd, -80);
    EXPECT_EQ(tsc_config.op_modes[1].sc.frequency, 500);
    EXPECT_EQ(tsc_config.op_modes[1].sc.cycle, 16);
    EXPECT_EQ(tsc_config.op_modes[1].sc.rx.fine[0], 8);
    EXPECT_EQ(tsc_config.op_modes[1].sc.rx.lna_clk_sel, 1);
    EXPECT_EQ(tsc_config.mc.vcm, 1500);
    EXPECT_EQ(tsc_config.mc.idle.thd_det, 0x0800);
    EXPECT_EQ(tsc_config.sc.idle.bpriod, 2000);
    // Pre-classifier.
    EXPECT_EQ(preClassifier_cfg.mcu_ttw_error_en, 1);
    EXPECT_EQ(preClassifier_cfg.dt.tap_delay, 300);
    EXPECT_EQ(preClassifier_cfg.dt.disqualify_timeout, 500);
    EXPECT_EQ(preClassifier_cfg.strk.gesture_timeout, 2000);
    // Platform.
    EXPECT_EQ(touch_platform.VersionMajor, 4u);
    EXPECT_EQ(touch_platform.sIrqCfg.GpioNum, 10u);
    EXPECT_EQ(touch_platform.sResetCfg.GpioNum, 11u);
    EXPECT_EQ(touch_platform.sResetCfg.Active.Direction, 1);
    EXPECT_EQ(touch_platform.sIrqCfg.Suspend.DriveStrength, 2);
    EXPECT_EQ(touch_platform.sTouchSpiCfg.sSpiClkCfg.GpioNum, 23u);
    EXPECT_EQ(touch_platform.sTouchSpiCfg.u32MaxSlaveFrequencyHz, 8000000u);
    EXPECT_EQ(touch_platform.sTouchSpiCfg.nNumBits, 8u);
    EXPECT_EQ(touch_platform.sTouchSpiCfg.SpiDevice, 1u);
    EXPECT_STREQ(touch_platform.sTouchPowerCfg[0].name, "vdd");
    EXPECT_STREQ(touch_platform.sTouchPowerCfg[1].name, "vio");
    EXPECT_EQ(touch_platform.sTouchPowerCfg[1].id, 1);
    EXPECT_EQ(touch_platform.sTouchPowerCfg[2].name[0], '\0');
    EXPECT_EQ(touch_platform.Irq2Trigger, 0u);
}

TEST_F(AfeConfig, PlatformBitBangAndPinGroupsLandInTheirFields) {
    SubPacket p = afecfg::PlatformSubPacket();
    // Chip select line: enable 1, value 1 (IDs 0x47001/0x47002 in map 0x96002).
    p.entries.push_back(
        Entry::Map(0xA0006, {Entry::Map(0x96002, {Entry::U8(0x47001, 1), Entry::U8(0x47002, 1)}),
                             Entry::Map(0x96003, {Entry::U8(0x57002, 1)})}));
    ASSERT_EQ(Apply(p), AFE_HAL_OK);
    EXPECT_EQ(touch_platform.sSpiSuspendBitBang.SpiCsBitBang.enable, 1);
    EXPECT_EQ(touch_platform.sSpiSuspendBitBang.SpiCsBitBang.value, 1);
    EXPECT_EQ(touch_platform.sSpiSuspendBitBang.SpiClkBitBang.enable, 0);
    EXPECT_EQ(touch_platform.sSpiSuspendBitBang.SpiClkBitBang.value, 1);
    EXPECT_EQ(touch_platform.sSpiSuspendBitBang.SpiMosiBitBang.enable, 0);
    EXPECT_EQ(touch_platform.sTouchSpiCfg.sSpiMisoCfg.GpioNum, 21u);
    EXPECT_EQ(touch_platform.sTouchSpiCfg.sSpiMisoCfg.Active.Direction, 0);
}

TEST_F(AfeConfig, RefusedSubPacketsLeaveTheLiveRecordsUnchanged) {
    ApplyDemo();
    const tsc_t tsc_before = tsc_config;
    const TouchHwCfg hw_before = touch_platform;
    const sensor_t sensor_before = sensor_config;
    const preClassifer pre_before = preClassifier_cfg;

    afecfg::DemoPanel other;
    other.tx_count = 10;
    other.rx_count = 8;
    other.op_point_freqs = {2000};
    other.tsc_major = 3;
    other.platform_major = 5;
    other.irq_gpio = 99;

    struct Case {
        const char* name;
        SubPacket sub;
        const char* message;
    };
    // A sub-packet whose walk fails: an entry header claiming 4 bytes.
    SubPacket broken_sensor = afecfg::SensorSubPacket(other);
    broken_sensor.entries.insert(broken_sensor.entries.begin() + 3,
                                 Entry::U16(0x10004, 10).WithSize(4));
    SubPacket broken_pre = afecfg::PreClassifierSubPacket();
    broken_pre.entries[3] = Entry::U16(0x10000, 999);
    broken_pre.entries.push_back(Entry::U16(0x10001, 1).WithSize(4));
    const Case cases[] = {
        {"tsc version 3", afecfg::TscSubPacket(other),
         "parser: TSC version mismatch! Expecting 2 got 3"},
        {"platform version 5", afecfg::PlatformSubPacket(other),
         "[DRV] : parser: Touch Platform version mismatch! Expecting 4 got 5"},
        {"sensor walk fails", broken_sensor, "parser: Unexpected size: 4"},
        {"pre-classifier walk fails", broken_pre, "parser: Unexpected size: 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dak_hook_log_clear();
        EXPECT_EQ(Apply(c.sub), AFE_HAL_EINVAL);
        EXPECT_EQ(dak_hook_log_count(c.message, 3), 1u);
        EXPECT_EQ(dak_hook_log_count("[TouchAFE] afe_hal_set_config() failed!", 3), 1u);
    }
    EXPECT_EQ(memcmp(&tsc_config, &tsc_before, sizeof tsc_before), 0);
    EXPECT_EQ(memcmp(&touch_platform, &hw_before, sizeof hw_before), 0);
    EXPECT_EQ(memcmp(&sensor_config, &sensor_before, sizeof sensor_before), 0);
    EXPECT_EQ(memcmp(&preClassifier_cfg, &pre_before, sizeof pre_before), 0);

    // The same records with the right versions do replace the live ones.
    other.tsc_major = 2;
    other.platform_major = 4;
    ASSERT_EQ(Apply(afecfg::TscSubPacket(other)), AFE_HAL_OK);
    ASSERT_EQ(Apply(afecfg::PlatformSubPacket(other)), AFE_HAL_OK);
    EXPECT_EQ(tsc_config.op_modes[0].mc.frequency, 2000);
    EXPECT_EQ(tsc_config.op_modes[1].mc.frequency, 0);
    EXPECT_EQ(touch_platform.sIrqCfg.GpioNum, 99u);
}

TEST_F(AfeConfig, UnknownSubPacketIdIsRefusedWithBothMessages) {
    cfgpkt::Bytes b = afecfg::Payload(afecfg::SensorSubPacket());
    EXPECT_EQ(afe_hal_set_config(0xF200, b.data(), b.size()), AFE_HAL_EINVAL);
    EXPECT_EQ(dak_hook_log_count("[TouchAFE] afe_hal_set_config() un-recognized type", 3), 1u);
    EXPECT_EQ(dak_hook_log_count("[TouchAFE] afe_hal_set_config() failed!", 3), 1u);
    EXPECT_EQ(sensor_config.info.tx_count, 0);
    // No payload at all is bad input for every setter.
    for (unsigned id :
         {AFE_CFG_ID_PRECLASSIFIER, AFE_CFG_ID_TSC, AFE_CFG_ID_SENSOR, AFE_CFG_ID_PLATFORM}) {
        EXPECT_EQ(afe_hal_set_config(id, nullptr, 0), AFE_HAL_EINVAL) << std::hex << id;
        EXPECT_EQ(afe_hal_set_config(id, b.data(), 0), AFE_HAL_EINVAL) << std::hex << id;
    }
}

TEST_F(AfeConfig, OutOfRangeValuesAreStoredAndUnknownEntriesAreSkipped) {
    struct Case {
        const char* name;
        SubPacket sub;
        bool (*stored)();
    };
    // Every case replaces the demo value of one field with one out of its
    // row's bounds: reported, stored, and the rest still applies. Only the
    // touch controller's cdc and fsdc are clamped by their setter.
    auto with = [](SubPacket s, uint32_t id, Entry e) {
        for (Entry& x : s.entries)
            if (x.id == id) x = e;
        return s;
    };
    const Case cases[] = {
        {"tsc mc.cdc 300 clamped", with(afecfg::TscSubPacket(), 0x30101, Entry::U16(0x30101, 300)),
         [] { return tsc_config.mc.cdc == 255 && tsc_config.mc.vcm == 1500; }},
        {"tsc mc.fsdc 5000 clamped",
         with(afecfg::TscSubPacket(), 0x30102, Entry::U16(0x30102, 5000)),
         [] { return tsc_config.mc.fsdc == 4095 && tsc_config.mc.cdc == 16; }},
        {"tsc mc.swing 3300", with(afecfg::TscSubPacket(), 0x30104, Entry::U16(0x30104, 3300)),
         [] { return tsc_config.mc.swing == 3300; }},
        {"tsc sc.cdc 2000 kept", with(afecfg::TscSubPacket(), 0x40101, Entry::U16(0x40101, 2000)),
         [] { return tsc_config.sc.cdc == 2000; }},
        {"sensor tx_count 65", with(afecfg::SensorSubPacket(), 0x10004, Entry::U16(0x10004, 65)),
         [] { return sensor_config.info.tx_count == 65 && sensor_config.info.rx_count == 14; }},
        {"sensor button count 5", with(afecfg::SensorSubPacket(), 0x50000, Entry::U16(0x50000, 5)),
         [] { return sensor_config.button.count == 5; }},
        {"platform drive strength 1",
         with(afecfg::PlatformSubPacket(), 0xA0001,
              Entry::Map(0xA0001,
                         {Entry::U32(0x10001, 11),
                          Entry::Map(0x91000, {Entry::U8(0x22004, 1), Entry::U8(0x22002, 1)})})),
         [] {
             return touch_platform.sResetCfg.Active.DriveStrength == 1 &&
                    touch_platform.sResetCfg.Active.Direction == 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        afe_config_reset();
        dak_hook_log_clear();
        EXPECT_EQ(Apply(c.sub), AFE_HAL_OK);
        EXPECT_EQ(dak_hook_log_count("parser: \t\tOut of bounds", 3), 1u);
        EXPECT_TRUE(c.stored());
    }

    // An entry no row knows is skipped; the entries around it apply.
    SubPacket s = afecfg::SensorSubPacket();
    s.entries.insert(s.entries.begin() + 4, Entry::U16(0x1FFFF, 7));
    afe_config_reset();
    ASSERT_EQ(Apply(s), AFE_HAL_OK);
    EXPECT_EQ(sensor_config.info.vendor_id, 1);
    EXPECT_EQ(sensor_config.info.rx_count, 14);
}

// Seven short rail elements fit the array entry's size, but the record holds
// six rails: the seventh takes no slot and the field behind keeps its value.
TEST_F(AfeConfig, ArrayOfMapsNeverFillsMoreElementsThanItsField) {
    SubPacket p = afecfg::PlatformSubPacket();
    std::vector<Entry> rails;
    for (uint8_t i = 0; i < 7; ++i)
        rails.push_back(Entry::Map(0, {Entry::U8(0x71001, i), Entry::String(0x71002, "r")}));
    for (Entry& e : p.entries) {
        if (e.id == 0x71000) e = Entry::Array(0x71000, rails);
        // The field behind the rails, set before them.
        if (e.id == 0x50010) e = Entry::U32(0x50010, 1);
    }
    ASSERT_EQ(Apply(p), AFE_HAL_OK);
    for (uint8_t i = 0; i < 6; ++i) {
        EXPECT_EQ(touch_platform.sTouchPowerCfg[i].id, i);
        EXPECT_STREQ(touch_platform.sTouchPowerCfg[i].name, "r");
    }
    EXPECT_EQ(touch_platform.bUseSpiGpioConfig, 1u);
}

TEST_F(AfeConfig, PreClassifierOverlaysEntryByEntry) {
    ApplyDemo();
    ASSERT_EQ(Apply(SubPacket(AFE_CFG_ID_PRECLASSIFIER, {Entry::U16(0x10000, 77)})), AFE_HAL_OK);
    EXPECT_EQ(preClassifier_cfg.dt.tap_delay, 77);
    EXPECT_EQ(preClassifier_cfg.dt.lift_delay, 100);
    EXPECT_EQ(preClassifier_cfg.strk.gesture_timeout, 2000);
    // The edge entries come in another order than the record's fields.
    ASSERT_EQ(
        Apply(SubPacket(AFE_CFG_ID_PRECLASSIFIER,
                        {Entry::U16(0x10006, 1), Entry::U16(0x10007, 2), Entry::U16(0x10008, 3),
                         Entry::U16(0x10009, 4), Entry::I16(0x30000, -5)})),
        AFE_HAL_OK);
    EXPECT_EQ(preClassifier_cfg.edge_supr.left, 1);
    EXPECT_EQ(preClassifier_cfg.edge_supr.top, 2);
    EXPECT_EQ(preClassifier_cfg.edge_supr.right, 3);
    EXPECT_EQ(preClassifier_cfg.edge_supr.bottom, 4);
    EXPECT_EQ(preClassifier_cfg.hb.col_count_thd, static_cast<uint16_t>(-5));
    EXPECT_EQ(preClassifier_cfg.dt.tap_delay, 77);
}

TEST_F(AfeConfig, BscanCapabilityByteDoesNotClobberItsNeighbours) {
    SubPacket t = afecfg::TscSubPacket();
    t.entries.push_back(Entry::U16(0x10010, AFE_HAL_BSCAN_ROTATION_SUPPORTED));
    t.entries.push_back(Entry::U16(0x10001, 0x1234));
    ASSERT_EQ(Apply(t), AFE_HAL_OK);
    EXPECT_EQ(tsc_config.scan.active.bscan_capability, AFE_HAL_BSCAN_ROTATION_SUPPORTED);
    EXPECT_EQ(tsc_config.scan.active.bscan_capability_hi, 0);
    EXPECT_EQ(tsc_config.scan.idle.mode, 0x1234);
    EXPECT_EQ(tsc_config.scan.active.integration_mode[1].class_cnt, 0);
    EXPECT_EQ(tsc_config.scan.active.integration_mode[0].class_[0].frame_rate, 120);
}

TEST(AfeConfigTables, RowCountsAndUniqueIds) {
    struct Table {
        const char* name;
        const toolCfgEntryDefine_type* rows;
        size_t n;
        size_t record;
    };
    const Table tables[] = {
        {"pre-classifier", preClassifier_config_entry_table, AFE_CFG_ROW_COUNT_PRECLASSIFIER,
         sizeof(preClassifer)},
        {"tsc", tsc_config_entry_table, AFE_CFG_ROW_COUNT_TSC, sizeof(tsc_t)},
        {"sensor", sensor_config_entry_table, AFE_CFG_ROW_COUNT_SENSOR, sizeof(sensor_t)},
        {"platform", platform_config_entry_table, AFE_CFG_ROW_COUNT_PLATFORM, sizeof(TouchHwCfg)},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        // The walker takes the first row with an ID: a duplicate would hide a field.
        std::set<uint32_t> ids;
        for (size_t i = 0; i < t.n; ++i) {
            EXPECT_TRUE(ids.insert(t.rows[i].ID).second) << std::hex << t.rows[i].ID;
            EXPECT_LT(t.rows[i].value_offset, t.record) << std::hex << t.rows[i].ID;
        }
        EXPECT_EQ(t.rows[0].ID, 0x0u);
        EXPECT_EQ(t.rows[1].ID, 0x1u);
        EXPECT_EQ(t.rows[0].max_value, 512);
    }
}

}  // namespace
