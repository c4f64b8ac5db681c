// ZRK20H frequency search and hop, inspection selection and the register
// dump of the register-dump command: the `freq_search` group and the
// select_inspection / reg_dump slots of the `test` group.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "hal/zrk_chip.h"

#ifdef __cplusplus
extern "C" {
#endif

int zrk20h_frequency_scan_init(void);
int zrk20h_frequency_scan(size_t index);
int zrk20h_frequency_scan_complete(int index, zrk_param_bscan* unused);
int zrk20h_frequency_hop(size_t index, zrk_param_bscan* unused);

struct zrk_inspection_item* zrk20h_inspection_select(u16 test_id);

// Register dump layout: word 0 the file count, then per file its register
// count, its first address and the values.
#define ZRK20H_REG_DUMP_FILES 12u
#define ZRK20H_REG_DUMP_VALUES 402u
#define ZRK20H_REG_DUMP_WORDS (1u + 2u * ZRK20H_REG_DUMP_FILES + ZRK20H_REG_DUMP_VALUES)  // 427

// Fills `buffer` (at least ZRK20H_REG_DUMP_WORDS words); 0, or -1 for a
// null buffer.
int zrk20h_reg_dump(u16* buffer);

#ifdef __cplusplus
}
#endif
