// Frame decoding of the chip module the ZRK20S and ZRK21S share: the coded
// mutual rows decoded into panel rows, background and self-capacitance rows
// and button data appended, and the idle, noise, ignore-mask and RX-flip
// helpers.
//
// Every size comes from the in-use layout, which the configuration checks
// bound to the chip's 30 x 22 lines and pulse counts; the largest layout
// reads and writes well inside the driver's frame buffers. The sections
// behind the mutual block also stop at the end of the frame buffer, so a
// count stored after those checks never walks past it.
#include <string.h>

#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_common.h"

namespace {

// Bounds are counted in 16-bit words, so the byte size is halved; offsets and strides passed to
// rows_in_frame must be in words too.
constexpr size_t kFrameWords = ZRK_FRAME_SIZE_BYTES / 2;

// The mutual block transposed, so each raw column is contiguous.
i16 conv_trans[ZRK_CONV_TRANS_WORDS];

u16 chip_tx() {
    return static_cast<u16>(common_param.tsc_tx_max);
}
u16 chip_rx() {
    return static_cast<u16>(common_param.tsc_rx_max);
}

// Rows of `stride` words from word `offset` on that lie inside a frame.
unsigned rows_in_frame(unsigned rows, size_t offset, unsigned stride) {
    // A zero stride would divide by zero below, and an offset at or past the end would make the
    // subtraction wrap, so both yield no rows.
    if (stride == 0 || offset >= kFrameWords) return 0;
    // The division drops a last row that does not fit whole: 100 words of room with a stride of 30
    // allow 3 rows.
    const size_t room = (kFrameWords - offset) / stride;
    return rows < room ? rows : static_cast<unsigned>(room);
}

// Rows of an idle frame, each read as `ru` words and written as at most
// `ru` columns plus the buttons. A partial-scan part may be converted in
// place at its offset in the frame.
unsigned idle_rows(unsigned rows, u16 ru, size_t offset) {
    // The stride is that of the wider, written row, so the same limit also covers the narrower
    // rows that are read.
    return rows_in_frame(rows, offset, static_cast<unsigned>(ru) + SENSOR_MAX_BUTTONS);
}

// A split_count of 0 counts as one group: partial_count 2 gives 2 rows without a split and 6 with
// split_count 3, before the cap to the frame.
unsigned partial_rows(u16 ru) {
    const unsigned rows = common_param.partial_count *
                          (common_param.split_count != 0 ? common_param.split_count : 1u);
    return idle_rows(rows, ru, chip->config.rawframe_partialcap_offset);
}

// Raw column of the parsed column c, or -1 for a column that carries no
// panel line (or lies outside the raw row).
int raw_column(unsigned c, u16 ru) {
    // c is not checked here; both callers keep it below ru and SENSOR_MAX_RX.
    const u8 m = chip->config.rx_mapping[c];
    return m < chip_rx() && m < ru ? m : -1;
}

// Packs the mapped columns in parsed order and returns the position behind the last one written,
// so calls can be chained. That may be fewer than ru words: with ru 3 and a mapping of 2, 255, 0
// it writes row[2] and row[0] and moves on by 2.
i16* copy_columns(i16* out, const i16* row, u16 ru) {
    for (unsigned c = 0; c < ru && c < SENSOR_MAX_RX; ++c) {
        const int m = raw_column(c, ru);
        if (m >= 0) *out++ = row[m];
    }
    return out;
}

// Unlike copy_columns, this writes a word for each button even when its RX line lies outside the
// row; the 0 keeps the buttons behind it at their fixed positions.
i16* copy_buttons(i16* out, const i16* row, u16 ru) {
    const u16 nr = chip->config.button.rx_count;
    for (unsigned j = 0; j < nr && j < SENSOR_MAX_BUTTONS; ++j) {
        const u8 b = chip->config.button_rx_index[j];
        *out++ = b < ru ? row[b] : 0;
    }
    return out;
}

// Takes a 64-bit value so the overflow is still visible when it is clamped.
int32_t sat32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Widened before multiplying because callers add two products: -32768 * -32768 twice is 2^31, one
// more than int32_t holds.
int64_t product(i16 a, i16 b) {
    return static_cast<int64_t>(a) * b;
}

// The addition is done unsigned because signed overflow is undefined in C++, while unsigned
// arithmetic wraps modulo 2^32.
int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Divides by 65536 rounding down, not towards zero: 65535 gives 0, 65536 gives 1 and -1 gives -1.
i16 high_half(int32_t s) {
    return static_cast<i16>(s >> 16);
}

// Bits 16..31 of a plain 32-bit wrap-around sum.
i16 wrap_dot(const i16* coef, const i16* x, unsigned n, unsigned stride) {
    // The stride lets x run down a column of a row-major block: with stride ru it reads x[0],
    // x[ru], x[2 * ru] and so on.
    int32_t s = 0;
    for (unsigned k = 0; k < n; ++k) s = wrap_add(s, coef[k] * x[k * stride]);
    return high_half(s);
}

// Decode of output row t of the 2D block at transposed column m. With a
// split scan the decode rows have a stride of the first group's size and
// the second group's rows take only the second group's samples.
i16 decode_row_sample(unsigned t, unsigned m, u16 tu) {
    // If split_count equals tu, n is 0; if it is larger, the cast wraps n above tu. Both give 0.
    // With tu 30 and split_count 8, n is 22: rows 0 to 21 use samples 0 to 21, and rows 22 to 29
    // use the 8 samples from 22 on, with coefficients still spaced 22 apart.
    const u16 n = static_cast<u16>(tu - common_param.split_count);
    if (n == 0 || n > tu) return 0;
    const i16* coef = common_param.inverse_matrix + t * n;
    const i16* x = conv_trans + m * tu;
    if (t < n) return zrk_com_decode_dot(coef, x, n);
    return zrk_com_decode_dot(coef, x + n, static_cast<u16>(tu - n));
}

// Fills the one static conv_trans that the decoders read afterwards, so each call replaces the
// previous contents and two decodes must not overlap in time.
bool transpose_mutual(const i16* conv, u16 tu, u16 ru) {
    // Checked before the first write; on false the buffer is untouched and callers write zeros
    // instead of decoding.
    if (static_cast<size_t>(tu) * ru > ZRK_CONV_TRANS_WORDS) return false;
    for (unsigned c = 0; c < ru; ++c)
        for (unsigned k = 0; k < tu; ++k) conv_trans[c * tu + k] = conv[k * ru + c];
    return true;
}

// The background and self-capacitance RX rows, each through `copy`.
i16* rx_sections(i16* out, const i16* conv, i16* (*copy)(i16*, const i16*, u16)) {
    // The sections lie at separate offsets in the raw frame but are written back to back,
    // background first. Sizes are in words, so dividing by ru gives rows, and `copy` decides
    // whether panel columns or buttons are taken.
    const auto& c = chip->config;
    const u16 ru = c.inusecfg.rx_count;
    const zrk_sensor_data_size& raw = c.inuserawframe;
    if (ru == 0) return out;
    const unsigned bg = rows_in_frame(raw.bscan_data / ru, raw.primarycap_data, ru);
    for (unsigned row = 0; row < bg; ++row)
        out = copy(out, conv + raw.primarycap_data + row * ru, ru);
    const unsigned self = rows_in_frame(raw.scap_rx_data / ru, c.rawframe_selfcap_col_offset, ru);
    for (unsigned row = 0; row < self; ++row)
        out = copy(out, conv + c.rawframe_selfcap_col_offset + row * ru, ru);
    return out;
}

// A tuning scan outputs each scanned TX row, other modes the panel's TX rows. This can differ from
// inusecfg.tx_count, which is why the decoder checks t against tu separately.
u16 output_rows() {
    const auto& c = chip->config;
    return c.inusescanmode == ZRK_TUNING_SCAN ? c.inusecfg.tx_count : c.display2d.tx_count;
}

}  // namespace

