// Configuration packet parser: lists the sub-packets of a host blob and
// walks one sub-packet's entries into a record through an entry table.
// The blob comes from the host: every size is checked against what is left.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares the wire constants, table rows, stream types and functions for reading a host
// configuration blob in two stages. A blob is a 4-byte magic followed by packets, and a recognised
// packet holds sub-packets. First an instance is created over the blob and ParserGetSubPktTable
// lists the sub-packets as pointers into it; then ParserGetConfigEntries walks one listed payload
// into a caller's record under an entry table, with no instance needed. Both stages read through
// toolDataAccess_type, a set of callbacks with one shared handle. The constexpr helpers at the end
// build entry-table rows in C++.
#define TOOL_CFG_MAGIC 0x63546D49u    // "ImTc" in file order
#define TOOL_PKT_ID_CFGP 0x50676643u  // "CfgP"
#define TOOL_PKT_ID_SUBPKTS 0xA000u
// Marks a live parser instance in memory and never appears in the blob. ParserCreateInstance
// writes it, later calls compare it, and ParserDestroyInstance clears it.
#define PARSER_HANDLE_MAGIC 0x43666750u
// Capacity of the stack array that collects rows during a listing. A blob with more sub-packets
// yields the first 50 rows and PARSER_STATUS_BUFFULL.
#define PARSER_MAX_SUBPKTS 50
// Three 32-bit fields: id, packet number and size. The size field counts these 12 bytes too, so a
// packet with an empty body states 12 and anything lower is rejected.
#define TOOL_PKT_HEADER_SIZE 12u
// Two 32-bit fields: id and size. As with packets, the size includes the header, so a stated 24
// means a 16-byte payload.
#define TOOL_SUBPKT_HEADER_SIZE 8u
#define TOOL_ENTRY_HEADER_SIZE 8u

// END_OF_DATA is not an error on the memory stream: a read that takes exactly the last byte
// already returns it. Callers must therefore test for FAILURE, not for anything other than
// SUCCESS, unless more data has to follow.
typedef uint8_t toolStatus_type;
enum { TOOL_STATUS_SUCCESS = 0, TOOL_STATUS_FAILURE = 1, TOOL_STATUS_END_OF_DATA = 2 };

// Signed on purpose: negative values are failures, while the positive BUFFULL still delivers a
// usable table. A caller that treats every non-zero value as failure would discard that table.
typedef int8_t parserStatusType;
enum {
    PARSER_STATUS_MEM = -4,
    PARSER_STATUS_BADINPUT = -3,
    PARSER_STATUS_INVHANDLE = -2,
    PARSER_STATUS_FAILURE = -1,
    PARSER_STATUS_SUCCESS = 0,
    PARSER_STATUS_BUFFULL = 1
};

// The one-byte typedef, kept apart from its enum constants, fixes the width inside
// toolCfgEntryDefine_type, whose 52-byte layout depends on it.
typedef uint8_t toolCfgEntryType_type;
enum {
    TOOL_CFG_ENTRY_TYPE_BLOB = 0,
    TOOL_CFG_ENTRY_TYPE_UINT32 = 1,
    TOOL_CFG_ENTRY_TYPE_INT32 = 2,
    TOOL_CFG_ENTRY_TYPE_UINT16 = 3,
    TOOL_CFG_ENTRY_TYPE_INT16 = 4,
    TOOL_CFG_ENTRY_TYPE_FLOAT = 5,
    TOOL_CFG_ENTRY_TYPE_BOOL = 6,
    TOOL_CFG_ENTRY_TYPE_STRING = 7,
    TOOL_CFG_ENTRY_TYPE_MAP = 8,
    TOOL_CFG_ENTRY_TYPE_ARRAY = 9,
    TOOL_CFG_ENTRY_TYPE_UINT8 = 10,
    TOOL_CFG_ENTRY_TYPE_INT8 = 11,
    TOOL_CFG_ENTRY_TYPE_UNKNOWN = 12
};

// Tags the row's type column; it is a different number space from entry_type, although both are
// single bytes and would convert silently if swapped.
typedef uint8_t toolCfgType_type;
enum {
    TOOL_CFG_TYPE_VERSION = 0,
    TOOL_CFG_TYPE_CFG = 1,
    TOOL_CFG_TYPE_ENV_CFG = 2,
    TOOL_CFG_TYPE_GESTURE_CFG = 3,
    TOOL_CFG_TYPE_SRE_CFG = 4,
    TOOL_CFG_TYPE_AUE = 5,
    TOOL_CFG_TYPE_PRECLASSIFIER = 6,
    TOOL_CFG_TYPE_TSC = 7,
    TOOL_CFG_TYPE_SENSOR = 8,
    TOOL_CFG_TYPE_PLATFORM = 9,
    TOOL_CFG_TYPE_FRAMEWORK = 10,
    TOOL_CFG_TYPE_META = 11
};

