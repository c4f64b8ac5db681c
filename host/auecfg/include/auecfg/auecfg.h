// The reference configuration of the gesture engine: the engine sub-packet
// (0x43152511, version 2.0) that makes its use cases work on the demo
// phone, built with cfgpkt. The library holds no defaults of its own (an
// entry a packet leaves out reads 0), so this is what an integrator starts
// from and tunes: every value is named and commented in the tuning table at
// the top of auecfg_demo.cpp.
#pragma once

#include <stdint.h>

#include "algocfg/algocfg.h"
#include "cfgpkt/cfgpkt.h"

namespace auecfg {

constexpr uint32_t kSubEngine = 0x43152511u;

// The stroke detector's part of the reference configuration, measured by
// bench/stroke_recognition on held-out drawings with the built-in tables.
namespace stroke {
// Criteria of the built-in symbols, one per model (C, E, M, M, S, Z, V, circle,
// W and the mirrored V, circle and W). A model with more states at their
// minimum median wins over a likelier one only when it passes 11 of its 12
// path centroids within 0.1: practically never, so the likelihood decides,
// which on the estimation writers finds more symbols and confuses fewer than
// the models' own path values. Two states of any model may fall short of
// their minimum median: that finds more symbols and lets fewer letters
// through than one. The generator refines the emissions for these values.
constexpr int32_t kPathThresh[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr float kDistMax = 0.01f;
constexpr int32_t kFlexibility[12] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
// A built-in symbol's scaled length within this share of the model's: 30
// rejects more letters and digits than 40 and loses few symbols.
constexpr int32_t kBuiltInLengthPercent = 30;
// Detector. Any window above 0 runs the shape rule on the winner (the
// other candidate entries stay empty); without the rule (0) most letters
// and digits no model stands for pass as symbols.
constexpr int32_t kLikelihoodWindow = 300;
constexpr int32_t kBestMatchWindow = 3;
constexpr int32_t kFixSetIn = 1;  // built-in symbols take part
}  // namespace stroke

// Criteria of the user symbols, the same for every slot, measured by
// bench/stroke_recognition on people who each train the user shapes from
// three drawings and draw them again later.
namespace user {
// HMM criteria of detection: scaled distance at which a path centroid
// counts as visited, centroids that may stay unvisited, states that may
// fall short of the lowest median the three drawings reached. One state
// short loses a drawing in ten; two lose a few in a hundred and let no
// more other shapes through.
constexpr float kDistMax = 0.1f;
constexpr int32_t kPathThresh = 4;
constexpr int32_t kFlexibility = 2;
constexpr float kMultiDistMax = 0.1f;
constexpr int32_t kMultiPathThresh = 4;
constexpr int32_t kMultiFlexibility = 2;
// Stroke structure in detection.
constexpr int32_t kAngleRange = 45;     // degrees a stroke may turn from its model
constexpr int32_t kMissPercent = 30;    // strokes whose angle may miss
constexpr int32_t kDirectionMiss = 30;  // direction components that may miss
// A single stroke's scaled path length within this share of the trained
// one: 20 finds as many of a person's later drawings as 40 and, where no
// built-in model bars them, lets a sixth fewer other shapes through.
constexpr int32_t kLengthPercent = 20;
constexpr int32_t kMultiLengthPercent = 40;  // kept, not read by detection
// Training: the acceptance test's criteria for the symbols that exist, as
// lenient as detection's for the user symbols. A sample counts as a
// built-in symbol only within 20 % of its length, not detection's 30: at 30
// a question mark is refused for one person in sixty more, and at 20 seven
// in ten built-in symbols offered as new ones are still refused (three in
// four at 30).
constexpr float kTrainingDistMax = 0.1f;
constexpr int32_t kTrainingPathThresh = 4;
constexpr int32_t kTrainingFlexibility = 2;
constexpr int32_t kTrainingBuiltInLengthPercent = 20;
constexpr int32_t kTrainingMissPercent = 30;
constexpr int32_t kTrainingDirectionMiss = 30;
constexpr int32_t kTrainingLengthPercent = 20;
}  // namespace user

// The engine sub-packet for a screen.
cfgpkt::SubPacket ReferenceSubPacket(const algocfg::Screen& screen = algocfg::PhoneScreen());

}  // namespace auecfg
