// Binary debug trace: six fixed rings of record words (big image and island:
// ERR, INFO, DATA) and their dump for the diagnostic command.
#include "common/kyt_debug_trace.h"

#include <stdint.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "osal/mm_osal.h"
#include "common/touch_log.h"

namespace {

struct Ring {
    uint32_t* words;
    uint32_t size;
    uint32_t index;  // next slot
};

uint32_t g_big_err[KYT_TRACE_ERR_WORDS];
uint32_t g_big_info[KYT_TRACE_INFO_WORDS];
uint32_t g_big_data[KYT_TRACE_DATA_WORDS];
uint32_t g_isl_err[KYT_TRACE_UIMG_ERR_WORDS];
uint32_t g_isl_info[KYT_TRACE_UIMG_INFO_WORDS];
uint32_t g_isl_data[KYT_TRACE_UIMG_DATA_WORDS];

struct Set {
    Ring err, info, data;
    // Created once and kept for the life of the process: a writer on another
    // thread may be inside them at any time.
    MM_HANDLE trace_lock;
    MM_HANDLE data_lock;
    std::atomic<bool> ready;
};

Set g_big{{g_big_err, KYT_TRACE_ERR_WORDS, 0},
          {g_big_info, KYT_TRACE_INFO_WORDS, 0},
          {g_big_data, KYT_TRACE_DATA_WORDS, 0},
          nullptr,
          nullptr,
          {false}};
Set g_isl{{g_isl_err, KYT_TRACE_UIMG_ERR_WORDS, 0},
          {g_isl_info, KYT_TRACE_UIMG_INFO_WORDS, 0},
          {g_isl_data, KYT_TRACE_UIMG_DATA_WORDS, 0},
          nullptr,
          nullptr,
          {false}};

// Serialises initialisation and de-initialisation (explicit and lazy).
std::mutex g_init_mu;

constexpr const char* kInitName = "KytDebugTraceInit";

void clear_ring(Ring& r) {
    memset(r.words, 0, r.size * sizeof(uint32_t));
    r.index = 0;
}

// Creates the set's missing locks and clears its rings; false when a lock
// cannot be created.
bool init_set(Set& s, int (*create)(MM_HANDLE*)) {
    if (!s.trace_lock && (create(&s.trace_lock) != 0 || !s.trace_lock)) {
        s.trace_lock = nullptr;
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: Cannot create KYT Debug Trace Mutex", kInitName);
        return false;
    }
    if (!s.data_lock && (create(&s.data_lock) != 0 || !s.data_lock)) {
        s.data_lock = nullptr;
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: Cannot create KYT Debug Data Mutex", kInitName);
        return false;
    }
    MM_CriticalSection_Enter(s.trace_lock);
    clear_ring(s.err);
    clear_ring(s.info);
    MM_CriticalSection_Leave(s.trace_lock);
    MM_CriticalSection_Enter(s.data_lock);
    clear_ring(s.data);
    MM_CriticalSection_Leave(s.data_lock);
    s.ready.store(true, std::memory_order_release);
    return true;
}

void init_locked() {
    if (!init_set(g_big, MM_CriticalSection_Create)) return;
    init_set(g_isl, MM_CriticalSection_Create_uImg);
}

inline uint32_t record_word(uint8_t area, uint8_t file, uint16_t code) {
    return (static_cast<uint32_t>(area) << 24) | (static_cast<uint32_t>(file) << 16) | code;
}

void trace(Set& s, uint8_t area, uint8_t file, uint16_t code) {
    Ring& r = (area & KYT_AREA_INFO) ? s.info : s.err;
    MM_CriticalSection_Enter(s.trace_lock);
    r.words[r.index] = record_word(area, file, code);
    r.index = (r.index + 1) % r.size;
    MM_CriticalSection_Leave(s.trace_lock);
}

void data(Set& s, uint8_t area, uint8_t file, uint16_t code, uint32_t value) {
    Ring& r = s.data;
    MM_CriticalSection_Enter(s.data_lock);
    r.words[r.index] = record_word(area, file, code);
    r.words[r.index + 1] = value;
    r.index = (r.index + 2) % r.size;
    MM_CriticalSection_Leave(s.data_lock);
}

// Initialises the big set on its first record; false when it stays off.
bool big_ready() {
    if (g_big.ready.load(std::memory_order_acquire)) return true;
    std::lock_guard<std::mutex> g(g_init_mu);
    if (!g_big.ready.load(std::memory_order_acquire)) init_locked();
    return g_big.ready.load(std::memory_order_acquire);
}

void put_le32(unsigned char* dst, uint32_t v) {
    dst[0] = static_cast<unsigned char>(v);
    dst[1] = static_cast<unsigned char>(v >> 8);
    dst[2] = static_cast<unsigned char>(v >> 16);
    dst[3] = static_cast<unsigned char>(v >> 24);
}

constexpr size_t kHeaderBytes = 32;

// Copies one set into `buf`. Answers false (after the message) when a ring
// does not fit; `used` grows by the bytes of each ring copied.
bool dump_set(Set& s, unsigned char* buf, size_t size, size_t* used, bool island) {
    if (!s.ready.load(std::memory_order_acquire)) return true;
    put_le32(buf + 0, 1);
    struct Part {
        Ring* ring;
        MM_HANDLE lock;
        const char* name;
    } parts[3] = {{&s.err, s.trace_lock, "ERR_LOG"},
                  {&s.info, s.trace_lock, "INFO_LOG"},
                  {&s.data, s.data_lock, "DATA_LOG"}};
    size_t offset = kHeaderBytes;
    for (int i = 0; i < 3; ++i) {
        Ring& r = *parts[i].ring;
        const size_t bytes = r.size * sizeof(uint32_t);
        const size_t left = size - offset;
        if (left < bytes) {
            if (island)
                TOUCH_LOG(
                    TOUCH_LOG_ERR,
                    "[FWK] : Cannot collect uImage %s due to limited space: Used %d / Free %d",
                    parts[i].name, static_cast<int>(*used), static_cast<int>(left));
            else
                TOUCH_LOG(
                    TOUCH_LOG_ERR,
                    "[FWK] : Cannot collect bImage %s due to limited space: Used %d / Free %d",
                    parts[i].name, static_cast<int>(offset), static_cast<int>(left));
            if (!island) *used = offset;
            return false;
        }
        put_le32(buf + 4 + 8 * i, 1);
        MM_CriticalSection_Enter(parts[i].lock);
        put_le32(buf + 8 + 8 * i, r.index);
        for (uint32_t w = 0; w < r.size; ++w) put_le32(buf + offset + 4 * w, r.words[w]);
        MM_CriticalSection_Leave(parts[i].lock);
        offset += bytes;
        *used += bytes;
    }
    return true;
}

}  // namespace