i16 zrk_com_decode_dot(const i16* coef, const i16* x, u16 n) {
    // With fewer than four terms there is no full group for the lanes, so the wrapping sum is the
    // whole result.
    if (n < 4) return wrap_dot(coef, x, n, 1);
    int32_t a = 0, b = 0;
    // For n = 10 there are two groups covering terms 0 to 7; terms 8 and 9 are added by the loop
    // at the end.
    const unsigned groups = n / 4u;
    // Two saturating lanes, each taking the sum of two products per step.
    for (unsigned g = 0; g < groups; ++g) {
        const unsigned k = 4 * g;
        // The clamp is applied once per step, after both products are added. Once a lane saturates
        // the result depends on the order of the terms, so they cannot be regrouped freely.
        a = sat32(static_cast<int64_t>(a) + product(coef[k], x[k]) +
                  product(coef[k + 1], x[k + 1]));
        b = sat32(static_cast<int64_t>(b) + product(coef[k + 2], x[k + 2]) +
                  product(coef[k + 3], x[k + 3]));
    }
    // The lanes are joined with wrap-around, not saturation: two lanes at INT32_MAX add up to -2,
    // whose high half is -1.
    int32_t s = wrap_add(a, b);
    for (unsigned k = 4 * groups; k < n; ++k) s = wrap_add(s, coef[k] * x[k]);
    return high_half(s);
}

