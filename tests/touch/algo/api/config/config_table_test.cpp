// The entry table as data: every ID reachable, every row's field inside its
// record, no two rows sharing bytes, element rows inside their element. An
// array whose maximum exceeds its field would overlap the field behind it.
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdio.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "algo/vrex_config.h"
#include "algo/vrex_config_table.h"

namespace {

constexpr uint32_t kHdr = TOOL_ENTRY_HEADER_SIZE;

struct ElementGroup {
    uint32_t arrayId;
    std::vector<uint32_t> rows;
};

// Each array of maps and the element rows listed right after it.
const std::vector<ElementGroup> kGroups = {
    {.arrayId = 0x319, .rows = {0x31A, 0x31B}},
    {.arrayId = 0x31C, .rows = {0x31D, 0x31E}},
    {.arrayId = 0x51A, .rows = {0x51C, 0x531, 0x532, 0x53F}},
    {.arrayId = 0x601, .rows = {0x602, 0x603, 0x604, 0x605, 0x606, 0x607}},
    {.arrayId = 0xB08, .rows = {0xB09, 0xB0A}},
    {.arrayId = 0x1000B, .rows = {0x1000C, 0x1000D, 0x1000E, 0x1000F}},
};

// Value bytes by entry type (0: no scalar value), in the order of the type numbers.
constexpr uint32_t kValueBytes[] = {0, 4, 4, 2, 2, 4, 1, 0, 0, 0, 1, 1};

uint32_t Width(toolCfgEntryType_type t) {
    return t < sizeof kValueBytes / sizeof kValueBytes[0] ? kValueBytes[t] : 0;
}

bool IsArray(const toolCfgEntryDefine_type& r) {
    return r.entry_type == TOOL_CFG_ENTRY_TYPE_ARRAY;
}

// The bytes a row may write, from its field's offset.
uint64_t Extent(const toolCfgEntryDefine_type& r) {
    if (!IsArray(r)) return Width(r.entry_type);
    const uint64_t n = (r.max_size - kHdr) / r.element_max_size;
    return n * r.element_size;
}

uint32_t IndexOf(uint32_t id) {
    for (uint32_t i = 0; i < VREX_CONFIG_TABLE_ROWS; i++)
        if (config_entry_table[i].ID == id) return i;
    return VREX_CONFIG_TABLE_ROWS;
}

std::string Hex(uint32_t id) {
    char b[16];
    snprintf(b, sizeof b, "0x%X", static_cast<unsigned>(id));
    return b;
}

TEST(EntryTable, EveryIdAppearsOnce) {
    std::set<uint32_t> seen;
    for (const toolCfgEntryDefine_type& r : config_entry_table)
        EXPECT_TRUE(seen.insert(r.ID).second)
            << Hex(r.ID) << " has a second row the walk never reaches";
}

TEST(EntryTable, ElementRowsFollowTheirArrayAndFitItsElement) {
    for (const ElementGroup& g : kGroups) {
        const uint32_t a = IndexOf(g.arrayId);
        ASSERT_LT(a + g.rows.size(), static_cast<size_t>(VREX_CONFIG_TABLE_ROWS)) << Hex(g.arrayId);
        const toolCfgEntryDefine_type& arr = config_entry_table[a];
        EXPECT_EQ(TOOL_CFG_ENTRY_TYPE_ARRAY, arr.entry_type) << Hex(g.arrayId);
        EXPECT_EQ(TOOL_CFG_ENTRY_TYPE_MAP, arr.array_type) << Hex(g.arrayId);
        uint64_t rowsBytes = kHdr;
        for (size_t k = 0; k < g.rows.size(); k++) {
            const toolCfgEntryDefine_type& e = config_entry_table[a + 1 + k];
            EXPECT_EQ(g.rows[k], e.ID) << "row " << k << " after " << Hex(g.arrayId);
            EXPECT_EQ(arr.type, e.type) << Hex(e.ID);
            EXPECT_LE(e.value_offset + Extent(e), arr.element_size) << Hex(e.ID);
            rowsBytes += e.max_size;
        }
        // An element holding each of its rows once is accepted.
        EXPECT_GE(arr.element_max_size, rowsBytes) << Hex(g.arrayId);
    }
}

TEST(EntryTable, SizesMatchTheEntryTypes) {
    for (const toolCfgEntryDefine_type& r : config_entry_table) {
        SCOPED_TRACE(Hex(r.ID));
        if (r.entry_type == TOOL_CFG_ENTRY_TYPE_MAP) continue;
        if (!IsArray(r)) {
            EXPECT_NE(0u, Width(r.entry_type));
            EXPECT_EQ(kHdr + Width(r.entry_type), r.min_size);
            EXPECT_EQ(r.min_size, r.max_size);
            continue;
        }
        EXPECT_EQ(r.min_size, kHdr + r.element_min_size);
        ASSERT_GE(r.element_max_size, kHdr);
        if (r.array_type == TOOL_CFG_ENTRY_TYPE_MAP) continue;
        EXPECT_EQ(Width(r.array_type), r.element_size);
        EXPECT_EQ(kHdr + r.element_size, r.element_min_size);
        EXPECT_EQ(r.element_min_size, r.element_max_size);
        EXPECT_EQ(0u, (r.max_size - kHdr) % r.element_max_size);
    }
}

TEST(EntryTable, NoTwoRowsShareAByte) {
    struct Span {
        uint64_t begin;
        uint64_t end;
        uint32_t id;
    };
    std::set<uint32_t> elementRows;
    for (const ElementGroup& g : kGroups) elementRows.insert(g.rows.begin(), g.rows.end());
    std::vector<Span> spans;
    for (const toolCfgEntryDefine_type& r : config_entry_table) {
        SCOPED_TRACE(Hex(r.ID));
        if (r.entry_type == TOOL_CFG_ENTRY_TYPE_MAP || elementRows.count(r.ID) != 0) continue;
        const uint64_t extent = Extent(r);
        switch (r.type) {
            case TOOL_CFG_TYPE_VERSION:
                EXPECT_LE(r.value_offset + extent, sizeof(cfgStatusStruct_type));
                continue;
            case TOOL_CFG_TYPE_ENV_CFG:
                EXPECT_LE(r.value_offset + extent, sizeof(env_config_type));
                spans.push_back({offsetof(vrex_config_type, envGov) + r.value_offset,
                                 offsetof(vrex_config_type, envGov) + r.value_offset + extent,
                                 r.ID});
                continue;
            case TOOL_CFG_TYPE_CFG:
                EXPECT_LE(r.value_offset + extent, sizeof(vrex_config_type));
                spans.push_back({r.value_offset, r.value_offset + extent, r.ID});
                continue;
            default:
                ADD_FAILURE() << "row of no known record";
        }
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (size_t i = 1; i < spans.size(); i++) {
        EXPECT_LE(spans[i - 1].end, spans[i].begin)
            << Hex(spans[i - 1].id) << " reaches into " << Hex(spans[i].id);
    }
}

}  // namespace
