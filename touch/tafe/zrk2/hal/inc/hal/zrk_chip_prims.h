// What the three models share below their own code: the interrupt line,
// reset line and timer primitives, the interrupt register map installation,
// the CRC-error interrupt helpers, the scan interval and the module state.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct irq_param;
struct tsc_op_mode_s;

// Primitives: the platform status (eTouchAfeErr) passed through unchanged.
int chip_irq_state(uint8_t* state);  // line level, 0 = low (asserted)
int chip_enable_irq(void);
int chip_disable_irq(void);
void chip_delay(uint32_t us);
int chip_reset_pin(bool level);  // false holds the controller in reset

// Add or remove the CRC-error interrupt in an interrupt-enable value (ZRK21S),
// and the empty twins of the other models.
void chip_enable_crc_err_int(uint16_t* tsiinten);
void chip_disable_crc_err_int(uint16_t* tsiinten);
void chip_enable_crc_err_int_stub(uint16_t* tsiinten);
void chip_disable_crc_err_int_stub(uint16_t* tsiinten);

// Stops the interrupt watchdog timer.
void stop_timer(void);
// Installs a model's interrupt register map (at most 90 bytes are copied).
int initialize_irq_params(const struct irq_param* map, uint32_t size);
// Scan interval in microseconds for a frequency and cycle count: 0 for a zero
// frequency, 0xFFFFFFFF when it would not fit.
uint32_t zrk20x_get_scan_interval_us(uint16_t freq, uint16_t cycle);

// Logs the first 72 registers from 0x6000 (error paths; mutex_command held).
// 0, or the failed read's result with nothing logged.
int zrk_register_dump(void);

#define ZRK_REG_DUMP_BASE 0x6000u
#define ZRK_REG_DUMP_WORDS 72u

// One register file of a model's register dump: registers read as one
// block, analog registers one by one, or RAM in reads of 32 words.
enum { ZRK_DUMP_BLOCK = 0, ZRK_DUMP_ANALOG = 1, ZRK_DUMP_RAM = 2 };
typedef struct zrk_dump_file {
    uint8_t kind;
    uint16_t count;
    uint16_t first;
} zrk_dump_file;
#define ZRK_DUMP_RAM_READ_WORDS 32u
// Fills `buffer` from word 1: per file its count, its first address and
// its values (0 where a read failed; the results are not checked). Word 0
// is the caller's. Answers the number of values.
uint16_t zrk_dump_register_files(const zrk_dump_file* files, size_t n, uint16_t* buffer);

// Module state.
extern struct tsc_op_mode_s* op_mode;  // element Best_freq_Index of tsc_config.op_modes
extern int16_t Best_freq_Index;
extern uint8_t split_count;
extern bool split_route;
extern uint16_t frame_data_size;
extern uint16_t bg_noise_data_size;
extern int16_t MUT_POL_RAM[400];
extern int16_t OFFSET_RAM[64];
extern uint16_t XCFG[2];
extern uint16_t YCFG[2];
extern int16_t inverse_matrix[4096];
extern uint8_t production_row_map[64];
extern uint8_t production_col_map[32];
extern int32_t afe_test_avg_img[2240];
extern int16_t afe_test_scratch_img[2240];

#ifdef __cplusplus
}
#endif