bool zrk_com_check_0D_extraction(void) {
    // Returning false without a chip lets callers use this as their whole test for button output.
    if (chip == nullptr) return false;
    const auto& c = chip->config;
    const zrk_sensor_data_size& p = c.inuseparsedframe;
    return c.button.rx_count != 0 && (p.button_primarycap_data != 0 || p.button_bscan_data != 0 ||
                                      p.button_scap_rx_data != 0 || p.button_scap_tx_data != 0);
}

void zrk_com_deconvolve_with_0D(i16* dptr, i16* conv) {
    if (chip == nullptr || dptr == nullptr || conv == nullptr) return;
    const auto& c = chip->config;
    const u16 tu = c.inusecfg.tx_count;
    const u16 ru = c.inusecfg.rx_count;
    // When the block is empty or too large to transpose, the loop still runs and writes zeros, so
    // the output keeps its shape.
    const bool have = tu != 0 && ru != 0 && transpose_mutual(conv, tu, ru);
    i16* out = dptr;
    for (unsigned t = 0; t < output_rows(); ++t) {
        for (unsigned col = 0; col < ru && col < SENSOR_MAX_RX; ++col) {
            const int m = raw_column(col, ru);
            // Unmapped columns take no space in the output, as in copy_columns.
            if (m < 0) continue;
            *out++ = have && t < tu ? decode_row_sample(t, static_cast<unsigned>(m), tu) : 0;
        }
    }
    // The sections go to the parsed layout's own offset, not to where `out` stopped. The returned
    // pointer is the end of them, and the button data starts there.
    i16* p = zrk_com_extract_bg_self_cap_data_for_2D(dptr, conv);
    if (zrk_com_check_0D_extraction()) zrk_com_extract_0D_data(p, conv);
}

void zrk_com_convolve_with_0D(i16* dptr, i16* conv) {
    if (chip == nullptr || dptr == nullptr || conv == nullptr) return;
    const auto& c = chip->config;
    const u16 tu = c.inusecfg.tx_count;
    const u16 ru = c.inusecfg.rx_count;
    if (ru != 0) {
        i16* out = dptr;
        // The mutual samples are copied still coded; the mapping is the same as in
        // zrk_com_deconvolve_with_0D, but no inverse matrix is applied.
        for (unsigned r = 0; r < output_rows(); ++r) out = copy_columns(out, conv + r * ru, ru);
    }
    i16* p = zrk_com_extract_bg_self_cap_data_for_2D(dptr, conv);
    if (!zrk_com_check_0D_extraction()) return;
    // Buttons are taken from all tu scanned rows, not just output_rows(), and come before the
    // background and self-capacitance values of the buttons.
    for (unsigned r = 0; r < tu; ++r) p = copy_buttons(p, conv + r * ru, ru);
    zrk_com_extract_bg_self_cap_data_for_0D(p, conv);
}

