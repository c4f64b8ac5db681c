// Register protocol of the touch controllers over SPI.
//
// A transfer starts with two little-endian 16-bit words: (address << 1) | R
// (R = 1 for a read) and the word count. A write carries the data words next
// (and, in the CRC form, a CRC-16 word after them); a read clocks the header
// and then receives 4 junk bytes followed by the data words (and the
// controller's CRC word in the CRC form). Consecutive words address
// consecutive registers.
//
// All six accesses share one 4,096-byte transfer buffer that the driver core
// owns and binds here; callers serialise every access (command mutex).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZRK_CHIP_XFER_BUF_SIZE 4096u

// Largest counts that keep every access inside the transfer buffer and inside
// the platform's transfer regions. A read clocks its 4 header bytes plus the
// whole reply, so it carries two words fewer than a write.
#define ZRK_CHIP_MAX_WRITE_WORDS 2046u
#define ZRK_CHIP_MAX_WRITE_WORDS_CRC 2045u
#define ZRK_CHIP_MAX_READ_WORDS 2044u
#define ZRK_CHIP_MAX_READ_WORDS_CRC 2043u

// Event bit raised in the bound event word when a read reply fails its CRC.
#ifndef SPI_EVENT_RW_CRC_ERR
#define SPI_EVENT_RW_CRC_ERR 0x40u
#endif

// Result of an access refused before the bus is touched (no buffer bound,
// null data, zero count, count beyond the limits above): the platform's
// RET_TS_PLATFORM_EOTHER. A CRC mismatch on a read gives
// RET_TS_PLATFORM_EIO. A failed transfer gives the platform's own code.
#define ZRK_CHIP_ERR_REFUSED 4
#define ZRK_CHIP_ERR_CRC 2

// Binds the driver core's transfer buffer (ZRK_CHIP_XFER_BUF_SIZE bytes) and
// its event word (`spi_event_code`). Either may be null to unbind; accesses
// without a buffer are refused.
void zrk_chip_access_bind(uint16_t* xfer_buf, uint32_t* spi_event_code);

// Plain forms (ZRK20S, ZRK20H).
int chip_read(uint16_t address, uint16_t* buffer, uint16_t words);
int chip_write(uint16_t address, uint16_t* buffer, uint16_t words);
int chip_write_word(uint16_t address, uint16_t value);

// CRC forms (ZRK21S). A read whose reply fails the check leaves the received
// words in `buffer`, raises SPI_EVENT_RW_CRC_ERR and returns ZRK_CHIP_ERR_CRC.
int chip_read_crc(uint16_t address, uint16_t* buffer, uint16_t words);
int chip_write_crc(uint16_t address, uint16_t* buffer, uint16_t words);
int chip_write_word_crc(uint16_t address, uint16_t value);

// CRC-16 (polynomial 0x1021, initial 0xFFFF, MSB first, no reflection, no
// final XOR) fed one 16-bit word, bit 15 first.
uint16_t _crc_nextword(uint16_t crc, uint16_t word);
// CRC of one frame: header (address << 1) | rd, count `len`, then the data.
uint16_t get_crc(uint16_t address, uint16_t rd, const uint16_t* dataP, uint16_t len);

#ifdef __cplusplus
}
#endif
