// "TOUCH_DRIVER" stand-in: platform open, GPIO, interrupt lines with a
// blocking wait, power rails, island votes, timers, hardware-trace text,
// time and files, wired to the simulated controller.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "controller/sim_controller.h"
#include "kdv/kdv_hooks.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"
#include "rovo/rovo_ring.h"

namespace {

constexpr size_t kHwCfgSize = 572;
constexpr uint64_t kTicksPerMs = ROVO_HW_TICKS_PER_SEC / 1000;
// Timer 0 is the interrupt time-out: its expiry wakes the interrupt wait.
constexpr unsigned kIrqTimeoutTimer = 0;
constexpr size_t kMaxZtrcLines = 10000;
// Longest trace text kept unformatted.
constexpr size_t kMaxTraceText = 512;
// Room each kept line takes at first: the frame path's texts fit.
constexpr size_t kTraceSlotChars = 128;

struct Timer {
    bool armed = false;
    uint32_t timeout_ms = 0;
    uint64_t deadline = 0;
    uint32_t starts = 0, stops = 0, expiries = 0;
};

struct OpenFile {
    std::string name;
    uint64_t pos = 0;
};

struct Driver {
    std::mutex mu;
    std::condition_variable cv;        // waiters of 271 and of the hooks
    std::condition_variable timer_cv;  // the timer thread
    bool timer_thread = false;

    uint32_t ver_major = 1, ver_minor = 0;
    bool platform_open = false;
    uint32_t hw_major = 0, hw_minor = 0;
    std::vector<uint8_t> hw_cfg;
    uint32_t irq_gpio = 0, irq_trigger = 0, reset_gpio = 0;
    bool have_reset_gpio = false, have_irq_gpio = false;
    bool irq_opened = false, irq_enabled = false;
    bool line_asserted = false;
    bool pending_irq = false, pending_stop = false, pending_timer = false;
    bool pending_stop2 = false;
    int waiters = 0;
    int hook_waiters = 0;      // tests blocked in touch_drv_hook_await_irq_waiters
    std::set<int32_t> closed;  // handles whose close wakes their waiters

    std::map<uint32_t, uint8_t> gpio_state;
    std::map<uint32_t, std::vector<uint8_t>> gpio_ctrl;
    std::map<uint32_t, std::string> rails;

    bool uimage_resource = false, island_voted = false;
    uint32_t vote_enter = 0, vote_exit = 0, uimage_exit = 0;
    bool timer_service = false, ztrc = false;
    Timer timers[TOUCH_DRV_TIMERS];
    // The last kMaxZtrcLines trace texts, a ring whose slots are reused: the
    // text and its argument are kept and formatted only when a test asks.
    struct ZtrcLine {
        std::string fmt;  // the text, or the formatted line
        uint32_t arg = 0;
        bool formatted = false;
    };
    std::vector<ZtrcLine> ztrc_lines;
    size_t ztrc_head = 0;

    std::map<std::string, std::vector<uint8_t>> files;
    std::map<int32_t, OpenFile> fds;
    int32_t next_fd = 3;
};

Driver& drv() {
    static Driver* d = new Driver;
    return *d;
}

uint32_t rd32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

template <typename T>
T* ptr(rovo_kdv_arg a) {
    return reinterpret_cast<T*>(a);
}

// Formats a trace text with its one argument. Only integer conversions take
// the argument; anything else is copied as it stands, so a stray %s can never
// read memory.
std::string format_trace(const char* fmt, uint32_t arg) {
    std::string out;
    bool used = false;
    for (const char* p = fmt; *p && out.size() < 512; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        const char* q = p + 1;
        bool left = false, zero = false;
        while (*q && strchr("-+ #0", *q)) {
            if (*q == '-') left = true;
            if (*q == '0') zero = true;
            ++q;
        }
        size_t width = 0;
        for (int digits = 0; *q >= '0' && *q <= '9' && digits < 2; ++digits)
            width = width * 10 + static_cast<size_t>(*q++ - '0');
        while (*q == 'l' || *q == 'h' || *q == 'z') ++q;
        const char conv = *q;
        if (!used && conv && strchr("diuxXc", conv)) {
            char buf[32];
            switch (conv) {
                case 'd':
                case 'i':
                    snprintf(buf, sizeof buf, "%d", static_cast<int>(arg));
                    break;
                case 'u':
                    snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(arg));
                    break;
                case 'x':
                    snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(arg));
                    break;
                case 'X':
                    snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(arg));
                    break;
                default:
                    snprintf(buf, sizeof buf, "%c", static_cast<char>(arg));
                    break;
            }
            std::string v(buf);
            if (v.size() < width) {
                const std::string pad(width - v.size(), zero && !left && conv != 'c' ? '0' : ' ');
                if (left)
                    v += pad;
                else if (pad[0] == '0' && v[0] == '-')
                    v = "-" + pad + v.substr(1);
                else
                    v = pad + v;
            }
            out += v;
            used = true;
            p = q;
        } else {
            out += '%';
        }
    }
    return out;
}

