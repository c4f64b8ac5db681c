// Entry tables of the four AFE configuration sub-packets. Rows inside a MAP,
// or inside the elements of an array of MAPs, carry offsets relative to that
// sub-record; every ID is unique within its table.
#include <stddef.h>

#include <utility>

#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_config_tables.h"

namespace {

using Row = toolCfgEntryDefine_type;

// Entry sizes in the rows count the entry's own header as well as its payload, and an entry nested
// in a MAP or an ARRAY brings a header of its own. That is why the size sums below start with kHdr
// and add it again for each nested entry.
constexpr uint32_t kHdr = TOOL_ENTRY_HEADER_SIZE;
// MAP entries are bounded by the payload that holds them; the row's own
// maximum only needs to admit the largest sub-record a host may send.
constexpr uint32_t kMapMin = 17;
constexpr uint32_t kMapMax = 0x100000;

// The scalar helpers all funnel through here, so the shape of a value row is decided in one place,
// ToolCfgValueRow. The helpers are constexpr so that the tables can be built as constant data: a
// setter may then run during another file's static initialization and still find its rows filled
// in.
constexpr Row scalar(uint32_t id, toolCfgType_type fam, toolCfgEntryType_type et, size_t off,
                     int32_t lo, int32_t hi) {
    return ToolCfgValueRow(id, fam, et, off, lo, hi);
}

// The default upper bound is all ones, which the signed bound field holds as -1. It spans the full
// range only when the bounds of a UINT32 row are read as unsigned; compared as signed numbers, 0
// to -1 would be an empty range.
constexpr Row u32(uint32_t id, toolCfgType_type fam, size_t off, int32_t lo = 0,
                  int32_t hi = static_cast<int32_t>(0xFFFFFFFFu)) {
    return scalar(id, fam, TOOL_CFG_ENTRY_TYPE_UINT32, off, lo, hi);
}
// Without explicit bounds the row spans the whole 16-bit range. Bounds describe the expected range
// and do not keep a value out of the record: the walker stores values outside them, which is why
// tsc_set_config clamps mc.cdc and mc.fsdc after its walk.
constexpr Row u16(uint32_t id, toolCfgType_type fam, size_t off, int32_t lo = 0,
                  int32_t hi = 65535) {
    return scalar(id, fam, TOOL_CFG_ENTRY_TYPE_UINT16, off, lo, hi);
}
// The entry type follows the signedness of the stored field, not the sign of the permitted range:
// offset_split_phase_delay is bounded 0 to 63 and still needs a signed row because it is sent as
// INT16.
constexpr Row i16(uint32_t id, toolCfgType_type fam, size_t off, int32_t lo = -32768,
                  int32_t hi = 32767) {
    return scalar(id, fam, TOOL_CFG_ENTRY_TYPE_INT16, off, lo, hi);
}
constexpr Row u8(uint32_t id, toolCfgType_type fam, size_t off, int32_t lo = 0, int32_t hi = 255) {
    return scalar(id, fam, TOOL_CFG_ENTRY_TYPE_UINT8, off, lo, hi);
}
constexpr Row boolean(uint32_t id, toolCfgType_type fam, size_t off) {
    return scalar(id, fam, TOOL_CFG_ENTRY_TYPE_BOOL, off, 0, 1);
}

// An ARRAY of n scalar elements, each an entry of its own.
constexpr Row arr(uint32_t id, toolCfgType_type fam, toolCfgEntryType_type et, size_t off,
                  uint32_t n, int32_t lo, int32_t hi) {
    // Value-initialization zeroes the fields that are not assigned below, so the float bounds of
    // an integer array stay 0 until arr_f32 fills them.
    Row r{};
    r.ID = id;
    r.type = fam;
    r.entry_type = TOOL_CFG_ENTRY_TYPE_ARRAY;
    // The smallest array holds one element entry, so an array with no elements falls below the
    // row's minimum size.
    r.min_size = kHdr + (kHdr + ToolCfgValueWidth(et));
    // Each element is a full entry with its own header. Four UINT16 elements give kHdr + 4 * (kHdr
    // + 2), that is five headers and 8 bytes of values. This maximum is how the element count n
    // enters the row, so n must not exceed what the destination field holds.
    r.max_size = kHdr + n * (kHdr + ToolCfgValueWidth(et));
    r.array_type = et;
    r.value_offset = static_cast<uint32_t>(off);
    // This is the distance between elements in the record, without any header, whereas the two
    // element sizes below describe the entry as sent and include one. Scalars have a fixed width,
    // so those two are equal.
    r.element_size = ToolCfgValueWidth(et);
    r.element_min_size = kHdr + ToolCfgValueWidth(et);
    r.element_max_size = kHdr + ToolCfgValueWidth(et);
    r.min_value = lo;
    r.max_value = hi;
    return r;
}
constexpr Row arr_f32(uint32_t id, toolCfgType_type fam, size_t off, uint32_t n, float lo,
                      float hi) {
    // The integer bounds are passed as 0 and 0 because the range of a float row lives in min_float
    // and max_float, set right after. Changing the zeros would not alter the permitted range.
    Row r = arr(id, fam, TOOL_CFG_ENTRY_TYPE_FLOAT, off, n, 0, 0);
    r.min_float = lo;
    r.max_float = hi;
    return r;
}

// The row places a sub-record: value_offset is the base that the rows for the entries inside it
// are relative to. Those rows are not linked from here; they sit in the same flat table under
// their own IDs. The platform table passes exact maximum sizes, while other callers can leave the
// generous default.
constexpr Row map(uint32_t id, toolCfgType_type fam, size_t off, uint32_t max_size = kMapMax) {
    Row r{};
    r.ID = id;
    r.type = fam;
    r.entry_type = TOOL_CFG_ENTRY_TYPE_MAP;
    r.min_size = kMapMin;
    r.max_size = max_size;
    r.array_type = TOOL_CFG_ENTRY_TYPE_BLOB;
    r.value_offset = static_cast<uint32_t>(off);
    return r;
}

// An ARRAY of n MAP elements `stride` bytes apart.
constexpr Row map_arr(uint32_t id, toolCfgType_type fam, size_t off, uint32_t n, size_t stride,
                      uint32_t el_min = kMapMin, uint32_t el_max = kMapMax, uint32_t max_size = 0) {
    Row r{};
    r.ID = id;
    r.type = fam;
    r.entry_type = TOOL_CFG_ENTRY_TYPE_ARRAY;
    r.min_size = kHdr + el_min;
    // Zero means "compute it from n and el_max"; a non-zero argument replaces the result, as the
    // 590 given for sTouchPowerCfg does. The product is 32-bit: with the default el_max of
    // 0x100000, an n of 4096 would wrap to zero and leave only kHdr, so larger arrays need a
    // smaller element maximum or an explicit size.
    r.max_size = max_size != 0 ? max_size : kHdr + n * el_max;
    r.array_type = TOOL_CFG_ENTRY_TYPE_MAP;
    r.value_offset = static_cast<uint32_t>(off);
    // The stride has to be the sizeof of the element struct, padding included, because element i
    // starts at value_offset + i * element_size. A stride taken from the packed size would shift
    // every element after the first.
    r.element_size = static_cast<uint32_t>(stride);
    r.element_min_size = el_min;
    r.element_max_size = el_max;
    return r;
}

// Both limits include the entry header and come from the caller instead of being derived with
// sizeof, as the array macros do. If the destination character field changes length, the maximum
// at the call has to be changed by hand.
constexpr Row str(uint32_t id, toolCfgType_type fam, size_t off, uint32_t min_size,
                  uint32_t max_size) {
    Row r{};
    r.ID = id;
    r.type = fam;
    r.entry_type = TOOL_CFG_ENTRY_TYPE_STRING;
    r.min_size = min_size;
    r.max_size = max_size;
    r.array_type = TOOL_CFG_ENTRY_TYPE_BLOB;
    r.value_offset = static_cast<uint32_t>(off);
    return r;
}

// Family tags stored in the rows. The two version rows of each table carry V, whatever the
// sub-packet, and the other rows carry the tag of their own sub-packet. IDs repeat between tables:
// 0x20000 is scan.mc.mode for the sensor but fs.iteration for the touch controller, so an ID means
// something only together with its table.
constexpr toolCfgType_type V = TOOL_CFG_TYPE_VERSION;
constexpr toolCfgType_type P = TOOL_CFG_TYPE_PRECLASSIFIER;
constexpr toolCfgType_type T = TOOL_CFG_TYPE_TSC;
constexpr toolCfgType_type S = TOOL_CFG_TYPE_SENSOR;
constexpr toolCfgType_type L = TOOL_CFG_TYPE_PLATFORM;

}  // namespace

