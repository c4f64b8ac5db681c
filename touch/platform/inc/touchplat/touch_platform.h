// Platform driver interface: every hardware operation of the controller
// driver besides the SPI bus is one method invocation on the platform's touch
// driver; plus the platform context shared with the SPI transfer, the
// microsecond clock and time formatting.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "common/kyt_circ_buffer.h"
#include "kdv_drivers.h"
#include "osal/mm_osal.h"
#include "rovo.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t eTouchAfeErr;
#define RET_TS_PLATFORM_OK 0
#define RET_TS_PLATFORM_ENOMEM 1
#define RET_TS_PLATFORM_EIO 2
#define RET_TS_PLATFORM_ESTATE 3
#define RET_TS_PLATFORM_EOTHER 4
#define RET_TS_PLATFORM_ENOENT 5

// ---- the board's hardware configuration (wire record, little-endian) ----

typedef struct TouchPinCtrl {
    uint8_t Function;
    uint8_t Direction;
    uint8_t Pull;
    uint8_t DriveStrength;
} TouchPinCtrl;

typedef struct TouchGpioCfg {
    uint32_t GpioNum;
    TouchPinCtrl Active;
    TouchPinCtrl Suspend;
} TouchGpioCfg;

#pragma pack(push, 1)
typedef struct TouchPowerCfg {
    uint8_t id;
    char name[64];
} TouchPowerCfg;
#pragma pack(pop)

typedef struct TouchSpiCfg {
    uint32_t SpiDevice;
    TouchGpioCfg sSpiMosiCfg;
    TouchGpioCfg sSpiMisoCfg;
    TouchGpioCfg sSpiCsCfg;
    TouchGpioCfg sSpiClkCfg;
    uint32_t eClockMode;
    uint32_t eClockPolarity;
    uint32_t eShiftMode;
    uint32_t u32DeassertionTime;
    uint32_t u32MinSlaveFrequencyHz;
    uint32_t u32MaxSlaveFrequencyHz;
    uint32_t eCSPolarity;
    uint32_t eCSMode;
    uint32_t nSlaveNumber;
    uint32_t eCoreMode;
    uint32_t nNumBits;
    uint32_t eTransferMode;
    uint32_t eLoopbackMode;
    uint32_t eInputPacking;
    uint32_t eOutputUnpacking;
    uint32_t slaveTimeoutUs;
} TouchSpiCfg;

typedef struct BitBangCfg {
    uint8_t enable;
    uint8_t value;
} BitBangCfg;

// Per SPI line, in this order.
typedef struct SpiBitBang {
    BitBangCfg SpiMosiBitBang;
    BitBangCfg SpiMisoBitBang;
    BitBangCfg SpiCsBitBang;
    BitBangCfg SpiClkBitBang;
} SpiBitBang;

#define TOUCH_POWER_RAILS 6

typedef struct TouchHwCfg {
    uint32_t VersionMajor;
    uint32_t VersionMinor;
    TouchGpioCfg sIrqCfg;
    TouchGpioCfg sResetCfg;
    uint32_t IrqTrigger;
    TouchSpiCfg sTouchSpiCfg;
    TouchPowerCfg sTouchPowerCfg[TOUCH_POWER_RAILS];
    uint8_t reserved[2];
    uint32_t bUseSpiGpioConfig;
    SpiBitBang sSpiSuspendBitBang;
    TouchGpioCfg sIrq2Cfg;
    uint32_t Irq2Trigger;
} TouchHwCfg;

#define TOUCH_HW_CFG_SIZE 572u
#define TOUCH_SPI_REGION_SIZE 4096u

// ---- the platform context (one per process) ----

typedef struct sTouchDriverCtx {
    void* hSPI;
    spi_config_t spiDeviceInfo;
    MM_HANDLE island_mutex;
    uint8_t bVotedIslandMode;
    uint8_t bIslandUseCase;
    MM_HANDLE spi_mutex;
    uint8_t bSpiOpened;
    uint8_t bSpiPowered;
    uint8_t* pTxCmdMem;
    uint8_t* pRxRspMem;
    uint32_t bIrqInitialized;
    uint32_t nIrqPin;
    uint32_t nIrqTrigger;
    MM_HANDLE mIrqSignalQ;
    MM_HANDLE mIrqSignal[4];
    // The regions behind pTxCmdMem and pRxRspMem, given back at close.
    rovo_mem_region mTxRegion;
    rovo_mem_region mRxRegion;
} sTouchDriverCtx;

