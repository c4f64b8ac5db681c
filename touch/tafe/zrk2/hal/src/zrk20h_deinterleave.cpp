// ZRK20H frame deinterleave (see zrk20h_deinterleave.h).
//
// The controller sends, per row, one value for every sense channel enabled
// in the in-use sense words, in physical channel order: 2D and button lines
// as they are wired, a button line possibly between two 2D lines. The raw
// column of a channel is therefore the number of enabled channels below it,
// and the 2D columns are taken by sensor column from there, so a button line
// anywhere in the row never reaches the 2D image and no 2D line is lost.
//
// The maps and the copy plan (the raw columns of an output row, the rows,
// the button cells) are built when the layout changes, never per frame: by
// zrk20h_deinterleave_rebuild(), or once by the frame path when the layout's
// generation moved past the plan's. The row copy is then one indexed read per
// output value through a list of at most 32 distinct in-row columns. Every
// index is checked against the 32-entry maps, the raw row width and the frame
// buffers while the plan is built, so a configuration outside the maps drops
// columns instead of reading or writing out of bounds.
#include "hal/zrk20h_deinterleave.h"

#include <atomic>

#include "hal/zrk20h.h"
#include "hal/zrk_afe_config.h"

namespace {

constexpr unsigned kMaxRx = ZRK20H_RX_COUNT;
constexpr unsigned kMaxTxMap = 64;
constexpr unsigned kYcfgBits = 16;
constexpr uint8_t kNone = 0xFF;

unsigned button_count() {
    const unsigned n = sensor_config.button.count;
    return n < SENSOR_MAX_BUTTONS ? n : SENSOR_MAX_BUTTONS;
}

// Per physical sense channel: enabled in the in-use sense words, and the
// number of enabled channels below it (its raw column when enabled).
struct RawColumns {
    bool enabled[kMaxRx];
    u8 below[kMaxRx];
    // Raw column of channel ch, or kNone when the row does not carry it.
    u8 of(unsigned ch) const { return ch < kMaxRx && enabled[ch] ? below[ch] : kNone; }
};

void raw_columns(const u16* ycfg, RawColumns& raw) {
    unsigned n = 0;
    for (unsigned ch = 0; ch < kMaxRx; ++ch) {
        raw.enabled[ch] = (ycfg[ch / kYcfgBits] & (1u << (ch % kYcfgBits))) != 0;
        raw.below[ch] = static_cast<u8>(n);
        if (raw.enabled[ch]) ++n;
    }
}

u16 with_class(u16 entry, u16 cls) {
    return entry == ZRK_MAP_UNUSED ? cls : static_cast<u16>(entry | cls);
}

// Combined sense map and the buttons' raw columns, for inspection and for
// the button values.
void build_rx_map(bool classes_0d, unsigned nbtn, const RawColumns& raw) {
    auto& cfg = zrk20h.config;
    const sensor_info_s& info = sensor_config.info;
    const sensor_button_s& btn = sensor_config.button;
    u16* crm = cfg.combined_rx_mapping;
    for (unsigned ch = 0; ch < kMaxRx; ++ch)
        crm[ch] = info.rx_mapping[ch] != kNone ? static_cast<u16>(E_2D_CH) : ZRK_MAP_UNUSED;
    for (unsigned b = 0; b < SENSOR_MAX_BUTTONS; ++b) cfg.button_rx_index[b] = kNone;
    for (unsigned b = 0; b < nbtn; ++b) {
        const unsigned c = btn.rx_mapping[b];
        if (c >= kMaxRx) continue;  // 0xFF, or outside the map
        if (classes_0d) crm[c] = with_class(crm[c], E_0D_CH);
        cfg.button_rx_index[b] = raw.below[c];
    }
}

// Combined drive map and the button drive lines' rows.
void build_tx_map(bool classes_0d) {
    auto& cfg = zrk20h.config;
    const sensor_info_s& info = sensor_config.info;
    const sensor_button_s& btn = sensor_config.button;
    u16* ctm = cfg.combined_tx_mapping;
    const unsigned txmax =
        zrk20h.limits.tx_max_count < kMaxTxMap ? zrk20h.limits.tx_max_count : kMaxTxMap;
    for (unsigned t = 0; t < txmax; ++t) ctm[t] = ZRK_MAP_UNUSED;
    for (unsigned i = 0; i < SENSOR_MAX_BUTTONS; ++i) cfg.button_tx_index[i] = kNone;
    for (unsigned t = 0; t < txmax; ++t) {
        const u8 r = info.tx_mapping[t];
        if (r != kNone) ctm[t] = with_class(ctm[t], static_cast<u16>(E_2D_CH | r));
    }
    const unsigned nbtx =
        cfg.button.tx_count < SENSOR_MAX_BUTTONS ? cfg.button.tx_count : SENSOR_MAX_BUTTONS;
    if (classes_0d) {
        for (unsigned i = 0; i < nbtx; ++i) {
            const unsigned t = btn.tx_mapping[i];
            if (t >= kMaxTxMap) continue;
            ctm[t] = ctm[t] == ZRK_MAP_UNUSED ? static_cast<u16>(E_0D_CH | t)
                                              : static_cast<u16>(ctm[t] | E_0D_CH);
        }
    }
    for (unsigned i = 0; i < nbtx; ++i) {
        const unsigned t = btn.tx_mapping[i];
        if (t >= kMaxTxMap) continue;
        unsigned unused = 0;
        for (unsigned k = 0; k < t; ++k)
            if (ctm[k] == ZRK_MAP_UNUSED) ++unused;
        cfg.button_tx_index[i] = static_cast<u8>(t - unused);
    }
}

// Raw columns of one output row, in output order, each inside the raw row
// and taken once: at most 32 entries, and a row never yields more values
// than the raw row holds.
struct ColumnOrder {
    u8 col[kMaxRx];
    unsigned n = 0;
    unsigned width = 0;  // raw row width
    uint32_t seen = 0;
    void add(u8 c) {
        if (c == kNone || c >= width || c >= kMaxRx || n >= kMaxRx) return;
        const uint32_t bit = 1u << c;
        if ((seen & bit) != 0) return;
        seen |= bit;
        col[n++] = c;
    }
};

// Buttons on their own sense lines, appended to the tuning rows when `before`
// matches whether the line lies below the first 2D line.
void add_tuning_buttons(unsigned nbtn, unsigned first2d, bool before, const RawColumns& raw,
                        ColumnOrder& order) {
    const sensor_button_s& btn = sensor_config.button;
    for (unsigned ch = 0; ch < kMaxRx; ++ch) {
        if ((ch < first2d) != before || sensor_config.info.rx_mapping[ch] != kNone) continue;
        for (unsigned b = 0; b < nbtn; ++b)
            if (btn.rx_mapping[b] == ch) {
                order.add(raw.of(ch));
                break;
            }
    }
}

// The 2D columns in sensor order. Tuning rows with buttons on their own
// sense lines also carry the buttons: those wired below the first 2D line
// in front, the others behind, each in physical order.
void column_order(unsigned nbtn, const RawColumns& raw, ColumnOrder& order) {
    const sensor_info_s& info = sensor_config.info;
    const sensor_button_s& btn = sensor_config.button;
    u8 by_col[kMaxRx];
    for (u8& c : by_col) c = kNone;
    unsigned first2d = kMaxRx;
    for (unsigned ch = 0; ch < kMaxRx; ++ch) {
        const unsigned v = info.rx_mapping[ch];
        if (v == kNone) continue;
        if (first2d == kMaxRx) first2d = ch;
        if (v < kMaxRx) by_col[v] = raw.of(ch);
    }
    const bool tuning_buttons =
        zrk20h.config.inusescanmode == ZRK_TUNING_SCAN && nbtn != 0 && btn.dedicated_rx == 1;
    if (tuning_buttons) add_tuning_buttons(nbtn, first2d, true, raw, order);
    for (u8 c : by_col) order.add(c);
    if (tuning_buttons) add_tuning_buttons(nbtn, first2d, false, raw, order);
}

// Bounded writer into the output frame.
struct Out {
    i16* buf;
    unsigned n = 0;
    void put(i16 v) {
        if (n < ZRK20H_FRAME_WORDS) buf[n] = v;
        ++n;
    }
};

struct RowCounts {
    unsigned tx;     // mutual rows, the button drive row included
    unsigned total;  // mutual, background and self-capacitance rows
    unsigned d2t;    // 2D drive rows
};

RowCounts row_counts(unsigned nr) {
    const auto& cfg = zrk20h.config;
    const unsigned nb = cfg.inuserawframe.bscan_data != 0 ? cfg.inuserawframe.bscan_data / nr : 0;
    const unsigned ns =
        cfg.inuserawframe.scap_rx_data != 0 ? cfg.inuserawframe.scap_rx_data / nr : 0;
    RowCounts rc{cfg.inusecfg.tx_count, 0, cfg.display2d.tx_count};
    rc.total = rc.tx + nb + ns;
    // Never past the raw frame buffer.
    if (static_cast<unsigned long>(rc.total) * nr > ZRK20H_FRAME_WORDS)
        rc.total = ZRK20H_FRAME_WORDS / nr;
    return rc;
}

// How one frame of the current layout is copied.
enum class ButtonData : u8 {
    None,      // no button values behind the rows
    DriveRow,  // one value per button from the button drive row
    Averaged,  // one value per button averaged over the 2D rows, then the rest
    PerRow,    // one value per button and row
};

struct Plan {
    unsigned nr = 0;  // raw row width; 0: nothing to copy
    RowCounts rows{};
    unsigned skip_row = ~0u;  // the button drive row, left out of the 2D part
    ColumnOrder order;
    ButtonData buttons = ButtonData::None;
    unsigned nbtn = 0;
    u8 button_col[SENSOR_MAX_BUTTONS] = {};  // kNone: outside the raw row
};

Plan g_plan;
// Layout generation: moved by every change, and the one the plan was built
// from. The frame path compares them and rebuilds once when they differ.
std::atomic<uint32_t> g_layout_gen{1};
std::atomic<uint32_t> g_plan_gen{0};

ButtonData button_data(bool present) {
    const sensor_button_s& btn = sensor_config.button;
    if (!present) return ButtonData::None;
    if (btn.dedicated_tx == 1)
        return btn.dedicated_rx == 1 ? ButtonData::DriveRow : ButtonData::None;
    if (btn.self_cap_based != 0) return ButtonData::None;
    return btn.tx_count_of_data == 1 ? ButtonData::Averaged : ButtonData::PerRow;
}

void build_plan() {
    const auto& cfg = zrk20h.config;
    const unsigned nbtn = button_count();
    const bool present = zrk20h_check_0D_extraction();
    const bool classes_0d = present || cfg.inusescanmode == ZRK_TUNING_SCAN;

    RawColumns raw;
    raw_columns(cfg.inusecfg.ycfg, raw);
    build_rx_map(classes_0d, nbtn, raw);
    build_tx_map(classes_0d);

    Plan& p = g_plan;
    p = Plan{};
    p.nr = cfg.inusecfg.rx_count;
    if (p.nr == 0) return;
    p.order.width = p.nr;
    column_order(nbtn, raw, p.order);
    p.rows = row_counts(p.nr);
    const sensor_button_s& btn = sensor_config.button;
    if (btn.dedicated_tx == 1 && btn.count != 0) p.skip_row = p.rows.d2t;
    p.buttons = button_data(present);
    p.nbtn = nbtn;
    for (unsigned b = 0; b < nbtn; ++b) {
        const u8 c = cfg.button_rx_index[b];
        p.button_col[b] = c < p.nr ? c : kNone;
    }
}

// raw[row][col], or 0 for a column outside the row or a row outside the frame.
i16 cell(const i16* raw, const Plan& p, unsigned row, u8 col) {
    if (col == kNone || row >= p.rows.total) return 0;
    return raw[static_cast<unsigned long>(row) * p.nr + col];
}

// Every row but the button drive row, its columns in output order. The plan
// keeps rows * columns within the frame (columns are distinct and inside
// the row, rows within the frame), so the copy needs no per-value check.
unsigned copy_rows(const i16* raw, const Plan& p, i16* out) {
    unsigned n = 0;
    const unsigned ncol = p.order.n;
    const u8* col = p.order.col;
    for (unsigned row = 0; row < p.rows.total; ++row) {
        if (row == p.skip_row) continue;
        const i16* r = raw + static_cast<unsigned long>(row) * p.nr;
        for (unsigned k = 0; k < ncol; ++k) out[n + k] = r[col[k]];
        n += ncol;
    }
    return n;
}

// The button (0D) values behind the rows.
void append_buttons(const i16* raw, const Plan& p, Out& out) {
    const unsigned d2t = p.rows.d2t;
    const unsigned nbtn = p.nbtn;
    switch (p.buttons) {
        case ButtonData::None:
            return;
        case ButtonData::DriveRow:
            for (unsigned b = 0; b < nbtn; ++b) out.put(cell(raw, p, d2t, p.button_col[b]));
            return;
        case ButtonData::Averaged:
            for (unsigned b = 0; b < nbtn; ++b) {
                int64_t sum = 0;
                for (unsigned r = 0; r < d2t; ++r) sum += cell(raw, p, r, p.button_col[b]);
                out.put(static_cast<i16>(d2t != 0 ? sum / static_cast<int64_t>(d2t) : 0));
            }
            break;
        case ButtonData::PerRow:
            for (unsigned r = 0; r < d2t && r < p.rows.total; ++r)
                for (unsigned b = 0; b < nbtn; ++b) out.put(cell(raw, p, r, p.button_col[b]));
            break;
    }
    for (unsigned row = p.rows.tx; row < p.rows.total; ++row)
        for (unsigned b = 0; b < nbtn; ++b) out.put(cell(raw, p, row, p.button_col[b]));
}

}  // namespace

