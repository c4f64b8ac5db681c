// Stream access for the parser: memory stream (used) and file stream.
#include <stdio.h>
#include <string.h>

#include "parser/config_parser.h"
#include "parser_internal.h"

namespace parser_detail {

// Implements the stream callbacks and the small readers built on them. The Tool wrappers dispatch
// through toolDataAccess_type, and the memory and file callbacks do the actual work. ReadExact
// sits above ToolRead and turns a short memory read into a failure; the id, size and packet-header
// readers all go through it. Position lives in the stream's handle, so these calls must be made in
// the order of the fields in the data.
toolStatus_type ReadExact(toolDataAccess_type* stream, void* buffer, uint32_t size) {
    if (stream == NULL || buffer == NULL) return TOOL_STATUS_FAILURE;
    // ToolDataReadMem copies what is left and returns END_OF_DATA, the same status as a complete
    // read of the last bytes. Checking first separates the two: with 3 bytes left and 4 wanted,
    // this fails and consumes nothing.
    if (stream->read_fn == ToolDataReadMem) {
        const toolDataMem_type* mem = static_cast<const toolDataMem_type*>(stream->handle);
        // The sign and upper-bound tests must precede the subtraction, which would otherwise wrap
        // and let any size through.
        if (mem == NULL || mem->position < 0 ||
            static_cast<uint32_t>(mem->position) > mem->filesize ||
            size > mem->filesize - static_cast<uint32_t>(mem->position)) {
            return TOOL_STATUS_FAILURE;
        }
    }
    toolStatus_type st = ToolRead(stream, buffer, size);
    return st;
}

}  // namespace parser_detail

