// Test control of the algorithm-library double: scripted touch and
// environment output, injected failures and a record of each step's input.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "algo/vrex.h"

namespace vrex_double {

void Reset();

// The next call of `fn` ("vrex_init", "vrex_set_config", ...) returns -1.
void FailNext(const std::string& fn);
int Calls(const std::string& fn);

// Every vrex_exec_command in order, with the id and value it was given.
struct Command {
    uint8_t id;
    int32_t value;
};
std::vector<Command> Commands();

// Output of the coming steps, one entry per step; an empty script gives a
// report without output frames.
void ScriptOutput(const vrex_output_type& out);
void SetVisualizationSize(int bytes);

struct Step {
    uint16_t frameType;
    uint32_t frameCount;
    uint64_t timeUs;
    EventType event;
    env_afe_setting_type setting;
    AfeMemoryMappedBufferType rawDataInfo;
    std::vector<int16_t> raw;  // the first 8 samples of the copy buffer
    bool hadVisualization;
};
std::vector<Step> Steps();
// Blocks until at least n steps ran (false after a generous safety limit).
bool AwaitSteps(size_t n);

// The configuration the library was last created or configured with.
std::unique_ptr<vrex_config_type> LastConfig();

}  // namespace vrex_double
