// Named, scripted scenes for the simulated panel, and their ground truth.
//
// A scene is a script over PanelScene: fingers with amplitudes and widths a
// finger gives on the demo panel (as many millimetres across on a panel
// whose node size the caller gives), moving on keyframed paths in scene time,
// white noise, and (for charger-noise) noise on some sense lines. Every
// script starts with a quiet lead-in, so a baseline settles before the first
// touch, and ends with a quiet tail, so the last lift can be seen. Paths are
// laid out as fractions of the panel, so a script fits any line count.
// Touch-downs and lifts of a script are frames apart, and fingers on the
// panel at the same time stay a few nodes apart, so each one is a separate
// touch to find.
//
// The truth is where each contact is, per frame, in the screen pixels the
// algorithms report: ScreenMap is the one mapping from node coordinates to
// screen pixels (host/truth builds it from the reference configuration).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "controller/panel_scene.h"

namespace sim {

// Node (row = drive line, col = sense line) to screen pixel: the sense axis
// is the screen's x before a swap. A node's centre lands on
// (col + col_offset) * x_per_col, flipped and swapped as configured.
struct ScreenMap {
    double x_per_col = 1;  // screen pixels per sense line
    double y_per_row = 1;  // screen pixels per drive line
    double col_offset = 0.5;
    double row_offset = 0.5;
    double width_px = 0;   // pixels along the sense axis
    double height_px = 0;  // pixels along the drive axis
    bool flip_x = false, flip_y = false, swap_xy = false;

    void to_screen(double row, double col, double* x, double* y) const;
    // One sensor pitch in screen pixels along the reported x and y.
    double pitch_x_px() const { return swap_xy ? y_per_row : x_per_col; }
    double pitch_y_px() const { return swap_xy ? x_per_col : y_per_row; }
};

struct SceneScript {
    std::string name;
    std::string about;              // one line for --help
    uint64_t length_us = 0;         // one play, lead-in and tail included
    double noise = 0;               // white noise, counts
    std::vector<Contact> contacts;  // only fingers are touches: the truth lists them alone
    ChargerNoise charger;
    DisplayNoise display;
};

// A panel's node pitches as multiples of the demo panel's (24 x 14 lines:
// 6 x 4.6 mm). A fingertip keeps its size in millimetres, so on larger
// nodes it covers fewer of them; {1, 1} draws the demo panel's fingertips.
struct NodeScale {
    double row = 1;  // drive-line pitch / the demo panel's
    double col = 1;  // sense-line pitch / the demo panel's
};
// The nodes of a panel of rows x cols lines over the demo panel's screen.
NodeScale demo_screen_nodes(uint16_t rows, uint16_t cols);

// The scene names, in the order --help lists them.
const std::vector<std::string>& scene_names();
// "tap, swipe, ..." for messages.
std::string scene_name_list();
// The script of `name` for a panel of rows x cols with nodes `node`; false
// for an unknown name.
bool make_scene(const std::string& name, uint16_t rows, uint16_t cols, SceneScript* out,
                const NodeScale& node = {});
// Puts the script on the panel: its contacts replace the panel's, with its
// noise and charger noise; `loop` plays it again and again.
void play_scene(const SceneScript& s, PanelScene* panel, bool loop);

// make_scene for the panel's size, then play_scene; false with the reason
// (the names it knows) for an unknown name, the panel and *out untouched.
bool play_named_scene(const std::string& name, PanelScene* panel, bool loop, SceneScript* out,
                      std::string* why, const NodeScale& node = {});

// A contact on the panel. Ids count from 1 in script order; a looping
// scene gives every play's contacts new ids.
struct TruthContact {
    uint32_t id = 0;
    double row = 0, col = 0;  // nodes
    double x = 0, y = 0;      // screen pixels
};
void truth_at(const SceneScript& s, const ScreenMap& m, uint64_t t_us, bool loop,
              std::vector<TruthContact>* out);

// Frame-by-frame truth with touch-down and lift: a contact is "down" in the
// first frame it is on the panel, "move" while it stays, and "up" in the
// first frame it is gone (with its last position).
enum class TruthState { kDown, kMove, kUp };
struct TruthRecord {
    uint32_t frame = 0;
    uint64_t t_us = 0;
    uint32_t id = 0;
    TruthState state = TruthState::kMove;
    double x = 0, y = 0;
};

class TruthLog {
  public:
    // The records of one frame, given the contacts on the panel in it.
    void frame(uint32_t frame, uint64_t t_us, const std::vector<TruthContact>& now,
               std::vector<TruthRecord>* out);

  private:
    std::vector<TruthContact> prev_;
};

// CSV: a header line, then one line per record
// ("frame,t_us,id,state,x,y", state down/move/up, x and y with 2 decimals).
std::string truth_csv_header();
std::string truth_csv_line(const TruthRecord& r);

}  // namespace sim
