// A simulated touch panel: what each sensor node would measure at a given
// time. A baseline per node with a small fixed pattern, Gaussian noise from a
// seeded generator, and contacts (fingers) as 2-D Gaussians with an
// amplitude and a width that move along scripted paths.
//
// Coordinates are in sensor nodes: row r (drive line, 0..rows-1) and column
// c (sense line, 0..cols-1); a contact centred on (2.0, 5.0) peaks on that
// node. The scene knows nothing of any controller: a model encodes the image
// into its own raw layout (see zrk20h_frames.h).
//
// Thread safety: every method takes the scene's lock, so a host tool may
// move contacts while a scan thread renders.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct PathPoint {
    uint64_t t_us = 0;  // scene time of this point
    double row = 0;
    double col = 0;
};

// What lies on the panel. Only fingers are touches; a palm is a wide
// plateau, and a water droplet a small positive centre ringed by negative
// counts that the self-capacitance lines barely see.
enum class ContactKind { kFinger, kPalm, kDroplet };

struct Contact {
    // Keyframes in time order; between two the position moves linearly,
    // before the first and after the last it stays put. A contact is on the
    // panel from its first keyframe to `lift_us` (0: never lifted).
    std::vector<PathPoint> path;
    double amplitude = 800;  // signal at the centre, in counts
    double sigma = 0.6;      // width in nodes (a palm's fall-off, a droplet's ring width)
    // A finger's width across the sense lines when it differs from `sigma`,
    // which is then its width along the drive lines (0: round in nodes).
    double col_sigma = 0;
    uint64_t lift_us = 0;
    ContactKind kind = ContactKind::kFinger;
    double radius = 0;     // palm: flat top; droplet: distance of the ring, nodes
    double ring = 0;       // droplet: depth of the negative ring, counts
    double self_gain = 1;  // share of the signal the self-capacitance lines see
    // The signal at a distance (nodes) from the contact's centre.
    double signal_at(double distance) const;
};

// A display couples a common-mode offset into every drive line that moves
// with its refresh: amplitude x sin(2 pi (t / period + row / rows)).
struct DisplayNoise {
    double amplitude = 0;  // counts
    uint64_t period_us = 0;
};

// Where contact `c` is at time t; false when it is not on the panel.
bool contact_position_at(const Contact& c, uint64_t t_us, double* row, double* col);

// Noise a charger couples into some sense lines. The controller picks it up
// in proportion to how close its scan frequency is to one of the charger's
// bands: sigma x exp(-(f - centre)^2 / (2 width^2)), the strongest band
// winning. Mutual, background and self-capacitance values of those columns
// all see it. It reaches the panel through a touching finger: with
// `through_finger`, none while no finger is on the panel.
struct ChargerBand {
    double centre_khz = 0;
    double width_khz = 1;
};
struct ChargerNoise {
    std::vector<uint16_t> cols;  // sense lines that carry it (outside the panel: ignored)
    double sigma = 0;            // counts at the centre of a band
    std::vector<ChargerBand> bands;
    bool through_finger = true;
    // Noise sigma at scan frequency f (0 for f <= 0: nothing scans).
    double sigma_at(double khz) const;
};

