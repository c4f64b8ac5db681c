// Registry of live framework instances. The host only ever holds the 32-bit
// id; every entry validates the instance here and keeps it alive while the
// call runs, so that a close never frees what another thread still uses.
#include "fwk/kyt_handle.h"

#include <condition_variable>
#include <mutex>

#include "fwk/kyt_api.h"

namespace {

constexpr int kMaxInstances = 8;

struct Slot {
    kytHandle handle;
    uint32_t id;
    int refs;
    int getters;
    bool closing;
};

std::mutex g_lock;
std::condition_variable g_changed;
Slot g_slots[kMaxInstances];
uint32_t g_nextId = 0x4B590001u;

Slot* findByHandle(kytHandle h) {
    if (h == nullptr) {
        return nullptr;
    }
    for (Slot& s : g_slots) {
        if (s.handle == h) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

uint32_t KytHandle_Register(kytHandle handle) {
    std::lock_guard<std::mutex> g(g_lock);
    for (Slot& s : g_slots) {
        if (s.handle == nullptr) {
            uint32_t id = g_nextId++;
            if (id == 0) {
                id = g_nextId++;
            }
            s = Slot{handle, id, 0, 0, false};
            return id;
        }
    }
    return 0;
}

void KytHandle_Unregister(kytHandle handle) {
    std::unique_lock<std::mutex> g(g_lock);
    Slot* s = findByHandle(handle);
    if (s == nullptr) {
        return;
    }
    s->closing = true;
    // The caller holds one reference of its own.
    g_changed.wait(g, [s] { return s->refs <= 1; });
    *s = Slot{};
    g_changed.notify_all();
}

bool KytHandle_Acquire(kytHandle handle) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = findByHandle(handle);
    if (s == nullptr || s->closing) {
        return false;
    }
    ++s->refs;
    return true;
}

void KytHandle_Release(kytHandle handle) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = findByHandle(handle);
    if (s != nullptr && s->refs > 0) {
        --s->refs;
        g_changed.notify_all();
    }
}

void KytHandle_GetterEnter(kytHandle handle) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = findByHandle(handle);
    if (s != nullptr) {
        ++s->getters;
    }
}

void KytHandle_GetterLeave(kytHandle handle) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = findByHandle(handle);
    if (s != nullptr && s->getters > 0) {
        --s->getters;
        g_changed.notify_all();
    }
}

int KytHandle_GetterCount(kytHandle handle) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = findByHandle(handle);
    return s == nullptr ? 0 : s->getters;
}

void KytHandle_WaitGetterChange(kytHandle handle, int seen) {
    std::unique_lock<std::mutex> g(g_lock);
    Slot* s = findByHandle(handle);
    if (s == nullptr) {
        return;
    }
    g_changed.wait(g, [s, seen] { return s->getters == 0 || s->getters != seen; });
}

extern "C" uint32_t Kyt_HandleId(kytHandle handle) {
    std::lock_guard<std::mutex> g(g_lock);
    Slot* s = findByHandle(handle);
    return (s == nullptr || s->closing) ? 0 : s->id;
}

extern "C" kytHandle Kyt_AcquireHandle(uint32_t id) {
    if (id == 0) {
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_lock);
    for (Slot& s : g_slots) {
        if (s.handle != nullptr && s.id == id && !s.closing) {
            ++s.refs;
            return s.handle;
        }
    }
    return nullptr;
}

extern "C" void Kyt_ReleaseHandle(kytHandle handle) {
    KytHandle_Release(handle);
}
