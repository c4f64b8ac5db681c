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

// How one person draws: the slant, turn, proportions, size and pace they
// keep from one drawing to the next.
struct Hand {
    double slant = 0.0;     // x per y
    double rotation = 0.0;  // radians
    double aspect = 0.0;    // relative change of width against height
    double size = 400.0;    // panel units
    double points = 60.0;   // points the feed delivers for the whole shape
    double jitter = 1.5;    // panel units
};
// How far one drawing strays from the hand's habits.
struct Spread {
    double slant = 0.10;
    double rotation = 0.06;
    double aspect = 0.15;
    double scale = 1.33;  // size and pace, either way by up to this factor
};
// A person picked at random: habits within the spread of the synthetic
// drawings, so that habit and stray together stay within it.
Hand PersonHand(stroke_gen::Rng& rng);
Drawing DrawBy(int shape, stroke_gen::Rng& rng, const Hand& hand, const Spread& spread = Spread{});

// The training list of the samples: (-2, -2) after each stroke and (-1, -1)
// after each sample.
std::vector<int> TrainingList(const std::vector<Drawing>& samples);

// One drawing as the detector takes it: at most 199 points, closed, in a
// buffer of 400 values; the size goes to *size.
std::vector<int16_t> DetectionList(const Drawing& d, int* size);

}  // namespace stroke_user
