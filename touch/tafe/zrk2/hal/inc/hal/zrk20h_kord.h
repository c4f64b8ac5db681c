// ZRK20H Kord microcontroller: firmware start per mode, commands, status
// words, and the hand-overs of the scan between the host and the Kord (idle
// self-capacitance scanning and touch-to-wake). They fill the `mcu` group and
// the idle/touch-to-wake slots of the `scan` group of the ZRK20H descriptor.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "hal/zrk_chip.h"
#include "hal/zrk_kord_fw.h"

#ifdef __cplusplus
extern "C" {
#endif

// Commands written to the Kord command register 0x6008.
#define ZRK20H_KORD_CMD_STOP_IDLE 0x0000u
#define ZRK20H_KORD_CMD_START_IDLE 0x0003u
#define ZRK20H_KORD_CMD_ABORT 0x000Fu
#define ZRK20H_KORD_CMD_DEACTIVATE 0xF00Fu
#define ZRK20H_KORD_CMD_TTW_START 0xFA00u
#define ZRK20H_KORD_CMD_TTW_CONTINUE 0xFA02u

// Status words the Kord leaves in 0x6009.
#define ZRK20H_KORD_STAT_DOUBLE_TAP 0xCAFEu
#define ZRK20H_KORD_STAT_GESTURE 0xFEEDu
#define ZRK20H_KORD_STAT_IDLE_EXIT 0xF1FAu
#define ZRK20H_KORD_STAT_EARLY_WAKE 0xDEEDu

// CPU control 0x603E.
#define ZRK20H_KORD_CPU_RUN 1u
#define ZRK20H_KORD_CPU_STOP 0u

// Image layout: mode flags and version near the end of the 8,192 words.
#define ZRK20H_KORD_IMAGE_KIND_WORD 8189u
#define ZRK20H_KORD_IMAGE_VERSION_WORD 8191u

// Mode flags of the images (bit k of current_supported_firmware = slot k).
#define ZRK20H_KORD_FLAG_ACTIVE 1u
#define ZRK20H_KORD_FLAG_IDLE 2u

// Stop check: reads of CPU control, the pause between them, and what a
// Kord that never stops adds to the result.
#define ZRK20H_KORD_STOP_POLLS 60
#define ZRK20H_KORD_STOP_POLL_US 20000u
#define ZRK20H_KORD_STOP_TIMEOUT_BITS 5
// Pause after the deactivate command and after the abort command.
#define ZRK20H_KORD_DEACTIVATE_WAIT_US 20000u
#define ZRK20H_KORD_ABORT_WAIT_US 1000u

// ---- mcu group ----
int zrk20h_GetCoOrds(void);
int zrk20h_check_kord_deactivated(void);
int zrk20h_mcu_send_command(u16 command, bool unused);
int zrk20h_initialize_mcu(void);
int zrk20h_parse_kordstat(u16* type, u16 word);
int zrk20h_ttw_continue(void);
int zrk20h_update_mcu_param(zrk20x_mcu_params param, u16 value);

// Loads the image of `mode` unless the Kord already holds it; without
// `init` the Kord is deactivated first. `flag` is the image's mode flag.
int zrk20h_check_and_load_firmware(afe_hal_fw_mode mode, bool init, u16 flag);

// ---- scan group hand-overs ----
int zrk20h_active_kord(bool wait_stop);
int zrk20h_idle_selfcap_Kord(i16* baseline);
int zrk20h_ExitTTWKord(void);
int zrk20h_EnterTTWKord(void);

#ifdef __cplusplus
}
#endif
