// Charger-noise categories of a frame, as the environment governor and the
// spatial noise detector grade it.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum vrex_charger_noise_level_type {
    VREX_CHARGER_NOISE_LEVEL_CLEAN = 0,
    VREX_CHARGER_NOISE_LEVEL_LOW = 1,
    VREX_CHARGER_NOISE_LEVEL_MEDIUM = 2,
    VREX_CHARGER_NOISE_LEVEL_HIGH = 3,
    VREX_CHARGER_NOISE_LEVEL_ULTRA = 4
} vrex_charger_noise_level_type;

#ifdef __cplusplus
}
#endif