#define PC(f) offsetof(preClassifer, f)

// This table is flat: it has no MAP rows, so every offset counts from the start of preClassifer.
// It is also applied as an overlay, since preClassifier_set_config starts from the live record. A
// sub-packet that carries only 0x10000 changes dt.tap_delay and leaves the other fields as they
// were.
extern "C" const toolCfgEntryDefine_type preClassifier_config_entry_table[] = {
    u32(0x0, V, PC(major_version), 0, 512),
    u32(0x1, V, PC(minor_version), 0, 512),
    u16(0x50000, P, PC(mcu_ttw_error_en)),
    u16(0x10000, P, PC(dt.tap_delay)),
    u16(0x10001, P, PC(dt.lift_delay)),
    u16(0x10002, P, PC(dt.max_jitter)),
    u16(0x10003, P, PC(dt.dist_bw_tap)),
    u16(0x10004, P, PC(dt.num_of_frames)),
    u16(0x10005, P, PC(dt.disqualify_timeout)),
    u16(0x10006, P, PC(edge_supr.left)),
    u16(0x10007, P, PC(edge_supr.top)),
    u16(0x10008, P, PC(edge_supr.right)),
    u16(0x10009, P, PC(edge_supr.bottom)),
    u16(0x20000, P, PC(strk.num_of_strokes)),
    u16(0x20001, P, PC(strk.num_of_frames_in_stroke)),
    u16(0x20002, P, PC(strk.stroke_timeout)),
    u16(0x20003, P, PC(strk.stroke_x_boundary)),
    u16(0x20004, P, PC(strk.stroke_y_boundary)),
    u16(0x20005, P, PC(strk.gesture_num_of_frame)),
    u16(0x20006, P, PC(strk.gesture_x_boundary)),
    u16(0x20007, P, PC(strk.gesture_y_boundary)),
    u16(0x20008, P, PC(strk.gesture_timeout)),
    u16(0x20009, P, PC(strk.stroke_SpX_boundary)),
    u16(0x2000a, P, PC(strk.stroke_SpY_boundary)),
    i16(0x30000, P, PC(hb.col_count_thd)),
    u16(0x30001, P, PC(hb.sum_thd)),
    u16(0x30002, P, PC(hb.var_thd)),
    u16(0x30003, P, PC(hb.sum_jdg)),
    u16(0x30004, P, PC(hb.var_jdg)),
    u16(0x40000, P, PC(algo.tracking_thd)),
};

