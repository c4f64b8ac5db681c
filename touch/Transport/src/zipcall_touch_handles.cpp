// Fixed table of host handles; ids carry the kind in the top nibble and a
// sequence number that is never reused while the process lives, so an id
// that was closed stays invalid.
#include "transport/zipcall_touch_handles.h"

#include <mutex>

namespace {

constexpr int kSlots = 32;

struct Slot {
    uint32_t id;  // 0: free
    void* obj;
    uint32_t parent;
    uint32_t users;
    bool closing;
};

std::mutex gLock;
Slot gSlots[kSlots];
uint32_t gSeq;

Slot* find(ZtHandleKind kind, uint32_t id) {
    if (id == 0 || (id >> 28) != static_cast<uint32_t>(kind)) return nullptr;
    for (Slot& s : gSlots) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

}  // namespace

extern "C" {

uint32_t ZtHandle_Register(ZtHandleKind kind, void* obj, uint32_t parent) {
    if (obj == nullptr) return 0;
    std::lock_guard<std::mutex> g(gLock);
    for (Slot& s : gSlots) {
        if (s.id == 0) {
            gSeq = (gSeq + 1) & 0x0FFFFFFFu;
            if (gSeq == 0) gSeq = 1;
            s.id = (static_cast<uint32_t>(kind) << 28) | gSeq;
            s.obj = obj;
            s.parent = parent;
            s.users = 0;
            s.closing = false;
            return s.id;
        }
    }
    return 0;
}

void* ZtHandle_Get(ZtHandleKind kind, uint32_t id) {
    std::lock_guard<std::mutex> g(gLock);
    Slot* s = find(kind, id);
    if (s == nullptr || s->closing) return nullptr;
    // A child of a closing parent is going with it: a use found once the
    // parent's close began would outlive the parent.
    if (s->parent != 0) {
        const Slot* p = find(static_cast<ZtHandleKind>(s->parent >> 28), s->parent);
        if (p == nullptr || p->closing) return nullptr;
    }
    ++s->users;
    return s->obj;
}

void ZtHandle_Put(ZtHandleKind kind, uint32_t id) {
    std::lock_guard<std::mutex> g(gLock);
    Slot* s = find(kind, id);
    if (s != nullptr && s->users > 0) --s->users;
}

void* ZtHandle_Peek(ZtHandleKind kind, uint32_t id) {
    std::lock_guard<std::mutex> g(gLock);
    Slot* s = find(kind, id);
    return (s == nullptr || s->closing) ? nullptr : s->obj;
}

void* ZtHandle_BeginClose(ZtHandleKind kind, uint32_t id) {
    std::lock_guard<std::mutex> g(gLock);
    Slot* s = find(kind, id);
    if (s == nullptr || s->closing || s->users != 0) return nullptr;
    for (const Slot& c : gSlots) {
        if (c.id != 0 && c.parent == id && c.users != 0) return nullptr;
    }
    s->closing = true;
    return s->obj;
}

void ZtHandle_Remove(ZtHandleKind kind, uint32_t id) {
    std::lock_guard<std::mutex> g(gLock);
    Slot* s = find(kind, id);
    if (s == nullptr) return;
    *s = Slot{};
    for (Slot& c : gSlots) {
        if (c.id != 0 && c.parent == id) c = Slot{};
    }
}

void ZtHandle_RemoveChildren(uint32_t parent) {
    std::lock_guard<std::mutex> g(gLock);
    for (Slot& c : gSlots) {
        if (c.id != 0 && c.parent == parent) c = Slot{};
    }
}

void ZtHandle_Restore(ZtHandleKind kind, uint32_t id) {
    std::lock_guard<std::mutex> g(gLock);
    Slot* s = find(kind, id);
    if (s != nullptr) s->closing = false;
}

uint32_t ZtHandle_Find(ZtHandleKind kind, const void* obj) {
    std::lock_guard<std::mutex> g(gLock);
    for (const Slot& s : gSlots) {
        if (s.id != 0 && !s.closing && s.obj == obj && (s.id >> 28) == static_cast<uint32_t>(kind))
            return s.id;
    }
    return 0;
}

}  // extern "C"
