// Text log of the library: the platform log sink with level, file and line.
#pragma once

#include "dak.h"

#define TOUCH_LOG_LOW 1
#define TOUCH_LOG_MED 2
#define TOUCH_LOG_ERR 3
#define TOUCH_LOG_FATAL 4

#define TOUCH_LOG(level, ...) dak_log((level), __FILE__, __LINE__, __VA_ARGS__)
