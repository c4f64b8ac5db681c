// ZRK20H frame deinterleave (see zrk20h_deinterleave.h).
//
// The maps are rebuilt from the configuration on every frame; the row copy
// is one indexed read per output value through a 32-entry column map. Every
// index is checked against the 32-entry maps, the raw row width and the
// frame buffers, so a configuration outside the maps drops columns instead
// of reading or writing out of bounds.
#include "hal/zrk20h_deinterleave.h"

#include "hal/zrk_afe_config.h"

namespace {

constexpr unsigned kMaxRx = 32;
constexpr unsigned kMaxTxMap = 64;
constexpr uint8_t kNone = 0xFF;

// Entries equal to 0xFFFF among map[0] .. map[x - 1].
unsigned unused_before(const u16* map, unsigned x) {
    unsigned n = 0;
    for (unsigned i = 0; i < x; ++i)
        if (map[i] == ZRK_MAP_UNUSED) ++n;
    return n;
}

unsigned button_count() {
    const unsigned n = sensor_config.button.count;
    return n < SENSOR_MAX_BUTTONS ? n : SENSOR_MAX_BUTTONS;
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

// raw[row][col], or 0 for a cell outside the row or the frame buffer.
i16 cell(const i16* raw, unsigned nr, unsigned row, unsigned col) {
    if (col >= nr) return 0;
    const unsigned long idx = static_cast<unsigned long>(row) * nr + col;
    return idx < ZRK20H_FRAME_WORDS ? raw[idx] : 0;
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

void zrk20h_deinterleave(i16* buf_out, i16* buf_in) {
    if (buf_out == nullptr || buf_in == nullptr) return;
    auto& cfg = zrk20h.config;
    const sensor_info_s& info = sensor_config.info;
    const sensor_button_s& btn = sensor_config.button;
    const unsigned nbtn = button_count();
    const bool present = zrk20h_check_0D_extraction();
    const bool tuning = cfg.inusescanmode == ZRK_TUNING_SCAN;

    // Sense channel maps.
    u16* crm = cfg.combined_rx_mapping;
    for (unsigned i = 0; i < kMaxRx; ++i) crm[i] = ZRK_MAP_UNUSED;
    for (unsigned b = 0; b < SENSOR_MAX_BUTTONS; ++b) cfg.button_rx_index[b] = kNone;
    for (unsigned ch = 0; ch < kMaxRx; ++ch)
        if (info.rx_mapping[ch] != kNone) crm[ch] = E_2D_CH;
    if (present || tuning) {
        for (unsigned b = 0; b < nbtn; ++b) {
            const unsigned c = btn.rx_mapping[b];
            if (c >= kMaxRx) continue;  // 0xFF, or outside the map
            crm[c] = crm[c] == ZRK_MAP_UNUSED ? static_cast<u16>(E_0D_CH)
                                              : static_cast<u16>(crm[c] | E_0D_CH);
        }
    }
    for (unsigned b = 0; b < nbtn; ++b) {
        const unsigned c = btn.rx_mapping[b];
        if (c >= kMaxRx) continue;
        cfg.button_rx_index[b] = static_cast<u8>(c - unused_before(crm, c));
    }
    unsigned first2d = kMaxRx;
    for (unsigned ch = 0; ch < kMaxRx; ++ch) {
        if (crm[ch] != ZRK_MAP_UNUSED && (crm[ch] & E_2D_CH)) {
            first2d = ch;
            break;
        }
    }
    const u8 start = static_cast<u8>(first2d - unused_before(crm, first2d));

    // Drive line maps.
    u16* ctm = cfg.combined_tx_mapping;
    const unsigned txmax =
        zrk20h.limits.tx_max_count < kMaxTxMap ? zrk20h.limits.tx_max_count : kMaxTxMap;
    for (unsigned t = 0; t < txmax; ++t) ctm[t] = ZRK_MAP_UNUSED;
    for (unsigned i = 0; i < SENSOR_MAX_BUTTONS; ++i) cfg.button_tx_index[i] = kNone;
    for (unsigned t = 0; t < txmax; ++t) {
        const u8 r = info.tx_mapping[t];
        if (r == kNone) continue;
        ctm[t] = ctm[t] == ZRK_MAP_UNUSED ? static_cast<u16>(E_2D_CH | r)
                                          : static_cast<u16>(ctm[t] | E_2D_CH | r);
    }
    const unsigned nbtx =
        cfg.button.tx_count < SENSOR_MAX_BUTTONS ? cfg.button.tx_count : SENSOR_MAX_BUTTONS;
    if (present || tuning) {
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
        cfg.button_tx_index[i] = static_cast<u8>(t - unused_before(ctm, t));
    }

    // Column order: output column k takes raw column m[k].
    u8 m[kMaxRx];
    for (unsigned k = 0; k < kMaxRx; ++k) m[k] = kNone;
    if (tuning && nbtn != 0 && btn.dedicated_rx == 1) {
        for (unsigned b = 0; b < nbtn; ++b) {
            const unsigned c = btn.rx_mapping[b];
            if (c < kMaxRx) m[c] = cfg.button_rx_index[b];
        }
    }
    unsigned j = 0;
    for (unsigned ch = 0; ch < kMaxRx; ++ch) {
        const unsigned v = info.rx_mapping[ch];
        if (v == kNone) continue;
        const unsigned pos = start + v;
        if (pos < kMaxRx) m[pos] = static_cast<u8>(start + j);
        ++j;
    }

    // Rows.
    const unsigned nr = cfg.inusecfg.rx_count;
    if (nr == 0) return;
    const unsigned nb = cfg.inuserawframe.bscan_data != 0 ? cfg.inuserawframe.bscan_data / nr : 0;
    const unsigned ns =
        cfg.inuserawframe.scap_rx_data != 0 ? cfg.inuserawframe.scap_rx_data / nr : 0;
    const unsigned tx = cfg.inusecfg.tx_count;
    unsigned rows = tx + nb + ns;
    // Never past the raw frame buffer.
    if (static_cast<unsigned long>(rows) * nr > ZRK20H_FRAME_WORDS) rows = ZRK20H_FRAME_WORDS / nr;
    const unsigned d2t = cfg.display2d.tx_count;
    const bool skip_button_row = btn.dedicated_tx == 1 && btn.count != 0;

    Out out{buf_out};
    for (unsigned row = 0; row < rows; ++row) {
        if (skip_button_row && row == d2t) continue;
        const i16* r = buf_in + static_cast<unsigned long>(row) * nr;
        for (unsigned k = 0; k < kMaxRx; ++k)
            if (m[k] < nr) out.put(r[m[k]]);
    }
    if (!present) return;

    // Button values.
    const u8* idx = cfg.button_rx_index;
    if (btn.dedicated_tx == 1) {
        if (btn.dedicated_rx == 1)
            for (unsigned b = 0; b < nbtn; ++b) out.put(cell(buf_in, nr, d2t, idx[b]));
        return;
    }
    if (btn.self_cap_based != 0) return;
    const unsigned d2t_rows = d2t < rows ? d2t : rows;
    if (btn.tx_count_of_data == 1) {
        for (unsigned b = 0; b < nbtn; ++b) {
            int64_t sum = 0;
            for (unsigned r = 0; r < d2t_rows; ++r) sum += cell(buf_in, nr, r, idx[b]);
            out.put(d2t != 0 ? static_cast<i16>(sum / static_cast<int64_t>(d2t)) : i16{0});
        }
    } else {
        for (unsigned r = 0; r < d2t_rows; ++r)
            for (unsigned b = 0; b < nbtn; ++b) out.put(cell(buf_in, nr, r, idx[b]));
    }
    for (unsigned row = tx; row < rows; ++row)
        for (unsigned b = 0; b < nbtn; ++b) out.put(cell(buf_in, nr, row, idx[b]));
}