extern "C" {

void KytDebugTraceInit(void) {
    std::lock_guard<std::mutex> g(g_init_mu);
    init_locked();
}

void KytDebugTraceDeInit(void) {
    // The locks stay: another thread may be writing a record right now.
    std::lock_guard<std::mutex> g(g_init_mu);
    g_big.ready.store(false, std::memory_order_release);
    g_isl.ready.store(false, std::memory_order_release);
}

void KytDebugTrace(uint8_t area, uint8_t file, uint16_t code) {
    if (!big_ready()) return;
    trace(g_big, area, file, code);
}

void KytDebugData(uint8_t area, uint8_t file, uint16_t code, uint32_t value) {
    if (!big_ready()) return;
    data(g_big, area, file, code, value);
}

void KytDebugTrace_uImg(uint8_t area, uint8_t file, uint16_t code) {
    if (!g_isl.ready.load(std::memory_order_acquire)) return;
    trace(g_isl, area, file, code);
}

void KytDebugData_uImg(uint8_t area, uint8_t file, uint16_t code, uint32_t value) {
    if (!g_isl.ready.load(std::memory_order_acquire)) return;
    data(g_isl, area, file, code, value);
}

size_t KytDebugTraceDump(uint32_t* pTraceBuf, size_t nTraceBufSize, uint32_t* pTraceBufIsland,
                         size_t nTraceBufIslandSize) {
    // A buffer that cannot hold its header is refused like a missing one.
    if (!pTraceBuf || nTraceBufSize < kHeaderBytes) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Invalid Input: pTraceBuf = 0x%08lX / nTraceBufSize = %d",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pTraceBuf)),
                  static_cast<int>(nTraceBufSize));
        return 0;
    }
    unsigned char* big = reinterpret_cast<unsigned char*>(pTraceBuf);
    memset(big, 0, nTraceBufSize);
    if (!pTraceBufIsland || nTraceBufIslandSize < kHeaderBytes) {
        TOUCH_LOG(TOUCH_LOG_ERR,
                  "[FWK] : Invalid Input: pTraceBufIsland = 0x%08lX / nTraceBufIslandSize = %d",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pTraceBufIsland)),
                  static_cast<int>(nTraceBufIslandSize));
        return 0;
    }
    unsigned char* isl = reinterpret_cast<unsigned char*>(pTraceBufIsland);
    memset(isl, 0, nTraceBufIslandSize);

    size_t used = 2 * kHeaderBytes;
    if (!dump_set(g_big, big, nTraceBufSize, &used, false)) return used;
    dump_set(g_isl, isl, nTraceBufIslandSize, &used, true);
    return used;
}

}  // extern "C"
