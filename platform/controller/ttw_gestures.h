// Touch-to-wake gestures of a panel scene, for any simulated controller whose
// Kord reports them: which contacts make a double tap and which a drawn
// symbol (its strokes sampled as the Kord's scan would see them), and the
// Kord's gesture feed of a symbol.
//
// Grouping: finger contacts in time order; a contact that stays put for a
// tap's length is a tap, anything longer or moving is a stroke. Two taps
// close in time and place are a double tap. Strokes whose gaps stay under
// the stroke gap make one symbol. Fingers on the panel together make the
// gesture a multi-finger one (the Kord refuses it). A gesture is reported
// once it is settled: `settle_us` after its last lift.
//
// Feed: header 0xF001, then each point as two words (t along the drive
// axis, r along the sense axis) in 1/128 of a node pitch, node centres at
// (n + 0.5) * 128; strokes apart by 0xC001 and the last one ended by 0x8000
// or'ed with its point count (or every stroke ended so, for feeds with many
// stroke ends). The node axes are the chip's lines (a straight wiring).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "controller/panel_scene.h"
#include "controller/panel_scenes.h"

namespace sim {

namespace ttw {
constexpr uint16_t kFeedHeader = 0xF001;
constexpr uint16_t kStrokeSeparator = 0xC001;
constexpr uint16_t kStrokeEnd = 0x8000;  // | point count, up to 0x81FF
constexpr uint16_t kStrokeEndLast = 0x81FF;
constexpr size_t kFeedMaxWords = 602;
constexpr unsigned kUnitsPerPitch = 128;
}  // namespace ttw

struct TtwPoint {
    double row = 0, col = 0;  // nodes
};

struct TtwGesture {
    enum class Kind { kDoubleTap, kSymbol };
    Kind kind = Kind::kSymbol;
    uint64_t start_us = 0;      // first touch-down
    uint64_t end_us = 0;        // last lift
    uint64_t report_us = 0;     // when the Kord reports it
    bool multi_finger = false;  // two fingers on the panel at once
    // kSymbol: each stroke's samples; kDoubleTap: the two tap positions.
    std::vector<std::vector<TtwPoint>> strokes;
};

struct TtwTiming {
    uint64_t sample_us = 16667;       // Kord scan period in touch-to-wake (60 Hz)
    uint64_t tap_max_us = 200000;     // a tap is down at most this long
    double tap_still = 0.5;           // and moves at most this many nodes
    uint64_t tap_gap_us = 400000;     // lift to touch-down of the second tap
    double tap_radius = 1.5;          // the second tap this close to the first (nodes)
    uint64_t stroke_gap_us = 500000;  // lift to next down inside one symbol
    uint64_t settle_us = 100000;      // last lift to the report
};

// The touch-to-wake gestures of `contacts` (only fingers count), in time
// order.
std::vector<TtwGesture> ttw_gestures(const std::vector<Contact>& contacts,
                                     const TtwTiming& timing = {});

// Kord units of a node position on an axis of `lines` lines: the node centre
// at (n + 0.5) * 128, clamped to 0..128 * lines.
uint16_t ttw_units(double node, uint16_t lines);

enum class TtwFeedStyle {
    kSeparated,  // 0xC001 between strokes, the last ended by 0x8000 | points
    kEnded,      // every stroke ended by 0x8000 | points
};

// The feed words of a symbol on a panel of tx x rx lines: at most
// `max_words` (points that do not fit are dropped, the stroke still ends).
std::vector<uint16_t> ttw_feed(const TtwGesture& g, uint16_t tx_lines, uint16_t rx_lines,
                               TtwFeedStyle style = TtwFeedStyle::kSeparated,
                               size_t max_words = ttw::kFeedMaxWords);
// The same from points already in Kord units: stroke k's (t, r) pairs.
std::vector<uint16_t> ttw_feed_units(
    const std::vector<std::vector<std::pair<uint16_t, uint16_t>>>& strokes,
    TtwFeedStyle style = TtwFeedStyle::kSeparated, size_t max_words = ttw::kFeedMaxWords);

// Truth of a symbol: every stroke's points in screen pixels.
struct TtwScreenPoint {
    double x = 0, y = 0;
};
std::vector<std::vector<TtwScreenPoint>> ttw_truth(const TtwGesture& g, const ScreenMap& m);

}  // namespace sim
