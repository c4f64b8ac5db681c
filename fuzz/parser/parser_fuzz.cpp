// Arbitrary bytes into the sub-packet listing, the entry walker over a
// table with every entry type, the algorithm configuration loader and its
// structural check, and the text reader.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>

#include "algo/vrex_config.h"
#include "cfgpkt/cfgpkt.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "parser/config_parser.h"

namespace {

struct Inner {
    uint32_t a;
    int16_t b[3];
};

struct Rec {
    uint32_t u32;
    int32_t i32;
    uint16_t u16;
    int16_t i16;
    float f;
    uint8_t b;
    uint8_t u8;
    int8_t i8;
    char name[24];
    Inner map;
    int16_t arr[6];
    Inner maps[2];
};

constexpr toolCfgEntryDefine_type R(uint32_t id, uint8_t et, uint32_t lo, uint32_t hi, uint32_t off,
                                    int32_t vmin = 0, int32_t vmax = 0x7FFFFFFF) {
    return {id, TOOL_CFG_TYPE_CFG, et, lo, hi, 0, off, 0, 0, 0, vmin, vmax, -10.0f, 10.0f};
}

const toolCfgEntryDefine_type kTable[] = {
    R(1, TOOL_CFG_ENTRY_TYPE_UINT32, 12, 12, offsetof(Rec, u32), 0, 512),
    R(2, TOOL_CFG_ENTRY_TYPE_INT32, 12, 12, offsetof(Rec, i32), -100, 100),
    R(3, TOOL_CFG_ENTRY_TYPE_UINT16, 10, 10, offsetof(Rec, u16)),
    R(4, TOOL_CFG_ENTRY_TYPE_INT16, 8, 16, offsetof(Rec, i16), -5, 5),
    R(5, TOOL_CFG_ENTRY_TYPE_FLOAT, 12, 12, offsetof(Rec, f)),
    R(6, TOOL_CFG_ENTRY_TYPE_BOOL, 9, 9, offsetof(Rec, b)),
    R(7, TOOL_CFG_ENTRY_TYPE_UINT8, 8, 12, offsetof(Rec, u8)),
    R(8, TOOL_CFG_ENTRY_TYPE_INT8, 9, 9, offsetof(Rec, i8)),
    R(9, TOOL_CFG_ENTRY_TYPE_STRING, 8, 8 + 24, offsetof(Rec, name)),
    R(10, TOOL_CFG_ENTRY_TYPE_MAP, 8, 0xFFFFFFFFu, offsetof(Rec, map)),
    R(20, TOOL_CFG_ENTRY_TYPE_UINT32, 12, 12, offsetof(Inner, a)),
    {11, TOOL_CFG_TYPE_CFG, TOOL_CFG_ENTRY_TYPE_ARRAY, 8, 8 + 6 * 12, TOOL_CFG_ENTRY_TYPE_INT16,
     offsetof(Rec, arr), sizeof(int16_t), 9, 12, -1000, 1000, 0, 0},
    {12, TOOL_CFG_TYPE_CFG, TOOL_CFG_ENTRY_TYPE_ARRAY, 8, 0xFFFFFFFFu, TOOL_CFG_ENTRY_TYPE_MAP,
     offsetof(Rec, maps), sizeof(Inner), 8, 0xFFFFFFFFu, 0, 0, 0, 0},
    // Fields the window and alignment must refuse.
    R(13, TOOL_CFG_ENTRY_TYPE_UINT32, 12, 12, sizeof(Rec)),
    R(14, TOOL_CFG_ENTRY_TYPE_UINT16, 10, 10, 1),
    R(15, TOOL_CFG_ENTRY_TYPE_STRING, 8, 64, sizeof(Rec) - 8),
    R(16, TOOL_CFG_ENTRY_TYPE_BLOB, 8, 64, 0),
    R(17, TOOL_CFG_ENTRY_TYPE_MAP, 8, 0xFFFFFFFFu, 0x7FFFFFF0u),
};
constexpr size_t kRows = sizeof(kTable) / sizeof(kTable[0]);

void Walk(void* payload, size_t size) {
    Rec rec;
    memset(&rec, 0, sizeof rec);
    ParserGetConfigEntries(&rec, sizeof rec, payload, size, kTable, kRows);
    metaConfigParams meta;
    Meta_SetConfig(payload, size, &meta);
    // Whatever came in, the project name stays a terminated string.
    if (strnlen(meta.sProjectInfo.project, sizeof meta.sProjectInfo.project) ==
        sizeof meta.sProjectInfo.project) {
        __builtin_trap();
    }
}

// Half a megabyte: on the heap, made once and reused by every input.
vrex_config_type* g_algo = nullptr;

// An algorithm sub-packet payload into the loader. It returns no tracked
// block, and a record it accepts and the check passes keeps to the limits.
void LoadAlgo(void* payload, size_t size) {
    MM_Heap_Stats before;
    MM_Memory_GetStats(&before);
    const int loaded = vrex_init_config(g_algo, payload, static_cast<unsigned>(size));
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    if (after.nNumHeaps != before.nNumHeaps || after.nCurrBytes != before.nCurrBytes)
        __builtin_trap();
    if (loaded != 0 || vrex_config_check_structure(g_algo) != 0) return;
    const vrex_config_lcd_type& l = g_algo->lcd;
    if (l.numTxLine < 1 || l.numTxLine > VREX_MAX_TX_LINES || l.numRxLine < 1 ||
        l.numRxLine > VREX_MAX_RX_LINES || l.numTxLine * l.numRxLine > VREX_MAX_PIXELS ||
        g_algo->maxTouch < 1 || g_algo->maxTouch > VREX_MAX_TOUCH_CFG ||
        g_algo->noiseRobustness.numGaussianFilters > VREX_MAX_GAUSSIAN_FILTERS) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dak_hook_log_set_stderr_level(5);
    MM_Memory_InitializeCheckPoint();
    g_algo = new vrex_config_type();
    return 0;
}

// The first byte picks how the rest is framed, so that the fuzzer reaches
// the sub-packet and entry code without first having to guess the magic.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dak_hook_log_clear();
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 3;
    cfgpkt::Bytes blob;
    if (mode == 0) {
        blob.assign(data + 1, data + size);
    } else {
        cfgpkt::Bytes body(data + 1, data + size);
        if (mode == 2) {
            cfgpkt::Bytes sub;
            cfgpkt::PutU32(sub, 0xC100);
            cfgpkt::PutU32(sub, static_cast<uint32_t>(8 + body.size()));
            sub.insert(sub.end(), body.begin(), body.end());
            body.swap(sub);
        }
        cfgpkt::PutU32(blob, cfgpkt::kMagic);
        cfgpkt::PutU32(blob, cfgpkt::kPktCfgP);
        cfgpkt::PutU32(blob, 0);
        cfgpkt::PutU32(blob, static_cast<uint32_t>(12 + body.size()));
        blob.insert(blob.end(), body.begin(), body.end());
    }
    if (blob.empty()) return 0;
    // An exact-size copy: any read past the end is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[blob.size()]);
    memcpy(copy.get(), blob.data(), blob.size());
    uint8_t* p = copy.get();
    const size_t n = blob.size();

    void* handle = nullptr;
    if (ParserCreateInstance(&handle, p, n) == PARSER_STATUS_SUCCESS) {
        parserConfigSubPktTableType* rows = nullptr;
        size_t count = 0;
        parserStatusType st = ParserGetSubPktTable(handle, &rows, &count);
        if (st == PARSER_STATUS_SUCCESS || st == PARSER_STATUS_BUFFULL) {
            for (size_t i = 0; i < count; i++) {
                const uint8_t* row = static_cast<const uint8_t*>(rows[i].config);
                if (row < p || row > p + n || rows[i].size > static_cast<size_t>(p + n - row))
                    __builtin_trap();
                if (rows[i].size == 0) continue;
                Walk(rows[i].config, rows[i].size);
                if (rows[i].id == cfgpkt::kSubAlgo) LoadAlgo(rows[i].config, rows[i].size);
            }
        }
        ParserDestroyInstance(handle);
    }
    // The same bytes as one sub-packet payload.
    Walk(p, n);
    cfgpkt::Dump(p, n);
    cfgpkt::DumpEntries(p, n);
    return 0;
}
