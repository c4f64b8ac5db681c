// Control hooks of the Dak stand-in for tests and host tools: the captured
// log, the recorded power and heap-growth requests, power refusal.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "dak.h"

struct DakLogLine {
    uint64_t seq;
    int level;
    std::string file;  // as the caller passed it
    int line;
    std::string text;  // formatted message
};

// Every line since the last clear (the oldest are dropped past 20000 lines).
std::vector<DakLogLine> dak_hook_log_lines();
void dak_hook_log_clear();
// Lines whose text contains `needle` (at `level`, or any level when -1).
size_t dak_hook_log_count(const char* needle, int level = -1);
// The first line containing `needle`; false when none.
bool dak_hook_log_find(const char* needle, DakLogLine* out = nullptr);
// Lines of this level and above go to stderr (default: $TOUCH_LOG_LEVEL, else 3).
void dak_hook_log_set_stderr_level(int level);
// false: lines are no longer kept for the calls above (stderr and the
// listener still see them), so logging allocates nothing; true (the default)
// keeps them again.
void dak_hook_log_set_capture(bool keep);
// Called with every line as it is logged, on the logging thread; nullptr
// removes it, and once that call returns the old listener is not running.
// The listener must not log.
using DakLogListener = void (*)(void* user, int level, const char* text);
void dak_hook_log_set_listener(DakLogListener fn, void* user);

// Power requests in order of arrival, with the answer each one got.
struct DakPowerCall {
    DAK_power_request_t request;
    int result;
};
std::vector<DakPowerCall> dak_hook_power_calls();
void dak_hook_power_clear();
// The next `times` requests (-1: all) answer `result` (non-zero = refused).
void dak_hook_power_refuse(int result, int times);

struct DakGrowSize {
    uint64_t min_size;
    uint64_t max_size;
};
std::vector<DakGrowSize> dak_hook_grow_sizes();
void dak_hook_grow_clear();
