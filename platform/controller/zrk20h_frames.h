// Frames of the simulated ZRK20H: a panel scene (panel_scene.h) encoded into
// the controller's raw frame layout, and the fault menu of the interrupt
// path.
//
// Raw layout, as the chip sends it: rows of NR values, NR = the sense
// channels enabled in 0x6017/0x6018, each row in physical channel order;
// first the m mutual rows of frame control 0x6010 (the panel's drive rows in
// sensor order, then a dedicated button drive row when the panel has one),
// then the b background rows, then the s self-capacitance rows. Which
// physical sense channel reaches which sensor column, and where the buttons
// sit, is the panel's wiring (Zrk20hWiring), the same facts the driver's
// sensor configuration states. For every wiring the driver's deinterleave
// accepts, decoding an encoded frame gives the scene's image back exactly.
//
// The frames plug into the scan engine (zrk20h_scan.h) as its frame source:
// the engine decides when a frame completes and which buffer (A/B ping-pong,
// last_buf_a, both-full overwrite) it lands in; this class decides what it
// holds. Scene time of frame n is n frame periods (0x600A x 31.25 us;
// 8,333 us while the period register is 0), or what a scene clock set for a
// real-time run says.
#pragma once

#include <stdint.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "controller/panel_scene.h"
#include "controller/zrk20h_scan.h"

namespace sim {

namespace zrk20h {
constexpr uint16_t kRegMcuStatus = 0x6009;
constexpr uint16_t kStatusUnused = 0xFF;
}  // namespace zrk20h

struct Zrk20hWiring {
    // Sensor column of each physical sense channel (0xFF: not a 2D line).
    std::array<uint8_t, 32> rx_to_col;
    uint8_t button_count = 0;
    // Physical sense channel of each button (0xFF: none).
    std::array<uint8_t, 4> button_rx{{0xFF, 0xFF, 0xFF, 0xFF}};
    bool dedicated_tx = false;  // buttons on their own drive row (behind the 2D rows)
    bool self_cap = false;      // buttons measured by self-capacitance only

    Zrk20hWiring() { rx_to_col.fill(0xFF); }
    // Channels first..first+cols-1 carry columns 0..cols-1.
    static Zrk20hWiring straight(unsigned cols, unsigned first = 0);
};

// How the self-capacitance samples answer the DACs: a sense channel's
// sample goes down by weight for every step of its DAC value (coarse DAC
// of analog 0x39 x 16 + the channel's fine DAC), crossing the scene's
// self-capacitance level at the channel's zero.
struct Zrk20hTuningResponse {
    std::vector<int> column_zero;  // per physical sense channel
    int self_weight = 4;
};

class Zrk20hFrames : public Zrk20hScanModel::FrameWriter {
  public:
    // Installs the frames as the scan engine's frame source.
    static std::shared_ptr<Zrk20hFrames> attach(std::shared_ptr<Zrk20hScanModel> scan,
                                                std::shared_ptr<PanelScene> scene,
                                                const Zrk20hWiring& wiring,
                                                SimController& c = SimController::instance());

    Zrk20hFrames(std::shared_ptr<Zrk20hScanModel> scan, std::shared_ptr<PanelScene> scene,
                 const Zrk20hWiring& wiring, SimController& c);

    void set_wiring(const Zrk20hWiring& wiring);
    std::shared_ptr<PanelScene> scene() { return scene_; }

    // Raw frame for an image with the chip's current registers.
    std::vector<uint16_t> encode(const PanelImage& image);
    // The scene time of frame number n.
    uint64_t frame_time_us(uint32_t frame);
    // Scene time from a clock instead of the frame count (nullptr: the
    // count). A panel goes on in real time while the scan is stopped, and
    // the Kord's idle scan sees it go on.
    using SceneClock = std::function<uint64_t(uint32_t frame)>;
    void set_scene_clock(SceneClock clock);
    // The image of the last frame the engine took (empty before the first).
    PanelImage last_image();
    // Self-capacitance rows answer the DACs as `r` says (an empty response:
    // not at all).
    void set_tuning_response(const Zrk20hTuningResponse& r);

    // ---- fault menu ----
    // A spurious edge: the line pulses low and is high again before the
    // driver looks.
    void glitch();
    // The line stays low whatever the status says.
    void set_line_stuck(bool stuck);
    // The next n bus transfers fail (the status read of the next interrupt
    // is the first one).
    void fail_next_transfers(int n);
    // Error bits (0x7180) in the status.
    void raise_error_bits(uint16_t bits);
    // The chip resets while scanning: registers back to defaults, status
    // 0x8000, the scan stopped.
    void reset_mid_scan();
    // Frames stop coming although the chip was told to scan (the scan
    // command register keeps its value); false resumes.
    void set_stalled(bool stalled);
    // The Kord posts a status word (0x6009) with the microcontroller bit.
    void post_kord_word(uint16_t word);

    // ---- FrameWriter ----
    // Renders the scene once per frame, and not at all while the scene,
    // its time and the registers give the frame already made.
    void write_frame(uint32_t frame, uint16_t* out, uint32_t n) override;

  private:
    struct Geometry {
        uint16_t fc = 0, y0 = 0, y1 = 0;  // the registers it comes from
        unsigned m = 0, s = 0, b = 0;
        unsigned nr = 0;
        std::array<uint8_t, 32> channels{};  // enabled physical channels, ascending
        bool same_registers(const Geometry& o) const {
            return fc == o.fc && y0 == o.y0 && y1 == o.y1;
        }
    };
    Geometry geometry();
    // What the DACs take off each enabled channel's self-capacitance sample
    // (empty without a response).
    std::vector<int32_t> dac_terms(const Geometry& g);
    void encode_locked(const PanelImage& im, const Geometry& g, std::vector<uint16_t>* raw) const;

    std::shared_ptr<Zrk20hScanModel> scan_;
    std::shared_ptr<PanelScene> scene_;
    SimController& c_;

    std::mutex mu_;
    Zrk20hWiring wiring_;
    bool have_frame_ = false;  // raw_ and image_ hold frame_
    uint32_t frame_ = 0;
    uint64_t frame_t_us_ = 0;
    uint64_t scene_revision_ = 0;
    Geometry frame_geometry_;
    std::vector<uint16_t> raw_;
    Zrk20hTuningResponse tuning_;
    PanelImage image_;
    bool stalled_ = false;
    SceneClock clock_;
};

}  // namespace sim