i16* zrk_com_extract_bg_self_cap_data_for_2D(i16* dptr, i16* conv) {
    if (chip == nullptr || dptr == nullptr || conv == nullptr) return dptr;
    const auto& c = chip->config;
    const u16 tu = c.inusecfg.tx_count;
    const zrk_sensor_data_size& raw = c.inuserawframe;
    // dptr is the start of the whole parsed frame here; the mutual block in front of this offset
    // must be left for the caller to fill.
    i16* out = rx_sections(dptr + c.inuseparsedframe.primarycap_data, conv, copy_columns);
    if (tu != 0 && raw.scap_tx_data >= tu) {
        // The data size is counted in rows of tu, but the raw rows are chip_tx() words apart: 60
        // words with tu 30 are 2 rows.
        const unsigned rows =
            rows_in_frame(raw.scap_tx_data / tu, c.rawframe_selfcap_row_offset, chip_tx());
        for (unsigned row = 0; row < rows; ++row) {
            const i16* src = conv + c.rawframe_selfcap_row_offset + row * chip_tx();
            for (unsigned j = 0; j < chip->limits.tx_max_count && j < SENSOR_MAX_TX; ++j) {
                const u8 line = c.tx_mapping_self_2D_row[j];
                // Lines outside the chip are skipped, so the panel's TX values are packed without
                // gaps.
                if (line < chip_tx()) *out++ = src[line];
            }
        }
    }
    return out;
}

void zrk_com_extract_bg_self_cap_data_for_0D(i16* dptr, i16* conv) {
    if (chip == nullptr || dptr == nullptr || conv == nullptr) return;
    const auto& c = chip->config;
    const u16 tu = c.inusecfg.tx_count;
    const zrk_sensor_data_size& raw = c.inuserawframe;
    // Writing starts at dptr itself, unlike the 2D variant, because callers pass a pointer already
    // behind the preceding button data.
    i16* out = rx_sections(dptr, conv, copy_buttons);
    if (tu != 0 && raw.scap_tx_data >= tu) {
        const unsigned rows =
            rows_in_frame(raw.scap_tx_data / tu, c.rawframe_selfcap_row_offset, chip_tx());
        for (unsigned row = 0; row < rows; ++row) {
            const i16* src = conv + c.rawframe_selfcap_row_offset + row * chip_tx();
            for (unsigned j = 0; j < c.button.tx_count && j < SENSOR_MAX_BUTTONS; ++j) {
                const u8 line = c.button_tx_index_self_2D_row[j];
                *out++ = line < chip_tx() ? src[line] : 0;
            }
        }
    }
}

void zrk_com_extract_0D_data(i16* dptr, i16* conv) {
    if (chip == nullptr || dptr == nullptr || conv == nullptr) return;
    const auto& c = chip->config;
    const u16 tu = c.inusecfg.tx_count;
    const u16 ru = c.inusecfg.rx_count;
    const u16 nr = c.button.rx_count < SENSOR_MAX_BUTTONS ? c.button.rx_count : SENSOR_MAX_BUTTONS;
    const u16 nt = c.button.tx_count < SENSOR_MAX_BUTTONS ? c.button.tx_count : SENSOR_MAX_BUTTONS;
    i16* out = dptr;
    // With one TX value per button, the decoded values of the button TX lines are averaged into a
    // single row; otherwise a row of buttons is written for each of the tu lines.
    if (sensor_config.button.tx_count_of_data == 1) {
        for (unsigned j = 0; j < nr; ++j) {
            const u8 col = c.button_rx_index[j];
            int64_t sum = 0;
            for (unsigned b = 0; b < nt && tu != 0 && col < ru; ++b) {
                const u8 x = c.button_tx_index[b];
                if (x >= tu) continue;
                // Reads the column straight from conv with stride ru, so this branch needs no
                // transpose. It also uses the plain wrapping sum, not the saturating lanes of the
                // other branch.
                sum += wrap_dot(common_param.inverse_matrix + x * tu, conv + col, tu, ru);
            }
            *out++ = static_cast<i16>(nt == 0 || tu == 0 ? 0 : sum / nt);
        }
    } else {
        // Transposed again here so that the function does not rely on an earlier call having
        // filled conv_trans.
        const bool have = tu != 0 && ru != 0 && transpose_mutual(conv, tu, ru);
        for (unsigned i = 0; i < tu; ++i) {
            for (unsigned j = 0; j < nr; ++j) {
                const u8 col = c.button_rx_index[j];
                *out++ = have && col < ru ? zrk_com_decode_dot(common_param.inverse_matrix + i * tu,
                                                               conv_trans + col * tu, tu)
                                          : 0;
            }
        }
    }
    zrk_com_extract_bg_self_cap_data_for_0D(out, conv);
}

