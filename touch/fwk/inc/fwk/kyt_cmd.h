// Text command shell behind KYT_SendCommand.
#pragma once

#include <stdint.h>

#include "fwk/kyt_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct kyt;

// Runs one command. `command` is matched within `commandLen` bytes; the name
// must end inside the buffer (exactly at commandLen or at a NUL before it).
// `result` and `outputUsed` are written only when the command is found;
// `outputUsed` counts the text and its terminating NUL, and stays 0 when the
// status is not KYT_S_SUCCESS.
kytStatus Kyt_HandleCommand(struct kyt* pKyt, int32_t* result, const char* command, int commandLen,
                            const int32_t* args, int argsLen, char* output, int outputLen,
                            uint32_t* outputUsed, uint8_t accessLevel);

#ifdef __cplusplus
}
#endif
