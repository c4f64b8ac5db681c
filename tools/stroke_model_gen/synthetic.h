// Synthetic drawings the refinement of the tables judges besides the real
// ones, from the generator's own seeds: none of the benchmark's held-out
// seeds is used.
#pragma once

#include <vector>

#include "stroke_model_gen.h"

namespace stroke_gen {

// Each built-in symbol drawn in the generator's own style; lines, taps,
// scribbles, L, N, U and the digit 2; and the single-stroke shapes users
// train (triangle, star, question mark).
std::vector<SyntheticDrawing> SyntheticDrawings();

}  // namespace stroke_gen
