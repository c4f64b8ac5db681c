// Configuration half of the chip module the ZRK20S and ZRK21S share: the
// checks of the sensor configuration, the channel sets and their channel
// words, the in-use layout of each scan mode with its channel maps and
// ignore matrices, and the rebuild of the RAM images.
#define TOUCH_LOG_TAG "[HAL] : "

#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk20h_deinterleave.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"

// Turns the panel description in sensor_config and tsc_config into the channel counts, frame
// sizes, index maps and RAM images that scans and decoding use. zrk_com_initialize_config checks
// the configuration, builds the total, display and button channel sets, and ends by applying the
// normal scan mode through zrk_com_update_inuse_param. That call can be repeated for another mode:
// it fixes the sizes first, then marks the combined line maps, derives compacted indexes from
// them, and rebuilds the RAM images, decode maps and ignore matrices, later steps reading what
// earlier ones left. Results live in the shared chip descriptor and in common_param, whose chip
// limits must be filled in beforehand.
sZrkCommonParam common_param;

namespace {

constexpr uint8_t kTraceFile = 16;
constexpr u8 kNoLine = SENSOR_NO_CHANNEL;
constexpr u16 kUnused = ZRK_MAP_UNUSED;
// Scratch maps of this size are indexed directly by line number, so it has to stay above the
// highest line a chip can have.
constexpr size_t kLocalMapBytes = 128;
// The routing word carries two settings: 0x800F, for example, gives split_route true and a
// split_count of 15.
constexpr u16 kSplitRouteBit = 0x8000;
constexpr u16 kSplitCountMask = 0x00FF;
// Compared for equality with ttw_support_mode; another value there selects the partial scan for
// TTW.
constexpr u16 kTtwSelfCapSupport = 8;
constexpr u16 kLogPerFrameGesture = 0x2000;
constexpr u16 kPerFrameGestureWords = 2;
// Self-capacitance scans per frame that the frame's rows have room for.
constexpr u16 kSelfCapPulsesMax = 15;
// Array lengths in words, used to cap the clearing in zrk_com_update_inuse_ram when the chip's own
// size is larger.
constexpr size_t kPolarityRamWords = sizeof(MUT_POL_RAM) / sizeof(MUT_POL_RAM[0]);
constexpr size_t kInverseMatrixWords = sizeof(inverse_matrix) / sizeof(inverse_matrix[0]);

// The limits are read from common_param at each call, so the model constants have to be in place
// before a configuration is checked; with zeros there, initialization is refused.
u16 tx_max() {
    return static_cast<u16>(common_param.tsc_tx_max);
}
u16 rx_max() {
    return static_cast<u16>(common_param.tsc_rx_max);
}

// Combined-map lengths, bounded by the descriptor's arrays.
u16 rx_lines() {
    const u16 n = chip->limits.rx_max_count;
    return n < SENSOR_MAX_RX ? n : SENSOR_MAX_RX;
}
u16 tx_lines() {
    const u16 n = chip->limits.tx_max_count;
    return n < SENSOR_MAX_TX ? n : SENSOR_MAX_TX;
}

// Returns -1 itself so that a check can log, trace and leave in one statement.
int fail(const char* text) {
    TLOG(TOUCH_LOG_ERR, "%s", text);
    KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    return -1;
}

u16 empty_slots_before(const u16* m, unsigned n) {
    u16 count = 0;
    for (unsigned i = 0; i < n; ++i)
        if (m[i] == kUnused) ++count;
    return count;
}

// Compacted index of the first line that carries the class bit. The unused marker is tested before
// the class so that its own bits are not read as a class. When no line has the class, the scan
// runs to max and the result is the number of used lines, one past the last index.
u8 start_index(const u16* m, u8 max, u16 cls) {
    if (max == 0) return 0;
    unsigned i = 0;
    while (i < max && (m[i] == kUnused || (m[i] & cls) == 0)) ++i;
    if (i == 0) return 0;
    return static_cast<u8>(i - empty_slots_before(m, i));
}

// Combined-map entries: the class bit OR-ed in, a 2D line with its panel
// row or column, a button line with its own line number.
void mark_lines(u16* m, const u8* map, unsigned lines, u16 cls) {
    for (unsigned i = 0; i < lines; ++i) {
        const u8 v = map[i];
        // An unused entry is replaced rather than OR-ed, since the marker's bits would otherwise
        // remain in the result.
        if (v < kNoLine) m[i] = static_cast<u16>((m[i] == kUnused ? cls : (m[i] | cls)) | v);
    }
}

// Runs after mark_lines. A line shared with the panel keeps its row or column and only gains the
// button class, while a line used by a button alone stores its own number. Lines at or above the
// limit are skipped, which also drops slots without a line.
void mark_buttons(u16* m, const u8* button_lines, unsigned count, unsigned lines) {
    for (unsigned j = 0; j < count && j < SENSOR_MAX_BUTTONS; ++j) {
        const u8 b = button_lines[j];
        if (b >= lines) continue;
        m[b] = m[b] == kUnused ? static_cast<u16>(E_0D_CH | b) : static_cast<u16>(m[b] | E_0D_CH);
    }
}

// Looks at the parsed sizes of the current mode, so the layout must be set before the combined
// transmit map is built. In a tuning scan these sizes are all zero, which is why callers test for
// that mode separately.
bool any_button_parsed() {
    const zrk_sensor_data_size& p = chip->config.inuseparsedframe;
    return p.button_primarycap_data != 0 || p.button_bscan_data != 0 ||
           p.button_scap_rx_data != 0 || p.button_scap_tx_data != 0;
}

// Button lines are bytes without bounds in the configuration; every use
// indexes a table with them.
int check_button_mapping() {
    const sensor_button_s& b = sensor_config.button;
    if (b.count > static_cast<u16>(common_param.tsc_max_button_cnt) || b.count > SENSOR_MAX_BUTTONS)
        return fail("invalid sensor scan configuration!");
    // Goes through all slots, not just the first b.count, because zrk_com_initialize_config later
    // counts and indexes with all of them.
    for (unsigned j = 0; j < SENSOR_MAX_BUTTONS; ++j) {
        if ((b.tx_mapping[j] != kNoLine && b.tx_mapping[j] >= tx_max()) ||
            (b.rx_mapping[j] != kNoLine && b.rx_mapping[j] >= rx_max()))
            return fail("Invalid Channel Mapping!");
    }
    return 0;
}

// Makes one channel set current. The enable words go both to inusecfg and to the mirrors in
// common_param, when those exist, and the two copies must stay equal. At most two groups are
// copied, whatever the limits say.
void copy_channel_set(const zrk_sensor_config& from) {
    zrk_sensor_config& in = chip->config.inusecfg;
    in.tx_count = from.tx_count;
    in.rx_count = from.rx_count;
    for (unsigned g = 0; g < chip->limits.xcfg_group_count && g < 2; ++g) {
        in.xcfg[g] = from.xcfg[g];
        if (common_param.xcfg != nullptr) common_param.xcfg[g] = from.xcfg[g];
    }
    for (unsigned g = 0; g < chip->limits.ycfg_group_count && g < 2; ++g) {
        in.ycfg[g] = from.ycfg[g];
        if (common_param.ycfg != nullptr) common_param.ycfg[g] = from.ycfg[g];
    }
}

void standard_raw_sizes() {
    auto& c = chip->config;
    const sensor_info_s& info = sensor_config.info;
    const u16 tu = c.inusecfg.tx_count;
    const u16 ru = c.inusecfg.rx_count;
    zrk_sensor_data_size r{};
    // With 30 drive and 22 sense lines this is 660 words; two background pulses add 44, so
    // frame_data starts at 704.
    r.primarycap_data = static_cast<u16>(tu * ru);
    r.bscan_data = static_cast<u16>(info.bscan_pulses * ru);
    r.scap_rx_data = static_cast<u16>(info.selfcap_rx_pulses * ru);
    r.scap_tx_data = static_cast<u16>(info.selfcap_tx_pulses * tu);
    r.frame_data = static_cast<u16>(r.primarycap_data + r.bscan_data);
    // Self-capacitance blocks sit at fixed offsets, so frame_data is replaced, not added to, and
    // includes any gap in front of them. The row block is tested last and decides the length when
    // both are present.
    if (r.scap_rx_data != 0)
        r.frame_data = static_cast<u16>(c.rawframe_selfcap_col_offset + r.scap_rx_data);
    if (r.scap_tx_data != 0)
        r.frame_data = static_cast<u16>(c.rawframe_selfcap_row_offset + tx_max());
    c.inuserawframe = r;
}

// The parsed frame separates panel and buttons, unlike the raw one, where dedicated button lines
// are part of the total counts. Without buttons, or with with_buttons false, the button sizes stay
// zero, and any_button_parsed relies on that.
void parsed_2d_sizes(bool with_buttons) {
    auto& c = chip->config;
    const sensor_info_s& info = sensor_config.info;
    const u16 t2 = c.display2d.tx_count;
    const u16 r2 = c.display2d.rx_count;
    const u16 nr = c.button.rx_count;
    const u16 nt = c.button.tx_count;
    zrk_sensor_data_size p{};
    p.primarycap_data = static_cast<u16>(t2 * r2);
    p.bscan_data = static_cast<u16>(r2 * info.bscan_pulses);
    p.scap_rx_data = static_cast<u16>(r2 * info.selfcap_rx_pulses);
    p.scap_tx_data = static_cast<u16>(t2 * info.selfcap_tx_pulses);
    if (with_buttons && nr != 0) {
        p.button_primarycap_data = static_cast<u16>(sensor_config.button.tx_count_of_data * nr);
        p.button_bscan_data = static_cast<u16>(nr * info.bscan_pulses);
        p.button_scap_rx_data = static_cast<u16>(nr * info.selfcap_rx_pulses);
        p.button_scap_tx_data = static_cast<u16>(nt * info.selfcap_tx_pulses);
    }
    c.inuseparsedframe = p;
}

// Region of the partial scan within the raw frame. A split count of 0 still means one row: 4
// partial lines give 4 words unsplit and 44 with a split count of 11.
void partial_idle_region() {
    auto& c = chip->config;
    const u16 rows = common_param.split_count != 0 ? common_param.split_count : 1;
    c.inuseidlettwframe.offset = c.rawframe_partialcap_offset;
    c.inuseidlettwframe.size = static_cast<u16>(common_param.partial_count * rows);
    // The baseline size counts from the start of the frame, so it includes everything before the
    // region.
    c.inuseidlettwbaselinesize =
        static_cast<u16>(c.inuseidlettwframe.offset + c.inuseidlettwframe.size);
}

// Holds k rows of receive data, but the baseline reaches over one row only: with 22 receivers and
// k = 3, the size is 66 words and the baseline ends 22 words after the offset.
void selfcap_idle_region(u16 k) {
    auto& c = chip->config;
    c.inuseidlettwframe.offset = c.rawframe_selfcap_col_offset;
    c.inuseidlettwframe.size = static_cast<u16>(chip->limits.rx_max_count * k);
    c.inuseidlettwbaselinesize =
        static_cast<u16>(c.inuseidlettwframe.offset + chip->limits.rx_max_count);
}

// Noise layouts: the mutual block alone, raw and parsed.
void mutual_only(u16 raw_words, u16 parsed_words) {
    auto& c = chip->config;
    c.inuserawframe = zrk_sensor_data_size{};
    c.inuserawframe.primarycap_data = raw_words;
    c.inuserawframe.frame_data = raw_words;
    c.inuseparsedframe = zrk_sensor_data_size{};
    c.inuseparsedframe.primarycap_data = parsed_words;
}

// Sizes and idle region of one scan mode; false for a mode without a layout.
bool layout_for_mode(u16 scan_mode) {
    auto& c = chip->config;
    switch (scan_mode) {
        case ZRK_IDLE_BASELINE:
        case ZRK_NORMAL_SCAN:
        case ZRK_PRD_TEST_SCAN:
            // The channel set comes first, because the raw sizes are computed from inusecfg.
            copy_channel_set(c.total);
            standard_raw_sizes();
            parsed_2d_sizes(true);
            // More than one idle row is used only with manual thresholding, the same condition
            // under which zrk_com_initialize_config limits the idle pulse count.
            if ((common_param.idle_mode & SELF_CAP_COL) != 0)
                selfcap_idle_region((common_param.idle_mode & MANUAL_THRESHOLDING) != 0
                                        ? tsc_config.scan.selfcp_rx_idle_scan_pulses
                                        : 1);
            else
                partial_idle_region();
            return true;
        case ZRK_TTW_BASELINE:
        case ZRK_TTW_SCAN:
            // TTW scans the panel lines only, so the button sizes are left at zero as well.
            copy_channel_set(c.display2d);
            standard_raw_sizes();
            parsed_2d_sizes(false);
            if (c.ttw_support_mode == kTtwSelfCapSupport)
                selfcap_idle_region(1);
            else
                partial_idle_region();
            // The gesture words go directly behind the idle data: the offset takes the baseline
            // size before that size grows by the two words. Swapping the two statements would put
            // the offset past them.
            if ((common_param.idle_ttw_log_mask & kLogPerFrameGesture) != 0) {
                c.perframegesturedataoffset = c.inuseidlettwbaselinesize;
                c.inuseidlettwbaselinesize =
                    static_cast<u16>(c.inuseidlettwbaselinesize + kPerFrameGestureWords);
            }
            return true;
        case ZRK_NOISE_SCAN: {
            copy_channel_set(c.total);
            mutual_only(static_cast<u16>(c.inusecfg.tx_count * c.inusecfg.rx_count),
                        static_cast<u16>(c.display2d.tx_count * c.display2d.rx_count));
            // Only the mutual button block is added back here, since mutual_only has just cleared
            // the whole parsed frame.
            if (c.button.rx_count != 0)
                c.inuseparsedframe.button_primarycap_data =
                    static_cast<u16>(sensor_config.button.tx_count_of_data * c.button.rx_count);
            return true;
        }
        case ZRK_TUNING_SCAN:
            copy_channel_set(c.total);
            standard_raw_sizes();
            // Tuning keeps the raw arrangement, in which button lines are ordinary rows and
            // columns, so no separate button blocks are described.
            c.inuseparsedframe = c.inuserawframe;
            c.inuseparsedframe.button_primarycap_data = 0;
            c.inuseparsedframe.button_bscan_data = 0;
            c.inuseparsedframe.button_scap_rx_data = 0;
            c.inuseparsedframe.button_scap_tx_data = 0;
            c.inuseparsedframe.frame_data = 0;
            return true;
        case ZRK_TUNING_NOISE_SCAN: {
            copy_channel_set(c.display2d);
            const u16 words = static_cast<u16>(c.display2d.tx_count * c.display2d.rx_count);
            mutual_only(words, words);
            return true;
        }
        default:
            // An unlisted mode changes nothing here; channel set and sizes stay those of the mode
            // before.
            return false;
    }
}

// Channel maps of the decode, the production test and the tuning.
void build_decode_maps(u16 scan_mode, u8 i2r, u8 i2t, u8 i0r, u8 i0t) {
    auto& c = chip->config;
    const sensor_button_s& b = sensor_config.button;
    memset(c.rx_mapping, kNoLine, sizeof(c.rx_mapping));
    memset(c.tx_mapping, kNoLine, sizeof(c.tx_mapping));
    memset(c.tx_mapping_self_2D_row, kNoLine, sizeof(c.tx_mapping_self_2D_row));
    if (scan_mode == ZRK_TUNING_SCAN) {
        if (b.dedicated_rx == 1)
            for (unsigned j = 0; j < c.button.rx_count && j < SENSOR_MAX_BUTTONS; ++j)
                if (i0r + j < SENSOR_MAX_RX) c.rx_mapping[i0r + j] = c.button_rx_index[j];
        if (b.dedicated_tx == 1) {
            for (unsigned j = 0; j < c.button.tx_count && j < SENSOR_MAX_BUTTONS; ++j) {
                if (i0t + j >= SENSOR_MAX_TX) break;
                c.tx_mapping[i0t + j] = c.button_tx_index[j];
                // This map holds the physical transmit line, whereas tx_mapping beside it holds
                // the compacted index.
                if (b.tx_mapping[j] != kNoLine) c.tx_mapping_self_2D_row[i0t + j] = b.tx_mapping[j];
            }
        }
    }
    for (unsigned i = 0; i < c.display2d.rx_count && i2r + i < SENSOR_MAX_RX; ++i)
        c.rx_mapping[i2r + i] = static_cast<u8>(i2r + i);
    unsigned used = 0;
    for (unsigned i = 0; i < tx_max(); ++i) {
        const u8 t = sensor_config.info.tx_mapping[i];
        if (t == kNoLine) continue;
        if (i2t + t < SENSOR_MAX_TX) {
            c.tx_mapping[i2t + t] = static_cast<u8>(i2t + used);
            c.tx_mapping_self_2D_row[i2t + t] = static_cast<u8>(i);
        }
        // Counted even when the row was out of bounds above, since the line still takes up a place
        // in the compacted order.
        ++used;
    }
    memset(c.rx_c2p_mapping, kNoLine, sizeof(c.rx_c2p_mapping));
    // Buttons are entered before the panel columns, so on a receive line shared by both the panel
    // column written below wins.
    for (unsigned j = 0; j < b.count && j < SENSOR_MAX_BUTTONS; ++j)
        if (b.rx_mapping[j] < rx_lines()) c.rx_c2p_mapping[b.rx_mapping[j]] = c.button_rx_index[j];
    for (unsigned i = 0; i < rx_lines(); ++i) {
        const u8 r = sensor_config.info.rx_mapping[i];
        if (r != kNoLine) c.rx_c2p_mapping[i] = static_cast<u8>(r + i2r);
    }
}

// Depends on rx_c2p_mapping, so build_decode_maps has to run first.
void build_ignore_matrices(u8 i2r) {
    auto& c = chip->config;
    const u16 t2 = c.display2d.tx_count;
    const u16 r2 = c.display2d.rx_count;
    const u16 ru = c.inusecfg.rx_count;
    memset(c.ignore_matrix_chip_order, 0, sizeof(c.ignore_matrix_chip_order));
    for (unsigned t = 0; t < t2; ++t) {
        for (unsigned r = 0; r < r2 && i2r + r < SENSOR_MAX_RX; ++r) {
            // The two matrices have different row lengths: the destination row covers all
            // receivers in use, the source row the panel columns only. With 6 receivers, 5 columns
            // and i2r = 1, row 2 and r = 3 give destination 16; if the map holds 3 there, the
            // source is 2 * 5 + 2 = 12.
            const size_t dst = t * ru + i2r + r;
            const u8 col = c.rx_c2p_mapping[i2r + r];
            // A column with no panel line keeps its samples.
            if (col == kNoLine || col < i2r || col - i2r >= r2 || dst >= SENSOR_MAX_NODES) continue;
            const size_t src = t * r2 + (col - i2r);
            if (src < SENSOR_MAX_NODES)
                c.ignore_matrix_chip_order[dst] = sensor_config.post_proc.ignore_panel_matrix[src];
        }
    }
    // The flipped matrix starts from a fresh copy each time, so repeated mode changes do not flip
    // it back and forth.
    memcpy(c.ignore_matrix_panel_order_rx_flip, sensor_config.post_proc.ignore_panel_matrix,
           sizeof(c.ignore_matrix_panel_order_rx_flip));
    if (r2 < 2) return;
    // Reverses each row in place by swapping from both ends; with 5 columns, 0 and 4 then 1 and 3
    // change places and 2 stays. Rows that would run past the matrix are not touched.
    for (unsigned t = 0; t < t2 && (t + 1) * r2 <= SENSOR_MAX_NODES; ++t) {
        u8* row = c.ignore_matrix_panel_order_rx_flip + t * r2;
        for (unsigned j = 0; j < r2 / 2u; ++j) {
            const u8 v = row[j];
            row[j] = row[r2 - 1 - j];
            row[r2 - 1 - j] = v;
        }
    }
}

}  // namespace