// Flaws of a panel, as inspection finds them: a TX (drive) line or an RX
// (sense) line open, two neighbouring lines shorted, a dead, hot or noisy
// node, a baseline gradient across the columns, a button that reads off.
// They change what the mutual nodes (and buttons) measure; undriven
// (background) scans see only a noisy node, in the scan of its row.
enum class DefectKind {
    kOpenTx,    // row `a` couples nothing
    kShortTx,   // rows a and a + 1 are driven together
    kOpenRx,    // column `a` hears nothing
    kShortRx,   // columns a and a + 1 hear each other
    kDead,      // node (a, b) at a tenth of its value
    kHot,       // node (a, b) at twice its value
    kNoisy,     // node (a, b) with extra noise of sigma `value` counts
    kGradient,  // every node scaled by 1 + value x (c / (cols - 1) - 0.5)
    kButton,    // button `a` off by `value` counts
    // Button `a` with extra noise of sigma `value` counts, undriven too.
    kNoisyButton,
    // Noise every sense line picks up, undriven too, when the scan frequency
    // is near `a` kHz (within 5 %): sigma `value` counts (charger noise that
    // needs no finger; replaces the scene's charger noise).
    kNoisyBand
};
struct PanelDefect {
    DefectKind kind = DefectKind::kOpenTx;
    unsigned a = 0;
    unsigned b = 0;
    double value = 0;
};
// "open-tx:R", "short-tx:R", "open-rx:C", "short-rx:C", "dead:R,C",
// "hot:R,C", "noisy:R,C", "gradient[:FRACTION]" (default 0.3) or
// "button:J[,COUNTS]" (default 200), "noisy-button:J[,SIGMA]" (default 150)
// or "noisy-band:KHZ[,SIGMA]" (default 60); false with the reason otherwise.
bool parse_defect(const std::string& text, PanelDefect* d, std::string* why);
// The names parse_defect takes, for help texts.
const char* defect_names();

// One rendered frame.
struct PanelImage {
    uint16_t rows = 0, cols = 0;
    std::vector<int16_t> mutual;    // rows x cols, row-major
    std::vector<int16_t> self_col;  // cols: self-capacitance of each sense line
    std::vector<int16_t> self_row;  // rows: self-capacitance of each drive line
    std::vector<int16_t> buttons;   // one value per button
    // background_rows x cols, row-major: background (noise) scans of each
    // sense line, each row a measurement of its own.
    std::vector<int16_t> background;
    uint16_t background_rows = 1;
    // background_rows x buttons: what each button's sense line picks up in
    // those scans.
    std::vector<int16_t> button_background;
    int16_t at(unsigned r, unsigned c) const { return mutual[static_cast<size_t>(r) * cols + c]; }
    // Background row r (the last one past the end) at sense line c.
    int16_t background_at(unsigned r, unsigned c) const;
    // The same for button j.
    int16_t button_background_at(unsigned r, unsigned j) const;
};

class PanelScene {
  public:
    PanelScene(uint16_t rows, uint16_t cols, uint32_t seed = 1);

    uint16_t rows() const { return rows_; }
    uint16_t cols() const { return cols_; }

    // Baseline level of every node, and the amplitude of the fixed pattern
    // added to it (a deterministic per-node offset in [-pattern, +pattern]).
    void set_baseline(int16_t level, int16_t pattern);
    // Self-capacitance and background baselines.
    void set_self_baseline(int16_t level);
    void set_background_level(int16_t level);
    // Standard deviation of the noise added to every value (0: none).
    void set_noise(double sigma);
    // +1: a touch raises the counts, -1: it lowers them.
    void set_touch_sign(int sign);
    void reseed(uint32_t seed);

    int add_contact(const Contact& c);
    void clear_contacts();
    size_t contact_count();

    // Contacts move as if scene time ran modulo `period_us` (0: it does not
    // wrap), so a script plays again and again.
    void set_loop(uint64_t period_us);
    // Charger noise, and where the scan frequency (kHz) it depends on comes
    // from. The source is called before each render, outside the scene's
    // lock; it must not block on anything that renders.
    void set_charger_noise(const ChargerNoise& noise);
    void set_scan_frequency_source(std::function<double()> khz);
    void set_display_noise(const DisplayNoise& noise);

    // Panel defects, on top of everything else the scene renders.
    void add_defect(const PanelDefect& d);
    void clear_defects();

    // Buttons: a baseline and a press signal each.
    void set_button_count(unsigned n);
    void set_button_baseline(int16_t level);
    void press_button(unsigned b, double signal);  // 0 releases

    // Position of contact i at time t; false when it is not on the panel.
    bool contact_position(size_t i, uint64_t t_us, double* row, double* col);

    // The strongest contact signal any node sees at time t (0: untouched),
    // as a magnitude whatever the touch sign.
    double peak_signal(uint64_t t_us);