extern "C" {

toolStatus_type ToolRead(toolDataAccess_type* stream, void* buffer, uint32_t size) {
    if (stream == NULL || stream->read_fn == NULL) return TOOL_STATUS_FAILURE;
    return stream->read_fn(buffer, size, stream->handle);
}

toolStatus_type ToolWrite(toolDataAccess_type* stream, const void* buffer, uint32_t size) {
    if (stream == NULL || stream->write_fn == NULL) return TOOL_STATUS_FAILURE;
    return stream->write_fn(buffer, size, stream->handle);
}

toolStatus_type ToolSeek(toolDataAccess_type* stream, int64_t size) {
    if (stream == NULL || stream->seek_fn == NULL) return TOOL_STATUS_FAILURE;
    return stream->seek_fn(size, stream->handle);
}

toolStatus_type ToolTell(toolDataAccess_type* stream, uint32_t* position) {
    if (stream == NULL || stream->tell_fn == NULL) return TOOL_STATUS_FAILURE;
    return stream->tell_fn(position, stream->handle);
}

// Copies at most what is left and reports whether anything remains afterwards, not whether the
// request was met. With filesize 10 and position 8, asking for 2 or for 4 both copy 2 bytes and
// return END_OF_DATA. Callers that need the full count use ReadExact.
toolStatus_type ToolDataReadMem(void* buffer, uint32_t size, void* handle) {
    toolDataMem_type* mem = static_cast<toolDataMem_type*>(handle);
    if (mem == NULL || buffer == NULL || mem->buffer == NULL) return TOOL_STATUS_FAILURE;
    uint32_t pos = mem->position < 0 ? 0u : static_cast<uint32_t>(mem->position);
    if (pos > mem->filesize) pos = mem->filesize;
    uint32_t left = mem->filesize - pos;
    uint32_t n = size < left ? size : left;
    // Bytes of the buffer beyond n keep their old contents.
    if (n > 0) memcpy(buffer, mem->buffer + pos, n);
    mem->position = static_cast<int32_t>(pos + n);
    return (mem->filesize - static_cast<uint32_t>(mem->position)) > 0 ? TOOL_STATUS_SUCCESS
                                                                      : TOOL_STATUS_END_OF_DATA;
}

// Moves relative to the current position and clamps to the buffer. Landing exactly on the end
// gives END_OF_DATA: from 24, a skip of 16 in a 40-byte buffer does so.
toolStatus_type ToolDataSeekMem(int64_t size, void* handle) {
    toolDataMem_type* mem = static_cast<toolDataMem_type*>(handle);
    if (mem == NULL) return TOOL_STATUS_FAILURE;
    // 64-bit arithmetic: a forward skip near 2^32 cannot wrap or turn backwards.
    int64_t target = static_cast<int64_t>(mem->position) + size;
    // Judged on the unclamped target, so a skip past the end is reported like one that lands on
    // it. A target before the start is clamped to 0 and counts as SUCCESS.
    toolStatus_type st = target < static_cast<int64_t>(mem->filesize) ? TOOL_STATUS_SUCCESS
                                                                      : TOOL_STATUS_END_OF_DATA;
    if (target < 0) target = 0;
    if (target > static_cast<int64_t>(mem->filesize)) target = mem->filesize;
    mem->position = static_cast<int32_t>(target);
    return st;
}

toolStatus_type ToolDataTellMem(uint32_t* position, void* handle) {
    const toolDataMem_type* mem = static_cast<const toolDataMem_type*>(handle);
    if (mem == NULL || position == NULL) return TOOL_STATUS_FAILURE;
    *position = static_cast<uint32_t>(mem->position);
    return TOOL_STATUS_SUCCESS;
}

// Differs from the memory version: a complete read is SUCCESS even if it took the last byte, and
// END_OF_DATA means that fewer bytes arrived than were asked for.
toolStatus_type ToolDataRead(void* buffer, uint32_t size, void* handle) {
    FILE* f = static_cast<FILE*>(handle);
    if (f == NULL || buffer == NULL) return TOOL_STATUS_FAILURE;
    size_t n = fread(buffer, 1, size, f);
    if (n == size) return TOOL_STATUS_SUCCESS;
    return feof(f) ? TOOL_STATUS_END_OF_DATA : TOOL_STATUS_FAILURE;
}

toolStatus_type ToolDataWrite(const void* buffer, uint32_t size, void* handle) {
    FILE* f = static_cast<FILE*>(handle);
    if (f == NULL || buffer == NULL) return TOOL_STATUS_FAILURE;
    return fwrite(buffer, 1, size, f) == size ? TOOL_STATUS_SUCCESS : TOOL_STATUS_FAILURE;
}

toolStatus_type ToolDataSeek(int64_t size, void* handle) {
    FILE* f = static_cast<FILE*>(handle);
    if (f == NULL) return TOOL_STATUS_FAILURE;
    return fseek(f, static_cast<long>(size), SEEK_CUR) == 0 ? TOOL_STATUS_SUCCESS
                                                            : TOOL_STATUS_FAILURE;
}

toolStatus_type ToolDataTell(uint32_t* position, void* handle) {
    FILE* f = static_cast<FILE*>(handle);
    if (f == NULL || position == NULL) return TOOL_STATUS_FAILURE;
    long p = ftell(f);
    // ftell returns -1 on error, and a position that does not fit the 32-bit result is refused
    // rather than cut off.
    if (p < 0 || static_cast<unsigned long>(p) > UINT32_MAX) return TOOL_STATUS_FAILURE;
    *position = static_cast<uint32_t>(p);
    return TOOL_STATUS_SUCCESS;
}

// Only stores the pointers: both mem and buffer must outlive the stream. Calling it again on the
// same pair rebinds it and starts from position 0.
void ToolInitMemStream(toolDataAccess_type* stream, toolDataMem_type* mem, const void* buffer,
                       uint32_t size) {
    if (stream == NULL || mem == NULL) return;
    mem->filesize = size;
    mem->buffer = static_cast<const uint8_t*>(buffer);
    mem->position = 0;
    stream->read_fn = ToolDataReadMem;
    // With no write callback, ToolWrite returns FAILURE, which keeps the const buffer read-only.
    stream->write_fn = NULL;
    stream->seek_fn = ToolDataSeekMem;
    stream->tell_fn = NULL;
    stream->handle = mem;
}

// *pId is written only when all four bytes were available.
toolStatus_type ToolPeekID(toolDataAccess_type* stream, uint32_t* pId) {
    if (pId == NULL) return TOOL_STATUS_FAILURE;
    uint8_t b[4] = {0, 0, 0, 0};
    toolStatus_type st = parser_detail::ReadExact(stream, b, 4);
    if (st == TOOL_STATUS_FAILURE) return st;
    *pId = parser_detail::LoadLe32(b);
    ToolSeek(stream, -4);
    // This is the status of the read, not of the seek back, so END_OF_DATA can be returned even
    // though four bytes lie ahead again.
    return st;
}

// Reads into a byte array and lets LoadLe32 assemble the value, so the field needs no alignment in
// the blob. On failure *out keeps its old value.
static toolStatus_type read_u32(toolDataAccess_type* stream, uint32_t* out) {
    uint8_t b[4];
    toolStatus_type st = parser_detail::ReadExact(stream, b, 4);
    if (st != TOOL_STATUS_FAILURE) *out = parser_detail::LoadLe32(b);
    return st;
}

toolStatus_type ToolGetPktHeader(toolDataAccess_type* stream, uint32_t* pId, uint32_t* pPktNumber,
                                 uint32_t* pPktSize) {
    if (pId == NULL || pPktNumber == NULL || pPktSize == NULL) return TOOL_STATUS_FAILURE;
    toolStatus_type st = read_u32(stream, pId);
    // END_OF_DATA counts as failure here because two more fields must follow. A blob that stops
    // right after the id is a truncated header.
    if (st != TOOL_STATUS_SUCCESS) return static_cast<toolStatus_type>(TOOL_STATUS_FAILURE);
    st = read_u32(stream, pPktNumber);
    if (st != TOOL_STATUS_SUCCESS) return static_cast<toolStatus_type>(TOOL_STATUS_FAILURE);
    // The last field may end the data, so its status is passed on as it is: a packet with an empty
    // body at the end of the blob is valid.
    return read_u32(stream, pPktSize);
}

// Follows the same rule as the packet header: data must remain after the id, but may end after the
// size. The size is returned unchecked, so the caller has to compare it with the header length and
// the bytes left.
toolStatus_type ToolGetID(toolDataAccess_type* stream, uint32_t* pId, uint32_t* pSize) {
    if (pId == NULL || pSize == NULL) return TOOL_STATUS_FAILURE;
    toolStatus_type st = read_u32(stream, pId);
    if (st != TOOL_STATUS_SUCCESS) return static_cast<toolStatus_type>(TOOL_STATUS_FAILURE);
    return read_u32(stream, pSize);
}

toolSubpktID_type ToolMapSubpktID(uint32_t id) {
    // Position in this array is the returned toolSubpktID_type. A new id needs an enum constant
    // before TOOL_SUBPKT_UNKNOWN and its value at the same index here; one without the other
    // shifts the mapping.
    static const uint32_t kIds[TOOL_SUBPKT_UNKNOWN] = {
        0xA100u,     0xA200u, 0xA500u, 0xA300u, 0xA600u,     0x6F544350u,
        0x53676643u, 0xC100u, 0xC200u, 0xC300u, 0x73455253u, 0x6D536B43u,
        0x43152511u, 0xD100u, 0xE100u, 0xF100u, 0x44313C20u, 0x3D314216u};
    for (uint32_t i = 0; i < TOOL_SUBPKT_UNKNOWN; i++) {
        if (kIds[i] == id) return i;
    }
    return TOOL_SUBPKT_UNKNOWN;
}

// The NULL check on pSize is left to ToolGetID. An unlisted id is no failure: *pSubpkt becomes
// TOOL_SUBPKT_UNKNOWN and the size is still delivered, so the caller can skip the payload.
toolStatus_type ToolGetSubpkt(toolDataAccess_type* stream, toolSubpktID_type* pSubpkt,
                              uint32_t* pSize) {
    if (pSubpkt == NULL) return TOOL_STATUS_FAILURE;
    uint32_t id = 0;
    toolStatus_type st = ToolGetID(stream, &id, pSize);
    if (st != TOOL_STATUS_FAILURE) *pSubpkt = ToolMapSubpktID(id);
    return st;
}

ToolSubpktCkSm_type* ToolCfgSubpktFindCksm(ToolSubpktCkSm_type* list, int32_t subpkt_id) {
    (void)list;
    (void)subpkt_id;
    return NULL;
}

ToolSubpktCkSm_type* ToolCfgSubpktInitCksm(ToolSubpktCkSm_type** list, int32_t subpkt_id) {
    (void)list;
    (void)subpkt_id;
    return NULL;
}

void ToolCfgCksmUpdate(ToolSubpktCkSm_type* cksm, const void* data, uint32_t size) {
    (void)cksm;
    (void)data;
    (void)size;
}

void ToolCfgCksmFinal(ToolSubpktCkSm_type* cksm) {
    (void)cksm;
}

toolStatus_type ToolCfgSkipBytes(toolDataAccess_type* stream, uint32_t count,
                                 ToolSubpktCkSm_type* cksm) {
    // Without a checksum node the skip is a single seek, whatever the count. It returns
    // END_OF_DATA when it reaches or passes the end, so a caller that must not overrun has to
    // check count beforehand.
    if (cksm == NULL) return ToolSeek(stream, static_cast<int64_t>(count));
    toolStatus_type st = TOOL_STATUS_SUCCESS;
    for (uint32_t i = 0; i < count; i++) {
        uint8_t b;
        st = ToolRead(stream, &b, 1);
        if (st != TOOL_STATUS_SUCCESS) break;
        ToolCfgCksmUpdate(cksm, &b, 1);
    }
    return st;
}

// Records the window without checking it; base and size must describe memory the caller owns for
// the whole walk.
void ToolCfgInitBounds(toolCfgBounds_type* bounds, void* base, uint32_t size) {
    if (bounds == NULL) return;
    bounds->base = base;
    bounds->size = size;
}

}  // extern "C"
