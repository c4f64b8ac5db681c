// Kdv invocation core: name registry, handle table, call log, injected failures.
#include "rovo/kdv_registry.h"

#include <string.h>

#include <map>
#include <mutex>

namespace {

struct Failure {
    int32_t result;
    int times;  // -1: for ever
};

struct Registry {
    std::mutex mu;
    std::map<std::string, KdvDriverOps> drivers;
    std::map<int32_t, std::string> handles;  // open handle -> driver name
    int32_t next_handle = 16;
    uint64_t next_seq = 1;
    std::vector<KdvCall> calls;
    std::map<std::pair<std::string, uint32_t>, Failure> method_failures;
    std::map<std::string, Failure> open_failures;
};

// Never destroyed: drivers register from static initialisers and threads may
// still call in while the process exits.
Registry& reg() {
    static Registry* r = new Registry;
    return *r;
}

// Consumes one use of a failure; true when it fires.
template <typename Map, typename Key>
bool take_failure(Map& m, const Key& k, int32_t* result) {
    auto it = m.find(k);
    if (it == m.end()) return false;
    *result = it->second.result;
    if (it->second.times > 0 && --it->second.times == 0) m.erase(it);
    return true;
}

constexpr size_t kMaxRecordedCalls = 100000;

uint64_t record_locked(Registry& r, uint32_t word, int32_t handle, uint32_t method,
                       const rovo_kdv_arg* args, int nargs, const std::string& driver) {
    if (r.calls.size() >= kMaxRecordedCalls)
        r.calls.erase(r.calls.begin(), r.calls.begin() + kMaxRecordedCalls / 2);
    KdvCall c{};
    c.seq = r.next_seq++;
    c.word = word;
    c.handle = handle;
    c.method = method;
    c.nargs = nargs;
    for (int i = 0; i < nargs && i < KDV_MAX_ARGS; ++i) c.args[i] = args[i];
    c.driver = driver;
    c.result = 0;
    c.done = false;
    r.calls.push_back(std::move(c));
    return r.calls.back().seq;
}

void finish_locked(Registry& r, uint64_t seq, int32_t result, const char* name) {
    for (auto it = r.calls.rbegin(); it != r.calls.rend(); ++it) {
        if (it->seq == seq) {
            it->result = result;
            it->done = true;
            if (name) it->name = name;
            return;
        }
        if (it->seq < seq) return;
    }
}

void finish(uint64_t seq, int32_t result, const char* name = nullptr) {
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    finish_locked(r, seq, result, name);
}

int32_t open_driver(uint64_t seq, const char* name) {
    Registry& r = reg();
    KdvDriverOps ops{};
    int32_t h = 0;
    {
        std::lock_guard<std::mutex> g(r.mu);
        if (!name) {
            finish_locked(r, seq, KDV_ERR_NODRIVER, "");
            return KDV_ERR_NODRIVER;
        }
        int32_t injected = 0;
        if (take_failure(r.open_failures, std::string(name), &injected)) {
            finish_locked(r, seq, injected, name);
            return injected;
        }
        auto it = r.drivers.find(name);
        if (it == r.drivers.end()) {
            finish_locked(r, seq, KDV_ERR_NODRIVER, name);
            return KDV_ERR_NODRIVER;
        }
        ops = it->second;
        h = r.next_handle++;
        r.handles[h] = name;
    }
    if (ops.open) {
        int32_t rc = ops.open(ops.self, h);
        if (rc != 0) {
            std::lock_guard<std::mutex> g(r.mu);
            r.handles.erase(h);
            finish_locked(r, seq, rc, name);
            return rc;
        }
    }
    finish(seq, h, name);
    return h;
}

int32_t invoke(uint32_t word, int32_t handle, uint32_t method, const rovo_kdv_arg* args,
               int nargs) {
    Registry& r = reg();
    KdvDriverOps ops{};
    uint64_t seq;
    {
        std::lock_guard<std::mutex> g(r.mu);
        std::string driver;
        if (handle != ROVO_KDV_GENERIC_HANDLE) {
            auto h = r.handles.find(handle);
            if (h != r.handles.end()) driver = h->second;
        }
        seq = record_locked(r, word, handle, method, args, nargs, driver);
        if (word != kdv_expected_word(nargs)) {
            finish_locked(r, seq, KDV_ERR_BADWORD, nullptr);
            return KDV_ERR_BADWORD;
        }
        if (handle != ROVO_KDV_GENERIC_HANDLE) {
            if (driver.empty()) {
                finish_locked(r, seq, KDV_ERR_BADHANDLE, nullptr);
                return KDV_ERR_BADHANDLE;
            }
        }
        int32_t injected = 0;
        if (take_failure(r.method_failures, std::make_pair(driver, method), &injected)) {
            finish_locked(r, seq, injected, nullptr);
            return injected;
        }
        if (handle != ROVO_KDV_GENERIC_HANDLE) {
            auto d = r.drivers.find(driver);
            if (d == r.drivers.end() || !d->second.invoke) {
                finish_locked(r, seq, KDV_ERR_BADHANDLE, nullptr);
                return KDV_ERR_BADHANDLE;
            }
            ops = d->second;
        }
    }
    if (handle == ROVO_KDV_GENERIC_HANDLE) {
        if (method == ROVO_KDV_METHOD_OPEN && nargs == 1)
            return open_driver(seq, reinterpret_cast<const char*>(args[0]));
        if (method == ROVO_KDV_METHOD_RESTART) {
            // The restart of the hosting process is only recorded.
            finish(seq, 0);
            return 0;
        }
        finish(seq, KDV_ERR_BADHANDLE);
        return KDV_ERR_BADHANDLE;
    }
    int32_t rc = ops.invoke(ops.self, handle, method, args, nargs);
    finish(seq, rc);
    return rc;
}

}  // namespace

