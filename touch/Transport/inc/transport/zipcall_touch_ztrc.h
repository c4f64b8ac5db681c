// Hardware-trace checkpoints of the RPC methods.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Sends one checkpoint text with its value through the platform's trace
// channel; does nothing while the platform layer offers none.
void ZtCheckpoint(const char* fmt, uint32_t value);

#ifdef __cplusplus
}
#endif
