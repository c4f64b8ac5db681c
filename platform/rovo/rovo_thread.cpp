// Threads of the Rovo stand-in. Each thread runs on its own pthread stack of
// at least 256 KiB; the stack the caller hands over is only recorded, since
// the DSP stack sizes are far below what Linux code needs.
#include <pthread.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "rovo/rovo_internal.h"

namespace {

// Runs each created thread through a trampoline that sets its thread-local identity, calls the
// caller's function and records the exit status. A shared table maps ids to thread records, and
// its mutex also guards the finished flags and priorities. An entry stays in the table after its
// thread has ended, until rovo_thread_join removes it, so its status can still be read. Threads
// made elsewhere draw an id from the same counter on first use and have only a priority kept for
// them.
constexpr size_t kMinRealStack = 256 * 1024;

struct Thread {
    RovoThreadInfo info{};
    pthread_t pt{};
    bool joinable = false;
    rovo_thread_fn fn = nullptr;
    void* arg = nullptr;
};

struct Threads {
    std::mutex mu;
    std::condition_variable cv;  // a thread ended
    std::map<rovo_thread_t, std::shared_ptr<Thread>> by_id;
    std::map<rovo_thread_t, int> foreign_priority;  // threads not made here
    rovo_thread_t last = 0;
};

Threads& threads() {
    static Threads* t = new Threads;
    return *t;
}

// Ids start at 1 because 0 stands for "no id yet" in t_id and is refused by the priority and
// resume calls.
std::atomic<rovo_thread_t> g_next_id{1};
thread_local rovo_thread_t t_id = 0;
thread_local Thread* t_self = nullptr;

void mark_finished(Thread* self, int status) {
    Threads& ts = threads();
    {
        std::lock_guard<std::mutex> g(ts.mu);
        self->info.finished = true;
        self->info.exit_status = status;
    }
    ts.cv.notify_all();
}

// Runs when a thread ends through rovo_thread_exit (pthread_exit).
void on_thread_exit(void* p) {
    Thread* self = static_cast<Thread*>(p);
    // rovo_thread_exit has already marked the thread finished with its status, so this does
    // nothing then. After a direct pthread_exit in the thread function it marks the end with the
    // status still held in the record, which starts at 0.
    if (self && !self->info.finished) mark_finished(self, self->info.exit_status);
}

void* trampoline(void* p) {
    Thread* self = static_cast<Thread*>(p);
    t_id = self->info.id;
    t_self = self;
    int status = 0;
    pthread_cleanup_push(on_thread_exit, self);
    status = self->fn(self->arg);
    // Removes the handler without running it, since the normal return path records the status
    // itself on the next line. Push and pop are macros that must stay paired in the same block.
    pthread_cleanup_pop(0);
    mark_finished(self, status);
    return nullptr;
}

}  // namespace