#define SN(f) offsetof(sensor_t, f)
// The element count comes from the size of the field, so resizing the field adjusts the row by
// itself. A 16-byte field sent as UINT16 gives 8 elements. The entry type must match the width of
// the field's elements: UINT8 on that same field would give 16 elements stored one byte apart.
// std::declval appears only inside sizeof, so no sensor_t is ever created.
#define SN_ARR(id, f, et, lo, hi) \
    arr(id, S, et, SN(f), sizeof(std::declval<sensor_t&>().f) / ToolCfgValueWidth(et), lo, hi)
// All float arrays of the sensor share the range -10000 to 10000. A field that needs another range
// has to call arr_f32 directly.
#define SN_F32(id, f) \
    arr_f32(id, S, SN(f), sizeof(std::declval<sensor_t&>().f) / sizeof(float), -10000.0f, 10000.0f)
// One self-capacitance electrode set of the sensor's operating point.
#define SN_ELECTRODE(set, g, o, tp, cp, a, ph, co, fi, ca, cs)                              \
    SN_ARR(g, op_mode.sc.set.gain, TOOL_CFG_ENTRY_TYPE_UINT16, 0, 15),                      \
        SN_ARR(o, op_mode.sc.set.offset, TOOL_CFG_ENTRY_TYPE_UINT16, 0, 31),                \
        SN_ARR(tp, op_mode.sc.set.tx_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, 0, 31),       \
        SN_ARR(cp, op_mode.sc.set.cor_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, 0, 127),     \
        SN_ARR(a, op_mode.sc.set.offset_amplitude, TOOL_CFG_ENTRY_TYPE_INT16, 0, 255),      \
        SN_ARR(ph, op_mode.sc.set.offset_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, -16, 31), \
        u8(co, S, SN(op_mode.sc.set.coarse), 0, 7),                                         \
        SN_ARR(fi, op_mode.sc.set.fine, TOOL_CFG_ENTRY_TYPE_UINT8, 0, 15),                  \
        SN_ARR(ca, op_mode.sc.set.calib_offset, TOOL_CFG_ENTRY_TYPE_INT16, -128, 127),      \
        u8(cs, S, SN(op_mode.sc.set.calib_offset_shift), 0, 7)

