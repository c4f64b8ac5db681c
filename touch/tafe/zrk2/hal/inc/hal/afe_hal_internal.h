// State of the AFE hardware abstraction below its public operations: the
// state machine, the SPI receiver thread, the requested / pending / applied
// parameter records, the operating-point table and the error-recovery table.
// Shared by the abstraction's own files, the SPI pass and the tests.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <mutex>

#include "afe/afe_hal.h"
#include "osal/mm_osal.h"
#include "hal/zrk_afe_config.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_chip.h"
#include "hal/zrk_power.h"

extern "C" {

// ---- state and locks ----

typedef struct afe_hal_param {
    // Written under afehal_mutex; the SPI thread also reads it without.
    std::atomic<afe_hal_state> state;
    MM_HANDLE afehal_mutex;
    bool shared_config_init;  // geometry copied from the shared configuration
} afe_hal_param;

extern afe_hal_param g_param;

// The state as a number for logs.
inline unsigned afe_hal_state_u() {
    return static_cast<unsigned>(g_param.state.load());
}

}  // extern "C"

// The SPI thread's pass lock, then the HAL lock: the one order every holder
// of both keeps (both recursive). Lifecycle operations, parameter updates and
// configuration replacement take this pair, so nothing the pass reads is
// rebuilt while a pass runs; the pass takes the pass lock alone and the HAL
// lock inside it.
class AfeHalLocks {
  public:
    AfeHalLocks() : pass_(afe_hal_pass_lock()), hal_(g_param.afehal_mutex) {}
    AfeHalLocks(const AfeHalLocks&) = delete;
    AfeHalLocks& operator=(const AfeHalLocks&) = delete;
    void unlock() {
        hal_.unlock();
        if (pass_.owns_lock()) pass_.unlock();
    }

  private:
    std::unique_lock<AfePassLock> pass_;
    MM_ScopedLock hal_;
};

