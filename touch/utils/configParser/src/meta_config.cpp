// Meta sub-packet: configuration format version and project name.
#include <stddef.h>
#include <string.h>

#include "parser/config_parser.h"
#include "common/touch_log.h"

static_assert(sizeof(toolCfgEntryDefine_type) == 52, "entry table row");
static_assert(sizeof(metaConfigParams) == 116, "meta record");

#define META_U32_ROW(id, kind, field, lo, hi)                                                   \
    {                                                                                           \
        (id), (kind), TOOL_CFG_ENTRY_TYPE_UINT32, 12, 12, 0,                                    \
            (uint32_t)offsetof(metaConfigParams, field), 0, 0, 0, (int32_t)(lo), (int32_t)(hi), \
            0.0f, 0.0f                                                                          \
    }

extern "C" {

const toolCfgEntryDefine_type sMetaConfigEntryTable[META_CONFIG_TABLE_ROWS] = {
    META_U32_ROW(0, TOOL_CFG_TYPE_VERSION, sVersionInfo.majorVersion, 0, 512),
    META_U32_ROW(1, TOOL_CFG_TYPE_VERSION, sVersionInfo.minorVersion, 0, 512),
    META_U32_ROW(6, TOOL_CFG_TYPE_META, sProjectInfo.majorVersion, 0, 0xFFFFFFFFu),
    META_U32_ROW(7, TOOL_CFG_TYPE_META, sProjectInfo.minorVersion, 0, 0xFFFFFFFFu),
    META_U32_ROW(8, TOOL_CFG_TYPE_META, sProjectInfo.customVersion, 0, 0xFFFFFFFFu),
    {9, TOOL_CFG_TYPE_META, TOOL_CFG_ENTRY_TYPE_STRING, 9, 8 + META_PROJECT_NAME_LEN, 0,
     (uint32_t)offsetof(metaConfigParams, sProjectInfo.project), 0, 0, 0, 0, 0, 0.0f, 0.0f},
};

uint8_t Meta_SetConfig(void* pConfig, size_t size, metaConfigParams* pMetaCfg) {
    parserStatusType st = PARSER_STATUS_BADINPUT;
    if (pMetaCfg != NULL) {
        memset(pMetaCfg, 0, sizeof(*pMetaCfg));
        st = ParserGetConfigEntries(pMetaCfg, sizeof(*pMetaCfg), pConfig, size,
                                    sMetaConfigEntryTable, META_CONFIG_TABLE_ROWS);
    }
    if (st != PARSER_STATUS_SUCCESS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "%s: Failed to parse metadata configuration!", "Meta_SetConfig");
        // A negative parser status does not fit the framework's result code.
        return 1;
    }
    TOUCH_LOG(TOUCH_LOG_MED, "Config Version: %u.%u.%u",
              (unsigned)pMetaCfg->sProjectInfo.majorVersion,
              (unsigned)pMetaCfg->sProjectInfo.minorVersion,
              (unsigned)pMetaCfg->sProjectInfo.customVersion);
    if (pMetaCfg->sProjectInfo.project[0] != '\0') {
        TOUCH_LOG(TOUCH_LOG_MED, "Project Name: %s", pMetaCfg->sProjectInfo.project);
    }
    return 0;
}

}  // extern "C"