// Like the preclassifier table this one is flat, with offsets from the start of sensor_t. The rows
// follow the record and not the numbers: 0x101d1 stands between 0x10009 and 0x1000a, and 0x40018
// comes before 0x40016, so a lookup must not assume sorted IDs. sensor_set_config clears its
// staging record first, so an entry left out reads as 0 even where the row starts higher, as
// scan.mc.vcm does at 1300. Each SN_ELECTRODE expands to ten rows, which matters when the row
// count is updated.
extern "C" const toolCfgEntryDefine_type sensor_config_entry_table[] = {
    u32(0x0, V, SN(version.major), 0, 512),
    u32(0x1, V, SN(version.minor), 0, 512),
    // info
    u16(0x10000, S, SN(info.vendor_id)),
    u16(0x10001, S, SN(info.panel_id)),
    u16(0x10002, S, SN(info.display_id)),
    u16(0x10003, S, SN(info.tsc_id)),
    u16(0x10004, S, SN(info.tx_count), 0, 64),
    u16(0x10005, S, SN(info.rx_count), 0, 32),
    u16(0x10006, S, SN(info.routing)),
    SN_ARR(0x10007, info.tx_mapping, TOOL_CFG_ENTRY_TYPE_UINT8, 0, 255),
    SN_ARR(0x10008, info.rx_mapping, TOOL_CFG_ENTRY_TYPE_UINT8, 0, 255),
    u16(0x10009, S, SN(info.hsync_pulses), 0, 26),
    u16(0x101d1, S, SN(info.selfcap_tx_pulses), 0, 15),
    u16(0x1000a, S, SN(info.selfcap_rx_pulses), 0, 15),
    u16(0x1000b, S, SN(info.bscan_pulses), 0, 63),
    u16(0x1000c, S, SN(info.scan_delay), 0, 255),
    u16(0x1000e, S, SN(info.noise_scan_intg_time)),
    u16(0x1000f, S, SN(info.total_tx_count), 0, 64),
    u16(0x10010, S, SN(info.total_rx_count), 0, 32),
    SN_ARR(0x10011, info.ddic_trcrq_map, TOOL_CFG_ENTRY_TYPE_UINT8, 0, 3),
    boolean(0x10012, S, SN(info.square_wave_en)),
    // scan.mc
    u16(0x20000, S, SN(scan.mc.mode)),
    u16(0x20001, S, SN(scan.mc.cdc), 0, 255),
    u16(0x20002, S, SN(scan.mc.fsdc), 0, 4095),
    u16(0x20003, S, SN(scan.mc.vcm), 1300, 1800),
    u16(0x20004, S, SN(scan.mc.swing), 1900, 3000),
    u16(0x20005, S, SN(scan.mc.f1f2)),
    // scan.sc
    u16(0x20100, S, SN(scan.sc.mode)),
    u16(0x20101, S, SN(scan.sc.cdc), 0, 1023),
    u16(0x20102, S, SN(scan.sc.fsdc), 0, 4095),
    u16(0x20103, S, SN(scan.sc.vcm), 0, 1800),
    u16(0x20104, S, SN(scan.sc.swing), 1900, 3000),
    u8(0x20105, S, SN(scan.sc.row_mode), 0, 3),
    // op_mode.mc
    u16(0x30000, S, SN(op_mode.mc.frequency), 250, 4000),
    u16(0x30001, S, SN(op_mode.mc.cycle), 8, 64),
    u16(0x30002, S, SN(op_mode.mc.gsel), 0, 7),
    SN_ARR(0x30003, op_mode.mc.gain, TOOL_CFG_ENTRY_TYPE_UINT16, 0, 15),
    SN_ARR(0x30004, op_mode.mc.offset, TOOL_CFG_ENTRY_TYPE_UINT16, 0, 31),
    SN_ARR(0x30005, op_mode.mc.tx_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, 0, 31),
    SN_ARR(0x30006, op_mode.mc.cor_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, 0, 127),
    SN_ARR(0x30007, op_mode.mc.cor_phase_b_delays, TOOL_CFG_ENTRY_TYPE_INT16, 0, 127),
    SN_ARR(0x30008, op_mode.mc.offset_amplitude, TOOL_CFG_ENTRY_TYPE_INT16, 0, 255),
    SN_ARR(0x30009, op_mode.mc.offset_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, -16, 31),
    i16(0x3000a, S, SN(op_mode.mc.offset_split_phase_delay), 0, 63),
    SN_ARR(0x3000b, op_mode.mc.tx_group_size, TOOL_CFG_ENTRY_TYPE_UINT16, 0, 31),
    // op_mode.sc
    u16(0x30100, S, SN(op_mode.sc.frequency), 250, 4000),
    u16(0x30101, S, SN(op_mode.sc.cycle), 8, 64),
    u8(0x30113, S, SN(op_mode.sc.lna_clk_sel), 0, 3),
    u8(0x30114, S, SN(op_mode.sc.fb_res_cfg), 0, 3),
    u16(0x30102, S, SN(op_mode.sc.gsel), 0, 7),
    SN_ELECTRODE(rx, 0x30103, 0x30104, 0x30123, 0x30124, 0x30105, 0x30106, 0x30107, 0x30108,
                 0x30109, 0x3010a),
    SN_ELECTRODE(tx_a, 0x3010b, 0x3010c, 0x30125, 0x30126, 0x3010d, 0x3010e, 0x3010f, 0x30110,
                 0x30111, 0x30112),
    SN_ELECTRODE(tx_b, 0x3011b, 0x3011c, 0x30127, 0x30128, 0x3011d, 0x3011e, 0x3011f, 0x30120,
                 0x30121, 0x30122),
    // production_test
    u16(0x40000, S, SN(production_test.iteration)),
    u16(0x40001, S, SN(production_test.timeout)),
    u16(0x40002, S, SN(production_test.bin_code)),
    i16(0x40003, S, SN(production_test.drive_min_avg)),
    i16(0x40004, S, SN(production_test.drive_max_avg)),
    i16(0x40005, S, SN(production_test.drive_umax)),
    i16(0x40006, S, SN(production_test.drive_umin)),
    i16(0x40007, S, SN(production_test.sense_min_avg)),
    i16(0x40008, S, SN(production_test.sense_max_avg)),
    i16(0x40009, S, SN(production_test.sense_umax)),
    i16(0x4000a, S, SN(production_test.sense_umin)),
    i16(0x4000b, S, SN(production_test.pixel_inner_thd)),
    i16(0x4000c, S, SN(production_test.pixel_edge_thd)),
    i16(0x4000d, S, SN(production_test.pixel_min_baseline_thd)),
    i16(0x4000e, S, SN(production_test.pixel_max_baseline_thd)),
    i16(0x4000f, S, SN(production_test.pixel_baseline_delta_thd)),
    u16(0x40010, S, SN(production_test.noise_test_iteration)),
    u16(0x40011, S, SN(production_test.noise_abs_threshold)),
    SN_F32(0x40018, production_test.drive_uniformity_avg),
    SN_F32(0x40019, production_test.drive_uniformity),
    SN_F32(0x4001a, production_test.sense_uniformity_avg),
    SN_F32(0x4001b, production_test.sense_uniformity),
    SN_F32(0x40016, production_test.pixel_avg_image),
    SN_ARR(0x40017, production_test.pixel_variation, TOOL_CFG_ENTRY_TYPE_INT16, -32768, 32767),
    // button
    u16(0x50000, S, SN(button.count), 0, 4),
    boolean(0x50001, S, SN(button.self_cap_based)),
    u16(0x50002, S, SN(button.tx_count_of_data), 0, 1),
    SN_ARR(0x50003, button.tx_mapping, TOOL_CFG_ENTRY_TYPE_UINT8, 0, 255),
    SN_ARR(0x50004, button.rx_mapping, TOOL_CFG_ENTRY_TYPE_UINT8, 0, 255),
    boolean(0x50005, S, SN(button.dedicated_rx)),
    boolean(0x50006, S, SN(button.dedicated_tx)),
    // semi_incell
    boolean(0x50007, S, SN(semi_incell.enabled)),
    u8(0x50008, S, SN(semi_incell.scan_type), 0, 2),
    u16(0x50009, S, SN(semi_incell.vblank_delay)),
    u16(0x5000a, S, SN(semi_incell.hsync_cnt)),
    u8(0x5000b, S, SN(semi_incell.disp_refresh_rate)),
    // err_config
    boolean(0x5000c, S, SN(err_config.afe_watchdog_timeout_enable)),
    u32(0x5000d, S, SN(err_config.afe_err_recovery_mask), 0, 32767),
    // post_proc
    SN_ARR(0x40038, post_proc.ignore_panel_matrix, TOOL_CFG_ENTRY_TYPE_UINT8, 0, 1),
    boolean(0x40037, S, SN(post_proc.ignore_matrix_enable)),
    SN_ARR(0x40028, post_proc.ignore_panel_matrix_os_test, TOOL_CFG_ENTRY_TYPE_UINT8, 0, 1),
    boolean(0x40027, S, SN(post_proc.ignore_matrix_os_test_enable)),
    // production_test, 0D parts
    SN_F32(0x40060, production_test.drive_uniformity_avg_0D),
    SN_F32(0x40061, production_test.drive_uniformity_0D),
    SN_F32(0x40062, production_test.sense_uniformity_avg_0D),
    SN_F32(0x40063, production_test.sense_uniformity_0D),
    SN_F32(0x4005e, production_test.pixel_avg_image_0D),
    SN_F32(0x4005f, production_test.pixel_variation_0D),
};