bool zrk20h_check_0D_extraction(void) {
    const zrk_sensor_data_size& p = zrk20h.config.inuseparsedframe;
    return sensor_config.button.count != 0 &&
           (p.button_primarycap_data != 0 || p.button_bscan_data != 0 ||
            p.button_scap_rx_data != 0 || p.button_scap_tx_data != 0);
}

void zrk20h_convert_frame(i16* out, i16* raw) {
    zrk20h_deinterleave(out, raw);
}

void zrk20h_process_tag(zrk_bscan_tag* tag, i16*) {
    if (tag != nullptr) tag->num_op_pt = 0;
}

void zrk20h_apply_ignore_mask_stub(i16*, i16*, u8*, bool, u16) {}

void zrk20h_deinterleave_invalidate(void) {
    g_layout_gen.fetch_add(1, std::memory_order_release);
}

void zrk20h_deinterleave_rebuild(void) {
    const uint32_t gen = g_layout_gen.load(std::memory_order_acquire);
    build_plan();
    g_plan_gen.store(gen, std::memory_order_relaxed);
}

void zrk20h_deinterleave(i16* buf_out, i16* buf_in) {
    if (buf_out == nullptr || buf_in == nullptr) return;
    if (g_plan_gen.load(std::memory_order_relaxed) != g_layout_gen.load(std::memory_order_acquire))
        zrk20h_deinterleave_rebuild();
    const Plan& p = g_plan;
    if (p.nr == 0) return;
    Out out{buf_out, copy_rows(buf_in, p, buf_out)};
    append_buttons(buf_in, p, out);
}