    // The noise-free value of one node at time t (baseline, pattern, signal).
    double ideal(unsigned r, unsigned c, uint64_t t_us);

    // Renders one frame at time t, drawing fresh noise.
    PanelImage render(uint64_t t_us);
    // The same into `im`, reusing its buffers, with `background_rows` rows
    // of background scans (at least one); answers the scene's revision the
    // image belongs to.
    uint64_t render_into(uint64_t t_us, PanelImage* im, uint16_t background_rows = 1);
    // True when an image rendered at `then` (at `revision`) is exactly what
    // rendering at `now` would give: the scene has not changed since, draws
    // no noise, and no contact moves, arrives or lifts between the two times.
    bool same_image(uint64_t revision, uint64_t then, uint64_t now);

  private:
    bool position_locked(const Contact& c, uint64_t t, double* row, double* col) const;
    double signal_locked(double r, double c, uint64_t t, bool self = false) const;
    double display_locked(unsigned r, uint64_t t) const;
    int16_t pattern_locked(unsigned r, unsigned c) const;
    void apply_defects_locked(PanelImage* im);
    // The next n standard normal values of the noise generator, unscaled,
    // into normals_ (zeros when the scene draws no noise).
    void draw_normals_locked(size_t n);
    double charger_gauss_locked(double sigma);
    uint64_t scene_time_locked(uint64_t t) const;
    static int16_t clamp16(double v);

    std::mutex mu_;
    uint64_t revision_ = 0;  // bumped by every change of the scene
    uint16_t rows_, cols_;
    int16_t level_ = 2000, pattern_ = 20;
    int16_t self_level_ = 1500, background_ = 0;
    int16_t button_level_ = 1000;
    double noise_ = 0;
    int sign_ = 1;
    std::vector<Contact> contacts_;
    std::vector<double> buttons_;
    uint64_t rng_state_ = 0;
    bool have_spare_ = false;
    double spare_ = 0;
    uint64_t loop_us_ = 0;
    ChargerNoise charger_;
    DisplayNoise display_;
    std::vector<PanelDefect> defects_;
    std::shared_ptr<const std::function<double()>> scan_khz_;
    uint64_t charger_rng_ = 0;  // its own draws: other noise stays as seeded
    // Render scratch, kept so that a render reuses it: the contacts on the
    // panel with their positions, each node's mutual and self-capacitance
    // signal (rows x cols, row-major), the frame's unscaled noise draws in
    // the order the values take them, and which sense lines carry charger
    // noise.
    struct Placed {
        const Contact* contact;
        double row, col;
        double reach2;     // squared distance beyond which its signal is below 1e-22 counts
        double reach;      // its root, or INFINITY
        bool oval;         // col_sigma applies: sense-line distances are scaled
        double col_scale;  // sigma / col_sigma
        double bell_den;   // 2 sigma^2, as signal_at forms it
    };
    std::vector<Placed> placed_;
    std::vector<double> signal_;
    std::vector<double> self_signal_;
    std::vector<double> normals_;
    // A contact's footprint: the nodes within its reach (row-major index)
    // and its signal at each, for the scene revision, position and panel it
    // was made for.
    struct Footprint {
        uint64_t revision = ~uint64_t{0};
        double row = 0, col = 0;
        size_t nodes = 0;
        size_t count = 0;
        std::vector<uint32_t> at;
        std::vector<double> v;
    };
    void footprint_locked(const Placed& p, Footprint* f);
    std::vector<Footprint> footprints_;  // by contact, in contacts_ order
    // A finger's distances along each axis (sense-line ones scaled) at the
    // nodes of its footprint.
    std::vector<double> reach_dr_, reach_dc_;
    std::vector<uint8_t> charged_;
    // pattern_locked of every node, for the pattern amplitude it was made for.
    std::vector<int16_t> pattern_cache_;
    int16_t pattern_cached_for_ = 0;
};

}  // namespace sim
