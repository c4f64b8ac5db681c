// What the library's configuration tables know about an entry: which table
// holds it, its type and bounds (from the library's own table symbols) and
// the name of the field it fills (from the tables' sources).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "cfgpkt/cfgpkt.h"

namespace cfgpkt {

struct KnownEntry {
    const char* table = nullptr;  // "framework", "TSC", ...
    const char* name = nullptr;   // the field, where known
    uint8_t type = 0;             // the table's entry type
    int32_t minValue = 0, maxValue = 0;
    bool bounded = false;  // integer row whose bounds apply
};

// The table of a sub-packet id; nullptr when the library has none for it.
const char* TableName(uint32_t sub);
// False when the sub-packet has no table or the table has no row for `id`.
bool LookUp(uint32_t sub, uint32_t id, KnownEntry* out);
// Rows of the sub-packet's table without a name.
size_t UnnamedRows(uint32_t sub);
// Names whose row the compiled tables do not have.
size_t StaleNames();

// The annotation cfgdump prints: the name or table, a type the table does
// not expect, a value outside the table's bounds, an id no row knows.
std::string Describe(uint32_t sub, uint32_t id, uint8_t type, const uint8_t* payload, size_t len);

}  // namespace cfgpkt
