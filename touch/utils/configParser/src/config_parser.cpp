// Parser instance and sub-packet listing over a host configuration blob.
#include <stdint.h>
#include <string.h>

#include "parser/config_parser.h"
#include "osal/mm_memory.h"
#include "parser_internal.h"
#include "common/touch_log.h"

// Manages a parser instance over a caller's blob, lists the blob's sub-packets, and starts the
// walk of a single payload. Creation binds a memory stream to the blob; listing rewinds that
// stream, steps through packets and sub-packets, and stores a heap copy of the rows in the
// instance. ParserGetConfigEntries stands apart: it builds its own stream on the stack and hands
// it to ToolProcessSubPkt. The instance must be created before listing and destroyed last, and the
// blob has to live as long as the rows are used.
#define TOUCH_LOG_TAG "parser: "

namespace {

// The blob starts with its 4-byte magic.
constexpr uint32_t kMagicSize = sizeof(uint32_t);

void log_unable(int value) {
    TLOG(TOUCH_LOG_ERR, "unable to parse configuration (%d)!!", value);
}

// Reuses the toolDataMem_type already attached to the instance. It has to be attached beforehand,
// because ToolInitMemStream returns without doing anything when given NULL.
void point_stream(parserHandleType* h, void* config, uint32_t size) {
    toolDataMem_type* mem = static_cast<toolDataMem_type*>(h->toolHandle.handle);
    ToolInitMemStream(&h->toolHandle, mem, config, size);
}

// Resets pointer and count together, so calling it again before a new table exists does nothing.
// Any table pointer given out earlier is dead afterwards.
void free_table(parserHandleType* h) {
    if (h->configSubPktTable != NULL) MM_FREE(h->configSubPktTable);
    h->configSubPktTable = NULL;
    h->configSubPktTableSize = 0;
}

// Reads the magic through the pointer, so the argument must be NULL or point to readable memory.
bool valid_handle(const void* handle) {
    return handle != NULL &&
           static_cast<const parserHandleType*>(handle)->magic == PARSER_HANDLE_MAGIC;
}

}  // namespace

