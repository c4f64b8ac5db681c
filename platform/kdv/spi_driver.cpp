// "/dev/spi" stand-in: bus instances, power, synchronous (and queued
// asynchronous) full-duplex transfers to the simulated controller, and the
// blocking completion wait. Buffers must lie inside registered regions.
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "controller/sim_controller.h"
#include "kdv/kdv_hooks.h"
#include "rovo/kdv_registry.h"
#include "rovo/rovo_hooks.h"
#include "rovo/rovo_ring.h"

namespace {

constexpr uint32_t kMaxDescriptors = 16;
constexpr uintptr_t kHandleBase = 0x5B100000;
constexpr size_t kMaxLog = 2048;
// The longest frame read of the largest ZRK20H panel (31 x 32 nodes: 2,120
// bytes with its header), rounded up.
constexpr size_t kSlotBytes = 4 + 2 * 1088;

struct Instance {
    SpiInstanceInfo info{};
};

struct Driver {
    std::mutex mu;
    std::condition_variable cv;
    Instance inst[SPI_INSTANCE_MAX];
    // The last kMaxLog transfers, a ring whose slots (and byte buffers) are
    // reused; log_head is the oldest once it is full.
    std::vector<SpiXferRecord> log;
    size_t log_head = 0;
    size_t bus_transfers = 0;
    std::deque<spi_kdv_callback> completions;
    int cb_waiters = 0;
    int hook_waiters = 0;  // tests blocked in spi_drv_hook_await_callback_waiters
    // Written on the bus, read under mu.
    std::atomic<uint64_t> last_start_us{0}, last_done_us{0};
    // Serialises the bus itself, so one transaction is clocked at a time;
    // guards the scratch buffers below.
    std::mutex bus;
    std::vector<uint8_t> seg_tx, seg_rx;  // one chip-select transaction
    std::vector<uint8_t> all_tx, all_rx;  // the whole transfer, for the log
};

Driver& drv() {
    static Driver* d = [] {
        Driver* n = new Driver;
        // The ring never moves its records once it is full; room for all of
        // them up front, so filling it copies none.
        n->log.reserve(kMaxLog);
        return n;
    }();
    return *d;
}

template <typename T>
T* ptr(rovo_kdv_arg a) {
    return reinterpret_cast<T*>(a);
}

// The instance behind a bus handle, or -1.
int instance_of(Driver& d, rovo_kdv_arg h) {
    if (h < kHandleBase || h >= kHandleBase + SPI_INSTANCE_MAX) return -1;
    const int i = static_cast<int>(h - kHandleBase);
    return d.inst[i].info.open ? i : -1;
}

// Records a transfer without its bytes; answers the entry, whose byte
// buffers are empty but keep their room. Caller holds d.mu.
SpiXferRecord& record(Driver& d, const SpiXferRecord& r) {
    const bool fresh = d.log.size() < kMaxLog;
    SpiXferRecord& slot = rovo_ring::next_slot(d.log, d.log_head, kMaxLog);
    if (fresh) {
        // Room for a whole frame read once, so the slot does not grow again
        // when a longer transfer comes round to it.
        slot.tx.reserve(kSlotBytes);
        slot.rx.reserve(kSlotBytes);
    }
    std::vector<uint8_t> tx = std::move(slot.tx), rx = std::move(slot.rx);
    slot = r;
    slot.tx = std::move(tx);
    slot.rx = std::move(rx);
    slot.tx.clear();
    slot.rx.clear();
    return slot;
}

uint64_t now_us() {
    return rovo_sysclock_get_hw_ticks() * 5 / 96;
}

bool overlap(const void* a, const void* b, size_t len) {
    const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y + len && y < x + len;
}

void append(std::vector<uint8_t>& v, const void* p, size_t len) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    v.insert(v.end(), b, b + len);
}