// Caller holds d.mu.
void expire_locked(Driver& d, unsigned type) {
    Timer& t = d.timers[type];
    t.armed = false;
    ++t.expiries;
    if (type == kIrqTimeoutTimer) d.pending_timer = true;
    d.cv.notify_all();
}

void poll_timers_locked(Driver& d) {
    const uint64_t now = rovo_sysclock_get_hw_ticks();
    for (unsigned i = 0; i < TOUCH_DRV_TIMERS; ++i)
        if (d.timers[i].armed && now >= d.timers[i].deadline) expire_locked(d, i);
}

void timer_thread_body() {
    Driver& d = drv();
    std::unique_lock<std::mutex> lk(d.mu);
    for (;;) {
        if (!rovo_hook_clock_is_virtual()) poll_timers_locked(d);
        uint64_t earliest = UINT64_MAX;
        for (const Timer& t : d.timers)
            if (t.armed && t.deadline < earliest) earliest = t.deadline;
        if (earliest == UINT64_MAX || rovo_hook_clock_is_virtual()) {
            d.timer_cv.wait(lk);
        } else {
            const uint64_t now = rovo_sysclock_get_hw_ticks();
            const uint64_t ticks = earliest > now ? earliest - now : 0;
            d.timer_cv.wait_for(lk, std::chrono::nanoseconds(ticks * 10000 / 192 + 1000));
        }
    }
}

void arm_locked(Driver& d, unsigned type) {
    Timer& t = d.timers[type];
    t.armed = true;
    t.deadline = rovo_sysclock_get_hw_ticks() + static_cast<uint64_t>(t.timeout_ms) * kTicksPerMs;
    if (!d.timer_thread) {
        d.timer_thread = true;
        std::thread(timer_thread_body).detach();
    }
    d.timer_cv.notify_all();
}

int32_t irq_wait(Driver& d, int32_t handle) {
    std::unique_lock<std::mutex> lk(d.mu);
    ++d.waiters;
    if (d.hook_waiters > 0) d.cv.notify_all();
    int32_t answer;
    for (;;) {
        if (d.closed.count(handle)) {
            answer = TOUCH_IRQ_EVENT_CLOSE;
            break;
        }
        if (d.pending_stop) {
            d.pending_stop = false;
            answer = TOUCH_IRQ_EVENT_STOP;
            break;
        }
        if (d.pending_irq) {
            d.pending_irq = false;
            answer = TOUCH_IRQ_EVENT_IRQ;
            break;
        }
        if (d.pending_timer) {
            d.pending_timer = false;
            answer = TOUCH_IRQ_EVENT_TIMER;
            break;
        }
        d.cv.wait(lk);
    }
    --d.waiters;
    const bool hooks = d.hook_waiters > 0;
    lk.unlock();
    if (hooks) d.cv.notify_all();
    return answer;
}

int32_t platform_open(Driver& d, const rovo_kdv_arg* a) {
    const uint8_t* cfg = ptr<const uint8_t>(a[2]);
    if (!cfg || a[3] != kHwCfgSize) return TOUCH_DRV_EINVAL;
    std::lock_guard<std::mutex> g(d.mu);
    d.platform_open = true;
    d.hw_major = static_cast<uint32_t>(a[0]);
    d.hw_minor = static_cast<uint32_t>(a[1]);
    d.hw_cfg.assign(cfg, cfg + kHwCfgSize);
    d.irq_gpio = rd32(cfg + 8);
    d.have_irq_gpio = true;
    d.reset_gpio = rd32(cfg + 20);
    d.have_reset_gpio = true;
    d.irq_trigger = rd32(cfg + 32);
    return 0;
}