// TS offsets count from tsc_t and suit top-level entries only. The three macros after it count
// from the start of one array element, so using TS for a field inside integration_mode, class_ or
// op_modes would add the position of the array twice.
#define TS(f) offsetof(tsc_t, f)
#define IM(f) offsetof(integration_mode_s, f)
#define OC(f) offsetof(operating_class, f)
#define OM(f) offsetof(tsc_op_mode_s, f)
// The counterpart of SN_ARR for one element of op_modes: the offset is relative to tsc_op_mode_s,
// and the same rule about matching entry type and field width holds.
#define OM_ARR(id, f, et, lo, hi) \
    arr(id, T, et, OM(f), sizeof(std::declval<tsc_op_mode_s&>().f) / ToolCfgValueWidth(et), lo, hi)
// Expands to two rows, one for each threshold of the pair, so every use counts twice towards
// AFE_CFG_ROW_COUNT_TSC. Both are signed with the full 16-bit range.
#define OM_THD(p, n, f) i16(p, T, OM(f.pthd)), i16(n, T, OM(f.nthd))
// One self-capacitance electrode set of an operating point.
#define OM_ELECTRODE(set, g, o, tp, cp, a, ph, co, fi, ca, cs)                      \
    OM_ARR(g, sc.set.gain, TOOL_CFG_ENTRY_TYPE_UINT16, 0, 15),                      \
        OM_ARR(o, sc.set.offset, TOOL_CFG_ENTRY_TYPE_UINT16, 0, 31),                \
        OM_ARR(tp, sc.set.tx_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, 0, 31),       \
        OM_ARR(cp, sc.set.cor_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, 0, 127),     \
        OM_ARR(a, sc.set.offset_amplitude, TOOL_CFG_ENTRY_TYPE_INT16, 0, 255),      \
        OM_ARR(ph, sc.set.offset_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, -16, 31), \
        u8(co, T, OM(sc.set.coarse), 0, 7),                                         \
        OM_ARR(fi, sc.set.fine, TOOL_CFG_ENTRY_TYPE_UINT8, 0, 15),                  \
        OM_ARR(ca, sc.set.calib_offset, TOOL_CFG_ENTRY_TYPE_INT16, -128, 127),      \
        u8(cs, T, OM(sc.set.calib_offset_shift), 0, 7)

