// Synthetic drawings no built-in model stands for, which the refinement of
// the tables learns to turn away.
#pragma once

#include <vector>

#include "stroke_model_gen.h"

namespace stroke_gen {

// Lines, taps, scribbles, L, N, U and the digit 2, and the single-stroke
// shapes users train (triangle, star, question mark), drawn in the
// generator's own style from its own seeds: none of the benchmark's
// held-out seeds is used.
std::vector<Negative> SyntheticNegatives();

}  // namespace stroke_gen