// Accepts an entry that is either unused or below the chip's line limit, and detects a mirrored
// receive order on the way. Null maps or a missing chip give -1 without a log.
int zrk_com_check_ch_mapping(u8* tx_map, u8* rx_map) {
    if (tx_map == nullptr || rx_map == nullptr || chip == nullptr) return -1;
    for (unsigned i = 0; i < tx_max() && i < SENSOR_MAX_TX; ++i)
        if (tx_map[i] != kNoLine && tx_map[i] >= tx_max()) return fail("Invalid Channel Mapping!");
    // Cleared before the receive check, so a refused map does not keep the flip of an earlier
    // configuration.
    chip->config.flip_rx_enable = false;
    for (unsigned i = 0; i < rx_max() && i < SENSOR_MAX_RX; ++i)
        if (rx_map[i] != kNoLine && rx_map[i] >= rx_max()) return fail("Invalid Channel Mapping!");
    // The order is judged by the last entry alone: if the highest receive line carries column 0,
    // the map is taken as descending.
    if (rx_max() != 0 && rx_max() <= SENSOR_MAX_RX && rx_map[rx_max() - 1] == 0) {
        chip->config.flip_rx_enable = true;
        TLOG(TOUCH_LOG_MED, "%s: Rx map is in descending order!", "zrk_com_check_ch_mapping");
    }
    return 0;
}

