// What the blob code uses of the engine core: its result values, the shared
// sensor geometry, the blob configuration block and the blob event records.
#pragma once

#include "aue/aue_api.h"
#include "aue/aue_config.h"
#include "aue/aue_events.h"
#include "aue/aue_internal.h"