void zrk_com_extract_partialCap_with_0D(i16* dptr, i16* conv) {
    if (chip == nullptr || dptr == nullptr || conv == nullptr) return;
    const u16 ru = chip->config.inusecfg.rx_count;
    const unsigned rows = partial_rows(ru);
    // Two passes over the rows keep the panel values together, with the button values of all rows
    // behind them.
    i16* out = dptr;
    if (ru != 0)
        for (unsigned r = 0; r < rows; ++r) out = copy_columns(out, conv + r * ru, ru);
    if (chip->config.button.rx_count > 0 && zrk_com_check_0D_extraction())
        for (unsigned r = 0; r < rows; ++r) out = copy_buttons(out, conv + r * ru, ru);
}

void zrk_com_extract_selfCap_with_0D(i16* dptr, i16* conv) {
    if (chip == nullptr || dptr == nullptr || conv == nullptr) return;
    const auto& c = chip->config;
    const u16 ru = c.inusecfg.rx_count;
    // Also keeps the division by ru below from dividing by zero.
    if (c.inuserawframe.scap_rx_data == 0 || ru == 0) return;
    const unsigned rows = idle_rows(c.inuseidlettwframe.size / ru, ru, 0);
    i16* out = dptr;
    for (unsigned r = 0; r < rows; ++r) out = copy_columns(out, conv + r * ru, ru);
    if (c.button.rx_count > 0 && zrk_com_check_0D_extraction())
        for (unsigned r = 0; r < rows; ++r) out = copy_buttons(out, conv + r * ru, ru);
}

void zrk_com_extract_0D_partialcapdata(i16* dptr, i16* conv) {
    if (chip == nullptr || dptr == nullptr || conv == nullptr || chip->config.button.rx_count == 0)
        return;
    const u16 ru = chip->config.inusecfg.rx_count;
    // The same row count as zrk_com_extract_partialCap_with_0D, so both variants cover the same
    // raw rows.
    const unsigned rows = partial_rows(ru);
    i16* out = dptr;
    for (unsigned r = 0; r < rows; ++r) out = copy_buttons(out, conv + r * ru, ru);
}

void zrk_com_extract_0D_selfcapdata(i16* dptr, i16* conv) {
    if (chip == nullptr || dptr == nullptr || conv == nullptr) return;
    const auto& c = chip->config;
    const u16 ru = c.inusecfg.rx_count;
    if (c.inuserawframe.scap_rx_data == 0 || c.button.rx_count == 0 || ru == 0 ||
        c.inuseidlettwframe.size < ru)
        return;
    i16* out = dptr;
    const unsigned rows = idle_rows(c.inuseidlettwframe.size / ru, ru, 0);
    for (unsigned r = 0; r < rows; ++r) out = copy_buttons(out, conv + r * ru, ru);
}