extern "C" const toolCfgEntryDefine_type tsc_config_entry_table[] = {
    u32(0x0, V, TS(version.major), 0, 512),
    u32(0x1, V, TS(version.minor), 0, 512),
    u16(0x10000, T, TS(scan.active.mode)),
    // A 16-bit entry into the one-byte field; the byte behind it is padding.
    u16(0x10010, T, TS(scan.active.bscan_capability), 0, 2),
    u16(0x10001, T, TS(scan.idle.mode)),
    u16(0x10002, T, TS(scan.gesture_active.mode)),
    u16(0x10003, T, TS(scan.gesture_idle.mode)),
    u16(0x10004, T, TS(idle_ttw_debug_mask)),
    map_arr(0x11000, T, TS(scan.active.integration_mode), TSC_MAX_NOISE_MODES,
            sizeof(integration_mode_s)),
    u16(0x11001, T, IM(class_cnt), 0, 1),
    map_arr(0x11002, T, IM(class_), TSC_MAX_OP_CLASSES, sizeof(operating_class)),
    // The bound is meant to cover every 16-bit value.
    u16(0x11003, T, OC(max_integration_time_us)),
    u16(0x11004, T, OC(frame_rate)),
    u16(0x11005, T, OC(idle_to_active_frame_rate)),
    boolean(0x11006, T, OC(idle_disabled)),
    u16(0x10005, T, TS(scan.idle.frame_rate)),
    u16(0x10006, T, TS(scan.gesture_active.frame_rate)),
    u16(0x10007, T, TS(scan.gesture_idle.frame_rate)),
    u16(0x10008, T, TS(scan.selfcp_rx_idle_scan_pulses)),
    u16(0x10009, T, TS(scan.mutcp_idle_scan_pulses)),
    u16(0x1000a, T, TS(scan.active_scan_start_delay_time)),
    // fs
    u16(0x20000, T, TS(fs.iteration)),
    u16(0x20001, T, TS(fs.cdc), 0, 255),
    u32(0x20002, T, TS(fs.mode)),
    // mc
    u16(0x30100, T, TS(mc.mode)),
    u16(0x30101, T, TS(mc.cdc), 0, 255),
    u16(0x30102, T, TS(mc.fsdc), 0, 4095),
    u16(0x30103, T, TS(mc.vcm), 1300, 1800),
    u16(0x30104, T, TS(mc.swing), 1900, 3000),
    u16(0x30105, T, TS(mc.f1f2)),
    u16(0x30200, T, TS(mc.active.bpriod), 100, 5000),
    u16(0x30201, T, TS(mc.active.bshift), 0, 7),
    u16(0x30203, T, TS(mc.idle.bpriod), 100, 5000),
    u16(0x30204, T, TS(mc.idle.bshift), 0, 7),
    u16(0x30205, T, TS(mc.idle.thd_det)),
    u16(0x30206, T, TS(mc.gesture_active.bpriod), 100, 5000),
    u16(0x30207, T, TS(mc.gesture_active.bshift), 0, 7),
    u16(0x30208, T, TS(mc.gesture_idle.bpriod), 100, 5000),
    u16(0x30209, T, TS(mc.gesture_idle.bshift), 0, 7),
    u16(0x3020a, T, TS(mc.gesture_idle.thd_det)),
    u16(0x30106, T, TS(mc.pts.count), 0, 10),
    u16(0x30107, T, TS(mc.pts.split_count), 0, 7),
    u16(0x3020b, T, TS(mc.pts.cfg.bpriod), 100, 5000),
    u16(0x3020c, T, TS(mc.pts.cfg.bshift), 0, 7),
    u16(0x3020d, T, TS(mc.pts.cfg.thd_det)),
    // sc
    u16(0x40100, T, TS(sc.mode)),
    u16(0x40101, T, TS(sc.cdc), 0, 1023),
    u16(0x40102, T, TS(sc.fsdc), 0, 4095),
    u16(0x40103, T, TS(sc.vcm), 1300, 1800),
    u16(0x40104, T, TS(sc.swing), 1900, 3000),
    u8(0x40105, T, TS(sc.row_mode)),
    u16(0x40200, T, TS(sc.active.bpriod), 100, 5000),
    u16(0x40201, T, TS(sc.active.bshift), 0, 7),
    u16(0x40202, T, TS(sc.idle.bpriod), 100, 5000),
    u16(0x40203, T, TS(sc.idle.bshift), 0, 7),
    u16(0x40204, T, TS(sc.idle.thd_det)),
    u16(0x40205, T, TS(sc.gesture_active.bpriod), 100, 5000),
    u16(0x40206, T, TS(sc.gesture_active.bshift), 0, 7),
    u16(0x40207, T, TS(sc.gesture_idle.bpriod), 100, 5000),
    u16(0x40208, T, TS(sc.gesture_idle.bshift), 0, 7),
    u16(0x40209, T, TS(sc.gesture_idle.thd_det)),
    // op_modes[]
    map_arr(0x100, T, TS(op_modes), TSC_MAX_OP_MODES, sizeof(tsc_op_mode_s)),
    u16(0x31000, T, OM(integration_mode), 0, 1),
    u16(0x30108, T, OM(mc.frequency), 250, 4000),
    u16(0x30109, T, OM(mc.cycle), 8, 64),
    u16(0x30300, T, OM(mc.gsel), 0, 7),
    OM_ARR(0x30400, mc.gain, TOOL_CFG_ENTRY_TYPE_UINT16, 0, 15),
    OM_ARR(0x30401, mc.offset, TOOL_CFG_ENTRY_TYPE_UINT16, 0, 31),
    OM_ARR(0x30500, mc.tx_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, 0, 31),
    OM_ARR(0x30501, mc.cor_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, 0, 127),
    OM_ARR(0x30502, mc.cor_phase_b_delays, TOOL_CFG_ENTRY_TYPE_INT16, 0, 127),
    OM_ARR(0x30600, mc.offset_amplitude, TOOL_CFG_ENTRY_TYPE_INT16, 0, 255),
    OM_ARR(0x30601, mc.offset_phase_delays, TOOL_CFG_ENTRY_TYPE_INT16, -16, 31),
    i16(0x30602, T, OM(mc.offset_split_phase_delay), 0, 63),
    OM_THD(0x30701, 0x30702, mc.idle),
    OM_THD(0x30703, 0x30704, mc.gesture),
    OM_THD(0x30705, 0x30706, mc.pts),
    OM_THD(0x30707, 0x30708, mc.button),
    OM_THD(0x30709, 0x3070a, mc.button_pts),
    OM_THD(0x3070b, 0x3070c, mc.button_scc),
    u16(0x40106, T, OM(sc.frequency), 250, 4000),
    u16(0x40107, T, OM(sc.cycle), 8, 64),
    u16(0x40300, T, OM(sc.gsel), 0, 7),
    OM_ELECTRODE(rx, 0x40400, 0x40401, 0x40405, 0x40406, 0x40500, 0x40501, 0x40800, 0x40801,
                 0x40802, 0x40803),
    u8(0x40108, T, OM(sc.rx.lna_clk_sel), 0, 3),
    u8(0x40109, T, OM(sc.rx.fb_res_cfg)),
    OM_ELECTRODE(tx_a, 0x40402, 0x40403, 0x40407, 0x40408, 0x40502, 0x40503, 0x40804, 0x40805,
                 0x40806, 0x40807),
    OM_ELECTRODE(tx_b, 0x4086c, 0x4086d, 0x4086e, 0x4086f, 0x40870, 0x40871, 0x40872, 0x40873,
                 0x40874, 0x40875),
    OM_THD(0x40700, 0x40701, sc.idle),
    OM_THD(0x40702, 0x40703, sc.gesture),
    OM_THD(0x40704, 0x40705, sc.button_rx),
    OM_THD(0x40706, 0x40707, sc.button_tx),
};