// The context while the platform is open, else NULL.
sTouchDriverCtx* touch_get_ctx(void);
// An island vote (enter 1: enter; 0: leave the island, then vote the exit)
// under the island lock, serialised with the open and close that make and
// free the context and that lock. Skipped without a platform context.
void touch_island_vote(uint8_t enter);

// ---- platform open, version, close ----
eTouchAfeErr touch_platform_version(uint32_t* major, uint32_t* minor);
eTouchAfeErr touch_platform_open(uint32_t major, uint32_t minor, TouchHwCfg* cfg, size_t cfg_size);
eTouchAfeErr touch_platform_close(void);
int touch_platform_init_uimg(void);
// The touch driver handle, -1 while closed.
int32_t touch_platform_handle(void);
// The private copy of the configuration while open, else NULL.
const TouchHwCfg* touch_platform_hw_cfg(void);

// ---- driver methods ----
eTouchAfeErr touch_gpio_config(uint32_t gpio_num, TouchPinCtrl pin_ctrl);
eTouchAfeErr touch_gpio_set(uint32_t gpio_num, TouchPinCtrl pin_ctrl, uint8_t state);
eTouchAfeErr touch_gpio_get(uint32_t gpio_num, TouchPinCtrl pin_ctrl, uint8_t* state);

eTouchAfeErr touch_irq_open(uint32_t gpio_num, uint32_t trigger);
eTouchAfeErr touch_irq_open_uimg(uint32_t gpio_num, uint32_t trigger);
eTouchAfeErr touch_irq_close(uint32_t gpio_num);
eTouchAfeErr touch_irq_enable(uint32_t gpio_num);
eTouchAfeErr touch_irq_disable(uint32_t gpio_num);
// Block until the driver reports an event; the driver's answer unchanged.
int32_t touch_irq_wait(void);
eTouchAfeErr touch_irq_stop(void);
int32_t touch_irq2_wait(void);
eTouchAfeErr touch_irq2_stop(void);
int32_t touch_timer_wait(void);

eTouchAfeErr touch_olx_open(uint32_t power_rail, const char* name);
eTouchAfeErr touch_olx_close(uint32_t power_rail);
eTouchAfeErr touch_olx_set(uint32_t power_rail, int32_t power_mode);
eTouchAfeErr touch_olx_open_uimage(void);
eTouchAfeErr touch_vote_uimage_enter(void);
eTouchAfeErr touch_vote_uimage_exit(void);
eTouchAfeErr touch_uimage_exit(void);

eTouchAfeErr touch_timer_open(void);
eTouchAfeErr touch_timer_close(void);
eTouchAfeErr touch_timer_start(uint8_t type);
eTouchAfeErr touch_timer_stop(int32_t type);
eTouchAfeErr touch_set_timeout(uint8_t type, uint32_t timeout_ms, uint8_t timeout_enb_flag);

eTouchAfeErr touch_ztrc_tracer_register(void);
eTouchAfeErr touch_ztrc_tracer_unregister(void);
// True from a successful tracer registration to its unregistration or the
// platform's close. Trace texts are formatted and sent only while it holds;
// a send without a listener reaches no driver.
bool touch_ztrc_listening(void);
eTouchAfeErr touch_ztrc_send_data(const char* pData, uint32_t arg1);

// Accelerometer samples around a touch, for the gesture engine's sensor
// fusion. This platform has no accelerometer: the host side installs a
// producer (none by default). It stores at most `capacity` Q16 samples,
// oldest first, and the frame's touches, and returns the samples stored.
typedef struct touch_accel_touches {
    int32_t numTouches;
    int32_t x[2];
    int32_t y[2];
} touch_accel_touches;
typedef uint32_t (*touch_accel_producer)(void* user, kytSensorInfo* samples, uint32_t capacity,
                                         touch_accel_touches* touches);
