// Command shell: table, lookup, output idiom, help and version.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "fwk/kyt_afe.h"
#include "algo/vrex.h"
#include "common/touch_log.h"
#include "fwk/kyt_api.h"
#include "fwk/kyt_cmd_internal.h"
#include "fwk/kyt_internal.h"
#include "touchplat/touch_platform.h"

#define TOUCH_LOG_TAG "[FWK] : "

#define CMD_ROW(rec, idv, acc, nm, desc, fn) \
    static const cmd_handler rec = {         \
        .id = (idv), .access = (acc), .name = (nm), .description = (desc), .handler = (fn)}

CMD_ROW(set_pkt_test_vector, 0, KYT_CMD_ACCESS_ALL, "setPktTestRun",
        "setPktTestRun mode\n\tmode\n\t\tSet mode as '-1' to play the pkt test run in inifinite "
        "loop.\n\t\tSet mode as 'N' to play the pkt test run for 'N' iterations.\n\t\tSet mode as "
        "'0' to stop or terminate the pkt test run.\n",
        Kyt_SetPktTestRun);
CMD_ROW(set_idle_timeout, 0, KYT_CMD_ACCESS_ALL, "setIdleTimeout",
        "setIdleTimeout timeout\n\ttimeout\n\t\tTimeout in milliseconds\n\t\tSet to negative value "
        "to disable idle timeout\n",
        Kyt_SetIdleTimeout);
CMD_ROW(reset_baseline, 1, KYT_CMD_ACCESS_ALL, "resetBaseline",
        "resetBaseline\n\tResets algo baseline and any associated algo states\n",
        KytAlgo_CommandHandler);
CMD_ROW(enable_baseline_update, 0, KYT_CMD_ACCESS_DEBUG, "enableBaselineUpdate",
        "enableBaselineUpdate enable\n\tenable\n\t\t0\tdisable baseline update\n\t\t1\tenable "
        "baseline update\n",
        KytAlgo_CommandHandler);
CMD_ROW(enable_frequency_search, 3, KYT_CMD_ACCESS_DEBUG, "enableFrequencySearch",
        "enableFrequencySearch enable\n\tenable\n\t\t0\tdisable frequency search\n\t\t1\tenable "
        "frequency search\n",
        KytAlgo_CommandHandler);
CMD_ROW(trigger_frequency_search, 2, KYT_CMD_ACCESS_ALL, "triggerFrequencySearch",
        "triggerFrequencySearch\n\tManually force trigger environment governor frequency search\n",
        KytAlgo_CommandHandler);
CMD_ROW(
    disable_touch_report, 4, KYT_CMD_ACCESS_DEBUG, "disableTouchReport",
    "disableTouchReport disable\n\tdisable\n\t\t0\tenable touch event reporting\n\t\t1\tdisable "
    "touch event reporting\n\tDisable touch event reporting but keep touch active\n\tUse this "
    "to debug noisy conditions causing false touches\n",
    KytAlgo_CommandHandler);
CMD_ROW(algo_command, KYT_CMD_ALGO_PASSTHROUGH_ID, KYT_CMD_ACCESS_DEBUG, "algoCommand",
        "algoCommand id [val]\n\tid\n\t\tvrex_command_id to pass to "
        "vrex_execute_command()\n\tval\n\t\tOptional\n\t\tValue to pass to "
        "vrex_execute_command()\n\tUse this to send experimental core algorithm commands\n",
        KytAlgo_CommandHandler);
CMD_ROW(enable_grip_rejection, 0, KYT_CMD_ACCESS_ALL, "enableGripRejection",
        "enableGripRejection enable\n\tenable\n\t\t0\tdisable grip rejection\n\t\t1\tenable grip "
        "rejection\n",
        Kyt_SetUXEvent);
CMD_ROW(enable_glove_support, 1, KYT_CMD_ACCESS_ALL, "enableGloveSupport",
        "enableGloveSupport enable\n\tenable\n\t\t0\tdisable glove support\n\t\t1\tenable glove "
        "support\n",
        Kyt_SetUXEvent);
