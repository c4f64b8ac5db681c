// Steps the controller models make the same way on their own registers: the
// analog access through an address/data pair, the four-word unlock, the
// reset sequence and the voltage codes; and, for the ZRK20S and ZRK21S,
// the receiver calibration and the model constants of the common record.
// Each model passes its register addresses and keeps its own messages
// where they differ.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "hal/zrk_chip.h"
#include "hal/zrk_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zrk_model_regs {
    u16 analog_addr;   // analog register address (bit 15 = read)
    u16 analog_write;  // analog write data
    u16 analog_read;   // analog read data
    u16 unlock;        // register-access sequence register
    u16 sysctl;        // system control (soft reset)
    u16 status;        // interrupt status (reset bit cleared after a reset)
} zrk_model_regs;

// Through the selected model's access slots; ORed bus statuses.
int zrk_model_write_analog(const zrk_model_regs* m, u16 reg, u16 value);
int zrk_model_read_analog(const zrk_model_regs* m, u16 reg, u16* value);  // -1 for a null value
int zrk_model_access_sequence(const zrk_model_regs* m);
// Soft: system control = 0x0080; hard: the reset pin pulsed low for 20 us.
// Then 20 ms to settle and the reset status bit cleared.
int zrk_model_reset_sequence(const zrk_model_regs* m, bool soft);

// 2-bit codes of the analog voltages from millivolts: common mode 1300 to
// 1800, swing 1900 to 3600. A value outside its range gives the code of
// the nearest end and sets *forced.
u16 zrk_model_vcm_code(u16 mv, bool* forced);
u16 zrk_model_swing_code(u16 mv, bool* forced);

// The Kord status words of the ZRK20S and ZRK20H and their data types:
// 0xCAFE double tap, 0xFEED gesture, 0xF1FA idle exit, 0xDEED early wake.
// 0 with *type set; -1 for a null type or another word (*type unchanged).
int zrk_model_parse_kordstat(u16* type, u16 value);
// Polls the Kord control register `cpuctrl` until it reads 0: at most 60
// reads, 20 ms apart, each logged under `fn`. The ORed read statuses, | 5
// when it never read 0.
int zrk_model_kord_stopped(u16 cpuctrl, const char* fn);

// Receiver calibration of the ZRK20S and ZRK21S: oscillator words cleared,
// one mutual cycle, the start word, 2 ms, the busy bit; then the 22 results
// logged, the bias word and system control back. `tag` names the model in
// the messages; a non-zero trace_file records a trace at each failure.
typedef struct zrk_rxcal_regs {
    u16 dco;          // the two oscillator words
    u16 afecfg;       // start word 0x1002, bit 1 busy
    u16 results;      // CD0 .. CD21
    u16 sysctl;       // 0x0600 after the calibration
    u16 bias_analog;  // analog bias word, 0 after the calibration
    const char* tag;
    uint8_t trace_file;
} zrk_rxcal_regs;
// 0, a positive bus status of the finishing writes (logged, not fatal), or
// -1 when the calibration did not run or did not finish.
int zrk_com_calibrate_receivers(const zrk_rxcal_regs* c);

// The constants both models put in common_param before the configuration,
// with their register map, channel options and partial-scan count.
void zrk_com_set_model_constants(const sZrkComRegDef* reg, channel_config_t* channel_config,
                                 u16 partial_count);

// Channel enable words of the ZRK20S and ZRK21S from a line map (0xFF: line
// not used), added to words the caller zeroed: 30 drive lines, 15 a word;
// 22 sense lines, 11 a word, the first sense word also carrying the channel
// options (bit 15 sense and bit 14 drive powered, bit 13 background scan,
// bits 11-12 its polarity).
void zrk_com_drive_channel_words(const u8* row_array, u16* xcfg);
void zrk_com_sense_channel_words(const u8* col_array, u16* ycfg, const channel_config_t* cfg);

// After the common configuration: the frame sizes of the sensor and the
// split settings the module chose, in common_param and the driver globals.
void zrk_com_take_layout(void);

#ifdef __cplusplus
}
#endif
