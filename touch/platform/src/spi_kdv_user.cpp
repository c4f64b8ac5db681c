// SPI client over the bus driver "/dev/spi" and its completion-callback thread.
#include "touchplat/spi_kdv_user.h"

#include <string.h>

#include <atomic>

#include "rovo.h"
#include "common/touch_log.h"

namespace {

std::atomic<int32_t> spi_kdv_handle{-1};
std::atomic<bool> spi_cb_running{false};
rovo_thread_t spi_cb_thread = 0;
alignas(8) unsigned char spi_cb_thread_stack[2048];

constexpr int kCbPriority = 14;
constexpr size_t kCbStackSize = 2040;

rovo_kdv_arg A(uintptr_t v) {
    return static_cast<rovo_kdv_arg>(v);
}
rovo_kdv_arg P(const void* p) {
    return reinterpret_cast<rovo_kdv_arg>(p);
}

spi_status_t st(int32_t answer) {
    return static_cast<spi_status_t>(answer & 0xFF);
}

}  // namespace

extern "C" {

int32_t spi_kdv_get_handle(void) {
    return spi_kdv_handle.load();
}
bool spi_kdv_user_cb_running(void) {
    return spi_cb_running.load();
}

spi_status_t spi_open(spi_instance_t instance, void** spi_handle) {
    return st(rovo_kdv_qhi5(0, spi_kdv_handle.load(), SPI_M_OPEN, A(instance), P(spi_handle)));
}

spi_status_t spi_close(void* spi_handle) {
    return st(rovo_kdv_qhi4(0, spi_kdv_handle.load(), SPI_M_CLOSE, P(spi_handle)));
}

spi_status_t spi_power_on(void* spi_handle) {
    return st(rovo_kdv_qhi4(0, spi_kdv_handle.load(), SPI_M_POWER_ON, P(spi_handle)));
}

spi_status_t spi_power_off(void* spi_handle) {
    return st(rovo_kdv_qhi4(0, spi_kdv_handle.load(), SPI_M_POWER_OFF, P(spi_handle)));
}

spi_status_t spi_full_duplex(void* spi_handle, const spi_config_t* config, spi_descriptor_t* desc,
                             uint32_t num_descriptors, callback_fn c_fn, void* c_ctxt,
                             bool get_timestamp) {
    return st(rovo_kdv_qhi10(16, spi_kdv_handle.load(), SPI_M_FULL_DUPLEX, P(spi_handle), P(config),
                             P(desc), A(num_descriptors), reinterpret_cast<rovo_kdv_arg>(c_fn),
                             P(c_ctxt), A(get_timestamp ? 1 : 0)));
}

spi_status_t spi_get_timestamp(void* spi_handle, uint64_t* start_time, uint64_t* completed_time) {
    return st(rovo_kdv_qhi6(0, spi_kdv_handle.load(), SPI_M_GET_TIMESTAMP, P(spi_handle),
                            P(start_time), P(completed_time)));
}

int32_t spi_get_callback(spi_kdv_callback* cb) {
    return rovo_kdv_qhi4(0, spi_kdv_handle.load(), SPI_M_GET_CALLBACK, P(cb));
}

spi_status_t spi_setup_island_resource(spi_instance_t instance, uint32_t frequency_hz) {
    return st(rovo_kdv_qhi5(0, spi_kdv_handle.load(), SPI_M_SETUP_ISLAND_RESOURCE, A(instance),
                            A(frequency_hz)));
}

spi_status_t spi_reset_island_resource(spi_instance_t instance) {
    return st(rovo_kdv_qhi4(0, spi_kdv_handle.load(), SPI_M_RESET_ISLAND_RESOURCE, A(instance)));
}

int spi_kdv_user_cb_handler(void*) {
    for (;;) {
        spi_kdv_callback cb;
        memset(&cb, 0, sizeof cb);
        if (spi_get_callback(&cb) == 0 && cb.func) cb.func(cb.status, cb.ctxt);
    }
}

int spi_kdv_user_init(void) {
    if (spi_kdv_handle.load() < 0) {
        const int32_t h =
            rovo_kdv_qhi4(0, ROVO_KDV_GENERIC_HANDLE, ROVO_KDV_METHOD_OPEN, P(SPI_DRIVER_NAME));
        if (h < 0) {
            TOUCH_LOG(TOUCH_LOG_ERR, "Cannot open SPI driver (%d)", static_cast<int>(h));
            return -1;
        }
        spi_kdv_handle.store(h);
    }
    if (spi_cb_running.load()) return 0;
    rovo_thread_attr attr;
    rovo_thread_attr_init(&attr);
    rovo_thread_attr_set_name(&attr, "spi_kdv_cb");
    rovo_thread_attr_set_priority(&attr, kCbPriority);
    rovo_thread_attr_set_stack(&attr, spi_cb_thread_stack, kCbStackSize);
    const int rc = rovo_thread_create(&spi_cb_thread, &attr, spi_kdv_user_cb_handler, nullptr);
    if (rc != 0) {
        // Only asynchronous transfers need the thread: keep the handle, so
        // the synchronous transfers of this system still work.
        TOUCH_LOG(TOUCH_LOG_ERR, "Cannot create spi_kdv_cb thread (%d)", rc);
        return 1;
    }
    spi_cb_running.store(true);
    return 0;
}

}  // extern "C"