int32_t gpio(Driver& d, uint32_t method, const rovo_kdv_arg* a) {
    const uint32_t num = static_cast<uint32_t>(a[0]);
    const uint8_t* ctrl = ptr<const uint8_t>(a[1]);
    if (!ctrl) return TOUCH_DRV_EINVAL;
    if (method == TOUCH_M_GPIO_GET) {
        uint8_t* out = ptr<uint8_t>(a[2]);
        if (!out) return TOUCH_DRV_EINVAL;
        bool is_irq, is_reset;
        uint8_t stored;
        {
            std::lock_guard<std::mutex> g(d.mu);
            is_irq = d.have_irq_gpio && num == d.irq_gpio;
            is_reset = d.have_reset_gpio && num == d.reset_gpio;
            stored = d.gpio_state.count(num) ? d.gpio_state[num] : 0;
        }
        sim::SimController& c = sim::SimController::instance();
        if (is_irq)
            *out = c.irq_level();
        else if (is_reset)
            *out = c.reset_pin() ? 1 : 0;
        else
            *out = stored;
        return 0;
    }
    bool is_reset;
    const uint8_t state = method == TOUCH_M_GPIO_SET ? static_cast<uint8_t>(a[2]) : 0;
    {
        std::lock_guard<std::mutex> g(d.mu);
        d.gpio_ctrl[num].assign(ctrl, ctrl + 4);
        if (method == TOUCH_M_GPIO_CONFIG) return 0;
        d.gpio_state[num] = state;
        is_reset = d.have_reset_gpio && num == d.reset_gpio;
    }
    // The chip is driven outside the driver lock: its hooks may call back.
    if (is_reset) sim::SimController::instance().set_reset_pin(state != 0);
    return 0;
}

int32_t timer_call(Driver& d, uint32_t method, const rovo_kdv_arg* a) {
    const uint32_t type = static_cast<uint32_t>(a[0]);
    if (type >= TOUCH_DRV_TIMERS) return TOUCH_DRV_EINVAL;
    std::lock_guard<std::mutex> g(d.mu);
    Timer& t = d.timers[type];
    switch (method) {
        case TOUCH_M_TIMER_START:
            ++t.starts;
            arm_locked(d, type);
            break;
        case TOUCH_M_TIMER_STOP:
            ++t.stops;
            t.armed = false;
            if (type == kIrqTimeoutTimer) d.pending_timer = false;
            break;
        case TOUCH_M_SET_TIMEOUT:
            t.timeout_ms = static_cast<uint32_t>(a[1]);
            if (static_cast<uint8_t>(a[2]) == 1) {
                arm_locked(d, type);
            } else {
                t.armed = false;
            }
            break;
    }
    return 0;
}

int32_t timediff(const rovo_kdv_arg* a) {
    uint32_t* out = ptr<uint32_t>(a[0]);
    if (!out) return TOUCH_DRV_EINVAL;
    const uint64_t d =
        static_cast<uint32_t>(static_cast<uint32_t>(a[2]) - static_cast<uint32_t>(a[1]));
    const uint64_t tps = ROVO_HW_TICKS_PER_SEC;
    uint64_t v;
    switch (static_cast<int32_t>(a[3])) {
        case T_TICK:
            v = d;
            break;
        case T_USEC:
            v = d * 5 / 96;
            break;
        case T_MSEC:
            v = d / (tps / 1000);
            break;
        case T_SEC:
            v = d / tps;
            break;
        case T_MIN:
            v = d / (tps * 60);
            break;
        case T_HOUR:
            v = d / (tps * 3600);
            break;
        default:
            return TOUCH_DRV_EINVAL;
    }
    *out = static_cast<uint32_t>(v);
    return 0;
}

