#include "new_count.h"

#include <stdlib.h>

#include <atomic>
#include <new>

namespace {
std::atomic<long> g_news{0};
}  // namespace

long bench_new_count() {
    return g_news.load();
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BENCH_NEW_COUNT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BENCH_NEW_COUNT_SANITIZED 1
#endif

#ifndef BENCH_NEW_COUNT_SANITIZED
void* operator new(size_t n) {
    ++g_news;
    void* p = malloc(n ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept {
    free(p);
}
void operator delete(void* p, size_t) noexcept {
    free(p);
}
#endif
