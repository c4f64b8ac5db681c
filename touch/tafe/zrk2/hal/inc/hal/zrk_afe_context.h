// The driver context: one per process, reached through pAfeCtx, holding the
// controller's run state, the frame record being filled and the interrupt
// path's register map.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "osal/mm_osal.h"
#include "hal/zrk_chip.h"

#ifdef __cplusplus
extern "C" {
#endif

// Frame kinds (one byte in the frame record).
typedef uint8_t eFrameType;
enum {
    ZRK_MUTUAL = 1,
    ZRK_HYBRID = 2,
    ZRK_NOISE_SENSE = 16,
    ZRK_AFE_TEST = 32,
    ZRK_IDLE = 64,
    ZRK_IDLE_HYBRID = 66,
    ZRK_TTW_IDLE = 128,
    ZRK_TTW_HYBRID = 132,
    ZRK_TTW_ACTIVE = 136
};

// Scan-mode bits.
typedef uint8_t eScanType;
enum {
    ZRK_IDLE_BASELINE = 1,
    ZRK_NORMAL_SCAN = 2,
    ZRK_TTW_BASELINE = 4,
    ZRK_TTW_SCAN = 8,
    ZRK_NOISE_SCAN = 16,
    ZRK_TUNING_SCAN = 32,
    ZRK_TUNING_NOISE_SCAN = 64,
    ZRK_PRD_TEST_SCAN = 128
};

// Pending driver events (spi_event_code).
typedef uint32_t e_zrk_spi_event_type;
#define SPI_EVENT_RESET 0x2u
#define SPI_EVENT_TIMEOUT 0x4u
#define SPI_EVENT_GLITCH_IRQ 0x8u
#define SPI_EVENT_IRQ_STUCK_LOW 0x10u
#define SPI_EVENT_INVALID_IRQ_STATUS 0x20u
#ifndef SPI_EVENT_RW_CRC_ERR
#define SPI_EVENT_RW_CRC_ERR 0x40u
#endif
#define SPI_EVENT_CHIP_UNINIT 0x80u
#define SPI_EVENT_IRQ_STATUS_UNREADABLE 0x100u
#define SPI_EVENT_SUSPEND 0x200u
#define SPI_EVENT_SPL_SPI_MODE_ERR 0x400u
#define SPI_EVENT_MCU_WDOG_IDLEMODE_TIMEOUT 0x800u
#define SPI_EVENT_MCU_WDOG_TTWMODE_TIMEOUT 0x1000u
#define SPI_EVENT_FRAME_IRQ 0x10000u
#define SPI_EVENT_KORD_IRQ 0x20000u
#define SPI_EVENT_INCOMPLETE_FRAME_IRQ 0x40000u

// Result of the interrupt handler and of the event step.
typedef int8_t AFEDriverRetType;
enum {
    AFE_RESET_ERR = -1,
    AFE_WDOG_TIMEOUT_ERR = -2,
    AFE_IRQ_GLITCH_ERR = -3,
    AFE_IRQ_STUCK_LOW_ERR = -4,
    AFE_INVALID_IRQ_STATUS_ERR = -5,
    AFE_CRC_RW_ERR = -6,
    AFE_CHIP_UNINIT_ERR = -7,
    AFE_IRQ_STATUS_UNREADABLE_ERR = -8,
    AFE_SUSPEND_SIGNAL = -9,
    AFE_SPL_SPI_MODE_ERR = -10,
    AFE_MCU_WDOG_IDLEMODE_TIMEOUT_ERR = -11,
    AFE_MCU_WDOG_TTWMODE_TIMEOUT_ERR = -12,
    ACTIVE_FRAMES_AFE_OUTPUT = 0,
    GESTURE_AFE_OUTPUT = 1,
    HB_AFE_OUTPUT = 2,
    AFE_INCOMPLETE_FRAME_OUTPUT = 3
};

typedef struct addr_val {
    u16 address;
    u16 value;
} addr_val;

// Register map of the interrupt path; each model installs its own.
typedef struct irq_param {
    struct {
        u16 buffer_a;
        u16 buffer_b;
        u16 buffer_bl;
        u16 buffer_spcmode;
        u16 buffer_size;  // words
    } data;
    struct {
        u16 address;
        u16 ready_a;
        u16 ready_b;
        u16 last_buf_a;
        u16 lna_saturation;
        u16 threshold_detected;
        u16 mcu;
        u16 reset;
        u16 slfcap_pause;
        u16 crc_err_int;
        u16 clear_all;
        u16 spi_int;
        u16 spc_read_mask;
        u16 error_mask;
    } status;
    struct {
        u16 address;
        u16 stop_scan;
        u16 start_scan;
        u16 stop_scan_delay;
    } command;
    struct {
        u16 address;
        u16 active;
        u16 crc_err_int_en;
    } interrupt;
    struct {
        u16 address;
        u16 abort;
        u16 ttw;
    } mcu_command;
    struct {
        u16 address;
        u16 idle_response;
        u16 ttw_response;
    } mcu_status;
    struct {
        u16 address;
        u16 mcu_on;
    } mcu_control;
    struct {
        addr_val polarity_flag;
        addr_val init_flag;
    } mcu_init;
    struct {
        u16 address;
        u16 sequence[4];
    } acs;
    addr_val stop_scan_workaround;
} irq_param;

#define ZRK_IRQ_PARAM_BYTES 90
static_assert(sizeof(irq_param) == ZRK_IRQ_PARAM_BYTES, "irq_param is 45 words");

typedef struct stroke_points {
    u16 nX;
    u16 nY;
} stroke_points;

#define ZRK_MAX_STROKES 30
#define ZRK_MAX_STROKE_POINTS 300

typedef struct gesture_info {
    u16 nStrokes;
    u16 nStrokeLen[ZRK_MAX_STROKES];
    stroke_points sCoOrdpoints[ZRK_MAX_STROKE_POINTS];
} gesture_info;

// The driver's frame record.
typedef struct sZrkFrameData {
    u32 notify;
    u32 frame_id;
    uint64_t time_us;
    i16* tag_data;
    i16* data;  // same buffer as tag_data
    i16* baseline;
    i16* spcMode;
    i16* memdump;
    mcu_state_info mcuState;
    stroke_points gesture_point;
    gesture_info gestures;
    u8 numRx;
    u8 numTx;
    u8 numBkgndScan;
    u8 numSelfCapTxScan;
    u8 numSelfCapRxScan;
    u8 numIdleSelfRxScan;
    u8 numIdlePartialScan;
    u8 numTTWSelfRxScan;
    u8 numTTWPartialScan;
    eFrameType frame_type;
    eScanType scan_mode;
    u16 scan_interval;
    u16 burst_freq;
    u16 op_pt_index;
    u16 type_of_afe_data;
    u16 bBlUpdate;
    u8 numButton;
    u8 numButtonPrimaryScan;
    u8 numButtonTx;
    u8 bEarlyWakeUp;
    zrk_bscan_tag bscan_tag;
    u16 shared_mem_size;
} sZrkFrameData;

#define ZRK_FEED_BYTES 1204
#define ZRK_COORD_BYTES 1200

// Touch-to-wake data for the gesture engine.
typedef struct AUE_Info {
    u8 TTWmask;
    u16* feedCoOrd;    // ZRK_FEED_BYTES
    u16* CoOrdForAUE;  // ZRK_COORD_BYTES: 300 points of two u16
    u16 StrokeLength[ZRK_MAX_STROKES];
    u16 NoOfStrokes;
    u16 AUEDataType;
    u16 FEED_SIZE;
    u32 TTWerr;
    u32 MCUTTWerr;
    bool sensorFlipX;
    bool sensorFlipY;
    bool coordSwapXY;
    u16 pixelPitchTxUm;
    u16 pixelPitchRxUm;
    u16 sensorPitchTxUm;
    u16 sensorPitchRxUm;
    u16 sensorToPixelSpaceOffsetTxUm;
    u16 sensorToPixelSpaceOffsetRxUm;
    u16 numTxPixel;
    u16 numRxPixel;
} AUE_Info;

typedef struct zrk_logging_params {
    bool bIdleTTWLogging;
    bool bMCUMemoryStateLogging;
    bool bLogTTWGestureInfo;
    bool bHybridFrameAvailabletoLog;
    bool bTTWActiveFrameAvailabletoLog;
    bool bLogGestureperFrame;
    bool bNoFrametoLog;
} zrk_logging_params;

#define ZRK_XFER_BUF_BYTES 4096
#define ZRK_FRAME_SIZE_BYTES 9344
#define ZRK_MCUDATA_SIZE_BYTES 400
#define ZRK_IRQ_TIMEOUT_MS 333
#define ZRK_IRQ_GLITCH_THRESH 50

typedef struct sAfeContext {
    MM_HANDLE mutex_data;     // frame record and its buffers
    MM_HANDLE mutex_command;  // controller access, event word, mode fields
    u16* xfer_buf;
    u32 notify;
    u32 frame_id;
    uint64_t time_us;
    sZrkFrameData frame;
    u16 frame_size;
    u16 mcudata_size;
    bool frequency_scan;
    u16 scan_interval;
    u16 burst_freq;
    u16 op_pt_index;
    u16 int_time;
    u32 image_mask;
    u16 num_of_frames_since_por;
    u16 numRx;
    u16 numTx;
    u16 numBkgndScan;
    u16 numSelfCapTxScan;
    u16 numSelfCapRxScan;
    u16 numPartialCount;
    u16 numIdleSelfCapRxScan;
    u16 numIdlePartialScan;
    u16 numTTWSelfCapRxScan;
    u16 numTTWPartialScan;
    u8 numButton;
    u8 numButtonPrimaryScan;
    u8 numButtonTx;
    u8 numButtonMaxPrimaryScan;
    u16 Kord_idle;
    u16 Kord_TTW;
    u16 Kord_state;
    u16 Kord_active;
    u16 UpdateBaseline;
    u16 Suspend;
    u16 Resume;
    u16 Testing;
    bool is_in_special_spi_mode;
    zrk_logging_params logging_params;
    AUE_Info AUEInfo;
    bool is_in_uimg;
    struct irq_param irq_param;
    bool irq_pause_not_proc;
    u16 irq_glitch_count;
    u16 irq_glitch_thresh;
    u8 timeout_enb_flag;
    u8 set_irq_timer_flag;
    u32 irq_timeout_ms;
    u32 spi_event_code;
    char wrvName[64];
    char wrvSerial[64];
} sAfeContext;

// The SPI thread picks its pass from is_in_uimg without the command lock.
inline bool zrk_ctx_in_uimg(const sAfeContext* c) {
    return __atomic_load_n(&c->is_in_uimg, __ATOMIC_ACQUIRE);
}
inline void zrk_ctx_set_in_uimg(sAfeContext* c, bool v) {
    __atomic_store_n(&c->is_in_uimg, v, __ATOMIC_RELEASE);
}

extern sAfeContext* pAfeCtx;

// Selectors of zrk_set_irq_param.
typedef uint8_t irq_param_id;
enum {
    BUFFER_A_ADDRESS = 0,
    BUFFER_B_ADDRESS = 1,
    BASELINE_BUFFER_ADDRESS = 2,
    RAW_DATA_BUFFER_SIZE = 3,
    FRAME_A_READY = 4,
    FRAME_B_READY = 5,
    MCU_COMMAND_TTW = 6,
    STOP_SCAN_DELAY = 7,
    BUFFER_SPCMODE_ADDRESS = 8
};

// Patches one field of the installed interrupt register map; 0, or -1 for
// an unknown selector. Callers serialise (model operations).
int zrk_set_irq_param(irq_param_id id, u16 value);

// ---- driver core ----
struct operating_class;

// The product ID register, the same on every model.
#define ZRK_PRODUCT_ID_ADDR 0x6000u
#define ZRK_DETECT_ATTEMPTS 20

// Creates or refreshes the context and acquires the platform resources; 0 or -1.
int zrk_open(void);
// Releases what zrk_open acquired; 0, or 1 when there is no context.
int zrk_close(void);
// Powers up, resets, detects and brings up the controller; 0 or -1.
int zrk_init(void);
// Waits for an operation holding mutex_command to finish; 0.
int zrk_deinit(void);
// Index into supported_chips of the first model listing afeid, or -1.
int verify_chip(u16 afeid);
int zrk_get_hw_cap(afe_hal_hw_cap* hw_cap);
// The operating class covering operating point op_pt_idx, or null.
struct operating_class* zrk_find_active_operating_class(size_t op_pt_idx);
// 0 without a context, else frame_size + mcudata_size.
int zrk_get_frame_size(u16* frame_size);
// Copies a class's scan rates and stop time into the selected descriptor.
void zrk_update_scan_param(struct operating_class* op_class);

#ifdef __cplusplus
}
#endif