void touch_accel_set_producer(touch_accel_producer fn, void* user);
// Runs the producer; 0 samples and no touch without one.
uint32_t touch_accel_produce(kytSensorInfo* samples, uint32_t capacity,
                             touch_accel_touches* touches);

eTouchAfeErr touch_get_time(uint32_t* tick);
eTouchAfeErr touch_get_timediff(uint32_t* diff, uint32_t start, uint32_t end, int32_t unit_type);

eTouchAfeErr touch_file_open(const char* name, uint32_t create, uint32_t* file_size,
                             int32_t* file_des);
eTouchAfeErr touch_file_read(void* buf, uint32_t buf_len, int32_t offset, int32_t whence,
                             int32_t file_des);
eTouchAfeErr touch_file_write(const void* buf, uint32_t buf_len, int32_t offset, int32_t whence,
                              int32_t file_des);
eTouchAfeErr touch_file_close(int32_t file_des);

// ---- local operations ----
eTouchAfeErr touch_vote_uimage_usecase(uint8_t mode);
uint64_t touch_get_timetick(void);
uint64_t touch_get_timediff_us(uint64_t start, uint64_t end);
uint64_t touch_get_time_since_init_us(void);
eTouchAfeErr touch_convert_epoch_time(char* time_string, size_t string_size, size_t* written,
                                      int64_t epoch_time);
// A region of `size` bytes from the physical pool; NULL on failure.
void* touch_alloc_rovo_mem(size_t size, rovo_mem_region* region);

// ---- SPI (the controller's bus instance) ----
eTouchAfeErr touch_spi_open(TouchSpiCfg* spi_config);
eTouchAfeErr touch_spi_close(TouchSpiCfg* spi_config);
eTouchAfeErr touch_spi_suspend(void);
// One synchronous full-duplex transfer of tx_buf_len + rx_buf_len bytes; the
// first rx_buf_len received bytes are copied to rx_buf. Refused with EIO when
// the total exceeds TOUCH_SPI_REGION_SIZE.
eTouchAfeErr touch_spi_xfer(uint8_t* tx_buf, size_t tx_buf_len, uint8_t* rx_buf, size_t rx_buf_len);

#ifdef __cplusplus
}

#include <stddef.h>
static_assert(sizeof(TouchPinCtrl) == 4, "TouchPinCtrl");
static_assert(sizeof(TouchGpioCfg) == 12, "TouchGpioCfg");
static_assert(sizeof(TouchPowerCfg) == 65, "TouchPowerCfg");
static_assert(sizeof(TouchSpiCfg) == 116, "TouchSpiCfg");
static_assert(offsetof(TouchSpiCfg, eClockMode) == 52, "TouchSpiCfg");
static_assert(offsetof(TouchSpiCfg, slaveTimeoutUs) == 112, "TouchSpiCfg");
static_assert(offsetof(TouchHwCfg, sIrqCfg) == 8, "TouchHwCfg");
static_assert(offsetof(TouchHwCfg, sResetCfg) == 20, "TouchHwCfg");
static_assert(offsetof(TouchHwCfg, IrqTrigger) == 32, "TouchHwCfg");
static_assert(offsetof(TouchHwCfg, sTouchSpiCfg) == 36, "TouchHwCfg");
static_assert(offsetof(TouchHwCfg, sTouchPowerCfg) == 152, "TouchHwCfg");
static_assert(offsetof(TouchHwCfg, bUseSpiGpioConfig) == 544, "TouchHwCfg");
static_assert(offsetof(TouchHwCfg, sSpiSuspendBitBang) == 548, "TouchHwCfg");
static_assert(offsetof(TouchHwCfg, sIrq2Cfg) == 556, "TouchHwCfg");
static_assert(offsetof(TouchHwCfg, Irq2Trigger) == 568, "TouchHwCfg");
static_assert(sizeof(TouchHwCfg) == TOUCH_HW_CFG_SIZE, "TouchHwCfg is a 572-byte record");
#endif