extern "C" {

// *iHandle must be NULL, for a new instance, or a live instance to be pointed at another blob; an
// uninitialised variable would be dereferenced. The argument checks come before any change, so bad
// input leaves an existing instance and its table as they were.
parserStatusType ParserCreateInstance(void** iHandle, void* config, size_t configSize) {
    if (iHandle == NULL) return PARSER_STATUS_INVHANDLE;
    parserHandleType* h = static_cast<parserHandleType*>(*iHandle);
    if (h != NULL && h->magic != PARSER_HANDLE_MAGIC) {
        TLOG(TOUCH_LOG_ERR, "invalid magic number");
        return PARSER_STATUS_INVHANDLE;
    }
    // A blob is never parsed without its length; the stream position is 32-bit signed.
    if (config == NULL || configSize == 0 || configSize > static_cast<size_t>(INT32_MAX))
        return PARSER_STATUS_BADINPUT;

    if (h == NULL) {
        h = static_cast<parserHandleType*>(MM_MALLOC(sizeof(parserHandleType)));
        if (h == NULL) return PARSER_STATUS_MEM;
        // Both allocations are made before *iHandle is written. If the second fails, the first is
        // released and the caller's handle is still NULL.
        toolDataMem_type* mem = static_cast<toolDataMem_type*>(MM_MALLOC(sizeof(toolDataMem_type)));
        if (mem == NULL) {
            MM_FREE(h);
            return PARSER_STATUS_MEM;
        }
        memset(h, 0, sizeof(*h));
        h->magic = PARSER_HANDLE_MAGIC;
        h->toolHandle.handle = mem;
        point_stream(h, config, static_cast<uint32_t>(configSize));
        *iHandle = h;
        return PARSER_STATUS_SUCCESS;
    }

    if (h->toolHandle.handle == NULL) {
        TLOG(TOUCH_LOG_ERR, "BUG: handle incomplete!");
        toolDataMem_type* mem = static_cast<toolDataMem_type*>(MM_MALLOC(sizeof(toolDataMem_type)));
        if (mem == NULL) return PARSER_STATUS_MEM;
        h->toolHandle.handle = mem;
    } else if (h->toolHandle.read_fn != ToolDataReadMem ||
               h->toolHandle.seek_fn != ToolDataSeekMem || h->toolHandle.write_fn != NULL) {
        // Only reported here; point_stream below overwrites the callbacks and so restores the
        // state.
        TLOG(TOUCH_LOG_ERR, "BUG: invalid handle! Forcing handle state!");
    }
    // The old rows point into the previous blob, so they must go before the stream moves to the
    // new one.
    free_table(h);
    point_stream(h, config, static_cast<uint32_t>(configSize));
    return PARSER_STATUS_SUCCESS;
}

// Walks the whole blob each time it is called. The previous table is released before the output
// pointers are checked, so even a call that returns BADINPUT invalidates earlier rows.
parserStatusType ParserGetSubPktTable(void* handle, parserConfigSubPktTableType** ppTable,
                                      size_t* pNumRows) {
    if (!valid_handle(handle)) return PARSER_STATUS_INVHANDLE;
    parserHandleType* h = static_cast<parserHandleType*>(handle);
    free_table(h);
    if (ppTable == NULL || pNumRows == NULL) return PARSER_STATUS_BADINPUT;
    *ppTable = NULL;
    *pNumRows = 0;
    toolDataAccess_type* s = &h->toolHandle;
    // Row addresses are taken from the memory stream, so only that stream will do.
    toolDataMem_type* mem = static_cast<toolDataMem_type*>(s->handle);
    if (s->read_fn != ToolDataReadMem || s->seek_fn != ToolDataSeekMem || mem == NULL ||
        mem->buffer == NULL) {
        return PARSER_STATUS_INVHANDLE;
    }
    // Rewinds so that a repeated call lists the same blob from its start.
    mem->position = 0;
    const uint32_t filesize = mem->filesize;

    uint32_t magic = 0;
    // Only FAILURE is refused: a blob of just the 4 magic bytes peeks as END_OF_DATA, passes here,
    // and is turned down later for having no rows.
    if (filesize < kMagicSize || ToolPeekID(s, &magic) == TOOL_STATUS_FAILURE ||
        magic != TOOL_CFG_MAGIC) {
        log_unable(1);
        return PARSER_STATUS_FAILURE;
    }
    toolStatus_type st = ToolCfgSkipBytes(s, kMagicSize, NULL);

    parserConfigSubPktTableType rows[PARSER_MAX_SUBPKTS];
    uint32_t numRows = 0;
    parserStatusType result = PARSER_STATUS_SUCCESS;
    // Counts the bytes claimed by the magic and the packets so far. It never exceeds filesize, so
    // the unsigned subtraction filesize - total cannot wrap.
    uint32_t total = kMagicSize;

    // Every size is compared with what is left, never added up first.
    while (filesize - total >= TOOL_PKT_HEADER_SIZE) {
        uint32_t pktId = 0, pktNumber = 0, pktSize = 0;
        st = ToolGetPktHeader(s, &pktId, &pktNumber, &pktSize);
        if (st == TOOL_STATUS_FAILURE) break;
        if (pktSize < TOOL_PKT_HEADER_SIZE || pktSize > filesize - total) {
            TLOG(TOUCH_LOG_ERR, "Unexpected size: %d\n", static_cast<int>(pktSize));
            log_unable(1);
            return PARSER_STATUS_FAILURE;
        }
        // Advanced by the full packet before its body is read. For a 40-byte blob with one packet
        // of size 36, total goes from 4 to 40 and body is 24; one sub-packet of size 24 then fills
        // it, with its 16-byte payload at offset 24.
        total += pktSize;
        const uint32_t body = pktSize - TOOL_PKT_HEADER_SIZE;
        // Unknown packets are stepped over rather than refused, so the packets behind them are
        // still listed.
        if (pktId != TOOL_PKT_ID_CFGP && pktId != TOOL_PKT_ID_SUBPKTS) {
            TLOG(TOUCH_LOG_ERR, "Unrecognized pkt found\n");
            st = ToolCfgSkipBytes(s, body, NULL);
            continue;
        }
        uint32_t consumed = 0;
        while (consumed < body) {
            // Trailing bytes too few for a sub-packet header make the whole blob fail, unlike
            // leftover bytes after the last packet, which are skipped.
            if (body - consumed < TOOL_SUBPKT_HEADER_SIZE) {
                TLOG(TOUCH_LOG_ERR, "Overrun payload: %d, %d\n", static_cast<int>(pktSize),
                     static_cast<int>(consumed + TOOL_SUBPKT_HEADER_SIZE));
                log_unable(1);
                return PARSER_STATUS_FAILURE;
            }
            uint32_t subId = 0, subSize = 0;
            st = ToolGetID(s, &subId, &subSize);
            // The lower bound keeps the payload size from wrapping below zero and guarantees that
            // consumed grows, so the loop ends.
            if (st == TOOL_STATUS_FAILURE || subSize < TOOL_SUBPKT_HEADER_SIZE ||
                subSize > body - consumed) {
                log_unable(1);
                return PARSER_STATUS_FAILURE;
            }
            if (numRows == PARSER_MAX_SUBPKTS) {
                TLOG(TOUCH_LOG_ERR, "Configuration table FULL!!");
                result = PARSER_STATUS_BUFFULL;
                // The header of the sub-packet that did not fit has been read already, hence the
                // extra 8 subtracted. Landing on the packet's end keeps the stream in step with
                // total, and the outer loop goes on checking later packets.
                st = ToolCfgSkipBytes(s, body - consumed - TOOL_SUBPKT_HEADER_SIZE, NULL);
                consumed = body;
                break;
            }
            rows[numRows].id = subId;
            // Must be taken before the skip below, while position still marks the first payload
            // byte.
            rows[numRows].config = const_cast<uint8_t*>(mem->buffer) + mem->position;
            rows[numRows].size = subSize - TOOL_SUBPKT_HEADER_SIZE;
            numRows++;
            st = ToolCfgSkipBytes(s, subSize - TOOL_SUBPKT_HEADER_SIZE, NULL);
            consumed += subSize;
        }
    }
    if (filesize > total) st = ToolCfgSkipBytes(s, filesize - total, NULL);
    // END_OF_DATA is the normal outcome here, since the last skip lands on the end of the blob.
    if (st != TOOL_STATUS_SUCCESS && st != TOOL_STATUS_END_OF_DATA) {
        log_unable(static_cast<int>(st));
        return PARSER_STATUS_FAILURE;
    }
    if (numRows == 0) {
        TLOG(TOUCH_LOG_ERR, "invalid configuration data!!");
        return PARSER_STATUS_FAILURE;
    }
    // Allocated only once the walk has succeeded, at the exact size, so the early returns above
    // have nothing to free.
    parserConfigSubPktTableType* table = static_cast<parserConfigSubPktTableType*>(
        MM_MALLOC(numRows * sizeof(parserConfigSubPktTableType)));
    if (table == NULL) {
        TLOG(TOUCH_LOG_ERR, "insufficient memory!");
        return PARSER_STATUS_MEM;
    }
    memcpy(table, rows, numRows * sizeof(parserConfigSubPktTableType));
    h->configSubPktTable = table;
    h->configSubPktTableSize = numRows;
    *ppTable = table;
    *pNumRows = numRows;
    // Either SUCCESS or BUFFULL; in both cases the table has been handed out.
    return result;
}

// Takes config and size from a listed row. A row with an empty payload has size 0 and gets
// BADINPUT, so callers must expect that for header-only sub-packets.
parserStatusType ParserGetConfigEntries(void* configStruct, size_t configStructSize, void* config,
                                        size_t configSize,
                                        const toolCfgEntryDefine_type* cfgEntryIDTable,
                                        size_t cfgEntryIDTableSize) {
    if (config == NULL || configSize == 0 || cfgEntryIDTable == NULL || cfgEntryIDTableSize == 0 ||
        configStruct == NULL || configStructSize == 0) {
        return PARSER_STATUS_BADINPUT;
    }
    if (configSize > static_cast<size_t>(INT32_MAX) || configStructSize > UINT32_MAX ||
        cfgEntryIDTableSize > UINT32_MAX) {
        return PARSER_STATUS_BADINPUT;
    }
    toolDataMem_type mem;
    toolDataAccess_type stream;
    ToolInitMemStream(&stream, &mem, config, static_cast<uint32_t>(configSize));
    toolCfgBounds_type bounds;
    // The window covers the caller's whole record, starting at the same address that is passed as
    // the base.
    ToolCfgInitBounds(&bounds, configStruct, static_cast<uint32_t>(configStructSize));
    toolStatus_type st =
        ToolProcessSubPkt(&stream, cfgEntryIDTable, static_cast<uint32_t>(cfgEntryIDTableSize),
                          static_cast<uint32_t>(configSize), configStruct, &bounds, NULL);
    return (st == TOOL_STATUS_SUCCESS || st == TOOL_STATUS_END_OF_DATA) ? PARSER_STATUS_SUCCESS
                                                                        : PARSER_STATUS_FAILURE;
}

// Frees the table, the stream state and the instance, in that order, since the first two are
// reached through the last. The caller's blob is left alone, and the caller's handle variable is
// not reset.
void ParserDestroyInstance(void* handle) {
    if (!valid_handle(handle)) {
        TLOG(TOUCH_LOG_ERR, "invalid instance!");
        return;
    }
    parserHandleType* h = static_cast<parserHandleType*>(handle);
    free_table(h);
    if (h->toolHandle.handle == NULL) {
        TLOG(TOUCH_LOG_ERR, "incomplete handler!!");
    } else {
        MM_FREE(h->toolHandle.handle);
        h->toolHandle.handle = NULL;
    }
    h->magic = 0;
    MM_FREE(h);
}

}  // extern "C"