CMD_ROW(get_ux_event, 0, KYT_CMD_ACCESS_DEBUG, "getUXEvent",
        "getUXEvent\n\tShows current UX event values\n", Kyt_GetUXEvent);
CMD_ROW(set_ttw_mode, 0, KYT_CMD_ACCESS_DEBUG, "setTTWMode",
        "setTTWMode mask\n\tmask\n\t\tBit mask of touch-to-wake modes\n\t\tbit "
        "5\tDouble-tap\n\t\tbit 6\tCharacter gesture\n",
        Kyt_CommandSetTTW);
CMD_ROW(disable_panel_normalization, 5, KYT_CMD_ACCESS_DEBUG, "disablePanelNormalization",
        "disablePanelNormalization disable\n\tdisable\n\t\t0\tenable AFE HAL panel "
        "normalization\n\t\t1\tdisable AFE HAL panel normalization\n",
        KytAlgo_CommandHandler);
CMD_ROW(set_power_mode, 0, KYT_CMD_ACCESS_ALL, "setAfePowerMode",
        "setAfePowerMode mode\n\tmode\n\t\t1\tidle\n\t\t2\tactive\n", KytAfe_PowerModeCommand);
CMD_ROW(
    set_afe_op_pt, 0, KYT_CMD_ACCESS_ALL, "setAfeOpPt",
    "setAfeOpPt  \n\tindex\n\t\tFrequency Index for Scan Mode MUTUAL, as shown "
    "by\n\t\t\"getAfeOpPts\".\n\t\tIf you are choosing the 2nd Operating Point for a\n\t\tgiven "
    "Scan Mode, add \"numFreq\" to the Frequency Index.\n\t\tnumFreq can be obtained by "
    "executing getAfeOpPts.\n",
    KytAfe_SetOpPt);
CMD_ROW(get_hw_cap, 0, KYT_CMD_ACCESS_DEBUG, "getAfeHwCap",
        "getAfeHwCap\n\tShows AFE hardware capabilities\n", KytAfe_CommandGetHWCap);
CMD_ROW(get_afe_op_pts, 0, KYT_CMD_ACCESS_ALL, "getAfeOpPts",
        "getAfeOpPts\n\tShows all operating points\n", KytAfe_CommandGetOpPts);
CMD_ROW(set_afe_params, 0, KYT_CMD_ACCESS_DEBUG, "setAfeParams",
        "setAfeParams id0 val0 id1 val1 ...\n\tSet AFE parameters\n\tArguments are id value "
        "pairs\n\t\tid\tID as shown by getAfeParamsList\n\t\tval\tparameter value\n",
        KytAfe_CommandSetParams);
CMD_ROW(get_afe_params, 0, KYT_CMD_ACCESS_DEBUG, "getAfeParams",
        "getAfeParams arg0 arg1 ...\n\tGet AFE parameter values\n\targs should be given as IDs "
        "shown by getAfeParamsList\n\tDumps all known parameters if no arguments given\n",
        KytAfe_CommandGetParams);
CMD_ROW(get_afe_params_list, 0, KYT_CMD_ACCESS_DEBUG, "getAfeParamsList",
        "getAfeParamsList\n\tShows AFE parameters and IDs\n", KytAfe_GetParamsList);
CMD_ROW(run_afe_test, 0, KYT_CMD_ACCESS_DEBUG, "runAFETest",
        "runAFETest test_id arg0 arg1 arg2 ...\n\ttest_id\n\t\t1\tnoise scan\n\t\t2\tsensor "
        "tuning\n",
        KytAfe_Test);
CMD_ROW(
    run_noise_scan, 1, KYT_CMD_ACCESS_ALL, "noiseScan",
    "noiseScan start end interval iteration\n\tstart\n\t\tStarting frequency\n\t\tRange from "
    "250 to 4000\n\tend\n\t\tEnd frequency\n\t\tRange from 250 to 4000\n\tinterval\n\t\tFrequency "
    "interval to step from start to end\n\t\tunit is KHz * 10\n\titeration\n\t\tNumber of frames "
    "to average for each frequency\n",
    KytAfe_Test);