int32_t file_call(Driver& d, uint32_t method, const rovo_kdv_arg* a) {
    std::lock_guard<std::mutex> g(d.mu);
    if (method == TOUCH_M_FILE_OPEN) {
        const char* name = ptr<const char>(a[0]);
        uint32_t* size = ptr<uint32_t>(a[2]);
        int32_t* fd = ptr<int32_t>(a[3]);
        if (!name || !size || !fd) return TOUCH_DRV_EINVAL;
        const std::string n(name, strnlen(name, 256));
        auto it = d.files.find(n);
        if (it == d.files.end()) {
            if (static_cast<uint32_t>(a[1]) == 0) return TOUCH_DRIVER_ENOENT;
            it = d.files.emplace(n, std::vector<uint8_t>()).first;
        }
        *size = static_cast<uint32_t>(it->second.size());
        *fd = d.next_fd++;
        d.fds[*fd] = OpenFile{n, 0};
        return 0;
    }
    if (method == TOUCH_M_FILE_CLOSE)
        return d.fds.erase(static_cast<int32_t>(a[0])) ? 0 : TOUCH_DRV_EBADF;
    // read / write: buf, len, offset, whence, fd
    auto f = d.fds.find(static_cast<int32_t>(a[4]));
    if (f == d.fds.end()) return TOUCH_DRV_EBADF;
    uint8_t* buf = ptr<uint8_t>(a[0]);
    const uint64_t len = static_cast<uint32_t>(a[1]);
    const int64_t off = static_cast<int32_t>(a[2]);
    std::vector<uint8_t>& bytes = d.files[f->second.name];
    int64_t base;
    switch (static_cast<int32_t>(a[3])) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<int64_t>(f->second.pos);
            break;
        case SEEK_END:
            base = static_cast<int64_t>(bytes.size());
            break;
        default:
            return TOUCH_DRV_EINVAL;
    }
    if (base + off < 0 || (!buf && len)) return TOUCH_DRV_EINVAL;
    uint64_t pos = static_cast<uint64_t>(base + off);
    if (method == TOUCH_M_FILE_READ) {
        const uint64_t n = pos >= bytes.size() ? 0 : std::min<uint64_t>(len, bytes.size() - pos);
        if (n) memcpy(buf, bytes.data() + pos, n);
        f->second.pos = pos + n;
    } else {
        if (pos + len > (16u << 20)) return TOUCH_DRV_EINVAL;
        if (bytes.size() < pos + len) bytes.resize(pos + len);
        if (len) memcpy(bytes.data() + pos, buf, len);
        f->second.pos = pos + len;
    }
    return 0;
}

int expected_args(uint32_t m) {
    switch (m) {
        case TOUCH_M_IRQ_WAIT:
        case TOUCH_M_IRQ_STOP:
        case TOUCH_M_IRQ2_WAIT:
        case TOUCH_M_IRQ2_STOP:
        case TOUCH_M_TIMER_WAIT:
        case TOUCH_M_OLX_OPEN_UIMAGE:
        case TOUCH_M_VOTE_UIMAGE_ENTER:
        case TOUCH_M_VOTE_UIMAGE_EXIT:
        case TOUCH_M_UIMAGE_EXIT:
        case TOUCH_M_TIMER_OPEN:
        case TOUCH_M_TIMER_CLOSE:
        case TOUCH_M_ZTRC_REGISTER:
        case TOUCH_M_ZTRC_UNREGISTER:
            return 0;
        case TOUCH_M_IRQ_CLOSE:
        case TOUCH_M_IRQ_ENABLE:
        case TOUCH_M_IRQ_DISABLE:
        case TOUCH_M_OLX_CLOSE:
        case TOUCH_M_TIMER_START:
        case TOUCH_M_TIMER_STOP:
        case TOUCH_M_GET_TIME:
        case TOUCH_M_FILE_CLOSE:
            return 1;
        case TOUCH_M_PLATFORM_GET_VERSION:
        case TOUCH_M_GPIO_CONFIG:
        case TOUCH_M_IRQ_OPEN:
        case TOUCH_M_OLX_OPEN:
        case TOUCH_M_OLX_SET:
        case TOUCH_M_ZTRC_SEND_DATA:
            return 2;
        case TOUCH_M_GPIO_SET:
        case TOUCH_M_GPIO_GET:
        case TOUCH_M_SET_TIMEOUT:
            return 3;
        case TOUCH_M_PLATFORM_OPEN:
        case TOUCH_M_GET_TIMEDIFF:
        case TOUCH_M_FILE_OPEN:
            return 4;
        case TOUCH_M_FILE_READ:
        case TOUCH_M_FILE_WRITE:
            return 5;
        default:
            return -1;
    }
}

