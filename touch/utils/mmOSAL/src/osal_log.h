// Text log of the OS abstraction. The common containers lock and allocate
// through this component, so it does not build on the common log header: it
// writes to the platform log sink itself, with the library's error level and
// the file's tag (TOUCH_LOG_TAG, defined before the first OSAL_TLOG).
#pragma once

#include "dak.h"

#define OSAL_LOG_ERR 3

#define OSAL_TLOG(level, fmt, ...) \
    dak_log((level), __FILE__, __LINE__, TOUCH_LOG_TAG fmt __VA_OPT__(, ) __VA_ARGS__)
