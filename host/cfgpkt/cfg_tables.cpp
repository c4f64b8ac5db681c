// Entry names and bounds from the library's configuration tables.
#include "cfgpkt/cfg_tables.h"

#include <stdio.h>

#include <iterator>

#include "cfg_names_generated.h"
#include "algo/vrex_config_table.h"
#include "fwk/kyt_config.h"
#include "hal/zrk_afe_config_tables.h"

namespace cfgpkt {

namespace {

// Answers questions about a configuration entry from its sub-packet id and entry id, using the
// library's row tables and a generated list of names. A sub-packet id first selects a table in
// kTables; the rows are then searched by entry id, and the name is found separately in kNames by
// the same row array and id. Describe builds on this to turn one entry into a line of text, while
// UnnamedRows and StaleNames check rows and names against each other in both directions. All of it
// reads constant data with linear searches, so calls may come in any order.
struct Table {
    uint32_t sub;
    const char* name;
    const toolCfgEntryDefine_type* rows;
    size_t count;
};

const Table kTables[] = {
    {KYT_SUBPKT_ID_FRAMEWORK, "framework", sKytConfigEntryTable, KYT_CONFIG_TABLE_ROWS},
    {KYT_SUBPKT_ID_ALGO, "algorithm", config_entry_table, VREX_CONFIG_TABLE_ROWS},
    {KYT_SUBPKT_ID_PRECLASSIFIER, "pre-classifier", preClassifier_config_entry_table,
     AFE_CFG_ROW_COUNT_PRECLASSIFIER},
    {KYT_SUBPKT_ID_TSC, "touch controller", tsc_config_entry_table, AFE_CFG_ROW_COUNT_TSC},
    {KYT_SUBPKT_ID_SENSOR, "sensor", sensor_config_entry_table, AFE_CFG_ROW_COUNT_SENSOR},
    {KYT_SUBPKT_ID_PLATFORM, "platform", platform_config_entry_table, AFE_CFG_ROW_COUNT_PLATFORM},
};

// Names generated from the tables' sources at build time: each row names
// the field it fills.
struct Name {
    // Compared by address, so a name matches only if it refers to the same row array that kTables
    // lists.
    const toolCfgEntryDefine_type* table;
    uint32_t id;
    const char* name;
};
const Name kNames[] = {CFG_GENERATED_NAMES};

const Table* tableOf(uint32_t sub) {
    for (const Table& t : kTables) {
        if (t.sub == sub) return &t;
    }
    return nullptr;
}

const char* nameOf(const toolCfgEntryDefine_type* table, uint32_t id) {
    for (const Name& n : kNames) {
        if (n.table == table && n.id == id) return n.name;
    }
    return nullptr;
}

bool isInteger(uint8_t t) {
    return t == kU32 || t == kI32 || t == kU16 || t == kI16 || t == kU8 || t == kI8;
}

// The payload as a signed 64-bit value; false when its size does not fit the type.
bool integerValue(uint8_t type, const uint8_t* p, size_t n, int64_t* v) {
    uint32_t raw = 0;
    const size_t want = type == kU32 || type == kI32 ? 4 : type == kU16 || type == kI16 ? 2 : 1;
    if (n != want) return false;
    // Assembles the bytes lowest first, so 34 12 (hex) gives 0x1234, whatever the host's byte
    // order.
    for (size_t i = 0; i < n; ++i) raw |= static_cast<uint32_t>(p[i]) << (8 * i);
    switch (type) {
        case kU32:
            *v = raw;
            break;
        case kI32:
            *v = static_cast<int32_t>(raw);
            break;
        case kU16:
        case kU8:
            *v = raw;
            break;
        // Narrowing to 16 bits before the signed cast brings the sign back: FE FF (hex) gives raw
        // 0xFFFE and so -2, not 65534.
        case kI16:
            *v = static_cast<int16_t>(static_cast<uint16_t>(raw));
            break;
        default:
            *v = static_cast<int8_t>(static_cast<uint8_t>(raw));
            break;
    }
    return true;
}

}  // namespace

const char* TableName(uint32_t sub) {
    const Table* t = tableOf(sub);
    return t != nullptr ? t->name : nullptr;
}

// Returns false and leaves `out` untouched when the table or the row does not exist. If an id
// occurs twice, the first row wins.
bool LookUp(uint32_t sub, uint32_t id, KnownEntry* out) {
    const Table* t = tableOf(sub);
    if (t == nullptr) return false;
    for (size_t i = 0; i < t->count; ++i) {
        const toolCfgEntryDefine_type& r = t->rows[i];
        if (r.ID != id) continue;
        KnownEntry k;
        k.table = t->name;
        k.type = static_cast<uint8_t>(r.entry_type);
        // Stays null for a row without a generated name; Describe then prints the table's name
        // instead.
        k.name = nameOf(t->rows, id);
        k.minValue = r.min_value;
        k.maxValue = r.max_value;
        // An unsigned 32-bit row whose maximum reads as negative has none.
        k.bounded = isInteger(k.type) && !(k.type == kU32 && r.max_value < r.min_value);
        *out = k;
        return true;
    }
    return false;
}

// A result of 0 also comes back for an unknown sub-packet.
size_t UnnamedRows(uint32_t sub) {
    const Table* t = tableOf(sub);
    if (t == nullptr) return 0;
    size_t n = 0;
    for (size_t i = 0; i < t->count; ++i) {
        if (nameOf(t->rows, t->rows[i].ID) == nullptr) ++n;
    }
    return n;
}

size_t StaleNames() {
    size_t n = 0;
    for (const Name& name : kNames) {
        bool found = false;
        for (const Table& t : kTables) {
            // The loop condition skips tables other than the name's own, so a name whose array is
            // not in kTables counts as stale too.
            for (size_t i = 0; t.rows == name.table && i < t.count; ++i) {
                found = found || t.rows[i].ID == name.id;
            }
        }
        if (!found) ++n;
    }
    return n;
}

std::string Describe(uint32_t sub, uint32_t id, uint8_t type, const uint8_t* payload, size_t len) {
    const char* table = TableName(sub);
    if (table == nullptr) return "";
    KnownEntry k;
    if (!LookUp(sub, id, &k)) return std::string("  (no row in the ") + table + " table)";
    std::string s = "  ";
    s += k.name != nullptr ? k.name : std::string("(") + k.table + " table)";
    // The range is checked only once the types agree, since the payload is decoded by that type.
    if (type != k.type) {
        s += std::string(", the table expects ") + EntryTypeName(k.type);
    } else if (k.bounded) {
        int64_t v = 0;
        // Both bounds are inclusive: with a range of 0..10, 10 adds nothing and 11 adds ", outside
        // 0..10". A payload of the wrong size gets no range note.
        if (integerValue(type, payload, len, &v) && (v < k.minValue || v > k.maxValue)) {
            char b[96];
            snprintf(b, sizeof b, ", outside %d..%d", static_cast<int>(k.minValue),
                     static_cast<int>(k.maxValue));
            s += b;
        }
    }
    return s;
}

}  // namespace cfgpkt
