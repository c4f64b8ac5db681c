// Guard words of the controllers and of their Kord firmware: register unlock
// sequences, the mailbox initialisation marker, RAM-access values and the
// parameter-block markers. The driver writes them and the simulated
// controllers check them, so both sides take them from this one header.
// Plain constants only: the simulator includes this file and nothing else
// of the library.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Four-word access unlock sequence, same words on every model; only the
// register that takes them differs (ZRK20S 0x603F, ZRK20H 0x6036,
// ZRK21S 0x6049).
#define ZRK_ACS_UNLOCK_WORD0 ((uint16_t)0x5A3C)
#define ZRK_ACS_UNLOCK_WORD1 ((uint16_t)0xC3A5)
#define ZRK_ACS_UNLOCK_WORD2 ((uint16_t)0x0FF0)
#define ZRK_ACS_UNLOCK_WORD3 ((uint16_t)0x9669)
#define ZRK_ACS_UNLOCK_WORDS 4

#define ZRK20S_ACS_UNLOCK_ADDR ((uint16_t)0x603F)
#define ZRK20H_ACS_UNLOCK_ADDR ((uint16_t)0x6036)
#define ZRK21S_ACS_UNLOCK_ADDR ((uint16_t)0x6049)

// Kord mailbox initialisation marker: the firmware looks for it before it
// reads its parameter block. One word for all models; the mailbox address
// differs (ZRK20S 0x0B2E, ZRK20H 0x0A01, ZRK21S 0x0BB2).
#define ZRK_KORD_MAILBOX_INIT_MARKER ((uint16_t)0x1D1E)
#define ZRK20S_KORD_MAILBOX_ADDR ((uint16_t)0x0B2E)
#define ZRK20H_KORD_MAILBOX_ADDR ((uint16_t)0x0A01)
#define ZRK21S_KORD_MAILBOX_ADDR ((uint16_t)0x0BB2)

// ZRK20H Kord RAM access control (0x6039): one value opens the parameter
// memory (0x0A00..0x0BFF), another the baseline memory (0x0000..), 0 closes.
#define ZRK20H_KORD_RAM_ACCESS_ADDR ((uint16_t)0x6039)
#define ZRK20H_KORD_RAM_ACCESS_PARAM ((uint16_t)0xA55A)
#define ZRK20H_KORD_RAM_ACCESS_BASELINE ((uint16_t)0xB44B)
#define ZRK20H_KORD_RAM_ACCESS_CLOSED ((uint16_t)0x0000)

// ZRK20H parameter block start (0x0A00) and end (0x0BFF) markers.
#define ZRK20H_KORD_PARAM_START_ADDR ((uint16_t)0x0A00)
#define ZRK20H_KORD_PARAM_END_ADDR ((uint16_t)0x0BFF)
#define ZRK20H_KORD_PARAM_START_MARKER ((uint16_t)0x5354)
#define ZRK20H_KORD_PARAM_END_MARKER ((uint16_t)0x454E)

// ZRK21S Kord RAM access control (0x6052): unblocks the instruction RAM.
#define ZRK21S_KORD_RAM_ACCESS_ADDR ((uint16_t)0x6052)
#define ZRK21S_KORD_RAM_ACCESS_VALUE ((uint16_t)0xC0DE)

// ZRK21S Kord logging-unpause word (0x0DD5).
#define ZRK21S_KORD_LOG_UNPAUSE_ADDR ((uint16_t)0x0DD5)
#define ZRK21S_KORD_LOG_UNPAUSE_WORD ((uint16_t)0x600D)

#ifdef __cplusplus
}
#endif