CMD_ROW(
    run_sensor_tuning, 2, KYT_CMD_ACCESS_ALL, "sensorTuning",
    "sensorTuning frequency mask [iteration]\n\tfrequency\n\t\tTx frequency to "
    "tune\n\tmask\n\t\tBit mask to select tuning items\n\t\tbit 0\tDrive phase delay\n\t\tbit "
    "1\tCorrelation phase delay\n\t\tbit 2\tSecond half correlation phase delay\n\t\tbit "
    "3\tOffset cap\n\t\tbit 4\tOffset phase delay\n\t\tbit 5\tSecond half offset phase "
    "delay\n\t\tbit 6\tSelf-cap Coarse+Fine DAC Column mode\n\t\tbit 7\tSelf-cap Coarse+Fine "
    "DAC Row A mode\n\t\tbit 8\tSelf-cap Coarse+Fine DAC Row B mode \n\t\tbit 9\t0D Drive phase "
    "delay\n\titeration\n\t\tOptional\n\t\tSpecify number of frames to average for each tuning "
    "step\n",
    KytAfe_Test);
CMD_ROW(run_production_test, 3, KYT_CMD_ACCESS_ALL, "productionTest",
        "productionTest mask [time]\n\tmask\n\t\tBit mask to select test items\n\t\tBit 0\tOpen "
        "Short Drive Offset Test\n\t\tBit 1\tOpen Short Drive Test\n\t\tBit 2\tOpen Short Sense "
        "Offset Test\n\t\tBit 3\tOpen Short Sense Test\n\t\tBit 4\tOpen Short Noise Test\n\t\tBit "
        "5\tPixel Offset Test\n\t\tBit 6\tPixel Test\n\t\tBit 7\tPixel Noise "
        "Test\n\ttime\n\t\tPOSIX time when production test was invoked\n\t\tUse $(date +%s)\n",
        KytAfe_Test);
CMD_ROW(set_chip_name, 4, KYT_CMD_ACCESS_ROOT, "setChipName",
        "setChipName char0 char1 char2 ...\n\tAPI to set chip name, one character per argument "
        "word\n",
        KytAfe_SetChipInfo);
CMD_ROW(set_chip_serial, 5, KYT_CMD_ACCESS_ROOT, "setChipSerialNumber",
        "setChipSerialNumber serial\n\tAPI to set chip serial number\n", KytAfe_SetChipInfo);
CMD_ROW(afe_read, 0, KYT_CMD_ACCESS_DEBUG, "afeRead",
        "afeRead address number_of_words\n\tRead from AFE number_of_words starting at address\n",
        KytAfe_Read);
CMD_ROW(afe_regdump, 0, KYT_CMD_ACCESS_DEBUG, "afeRegdump", "afeRegdump \n\tDumps AFE Registers\n",
        KytAfe_Regdump);
CMD_ROW(afe_write, 0, KYT_CMD_ACCESS_DEBUG, "afeWrite",
        "afeWrite address word0 word1 word2 ...\n\tWrite words to AFE starting at address\n",
        KytAfe_Write);
CMD_ROW(afe_irq_state, 0, KYT_CMD_ACCESS_DEBUG, "getAfeIrqState",
        "getAfeIrqState\n\tPrints the state of AFE IRQ pin\n", KytAfe_IrqState);
CMD_ROW(set_afe_irq_timeout, 0, KYT_CMD_ACCESS_DEBUG, "setAfeIrqTimeout",
        "setAfeIrqTimeout timeout\n\ttimeout\n\t\tTimeout in milliseconds\n\t\tSet to positive "
        "timeout value\n",
        KytAfe_IrqTimeout);
CMD_ROW(generic_command_test, 0, KYT_CMD_ACCESS_DEBUG, "genericCommandTest",
        "genericCommandTest arg0 arg1 arg2 ...\n\tTest for generic command interface.\n\tEchoes "
        "its received arguments.\n",
        genericCommandTest);
CMD_ROW(dump_debug_trace, 0, KYT_CMD_ACCESS_DEBUG, "dumpDebugTrace",
        "dumpDebugTrace\n\tDumps debug trace buffer to screen.\n", Kyt_DumpDebugTrace);
