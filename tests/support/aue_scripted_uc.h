// Scripted use cases for the gesture engine's tests: operations installed
// into a running engine's table (as the use cases not built yet would be),
// which count their calls, answer injected results and hand the frame job
// the events a test queues. They run on the engine's own thread.
#pragma once

#include <stdint.h>

#include <string>

#include "aue/aue_internal.h"

namespace auetest {

// Rows a scripted use case fills; the others stay as the engine has them.
enum Rows : unsigned {
    kLifecycle = 1u << 0,  // ucInit, ucDeInit
    kModel = 1u << 1,      // ucGetModelSize, ucSetModelBuf
    kSymbols = 1u << 2,    // ucDetect, ucSymAdd, ucSymDel, ucSymEnb, ucSymDsb
    kParams = 1u << 3,     // ucSetParam
    kProc = 1u << 4,       // the frame procedure (stroke, blob, sensor fusion)
    kAll = 0x1F
};

// Installs the scripted rows of use case `uc` into the engine (after AueInit).
void Install(AueHandle engine, int uc, unsigned rows = kAll);

// Calls of a row ("ucInit", "ucDeInit", ..., "proc") of use case `uc`.
int Calls(int uc, const std::string& row);
// The next call of that row answers `result` without doing anything else.
void FailNext(int uc, const std::string& row, int result);
// Contexts made by ucInit and not yet given back.
int LiveContexts();
// The next frame procedure call of `uc` gives this event (once).
void QueueBlobEvent(int16_t eventType, uint32_t marker);
void QueueStrokeSymbol(int32_t symbolId);
void QueueStrokeEvent(const StrokeEvent& ev);
// What the last ucSetParam / ucInit of `uc` saw in the configuration record.
AueConfigParams LastConfig(int uc);
// The model buffer the last ucSetModelBuf adopted.
void* LastModel(int uc);
// Symbol id answered by ucDetect and ucSymAdd.
constexpr int kSymbolId = 513;
// Model size answered by ucGetModelSize.
constexpr unsigned kModelSize = 7520;

void Reset();

}  // namespace auetest
