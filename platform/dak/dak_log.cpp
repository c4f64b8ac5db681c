// The Dak log sink: bounded formatting, capture for tests, echo to stderr
// from a level set by TOUCH_LOG_LEVEL.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "dak/dak_hooks.h"

namespace {

constexpr size_t kMaxLines = 20000;
constexpr size_t kMaxText = 2048;

struct Log {
    std::mutex mu;
    std::deque<DakLogLine> lines;
    uint64_t next_seq = 1;
};

Log& sink() {
    static Log* l = new Log;
    return *l;
}

int env_level() {
    const char* e = getenv("TOUCH_LOG_LEVEL");
    if (!e || !*e) return 3;
    char* end = nullptr;
    long v = strtol(e, &end, 10);
    if (end == e) return 3;
    return static_cast<int>(v);
}

std::atomic<int>& stderr_level() {
    static std::atomic<int> level{env_level()};
    return level;
}

std::atomic<bool>& capture_on() {
    static std::atomic<bool> on{true};
    return on;
}

struct Listener {
    std::mutex mu;
    DakLogListener fn = nullptr;
    void* user = nullptr;
};

Listener& listener() {
    static Listener* l = new Listener;
    return *l;
}

const char* base_name(const char* path) {
    const char* s = strrchr(path, '/');
    return s ? s + 1 : path;
}

}  // namespace

extern "C" void dak_vlog(int level, const char* file, int line, const char* fmt, va_list ap) {
    char text[kMaxText];
    if (!fmt) fmt = "";
    int n = vsnprintf(text, sizeof(text), fmt, ap);
    if (n < 0) text[0] = '\0';
    if (!file) file = "";
    // Messages carry no trailing newline in the capture.
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == '\n') text[--len] = '\0';

    if (level >= stderr_level().load(std::memory_order_relaxed))
        fprintf(stderr, "%s:%d [%d] %s\n", base_name(file), line, level, text);

    // Keeping a line allocates (its strings, the deque's blocks).
    if (capture_on().load(std::memory_order_relaxed)) {
        Log& l = sink();
        std::lock_guard<std::mutex> g(l.mu);
        if (l.lines.size() >= kMaxLines) l.lines.pop_front();
        l.lines.push_back(DakLogLine{l.next_seq++, level, file, line, std::string(text, len)});
    }
    Listener& li = listener();
    std::lock_guard<std::mutex> g(li.mu);
    if (li.fn != nullptr) li.fn(li.user, level, text);
}

extern "C" void dak_log(int level, const char* file, int line, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    dak_vlog(level, file, line, fmt, ap);
    va_end(ap);
}

std::vector<DakLogLine> dak_hook_log_lines() {
    Log& l = sink();
    std::lock_guard<std::mutex> g(l.mu);
    return std::vector<DakLogLine>(l.lines.begin(), l.lines.end());
}

void dak_hook_log_clear() {
    Log& l = sink();
    std::lock_guard<std::mutex> g(l.mu);
    l.lines.clear();
}

size_t dak_hook_log_count(const char* needle, int level) {
    if (!needle) return 0;
    Log& l = sink();
    std::lock_guard<std::mutex> g(l.mu);
    size_t n = 0;
    for (const DakLogLine& x : l.lines)
        if ((level < 0 || x.level == level) && x.text.find(needle) != std::string::npos) ++n;
    return n;
}

bool dak_hook_log_find(const char* needle, DakLogLine* out) {
    if (!needle) return false;
    Log& l = sink();
    std::lock_guard<std::mutex> g(l.mu);
    for (const DakLogLine& x : l.lines) {
        if (x.text.find(needle) != std::string::npos) {
            if (out) *out = x;
            return true;
        }
    }
    return false;
}

void dak_hook_log_set_stderr_level(int level) {
    stderr_level().store(level);
}

void dak_hook_log_set_capture(bool keep) {
    capture_on().store(keep);
}

void dak_hook_log_set_listener(DakLogListener fn, void* user) {
    Listener& li = listener();
    std::lock_guard<std::mutex> g(li.mu);
    li.fn = fn;
    li.user = user;
}
