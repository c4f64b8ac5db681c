// Edits of a configuration packet in place, behind the fuzz input's two
// header bytes: a row's value over the entry the packet carries, or as an
// entry of a row the packet lacks. Shared by the mutator and the seed maker.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace cfgfuzz {

// Header bytes of a fuzz input before the packet (controller, log mask).
constexpr size_t kInputHeader = 2;

// A scalar row of a configuration table.
struct Row {
    uint32_t sub, id;
    uint8_t type, bytes;
    const char* name;  // the field, or nullptr
};

// Every scalar row of the sub-packets the reference packets carry, and the
// rows consumers size, index, loop, shift, convert or divide with (the
// algorithm's and the controller's geometry, scan and self-cap rows, ...).
const std::vector<Row>& Rows();
const std::vector<Row>& HotRows();
// The row of a field name; nullptr when no table has it.
const Row* RowNamed(const char* name);

// Values of the row's type consumers trip over: the ends of its range, a
// sign flip, a count just past a table, a float that is no number.
uint32_t ExtremeValue(const Row& row, uint32_t pick);

// `v` as the row's value: over every entry of the row the packet carries,
// else as a new entry at the end of the sub-packet's record (every
// enclosing length grows). The new input size; 0 when the packet is not laid
// out as expected or there is no room.
size_t SetValue(uint8_t* data, size_t size, size_t maxSize, const Row& row, uint32_t v);
// `v` as a new entry of the row even when the packet carries one (the parser
// takes the last), so the mutator also tries what the packet lacks.
size_t InsertEntry(uint8_t* data, size_t size, size_t maxSize, const Row& row, uint32_t v);

// Where the scalar entries' values lie in the input (for overwriting).
struct Field {
    size_t at;
    const Row* row;
};
std::vector<Field> ScalarFields(const uint8_t* data, size_t size);

}  // namespace cfgfuzz
