// Test control of the AFE hardware-abstraction double: capability and
// parameters it reports, injected failures, a record of the calls, and
// frames handed to the framework through its registered callbacks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "afe/afe_hal_types.h"

namespace afe_double {

// Back to defaults: 16 Tx x 32 Rx, 2,048-byte mapped buffers, scan mode 2,
// operating point 0, report interval 8,333 us, nothing failing.
void Reset();

void SetHwCap(const afe_hal_hw_cap& cap);
void SetBufferSize(uint16_t mmapSize);
void SetParam(afe_hal_param_id id, int value);
// The next call of `fn` ("afe_hal_init", "afe_hal_get_param:7", ...) answers
// `err`; `times` calls in a row (-1: every call).
void Fail(const std::string& fn, afe_hal_err err, int times = 1);
// Number of calls of `fn` so far.
int Calls(const std::string& fn);

// Register accesses that succeeded, one per call, and the test-entry calls.
struct RegAccess {
    uint16_t address;
    std::vector<uint16_t> words;
};
std::vector<RegAccess> Reads();
std::vector<RegAccess> Writes();
struct TestCall {
    int32_t testId;
    std::vector<int32_t> args;
};
std::vector<TestCall> Tests();
uint8_t TtwMask();
// The touch-to-wake data kind reported to the next afe_hal_get_ttwdatatype.
void SetTtwDataType(uint16_t kind);

bool Registered();

struct Frame {
    afe_hal_data_type type = AFE_HAL_FRAME_DATA;
    uint16_t frameType = 2;
    uint32_t frameId = 0;
    uint32_t notify = 0;
    uint16_t scanInterval = 8333;
    uint8_t numTx = 16;
    uint8_t numRx = 32;
    bool blUpdate = false;
    bool useOffset = false;
    AfeMemoryMappedBufferType regions{};
    // Fill value of the first samples of the data buffer (sample i = fill + i).
    int16_t fill = 100;
    // Use a record of the double's own instead of one from the pool.
    bool ownRecord = false;
    // Take no baseline buffer at all (a record of the driver's own path).
    bool noBaseline = false;
    // Last changes to the filled record before it is handed over.
    std::function<void(afe_hal_frame_data&)> edit;
};

// The touch-to-wake feed answered by afe_hal_getdataforaue (zeros when
// none was set): coordinates, stroke lengths, stroke count, error pair.
struct AueFeed {
    std::vector<uint16_t> coords;
    std::vector<uint16_t> strokeLengths;
    uint16_t strokes = 0;
    uint32_t err[2] = {0, 0};
};
void SetAueFeed(const AueFeed& feed);

// Regions with every part absent but the 2D primary {0, bytes}.
AfeMemoryMappedBufferType PrimaryOnly(int16_t bytes);

// Takes a record and buffers from the pools, fills them and calls the frame
// callback, as the driver's SPI pass does. False when no callback is
// registered or a pool was empty (whatever was taken is given back).
bool Deliver(const Frame& f);

}  // namespace afe_double