CMD_ROW(check_stack_corruption, 0, KYT_CMD_ACCESS_DEBUG, "checkStackCorruption",
        "checkStackCorruption\n\tCheck whether any touch thread is corrupted.\n",
        Kyt_CheckStackCorruption);
CMD_ROW(check_heap_corruption, 0, KYT_CMD_ACCESS_DEBUG, "checkHeapCorruption",
        "checkHeapCorruption\n\tCheck whether any touch heap is corrupted.\n",
        Kyt_CheckHeapCorruption);
CMD_ROW(get_version, 0, KYT_CMD_ACCESS_ALL, "version", "version\n\tPrints version information.\n",
        print_components_version);
CMD_ROW(command_help, 0, KYT_CMD_ACCESS_ALL, "help", "help\n\tPrints this help text.\n",
        print_command_descriptions);

extern "C" {

const cmd_handler* const cmd_list[KYT_CMD_COUNT] = {
    &set_pkt_test_vector,
    &set_idle_timeout,
    &reset_baseline,
    &enable_baseline_update,
    &enable_frequency_search,
    &trigger_frequency_search,
    &disable_touch_report,
    &algo_command,
    &enable_grip_rejection,
    &enable_glove_support,
    &get_ux_event,
    &set_ttw_mode,
    &disable_panel_normalization,
    &set_power_mode,
    &set_afe_op_pt,
    &get_hw_cap,
    &get_afe_op_pts,
    &set_afe_params,
    &get_afe_params,
    &get_afe_params_list,
    &run_afe_test,
    &run_noise_scan,
    &run_sensor_tuning,
    &run_production_test,
    &set_chip_name,
    &set_chip_serial,
    &afe_read,
    &afe_regdump,
    &afe_write,
    &afe_irq_state,
    &set_afe_irq_timeout,
    &generic_command_test,
    &dump_debug_trace,
    &check_stack_corruption,
    &check_heap_corruption,
    &get_version,
    &command_help,
};

const int cmd_count = KYT_CMD_COUNT;

int kyt_cmd_print(char* out, int outLen, uint32_t* outUsed, const char* fmt, ...) {
    if (out == nullptr) return KYT_S_EBADPARAM;
    if (outLen <= 0 || *outUsed >= static_cast<uint32_t>(outLen)) return KYT_S_ENOSWRES;

    size_t room = static_cast<size_t>(outLen) - *outUsed;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(out + *outUsed, room, fmt, ap);
    va_end(ap);

    if (n < 0) {
        out[*outUsed] = '\0';
        return KYT_S_EFAIL;
    }
    if (static_cast<size_t>(n) >= room) {
        // Cut: what fitted stays, NUL-terminated, and is counted.
        *outUsed += static_cast<uint32_t>(room - 1);
        return KYT_S_ENOSWRES;
    }
    *outUsed += static_cast<uint32_t>(n);
    return KYT_S_SUCCESS;
}

int kyt_cmd_invalid_args(const cmd_handler* self, const char* fn, uint16_t line, int32_t* result,
                         char* out, int outLen, uint32_t* outUsed) {
    *result = -1;
    TLOG(TOUCH_LOG_ERR, "%s: Arguments invalid", fn);
    KytDebugTrace(KYT_AREA_FWK, KYT_FILE_CMD, line);
    int st = kyt_cmd_print(out, outLen, outUsed, "Invalid arguments\n");
    if (st != KYT_S_SUCCESS) return st;
    return kyt_cmd_print(out, outLen, outUsed, "\n%s\n", self->description);
}

int kyt_cmd_usage_only(const cmd_handler* self, const char* fn, uint16_t line, int32_t* result,
                       char* out, int outLen, uint32_t* outUsed) {
    *result = -1;
    TLOG(TOUCH_LOG_ERR, "%s: Arguments invalid", fn);
    KytDebugTrace(KYT_AREA_FWK, KYT_FILE_CMD, line);
    return kyt_cmd_print(out, outLen, outUsed, "\n%s\n", self->description);
}

bool command_access_allowed(uint8_t cmd_handler_access, uint8_t accessLevel) {
    if (accessLevel == KYT_CMD_ACCESS_ROOT) return true;
    return cmd_handler_access != KYT_CMD_ACCESS_ROOT && cmd_handler_access <= accessLevel;
}

// The host's name buffer need not be NUL-terminated: compare within its
// length, and accept only a name that ends there or at a NUL inside it.
static bool command_name_matches(const char* name, const char* command, int commandLen) {
    size_t len = strlen(name);
    if (commandLen < 0 || static_cast<size_t>(commandLen) < len) return false;
    if (memcmp(name, command, len) != 0) return false;
    return static_cast<size_t>(commandLen) == len || command[len] == '\0';
}

kytStatus Kyt_HandleCommand(struct kyt* pKyt, int32_t* result, const char* command, int commandLen,
                            const int32_t* args, int argsLen, char* output, int outputLen,
                            uint32_t* outputUsed, uint8_t accessLevel) {
    const cmd_handler* row = nullptr;
    if (command != nullptr) {
        for (int i = 0; i < cmd_count; i++) {
            const cmd_handler* c = cmd_list[i];
            if (!command_name_matches(c->name, command, commandLen)) continue;
            if (!command_access_allowed(c->access, accessLevel)) continue;
            row = c;
            break;
        }
    }
    if (row == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: Command not found", __func__);
        KytDebugTrace(KYT_AREA_FWK, KYT_FILE_CMD, 0x78);
        return KYT_S_EUNSUPPORTED;
    }

    int32_t localResult = 0;
    uint32_t localUsed = 0;
    if (result == nullptr) result = &localResult;
    if (outputUsed == nullptr) outputUsed = &localUsed;
    // A negative count or a missing array means no arguments.
    if (args == nullptr || argsLen < 0) argsLen = 0;
    if (outputLen < 0) outputLen = 0;

    *result = 0;
    *outputUsed = 0;
    uint32_t count = 0;
    // A command may use the frame and busy locks and the algorithm: it holds
    // them against Kyt_DeInit, which waits for it before releasing them.
    int st =
        pKyt == nullptr || pKyt->pBImgCtxt == nullptr
            ? row->handler(pKyt, row, result, args, argsLen, output, outputLen, &count, accessLevel)
            : KytComponents_Run(pKyt, [&] {
                  return row->handler(pKyt, row, result, args, argsLen, output, outputLen, &count,
                                      accessLevel);
              });
    if (st != KYT_S_SUCCESS) return static_cast<kytStatus>(st);
    if (count > 0) *outputUsed = count + 1;
    return KYT_S_SUCCESS;
}

int print_command_descriptions(pKyt_uImg, const cmd_handler*, int32_t*, const int32_t*, int,
                               char* out, int outLen, uint32_t* outUsed, uint8_t accessLevel) {
    for (int i = 0; i < cmd_count; i++) {
        const cmd_handler* c = cmd_list[i];
        if (c->description == nullptr || !command_access_allowed(c->access, accessLevel)) continue;
        int st = kyt_cmd_print(out, outLen, outUsed, "%s\n", c->description);
        if (st != KYT_S_SUCCESS) return st;
    }
    return KYT_S_SUCCESS;
}

}  // extern "C"

