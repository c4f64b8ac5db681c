// Interfaces of the two Kdv drivers the touch library talks to: the touch
// platform driver "TOUCH_DRIVER" and the SPI bus driver "/dev/spi". Method
// numbers, and the records the SPI driver takes by address.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- "TOUCH_DRIVER" ----
#define TOUCH_DRIVER_NAME "TOUCH_DRIVER"

enum {
    TOUCH_M_PLATFORM_GET_VERSION = 257,
    TOUCH_M_PLATFORM_OPEN = 258,
    TOUCH_M_GPIO_CONFIG = 264,
    TOUCH_M_GPIO_SET = 265,
    TOUCH_M_GPIO_GET = 266,
    TOUCH_M_IRQ_OPEN = 267,
    TOUCH_M_IRQ_CLOSE = 268,
    TOUCH_M_IRQ_ENABLE = 269,
    TOUCH_M_IRQ_DISABLE = 270,
    TOUCH_M_IRQ_WAIT = 271,
    TOUCH_M_OLX_OPEN = 272,
    TOUCH_M_OLX_CLOSE = 273,
    TOUCH_M_OLX_SET = 274,
    TOUCH_M_ZTRC_REGISTER = 275,
    TOUCH_M_ZTRC_UNREGISTER = 276,
    TOUCH_M_ZTRC_SEND_DATA = 277,
    TOUCH_M_TIMER_OPEN = 278,
    TOUCH_M_TIMER_CLOSE = 279,
    TOUCH_M_TIMER_START = 280,
    TOUCH_M_TIMER_STOP = 281,
    TOUCH_M_SET_TIMEOUT = 282,
    TOUCH_M_GET_TIME = 283,
    TOUCH_M_GET_TIMEDIFF = 284,
    TOUCH_M_OLX_OPEN_UIMAGE = 286,
    TOUCH_M_VOTE_UIMAGE_ENTER = 287,
    TOUCH_M_VOTE_UIMAGE_EXIT = 288,
    TOUCH_M_IRQ_STOP = 302,
    TOUCH_M_UIMAGE_EXIT = 304,
    TOUCH_M_IRQ2_WAIT = 305,
    TOUCH_M_IRQ2_STOP = 306,
    TOUCH_M_TIMER_WAIT = 307,
    TOUCH_M_FILE_OPEN = 308,
    TOUCH_M_FILE_READ = 309,
    TOUCH_M_FILE_WRITE = 310,
    TOUCH_M_FILE_CLOSE = 311,
};

// Event words answered by the interrupt wait.
#define TOUCH_IRQ_EVENT_CLOSE 1u
#define TOUCH_IRQ_EVENT_STOP 2u
#define TOUCH_IRQ_EVENT_TIMER 4u
#define TOUCH_IRQ_EVENT_IRQ 8u

// Units of the time difference method.
enum { T_TICK = 0, T_USEC = 1, T_MSEC = 2, T_SEC = 3, T_MIN = 4, T_HOUR = 5 };

// Answer of the file open when the file does not exist.
#define TOUCH_DRIVER_ENOENT 5

// ---- "/dev/spi" ----
#define SPI_DRIVER_NAME "/dev/spi"

enum {
    SPI_M_OPEN = 256,
    SPI_M_CLOSE = 257,
    SPI_M_POWER_ON = 258,
    SPI_M_POWER_OFF = 259,
    SPI_M_FULL_DUPLEX = 260,
    SPI_M_GET_TIMESTAMP = 261,
    SPI_M_GET_CALLBACK = 262,
    SPI_M_SETUP_ISLAND_RESOURCE = 263,
    SPI_M_RESET_ISLAND_RESOURCE = 264,
};

typedef uint8_t spi_mode_t;
enum { SPI_MODE_0 = 0, SPI_MODE_1 = 1, SPI_MODE_2 = 2, SPI_MODE_3 = 3 };

typedef uint32_t spi_cs_polarity_t;
#define SPI_CS_ACTIVE_LOW 0u
#define SPI_CS_ACTIVE_HIGH 1u
#define SPI_CS_ACTIVE_INVALID 0x7FFFFFFFu

typedef uint8_t spi_byte_order_t;
enum { SPI_NATIVE = 0, SPI_LITTLE_ENDIAN = 0, SPI_BIG_ENGIAN = 1 };

typedef uint8_t spi_instance_t;
#define SPI_INSTANCE_1 1
#define SPI_INSTANCE_24 24
#define SPI_INSTANCE_MAX 25

typedef uint8_t spi_status_t;
#define SPI_SUCCESS 0
#define SPI_ERROR 1
#define SPI_ERROR_CORE_NOT_OPEN 44

// Bus set-up passed with every transfer; laid out as the driver reads it.
typedef struct spi_config_t {
    spi_mode_t spi_mode;
    uint8_t pad0[3];
    spi_cs_polarity_t spi_cs_polarity;
    spi_byte_order_t endianness;
    uint8_t spi_bits_per_word;
    uint8_t spi_slave_index;
    uint8_t pad1;
    uint32_t clk_freq_hz;
    uint8_t cs_clk_delay_cycles;
    uint8_t inter_word_delay_cycles;
    uint8_t cs_toggle;
    uint8_t loopback_mode;
} spi_config_t;

// One transfer segment (native pointers).
typedef struct spi_descriptor_t {
    void* tx_buf;
    void* rx_buf;
    uint32_t len;
    uint8_t leave_cs_asserted;
} spi_descriptor_t;

typedef void (*callback_fn)(uint32_t status, void* ctxt);

// One completed asynchronous transfer as the driver reports it.
typedef struct spi_kdv_callback {
    callback_fn func;
    uint32_t status;
    void* ctxt;
} spi_kdv_callback;

#ifdef __cplusplus
}

static_assert(sizeof(spi_config_t) == 20, "spi_config_t is a 20-byte record");
static_assert(offsetof(spi_config_t, spi_cs_polarity) == 4, "layout");
static_assert(offsetof(spi_config_t, endianness) == 8, "layout");
static_assert(offsetof(spi_config_t, clk_freq_hz) == 12, "layout");
static_assert(offsetof(spi_config_t, loopback_mode) == 19, "layout");
#endif
