// Entry tables of the AFE configuration sub-packets.
#pragma once

#include "parser/config_parser.h"
#include "hal/zrk_afe_config.h"

#ifdef __cplusplus
extern "C" {
#endif

// The explicit bounds matter to the setters: walk() deduces its row count from the array type,
// which it could not do from an extern declared with empty brackets.
extern const toolCfgEntryDefine_type
    preClassifier_config_entry_table[AFE_CFG_ROW_COUNT_PRECLASSIFIER];
extern const toolCfgEntryDefine_type tsc_config_entry_table[AFE_CFG_ROW_COUNT_TSC];
extern const toolCfgEntryDefine_type sensor_config_entry_table[AFE_CFG_ROW_COUNT_SENSOR];
extern const toolCfgEntryDefine_type platform_config_entry_table[AFE_CFG_ROW_COUNT_PLATFORM];

#ifdef __cplusplus
}
#endif