// Inverts a line map, giving the chip line for each panel row or column. From 2, unused, 0 it sets
// entry 2 to 0 and entry 0 to 2 and leaves entry 1 as the caller had it. If two lines name the
// same row, the higher line stays.
void zrk_com_generate_production_map(u8* map, u8* array, u8 max) {
    if (map == nullptr || array == nullptr) return;
    for (unsigned i = 0; i < max; ++i)
        if (array[i] != kNoLine && array[i] < max) map[array[i]] = static_cast<u8>(i);
}

// Returns 0 once the configuration is applied, or -1 at the first check that fails. The settings
// in common_param are written while checking, but the channel sets in chip->config are replaced
// only after the last check.
int zrk_com_initialize_config(void) {
    if (chip == nullptr) return -1;
    sensor_info_s& info = sensor_config.info;
    if (info.tx_count == 0 || info.rx_count == 0) return fail("[ZRK20X] Chip config failed");
    if (info.rx_count > rx_max()) return fail("invalid sensor scan configuration!");
    common_param.split_count = static_cast<u8>(info.routing & kSplitCountMask);
    common_param.split_route = (info.routing & kSplitRouteBit) != 0;
    common_param.partial_count = tsc_config.mc.pts.count;
    // The drive lines must outnumber both the split count and the partial-scan lines: with 30
    // lines a split count of 29 passes and 30 is refused.
    if (info.tx_count <= common_param.split_count || info.tx_count > tx_max() ||
        info.tx_count <= common_param.partial_count ||
        common_param.partial_count > common_param.tsc_pts_max)
        return fail("invalid sensor scan configuration!");
    // The frame has room for the chip's background pulses only.
    if (info.bscan_pulses > chip->limits.background_noise_max_count)
        return fail("invalid sensor scan configuration!");
    // So has it for as many self-capacitance pulses, active and idle.
    if (info.selfcap_rx_pulses > kSelfCapPulsesMax || info.selfcap_tx_pulses > kSelfCapPulsesMax)
        return fail("invalid sensor scan configuration!");
    if ((common_param.idle_mode & MANUAL_THRESHOLDING) != 0 &&
        tsc_config.scan.selfcp_rx_idle_scan_pulses > kSelfCapPulsesMax)
        return fail("invalid sensor scan configuration!");
    // These checks must come before the code below, which uses the mapped values as indexes.
    if (zrk_com_check_ch_mapping(info.tx_mapping, info.rx_mapping) != 0) return -1;
    if (check_button_mapping() != 0) return -1;

    zrk_com_generate_production_map(common_param.production_tx_map, info.tx_mapping,
                                    static_cast<u8>(tx_max()));
    zrk_com_generate_production_map(common_param.production_rx_map, info.rx_mapping,
                                    static_cast<u8>(rx_max()));

    const sensor_button_s& b = sensor_config.button;
    // Built in value-initialized locals, so the channel words start at zero; channel builders that
    // add bits to their words depend on this.
    zrk_sensor_config total{}, display2d{}, button{};
    display2d.tx_count = total.tx_count = info.tx_count;
    display2d.rx_count = total.rx_count = info.rx_count;
    if (b.count != 0) {
        button.rx_count = b.count;
        if (b.self_cap_based != 0) {
            // Self-capacitance buttons need receive lines only, so the transmit total is
            // unchanged.
            total.rx_count = static_cast<u16>(total.rx_count + b.count);
        } else {
            if (b.dedicated_tx == 1) {
                // Counts the transmit lines actually assigned, which can differ from the number of
                // buttons.
                for (unsigned j = 0; j < SENSOR_MAX_BUTTONS; ++j)
                    if (b.tx_mapping[j] != kNoLine) ++button.tx_count;
                total.tx_count = static_cast<u16>(total.tx_count + button.tx_count);
            }
            // Buttons sharing the panel's receivers add nothing. On a chip with 22 receive lines
            // and a 20-column panel, two dedicated buttons fit and a third is refused below.
            if (b.dedicated_rx == 1) total.rx_count = static_cast<u16>(total.rx_count + b.count);
        }
    }
    // Buttons on lines of their own must still fit the chip's lines.
    if (total.tx_count > tx_max() || total.rx_count > rx_max())
        return fail("invalid sensor scan configuration!");
    auto& c = chip->config;
    // The channel hooks that follow write into these stored sets, so storing them later would wipe
    // out the enable words.
    c.total = total;
    c.display2d = display2d;
    c.button = button;

    c.zrk_idle_scan_type =
        (common_param.idle_mode & SELF_CAP_COL) != 0 ? SELF_CAP_COL : PARTIAL_SCAN_MC;
    c.zrk_ttw_idle_scan_type =
        c.ttw_support_mode == kTtwSelfCapSupport ? SELF_CAP_COL : PARTIAL_SCAN_MC;

    TLOG(TOUCH_LOG_MED,
         "========================    Configuration    =============================");
    TLOG(TOUCH_LOG_MED, "Total TX Count: %d", static_cast<int>(c.total.tx_count));
    TLOG(TOUCH_LOG_MED, "Total RX Count: %d", static_cast<int>(c.total.rx_count));
    TLOG(TOUCH_LOG_MED, "2D TX Count: %d", static_cast<int>(c.display2d.tx_count));
    TLOG(TOUCH_LOG_MED, "2D RX Count: %d", static_cast<int>(c.display2d.rx_count));
    TLOG(TOUCH_LOG_MED, "Button TX Count: %d", static_cast<int>(c.button.tx_count));
    TLOG(TOUCH_LOG_MED, "Button RX Count: %d", static_cast<int>(c.button.rx_count));
    TLOG(TOUCH_LOG_MED, "Button TX Count Worth of Data: %d", static_cast<int>(b.tx_count_of_data));

    // Button lines are given as a map in which each used line names itself; all other entries stay
    // unused. Duplicate lines fall on the same entry and do no harm.
    u8 rxmap[kLocalMapBytes];
    u8 txmap[kLocalMapBytes];
    memset(rxmap, kNoLine, sizeof(rxmap));
    memset(txmap, kNoLine, sizeof(txmap));
    if (c.button.rx_count != 0) {
        for (unsigned j = 0; j < SENSOR_MAX_BUTTONS; ++j) {
            if (b.rx_mapping[j] != kNoLine) rxmap[b.rx_mapping[j]] = b.rx_mapping[j];
            if (b.tx_mapping[j] != kNoLine) txmap[b.tx_mapping[j]] = b.tx_mapping[j];
        }
    }
    auto& init = chip->init;
    if (init.init_sense_channel != nullptr) {
        init.init_sense_channel(rxmap, c.button.ycfg, common_param.channel_config);
        init.init_sense_channel(info.rx_mapping, c.display2d.ycfg, common_param.channel_config);
    }
    for (unsigned g = 0; g < chip->limits.ycfg_group_count && g < 2; ++g) {
        // Both sets may enable the same line, so the words are OR-ed, not added: 0x03FF for the
        // panel and 0x0400 for a button give 0x07FF.
        c.total.ycfg[g] = static_cast<u16>(c.display2d.ycfg[g] | c.button.ycfg[g]);
        TLOG(TOUCH_LOG_MED, "YCG%d: 0x%x, 0x%x 0x%x", static_cast<int>(g),
             static_cast<unsigned>(c.total.ycfg[g]), static_cast<unsigned>(c.display2d.ycfg[g]),
             static_cast<unsigned>(c.button.ycfg[g]));
    }
    if (init.init_drive_channel != nullptr) {
        init.init_drive_channel(txmap, c.button.xcfg, common_param.channel_config);
        init.init_drive_channel(info.tx_mapping, c.display2d.xcfg, common_param.channel_config);
    }
    for (unsigned g = 0; g < chip->limits.xcfg_group_count && g < 2; ++g)
        c.total.xcfg[g] = static_cast<u16>(c.display2d.xcfg[g] | c.button.xcfg[g]);

    // Has to come last, as applying a mode copies the counts and enable words completed above.
    zrk_com_update_inuse_param(ZRK_NORMAL_SCAN);
    return 0;
}