extern "C" {

// ---- callers inside the driver against close ----
//
// Register access, register dump and firmware download run on host threads
// beside the lifecycle. Each enters the driver through afe_hal_use_begin and
// leaves with afe_hal_use_end; once close has begun, entering is refused, and
// close waits for the callers already inside (at most
// AFE_HAL_CLOSE_DRAIN_MS) before it frees anything.
#define AFE_HAL_CLOSE_DRAIN_MS 2000u
bool afe_hal_use_begin(void);
void afe_hal_use_end(void);
// Refuses new callers and waits for those inside. false when one is still
// inside after the bound: entering is allowed again and nothing was freed.
bool afe_hal_users_drain(uint32_t timeout_ms);
// Lets callers in again (open, or a close that could not finish).
void afe_hal_users_allow(void);

// ---- the SPI receiver thread ----

#define SPI_THREAD_EXIT_SIG 1u
#define SPI_THREAD_START_SIG 2u
#define SPI_THREAD_STOP_SIG 4u
#define SPI_THREAD_MAX_SIGNALS 8u

#define AFE_HAL_SPI_THREAD_NAME "SPI_TOUCH"
#define AFE_HAL_SPI_THREAD_PRIORITY 89
#define AFE_HAL_SPI_THREAD_STACK 12288u
#define AFE_HAL_THREAD_NAME_LEN 20

// One pass of the thread: wait for the controller, handle what it reported.
typedef afe_hal_err (*afe_hal_spi_pass_fn)(void);

typedef struct sSpiReceiverThread {
    char name[AFE_HAL_THREAD_NAME_LEN];
    MM_HANDLE handle;
    uint32_t nPriority;
    MM_ThreadStartFn pfnStart;
    void* pvStartArg;
    uint32_t nStackSize;
    MM_HANDLE signalQ;
    std::atomic<bool> bThreadPaused;
    afe_hal_spi_pass_fn get_spi_data;
    // The lifecycle asked for passes (init, resume) and has not paused them
    // since (suspend, exit, close). Written under afehal_mutex; the thread's
    // own recovery reads it there and yields when it is clear.
    std::atomic<bool> bStarted;
} sSpiReceiverThread;

typedef struct sDataReceiverThread {
    uint8_t nCounter;  // passes, wrapping
    sZrkFrameData data;
    uint8_t nBuf;
    MM_HANDLE mutex;  // guards nCounter
    uint16_t BL_Update;
} sDataReceiverThread;

extern sSpiReceiverThread m_SpiReceiverThread;
extern sDataReceiverThread DataRxThread;

// The frame pass of the SPI thread. Defined with the frame reading; while it
// is not linked in, a started thread idles on its signals.
afe_hal_err afe_hal_get_spi_data(void) __attribute__((weak));

// Replaces the pass the next afe_hal_open hands to the thread (null: back to
// afe_hal_get_spi_data). For tools and tests that drive the thread
// themselves; returns the previous override.
afe_hal_spi_pass_fn afe_hal_set_spi_pass(afe_hal_spi_pass_fn fn);

// Thread body: idles on the signal queue, runs passes between START and the
// pause flag, ends on EXIT. Its pause and exit are logged with the island
// path's prefix, as the one body serves both paths.
int afe_hal_spi_receiver_thread(void* arg);
// 1 when the queue and the thread exist, 0 otherwise.
int afe_hal_create_spi_thread(void);
// Sets EXIT, joins and releases the thread and its queue. 0, or 1 when a step
// failed (the remaining steps are skipped).
int afe_hal_destroy_spi_thread(void);

// ---- callbacks registered by the framework ----

extern afe_hal_cb_interface kyt_hal_cb_int;
extern void* pKyt_CallbackArg;
extern void* pKyt_CallbackArg_uimg;

// ---- capability, operating points, parameters ----

extern afe_hal_hw_cap g_hw_cap;
extern afe_hal_op_pt g_op_pt[AFE_HAL_MAX_OP_PTS];
// Records of g_op_pt that the last build actually filled.
extern uint16_t g_op_pt_built;
// The inspection runner's queue (created and released with the thread).
extern MM_HANDLE test_signalQ;

// Scan modes and AFE modes the parameter update knows.
#define AFE_HAL_SCAN_MODE_IDLE 1u
#define AFE_HAL_SCAN_MODE_ACTIVE 2u
#define AFE_HAL_SCAN_MODE_FREQ_SEARCH 16u
#define AFE_HAL_AFE_MODE_NORMAL 1u
#define AFE_HAL_AFE_MODE_TTW_32 32u
#define AFE_HAL_AFE_MODE_TTW_64 64u
#define AFE_HAL_AFE_MODE_TTW 96u
// debug_mask bit that keeps touch-to-wake in the big image.
#define AFE_HAL_DEBUG_MASK_BIMG_TTW 0x01000000u
#define AFE_HAL_OP_PT_FINGER_THRESHOLD 90u

typedef struct zrk_param_s {
    uint32_t scan_interval;
    uint32_t report_interval;
    uint16_t burst_freq;
    uint16_t op_pt_index;
    uint16_t pulse_num;
    uint32_t tx_voltage;
    uint32_t int_time;
    uint32_t int_gain;
    AfeHalScanMode scan_mode;
    uint16_t sig_range_idx;
    uint16_t finger_threshold;
    uint16_t num_disabled_edge_rx;
    uint16_t afe_mode;
    uint32_t debug_mask;
} zrk_param_s;

// In force, requested, and pending flags (a field is pending when non-zero).
extern zrk_param_s zrk_params;
extern zrk_param_s zrk_params_in;
extern zrk_param_s zrk_params_updated;
extern zrk_param_bscan zrk_param_bscan_in;
extern bool zrk_param_bscan_updated;

// Resets the records to an operating point (global index default_op_pt).
afe_hal_err afe_hal_init_params(uint16_t default_op_pt, AfeHalScanMode default_scan_mode,
                                uint16_t default_afe_mode, uint32_t default_image_mask,
                                bool init_input);
// Applies global operating-point index x to the values in force (and to the
// requested ones with init_input); clear_update drops their pending flags.
afe_hal_err init_operating_point_params(uint16_t x, bool init_input, bool clear_update);
// Operating point and frequency entry of global index x among the first n
// records of table; false when x lies beyond them.
bool afe_hal_op_pt_lookup(const afe_hal_op_pt* table, uint16_t n, uint16_t x, uint16_t* op_pt,
                          uint16_t* freq_entry);
afe_hal_err afe_hal_set_idle_ttw_debug_mask(uint16_t logmask);

// A model or driver-core result as an afe_hal_err that can be ORed: 0 stays
// OK, a transfer status 1..15 is kept, anything else (the models' negative
// codes) becomes EOTHER.
#define AFE_HAL_ERR_MAX_TRANSFER_STATUS 15
afe_hal_err afe_hal_err_from_int(int r);

// ---- error recovery ----

typedef enum e_afe_hal_err_recovery_t {
    AFE_HAL_ERR_SOFT_RECOVERY = 0,
    AFE_HAL_ERR_HARD_RECOVERY = 1,
    AFE_HAL_ERR_NO_RECOVERY = 2,
    AFE_HAL_ERR_MAX_RECOVERY = 3
} e_afe_hal_err_recovery_t;

typedef enum e_afe_hal_err_t {
    AFE_HAL_UNDEFINED_ERR = 0,
    AFE_HAL_RESET_ERR = 1,
    AFE_HAL_WDOG_TIMEOUT_ERR = 2,
    AFE_HAL_IRQ_GLITCH_ERR = 3,
    AFE_HAL_STUCK_LOW_ERR = 4,
    AFE_HAL_INVALID_IRQ_STATUS_ERR = 5,
    AFE_HAL_CRC_RW_ERR = 6,
    AFE_HAL_CHIP_UNINIT_ERR = 7,
    AFE_HAL_IRQ_STATUS_UNREADABLE_ERR = 8,
    AFE_HAL_SUSPEND_SIGNAL = 9,
    AFE_HAL_SPL_SPI_MODE_ERR = 10,
    AFE_HAL_MCU_WDOG_IDLEMODE_TIMEOUT_ERR = 11,
    AFE_HAL_MCU_WDOG_TTWMODE_TIMEOUT_ERR = 12,
    AFE_HAL_ERR_COUNT = 13
} e_afe_hal_err_t;

// Class bits of the sensor configuration's recovery mask.
enum e_afe_err_recovery_masks {
    E_CRC_RW_ERR_RECOVERY_TYPE_MASK = 0x3,
    E_CRC_RW_ERR_RECOVERY_TYPE_SHIFT = 0,
    E_CRC_RW_ERR_RECOVERY_ENABLE_MASK = 0x4,
    E_CRC_RW_ERR_RECOVERY_ENABLE_SHIFT = 2,
    E_WDOG_ERR_RECOVERY_TYPE_MASK = 0x18,
    E_WDOG_ERR_RECOVERY_TYPE_SHIFT = 3,
    E_WDOG_ERR_RECOVERY_ENABLE_MASK = 0x20,
    E_WDOG_ERR_RECOVERY_ENABLE_SHIFT = 5,
    E_INVALID_IRQ_ERR_RECOVERY_TYPE_MASK = 0xC0,
    E_INVALID_IRQ_ERR_RECOVERY_TYPE_SHIFT = 6,
    E_INVALID_IRQ_ERR_RECOVERY_ENABLE_MASK = 0x100,
    E_INVALID_IRQ_ERR_RECOVERY_ENABLE_SHIFT = 8,
    E_WDOG_IDLEMODE_ERR_RECOVERY_TYPE_MASK = 0x600,
    E_WDOG_IDLEMODE_ERR_RECOVERY_TYPE_SHIFT = 9,
    E_WDOG_IDLEMODE_ERR_RECOVERY_ENABLE_MASK = 0x800,
    E_WDOG_IDLEMODE_ERR_RECOVERY_ENABLE_SHIFT = 11,
    E_WDOG_TTWMODE_ERR_RECOVERY_TYPE_MASK = 0x3000,
    E_WDOG_TTWMODE_ERR_RECOVERY_TYPE_SHIFT = 12,
    E_WDOG_TTWMODE_ERR_RECOVERY_ENABLE_MASK = 0x4000,
    E_WDOG_TTWMODE_ERR_RECOVERY_ENABLE_SHIFT = 14
};

typedef afe_hal_err (*afe_err_recovery_fn_t)(void);

#define AFE_HAL_ERR_STRING_LEN 40

typedef struct afe_hal_err_recovery_info_t {
    bool enable;
    uint16_t recovery_type;  // e_afe_hal_err_recovery_t
    afe_err_recovery_fn_t err_fn;
    char err_string[AFE_HAL_ERR_STRING_LEN];
} afe_hal_err_recovery_info_t;

extern afe_hal_err_recovery_info_t g_afe_hal_err_info[AFE_HAL_ERR_COUNT];

// Builds the table from sensor_config.err_config.afe_err_recovery_mask.
void afe_hal_populate_err_struct(void);
// Applies one class of the mask to row `row`.
void afe_hal_configure_err_recovery_fn(uint32_t mask, uint32_t type_mask, uint32_t type_shift,
                                       uint32_t enable_mask, uint32_t enable_shift,
                                       e_afe_hal_err_t row);
afe_hal_err afe_hal_restart_pd(void);
afe_hal_err afe_hal_no_recovery_action(void);
// Row of the table for a negative driver result.
e_afe_hal_err_t afe_hal_err_row(int afe_ret);
// The pass's answer to a negative driver result: looks the error up, masks
// the interrupt and drops to BEFINIT for soft and hard rows, then runs the
// row's action. Always OK.
afe_hal_err afe_hal_err_recovery(int afe_ret);

// The soft action as the SPI thread runs it (HAL lock held, state BEFINIT):
// the start of afe_hal_init, and then, when the error came in touch-to-wake,
// the hand-over to the Kord again, since the framework stopped and waits for
// gestures (standby when the Kord refuses). A later failed attempt keeps
// that wish for the next one; any lifecycle operation drops it.
afe_hal_err afe_hal_restart_after_error(void);
// Records that the error met the controller in touch-to-wake.
void afe_hal_restart_into_ttw(bool ttw);

}  // extern "C"

// The entry guard's refusal of every HAL operation the state does not allow:
// "[TouchAFE] <fn>() failed, State = <state>" logged and a trace record
// written in `traceFile`, both at the caller's file and line. Returns
// AFE_HAL_ESTATE, for the operation to return.
#define AFE_HAL_REFUSE_STATE(fn, traceFile) \
    afe_hal_refuse_state((fn), (traceFile), __FILE__, __LINE__)
afe_hal_err afe_hal_refuse_state(const char* fn, uint8_t traceFile, const char* file, int line);

// One caller inside the driver for the scope (see afe_hal_use_begin).
class AfeHalUse {
  public:
    AfeHalUse() : in_(afe_hal_use_begin()) {}
    ~AfeHalUse() {
        if (in_) afe_hal_use_end();
    }
    AfeHalUse(const AfeHalUse&) = delete;
    AfeHalUse& operator=(const AfeHalUse&) = delete;
    bool entered() const { return in_; }

  private:
    bool in_;
};