int32_t full_duplex(Driver& d, const rovo_kdv_arg* a) {
    SpiXferRecord rec{};
    const spi_config_t* cfg = ptr<const spi_config_t>(a[1]);
    const spi_descriptor_t* desc = ptr<const spi_descriptor_t>(a[2]);
    const uint32_t n = static_cast<uint32_t>(a[3]);
    const callback_fn fn = reinterpret_cast<callback_fn>(a[4]);
    void* ctxt = ptr<void>(a[5]);
    rec.num_descriptors = n;
    rec.async = fn != nullptr;
    if (cfg) rec.cfg = *cfg;

    {
        std::lock_guard<std::mutex> lk(d.mu);
        const int i = instance_of(d, a[0]);
        rec.instance = static_cast<uint8_t>(i < 0 ? 0 : i);
        auto refuse = [&](int32_t status) {
            rec.status = status;
            static_cast<void>(record(d, rec));
            return status;
        };
        if (i < 0) return refuse(SPI_ERROR_CORE_NOT_OPEN);
        if (!d.inst[i].info.powered) return refuse(SPI_DRV_ERR_NOT_POWERED);
        if (!cfg || !desc || n == 0 || n > kMaxDescriptors) return refuse(SPI_DRV_ERR_PARAM);
        uint64_t total = 0;
        rec.has_rx = true;
        for (uint32_t k = 0; k < n; ++k) {
            const spi_descriptor_t& s = desc[k];
            total += s.len;
            if (!s.tx_buf || s.len == 0) return refuse(SPI_DRV_ERR_PARAM);
            if (!rovo_hook_region_contains(s.tx_buf, s.len)) return refuse(SPI_DRV_ERR_BUFFER);
            if (s.rx_buf && !rovo_hook_region_contains(s.rx_buf, s.len))
                return refuse(SPI_DRV_ERR_BUFFER);
            if (!s.rx_buf) rec.has_rx = false;
        }
        rec.len = static_cast<uint32_t>(total);
    }

    // Segments joined by leave_cs_asserted make one chip-select transaction.
    bool wake = false;
    {
        std::lock_guard<std::mutex> bus(d.bus);
        sim::SimController& chip = sim::SimController::instance();
        d.all_tx.clear();
        d.all_rx.clear();
        d.last_start_us = now_us();
        uint32_t k = 0;
        while (k < n) {
            const uint32_t first = k;
            while (desc[k].leave_cs_asserted && k + 1 < n) ++k;
            ++k;
            const spi_descriptor_t& s = desc[first];
            if (k == first + 1 && s.rx_buf && !overlap(s.tx_buf, s.rx_buf, s.len)) {
                // One segment: clocked straight between the caller's buffers.
                append(d.all_tx, s.tx_buf, s.len);
                chip.transfer(static_cast<const uint8_t*>(s.tx_buf),
                              static_cast<uint8_t*>(s.rx_buf), s.len);
                append(d.all_rx, s.rx_buf, s.len);
                continue;
            }
            d.seg_tx.clear();
            for (uint32_t j = first; j < k; ++j) append(d.seg_tx, desc[j].tx_buf, desc[j].len);
            d.seg_rx.resize(d.seg_tx.size());
            chip.transfer(d.seg_tx.data(), d.seg_rx.data(), d.seg_tx.size());
            size_t off = 0;
            for (uint32_t j = first; j < k; ++j) {
                if (desc[j].rx_buf) memcpy(desc[j].rx_buf, d.seg_rx.data() + off, desc[j].len);
                off += desc[j].len;
            }
            d.all_tx.insert(d.all_tx.end(), d.seg_tx.begin(), d.seg_tx.end());
            d.all_rx.insert(d.all_rx.end(), d.seg_rx.begin(), d.seg_rx.end());
        }
        d.last_done_us = now_us();

        std::lock_guard<std::mutex> lk(d.mu);
        rec.status = SPI_SUCCESS;
        ++d.bus_transfers;
        SpiXferRecord& slot = record(d, rec);
        slot.tx.assign(d.all_tx.begin(), d.all_tx.end());
        if (rec.has_rx) slot.rx.assign(d.all_rx.begin(), d.all_rx.end());
        if (fn) {
            d.completions.push_back(spi_kdv_callback{fn, SPI_SUCCESS, ctxt});
            wake = true;
        }
    }
    // After the unlock, so the waiter does not wake into a held lock.
    if (wake) d.cv.notify_all();
    return SPI_SUCCESS;
}

int32_t get_callback(Driver& d, const rovo_kdv_arg* a) {
    spi_kdv_callback* out = ptr<spi_kdv_callback>(a[0]);
    if (!out) return SPI_DRV_ERR_PARAM;
    std::unique_lock<std::mutex> lk(d.mu);
    ++d.cb_waiters;
    if (d.hook_waiters > 0) d.cv.notify_all();
    d.cv.wait(lk, [&] { return !d.completions.empty(); });
    --d.cb_waiters;
    *out = d.completions.front();
    d.completions.pop_front();
    return 0;
}

int expected_args(uint32_t m) {
    switch (m) {
        case SPI_M_OPEN:
            return 2;
        case SPI_M_CLOSE:
        case SPI_M_POWER_ON:
        case SPI_M_POWER_OFF:
            return 1;
        case SPI_M_FULL_DUPLEX:
            return 7;
        case SPI_M_GET_TIMESTAMP:
            return 3;
        case SPI_M_GET_CALLBACK:
            return 1;
        case SPI_M_SETUP_ISLAND_RESOURCE:
            return 2;
        case SPI_M_RESET_ISLAND_RESOURCE:
            return 1;
        default:
            return -1;
    }
}