// Counts the operating modes up to the first with frequency 0, selects one and applies its
// operating class. A missing class gives -1, with the selected index and op_mode already changed.
int zrk_com_initialize(u16 op_pt_index) {
    u16 count = 0;
    const int max = common_param.tsc_op_modes_max < TSC_MAX_OP_MODES ? common_param.tsc_op_modes_max
                                                                     : TSC_MAX_OP_MODES;
    while (count < max && tsc_config.op_modes[count].mc.frequency != 0) ++count;
    common_param.op_modes_count = count;
    // An index beyond the configured modes falls back to mode 0.
    Best_freq_Index = static_cast<i16>(op_pt_index < count ? op_pt_index : 0);
    op_mode = &tsc_config.op_modes[Best_freq_Index];
    common_param.Prev_freq_Index = Best_freq_Index;
    operating_class* cls = zrk_find_active_operating_class(static_cast<size_t>(Best_freq_Index));
    if (cls == nullptr) return fail("Invalid noise handling/operating class configuration!");
    zrk_update_scan_param(cls);
    return 0;
}

// Applies one scan mode to the whole descriptor. The order matters: sizes, then the mode number,
// then the maps that consult both.
void zrk_com_update_inuse_param(u16 scan_mode) {
    if (chip == nullptr) return;
    auto& c = chip->config;
    layout_for_mode(scan_mode);
    TLOG(TOUCH_LOG_MED, "%s SCANMODE:%d", "zrk_com_update_inuse_param",
         static_cast<int>(scan_mode));
    // Set before the combined maps are built, because they add the button lines in a tuning scan
    // by looking at this field.
    c.inusescanmode = scan_mode;

    // The marking functions merge into what they find, so entries left from the previous mode
    // would keep their old class bits.
    for (unsigned i = 0; i < rx_max() && i < SENSOR_MAX_RX; ++i) c.combined_rx_mapping[i] = kUnused;
    for (unsigned i = 0; i < tx_max() && i < SENSOR_MAX_TX; ++i) c.combined_tx_mapping[i] = kUnused;
    memset(c.button_rx_index, kNoLine, sizeof(c.button_rx_index));
    memset(c.button_tx_index, kNoLine, sizeof(c.button_tx_index));
    memset(c.button_tx_index_self_2D_row, kNoLine, sizeof(c.button_tx_index_self_2D_row));
    zrk_com_get_combined_rx_mapping(c.combined_rx_mapping);
    zrk_com_get_combined_tx_mapping(c.combined_tx_mapping);
    // The button indexes count unused entries, so they need the fully marked maps; taken earlier,
    // they would come out too low.
    zrk_com_get_button_rx_index(c.combined_rx_mapping, c.button_rx_index);
    zrk_com_get_button_tx_index(c.combined_tx_mapping, c.button_tx_index, true);
    zrk_com_get_button_tx_index(c.combined_tx_mapping, c.button_tx_index_self_2D_row, false);

    const u8 i2r = zrk_com_get_2D_start_index(c.combined_rx_mapping, static_cast<u8>(rx_max()));
    const u8 i2t = zrk_com_get_2D_start_index(c.combined_tx_mapping, static_cast<u8>(tx_max()));
    const u8 i0r = zrk_com_get_0D_start_index(c.combined_rx_mapping, static_cast<u8>(rx_max()));
    const u8 i0t = zrk_com_get_0D_start_index(c.combined_tx_mapping, static_cast<u8>(tx_max()));

    // A working copy of the panel's transmit map, so the button entries added below do not alter
    // sensor_config.
    u8 map[kLocalMapBytes];
    memset(map, kNoLine, sizeof(map));
    memcpy(map, sensor_config.info.tx_mapping, tx_max() < SENSOR_MAX_TX ? tx_max() : SENSOR_MAX_TX);
    if ((zrk_com_check_0D_extraction() || scan_mode == ZRK_TUNING_SCAN) &&
        sensor_config.button.dedicated_tx == 1) {
        for (unsigned j = 0;
             j < static_cast<unsigned>(common_param.tsc_max_button_cnt) && j < SENSOR_MAX_BUTTONS;
             ++j) {
            const u8 t = sensor_config.button.tx_mapping[j];
            // On a dedicated button line the entry is the compacted index of that line, not a
            // panel row.
            if (t != kNoLine) map[t] = c.button_tx_index[j];
        }
    }
    zrk_com_update_inuse_ram(map);

    build_decode_maps(scan_mode, i2r, i2t, i0r, i0t);
    build_ignore_matrices(i2r);
}

