// Command shell internals: the table, the access rule, the output helpers
// and every handler. Framework-internal.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "fwk/kyt_cmd.h"
#include "fwk/kyt_context.h"
#include "common/kyt_debug_trace.h"
#include "fwk/kyt_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef kyt* pKyt_uImg;

struct cmd_handler;

// Every handler appends text at out + *outUsed and returns a kytStatus. The
// handlers below are declared through the function type.
typedef int cmd_handler_func(pKyt_uImg hKyt, const struct cmd_handler* self, int32_t* result,
                             const int32_t* args, int argsLen, char* out, int outLen,
                             uint32_t* outUsed, uint8_t accessLevel);
typedef cmd_handler_func* cmd_handler_fn;

typedef struct cmd_handler {
    int32_t id;        // selector the handler interprets, 0 when unused
    uint8_t access;    // 0: everyone, 255: level 255 or 254, 254: level 254 only
    const char* name;  // command word sent by the host
    const char* description;
    cmd_handler_fn handler;
} cmd_handler;

#define KYT_CMD_COUNT 37
#define KYT_CMD_ACCESS_ALL 0
#define KYT_CMD_ACCESS_DEBUG 255
#define KYT_CMD_ACCESS_ROOT 254

extern const cmd_handler* const cmd_list[KYT_CMD_COUNT];
extern const int cmd_count;

bool command_access_allowed(uint8_t cmd_handler_access, uint8_t accessLevel);

// Shell handlers.
cmd_handler_func print_command_descriptions;
cmd_handler_func print_components_version;

// Framework and algorithm commands.
cmd_handler_func Kyt_SetPktTestRun;
cmd_handler_func Kyt_SetIdleTimeout;
cmd_handler_func KytAlgo_CommandHandler;
cmd_handler_func Kyt_SetUXEvent;
cmd_handler_func Kyt_GetUXEvent;
cmd_handler_func Kyt_CommandSetTTW;
cmd_handler_func genericCommandTest;

// AFE commands.
cmd_handler_func KytAfe_PowerModeCommand;
cmd_handler_func KytAfe_SetOpPt;
cmd_handler_func KytAfe_CommandGetHWCap;
cmd_handler_func KytAfe_CommandGetOpPts;
cmd_handler_func KytAfe_CommandSetParams;
cmd_handler_func KytAfe_CommandGetParams;
cmd_handler_func KytAfe_GetParamsList;
cmd_handler_func KytAfe_Test;
cmd_handler_func KytAfe_SetChipInfo;
cmd_handler_func KytAfe_Read;
cmd_handler_func KytAfe_Regdump;
cmd_handler_func KytAfe_Write;
cmd_handler_func KytAfe_IrqState;
cmd_handler_func KytAfe_IrqTimeout;

// Printing routines shared by the AFE commands (output idiom statuses).
int print_afe_scan_modes(char* out, int outLen, uint32_t* outUsed, uint16_t modes);
int print_afe_power_mode(char* out, int outLen, uint32_t* outUsed,
                         const afe_hal_power_mode_capability* caps);
int print_operating_point(char* out, int outLen, uint32_t* outUsed, const afe_hal_op_pt* op);

// Diagnostic commands.
cmd_handler_func Kyt_DumpDebugTrace;
cmd_handler_func Kyt_CheckStackCorruption;
cmd_handler_func Kyt_CheckHeapCorruption;

// File number of the shell in the framework's trace records.
#define KYT_CMD_TRACE_FILE 3
#define KYT_CMD_TRACE() KytDebugTrace(KYT_AREA_FWK, KYT_CMD_TRACE_FILE, (uint16_t)__LINE__)

// Output idiom: appends formatted text behind *outUsed and keeps it
// NUL-terminated. 0, or KYT_S_EBADPARAM (no buffer), KYT_S_ENOSWRES (no room,
// or the text was cut) and KYT_S_EFAIL (formatting error).
int kyt_cmd_print(char* out, int outLen, uint32_t* outUsed, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// Invalid-arguments answer: result -1, the log line and a trace record,
// "Invalid arguments\n" and the row's usage text. 0 unless an append failed.
int kyt_cmd_invalid_args(const cmd_handler* self, const char* fn, uint16_t line, int32_t* result,
                         char* out, int outLen, uint32_t* outUsed);
// The same answer with the usage text only (no "Invalid arguments" line).
int kyt_cmd_usage_only(const cmd_handler* self, const char* fn, uint16_t line, int32_t* result,
                       char* out, int outLen, uint32_t* outUsed);

// Row id of algoCommand: the algorithm command id comes from the first argument.
#define KYT_CMD_ALGO_PASSTHROUGH_ID 6

// The big-image context of a handle; logs and traces when there is none.
KytCtxt_bImg* kyt_cmd_bimg(pKyt_uImg hKyt, const char* fn);

// Framework locks that do not exist yet (before Kyt_Init) are skipped: no
// framework thread runs then.
static inline void kyt_cmd_lock(MM_HANDLE h) {
    if (h != NULL) MM_CriticalSection_Enter(h);
}
static inline void kyt_cmd_unlock(MM_HANDLE h) {
    if (h != NULL) MM_CriticalSection_Leave(h);
}

#define KYT_CMD_INVALID(self, result, out, outLen, outUsed) \
    kyt_cmd_invalid_args((self), __func__, (uint16_t)__LINE__, (result), (out), (outLen), (outUsed))
#define KYT_CMD_USAGE_ONLY(self, result, out, outLen, outUsed) \
    kyt_cmd_usage_only((self), __func__, (uint16_t)__LINE__, (result), (out), (outLen), (outUsed))

#ifdef __cplusplus
}
#endif
