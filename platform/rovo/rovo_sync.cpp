// Recursive mutexes and signal objects of the Rovo stand-in.
#include <errno.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <set>

#include "rovo/rovo_internal.h"

// Builds recursive mutexes directly inside the caller's rovo_rmutex block, and signal objects on
// the heap behind rovo_signal::impl. A signal is a set of bits under a mutex with one condition
// variable, which serves both the threads waiting for bits and the watchers waiting for a number
// of waiters. Setting bits, cancelling and destroying all change that state under the signal's
// mutex and then notify, and each wait checks its condition again. A global set of live signals
// lets cancel-all reach them.
static_assert(sizeof(pthread_mutex_t) <= sizeof(rovo_rmutex), "rovo_rmutex block too small");
static_assert(alignof(pthread_mutex_t) <= alignof(rovo_rmutex), "rovo_rmutex block misaligned");

namespace {

pthread_mutex_t* pm(rovo_rmutex* m) {
    return reinterpret_cast<pthread_mutex_t*>(m->opaque);
}

struct Signal {
    std::mutex mu;
    std::condition_variable cv;
    uint32_t bits = 0;
    int waiters = 0;
    int watchers = 0;         // threads waiting for a count of waiters (hook, destroy)
    int cancels = 0;          // latched cancels, one wait each
    uint64_t cancel_gen = 0;  // bumped by cancel-all
};

struct Signals {
    std::mutex mu;
    std::set<Signal*> live;
};

Signals& signals() {
    static Signals* s = new Signals;
    return *s;
}

Signal* sig(rovo_signal* s) {
    return s ? static_cast<Signal*>(s->impl) : nullptr;
}

}  // namespace