// These values are the indexes of the id array in ToolMapSubpktID, so the order here and there
// must match. Wire id 0xA500 sits at index 2 and so maps to TOOL_SUBPKT_AFE_NEST. UNKNOWN must
// stay last, because it is both the array's length and the answer for an unlisted id.
typedef uint32_t toolSubpktID_type;
enum {
    TOOL_SUBPKT_COMMON = 0,
    TOOL_SUBPKT_AFE = 1,
    TOOL_SUBPKT_AFE_NEST = 2,
    TOOL_SUBPKT_ALGO = 3,
    TOOL_SUBPKT_ALGO_NEST = 4,
    TOOL_SUBPKT_TOOL = 5,
    TOOL_SUBPKT_CFG = 6,
    TOOL_SUBPKT_CFG_ALGO = 7,
    TOOL_SUBPKT_CFG_AFE = 8,
    TOOL_SUBPKT_CFG_DAEMON = 9,
    TOOL_SUBPKT_CFG_SRE = 10,
    TOOL_SUBPKT_CFG_CKSM = 11,
    TOOL_SUBPKT_AUE = 12,
    TOOL_SUBPKT_PRECLASSIFIER = 13,
    TOOL_SUBPKT_TSC = 14,
    TOOL_SUBPKT_SENSOR = 15,
    TOOL_SUBPKT_PLATFORM = 16,
    TOOL_SUBPKT_FRAMEWORK = 17,
    TOOL_SUBPKT_UNKNOWN = 18
};

// One row of an entry table (52 bytes). Sizes include the 8-byte entry header.
typedef struct toolCfgEntryDefine_type {
    uint32_t ID;
    toolCfgType_type type;
    toolCfgEntryType_type entry_type;
    uint32_t min_size;
    uint32_t max_size;
    // Holds BLOB, value 0, in rows built by ToolCfgScalarRow, where it stands for no array.
    toolCfgEntryType_type array_type;
    // Byte offset of the destination within the record; the row helpers narrow it from size_t to
    // 32 bits.
    uint32_t value_offset;
    uint32_t element_size;
    uint32_t element_min_size;
    uint32_t element_max_size;
    // Integer limits are signed 32-bit for all entry types, whatever the width of the value
    // itself.
    int32_t min_value;
    int32_t max_value;
    float min_float;
    float max_float;
} toolCfgEntryDefine_type;

// Stream access. seek is relative to the current position.
typedef toolStatus_type (*toolReadFn)(void* buffer, uint32_t size, void* handle);
typedef toolStatus_type (*toolWriteFn)(const void* buffer, uint32_t size, void* handle);
typedef toolStatus_type (*toolSeekFn)(int64_t size, void* handle);
typedef toolStatus_type (*toolTellFn)(uint32_t* position, void* handle);

// The wrappers ToolRead, ToolWrite, ToolSeek and ToolTell check for a NULL callback and return
// FAILURE, so a stream may leave out what it does not support. The memory stream leaves write_fn
// and tell_fn NULL.
typedef struct toolDataAccess_type {
    toolReadFn read_fn;
    toolWriteFn write_fn;
    toolSeekFn seek_fn;
    toolTellFn tell_fn;
    // Passed unchanged as the last argument of each callback, which casts it back: a
    // toolDataMem_type for the memory callbacks, a FILE* for the file ones. Callbacks and handle
    // must therefore be set as a pair.
    void* handle;
} toolDataAccess_type;

// State of a memory stream. The buffer is borrowed, not copied, and must stay valid while the
// stream is in use. Because position is signed, the parser refuses blobs above INT32_MAX bytes
// before setting one up.
typedef struct toolDataMem_type {
    uint32_t filesize;
    const uint8_t* buffer;
    int32_t position;  // bytes consumed, 0..filesize
} toolDataMem_type;

typedef struct parserConfigSubPktTableType {
    uint32_t id;
    void* config;   // payload inside the caller's blob, behind the 8-byte header
    uint32_t size;  // payload size
} parserConfigSubPktTableType;

// The instance behind the void* handle. It owns the toolDataMem_type that toolHandle.handle points
// to and the current sub-packet table, but not the blob.
typedef struct parserHandleType {
    uint32_t magic;
    toolDataAccess_type toolHandle;
    uint32_t configSubPktTableSize;
    // Freed by the next listing, by reuse of the instance for another blob, and by destruction.
    // Callers get this same pointer, so they must not free it or keep it across those calls.
    parserConfigSubPktTableType* configSubPktTable;
} parserHandleType;

// The window of the record that a walk may write into.
typedef struct toolCfgBounds_type {
    void* base;
    uint32_t size;
} toolCfgBounds_type;

