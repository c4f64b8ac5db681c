// Algorithm-library double: one instance at a time, scripted output.
#include "vrex_double.h"

#include <string.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct State {
    std::map<std::string, int> fails;
    std::map<std::string, int> calls;
    std::deque<vrex_output_type> script;
    std::vector<vrex_double::Step> steps;
    int visSize = 256;
    bool live = false;
    // The record is large: kept on the heap.
    std::unique_ptr<vrex_config_type> cfg = std::make_unique<vrex_config_type>();
    std::vector<vrex_double::Command> commands;
};

std::mutex g_lock;
std::condition_variable g_stepped;
State* g_state = nullptr;
int g_instance = 0;

State& st() {
    if (g_state == nullptr) {
        g_state = new State();
    }
    return *g_state;
}

// Under g_lock: counts the call; true when it must fail.
bool enter(const std::string& fn) {
    State& s = st();
    s.calls[fn]++;
    auto it = s.fails.find(fn);
    if (it != s.fails.end() && it->second > 0) {
        it->second--;
        return true;
    }
    return false;
}

}  // namespace

namespace vrex_double {

void Reset() {
    std::lock_guard<std::mutex> g(g_lock);
    st() = State{};
}

void FailNext(const std::string& fn) {
    std::lock_guard<std::mutex> g(g_lock);
    st().fails[fn]++;
}

int Calls(const std::string& fn) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = st().calls.find(fn);
    return it == st().calls.end() ? 0 : it->second;
}

std::vector<Command> Commands() {
    std::lock_guard<std::mutex> g(g_lock);
    return st().commands;
}

void ScriptOutput(const vrex_output_type& out) {
    std::lock_guard<std::mutex> g(g_lock);
    st().script.push_back(out);
}

void SetVisualizationSize(int bytes) {
    std::lock_guard<std::mutex> g(g_lock);
    st().visSize = bytes;
}

std::vector<Step> Steps() {
    std::lock_guard<std::mutex> g(g_lock);
    return st().steps;
}

bool AwaitSteps(size_t n) {
    std::unique_lock<std::mutex> g(g_lock);
    return g_stepped.wait_for(g, std::chrono::seconds(10), [n] { return st().steps.size() >= n; });
}

std::unique_ptr<vrex_config_type> LastConfig() {
    std::lock_guard<std::mutex> g(g_lock);
    return std::make_unique<vrex_config_type>(*st().cfg);
}

}  // namespace vrex_double

extern "C" {

int vrex_init(const vrex_config_type* config, vrex_handle_type* out) {
    std::lock_guard<std::mutex> g(g_lock);
    if (enter("vrex_init") || config == nullptr || out == nullptr) {
        return -1;
    }
    st().live = true;
    *st().cfg = *config;
    *out = &g_instance;
    return 0;
}

int vrex_set_config(vrex_handle_type handle, const vrex_config_type* config) {
    std::lock_guard<std::mutex> g(g_lock);
    if (enter("vrex_set_config") || handle == nullptr || config == nullptr) {
        return -1;
    }
    *st().cfg = *config;
    return 0;
}

int vrex_destroy(vrex_handle_type handle) {
    std::lock_guard<std::mutex> g(g_lock);
    enter("vrex_destroy");
    (void)handle;
    st().live = false;
    return 0;
}

int vrex_process_frame(vrex_handle_type handle, const vrex_input_type* input,
                       vrex_output_type* output, vrex_input_output_data_type* data) {
    std::lock_guard<std::mutex> g(g_lock);
    enter("vrex_process_frame");
    (void)handle;
    State& s = st();
    vrex_double::Step step{};
    step.frameType = input->frameType;
    step.frameCount = input->frameCount;
    step.timeUs = input->timeUs;
    step.event = input->event;
    step.setting = input->currAfeSetting;
    step.rawDataInfo = input->rawDataInfo;
    step.raw.assign(input->rawData, input->rawData + 8);
    step.hadVisualization = data != nullptr && data->visualizationPacket != nullptr;
    if (!s.script.empty()) {
        *output = s.script.front();
        s.script.pop_front();
    } else {
        memset(output, 0, sizeof(*output));
    }
    s.steps.push_back(std::move(step));
    g_stepped.notify_all();
    return 0;
}

int vrex_suspend(vrex_handle_type handle, uint64_t timeUs) {
    (void)handle;
    (void)timeUs;
    std::lock_guard<std::mutex> g(g_lock);
    return enter("vrex_suspend") ? -1 : 0;
}

int vrex_resume(vrex_handle_type handle, const vrex_resume_type* resume) {
    (void)handle;
    (void)resume;
    std::lock_guard<std::mutex> g(g_lock);
    return enter("vrex_resume") ? -1 : 0;
}

int vrex_reset(vrex_handle_type handle) {
    (void)handle;
    std::lock_guard<std::mutex> g(g_lock);
    return enter("vrex_reset") ? -1 : 0;
}

int vrex_set_visualization_mask(vrex_handle_type handle, uint32_t mask) {
    (void)mask;
    std::lock_guard<std::mutex> g(g_lock);
    if (enter("vrex_set_visualization_mask") || handle == nullptr) {
        return -1;
    }
    return 0;
}

int vrex_get_visualization_packet_size(vrex_handle_type handle) {
    std::lock_guard<std::mutex> g(g_lock);
    enter("vrex_get_visualization_packet_size");
    return handle == nullptr ? -1 : st().visSize;
}

int vrex_exec_command(vrex_handle_type handle, uint8_t command, int32_t value, char* out,
                      int outLen, uint32_t* used) {
    (void)handle;
    (void)value;
    (void)out;
    (void)outLen;
    if (used != nullptr) {
        *used = 0;
    }
    std::lock_guard<std::mutex> g(g_lock);
    st().commands.push_back(vrex_double::Command{command, value});
    if (enter("vrex_exec_command")) {
        return -1;
    }
    // Commands that need a value answer -2 without one.
    const bool needsValue = command == ENABLE_BASELINE_UPDATE ||
                            command == ENABLE_FREQUENCY_SEARCH || command == DISABLE_TOUCH_REPORT ||
                            command == DISABLE_PANEL_NORMALIZATION;
    if (needsValue && value == VREX_COMMAND_NO_VALUE) {
        return -2;
    }
    return command <= DISABLE_PANEL_NORMALIZATION ? 0 : -1;
}

int vrex_get_version(uint32_t* major, uint32_t* minor, uint32_t* patch) {
    *major = 4;
    *minor = 7;
    *patch = 15870120;
    return 0;
}

int vrex_get_logging_algo_desc_size(void) {
    return 372;
}

int vrex_get_logging_algo_desc(uint8_t* buffer, uint32_t size) {
    if (buffer == nullptr || size < 8) {
        return 0;
    }
    const uint32_t n = size < 372 ? size : 372;
    memset(buffer, 0, n);
    const uint32_t tag = 0xA600;
    memcpy(buffer, &tag, 4);
    memcpy(buffer + 4, &n, 4);
    return static_cast<int>(n);
}

}  // extern "C"