extern "C" KytCtxt_bImg* kyt_cmd_bimg(pKyt_uImg hKyt, const char* fn) {
    if (hKyt == nullptr || hKyt->pBImgCtxt == nullptr) {
        TLOG(TOUCH_LOG_ERR, "%s: KYT Handle is NULL", fn);
        KYT_TRACE_AT(KYT_AREA_FWK, KYT_FILE_CMD);
        return nullptr;
    }
    return hKyt->pBImgCtxt;
}

// --- version -----------------------------------------------------------------

namespace {

constexpr unsigned kAueVersionMajor = 1;
constexpr unsigned kAueVersionMinor = 31;

int print_unavailable(char* out, int outLen, uint32_t* outUsed) {
    return kyt_cmd_print(out, outLen, outUsed, "\tInformation unavailable\n\n");
}

}  // namespace

extern "C" int print_components_version(pKyt_uImg hKyt, const cmd_handler*, int32_t*,
                                        const int32_t*, int, char* out, int outLen,
                                        uint32_t* outUsed, uint8_t) {
    if (out == nullptr) return KYT_S_EBADPARAM;

    int st = kyt_cmd_print(out, outLen, outUsed, "Touch Platform:\n");
    if (st != KYT_S_SUCCESS) return st;
    {
        uint32_t major = 0, minor = 0;
        const bool ok = touch_platform_version(&major, &minor) == RET_TS_PLATFORM_OK;
        st =
            ok ? kyt_cmd_print(out, outLen, outUsed, "\tVersion: %lu.%lu\n\n",
                               static_cast<unsigned long>(major), static_cast<unsigned long>(minor))
               : print_unavailable(out, outLen, outUsed);
        if (st != KYT_S_SUCCESS) return st;
    }

    // Interface versions as last answered to the host: bits 8-15, then 0-7.
    const uint32_t kytIntf = gIntfVerInfo.nKytIntfVer;
    const uint32_t aueIntf = gIntfVerInfo.nAueIntfVer;
    st = kyt_cmd_print(out, outLen, outUsed, "DSP Interface Version:\n");
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "\tKYT: %lu.%lu\n",
                           static_cast<unsigned long>((kytIntf >> 8) & 0xFF),
                           static_cast<unsigned long>(kytIntf & 0xFF));
    if (st == KYT_S_SUCCESS)
        st = kyt_cmd_print(out, outLen, outUsed, "\tAUE: %lu.%lu\n\n",
                           static_cast<unsigned long>((aueIntf >> 8) & 0xFF),
                           static_cast<unsigned long>(aueIntf & 0xFF));
    if (st != KYT_S_SUCCESS) return st;

    st = kyt_cmd_print(out, outLen, outUsed, "Touch Framework:\n");
    if (st != KYT_S_SUCCESS) return st;
    {
        uint32_t major = 0, minor = 0, patch = 0;
        st = Kyt_GetVersion(&major, &minor, &patch) == KYT_S_SUCCESS
                 ? kyt_cmd_print(out, outLen, outUsed, "\tVersion: %lu.%lu.%lu\n\n",
                                 static_cast<unsigned long>(major),
                                 static_cast<unsigned long>(minor),
                                 static_cast<unsigned long>(patch))
                 : print_unavailable(out, outLen, outUsed);
        if (st != KYT_S_SUCCESS) return st;
    }

    st = kyt_cmd_print(out, outLen, outUsed, "Core Algorithms:\n");
    if (st != KYT_S_SUCCESS) return st;
    {
        uint32_t major = 0, minor = 0, patch = 0;
        st = vrex_get_version(&major, &minor, &patch) == 0
                 ? kyt_cmd_print(out, outLen, outUsed, "\tVersion: %lu.%lu.%lu\n\n",
                                 static_cast<unsigned long>(major),
                                 static_cast<unsigned long>(minor),
                                 static_cast<unsigned long>(patch))
                 : print_unavailable(out, outLen, outUsed);
        if (st != KYT_S_SUCCESS) return st;
    }

    st = kyt_cmd_print(out, outLen, outUsed, "Advanced Use Case Engine:\n\tVersion: %u.%u\n\n",
                       kAueVersionMajor, kAueVersionMinor);
    if (st != KYT_S_SUCCESS) return st;

    st = kyt_cmd_print(out, outLen, outUsed, "Analog Front End:\n");
    if (st != KYT_S_SUCCESS) return st;
    afe_hal_info info;
    memset(&info, 0, sizeof(info));
    if (hKyt == nullptr || KytAfe_GetInfo(hKyt, &info) != KYT_S_SUCCESS)
        return print_unavailable(out, outLen, outUsed);
    // The identity texts come from the driver; print them bounded.
    return kyt_cmd_print(out, outLen, outUsed,
                         "\tVendor: %.*s\n\tProduct Name: %.*s\n\tHAL version: %.*s\n\tFirmware "
                         "version: %04X\n\tAFE ID: 0x%04X\n",
                         static_cast<int>(sizeof(info.vendor)), info.vendor,
                         static_cast<int>(sizeof(info.product_name)), info.product_name,
                         static_cast<int>(sizeof(info.hal_version)), info.hal_version,
                         static_cast<unsigned>(info.fw_version),
                         static_cast<unsigned>(info.afe_id));
}
