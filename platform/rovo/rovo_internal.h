// Shared inside the Rovo stand-in only.
#pragma once

#include "rovo/rovo_hooks.h"

namespace rovo_internal {

// True when the armed failure of `point` fires for this call; *status then
// holds the status to answer.
bool fail_check(RovoFailPoint point, int* status);

}  // namespace rovo_internal