// Rebuilds the polarity and inverse-matrix images for the drive lines in use, then runs the
// operating-point hooks that exist. The map has one entry per transmit line, as prepared by
// zrk_com_update_inuse_param.
void zrk_com_update_inuse_ram(u8* combined_tx_mapping) {
    if (chip == nullptr || combined_tx_mapping == nullptr) return;
    // The sizes are in words and are capped by the real arrays before being turned into bytes.
    // Clearing the full extent removes values left from a mode with more drive lines.
    const size_t pol_words = static_cast<size_t>(common_param.tsc_polarity_ram_size);
    if (common_param.mut_pol_ram != nullptr)
        memset(common_param.mut_pol_ram, 0,
               (pol_words < kPolarityRamWords ? pol_words : kPolarityRamWords) * sizeof(i16));
    const size_t inv_words = static_cast<size_t>(tx_max()) * tx_max();
    if (common_param.inverse_matrix != nullptr)
        memset(common_param.inverse_matrix, 0,
               (inv_words < kInverseMatrixWords ? inv_words : kInverseMatrixWords) * sizeof(i16));
    const u8 tu = static_cast<u8>(chip->config.inusecfg.tx_count);
    zrk_com_generate_polarity_ram(common_param.drive_table, tu, combined_tx_mapping);
    // The self-capacitance polarity is generated only if the current raw frame has such data, so
    // the layout must already be set.
    auto& c = chip->config;
    if ((c.inuserawframe.scap_rx_data != 0 || c.inuserawframe.scap_tx_data != 0) &&
        c.generate_selfcap_polarity_ram != nullptr)
        c.generate_selfcap_polarity_ram();
    zrk_com_gen_inv_matrix(common_param.inverse_matrix, common_param.inverse_table,
                           static_cast<u8>(common_param.min_tx_cnt), tu);
    if (c.update_partial_scan_polarity_ram != nullptr) c.update_partial_scan_polarity_ram();
    // These hooks run after the images are complete, so that they do not work with those of the
    // previous mode.
    auto& op = chip->op_pt;
    if (op.initialize_mopctl != nullptr) op.initialize_mopctl();
    if (op.set_polarity_ram != nullptr) op.set_polarity_ram(POLARITY_MULTIDRIVE);
    if (op.set_drive_channel != nullptr) op.set_drive_channel(nullptr, 0);
    if (op.set_sense_channel != nullptr) op.set_sense_channel(nullptr, 0);
}

