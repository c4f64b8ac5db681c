// Register protocol of the touch controllers over SPI (see zrk_chip_access.h).
#include "hal/zrk_chip_access.h"

#include <string.h>

#include "common/kyt_debug_trace.h"
#include "common/touch_log.h"
#include "touchplat/touch_platform.h"

namespace {

// Area 17 (driver), file 6: this file's trace records.
constexpr uint8_t kTraceArea = 17;
constexpr uint8_t kTraceFile = 6;
constexpr uint16_t kTraceCrcFail = 0x61;
constexpr uint16_t kTraceRefused = 0x62;

constexpr uint16_t kHeaderBytes = 4;
constexpr uint16_t kCrcBytes = 2;

uint16_t* g_xfer_buf = nullptr;
uint32_t* g_event_code = nullptr;

uint8_t* bytes(uint16_t* p) {
    return reinterpret_cast<uint8_t*>(p);
}

// Words travel little-endian whatever the host order.
void put_word(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t get_word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint16_t header(uint16_t address, uint16_t rd) {
    return static_cast<uint16_t>((address << 1) | rd);
}

// Checks an access before the bus is touched; a refused access is logged
// and never reaches the controller.
bool admit(const char* op, const void* data, uint16_t words, uint16_t max_words) {
    if (g_xfer_buf != nullptr && data != nullptr && words != 0 && words <= max_words) return true;
    if (g_xfer_buf == nullptr)
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s(): refused, no transfer buffer", op);
    else if (data == nullptr)
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s(): refused, no data buffer", op);
    else
        TOUCH_LOG(TOUCH_LOG_ERR, "[HAL] : %s(): %u words refused (1 to %u)", op,
                  static_cast<unsigned>(words), static_cast<unsigned>(max_words));
    KytDebugTrace(kTraceArea, kTraceFile, kTraceRefused);
    return false;
}

// Header, count and data in the transfer buffer; the CRC form appends its word.
int write_frame(uint16_t address, const uint16_t* data, uint16_t words, bool crc) {
    uint8_t* b = bytes(g_xfer_buf);
    put_word(b, header(address, 0));
    put_word(b + 2, words);
    for (uint16_t i = 0; i < words; ++i) put_word(b + kHeaderBytes + 2 * i, data[i]);
    size_t len = kHeaderBytes + 2u * words;
    if (crc) {
        put_word(b + len, get_crc(address, 0, data, words));
        len += kCrcBytes;
    }
    return static_cast<int>(touch_spi_xfer(b, len, nullptr, 0));
}

// One full-duplex read: 4 bytes sent, 4 + 2n (+ 2 with the CRC) received.
int read_frame(uint16_t address, uint16_t words, bool crc) {
    uint8_t* b = bytes(g_xfer_buf);
    put_word(b, header(address, 1));
    put_word(b + 2, words);
    const size_t rx_len = kHeaderBytes + 2u * words + (crc ? kCrcBytes : 0u);
    return static_cast<int>(touch_spi_xfer(b, kHeaderBytes, b, rx_len));
}

void copy_out(uint16_t* buffer, uint16_t words) {
    const uint8_t* b = bytes(g_xfer_buf) + kHeaderBytes;
    for (uint16_t i = 0; i < words; ++i) buffer[i] = get_word(b + 2 * i);
}

}  // namespace

extern "C" {

void zrk_chip_access_bind(uint16_t* xfer_buf, uint32_t* spi_event_code) {
    g_xfer_buf = xfer_buf;
    g_event_code = spi_event_code;
}

// CCITT polynomial 0x1021 folded a byte at a time in closed form (no table),
// high byte first, which equals shifting the word in from bit 15.
uint16_t _crc_nextword(uint16_t crc, uint16_t word) {
    for (int shift = 8; shift >= 0; shift -= 8) {
        uint16_t x = static_cast<uint16_t>(((crc >> 8) ^ (word >> shift)) & 0xFF);
        x = static_cast<uint16_t>(x ^ (x >> 4));
        crc = static_cast<uint16_t>((crc << 8) ^ (x << 12) ^ (x << 5) ^ x);
    }
    return crc;
}

uint16_t get_crc(uint16_t address, uint16_t rd, const uint16_t* dataP, uint16_t len) {
    uint16_t crc = 0xFFFF;
    crc = _crc_nextword(crc, header(address, rd));
    crc = _crc_nextword(crc, len);
    for (uint16_t i = 0; dataP != nullptr && i < len; ++i) crc = _crc_nextword(crc, dataP[i]);
    return crc;
}

int chip_write(uint16_t address, uint16_t* buffer, uint16_t words) {
    if (!admit("chip_write", buffer, words, ZRK_CHIP_MAX_WRITE_WORDS)) return ZRK_CHIP_ERR_REFUSED;
    return write_frame(address, buffer, words, false);
}

int chip_read(uint16_t address, uint16_t* buffer, uint16_t words) {
    if (!admit("chip_read", buffer, words, ZRK_CHIP_MAX_READ_WORDS)) return ZRK_CHIP_ERR_REFUSED;
    const int r = read_frame(address, words, false);
    // A failed transfer leaves the caller's words alone rather than handing
    // back whatever the buffer held.
    if (r == 0) copy_out(buffer, words);
    return r;
}

int chip_write_word(uint16_t address, uint16_t value) {
    if (!admit("chip_write_word", &value, 1, 1)) return ZRK_CHIP_ERR_REFUSED;
    return write_frame(address, &value, 1, false);
}

int chip_write_crc(uint16_t address, uint16_t* buffer, uint16_t words) {
    if (!admit("chip_write_crc", buffer, words, ZRK_CHIP_MAX_WRITE_WORDS_CRC))
        return ZRK_CHIP_ERR_REFUSED;
    return write_frame(address, buffer, words, true);
}

int chip_write_word_crc(uint16_t address, uint16_t value) {
    if (!admit("chip_write_word_crc", &value, 1, 1)) return ZRK_CHIP_ERR_REFUSED;
    return write_frame(address, &value, 1, true);
}

int chip_read_crc(uint16_t address, uint16_t* buffer, uint16_t words) {
    if (!admit("chip_read_crc", buffer, words, ZRK_CHIP_MAX_READ_WORDS_CRC))
        return ZRK_CHIP_ERR_REFUSED;
    // A failed transfer is reported as such: its words are not data.
    const int r = read_frame(address, words, true);
    if (r != 0) return r;
    copy_out(buffer, words);
    const uint16_t expected = get_crc(address, 1, buffer, words);
    const uint16_t received = get_word(bytes(g_xfer_buf) + kHeaderBytes + 2u * words);
    if (expected == received) return 0;
    TOUCH_LOG(TOUCH_LOG_ERR, "[HAL_UIMG] : chip_read_crc(): CRC failed");
    KytDebugTrace(kTraceArea, kTraceFile, kTraceCrcFail);
    if (g_event_code != nullptr) *g_event_code |= SPI_EVENT_RW_CRC_ERR;
    return ZRK_CHIP_ERR_CRC;
}

}  // extern "C"
