// Failure injection points of the Rovo stand-in.
#include <mutex>
#include <thread>

#include "rovo/rovo_internal.h"

namespace {

struct Point {
    bool armed = false;
    bool fired = false;
    int remaining = 0;
    int status = 1;
    bool this_thread_only = false;
    std::thread::id owner;
};

struct Points {
    std::mutex mu;
    Point p[ROVO_FAIL_COUNT];
};

Points& points() {
    static Points* p = new Points;
    return *p;
}

}  // namespace

void rovo_hook_fail(RovoFailPoint point, int nth, int status, bool this_thread_only) {
    if (point < 0 || point >= ROVO_FAIL_COUNT) return;
    Points& ps = points();
    std::lock_guard<std::mutex> g(ps.mu);
    Point& p = ps.p[point];
    p.armed = nth > 0;
    p.fired = false;
    p.remaining = nth;
    p.status = status;
    p.this_thread_only = this_thread_only;
    p.owner = std::this_thread::get_id();
}

void rovo_hook_fail_disarm(RovoFailPoint point) {
    if (point < 0 || point >= ROVO_FAIL_COUNT) return;
    Points& ps = points();
    std::lock_guard<std::mutex> g(ps.mu);
    // Leaves `fired` alone, so a failure that already went off can still be queried.
    ps.p[point].armed = false;
}

void rovo_hook_fail_disarm_all() {
    Points& ps = points();
    std::lock_guard<std::mutex> g(ps.mu);
    for (Point& p : ps.p) p.armed = false;
}

bool rovo_hook_fail_fired(RovoFailPoint point) {
    if (point < 0 || point >= ROVO_FAIL_COUNT) return false;
    Points& ps = points();
    std::lock_guard<std::mutex> g(ps.mu);
    return ps.p[point].fired;
}

namespace rovo_internal {

bool fail_check(RovoFailPoint point, int* status) {
    Points& ps = points();
    std::lock_guard<std::mutex> g(ps.mu);
    Point& p = ps.p[point];
    if (!p.armed) return false;
    if (p.this_thread_only && p.owner != std::this_thread::get_id()) return false;
    // With nth = 3 two calls bring this to 2 and 1 and pass; the third reaches 0 and fires. Calls
    // from an excluded thread returned earlier, uncounted.
    if (--p.remaining > 0) return false;
    p.armed = false;
    p.fired = true;
    if (status) *status = p.status;
    return true;
}

}  // namespace rovo_internal