extern "C" {

int rovo_thread_attr_init(rovo_thread_attr* attr) {
    if (!attr) return -1;
    memset(attr, 0, sizeof(*attr));
    return 0;
}

int rovo_thread_attr_set_name(rovo_thread_attr* attr, const char* name) {
    if (!attr) return -1;
    memset(attr->name, 0, sizeof(attr->name));
    // Copies at most one byte less than the field, so the zeroing above leaves a terminator even
    // when a long name is cut.
    if (name) strncpy(attr->name, name, sizeof(attr->name) - 1);
    return 0;
}

int rovo_thread_attr_set_priority(rovo_thread_attr* attr, int priority) {
    if (!attr) return -1;
    attr->priority = priority;
    return 0;
}

int rovo_thread_attr_set_stack(rovo_thread_attr* attr, void* addr, size_t size) {
    if (!attr) return -1;
    attr->stack_addr = addr;
    attr->stack_size = size;
    return 0;
}

int rovo_thread_create(rovo_thread_t* id, const rovo_thread_attr* attr, rovo_thread_fn fn,
                       void* arg) {
    if (!id || !fn) return -1;
    int status = 0;
    if (rovo_internal::fail_check(ROVO_FAIL_THREAD_CREATE, &status)) return status;

    auto t = std::make_shared<Thread>();
    t->info.id = g_next_id.fetch_add(1);
    if (attr) {
        t->info.name.assign(attr->name, strnlen(attr->name, sizeof(attr->name) - 1));
        t->info.priority = attr->priority;
        t->info.stack_addr = attr->stack_addr;
        t->info.stack_size = attr->stack_size;
    }
    // A request for 16 KiB runs on 256 KiB, while one for 1 MiB gets the full 1 MiB.
    t->info.real_stack_size = std::max(kMinRealStack, t->info.stack_size);
    t->fn = fn;
    t->arg = arg;

    Threads& ts = threads();
    // The id is visible to the caller before the thread runs, so the new
    // thread can already compare itself against it.
    *id = t->info.id;
    // Held across pthread_create until the record is in the table. A thread that ends at once
    // blocks in mark_finished on this mutex, so it cannot be reported finished before it is
    // registered.
    std::lock_guard<std::mutex> g(ts.mu);
    pthread_attr_t pa;
    pthread_attr_init(&pa);
    pthread_attr_setstacksize(&pa, t->info.real_stack_size);
    // The new thread gets a bare pointer; the table's shared_ptr keeps the record alive until the
    // join has completed.
    int rc = pthread_create(&t->pt, &pa, trampoline, t.get());
    pthread_attr_destroy(&pa);
    if (rc != 0) return rc;
    if (!t->info.name.empty()) pthread_setname_np(t->pt, t->info.name.c_str());
    t->joinable = true;
    ts.by_id[t->info.id] = t;
    ts.last = t->info.id;
    return 0;
}

int rovo_thread_join(rovo_thread_t id, int* status) {
    Threads& ts = threads();
    std::shared_ptr<Thread> t;
    {
        std::lock_guard<std::mutex> g(ts.mu);
        auto it = ts.by_id.find(id);
        if (it == ts.by_id.end() || !it->second->joinable) return -1;
        // A thread joining itself would wait forever, so it is refused while still joinable by
        // others.
        if (it->second->pt == pthread_self()) return -1;
        t = it->second;
        t->joinable = false;  // one joiner only
    }
    // Joined without the table lock, because the ending thread needs that lock in mark_finished;
    // holding it here would deadlock. The local shared_ptr keeps the record alive meanwhile.
    int rc = pthread_join(t->pt, nullptr);
    if (rc != 0) return rc;
    std::lock_guard<std::mutex> g(ts.mu);
    if (status) *status = t->info.exit_status;
    ts.by_id.erase(id);
    return 0;
}

void rovo_thread_exit(int status) {
    // The status must be stored before pthread_exit, which runs the cleanup handler. A thread not
    // made by rovo_thread_create has no record and simply exits.
    if (t_self) mark_finished(t_self, status);
    pthread_exit(nullptr);
}

rovo_thread_t rovo_thread_get_id(void) {
    // A thread not made here gets its id on the first call and keeps it for life. The shared
    // counter prevents a clash with created threads.
    if (t_id == 0) t_id = g_next_id.fetch_add(1);
    return t_id;
}

int rovo_thread_get_priority(rovo_thread_t id) {
    Threads& ts = threads();
    std::lock_guard<std::mutex> g(ts.mu);
    auto it = ts.by_id.find(id);
    if (it != ts.by_id.end()) return it->second->info.priority;
    auto f = ts.foreign_priority.find(id);
    if (f != ts.foreign_priority.end()) return f->second;
    // An id that was handed out but has no stored priority answers 0, and that includes created
    // threads already joined. Only 0 and ids not yet issued answer -1.
    if (id != 0 && id < g_next_id.load()) return 0;
    return -1;
}

int rovo_thread_set_priority(rovo_thread_t id, uint16_t priority) {
    Threads& ts = threads();
    std::lock_guard<std::mutex> g(ts.mu);
    auto it = ts.by_id.find(id);
    if (it != ts.by_id.end()) {
        it->second->info.priority = priority;
        return 0;
    }
    if (id == 0 || id >= g_next_id.load()) return -1;
    ts.foreign_priority[id] = priority;
    return 0;
}

int rovo_thread_resume(rovo_thread_t id) {
    if (id == 0 || id >= g_next_id.load()) return -1;
    // Threads start running as soon as they are created, so there is nothing to resume and only
    // the id is checked.
    return 0;
}

}  // extern "C"

bool rovo_hook_thread_info(rovo_thread_t id, RovoThreadInfo* out) {
    Threads& ts = threads();
    std::lock_guard<std::mutex> g(ts.mu);
    auto it = ts.by_id.find(id);
    if (it == ts.by_id.end()) return false;
    // Copied under the lock, so the caller gets a snapshot that later changes do not touch.
    if (out) *out = it->second->info;
    return true;
}

rovo_thread_t rovo_hook_thread_last() {
    Threads& ts = threads();
    std::lock_guard<std::mutex> g(ts.mu);
    return ts.last;
}

void rovo_hook_thread_await_end(rovo_thread_t id) {
    Threads& ts = threads();
    std::unique_lock<std::mutex> g(ts.mu);
    ts.cv.wait(g, [&] {
        auto it = ts.by_id.find(id);
        // An id missing from the table, such as a joined thread's, counts as ended and returns at
        // once. The lookup is repeated on each wake because a join may have removed the entry
        // meanwhile.
        return it == ts.by_id.end() || it->second->info.finished;
    });
}
