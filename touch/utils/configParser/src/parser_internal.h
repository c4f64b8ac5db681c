// Helpers shared by the parser's source files.
#pragma once

#include "parser/config_parser.h"

namespace parser_detail {

// Reads exactly `size` bytes. For a memory stream the bytes must all be
// there; a short read never leaves half a value behind.
// SUCCESS or END_OF_DATA (the stream's end was reached), else FAILURE.
toolStatus_type ReadExact(toolDataAccess_type* stream, void* buffer, uint32_t size);

inline uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace parser_detail
