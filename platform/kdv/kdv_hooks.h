// Control hooks of the two driver stand-ins ("TOUCH_DRIVER" and "/dev/spi")
// for tests and host tools. Call recording and per-method failure injection
// are in rovo/kdv_registry.h; the simulated chip is controller/sim_controller.h.
//
// Touch driver timers: with the Rovo clock real they expire on their own (a
// driver thread); with the virtual clock they expire only through
// touch_drv_hook_timers_poll / touch_drv_hook_timer_expire, so tests stay
// deterministic.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "kdv_drivers.h"

// Answers of the touch-driver stand-in for refused calls.
#define TOUCH_DRV_EINVAL (-22)  // bad argument (NULL pointer, size, timer type)
#define TOUCH_DRV_EBADF (-9)    // unknown file descriptor

// Status of the SPI stand-in for refused calls (low byte of the answer).
#define SPI_DRV_ERR_PARAM 2        // NULL pointer, bad count or length, bad instance
#define SPI_DRV_ERR_NOT_POWERED 7  // transfer or power-off while powered off
#define SPI_DRV_ERR_BUFFER 9       // a buffer runs outside its registered region
// SPI_ERROR_CORE_NOT_OPEN (44): the bus handle is not open.

// ---- "TOUCH_DRIVER" ----

// Forgets everything but open handles: version 1.0, pins, lines, latched
// conditions, timers, rails, island state, trace lines, files.
void touch_drv_hook_reset();
void touch_drv_hook_set_version(uint32_t major, uint32_t minor);

struct TouchDrvState {
    bool platform_open;  // method 258 accepted
    uint32_t hw_major, hw_minor;
    uint32_t irq_gpio;  // line registered by 267 (or sIrqCfg of the record)
    uint32_t irq_trigger;
    bool irq_opened;
    bool irq_enabled;
    uint32_t reset_gpio;        // sResetCfg of the record
    bool pending_irq;           // latched interrupt
    bool pending_stop;          // latched release (302)
    bool pending_timer;         // latched timer-0 expiry
    int irq_waiters;            // threads blocked in 271
    bool uimage_resource_open;  // 286
    bool island_voted;          // after 287, cleared by 288
    uint32_t vote_enter_count, vote_exit_count, uimage_exit_count;
    bool timer_service_open;  // 278
    bool ztrc_registered;     // 275
};
TouchDrvState touch_drv_hook_state();

// The 572-byte record of the last accepted platform open; false when none.
bool touch_drv_hook_hw_cfg(std::vector<uint8_t>* out);

// Blocks until at least `n` threads are blocked in the interrupt wait.
void touch_drv_hook_await_irq_waiters(int n);

// Pins: last state driven by 265 (0 when never), last pin control (264/265).
uint8_t touch_drv_hook_gpio_state(uint32_t gpio);
bool touch_drv_hook_gpio_pinctrl(uint32_t gpio, uint8_t out[4]);

// Rails opened by 272 with their names; the mode lives in the controller.
std::string touch_drv_hook_rail_name(uint32_t rail);

struct TouchTimerInfo {
    bool armed;
    uint32_t timeout_ms;
    uint64_t deadline_ticks;
    uint32_t starts, stops, expiries;
};
#define TOUCH_DRV_TIMERS 16
TouchTimerInfo touch_drv_hook_timer(uint8_t type);
// Expires timer `type` now (armed or not).
void touch_drv_hook_timer_expire(uint8_t type);
// Expires every armed timer whose deadline the clock has reached.
void touch_drv_hook_timers_poll();

// Texts sent with 277, formatted with their argument.
std::vector<std::string> touch_drv_hook_ztrc_lines();
void touch_drv_hook_ztrc_clear();
// Lines kept (at most 10,000: the oldest go first).
size_t touch_drv_hook_ztrc_count();

// The driver's files (308-311).
void touch_drv_hook_file_put(const std::string& name, const std::vector<uint8_t>& bytes);
bool touch_drv_hook_file_get(const std::string& name, std::vector<uint8_t>* bytes);

// ---- "/dev/spi" ----

// Closes and powers off every instance, drops the transfer log and queued
// callbacks.
void spi_drv_hook_reset();

struct SpiInstanceInfo {
    bool open;
    bool powered;
    bool island_resource;  // set up by 263, dropped by 264
    uint32_t island_freq_hz;
    uint32_t opens, closes, power_ons, power_offs;
};
SpiInstanceInfo spi_drv_hook_instance(uint8_t instance);

// One full-duplex call as the driver saw it.
struct SpiXferRecord {
    uint8_t instance;  // 0 when the handle was not valid
    spi_config_t cfg;  // zero when the pointer was NULL
    uint32_t num_descriptors;
    uint32_t len;             // bytes clocked, all segments
    bool has_rx;              // every segment had a receive area
    bool async;               // a callback function was given
    std::vector<uint8_t> tx;  // bytes sent (empty when refused)
    std::vector<uint8_t> rx;  // bytes received (empty when refused or no rx)
    int32_t status;           // the answer
};
std::vector<SpiXferRecord> spi_drv_hook_transfers();
void spi_drv_hook_clear_transfers();
// Number of transfers that reached the bus (were not refused).
size_t spi_drv_hook_bus_transfers();

// Queues a completion for the callback wait (262).
void spi_drv_hook_post_callback(callback_fn func, uint32_t status, void* ctxt);
// Blocks until at least `n` threads are blocked in the callback wait.
void spi_drv_hook_await_callback_waiters(int n);
int spi_drv_hook_callback_waiters();
