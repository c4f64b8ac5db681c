// Entry walker: applies one sub-packet's entries to a record through an
// entry table. Every read stays inside the enclosing payload and every write
// inside the bounds window; a value outside its row's range is reported and
// stored, and an array never takes more elements than its field holds.
#include <math.h>
#include <string.h>

#include "parser/config_parser.h"
#include "parser_internal.h"
#include "common/touch_log.h"

#define TOUCH_LOG_TAG "parser: "

namespace {

using parser_detail::ReadExact;

// Maps and arrays nest; a hostile blob must not exhaust the stack.
constexpr uint32_t kMaxNesting = 16;

enum class WalkKind { SubPkt, Map };

const toolCfgEntryDefine_type* find_row(const toolCfgEntryDefine_type* table, uint32_t rows,
                                        uint32_t id) {
    for (uint32_t i = 0; i < rows; i++) {
        if (table[i].ID == id) return &table[i];
    }
    return NULL;
}

// Reads an entry header known to lie inside the payload.
toolStatus_type read_header(toolDataAccess_type* stream, uint32_t* id, toolCfgEntryType_type* type,
                            uint32_t* size) {
    uint8_t b[TOOL_ENTRY_HEADER_SIZE];
    toolStatus_type st = ReadExact(stream, b, TOOL_ENTRY_HEADER_SIZE);
    if (st == TOOL_STATUS_FAILURE) return st;
    *id = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
          (static_cast<uint32_t>(b[2]) << 16);
    *type = b[3] > TOOL_CFG_ENTRY_TYPE_INT8
                ? static_cast<toolCfgEntryType_type>(TOOL_CFG_ENTRY_TYPE_UNKNOWN)
                : b[3];
    *size = parser_detail::LoadLe32(b + 4);
    return st;
}

// The next entry header of a payload: checks that it and its whole entry fit
// in what is left, so nothing is read from behind the payload.
toolStatus_type next_header(toolDataAccess_type* stream, uint32_t payloadSize, uint32_t consumed,
                            uint32_t* id, toolCfgEntryType_type* type, uint32_t* size) {
    uint32_t left = payloadSize - consumed;
    if (left < TOOL_ENTRY_HEADER_SIZE) {
        TLOG(TOUCH_LOG_ERR, "Overrun payload: %d, %d", static_cast<int>(payloadSize),
             static_cast<int>(consumed + TOOL_ENTRY_HEADER_SIZE));
        return TOOL_STATUS_FAILURE;
    }
    toolStatus_type st = read_header(stream, id, type, size);
    if (st == TOOL_STATUS_FAILURE) return st;
    if (*size < TOOL_ENTRY_HEADER_SIZE) {
        TLOG(TOUCH_LOG_ERR, "Unexpected size: %d\n", static_cast<int>(*size));
        return TOOL_STATUS_FAILURE;
    }
    if (*size > left) {
        TLOG(TOUCH_LOG_ERR, "Overrun payload: %d, %d", static_cast<int>(payloadSize),
             static_cast<int>(static_cast<uint64_t>(consumed) + *size));
        return TOOL_STATUS_FAILURE;
    }
    return st;
}

bool too_deep(uint32_t depth) {
    if (depth < kMaxNesting) return false;
    TLOG(TOUCH_LOG_ERR, "Entry nesting too deep!");
    return true;
}

// An entry size less its header; 0 for sizes that have no payload.
uint32_t less_header(uint32_t size) {
    return size > TOOL_ENTRY_HEADER_SIZE ? size - TOOL_ENTRY_HEADER_SIZE : 0;
}

// Hands each entry of a payload, its header read and checked, to `on_entry`
// (id, type, entry size, body size), which consumes the body. Stops at the
// first failure; what a success leaves unread is skipped.
template <typename OnEntry>
toolStatus_type for_each_entry(toolDataAccess_type* stream, uint32_t payloadSize,
                               ToolSubpktCkSm_type* cksm, OnEntry on_entry) {
    uint32_t consumed = 0;
    toolStatus_type st = TOOL_STATUS_SUCCESS;
    while (consumed < payloadSize && st == TOOL_STATUS_SUCCESS) {
        uint32_t id;
        toolCfgEntryType_type type;
        uint32_t size;
        st = next_header(stream, payloadSize, consumed, &id, &type, &size);
        if (st == TOOL_STATUS_FAILURE) return st;
        consumed += size;
        st = on_entry(id, type, size, size - TOOL_ENTRY_HEADER_SIZE);
    }
    if (st == TOOL_STATUS_FAILURE) return st;
    if (consumed < payloadSize) return ToolCfgSkipBytes(stream, payloadSize - consumed, cksm);
    return st;
}

bool in_window(uintptr_t field, uint32_t width, const toolCfgBounds_type* bounds) {
    if (bounds == NULL || bounds->base == NULL) return false;
    uintptr_t base = reinterpret_cast<uintptr_t>(bounds->base);
    if (field < base) return false;
    uintptr_t off = field - base;
    return off <= bounds->size && width <= bounds->size - off;
}

toolStatus_type walk(WalkKind kind, toolDataAccess_type* stream,
                     const toolCfgEntryDefine_type* table, uint32_t rows, uint32_t payloadSize,
                     uintptr_t base, const toolCfgBounds_type* bounds, ToolSubpktCkSm_type* cksm,
                     uint32_t depth);

toolStatus_type payload(toolDataAccess_type* stream, const toolCfgEntryDefine_type* row,
                        uint32_t size, uintptr_t field, const toolCfgBounds_type* bounds) {
    uint32_t width = 0;
    uint32_t align = 1;
    switch (row->entry_type) {
        case TOOL_CFG_ENTRY_TYPE_UINT32:
        case TOOL_CFG_ENTRY_TYPE_INT32:
        case TOOL_CFG_ENTRY_TYPE_FLOAT:
            width = 4;
            align = 4;
            break;
        case TOOL_CFG_ENTRY_TYPE_UINT16:
        case TOOL_CFG_ENTRY_TYPE_INT16:
            width = 2;
            align = 2;
            break;
        case TOOL_CFG_ENTRY_TYPE_UINT8:
        case TOOL_CFG_ENTRY_TYPE_INT8:
        case TOOL_CFG_ENTRY_TYPE_BOOL:
            width = 1;
            break;
        case TOOL_CFG_ENTRY_TYPE_STRING:
            if (row->max_size == 0 || size < row->min_size || size > row->max_size) {
                TLOG(TOUCH_LOG_ERR, "\t\tSize incorrect\n");
                return TOOL_STATUS_FAILURE;
            }
            width = row->max_size;
            break;
        case TOOL_CFG_ENTRY_TYPE_MAP:
        case TOOL_CFG_ENTRY_TYPE_ARRAY:
            TLOG(TOUCH_LOG_ERR, "BUG: invalid type!");
            return TOOL_STATUS_FAILURE;
        default:
            TLOG(TOUCH_LOG_ERR, "\t\tUnknown entry\n");
            return TOOL_STATUS_FAILURE;
    }
    if (row->entry_type != TOOL_CFG_ENTRY_TYPE_STRING) {
        if (align > 1 && (field % align) != 0) {
            TLOG(TOUCH_LOG_ERR, "BUG: un-aligned assignment request!");
            return TOOL_STATUS_FAILURE;
        }
        if (size != width) {
            TLOG(TOUCH_LOG_ERR, "\t\tSize incorrect\n");
            return TOOL_STATUS_FAILURE;
        }
    }
    if (field == 0) return TOOL_STATUS_FAILURE;
    if (!in_window(field, width, bounds)) {
        TLOG(TOUCH_LOG_ERR, "BUG: Out of bounds! Skipping parameter!");
        return TOOL_STATUS_FAILURE;
    }
    uint8_t* dst = reinterpret_cast<uint8_t*>(field);

    if (row->entry_type == TOOL_CFG_ENTRY_TYPE_STRING) {
        memset(dst, 0, width);
        toolStatus_type st = size > 0 ? ReadExact(stream, dst, size)
                                      : static_cast<toolStatus_type>(TOOL_STATUS_SUCCESS);
        if (st == TOOL_STATUS_FAILURE) {
            memset(dst, 0, width);
            return st;
        }
        dst[size < width ? size : width - 1] = 0;
        return st;
    }

    uint8_t v[4] = {0, 0, 0, 0};
    toolStatus_type st = ReadExact(stream, v, width);
    if (st == TOOL_STATUS_FAILURE) return st;

    bool ok = true;
    switch (row->entry_type) {
        case TOOL_CFG_ENTRY_TYPE_UINT32: {
            uint32_t x;
            memcpy(&x, v, 4);
            ok = x >= static_cast<uint32_t>(row->min_value) &&
                 x <= static_cast<uint32_t>(row->max_value);
            break;
        }
        case TOOL_CFG_ENTRY_TYPE_INT32: {
            int32_t x;
            memcpy(&x, v, 4);
            ok = x >= row->min_value && x <= row->max_value;
            break;
        }
        case TOOL_CFG_ENTRY_TYPE_FLOAT: {
            float x;
            memcpy(&x, v, 4);
            ok = !isnan(x) && x >= row->min_float && x <= row->max_float;
            break;
        }
        case TOOL_CFG_ENTRY_TYPE_UINT16: {
            uint16_t x;
            memcpy(&x, v, 2);
            ok = x >= static_cast<uint16_t>(row->min_value) &&
                 x <= static_cast<uint16_t>(row->max_value);
            break;
        }
        case TOOL_CFG_ENTRY_TYPE_INT16: {
            int16_t x;
            memcpy(&x, v, 2);
            ok = x >= static_cast<int16_t>(row->min_value) &&
                 x <= static_cast<int16_t>(row->max_value);
            break;
        }
        case TOOL_CFG_ENTRY_TYPE_UINT8:
            ok = v[0] >= static_cast<uint8_t>(row->min_value) &&
                 v[0] <= static_cast<uint8_t>(row->max_value);
            break;
        case TOOL_CFG_ENTRY_TYPE_INT8:
            ok = static_cast<int8_t>(v[0]) >= static_cast<int8_t>(row->min_value) &&
                 static_cast<int8_t>(v[0]) <= static_cast<int8_t>(row->max_value);
            break;
        case TOOL_CFG_ENTRY_TYPE_BOOL:
            ok = v[0] <= 1;
            break;
        default:
            break;
    }
    if (!ok) {
        // Reported and stored: the code that uses the value clamps or
        // refuses it where it must.
        TLOG(TOUCH_LOG_ERR, "\t\tOut of bounds\n");
        // A boolean field holds only 0 or 1; any other byte reads as set.
        if (row->entry_type == TOOL_CFG_ENTRY_TYPE_BOOL) v[0] = 1;
    }
    memcpy(dst, v, width);
    return st;
}

// Copy of a row with the entry limits turned into payload limits.
toolCfgEntryDefine_type payload_row(const toolCfgEntryDefine_type& row, toolCfgEntryType_type type,
                                    uint32_t minSize, uint32_t maxSize) {
    toolCfgEntryDefine_type r = row;
    r.entry_type = type;
    r.min_size = less_header(minSize);
    r.max_size = less_header(maxSize);
    return r;
}

toolStatus_type walk_array(toolDataAccess_type* stream, const toolCfgEntryDefine_type* table,
                           uint32_t rows, const toolCfgEntryDefine_type* row, uint32_t payloadSize,
                           uintptr_t head, const toolCfgBounds_type* bounds,
                           ToolSubpktCkSm_type* cksm, uint32_t depth) {
    if (row == NULL || head == 0) return ToolCfgSkipBytes(stream, payloadSize, cksm);
    if (too_deep(depth)) return TOOL_STATUS_FAILURE;
    // A row is sized for its field: the largest entry filled with the largest
    // elements. Short elements must not let more of them in than the field holds.
    uint32_t room = less_header(row->max_size);
    uint32_t perElem = row->element_max_size;
    if (perElem < TOOL_ENTRY_HEADER_SIZE || perElem > room) {
        // Elements of open size (maps): the entry size is the only limit.
        perElem = row->element_min_size > TOOL_ENTRY_HEADER_SIZE ? row->element_min_size
                                                                 : TOOL_ENTRY_HEADER_SIZE;
    }
    uint32_t capacity = room / perElem;
    uint32_t taken = 0;
    return for_each_entry(
        stream, payloadSize, cksm,
        [&](uint32_t, toolCfgEntryType_type type, uint32_t size, uint32_t body) {
            if (type != row->array_type || size < row->element_min_size ||
                size > row->element_max_size || taken >= capacity) {
                return ToolCfgSkipBytes(stream, body, cksm);
            }
            toolStatus_type st;
            if (type == TOOL_CFG_ENTRY_TYPE_MAP || type == TOOL_CFG_ENTRY_TYPE_ARRAY) {
                st = walk(WalkKind::Map, stream, table, rows, body, head, bounds, cksm, depth + 1);
            } else {
                toolCfgEntryDefine_type r =
                    payload_row(*row, type, row->element_min_size, row->element_max_size);
                st = payload(stream, &r, body, head, bounds);
            }
            head += row->element_size;
            taken++;
            return st;
        });
}

toolStatus_type walk(WalkKind kind, toolDataAccess_type* stream,
                     const toolCfgEntryDefine_type* table, uint32_t rows, uint32_t payloadSize,
                     uintptr_t base, const toolCfgBounds_type* bounds, ToolSubpktCkSm_type* cksm,
                     uint32_t depth) {
    if (stream == NULL || table == NULL || base == 0 || rows == 0) return TOOL_STATUS_FAILURE;
    if (payloadSize == 0) return TOOL_STATUS_SUCCESS;
    if (too_deep(depth)) return TOOL_STATUS_FAILURE;
    return for_each_entry(
        stream, payloadSize, cksm,
        [&](uint32_t id, toolCfgEntryType_type type, uint32_t size, uint32_t body) {
            const toolCfgEntryDefine_type* row = find_row(table, rows, id);
            if (row == NULL || row->entry_type != type || size < row->min_size ||
                size > row->max_size) {
                if (kind == WalkKind::Map) {
                    TLOG(TOUCH_LOG_ERR, "Unrecognized entry\n");
                } else {
                    TLOG(TOUCH_LOG_ERR, "\t\tUnrecognized entry\n");
                }
                return ToolCfgSkipBytes(stream, body, cksm);
            }
            uintptr_t field = base + row->value_offset;
            switch (type) {
                case TOOL_CFG_ENTRY_TYPE_MAP:
                    return walk(WalkKind::Map, stream, table, rows, body, field, bounds, cksm,
                                depth + 1);
                case TOOL_CFG_ENTRY_TYPE_ARRAY:
                    return walk_array(stream, table, rows, row, body, field, bounds, cksm,
                                      depth + 1);
                case TOOL_CFG_ENTRY_TYPE_STRING: {
                    toolCfgEntryDefine_type r =
                        payload_row(*row, type, row->min_size, row->max_size);
                    return payload(stream, &r, body, field, bounds);
                }
                default:
                    return payload(stream, row, body, field, bounds);
            }
        });
}

}  // namespace