u16 zrk_com_get_inuse_scan_mode(void) {
    return chip == nullptr ? 0 : chip->config.inusescanmode;
}

// Each selection has its own field in the AFE context; an unknown selection or a missing context
// changes nothing.
void zrk_com_update_chip_state(zrk20x_chip_states selection, u16 state) {
    if (pAfeCtx == nullptr) return;
    if (selection == ZRK20X_IDLE) pAfeCtx->Kord_idle = state;
    if (selection == ZRK20X_TTW) pAfeCtx->Kord_TTW = state;
    if (selection == ZRK20X_MCU) pAfeCtx->Kord_state = state;
}

// 0 is also the answer for a missing context or an unknown selection, so it cannot be told apart
// from a stored 0.
u16 zrk_com_get_chip_state(zrk20x_chip_states selection) {
    if (pAfeCtx == nullptr) return 0;
    if (selection == ZRK20X_IDLE) return pAfeCtx->Kord_idle;
    if (selection == ZRK20X_TTW) return pAfeCtx->Kord_TTW;
    if (selection == ZRK20X_MCU) return pAfeCtx->Kord_state;
    return 0;
}

// Adds to the caller's map, which must be filled with the unused marker beforehand. Panel lines
// always go in, button lines only when buttons are extracted or the mode is a tuning scan.
void zrk_com_get_combined_rx_mapping(u16* m) {
    if (m == nullptr || chip == nullptr) return;
    mark_lines(m, sensor_config.info.rx_mapping, rx_lines(), E_2D_CH);
    const auto& c = chip->config;
    if (c.button.rx_count == 0 ||
        !(zrk_com_check_0D_extraction() || c.inusescanmode == ZRK_TUNING_SCAN))
        return;
    mark_buttons(m, sensor_config.button.rx_mapping, c.button.rx_count, rx_lines());
}