uint32_t kdv_expected_word(int nargs) {
    if (nargs <= 3) return 0;
    if (nargs <= 5) return 8;
    return 16;
}

int kdv_register_driver(const char* name, const KdvDriverOps* ops) {
    if (!name || !ops || !ops->invoke) return -1;
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    r.drivers[name] = *ops;
    return 0;
}

int kdv_unregister_driver(const char* name) {
    if (!name) return -1;
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    return r.drivers.erase(name) ? 0 : -1;
}

std::vector<KdvCall> kdv_hook_calls() {
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    return r.calls;
}

void kdv_hook_clear_calls() {
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    r.calls.clear();
}

size_t kdv_hook_count(const char* driver, uint32_t method) {
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    size_t n = 0;
    for (const KdvCall& c : r.calls)
        if (c.method == method && c.driver == (driver ? driver : "") &&
            (c.driver.empty() == (c.handle == ROVO_KDV_GENERIC_HANDLE)))
            ++n;
    return n;
}

void kdv_hook_fail_method(const char* driver, uint32_t method, int32_t result, int times) {
    if (times == 0) return;
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    r.method_failures[std::make_pair(std::string(driver ? driver : ""), method)] =
        Failure{result, times};
}

void kdv_hook_fail_open(const char* name, int32_t result, int times) {
    if (!name || times == 0) return;
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    r.open_failures[name] = Failure{result, times};
}

void kdv_hook_clear_failures() {
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    r.method_failures.clear();
    r.open_failures.clear();
}

std::string kdv_hook_handle_driver(int32_t handle) {
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    auto it = r.handles.find(handle);
    return it == r.handles.end() ? std::string() : it->second;
}

size_t kdv_hook_open_handles(const char* driver) {
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    size_t n = 0;
    for (const auto& h : r.handles)
        if (h.second == (driver ? driver : "")) ++n;
    return n;
}

extern "C" {

int32_t rovo_kdv_qhi3(uint32_t word, int32_t handle, uint32_t method) {
    return invoke(word, handle, method, nullptr, 0);
}
int32_t rovo_kdv_qhi4(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0) {
    const rovo_kdv_arg a[] = {a0};
    return invoke(word, handle, method, a, 1);
}
int32_t rovo_kdv_qhi5(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                      rovo_kdv_arg a1) {
    const rovo_kdv_arg a[] = {a0, a1};
    return invoke(word, handle, method, a, 2);
}
int32_t rovo_kdv_qhi6(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                      rovo_kdv_arg a1, rovo_kdv_arg a2) {
    const rovo_kdv_arg a[] = {a0, a1, a2};
    return invoke(word, handle, method, a, 3);
}
int32_t rovo_kdv_qhi7(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                      rovo_kdv_arg a1, rovo_kdv_arg a2, rovo_kdv_arg a3) {
    const rovo_kdv_arg a[] = {a0, a1, a2, a3};
    return invoke(word, handle, method, a, 4);
}
int32_t rovo_kdv_qhi8(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                      rovo_kdv_arg a1, rovo_kdv_arg a2, rovo_kdv_arg a3, rovo_kdv_arg a4) {
    const rovo_kdv_arg a[] = {a0, a1, a2, a3, a4};
    return invoke(word, handle, method, a, 5);
}
int32_t rovo_kdv_qhi9(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                      rovo_kdv_arg a1, rovo_kdv_arg a2, rovo_kdv_arg a3, rovo_kdv_arg a4,
                      rovo_kdv_arg a5) {
    const rovo_kdv_arg a[] = {a0, a1, a2, a3, a4, a5};
    return invoke(word, handle, method, a, 6);
}
int32_t rovo_kdv_qhi10(uint32_t word, int32_t handle, uint32_t method, rovo_kdv_arg a0,
                       rovo_kdv_arg a1, rovo_kdv_arg a2, rovo_kdv_arg a3, rovo_kdv_arg a4,
                       rovo_kdv_arg a5, rovo_kdv_arg a6) {
    const rovo_kdv_arg a[] = {a0, a1, a2, a3, a4, a5, a6};
    return invoke(word, handle, method, a, 7);
}

int32_t rovo_kdv_close(int32_t handle) {
    Registry& r = reg();
    KdvDriverOps ops{};
    {
        std::lock_guard<std::mutex> g(r.mu);
        auto h = r.handles.find(handle);
        if (h == r.handles.end()) return KDV_ERR_BADHANDLE;
        auto d = r.drivers.find(h->second);
        if (d != r.drivers.end()) ops = d->second;
        r.handles.erase(h);
    }
    return ops.close ? ops.close(ops.self, handle) : 0;
}

}  // extern "C"
