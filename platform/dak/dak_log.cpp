// The Dak log sink: bounded formatting, capture for tests, echo to stderr
// from a level set by TOUCH_LOG_LEVEL. The capture is a ring of records over
// one byte arena, both taken on the first line: logging allocates nothing
// after that, so the library's hot paths stay free of allocations here too.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <string_view>

#include "dak/dak_hooks.h"

namespace {

constexpr size_t kMaxLines = 20000;
constexpr size_t kMaxText = 2048;
constexpr size_t kMaxFile = 1024;                // longer paths are clipped
constexpr size_t kArenaBytes = size_t{8} << 20;  // file and text of the kept lines

struct Stored {
    uint64_t seq;
    int level;
    int line;
    size_t at;  // file then text in the arena
    uint32_t file_len;
    uint32_t text_len;
};

struct Log {
    std::mutex mu;
    Stored* recs = nullptr;  // ring of kMaxLines, oldest at `first`
    char* arena = nullptr;
    size_t first = 0;
    size_t count = 0;
    size_t write = 0;  // next free arena byte
    uint64_t next_seq = 1;

    const Stored& at(size_t i) const { return recs[(first + i) % kMaxLines]; }
    std::string_view file(const Stored& r) const { return {arena + r.at, r.file_len}; }
    std::string_view text(const Stored& r) const { return {arena + r.at + r.file_len, r.text_len}; }
    void drop_oldest() {
        first = (first + 1) % kMaxLines;
        --count;
    }
    // Lines are laid out in the arena in their order, wrapping to its start:
    // the oldest kept line is always the first one at or past `write`.
    void push(int level, const char* f, int line, const char* t, size_t len) {
        if (recs == nullptr) {
            recs = new Stored[kMaxLines];
            arena = new char[kArenaBytes];
        }
        const size_t flen = strnlen(f, kMaxFile);
        const size_t need = flen + len;
        if (count == kMaxLines) drop_oldest();
        if (write + need > kArenaBytes) {
            // The tail past `write` holds the oldest lines only.
            while (count > 0 && at(0).at >= write) drop_oldest();
            write = 0;
        }
        while (count > 0 && at(0).at >= write && at(0).at < write + need) drop_oldest();
        memcpy(arena + write, f, flen);
        memcpy(arena + write + flen, t, len);
        recs[(first + count) % kMaxLines] = Stored{next_seq++,
                                                   level,
                                                   line,
                                                   write,
                                                   static_cast<uint32_t>(flen),
                                                   static_cast<uint32_t>(len)};
        ++count;
        write += need;
    }
    DakLogLine line_of(const Stored& r) const {
        return DakLogLine{r.seq, r.level, std::string(file(r)), r.line, std::string(text(r))};
    }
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
    const bool echo = level >= stderr_level().load(std::memory_order_relaxed);
    const bool keep = capture_on().load(std::memory_order_relaxed);
    if (!echo && !keep) {
        // Nothing shows the line unless a listener hears it: no formatting.
        Listener& li = listener();
        std::lock_guard<std::mutex> g(li.mu);
        if (li.fn == nullptr) return;
    }
    char text[kMaxText];
    if (!fmt) fmt = "";
    int n = vsnprintf(text, sizeof(text), fmt, ap);
    if (n < 0) text[0] = '\0';
    if (!file) file = "";
    // Messages carry no trailing newline in the capture.
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == '\n') text[--len] = '\0';

    if (echo) fprintf(stderr, "%s:%d [%d] %s\n", base_name(file), line, level, text);

    // Benches switch the capture off to keep its copies out of their figures.
    if (keep) {
        Log& l = sink();
        std::lock_guard<std::mutex> g(l.mu);
        l.push(level, file, line, text, len);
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
    std::vector<DakLogLine> out;
    out.reserve(l.count);
    for (size_t i = 0; i < l.count; ++i) out.push_back(l.line_of(l.at(i)));
    return out;
}

void dak_hook_log_clear() {
    Log& l = sink();
    std::lock_guard<std::mutex> g(l.mu);
    l.first = 0;
    l.count = 0;
    l.write = 0;
}

size_t dak_hook_log_count(const char* needle, int level) {
    if (!needle) return 0;
    Log& l = sink();
    std::lock_guard<std::mutex> g(l.mu);
    size_t n = 0;
    for (size_t i = 0; i < l.count; ++i) {
        const Stored& x = l.at(i);
        if ((level < 0 || x.level == level) && l.text(x).find(needle) != std::string_view::npos)
            ++n;
    }
    return n;
}

bool dak_hook_log_find(const char* needle, DakLogLine* out) {
    if (!needle) return false;
    Log& l = sink();
    std::lock_guard<std::mutex> g(l.mu);
    for (size_t i = 0; i < l.count; ++i) {
        const Stored& x = l.at(i);
        if (l.text(x).find(needle) != std::string_view::npos) {
            if (out) *out = l.line_of(x);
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