// Three bases for three depths of nesting: HW counts from the whole platform record, GP from one
// pin group and PN from one pin set-up inside a group. The DriveStrength of a suspended pin thus
// resolves as the group's HW offset plus GP(Suspend) plus PN(DriveStrength).
#define HW(f) offsetof(TouchHwCfg, f)
#define GP(f) offsetof(TouchGpioCfg, f)
#define PN(f) offsetof(TouchPinCtrl, f)

namespace {
// Sizes of the platform's maps: a pin set-up holds four u8 entries, a pin
// group its number and two set-ups, a bit-bang line two u8 entries.
constexpr uint32_t kPinMapMax = kHdr + 4 * (kHdr + 1);
// The sum expands to 12 * kHdr + 12: one header for each of the twelve entries of a group, 4 bytes
// for GpioNum and 8 for the one-byte fields of the two set-ups. An entry added to a group or a
// set-up must be added here or in kPinMapMax, or a fully populated group would exceed its row's
// maximum.
constexpr uint32_t kGroupMapMax = kHdr + (kHdr + 4) + 2 * kPinMapMax;
constexpr uint32_t kBitBangLineMax = kHdr + 2 * (kHdr + 1);
// Four lines, one each for MOSI, MISO, CS and CLK, inside one outer map. This gives 13 * kHdr + 8,
// with a single byte for each enable and value.
constexpr uint32_t kBitBangMapMax = kHdr + 4 * kBitBangLineMax;
}  // namespace

// One pin set-up (Active or Suspend) with its four fields.
#define HW_PINS(map_id, field_base, f)                                                         \
    map(map_id, L, GP(f), kPinMapMax), u8((field_base) + 1, L, PN(Function), 0, 15),           \
        u8((field_base) + 2, L, PN(Direction), 0, 1), u8((field_base) + 3, L, PN(Pull), 0, 3), \
        u8((field_base) + 4, L, PN(DriveStrength), 2, 16)
// Pin group g: its map, GPIO number, Active and Suspend set-ups.
#define HW_GROUP(g, f)                                                              \
    map(0xA0000 + (g), L, HW(f), kGroupMapMax), u32(0x10000 + (g), L, GP(GpioNum)), \
        HW_PINS(0x90000 + (g)*0x1000, 0x20000 + ((g) + 1) * 0x1000, Active),        \
        HW_PINS(0x90001 + (g)*0x1000, 0x30000 + ((g) + 1) * 0x1000, Suspend)
