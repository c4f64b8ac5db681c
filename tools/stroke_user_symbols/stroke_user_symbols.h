// Drawings of shapes that no built-in symbol stands for, one or more strokes
// each, and the point lists training and detection take.
#pragma once

#include <stdint.h>

#include <vector>

#include "stroke_model_gen.h"

namespace stroke_user {

using Drawing = std::vector<stroke_gen::Stroke>;

enum Shape { kTriangle, kStar, kQuestionMark, kCross, kShapes };
const char* ShapeName(int shape);

// One drawing of `shape` in panel coordinates, y down, varied as `style`
// says; the cross has two strokes, the others one.
Drawing Draw(int shape, stroke_gen::Rng& rng, const stroke_gen::Style& style);

// The training list of the samples: (-2, -2) after each stroke and (-1, -1)
// after each sample.
std::vector<int> TrainingList(const std::vector<Drawing>& samples);

// One drawing as the detector takes it: at most 199 points, closed, in a
// buffer of 400 values; the size goes to *size.
std::vector<int16_t> DetectionList(const Drawing& d, int* size);

}  // namespace stroke_user
