// The algorithm configuration's entry table and its walker, for the loader
// and for host tools that name entries.
#pragma once

#include <stdint.h>

#include "algo/vrex_config.h"
#include "parser/config_parser.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VREX_CONFIG_TABLE_ROWS 507

extern const toolCfgEntryDefine_type config_entry_table[VREX_CONFIG_TABLE_ROWS];

// Walks one algorithm sub-packet payload into cfg_entry->config through
// config_entry_table (the only table it knows); version rows go to *status.
toolStatus_type ToolProcessCfgAlgoSubpkt(toolDataAccess_type* access, toolCfgType_type type,
                                         const toolCfgEntryDefine_type* table, uint32_t rows,
                                         cfgStatusStruct_type* status,
                                         cfgEntryStructures_type* cfg_entry, uint32_t size,
                                         ToolSubpktCkSm_type* cksm);

// Configuration printers; they print nothing.
void ToolPrintCfg(const vrex_config_type* config);
void ToolPrintEnvCfg(const env_config_type* config);

#ifdef __cplusplus
}
#endif