void zrk_com_process_noise_frame(i16* buf_out, i16* buf_in) {
    if (chip == nullptr || buf_out == nullptr || buf_in == nullptr) return;
    const auto& c = chip->config;
    const u16 tu = c.inusecfg.tx_count;
    const u16 ru = c.inusecfg.rx_count;
    const u16 t2 = c.display2d.tx_count;
    i16* out = buf_out;
    // Noise samples are copied undecoded, and the row count is the panel's whatever the scan mode,
    // unlike output_rows().
    for (unsigned r = 0; r < t2; ++r) out = copy_columns(out, buf_in + r * ru, ru);
    if (!zrk_com_check_0D_extraction()) return;
    if (sensor_config.button.tx_count_of_data == 1) {
        const u16 nr =
            c.button.rx_count < SENSOR_MAX_BUTTONS ? c.button.rx_count : SENSOR_MAX_BUTTONS;
        for (unsigned j = 0; j < nr; ++j) {
            const u8 col = c.button_rx_index[j];
            int64_t sum = 0;
            for (unsigned r = 0; r < tu && col < ru; ++r) sum += buf_in[r * ru + col];
            *out++ = static_cast<i16>(t2 == 0 ? 0 : sum / t2);
        }
    } else {
        for (unsigned r = 0; r < tu; ++r) out = copy_buttons(out, buf_in + r * ru, ru);
    }
}

void zrk_com_process_tag(zrk_bscan_tag* tag, i16*) {
    if (tag != nullptr) tag->num_op_pt = 0;
}

void zrk_com_apply_ignore_mask(i16* dest_ptr, i16* image_ptr, u8* ignore_mask_ptr, bool enable,
                               u16 pixels_2d_count) {
    // When disabled, nothing is copied: dest_ptr keeps its old contents unless it is the image
    // itself.
    if (!enable || pixels_2d_count == 0 || dest_ptr == nullptr || image_ptr == nullptr ||
        ignore_mask_ptr == nullptr)
        return;
    // Mask 0 becomes -1, all bits set, and keeps the pixel; mask 1 becomes 0 and clears it. Mask
    // bytes must be 0 or 1, since 2 would become 1 and leave just the lowest bit.
    for (unsigned i = 0; i < pixels_2d_count; ++i)
        dest_ptr[i] = static_cast<i16>(image_ptr[i] & static_cast<i16>(ignore_mask_ptr[i] - 1));
}

void zrk_com_flip_rx_axis(i16* image_ptr, u8 tx_2d_count, u8 rx_2d_cnt) {
    if (image_ptr == nullptr || rx_2d_cnt < 2) return;
    for (unsigned t = 0; t < tx_2d_count; ++t) {
        i16* row = image_ptr + t * rx_2d_cnt;
        // Stops at half the row, as going further would swap the pairs back. With 5 columns it
        // swaps 0 with 4 and 1 with 3, and the middle one stays.
        for (unsigned j = 0; j < rx_2d_cnt / 2u; ++j) {
            const i16 v = row[j];
            row[j] = row[rx_2d_cnt - 1 - j];
            row[rx_2d_cnt - 1 - j] = v;
        }
    }
}

void zrk_com_deconvolve(i16* dptr, i16* conv) {
    if (dptr == nullptr || conv == nullptr) return;
    const u16 ts = sensor_config.info.tx_count;
    const u16 rs = sensor_config.info.rx_count;
    // Sizes here come from sensor_config, not the in-use layout, so they are checked against the
    // chip first. A split_count below ts also keeps n at 1 or more.
    if (ts > chip_tx() || rs > chip_rx() || common_param.split_count >= ts) return;
    const u16 n = static_cast<u16>(ts - common_param.split_count);
    // Each output row reads all the samples of its group again, so dptr must not overlap conv.
    // Columns stay in raw order, without rx_mapping.
    for (unsigned t = 0; t < ts; ++t) {
        const i16* coef = common_param.inverse_matrix + t * n;
        for (unsigned r = 0; r < rs; ++r) {
            dptr[t * rs + r] =
                t < n ? wrap_dot(coef, conv + r, n, rs)
                      : wrap_dot(coef, conv + n * rs + r, static_cast<unsigned>(ts - n), rs);
        }
    }
}
