// The scan engine the simulated multi-drive controllers (ZRK20S, ZRK21S)
// share on top of ZrkSimChip: the scene and its wiring, the engine mode and
// frame counts, the frame period from 0x600B, the sense lines of the two
// YCFG words, the ping-pong write of a frame into buffer A or B, the
// oscillator that sets the mutual scan frequency (the scene's charger noise
// follows it) and noise sensing: a step that drives no line hears only what
// each column picks up undriven. The register addresses that differ come in
// a ScanRegs table.
#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>
#include <utility>
#include <mutex>
#include <vector>

#include "controller/panel_scene.h"
#include "controller/sim_controller.h"
#include "controller/zrk_polarity_frames.h"
#include "controller/zrk_sim_chip.h"

namespace sim {

class ZrkMultidriveScan : public ZrkSimChip {
  public:
    enum class Mode { kStopped, kFreeRun, kSingleShot };

    // The image of the last frame written (empty before the first).
    PanelImage last_image();
    // Scene time of frame n: n periods (8,333 us while 0x600B is 0).
    uint64_t frame_time_us(uint32_t frame, SimController& c = SimController::instance());
    Mode mode();
    uint32_t frames();  // frames written since attach
    uint64_t period_ticks(SimController& c = SimController::instance());
    // Completes the frames whose period has elapsed on the Rovo clock.
    uint32_t poll(SimController& c = SimController::instance());
    // The mutual scan frequency the oscillator word gives (kHz; 0 before one
    // is set). A stored scene takes it as its frequency source.
    double mutual_scan_khz() const;
    // Count at divider n: nmin + (nmax - nmin) x n / 511 (the chip reports
    // half of it). nmin above nmax models a broken oscillator.
    void set_dco_limits(uint16_t nmin, uint16_t nmax);

  protected:
    struct ScanRegs {
        uint16_t ycfg0;     // sense lines 0..10 (bits 0-10)
        uint16_t ycfg1;     // sense lines 11..21
        uint16_t buffer_a;  // frame buffer A address
        uint16_t buffer_b;  // frame buffer B address
    };

    ZrkMultidriveScan(const AnalogPort& port, const Defaults& defaults, const ScanRegs& regs);

    // Completes up to n frames now; poll() hands its due frames here.
    virtual uint32_t run_frames(SimController& c, uint32_t n) = 0;
    // With emu_ held: whether the engine waits and poll() owes nothing.
    virtual bool held_locked() const { return false; }
    // With emu_ held: whether a frame in progress goes on at the next poll()
    // (before any new frame), and its going on; answers the frames completed.
    virtual bool resumes_locked() const { return false; }
    virtual uint32_t resume_frame(SimController&) { return 0; }

    // The scene and the wiring, taken together (either may be null).
    void store_scene(std::shared_ptr<PanelScene> scene, const ZrkPolarityWiring& wiring);
    void scene_snapshot(std::shared_ptr<PanelScene>* scene, ZrkPolarityWiring* wiring);
    // The sense lines enabled in the two YCFG words, and their count.
    std::vector<uint8_t> sense_lines(SimController& c);
    uint32_t sense_count(SimController& c);
    // Writes `words` into the buffer not written last and flips last_buf_a;
    // answers whether that was buffer B (the caller raises its ready bit).
    bool write_buffer(SimController& c, const std::vector<uint16_t>& words);
    // The ready bit of buffer B or A.
    static uint16_t ready_bit(bool to_b);
    // Whether [addr, addr + n) (wrapping past 0x7FFF) holds r.
    static bool covers(uint16_t addr, size_t n, uint16_t r);
    // Counts a refusal for `why` (takes mu_).
    void refuse(const char* why);
    // Every register back to 0 and the status to its reset bit.
    static void clear_registers(SimController& c);
    // Half the oscillator count at the divider in bits 3-11 of `word`.
    uint16_t dco_half_count(uint16_t word) const;
    // The mutual oscillator word as written (0 after a reset).
    void set_mutual_word(uint16_t word);
    // The drive lines enabled in the two XCFG words at `xcfg0`/`xcfg1` (15
    // lines per word), one bit per line: a line left out is not driven.
    static uint32_t drive_enables(SimController& c, uint16_t xcfg0, uint16_t xcfg1);
    // Whether step s of the polarity RAM `ram` drives any line.
    static std::vector<bool> driven_steps(const ZrkPolarityFrames& enc,
                                          const std::vector<uint16_t>& ram, unsigned steps);
    // Row `step` of the background scans of `im` for each sense line: what
    // its column picks up without drive.
    static void noise_row(const PanelImage& im, unsigned step, const std::vector<uint8_t>& sense,
                          const ZrkPolarityWiring& wiring, uint16_t* out);

    // With mu_ held: a read of the gain / calibration register holding
    // `stored`; once the receiver calibration's busy bit clears, its results
    // result_base + i land at 0x6080 + i. Answers the word read.
    uint16_t rxcal_poll_locked(SimController& c, uint16_t addr, uint16_t stored,
                               uint16_t result_base);
    // With mu_ held: a receiver calibration start, refused (busy forever)
    // when `missing` names a set-up step.
    void rxcal_start_locked(const char* missing);
    // The frame loop of step() over write(frame), after_last() once a single
    // shot is done.
    template <class Write, class AfterLast>
    uint32_t step_frames(uint32_t n, Write&& write, AfterLast&& after_last) {
        return step_scan_frames(emu_, mode_, frames_, frames_since_start_, n,
                                std::forward<Write>(write), std::forward<AfterLast>(after_last));
    }

    const ScanRegs regs_;

    // Engine state; never held around a controller call.
    std::mutex emu_;
    Mode mode_ = Mode::kStopped;
    uint64_t start_ticks_ = 0;
    uint64_t frames_since_start_ = 0;
    uint32_t frames_ = 0;
    PanelImage last_;

    // Receiver calibration state, under mu_.
    uint32_t rxcal_busy_left_ = 0;
    bool rxcal_done_ = false;

  private:
    // The oscillator curve and the mutual word, shared with the scene's
    // frequency source (which may outlive the model).
    struct Oscillator {
        std::atomic<uint16_t> nmin{10000};
        std::atomic<uint16_t> nmax{30000};
        std::atomic<uint16_t> mutual{0};
        double khz() const;
    };
    std::shared_ptr<Oscillator> osc_ = std::make_shared<Oscillator>();

    std::shared_ptr<PanelScene> scene_;
    ZrkPolarityWiring wiring_;
};

}  // namespace sim
