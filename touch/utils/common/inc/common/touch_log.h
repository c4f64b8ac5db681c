// Text log of the library: the platform log sink with level, file and line.
#pragma once

#include "dak.h"

#define TOUCH_LOG_LOW 1
#define TOUCH_LOG_MED 2
#define TOUCH_LOG_ERR 3
#define TOUCH_LOG_FATAL 4

#define TOUCH_LOG(level, ...) dak_log((level), __FILE__, __LINE__, __VA_ARGS__)

// A file whose messages share one prefix defines TOUCH_LOG_TAG (a string
// literal such as "[DRV] : ") before its first TLOG; the texts keep it.
#define TLOG(level, fmt, ...) \
    dak_log((level), __FILE__, __LINE__, TOUCH_LOG_TAG fmt __VA_OPT__(, ) __VA_ARGS__)