typedef struct ToolSubpktCkSm_struct {
    struct ToolSubpktCkSm_struct* next;
    int32_t subpkt_id;
} ToolSubpktCkSm_type;

// Parser. The blob must outlive the listed rows. configSize must be given.
parserStatusType ParserCreateInstance(void** iHandle, void* config, size_t configSize);
// Rows hold the payload address and size without the 8-byte header, ready to be passed to
// ParserGetConfigEntries.
parserStatusType ParserGetSubPktTable(void* handle, parserConfigSubPktTableType** ppTable,
                                      size_t* pNumRows);
parserStatusType ParserGetConfigEntries(void* configStruct, size_t configStructSize, void* config,
                                        size_t configSize,
                                        const toolCfgEntryDefine_type* cfgEntryIDTable,
                                        size_t cfgEntryIDTableSize);
void ParserDestroyInstance(void* handle);

// Entry walkers.
toolStatus_type ToolProcessSubPkt(toolDataAccess_type* stream, const toolCfgEntryDefine_type* table,
                                  uint32_t rowCount, uint32_t payloadSize, void* base,
                                  const toolCfgBounds_type* bounds, ToolSubpktCkSm_type* cksm);
toolStatus_type ToolProcessEntryMap(toolDataAccess_type* stream,
                                    const toolCfgEntryDefine_type* table, uint32_t rowCount,
                                    uint32_t payloadSize, void* mapField,
                                    const toolCfgBounds_type* bounds, ToolSubpktCkSm_type* cksm);
toolStatus_type ToolProcessEntryArray(toolDataAccess_type* stream,
                                      const toolCfgEntryDefine_type* table, uint32_t rowCount,
                                      const toolCfgEntryDefine_type* row, uint32_t payloadSize,
                                      void* head, const toolCfgBounds_type* bounds,
                                      ToolSubpktCkSm_type* cksm);
toolStatus_type ToolProcessEntryPayload(toolDataAccess_type* stream,
                                        const toolCfgEntryDefine_type* row, uint32_t payloadSize,
                                        void* field, const toolCfgBounds_type* bounds,
                                        ToolSubpktCkSm_type* cksm);
toolStatus_type ToolGetEntry(toolDataAccess_type* stream, uint32_t* pId,
                             toolCfgEntryType_type* pType, uint32_t* pSize);
toolStatus_type ToolCfgSkipBytes(toolDataAccess_type* stream, uint32_t count,
                                 ToolSubpktCkSm_type* cksm);
void ToolCfgInitBounds(toolCfgBounds_type* bounds, void* base, uint32_t size);

// Streams.
toolStatus_type ToolRead(toolDataAccess_type* stream, void* buffer, uint32_t size);
toolStatus_type ToolWrite(toolDataAccess_type* stream, const void* buffer, uint32_t size);
toolStatus_type ToolSeek(toolDataAccess_type* stream, int64_t size);
toolStatus_type ToolTell(toolDataAccess_type* stream, uint32_t* position);
toolStatus_type ToolDataReadMem(void* buffer, uint32_t size, void* handle);
toolStatus_type ToolDataSeekMem(int64_t size, void* handle);
toolStatus_type ToolDataTellMem(uint32_t* position, void* handle);
// File stream over a FILE*; not used by the library itself.
toolStatus_type ToolDataRead(void* buffer, uint32_t size, void* handle);
toolStatus_type ToolDataWrite(const void* buffer, uint32_t size, void* handle);
toolStatus_type ToolDataSeek(int64_t size, void* handle);
toolStatus_type ToolDataTell(uint32_t* position, void* handle);
// Fills a memory stream over buffer/size (mem is the caller's state record).
void ToolInitMemStream(toolDataAccess_type* stream, toolDataMem_type* mem, const void* buffer,
                       uint32_t size);

// Reads the next 32-bit value and steps back, so the following read sees the same four bytes.
toolStatus_type ToolPeekID(toolDataAccess_type* stream, uint32_t* pId);
toolStatus_type ToolGetPktHeader(toolDataAccess_type* stream, uint32_t* pId, uint32_t* pPktNumber,
                                 uint32_t* pPktSize);
toolStatus_type ToolGetID(toolDataAccess_type* stream, uint32_t* pId, uint32_t* pSize);
toolStatus_type ToolGetSubpkt(toolDataAccess_type* stream, toolSubpktID_type* pSubpkt,
                              uint32_t* pSize);
// Unlisted ids give TOOL_SUBPKT_UNKNOWN, not an error.
toolSubpktID_type ToolMapSubpktID(uint32_t id);

ToolSubpktCkSm_type* ToolCfgSubpktFindCksm(ToolSubpktCkSm_type* list, int32_t subpkt_id);
ToolSubpktCkSm_type* ToolCfgSubpktInitCksm(ToolSubpktCkSm_type** list, int32_t subpkt_id);
void ToolCfgCksmUpdate(ToolSubpktCkSm_type* cksm, const void* data, uint32_t size);
void ToolCfgCksmFinal(ToolSubpktCkSm_type* cksm);

