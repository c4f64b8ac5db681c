// The process-wide run-time record.
#include "algo/vrex_internal.h"

touch_runtime_type touch_runtime;