int32_t invoke(void*, int32_t handle, uint32_t method, const rovo_kdv_arg* a, int nargs) {
    Driver& d = drv();
    if (expected_args(method) != nargs) return TOUCH_DRV_EINVAL;
    switch (method) {
        case TOUCH_M_PLATFORM_GET_VERSION: {
            uint32_t* major = ptr<uint32_t>(a[0]);
            uint32_t* minor = ptr<uint32_t>(a[1]);
            if (!major || !minor) return TOUCH_DRV_EINVAL;
            std::lock_guard<std::mutex> g(d.mu);
            *major = d.ver_major;
            *minor = d.ver_minor;
            return 0;
        }
        case TOUCH_M_PLATFORM_OPEN:
            return platform_open(d, a);
        case TOUCH_M_GPIO_CONFIG:
        case TOUCH_M_GPIO_SET:
        case TOUCH_M_GPIO_GET:
            return gpio(d, method, a);
        case TOUCH_M_IRQ_OPEN: {
            std::lock_guard<std::mutex> g(d.mu);
            d.irq_gpio = static_cast<uint32_t>(a[0]);
            d.have_irq_gpio = true;
            d.irq_trigger = static_cast<uint32_t>(a[1]);
            d.irq_opened = true;
            return 0;
        }
        case TOUCH_M_IRQ_CLOSE:
        case TOUCH_M_IRQ_ENABLE:
        case TOUCH_M_IRQ_DISABLE: {
            bool wake = false;
            {
                std::lock_guard<std::mutex> g(d.mu);
                if (!d.have_irq_gpio || static_cast<uint32_t>(a[0]) != d.irq_gpio)
                    return TOUCH_DRV_EINVAL;
                if (method == TOUCH_M_IRQ_CLOSE) {
                    d.irq_opened = d.irq_enabled = d.pending_irq = false;
                } else if (method == TOUCH_M_IRQ_ENABLE) {
                    d.irq_enabled = true;
                    // Level triggered: a line already asserted interrupts at once.
                    if (d.irq_opened && d.line_asserted) {
                        d.pending_irq = true;
                        wake = true;
                    }
                } else {
                    d.irq_enabled = false;
                    d.pending_irq = false;
                }
            }
            if (wake) d.cv.notify_all();
            return 0;
        }
        case TOUCH_M_IRQ_WAIT:
            return irq_wait(d, handle);
        case TOUCH_M_IRQ_STOP: {
            {
                std::lock_guard<std::mutex> g(d.mu);
                d.pending_stop = true;
            }
            d.cv.notify_all();
            return 0;
        }
        case TOUCH_M_IRQ2_WAIT: {
            std::lock_guard<std::mutex> g(d.mu);
            if (d.pending_stop2) {
                d.pending_stop2 = false;
                return TOUCH_IRQ_EVENT_STOP;
            }
            return 0;
        }
        case TOUCH_M_IRQ2_STOP: {
            std::lock_guard<std::mutex> g(d.mu);
            d.pending_stop2 = true;
            return 0;
        }
        case TOUCH_M_TIMER_WAIT:
            return 0;
        case TOUCH_M_OLX_OPEN: {
            const char* name = ptr<const char>(a[1]);
            if (!name) return TOUCH_DRV_EINVAL;
            std::lock_guard<std::mutex> g(d.mu);
            d.rails[static_cast<uint32_t>(a[0])] = std::string(name, strnlen(name, 64));
            return 0;
        }
        case TOUCH_M_OLX_CLOSE: {
            std::lock_guard<std::mutex> g(d.mu);
            return d.rails.erase(static_cast<uint32_t>(a[0])) ? 0 : TOUCH_DRV_EINVAL;
        }
        case TOUCH_M_OLX_SET: {
            const uint32_t rail = static_cast<uint32_t>(a[0]);
            {
                std::lock_guard<std::mutex> g(d.mu);
                if (!d.rails.count(rail)) return TOUCH_DRV_EINVAL;
            }
            sim::SimController::instance().set_rail(rail, static_cast<int32_t>(a[1]));
            return 0;
        }
        case TOUCH_M_OLX_OPEN_UIMAGE: {
            std::lock_guard<std::mutex> g(d.mu);
            d.uimage_resource = true;
            return 0;
        }
        case TOUCH_M_VOTE_UIMAGE_ENTER: {
            std::lock_guard<std::mutex> g(d.mu);
            d.island_voted = true;
            ++d.vote_enter;
            return 0;
        }
        case TOUCH_M_VOTE_UIMAGE_EXIT: {
            std::lock_guard<std::mutex> g(d.mu);
            d.island_voted = false;
            ++d.vote_exit;
            return 0;
        }
        case TOUCH_M_UIMAGE_EXIT: {
            std::lock_guard<std::mutex> g(d.mu);
            ++d.uimage_exit;
            return 0;
        }
        case TOUCH_M_TIMER_OPEN:
        case TOUCH_M_TIMER_CLOSE: {
            std::lock_guard<std::mutex> g(d.mu);
            d.timer_service = method == TOUCH_M_TIMER_OPEN;
            return 0;
        }
        case TOUCH_M_TIMER_START:
        case TOUCH_M_TIMER_STOP:
        case TOUCH_M_SET_TIMEOUT:
            return timer_call(d, method, a);
        case TOUCH_M_ZTRC_REGISTER:
        case TOUCH_M_ZTRC_UNREGISTER: {
            std::lock_guard<std::mutex> g(d.mu);
            d.ztrc = method == TOUCH_M_ZTRC_REGISTER;
            return 0;
        }
        case TOUCH_M_ZTRC_SEND_DATA: {
            const char* fmt = ptr<const char>(a[0]);
            if (!fmt) return TOUCH_DRV_EINVAL;
            // A text longer than kept is formatted now, so the line is the same.
            const bool is_long = strnlen(fmt, kMaxTraceText + 1) > kMaxTraceText;
            std::string formatted;
            if (is_long) formatted = format_trace(fmt, static_cast<uint32_t>(a[1]));
            std::lock_guard<std::mutex> g(d.mu);
            const bool fresh = d.ztrc_lines.size() < kMaxZtrcLines;
            if (d.ztrc_lines.capacity() == 0) d.ztrc_lines.reserve(kMaxZtrcLines);
            Driver::ZtrcLine* line =
                &rovo_ring::next_slot(d.ztrc_lines, d.ztrc_head, kMaxZtrcLines);
            // Room for a usual text once, so the slot does not grow again
            // when a longer one comes round to it.
            if (fresh) line->fmt.reserve(kTraceSlotChars);
            line->formatted = is_long;
            if (is_long)
                line->fmt = std::move(formatted);
            else
                line->fmt.assign(fmt);
            line->arg = static_cast<uint32_t>(a[1]);
            return 0;
        }
        case TOUCH_M_GET_TIME: {
            uint32_t* out = ptr<uint32_t>(a[0]);
            if (!out) return TOUCH_DRV_EINVAL;
            *out = static_cast<uint32_t>(rovo_sysclock_get_hw_ticks());
            return 0;
        }
        case TOUCH_M_GET_TIMEDIFF:
            return timediff(a);
        case TOUCH_M_FILE_OPEN:
        case TOUCH_M_FILE_READ:
        case TOUCH_M_FILE_WRITE:
        case TOUCH_M_FILE_CLOSE:
            return file_call(d, method, a);
    }
    return TOUCH_DRV_EINVAL;
}

