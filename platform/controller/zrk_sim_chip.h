// What the simulated ZRK20H and ZRK21S register models share: the analog
// register file behind its address and data registers (with the broadcast
// to every receiver's mutual LNA register), the four-word unlock sequence,
// the soft-reset and refusal counts, and busy bits that clear after a
// number of polls.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controller/sim_controller.h"

namespace sim {

// Makes a chip model of type M the controller's model, powered up at once
// when the controller is out of reset.
template <class M>
std::shared_ptr<M> attach_chip(SimController& c) {
    auto m = std::make_shared<M>();
    SimController::Guard g(c);
    c.set_model(m);
    if (!c.in_reset()) m->on_reset_released(c);
    return m;
}

// The frame loop of a scan engine: up to n frames while scanning runs, each
// written by write(frame); a single shot stops after its frame, and
// after_last() runs once it has been written. Answers the frames written.
// Mode is the engine's own kStopped / kFreeRun / kSingleShot enum.
template <class Mode, class Write, class AfterLast>
uint32_t step_scan_frames(std::mutex& mu, Mode& mode, uint32_t& frames, uint64_t& since_start,
                          uint32_t n, Write&& write, AfterLast&& after_last) {
    uint32_t done = 0;
    while (done < n) {
        uint32_t frame;
        bool last = false;
        {
            std::lock_guard<std::mutex> g(mu);
            if (mode == Mode::kStopped) break;
            frame = frames++;
            ++since_start;
            if (mode == Mode::kSingleShot) {
                mode = Mode::kStopped;
                last = true;
            }
        }
        write(frame);
        ++done;
        if (last) {
            after_last();
            break;
        }
    }
    return done;
}

class ZrkSimChip : public SimModel {
  public:
    static constexpr uint32_t kForever = 0xFFFFFFFFu;

    uint16_t analog_peek(uint16_t addr);
    void analog_poke(uint16_t addr, uint16_t value);
    bool unlocked();          // the full sequence arrived since the last reset
    uint32_t unlock_count();  // complete sequences so far
    uint32_t soft_reset_count();
    // Starts refused for a missing set-up step, and why the last one was
    // (for failure messages; empty when none was).
    uint32_t refusals();
    std::string last_refusal();

    // Sets status bits (0x6001) as the chip would and updates the line.
    void raise_status(SimController& c, uint16_t bits);
    // ---- faults and timing ----
    // The ID answered at 0x6000 (anything but the model's own is a bad ID).
    void set_product_id(uint16_t id) { product_id_ = id; }
    // Polls for which the oscillator / receiver calibration busy bit stays
    // set (kForever: it never clears).
    void set_dco_busy_polls(uint32_t polls) { dco_busy_polls_ = polls; }
    void set_rxcal_busy_polls(uint32_t polls) { rxcal_busy_polls_ = polls; }
    // Keeps the line asserted whatever the status says.
    void set_line_stuck(SimController& c, bool stuck);
    // Reads of 0x6000 that answer 0 after each reset (kForever: never the
    // ID), on the models that warm up; and the reads since the last reset.
    void set_id_warmup(uint32_t reads) { id_warmup_ = reads; }
    uint32_t id_reads();

    // Held in reset the chip drives nothing.
    void on_reset_asserted(SimController& c) override;
    // A write may have changed what the line shows.
    void on_transaction_end(SimController& c, bool read, uint16_t addr, uint16_t count) override;

  protected:
    struct AnalogPort {
        uint16_t addr_reg;   // address; bit 15 latches a read
        uint16_t read_reg;   // where a latched read lands
        size_t size;         // words of the analog file
        uint16_t broadcast;  // writes every receiver's mutual LNA register
        unsigned receivers;
        uint16_t (*rx_base)(unsigned receiver);
    };
    static constexpr uint16_t kAnalogReadFlag = 0x8000;
    static constexpr uint16_t kRegStatus = 0x6001;
    struct Defaults {
        uint16_t product_id;
        uint32_t dco_busy_polls;
        uint32_t rxcal_busy_polls;
    };

    ZrkSimChip(const AnalogPort& port, const Defaults& defaults);
    // Drives the line from the status and the model's interrupt gates.
    virtual void update_line(SimController& c) = 0;

    // The rest run with mu_ held (inside the controller's lock).
    // A word written to the unlock register.
    void feed_unlock_locked(uint16_t value);
    // A word written to the analog address / data register.
    void analog_address_locked(SimController& c, uint16_t value);
    void analog_write_locked(SimController& c, uint16_t value);
    uint16_t analog_locked(uint16_t addr) const { return analog_[addr % analog_.size()]; }
    // Whether the analog word was written since the last reset.
    bool analog_written_locked(uint16_t addr) const {
        return analog_written_[addr % analog_written_.size()];
    }
    // The analog file and the unlock back to power-on; counts one soft reset.
    void reset_chip_locked(bool soft);
    void refuse_locked(const char* why);
    // A read of the product ID: 0 while the chip warms up after a reset.
    uint16_t product_id_read_locked();
    // Asserts the line while a status bit in `gate` is pending (or the line
    // is stuck), releases it otherwise; only edges reach the listener.
    void drive_line(SimController& c, uint16_t status, uint16_t gate);
    // One poll of a busy bit with `left` polls to go: true while still busy.
    static bool still_busy(uint32_t* left);

    // Chip state; taken inside the controller's lock, never held around a
    // controller call from outside a hook.
    std::recursive_mutex mu_;
    bool unlocked_ = false;

    // Fault and timing settings, set from any thread.
    std::atomic<uint16_t> product_id_;
    std::atomic<uint32_t> dco_busy_polls_;
    std::atomic<uint32_t> rxcal_busy_polls_;
    std::atomic<bool> line_stuck_{false};
    std::atomic<uint32_t> id_warmup_{2};

  private:
    AnalogPort port_;
    std::vector<uint16_t> analog_;
    std::vector<bool> analog_written_;
    unsigned unlock_progress_ = 0;
    uint32_t unlock_count_ = 0;
    uint32_t soft_resets_ = 0;
    uint32_t id_reads_ = 0;
    uint32_t refusals_ = 0;
    std::string last_refusal_;
};

// Frames a scan engine owes at `now`: whole periods since `start` not yet
// completed (`done`), one at most for a single shot.
uint64_t frames_due(uint64_t now, uint64_t start, uint64_t period, uint64_t done, bool single_shot);

}  // namespace sim
