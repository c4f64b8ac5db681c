// Entry names and bounds from the library's configuration tables.
#include "cfgpkt/cfg_tables.h"

#include <stdio.h>

#include <iterator>

#include "fwk/kyt_config.h"
#include "hal/zrk_afe_config_tables.h"

namespace cfgpkt {

namespace {

struct Table {
    uint32_t sub;
    const char* name;
    const toolCfgEntryDefine_type* rows;
    size_t count;
};

const Table kTables[] = {
    {KYT_SUBPKT_ID_FRAMEWORK, "framework", sKytConfigEntryTable, KYT_CONFIG_TABLE_ROWS},
    {KYT_SUBPKT_ID_PRECLASSIFIER, "pre-classifier", preClassifier_config_entry_table,
     AFE_CFG_ROW_COUNT_PRECLASSIFIER},
    {KYT_SUBPKT_ID_TSC, "touch controller", tsc_config_entry_table, AFE_CFG_ROW_COUNT_TSC},
    {KYT_SUBPKT_ID_SENSOR, "sensor", sensor_config_entry_table, AFE_CFG_ROW_COUNT_SENSOR},
    {KYT_SUBPKT_ID_PLATFORM, "platform", platform_config_entry_table, AFE_CFG_ROW_COUNT_PLATFORM},
};

// The framework record's fields by offset: a row's name is the field its
// value_offset points at, so the names follow the table wherever it moves.
#define F(f) \
    { offsetof(kytConfigParams, f), #f }
const struct {
    size_t offset;
    const char* name;
} kFrameworkFields[] = {
    F(sVersionInfo.majorVersion),
    F(sVersionInfo.minorVersion),
    F(sGeneralConfig.nActiveIdleTime),
    F(sGeneralConfig.nShmHeapId),
    F(sGeneralConfig.bMultipleFWCapability),
    F(sPowerConfig.nMipsSleepState),
    F(sPowerConfig.nBwSleepState),
    F(sPowerConfig.nLatencySleepState),
    F(sPowerConfig.nMipsActiveState),
    F(sPowerConfig.nBwActiveState),
    F(sPowerConfig.nLatencyActiveState),
    F(sPowerConfig.nMipsIdleState),
    F(sPowerConfig.nBwIdleState),
    F(sPowerConfig.nLatencyIdleState),
    F(sPowerConfig.nMipsTtwState),
    F(sPowerConfig.nBwTtwState),
    F(sPowerConfig.nLatencyTtwState),
    F(sPowerConfig.bEnableuImageActive),
    F(sPowerConfig.bEnableuImageIdle),
    F(sPowerConfig.bEnableuImageSuspend),
    F(sPowerConfig.bEnableuImageTTW),
    F(sSensorConfig.bSensorAndRoiEnable),
    F(sSensorConfig.nSampFreq),
    F(sSensorConfig.nReportFreq),
    F(sSensorConfig.nSamplesPerReport),
    F(sSensorConfig.nAccelBufferSize),
};
#undef F

const Table* tableOf(uint32_t sub) {
    for (const Table& t : kTables) {
        if (t.sub == sub) return &t;
    }
    return nullptr;
}

const char* frameworkName(size_t offset) {
    for (const auto& f : kFrameworkFields) {
        if (f.offset == offset) return f.name;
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

bool LookUp(uint32_t sub, uint32_t id, KnownEntry* out) {
    const Table* t = tableOf(sub);
    if (t == nullptr) return false;
    for (size_t i = 0; i < t->count; ++i) {
        const toolCfgEntryDefine_type& r = t->rows[i];
        if (r.ID != id) continue;
        KnownEntry k;
        k.table = t->name;
        k.type = static_cast<uint8_t>(r.entry_type);
        k.name = sub == KYT_SUBPKT_ID_FRAMEWORK ? frameworkName(r.value_offset) : nullptr;
        k.minValue = r.min_value;
        k.maxValue = r.max_value;
        // An unsigned 32-bit row whose maximum reads as negative has none.
        k.bounded = isInteger(k.type) && !(k.type == kU32 && r.max_value < r.min_value);
        *out = k;
        return true;
    }
    return false;
}

size_t UnnamedFrameworkRows() {
    size_t n = 0;
    for (size_t i = 0; i < KYT_CONFIG_TABLE_ROWS; ++i) {
        if (frameworkName(sKytConfigEntryTable[i].value_offset) == nullptr) ++n;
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
    if (type != k.type) {
        s += std::string(", the table expects ") + EntryTypeName(k.type);
    } else if (k.bounded) {
        int64_t v = 0;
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