// Meta sub-packet (id "meta"): format version and configuration project.
#define META_SUBPKT_ID 0x6174656Du
// Capacity of the project array in bytes, including room for any terminator.
#define META_PROJECT_NAME_LEN 96
#define META_CONFIG_TABLE_ROWS 6

typedef struct metaFormatVersion {
    uint32_t majorVersion;
    uint32_t minorVersion;
} metaFormatVersion;

typedef struct metaConfigVersion {
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t customVersion;
    char project[META_PROJECT_NAME_LEN];
} metaConfigVersion;

// Consists of 32-bit numbers followed by characters, so there is no padding: sProjectInfo starts
// at byte 8, project at byte 20, and the whole record is 116 bytes. Offsets in an entry table must
// follow any change here.
typedef struct metaConfigParams {
    metaFormatVersion sVersionInfo;
    metaConfigVersion sProjectInfo;
} metaConfigParams;

// The bound is part of the declaration, so sizeof works wherever the header is included and the
// definition must have exactly this many rows.
extern const toolCfgEntryDefine_type sMetaConfigEntryTable[META_CONFIG_TABLE_ROWS];

// 0 on success; non-zero (KYT_S_EFAIL) when the payload does not parse.
uint8_t Meta_SetConfig(void* pConfig, size_t size, metaConfigParams* pMetaCfg);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// Bytes of a scalar entry's value; 0 for the types that carry no scalar.
constexpr uint32_t ToolCfgValueWidth(toolCfgEntryType_type t) {
    switch (t) {
        case TOOL_CFG_ENTRY_TYPE_UINT32:
        case TOOL_CFG_ENTRY_TYPE_INT32:
        case TOOL_CFG_ENTRY_TYPE_FLOAT:
            return 4;
        case TOOL_CFG_ENTRY_TYPE_UINT16:
        case TOOL_CFG_ENTRY_TYPE_INT16:
            return 2;
        case TOOL_CFG_ENTRY_TYPE_UINT8:
        case TOOL_CFG_ENTRY_TYPE_INT8:
        case TOOL_CFG_ENTRY_TYPE_BOOL:
            return 1;
        // BLOB, STRING, MAP, ARRAY and UNKNOWN end here. ToolCfgValueRow would give them a size of
        // just the 8-byte header, so a STRING row has to come from ToolCfgScalarRow with explicit
        // sizes.
        default:
            return 0;
    }
}

// A table row for one scalar or STRING entry (no array, no float limits).
constexpr toolCfgEntryDefine_type ToolCfgScalarRow(uint32_t id, toolCfgType_type type,
                                                   toolCfgEntryType_type entryType,
                                                   uint32_t minSize, uint32_t maxSize,
                                                   size_t offset, uint32_t elementSize,
                                                   int32_t minValue, int32_t maxValue) {
    // Designated initialisers have to follow the member order of the struct, so reordering its
    // fields means reordering these lines.
    return toolCfgEntryDefine_type{.ID = id,
                                   .type = type,
                                   .entry_type = entryType,
                                   .min_size = minSize,
                                   .max_size = maxSize,
                                   .array_type = TOOL_CFG_ENTRY_TYPE_BLOB,
                                   .value_offset = static_cast<uint32_t>(offset),
                                   .element_size = elementSize,
                                   .element_min_size = 0,
                                   .element_max_size = 0,
                                   .min_value = minValue,
                                   .max_value = maxValue,
                                   .min_float = 0.0f,
                                   .max_float = 0.0f};
}

// A table row for one scalar value, sized by its type's width, with its
// integer and float limits.
constexpr toolCfgEntryDefine_type ToolCfgValueRow(uint32_t id, toolCfgType_type type,
                                                  toolCfgEntryType_type entryType, size_t offset,
                                                  int32_t minValue, int32_t maxValue,
                                                  float minFloat = 0.0f, float maxFloat = 0.0f) {
    // The width fixes both size limits and the element size. For UINT16 it is 2, giving min_size =
    // max_size = 8 + 2 = 10 and element_size = 2; for FLOAT it is 4, giving 12, 12 and 4.
    const uint32_t width = ToolCfgValueWidth(entryType);
    toolCfgEntryDefine_type r =
        ToolCfgScalarRow(id, type, entryType, TOOL_ENTRY_HEADER_SIZE + width,
                         TOOL_ENTRY_HEADER_SIZE + width, offset, width, minValue, maxValue);
    // Set afterwards because ToolCfgScalarRow zeroes both float limits.
    r.min_float = minFloat;
    r.max_float = maxFloat;
    return r;
}
#endif
