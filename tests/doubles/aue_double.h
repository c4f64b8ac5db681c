// Test control of the gesture-engine double: scripted events, injected
// results and a record of what the RPC layer passed in.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "aue/aue_api.h"

namespace aue_double {

// Queues one event for a use case; a blocked AueGetEvent for that use case
// takes it. The bytes are padded with zeros to the use case's event size.
void PostEvent(AueUsrCaseId uc, const void* bytes, size_t len);
// The next call of `fn` (an engine function name such as "AueUcInit")
// returns `result` without doing anything.
void FailNext(const std::string& fn, int result);
// Number of calls of `fn` so far.
int Calls(const std::string& fn);
// The use-case id the last AueGetEvent / AueUcInit was given (low byte).
int LastUcId();
// Symbol id answered by AueUcTrySymbol and the next AueUcAddSymbol.
void SetSymbolId(int id);
// Sum of the bytes of the last training / detection record read, so a test
// can tell the engine saw the whole record.
uint32_t LastRecordSum();
// Model buffer adopted by the last AueUcSetModel.
void* LastModelBuffer();
// Number of live engine instances and use cases.
int LiveInstances();
int LiveUseCases();
// Host heap id used by AueShmBufferAlloc.
void SetShmHeapId(int heapId);
// Forgets counters, injections and queued events (live objects stay).
void Reset();

}  // namespace aue_double
