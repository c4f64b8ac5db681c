// Display-noise filters. Until the median filters are built the image passes
// unchanged, as with the filter off.
#include "algo/display_filter.h"

void display_filter(int16_t*, uint16_t, uint16_t, const vrex_config_type*) {}