int32_t close_handle(void*, int32_t handle) {
    Driver& d = drv();
    {
        std::lock_guard<std::mutex> g(d.mu);
        d.closed.insert(handle);
    }
    d.cv.notify_all();
    return 0;
}

void on_irq_line(bool asserted) {
    Driver& d = drv();
    bool wake = false;
    {
        std::lock_guard<std::mutex> g(d.mu);
        d.line_asserted = asserted;
        if (asserted && d.irq_opened && d.irq_enabled) {
            d.pending_irq = true;
            wake = d.waiters > 0;
        }
    }
    // After the unlock, so the waiter does not wake into a held lock.
    if (wake) d.cv.notify_all();
}

struct Registrar {
    Registrar() {
        const KdvDriverOps ops{
            .invoke = invoke, .close = close_handle, .self = nullptr, .open = nullptr};
        kdv_register_driver(TOUCH_DRIVER_NAME, &ops);
        sim::SimController::instance().set_irq_listener(on_irq_line);
    }
} registrar;

}  // namespace

void touch_drv_hook_reset() {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    d.ver_major = 1;
    d.ver_minor = 0;
    d.platform_open = false;
    d.hw_major = d.hw_minor = 0;
    d.hw_cfg.clear();
    d.irq_gpio = d.irq_trigger = d.reset_gpio = 0;
    d.have_irq_gpio = d.have_reset_gpio = false;
    d.irq_opened = d.irq_enabled = false;
    d.pending_irq = d.pending_stop = d.pending_timer = d.pending_stop2 = false;
    d.gpio_state.clear();
    d.gpio_ctrl.clear();
    d.rails.clear();
    d.uimage_resource = d.island_voted = false;
    d.vote_enter = d.vote_exit = d.uimage_exit = 0;
    d.timer_service = d.ztrc = false;
    for (Timer& t : d.timers) t = Timer{};
    d.ztrc_lines.clear();
    d.ztrc_head = 0;
    d.files.clear();
    d.fds.clear();
    d.timer_cv.notify_all();
}

