// AFE configuration sub-packets: dispatch and the four setters.
//
// Every setter walks into a staging record and replaces the live one only
// when the walk succeeded and the version is the expected one, so a refused
// sub-packet never leaves a half-parsed or wrong-version record in use.
#include <string.h>

#include <chrono>
#include <thread>

#include "parser/config_parser.h"
#include "common/touch_log.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_config_tables.h"

extern "C" {
preClassifer preClassifier_cfg;
tsc_t tsc_config;
sensor_t sensor_config;
TouchHwCfg touch_platform;
}

namespace {

// Largest mutual cdc and fsdc the controller takes.
constexpr uint16_t kMcCdcMax = 255;
constexpr uint16_t kMcFsdcMax = 0xFFF;

// Staging records (static: the sensor and touch controller records are tens
// of kilobytes), one setter at a time. A setter parses without the pass lock
// and takes it only to put the staged record in force.
std::mutex g_stage_mu;
preClassifer g_pre_stage;
tsc_t tsc;
sensor_t sensor;
TouchHwCfg g_platform_stage;

// Puts a staged record in force where no pass and no lifecycle step reads it.
template <typename R>
void swap_in(R& live, const R& staged) {
    std::lock_guard<AfePassLock> g(afe_hal_pass_lock());
    live = staged;
}

template <typename R, size_t N>
int8_t walk(R* record, void* blob, uint32_t size, const toolCfgEntryDefine_type (&table)[N]) {
    if (blob == nullptr || size == 0) return PARSER_STATUS_BADINPUT;
    return ParserGetConfigEntries(record, sizeof(R), blob, size, table, N);
}

}  // namespace

static_assert(sizeof(TouchHwCfg) == 572, "the platform record is a wire format");
static_assert(offsetof(tsc_t, scan.active.bscan_capability) % 2 == 0,
              "the 16-bit bscan entry needs an aligned field");
static_assert(offsetof(active_mode_s, bscan_capability_hi) ==
                  offsetof(active_mode_s, bscan_capability) + 1,
              "the high byte of the bscan entry lands in its own byte");

AfePassLock& afe_hal_pass_lock() {
    static AfePassLock l;
    return l;
}

namespace {

constexpr int kYields = 40;
constexpr auto kYield = std::chrono::microseconds(50);

template <typename Pred>
void yield_while(Pred busy) {
    for (int i = 0; i < kYields && busy(); ++i) std::this_thread::sleep_for(kYield);
}

}  // namespace

void AfePassLock::lock() {
    waiting_.fetch_add(1);
    if (!m_.try_lock()) {
        yield_while([this] { return pass_waits_.load(); });
        m_.lock();
    }
    waiting_.fetch_sub(1);
}

void AfePassLock::lock_for_pass() {
    // Others hold it briefly (a lifecycle step, a configuration swap).
    yield_while([this] { return waiting_.load() != 0; });
    pass_waits_ = true;
    m_.lock();
    pass_waits_ = false;
}

extern "C" {

int8_t preClassifier_set_config(void* blob, uint32_t size) {
    // An overlay: fields the sub-packet leaves out keep their values.
    std::lock_guard<std::mutex> stage(g_stage_mu);
    g_pre_stage = preClassifier_cfg;
    const int8_t r = walk(&g_pre_stage, blob, size, preClassifier_config_entry_table);
    if (r != PARSER_STATUS_SUCCESS) return r;
    swap_in(preClassifier_cfg, g_pre_stage);
    return 0;
}

int8_t tsc_set_config(void* blob, uint32_t size) {
    std::lock_guard<std::mutex> stage(g_stage_mu);
    memset(&tsc, 0, sizeof(tsc));
    const int8_t r = walk(&tsc, blob, size, tsc_config_entry_table);
    if (r != PARSER_STATUS_SUCCESS) return r;
    // The walker stores values outside their rows; these two the setter
    // clamps, every other the code that uses it.
    if (tsc.mc.cdc > kMcCdcMax) tsc.mc.cdc = kMcCdcMax;
    if (tsc.mc.fsdc > kMcFsdcMax) tsc.mc.fsdc = kMcFsdcMax;
    if (tsc.version.major != AFE_CFG_TSC_VERSION_MAJOR) {
        TOUCH_LOG(TOUCH_LOG_ERR, "parser: TSC version mismatch! Expecting %u got %u",
                  static_cast<unsigned>(AFE_CFG_TSC_VERSION_MAJOR),
                  static_cast<unsigned>(tsc.version.major));
        return PARSER_STATUS_BADINPUT;
    }
    swap_in(tsc_config, tsc);
    return 0;
}

int8_t sensor_set_config(void* blob, uint32_t size) {
    std::lock_guard<std::mutex> stage(g_stage_mu);
    memset(&sensor, 0, sizeof(sensor));
    const int8_t r = walk(&sensor, blob, size, sensor_config_entry_table);
    if (r != PARSER_STATUS_SUCCESS) return r;
    swap_in(sensor_config, sensor);
    return 0;
}

int8_t platform_set_config(void* blob, uint32_t size) {
    std::lock_guard<std::mutex> stage(g_stage_mu);
    memset(&g_platform_stage, 0, sizeof(g_platform_stage));
    const int8_t r = walk(&g_platform_stage, blob, size, platform_config_entry_table);
    if (g_platform_stage.VersionMajor != AFE_CFG_PLATFORM_VERSION_MAJOR) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[DRV] : parser: Touch Platform version mismatch! Expecting %u got %u",
                  static_cast<unsigned>(AFE_CFG_PLATFORM_VERSION_MAJOR),
                  static_cast<unsigned>(g_platform_stage.VersionMajor));
        return PARSER_STATUS_BADINPUT;
    }
    if (r != PARSER_STATUS_SUCCESS) return r;
    swap_in(touch_platform, g_platform_stage);
    return 0;
}

void afe_config_reset(void) {
    std::lock_guard<std::mutex> stage(g_stage_mu);
    std::lock_guard<AfePassLock> g(afe_hal_pass_lock());
    memset(&preClassifier_cfg, 0, sizeof(preClassifier_cfg));
    memset(&tsc_config, 0, sizeof(tsc_config));
    memset(&sensor_config, 0, sizeof(sensor_config));
    memset(&touch_platform, 0, sizeof(touch_platform));
}

}  // extern "C"
