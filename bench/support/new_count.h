// Calls of operator new in the whole program, for the benchmarks that show a
// path allocates nothing beyond the tracked heap. Linking bench_new_count
// replaces the global operator new with a counting one; under a sanitizer,
// which owns operator new, the count stays 0.
#pragma once

long bench_new_count();
