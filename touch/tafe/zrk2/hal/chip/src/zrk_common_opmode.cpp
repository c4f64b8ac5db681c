// Operating-point half of the chip module: the mutual set-up of an
// operating point through the model's setters, and the lookup that names
// the operating point of a background-scan DCO word.
#define TOUCH_LOG_TAG "[HAL] : "

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip_prims.h"
#include "hal/zrk_common.h"

namespace {

constexpr uint8_t kTraceFile = 16;
constexpr u16 kDefaultF1F2 = 2;  // a configured 0 means 2

struct BscanEntry {
    size_t idx;
    u16 dco;
};
struct BscanLookup {
    size_t num_entry;
    BscanEntry op_pt[ZRK_BSCAN_LOOKUP_ENTRIES];
};
BscanLookup bscan_lookup;

size_t count_of(i16 v) {
    return v > 0 ? static_cast<size_t>(v) : 0;
}

}  // namespace

int zrk_com_configure_mutual_op_mode(tsc_op_mode_s* m, bool mode_change) {
    if (m == nullptr || chip == nullptr) return -1;
    auto& op = chip->op_pt;
    const u16 f1f2 = tsc_config.mc.f1f2 != 0 ? tsc_config.mc.f1f2 : kDefaultF1F2;
    int r = op.set_mc_frequency(m->mc.frequency, f1f2);
    r |= op.set_mc_cycle(static_cast<u8>(m->mc.cycle & 0xFF));
    r |= op.set_mc_gain_selection(m->mc.gsel);
    r |= op.set_mc_gain_offset(m->mc.gain, m->mc.offset, count_of(common_param.tsc_rx_max));
    r |= op.set_mc_drive_phase(m->mc.tx_phase_delays, nullptr,
                               count_of(common_param.tsc_tx_phs_dly_cnt));
    r |= op.set_mc_correlation_phase(m->mc.cor_phase_delays, m->mc.cor_phase_b_delays,
                                     count_of(common_param.tsc_cor_phs_dly_cnt));
    r |= op.set_mc_offset_waveform(m->mc.offset_phase_delays, m->mc.offset_amplitude,
                                   count_of(common_param.tsc_offset_blk_cnt),
                                   m->mc.offset_split_phase_delay);
    r |= op.set_split_scan(split_route, split_count);
    if (mode_change) {
        r |= op.set_polarity_ram(POLARITY_MULTIDRIVE);
        r |= op.set_drive_channel(nullptr, 0);
        r |= op.set_sense_channel(nullptr, 0);
        if (common_param.reg != nullptr)
            r |= chip->access.write_word(common_param.reg->fsdc_addr, tsc_config.mc.fsdc);
        r |= zrk_set_irq_param(RAW_DATA_BUFFER_SIZE, chip->config.inuserawframe.frame_data);
    }
    r |= chip->scan.set_scan_mode(ZRK20X_MUTUAL_FREE_RUN, true);
    if (r != 0) {
        TLOG(TOUCH_LOG_ERR, "[ZRK20X] failed to configure mutual operating mode");
        KYT_TRACE_AT(KYT_AREA_AFE, kTraceFile);
    }
    return r;
}

int zrk_com_bscan_lookup_reset(void) {
    bscan_lookup.num_entry = 0;
    return 0;
}

int zrk_com_bscan_lookup_add_entry(size_t idx, u16 dcoctl) {
    if (bscan_lookup.num_entry >= ZRK_BSCAN_LOOKUP_ENTRIES) return -1;
    bscan_lookup.op_pt[bscan_lookup.num_entry++] = {.idx = idx, .dco = dcoctl};
    return 0;
}

size_t zrk_com_bscan_lookup_get_idx(u16 dcoctl) {
    for (size_t k = 0; k < bscan_lookup.num_entry; ++k)
        if (bscan_lookup.op_pt[k].dco == dcoctl) return bscan_lookup.op_pt[k].idx;
    return ZRK_BSCAN_LOOKUP_NONE;
}
