// Kdv invocation core: name registry, handle table, call log, injected failures.
#include "rovo/kdv_registry.h"

#include <string.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct Failure {
    int32_t result;
    int times;  // -1: for ever
};

struct Driver {
    KdvDriverOps ops{};
    bool registered = false;
};
// Map nodes are never erased (unregistering only marks them), so a node's
// address and its name stay valid for handles and recorded calls.
using DriverMap = std::map<std::string, Driver>;
using DriverNode = DriverMap::value_type;

constexpr size_t kMaxRecordedCalls = 65536;

// One recorded call. The fields are written under the registry lock when the
// call starts; its end goes into `state` with one atomic exchange, so a call
// takes the lock once.
struct Slot {
    KdvCall call{};                       // driver, result and done are kept apart
    const std::string* driver = nullptr;  // nullptr: the generic handle
    std::atomic<uint64_t> state{0};       // low 31 bits of seq, result, done
};

constexpr uint64_t kSeqMask = 0x7FFFFFFFu;

uint64_t running_state(uint64_t seq) {
    return (seq & kSeqMask) << 33;
}
uint64_t done_state(uint64_t seq, int32_t result) {
    return running_state(seq) | uint64_t{static_cast<uint32_t>(result)} << 1 | 1u;
}

struct Registry {
    std::mutex mu;
    DriverMap drivers;
    std::map<int32_t, DriverNode*> handles;  // open handle -> its driver
    int32_t next_handle = 16;
    uint64_t next_seq = 1;
    uint64_t first_kept_seq = 1;   // calls before it were cleared
    std::unique_ptr<Slot[]> ring;  // kMaxRecordedCalls, made on the first call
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

// A started call; finish() records its end without the lock.
struct Recorded {
    Slot* slot;
    uint64_t seq;
};

Recorded record_locked(Registry& r, uint32_t word, int32_t handle, uint32_t method,
                       const rovo_kdv_arg* args, int nargs, const std::string* driver) {
    if (!r.ring) r.ring = std::make_unique<Slot[]>(kMaxRecordedCalls);
    const uint64_t seq = r.next_seq++;
    Slot& slot = r.ring[seq % kMaxRecordedCalls];
    KdvCall& c = slot.call;
    c.seq = seq;
    c.word = word;
    c.handle = handle;
    c.method = method;
    c.nargs = nargs;
    for (int i = 0; i < KDV_MAX_ARGS; ++i) c.args[i] = i < nargs ? args[i] : 0;
    c.name.clear();
    slot.driver = driver;
    slot.state.store(running_state(seq), std::memory_order_relaxed);
    return Recorded{&slot, seq};
}

// Only the call's own slot changes, and only while it still holds the call.
void finish(const Recorded& rec, int32_t result) {
    uint64_t expect = running_state(rec.seq);
    rec.slot->state.compare_exchange_strong(expect, done_state(rec.seq, result),
                                            std::memory_order_acq_rel);
}

// The end of an open, with the name it asked for. Caller holds r.mu.
void finish_open_locked(const Recorded& rec, int32_t result, const char* name) {
    if (rec.slot->call.seq == rec.seq) rec.slot->call.name = name;
    finish(rec, result);
}

int32_t open_driver(const Recorded& rec, const char* name) {
    Registry& r = reg();
    KdvDriverOps ops{};
    int32_t h = 0;
    {
        std::lock_guard<std::mutex> g(r.mu);
        if (!name) {
            finish_open_locked(rec, KDV_ERR_NODRIVER, "");
            return KDV_ERR_NODRIVER;
        }
        int32_t injected = 0;
        if (!r.open_failures.empty() &&
            take_failure(r.open_failures, std::string(name), &injected)) {
            finish_open_locked(rec, injected, name);
            return injected;
        }
        auto it = r.drivers.find(name);
        if (it == r.drivers.end() || !it->second.registered) {
            finish_open_locked(rec, KDV_ERR_NODRIVER, name);
            return KDV_ERR_NODRIVER;
        }
        ops = it->second.ops;
        h = r.next_handle++;
        r.handles[h] = &*it;
    }
    int32_t rc = ops.open ? ops.open(ops.self, h) : 0;
    std::lock_guard<std::mutex> g(r.mu);
    if (rc != 0) {
        r.handles.erase(h);
        finish_open_locked(rec, rc, name);
        return rc;
    }
    finish_open_locked(rec, h, name);
    return h;
}

int32_t invoke(uint32_t word, int32_t handle, uint32_t method, const rovo_kdv_arg* args,
               int nargs) {
    Registry& r = reg();
    KdvDriverOps ops{};
    Recorded rec{nullptr, 0};
    {
        std::lock_guard<std::mutex> g(r.mu);
        DriverNode* node = nullptr;
        if (handle != ROVO_KDV_GENERIC_HANDLE) {
            auto h = r.handles.find(handle);
            if (h != r.handles.end()) node = h->second;
        }
        rec = record_locked(r, word, handle, method, args, nargs, node ? &node->first : nullptr);
        if (word != kdv_expected_word(nargs)) {
            finish(rec, KDV_ERR_BADWORD);
            return KDV_ERR_BADWORD;
        }
        if (handle != ROVO_KDV_GENERIC_HANDLE && !node) {
            finish(rec, KDV_ERR_BADHANDLE);
            return KDV_ERR_BADHANDLE;
        }
        int32_t injected = 0;
        if (!r.method_failures.empty() &&
            take_failure(r.method_failures,
                         std::make_pair(node ? node->first : std::string(), method), &injected)) {
            finish(rec, injected);
            return injected;
        }
        if (handle != ROVO_KDV_GENERIC_HANDLE) {
            if (!node->second.registered || !node->second.ops.invoke) {
                finish(rec, KDV_ERR_BADHANDLE);
                return KDV_ERR_BADHANDLE;
            }
            ops = node->second.ops;
        }
    }
    if (handle == ROVO_KDV_GENERIC_HANDLE) {
        if (method == ROVO_KDV_METHOD_OPEN && nargs == 1)
            return open_driver(rec, reinterpret_cast<const char*>(args[0]));
        if (method == ROVO_KDV_METHOD_RESTART) {
            // The restart of the hosting process is only recorded.
            finish(rec, 0);
            return 0;
        }
        finish(rec, KDV_ERR_BADHANDLE);
        return KDV_ERR_BADHANDLE;
    }
    int32_t rc = ops.invoke(ops.self, handle, method, args, nargs);
    finish(rec, rc);
    return rc;
}

// The kept calls, oldest first. Caller holds r.mu.
template <typename Fn>
void for_each_call_locked(Registry& r, Fn fn) {
    if (!r.ring) return;
    uint64_t first = r.next_seq > kMaxRecordedCalls ? r.next_seq - kMaxRecordedCalls : 1;
    if (first < r.first_kept_seq) first = r.first_kept_seq;
    for (uint64_t seq = first; seq < r.next_seq; ++seq) fn(r.ring[seq % kMaxRecordedCalls]);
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
    Driver& d = r.drivers[name];
    d.ops = *ops;
    d.registered = true;
    return 0;
}

int kdv_unregister_driver(const char* name) {
    if (!name) return -1;
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    auto it = r.drivers.find(name);
    if (it == r.drivers.end() || !it->second.registered) return -1;
    it->second.registered = false;
    it->second.ops = KdvDriverOps{};
    return 0;
}

std::vector<KdvCall> kdv_hook_calls() {
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    std::vector<KdvCall> out;
    for_each_call_locked(r, [&](const Slot& s) {
        KdvCall c = s.call;
        if (s.driver) c.driver = *s.driver;
        const uint64_t st = s.state.load(std::memory_order_acquire);
        c.done = (st & 1u) != 0;
        c.result = c.done ? static_cast<int32_t>(static_cast<uint32_t>(st >> 1)) : 0;
        out.push_back(std::move(c));
    });
    return out;
}

void kdv_hook_clear_calls() {
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    r.first_kept_seq = r.next_seq;
}

size_t kdv_hook_count(const char* driver, uint32_t method) {
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    const std::string want = driver ? driver : "";
    size_t n = 0;
    for_each_call_locked(r, [&](const Slot& s) {
        const bool generic = s.call.handle == ROVO_KDV_GENERIC_HANDLE;
        if (s.call.method != method || (s.driver == nullptr) != generic) return;
        if ((s.driver ? *s.driver : std::string()) == want) ++n;
    });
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
    return it == r.handles.end() ? std::string() : it->second->first;
}

size_t kdv_hook_open_handles(const char* driver) {
    Registry& r = reg();
    std::lock_guard<std::mutex> g(r.mu);
    size_t n = 0;
    for (const auto& h : r.handles)
        if (h.second->first == (driver ? driver : "")) ++n;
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
        if (h->second->second.registered) ops = h->second->second.ops;
        r.handles.erase(h);
    }
    return ops.close ? ops.close(ops.self, handle) : 0;
}

}  // extern "C"