// The IDs are computed from the line number p. For p = 0 the map is 0x96000 and the fields are
// 0x27001 and 0x27002; for p = 3 they are 0x96003, 0x57001 and 0x57002. The map offset is relative
// to SpiBitBang because these lines sit inside map 0xA0006, and the two field offsets are relative
// to one BitBangCfg.
#define HW_BITBANG(p, f)                                                         \
    map(0x96000 + (p), L, offsetof(SpiBitBang, f), kBitBangLineMax),             \
        u8(0x7001 + ((p) + 2) * 0x10000, L, offsetof(BitBangCfg, enable), 0, 1), \
        u8(0x7002 + ((p) + 2) * 0x10000, L, offsetof(BitBangCfg, value), 0, 1)

// HW_GROUP yields twelve rows with computed IDs. Group 2 gets map 0xA0002, GPIO number 0x10002,
// Active map 0x92000 with fields 0x23001 to 0x23004, and Suspend map 0x92001 with fields 0x33001
// to 0x33004. Group numbers must stay within 0 to 5: a group 6 would produce 0xA0006, 0x96000 and
// 0x27001, which the bit-bang rows already use. For sTouchPowerCfg, the element limits 26 and 89
// are each 17 above the name's limits 9 and 72, so a new name length has to move both.
extern "C" const toolCfgEntryDefine_type platform_config_entry_table[] = {
    u32(0x0, V, HW(VersionMajor), 0, 512),
    u32(0x1, V, HW(VersionMinor), 0, 512),
    HW_GROUP(0, sIrqCfg),
    HW_GROUP(1, sResetCfg),
    HW_GROUP(2, sTouchSpiCfg.sSpiMosiCfg),
    HW_GROUP(3, sTouchSpiCfg.sSpiMisoCfg),
    HW_GROUP(4, sTouchSpiCfg.sSpiCsCfg),
    HW_GROUP(5, sTouchSpiCfg.sSpiClkCfg),
    u32(0x40000, L, HW(IrqTrigger)),
    u32(0x50000, L, HW(sTouchSpiCfg.eClockMode)),
    u32(0x50001, L, HW(sTouchSpiCfg.eClockPolarity)),
    u32(0x50002, L, HW(sTouchSpiCfg.eShiftMode)),
    u32(0x50003, L, HW(sTouchSpiCfg.u32DeassertionTime)),
    u32(0x50004, L, HW(sTouchSpiCfg.u32MinSlaveFrequencyHz)),
    u32(0x50005, L, HW(sTouchSpiCfg.u32MaxSlaveFrequencyHz)),
    u32(0x50006, L, HW(sTouchSpiCfg.eCSPolarity)),
    u32(0x50007, L, HW(sTouchSpiCfg.eCSMode)),
    u32(0x50008, L, HW(sTouchSpiCfg.nSlaveNumber)),
    u32(0x50009, L, HW(sTouchSpiCfg.eCoreMode)),
    u32(0x5000A, L, HW(sTouchSpiCfg.nNumBits)),
    u32(0x5000B, L, HW(sTouchSpiCfg.eTransferMode)),
    u32(0x5000C, L, HW(sTouchSpiCfg.eLoopbackMode)),
    u32(0x5000D, L, HW(sTouchSpiCfg.eInputPacking)),
    u32(0x5000E, L, HW(sTouchSpiCfg.eOutputUnpacking)),
    u32(0x5000F, L, HW(sTouchSpiCfg.slaveTimeoutUs)),
    u32(0x50010, L, HW(bUseSpiGpioConfig)),
    u32(0x60000, L, HW(sTouchSpiCfg.SpiDevice)),
    map_arr(0x71000, L, HW(sTouchPowerCfg), 6, sizeof(TouchPowerCfg), 26, 89, 590),
    u8(0x71001, L, offsetof(TouchPowerCfg, id), 0, 5),
    str(0x71002, L, offsetof(TouchPowerCfg, name), 9, 72),
    map(0xA0006, L, HW(sSpiSuspendBitBang), kBitBangMapMax),
    HW_BITBANG(0, SpiMosiBitBang),
    HW_BITBANG(1, SpiMisoBitBang),
    HW_BITBANG(2, SpiCsBitBang),
    HW_BITBANG(3, SpiClkBitBang),
};

// Adding or removing a row requires the matching AFE_CFG_ROW_COUNT constant to change too. The
// setters are compiled apart from these definitions and take the number of rows from the bound in
// the header, so the two must agree: a larger bound would walk past the table and a smaller one
// would hide its last rows. Macros that expand to several rows count in full.
static_assert(sizeof(preClassifier_config_entry_table) / sizeof(Row) ==
              AFE_CFG_ROW_COUNT_PRECLASSIFIER);
static_assert(sizeof(sensor_config_entry_table) / sizeof(Row) == AFE_CFG_ROW_COUNT_SENSOR);
static_assert(sizeof(tsc_config_entry_table) / sizeof(Row) == AFE_CFG_ROW_COUNT_TSC);
static_assert(sizeof(platform_config_entry_table) / sizeof(Row) == AFE_CFG_ROW_COUNT_PLATFORM);
