// Synthetic strokes of the twelve built-in symbols, drawn as a person draws
// them, and the estimation of the model tables the system leaves open.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "stroke_detector.h"

namespace stroke_gen {

// A small, portable generator: the same seed gives the same strokes with
// every compiler and library.
class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    uint64_t Next();
    double Uniform(double lo, double hi);
    double Normal();

  private:
    uint64_t s_;
};

// How far a drawing may stray from the clean shape.
struct Style {
    double slant = 0.2;      // largest shear, x per y
    double rotation = 0.10;  // largest rotation, radians
    double aspect = 0.25;    // largest relative change of width against height
    double sizeMin = 180.0;  // panel units of the larger side
    double sizeMax = 650.0;
    int pointsMin = 28;  // points of the stroke as the feed delivers it
    int pointsMax = 90;
    double jitter = 1.5;      // panel units
    double rounding = 0.06;   // largest corner rounding, in unit-square lengths
    double overshoot = 0.06;  // largest run-on past the end
};

using Stroke = std::vector<std::pair<int16_t, int16_t>>;

// One drawing of built-in model m (0..11) in panel coordinates, y down.
Stroke DrawSymbol(int model, Rng& rng, const Style& style);
// The clean shape of model m, `points` points evenly in time, scaled to
// `size` panel units and placed at (x, y).
Stroke Template(int model, int points, int size, int x, int y);
// A drawing of a shape no model stands for: kind 0 a line, 1 a tap,
// 2 a scribble, 3 L, 4 N, 5 U, 6 the digit 2.
Stroke DrawOther(int kind, Rng& rng, const Style& style);
constexpr int kOtherKinds = 7;
const char* OtherName(int kind);

// One real drawing as the touch-to-wake feed delivers it (see
// data/README.md): the character, its writer and, for circles, the sense.
struct Drawn {
    char label = 0;
    int writer = 0;
    int sense = 0;  // +1 counter-clockwise on the screen, -1 clockwise, 0 not given
    Stroke points;
};
// Reads the derived data file; false when it cannot be read or parsed.
bool LoadDrawn(const char* path, std::vector<Drawn>& out);
// Writers kept out of the estimation, to measure recognition on.
bool HeldOutWriter(int writer);
// The built-in model a drawing stands for, -1 for none: C c, E e, M m (by
// where they begin), S s, Z z, V v, O o and W w (by their direction on the
// screen).
int ModelOf(const Drawn& d);
// The drawing mirrored left to right (V, W and circles of the other
// direction; the sense flips).
Drawn Mirrored(const Drawn& d);
// True for a character that may be drawn the other way round as a symbol.
bool Mirrorable(char label);

struct Tables {
    float obs[12][64][4];
    float path[12][12][2];
};

// A synthetic drawing the refinement judges besides the real ones: of
// built-in model `model`, or of none (-1). A user's shape must not be won
// by any built-in model at all: a winner that its own checks reject still
// bars the user slots.
struct SyntheticDrawing {
    Stroke points;
    int model = -1;
    bool userShape = false;
};

// Estimates the open tables from the real drawings of the writers not held
// out, with the mirrored drawings standing for the other direction, then
// refines them on those writers' drawings (their other letters and digits
// standing for no model) and on the `synthetic` ones; needs the scratch
// record.
void Estimate(const std::vector<Drawn>& data, const std::vector<SyntheticDrawing>& synthetic,
              Tables& out);
// How many held-out drawings can pass their own model's shape rule and
// length check at all, and how many the checked-in tables find.
void ReportCeiling(const std::vector<Drawn>& data, FILE* f);
// The checked-in source file for the tables; `trained` drawings per model.
std::string Render(const Tables& t, const int (&trained)[12]);
// The most typical drawing of model m among those it is estimated from:
// the one whose outline, 32 points evenly along its length in the unit
// square, lies nearest to all the others. Geometry only; no table is read.
Stroke Typical(const std::vector<Drawn>& data, int model);
// The same drawing with `points` points evenly in time, `size` panel units
// on its larger side, placed at (x, y).
Stroke Redrawn(const Stroke& s, int points, int size, int x, int y);
// How model m's own checks of the detector judge a single stroke: states
// whose median reaches the model's minimum, path centroids visited, and its
// shape rule.
struct ModelChecks {
    int states = 0;
    int paths = 0;
    bool shape = false;
};
ModelChecks CheckModel(const Stroke& s, int model, float distMax);
// How many drawings each model was estimated from.
void TrainingCounts(const std::vector<Drawn>& data, int (&trained)[12]);

// The reference criteria the tables are measured with: the built-in
// defaults, the length within 30 % of the reference, a likelihood window of
// 1 and one candidate entry, built-in models scored.
struct Reference {
    FixSetPublicCriteriaParams fix;
    CustomSetPublicCriteriaParams custom;
    uint8_t included[STROKE_INCLUDED_FLAGS];
    Reference();
};
// The engine index of one single-stroke drawing through the detector's
// driver; needs the scratch record.
// The detector's input list of one stroke: its points (as many as fit), the
// stroke end and the list end; returns the number of values.
int StrokeList(const Stroke& s, int16_t* list);
int Classify(const Stroke& s, Reference& ref);
// The engine index a built-in model reports.
int EngineIndexOf(int model);

}  // namespace stroke_gen