extern "C" {

toolStatus_type ToolGetEntry(toolDataAccess_type* stream, uint32_t* pId,
                             toolCfgEntryType_type* pType, uint32_t* pSize) {
    if (stream == NULL || pId == NULL || pType == NULL || pSize == NULL) return TOOL_STATUS_FAILURE;
    // The read status: a header-only entry that ends the stream is END_OF_DATA, not a failure.
    return read_header(stream, pId, pType, pSize);
}

toolStatus_type ToolProcessSubPkt(toolDataAccess_type* stream, const toolCfgEntryDefine_type* table,
                                  uint32_t rowCount, uint32_t payloadSize, void* base,
                                  const toolCfgBounds_type* bounds, ToolSubpktCkSm_type* cksm) {
    return walk(WalkKind::SubPkt, stream, table, rowCount, payloadSize,
                reinterpret_cast<uintptr_t>(base), bounds, cksm, 0);
}

toolStatus_type ToolProcessEntryMap(toolDataAccess_type* stream,
                                    const toolCfgEntryDefine_type* table, uint32_t rowCount,
                                    uint32_t payloadSize, void* mapField,
                                    const toolCfgBounds_type* bounds, ToolSubpktCkSm_type* cksm) {
    return walk(WalkKind::Map, stream, table, rowCount, payloadSize,
                reinterpret_cast<uintptr_t>(mapField), bounds, cksm, 0);
}

toolStatus_type ToolProcessEntryArray(toolDataAccess_type* stream,
                                      const toolCfgEntryDefine_type* table, uint32_t rowCount,
                                      const toolCfgEntryDefine_type* row, uint32_t payloadSize,
                                      void* head, const toolCfgBounds_type* bounds,
                                      ToolSubpktCkSm_type* cksm) {
    return walk_array(stream, table, rowCount, row, payloadSize, reinterpret_cast<uintptr_t>(head),
                      bounds, cksm, 0);
}

toolStatus_type ToolProcessEntryPayload(toolDataAccess_type* stream,
                                        const toolCfgEntryDefine_type* row, uint32_t payloadSize,
                                        void* field, const toolCfgBounds_type* bounds,
                                        ToolSubpktCkSm_type* cksm) {
    (void)cksm;
    if (stream == NULL || row == NULL) return TOOL_STATUS_FAILURE;
    return payload(stream, row, payloadSize, reinterpret_cast<uintptr_t>(field), bounds);
}

}  // extern "C"
