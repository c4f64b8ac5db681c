// Dak power requests, heap growth size and the microsecond time.
#include <mutex>

#include "dak/dak_hooks.h"
#include "rovo.h"

namespace {

struct Power {
    std::mutex mu;
    std::vector<DakPowerCall> calls;
    std::vector<DakGrowSize> grows;
    int refuse_result = 0;
    int refuse_times = 0;  // -1: for ever
};

Power& power() {
    static Power* p = new Power;
    return *p;
}

}  // namespace

extern "C" {

int DAK_power_set(void* ctx, const DAK_power_request_t* request) {
    (void)ctx;
    if (!request) return -1;
    Power& p = power();
    std::lock_guard<std::mutex> g(p.mu);
    int result = 0;
    if (p.refuse_times != 0) {
        result = p.refuse_result;
        if (p.refuse_times > 0) --p.refuse_times;
    }
    if (p.calls.size() < 100000) p.calls.push_back(DakPowerCall{*request, result});
    return result;
}

int DAK_mem_set_grow_size(uint64_t min_size, uint64_t max_size) {
    Power& p = power();
    std::lock_guard<std::mutex> g(p.mu);
    p.grows.push_back(DakGrowSize{min_size, max_size});
    return 0;
}

uint64_t DAK_perf_get_time_us(void) {
    return rovo_sysclock_get_hw_ticks() * 10u / 192u;
}

}  // extern "C"

std::vector<DakPowerCall> dak_hook_power_calls() {
    Power& p = power();
    std::lock_guard<std::mutex> g(p.mu);
    return p.calls;
}

void dak_hook_power_clear() {
    Power& p = power();
    std::lock_guard<std::mutex> g(p.mu);
    p.calls.clear();
}

void dak_hook_power_refuse(int result, int times) {
    Power& p = power();
    std::lock_guard<std::mutex> g(p.mu);
    p.refuse_result = result;
    p.refuse_times = times;
}

std::vector<DakGrowSize> dak_hook_grow_sizes() {
    Power& p = power();
    std::lock_guard<std::mutex> g(p.mu);
    return p.grows;
}

void dak_hook_grow_clear() {
    Power& p = power();
    std::lock_guard<std::mutex> g(p.mu);
    p.grows.clear();
}