void touch_drv_hook_set_version(uint32_t major, uint32_t minor) {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    d.ver_major = major;
    d.ver_minor = minor;
}

TouchDrvState touch_drv_hook_state() {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    TouchDrvState s{};
    s.platform_open = d.platform_open;
    s.hw_major = d.hw_major;
    s.hw_minor = d.hw_minor;
    s.irq_gpio = d.irq_gpio;
    s.irq_trigger = d.irq_trigger;
    s.irq_opened = d.irq_opened;
    s.irq_enabled = d.irq_enabled;
    s.reset_gpio = d.reset_gpio;
    s.pending_irq = d.pending_irq;
    s.pending_stop = d.pending_stop;
    s.pending_timer = d.pending_timer;
    s.irq_waiters = d.waiters;
    s.uimage_resource_open = d.uimage_resource;
    s.island_voted = d.island_voted;
    s.vote_enter_count = d.vote_enter;
    s.vote_exit_count = d.vote_exit;
    s.uimage_exit_count = d.uimage_exit;
    s.timer_service_open = d.timer_service;
    s.ztrc_registered = d.ztrc;
    return s;
}

bool touch_drv_hook_hw_cfg(std::vector<uint8_t>* out) {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    if (d.hw_cfg.empty()) return false;
    if (out) *out = d.hw_cfg;
    return true;
}

void touch_drv_hook_await_irq_waiters(int n) {
    Driver& d = drv();
    std::unique_lock<std::mutex> lk(d.mu);
    ++d.hook_waiters;
    d.cv.wait(lk, [&] { return d.waiters >= n; });
    --d.hook_waiters;
}

uint8_t touch_drv_hook_gpio_state(uint32_t gpio) {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    auto it = d.gpio_state.find(gpio);
    return it == d.gpio_state.end() ? 0 : it->second;
}

bool touch_drv_hook_gpio_pinctrl(uint32_t gpio, uint8_t out[4]) {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    auto it = d.gpio_ctrl.find(gpio);
    if (it == d.gpio_ctrl.end()) return false;
    memcpy(out, it->second.data(), 4);
    return true;
}

std::string touch_drv_hook_rail_name(uint32_t rail) {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    auto it = d.rails.find(rail);
    return it == d.rails.end() ? std::string() : it->second;
}

TouchTimerInfo touch_drv_hook_timer(uint8_t type) {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    TouchTimerInfo info{};
    if (type >= TOUCH_DRV_TIMERS) return info;
    const Timer& t = d.timers[type];
    info.armed = t.armed;
    info.timeout_ms = t.timeout_ms;
    info.deadline_ticks = t.deadline;
    info.starts = t.starts;
    info.stops = t.stops;
    info.expiries = t.expiries;
    return info;
}

void touch_drv_hook_timer_expire(uint8_t type) {
    if (type >= TOUCH_DRV_TIMERS) return;
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    expire_locked(d, type);
}

void touch_drv_hook_timers_poll() {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    poll_timers_locked(d);
}

std::vector<std::string> touch_drv_hook_ztrc_lines() {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    std::vector<std::string> out;
    out.reserve(d.ztrc_lines.size());
    for (size_t i = 0; i < d.ztrc_lines.size(); ++i) {
        const Driver::ZtrcLine& l = d.ztrc_lines[(d.ztrc_head + i) % d.ztrc_lines.size()];
        out.push_back(l.formatted ? l.fmt : format_trace(l.fmt.c_str(), l.arg));
    }
    return out;
}

size_t touch_drv_hook_ztrc_count() {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    return d.ztrc_lines.size();
}

void touch_drv_hook_ztrc_clear() {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    d.ztrc_lines.clear();
    d.ztrc_head = 0;
}

void touch_drv_hook_file_put(const std::string& name, const std::vector<uint8_t>& bytes) {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    d.files[name] = bytes;
}

bool touch_drv_hook_file_get(const std::string& name, std::vector<uint8_t>* bytes) {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    auto it = d.files.find(name);
    if (it == d.files.end()) return false;
    if (bytes) *bytes = it->second;
    return true;
}