int32_t invoke(void*, int32_t, uint32_t method, const rovo_kdv_arg* a, int nargs) {
    Driver& d = drv();
    if (expected_args(method) != nargs) return SPI_DRV_ERR_PARAM;
    switch (method) {
        case SPI_M_FULL_DUPLEX:
            return full_duplex(d, a);
        case SPI_M_GET_CALLBACK:
            return get_callback(d, a);
        case SPI_M_OPEN: {
            const uint32_t inst = static_cast<uint32_t>(a[0]);
            void** out = ptr<void*>(a[1]);
            if (inst >= SPI_INSTANCE_MAX || !out) return SPI_DRV_ERR_PARAM;
            std::lock_guard<std::mutex> g(d.mu);
            SpiInstanceInfo& s = d.inst[inst].info;
            s.open = true;
            ++s.opens;
            *out = reinterpret_cast<void*>(kHandleBase + inst);
            return SPI_SUCCESS;
        }
        case SPI_M_CLOSE:
        case SPI_M_POWER_ON:
        case SPI_M_POWER_OFF: {
            std::lock_guard<std::mutex> g(d.mu);
            const int i = instance_of(d, a[0]);
            if (i < 0) return SPI_ERROR_CORE_NOT_OPEN;
            SpiInstanceInfo& s = d.inst[i].info;
            if (method == SPI_M_CLOSE) {
                s.open = s.powered = false;
                ++s.closes;
            } else if (method == SPI_M_POWER_ON) {
                s.powered = true;
                ++s.power_ons;
            } else {
                if (!s.powered) return SPI_DRV_ERR_NOT_POWERED;
                s.powered = false;
                ++s.power_offs;
            }
            return SPI_SUCCESS;
        }
        case SPI_M_GET_TIMESTAMP: {
            uint64_t* start = ptr<uint64_t>(a[1]);
            uint64_t* done = ptr<uint64_t>(a[2]);
            std::lock_guard<std::mutex> g(d.mu);
            if (instance_of(d, a[0]) < 0) return SPI_ERROR_CORE_NOT_OPEN;
            if (!start || !done) return SPI_DRV_ERR_PARAM;
            *start = d.last_start_us;
            *done = d.last_done_us;
            return SPI_SUCCESS;
        }
        case SPI_M_SETUP_ISLAND_RESOURCE:
        case SPI_M_RESET_ISLAND_RESOURCE: {
            const uint32_t inst = static_cast<uint32_t>(a[0]);
            if (inst >= SPI_INSTANCE_MAX) return SPI_DRV_ERR_PARAM;
            std::lock_guard<std::mutex> g(d.mu);
            SpiInstanceInfo& s = d.inst[inst].info;
            s.island_resource = method == SPI_M_SETUP_ISLAND_RESOURCE;
            s.island_freq_hz = s.island_resource ? static_cast<uint32_t>(a[1]) : 0;
            return SPI_SUCCESS;
        }
    }
    return SPI_DRV_ERR_PARAM;
}

struct Registrar {
    Registrar() {
        const KdvDriverOps ops{
            .invoke = invoke, .close = nullptr, .self = nullptr, .open = nullptr};
        kdv_register_driver(SPI_DRIVER_NAME, &ops);
    }
} registrar;

}  // namespace

void spi_drv_hook_reset() {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    for (Instance& i : d.inst) i = Instance{};
    d.log.clear();
    d.log_head = 0;
    d.bus_transfers = 0;
    d.completions.clear();
}

SpiInstanceInfo spi_drv_hook_instance(uint8_t instance) {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    if (instance >= SPI_INSTANCE_MAX) return SpiInstanceInfo{};
    return d.inst[instance].info;
}

std::vector<SpiXferRecord> spi_drv_hook_transfers() {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    return rovo_ring::in_order(d.log, d.log_head);
}

void spi_drv_hook_clear_transfers() {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    d.log.clear();
    d.log_head = 0;
    d.bus_transfers = 0;
}

size_t spi_drv_hook_bus_transfers() {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    return d.bus_transfers;
}

void spi_drv_hook_post_callback(callback_fn func, uint32_t status, void* ctxt) {
    Driver& d = drv();
    {
        std::lock_guard<std::mutex> g(d.mu);
        d.completions.push_back(spi_kdv_callback{func, status, ctxt});
    }
    d.cv.notify_all();
}

void spi_drv_hook_await_callback_waiters(int n) {
    Driver& d = drv();
    std::unique_lock<std::mutex> lk(d.mu);
    ++d.hook_waiters;
    d.cv.wait(lk, [&] { return d.cb_waiters >= n; });
    --d.hook_waiters;
}

int spi_drv_hook_callback_waiters() {
    Driver& d = drv();
    std::lock_guard<std::mutex> g(d.mu);
    return d.cb_waiters;
}
