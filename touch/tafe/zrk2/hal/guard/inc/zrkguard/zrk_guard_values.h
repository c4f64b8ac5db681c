// Guard words of the controllers and of their Kord firmware: register unlock
// sequences, the mailbox initialisation marker, RAM-access values and the
// parameter-block markers. The driver writes them and the simulated
// controllers check them, so both sides take them from this one header.
// Plain constants only: the simulator includes this file and nothing else
// of the library.
#pragma once

#include <stdint.h>

// Four-word access unlock sequence, same words on every model; only the
// register that takes them differs (ZRK20S 0x603F, ZRK20H 0x6036,
// ZRK21S 0x6049).
inline constexpr uint16_t ZRK_ACS_UNLOCK_WORD0 = 0x5A3C;
inline constexpr uint16_t ZRK_ACS_UNLOCK_WORD1 = 0xC3A5;
inline constexpr uint16_t ZRK_ACS_UNLOCK_WORD2 = 0x0FF0;
inline constexpr uint16_t ZRK_ACS_UNLOCK_WORD3 = 0x9669;
inline constexpr unsigned ZRK_ACS_UNLOCK_WORDS = 4;

inline constexpr uint16_t ZRK20S_ACS_UNLOCK_ADDR = 0x603F;
inline constexpr uint16_t ZRK20H_ACS_UNLOCK_ADDR = 0x6036;
inline constexpr uint16_t ZRK21S_ACS_UNLOCK_ADDR = 0x6049;

// Kord mailbox initialisation marker: the firmware looks for it before it
// reads its parameter block. One word for all models; the mailbox address
// differs (ZRK20S 0x0B2E, ZRK20H 0x0A01, ZRK21S 0x0BB2).
inline constexpr uint16_t ZRK_KORD_MAILBOX_INIT_MARKER = 0x1D1E;
inline constexpr uint16_t ZRK20S_KORD_MAILBOX_ADDR = 0x0B2E;
inline constexpr uint16_t ZRK20H_KORD_MAILBOX_ADDR = 0x0A01;
inline constexpr uint16_t ZRK21S_KORD_MAILBOX_ADDR = 0x0BB2;

// ZRK20H Kord RAM access control (0x6039): one value opens the parameter
// memory (0x0A00..0x0BFF), another the baseline memory (0x0000..), 0 closes.
inline constexpr uint16_t ZRK20H_KORD_RAM_ACCESS_ADDR = 0x6039;
inline constexpr uint16_t ZRK20H_KORD_RAM_ACCESS_PARAM = 0xA55A;
inline constexpr uint16_t ZRK20H_KORD_RAM_ACCESS_BASELINE = 0xB44B;
inline constexpr uint16_t ZRK20H_KORD_RAM_ACCESS_CLOSED = 0x0000;

// ZRK20H parameter block start (0x0A00) and end (0x0BFF) markers.
inline constexpr uint16_t ZRK20H_KORD_PARAM_START_ADDR = 0x0A00;
inline constexpr uint16_t ZRK20H_KORD_PARAM_END_ADDR = 0x0BFF;
inline constexpr uint16_t ZRK20H_KORD_PARAM_START_MARKER = 0x5354;
inline constexpr uint16_t ZRK20H_KORD_PARAM_END_MARKER = 0x454E;

// ZRK21S Kord RAM access control (0x6052): unblocks the instruction RAM.
inline constexpr uint16_t ZRK21S_KORD_RAM_ACCESS_ADDR = 0x6052;
inline constexpr uint16_t ZRK21S_KORD_RAM_ACCESS_VALUE = 0xC0DE;

// ZRK21S Kord logging-unpause word (0x0DD5).
inline constexpr uint16_t ZRK21S_KORD_LOG_UNPAUSE_ADDR = 0x0DD5;
inline constexpr uint16_t ZRK21S_KORD_LOG_UNPAUSE_WORD = 0x600D;
