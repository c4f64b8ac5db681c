// Meta sub-packet: configuration format version and project name.
#include <stddef.h>
#include <string.h>

#include "parser/config_parser.h"
#include "common/touch_log.h"

static_assert(sizeof(toolCfgEntryDefine_type) == 52, "entry table row");
static_assert(sizeof(metaConfigParams) == 116, "meta record");

namespace {

// A u32 entry: 8-byte header and 4 bytes.
constexpr uint32_t kU32Entry = TOOL_ENTRY_HEADER_SIZE + 4;

constexpr toolCfgEntryDefine_type u32_row(uint32_t id, toolCfgType_type kind, size_t offset,
                                          uint32_t lo, uint32_t hi) {
    return ToolCfgScalarRow(id, kind, TOOL_CFG_ENTRY_TYPE_UINT32, kU32Entry, kU32Entry, offset, 0,
                            static_cast<int32_t>(lo), static_cast<int32_t>(hi));
}

}  // namespace

extern "C" {

const toolCfgEntryDefine_type sMetaConfigEntryTable[META_CONFIG_TABLE_ROWS] = {
    u32_row(0, TOOL_CFG_TYPE_VERSION, offsetof(metaConfigParams, sVersionInfo.majorVersion), 0,
            512),
    u32_row(1, TOOL_CFG_TYPE_VERSION, offsetof(metaConfigParams, sVersionInfo.minorVersion), 0,
            512),
    u32_row(6, TOOL_CFG_TYPE_META, offsetof(metaConfigParams, sProjectInfo.majorVersion), 0,
            UINT32_MAX),
    u32_row(7, TOOL_CFG_TYPE_META, offsetof(metaConfigParams, sProjectInfo.minorVersion), 0,
            UINT32_MAX),
    u32_row(8, TOOL_CFG_TYPE_META, offsetof(metaConfigParams, sProjectInfo.customVersion), 0,
            UINT32_MAX),
    // A name of 1 to 96 characters; one that fills the field loses its last
    // character to the NUL.
    ToolCfgScalarRow(9, TOOL_CFG_TYPE_META, TOOL_CFG_ENTRY_TYPE_STRING, TOOL_ENTRY_HEADER_SIZE + 1,
                     TOOL_ENTRY_HEADER_SIZE + META_PROJECT_NAME_LEN,
                     offsetof(metaConfigParams, sProjectInfo.project), 0, 0, 0),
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
              static_cast<unsigned>(pMetaCfg->sProjectInfo.majorVersion),
              static_cast<unsigned>(pMetaCfg->sProjectInfo.minorVersion),
              static_cast<unsigned>(pMetaCfg->sProjectInfo.customVersion));
    if (pMetaCfg->sProjectInfo.project[0] != '\0') {
        TOUCH_LOG(TOUCH_LOG_MED, "Project Name: %s", pMetaCfg->sProjectInfo.project);
    }
    return 0;
}

}  // extern "C"