void zrk_com_get_combined_tx_mapping(u16* m) {
    if (m == nullptr || chip == nullptr) return;
    mark_lines(m, sensor_config.info.tx_mapping, tx_lines(), E_2D_CH);
    const auto& c = chip->config;
    // Tuning is named separately because its layout has no parsed button blocks, although the
    // button lines are scanned.
    const bool wanted =
        (c.button.rx_count != 0 && any_button_parsed()) || c.inusescanmode == ZRK_TUNING_SCAN;
    if (!wanted || c.button.tx_count == 0) return;
    mark_buttons(m, sensor_config.button.tx_mapping, c.button.tx_count, tx_lines());
}

// Writes the compacted receive index of each button. A button without a valid line is skipped, so
// the caller has to preset its slot.
void zrk_com_get_button_rx_index(u16* m, u8* out) {
    if (m == nullptr || out == nullptr || chip == nullptr) return;
    for (unsigned j = 0; j < chip->config.button.rx_count && j < SENSOR_MAX_BUTTONS; ++j) {
        const u8 b = sensor_config.button.rx_mapping[j];
        if (b < rx_lines()) out[j] = static_cast<u8>(b - empty_slots_before(m, b));
    }
}

void zrk_com_get_button_tx_index(u16* m, u8* out, bool remove_empty_slots) {
    if (m == nullptr || out == nullptr || chip == nullptr) return;
    for (unsigned j = 0; j < chip->config.button.tx_count && j < SENSOR_MAX_BUTTONS; ++j) {
        const u8 t = sensor_config.button.tx_mapping[j];
        if (t >= tx_lines()) continue;
        out[j] = remove_empty_slots ? static_cast<u8>(t - empty_slots_before(m, t)) : t;
    }
}

u8 zrk_com_get_2D_start_index(u16* array, u8 max_index) {
    return array == nullptr ? 0 : start_index(array, max_index, E_2D_CH);
}

// Without any button line in the map the result is the number of used lines, not an error value,
// so a caller must check the button count separately.
u8 zrk_com_get_0D_start_index(u16* array, u8 max_index) {
    return array == nullptr ? 0 : start_index(array, max_index, E_0D_CH);
}