extern "C" {

int rovo_rmutex_init(rovo_rmutex* m) {
    if (!m) return -1;
    int status = 0;
    if (rovo_internal::fail_check(ROVO_FAIL_MUTEX_INIT, &status)) return status;
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    // The owning thread may lock again without deadlock, and must unlock as many times as it
    // locked.
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(pm(m), &a);
    pthread_mutexattr_destroy(&a);
    return rc == 0 ? 0 : -1;
}

int rovo_rmutex_lock(rovo_rmutex* m) {
    if (!m) return -1;
    return pthread_mutex_lock(pm(m)) == 0 ? 0 : -1;
}

int rovo_rmutex_unlock(rovo_rmutex* m) {
    if (!m) return -1;
    return pthread_mutex_unlock(pm(m)) == 0 ? 0 : -1;
}

int rovo_rmutex_try_lock(rovo_rmutex* m) {
    if (!m) return -1;
    // A mutex held by another thread answers -1, the same as an error.
    return pthread_mutex_trylock(pm(m)) == 0 ? 0 : -1;
}

int rovo_rmutex_destroy(rovo_rmutex* m) {
    if (!m) return -1;
    return pthread_mutex_destroy(pm(m)) == 0 ? 0 : -1;
}

int rovo_signal_init(rovo_signal* s) {
    if (!s) return -1;
    int status = 0;
    if (rovo_internal::fail_check(ROVO_FAIL_SIGNAL_INIT, &status)) return status;
    Signal* n = new (std::nothrow) Signal;
    if (!n) return -1;
    {
        Signals& all = signals();
        std::lock_guard<std::mutex> g(all.mu);
        all.live.insert(n);
    }
    s->impl = n;
    return 0;
}

int rovo_signal_destroy(rovo_signal* s) {
    Signal* n = sig(s);
    if (!n) return -1;
    {
        Signals& all = signals();
        std::lock_guard<std::mutex> g(all.mu);
        // Leaving the live set under its lock comes before the delete, so
        // rovo_hook_signal_cancel_all, which holds that lock for its whole walk, cannot meet a
        // freed signal.
        all.live.erase(n);
    }
    s->impl = nullptr;
    // A waiter still blocked here is released first, so the object is never
    // freed under it.
    {
        std::unique_lock<std::mutex> g(n->mu);
        if (n->waiters > 0) {
            ++n->cancel_gen;
            // Tells leaving waiters that somebody wants a notification when their count drops;
            // without it the wait below would not be woken.
            ++n->watchers;
            n->cv.notify_all();
            n->cv.wait(g, [&] { return n->waiters == 0; });
            --n->watchers;
        }
    }
    delete n;
    return 0;
}

int rovo_signal_set(rovo_signal* s, uint32_t bits) {
    Signal* n = sig(s);
    if (!n) return -1;
    bool wake;
    {
        std::lock_guard<std::mutex> g(n->mu);
        n->bits |= bits;
        wake = n->waiters > 0;
    }
    // After the unlock, so the waiter does not wake into a held lock.
    if (wake) n->cv.notify_all();
    return 0;
}

int rovo_signal_clear(rovo_signal* s, uint32_t bits) {
    Signal* n = sig(s);
    if (!n) return -1;
    std::lock_guard<std::mutex> g(n->mu);
    // No notification is needed, since clearing bits can never satisfy a wait.
    n->bits &= ~bits;
    return 0;
}

int rovo_signal_wait_cancellable(rovo_signal* s, uint32_t mask, uint32_t* pending) {
    Signal* n = sig(s);
    if (!n) return -1;
    std::unique_lock<std::mutex> g(n->mu);
    // Remembered before blocking, so only a cancel-all or destroy that comes during this wait ends
    // it.
    const uint64_t gen = n->cancel_gen;
    ++n->waiters;
    if (n->watchers > 0) n->cv.notify_all();  // for rovo_hook_signal_await_waiters
    // The condition is tested before sleeping, so bits set or a cancel latched earlier end the
    // wait at once. The bits are not consumed; they stay set until rovo_signal_clear.
    n->cv.wait(g, [&] { return (n->bits & mask) != 0 || n->cancels > 0 || n->cancel_gen != gen; });
    --n->waiters;
    if (n->watchers > 0) n->cv.notify_all();  // for rovo_signal_destroy
    // A cancel wins even when wanted bits are set as well.
    if (n->cancels > 0 || n->cancel_gen != gen) {
        // A latched cancel is used up only if no generation change ended the wait. With two
        // waiters and one cancel, the first to get the mutex takes it from 1 to 0 and the other
        // goes back to sleep.
        if (n->cancel_gen == gen) --n->cancels;
        if (pending) *pending = n->bits;
        return ROVO_SIGNAL_WAIT_CANCELLED;
    }
    if (pending) *pending = n->bits;
    return 0;
}

}  // extern "C"

void rovo_hook_signal_cancel(rovo_signal* s) {
    Signal* n = sig(s);
    if (!n) return;
    {
        std::lock_guard<std::mutex> g(n->mu);
        ++n->cancels;
    }
    n->cv.notify_all();
}

void rovo_hook_signal_cancel_all() {
    Signals& all = signals();
    // Lock order is the set first, then the signal. rovo_signal_destroy takes the two one after
    // the other, never nested, so they cannot deadlock.
    std::lock_guard<std::mutex> g(all.mu);
    for (Signal* n : all.live) {
        {
            std::lock_guard<std::mutex> gs(n->mu);
            if (n->waiters == 0) continue;
            ++n->cancel_gen;
        }
        n->cv.notify_all();
    }
}

void rovo_hook_signal_await_waiters(rovo_signal* s, int count) {
    Signal* n = sig(s);
    if (!n) return;
    std::unique_lock<std::mutex> g(n->mu);
    // Makes arriving waiters notify; otherwise this thread would sleep through their arrival.
    ++n->watchers;
    n->cv.wait(g, [&] { return n->waiters >= count; });
    --n->watchers;
}

uint32_t rovo_hook_signal_bits(rovo_signal* s) {
    Signal* n = sig(s);
    if (!n) return 0;
    std::lock_guard<std::mutex> g(n->mu);
    return n->bits;
}
