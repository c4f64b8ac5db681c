// Register-model pieces the simulated controllers share (see zrk_sim_chip.h).
#include "controller/zrk_sim_chip.h"

#include <algorithm>

// The one library header the simulator shares with the driver.
#include "zrkguard/zrk_guard_values.h"

namespace sim {

namespace {
constexpr uint16_t kUnlockWords[ZRK_ACS_UNLOCK_WORDS] = {
    ZRK_ACS_UNLOCK_WORD0, ZRK_ACS_UNLOCK_WORD1, ZRK_ACS_UNLOCK_WORD2, ZRK_ACS_UNLOCK_WORD3};
}  // namespace

// port.size must not be 0: analog addresses are reduced modulo the size of the file.
ZrkSimChip::ZrkSimChip(const AnalogPort& port, const Defaults& defaults)
    : product_id_(defaults.product_id),
      dco_busy_polls_(defaults.dco_busy_polls),
      rxcal_busy_polls_(defaults.rxcal_busy_polls),
      port_(port),
      analog_(port.size, 0),
      analog_written_(port.size, false) {}

void ZrkSimChip::raise_status(SimController& c, uint16_t bits) {
    // The guard spans the peek, the poke and the line update, so no other holder of the
    // controller's lock can change the status in between.
    SimController::Guard g(c);
    c.poke(kRegStatus, static_cast<uint16_t>(c.peek(kRegStatus) | bits));
    update_line(c);
}

void ZrkSimChip::set_line_stuck(SimController& c, bool stuck) {
    line_stuck_ = stuck;
    update_line(c);
}

uint32_t ZrkSimChip::id_reads() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return id_reads_;
}

void ZrkSimChip::on_reset_asserted(SimController& c) {
    // A stuck line stays asserted even through a reset.
    if (c.irq_asserted() && !line_stuck_) c.release_irq();
}

void ZrkSimChip::on_transaction_end(SimController& c, bool read, uint16_t, uint16_t) {
    if (!read) update_line(c);
}

uint16_t ZrkSimChip::product_id_read_locked() {
    const uint32_t warm = id_warmup_;
    // Counted before the test: with a warm-up of 2, reads 1 and 2 answer 0 and read 3 gives the
    // ID.
    ++id_reads_;
    if (warm == kForever || id_reads_ <= warm) return 0;
    return product_id_;
}

void ZrkSimChip::drive_line(SimController& c, uint16_t status, uint16_t gate) {
    const bool want = line_stuck_ || (status & gate) != 0;
    if (want == c.irq_asserted()) return;
    if (want)
        c.assert_irq();
    else
        c.release_irq();
}

uint16_t ZrkSimChip::analog_peek(uint16_t addr) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return analog_locked(addr);
}
void ZrkSimChip::analog_poke(uint16_t addr, uint16_t value) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // Does not mark the word as written, and a poke at the broadcast address reaches no receiver.
    analog_[addr % analog_.size()] = value;
}
bool ZrkSimChip::unlocked() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return unlocked_;
}
uint32_t ZrkSimChip::unlock_count() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return unlock_count_;
}
uint32_t ZrkSimChip::soft_reset_count() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return soft_resets_;
}
uint32_t ZrkSimChip::refusals() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return refusals_;
}
std::string ZrkSimChip::last_refusal() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return last_refusal_;
}

void ZrkSimChip::feed_unlock_locked(uint16_t value) {
    if (value == kUnlockWords[unlock_progress_]) {
        if (++unlock_progress_ == ZRK_ACS_UNLOCK_WORDS) {
            unlocked_ = true;
            ++unlock_count_;
            // Starting over lets a further full sequence count again; unlocked_ itself holds until
            // reset_chip_locked().
            unlock_progress_ = 0;
        }
    } else {
        // A wrong word that equals the first one already begins a new attempt, so the sequence can
        // follow a broken one directly.
        unlock_progress_ = value == kUnlockWords[0] ? 1 : 0;
    }
}

void ZrkSimChip::analog_address_locked(SimController& c, uint16_t value) {
    // Only a read acts at once: 0x8012 copies analog word 0x0012 to read_reg. For a write,
    // analog_write_locked() takes the address from addr_reg later.
    if (value & kAnalogReadFlag)
        c.poke(port_.read_reg, analog_locked(static_cast<uint16_t>(value & ~kAnalogReadFlag)));
}

void ZrkSimChip::analog_write_locked(SimController& c, uint16_t value) {
    // The address must be in addr_reg before the data arrives. It does not advance, so a second
    // data word overwrites the first.
    const size_t a = (c.peek(port_.addr_reg) & ~kAnalogReadFlag) % analog_.size();
    analog_[a] = value;
    analog_written_[a] = true;
    if (a == port_.broadcast)
        for (unsigned i = 0; i < port_.receivers; ++i) {
            analog_[port_.rx_base(i) % analog_.size()] = value;
            analog_written_[port_.rx_base(i) % analog_.size()] = true;
        }
}

// The unlock, refusal and soft-reset totals survive; clearing id_reads_ restarts the ID warm-up.
void ZrkSimChip::reset_chip_locked(bool soft) {
    std::fill(analog_.begin(), analog_.end(), uint16_t{0});
    std::fill(analog_written_.begin(), analog_written_.end(), false);
    unlock_progress_ = 0;
    unlocked_ = false;
    id_reads_ = 0;
    if (soft) ++soft_resets_;
}

void ZrkSimChip::refuse_locked(const char* why) {
    ++refusals_;
    last_refusal_ = why;
}

bool ZrkSimChip::still_busy(uint32_t* left) {
    // With 2 polls left, two calls answer true and the third false; kForever is not counted down.
    if (*left == 0) return false;
    if (*left != kForever) --*left;
    return true;
}

uint64_t frames_due(uint64_t now, uint64_t start, uint64_t period, uint64_t done,
                    bool single_shot) {
    // Avoids a division by zero and the unsigned wrap of now - start.
    if (period == 0 || now < start) return 0;
    const uint64_t elapsed = (now - start) / period;
    // With start 1000, period 100, now 1350 and done 1, elapsed is 3 and 2 frames are due, or 1
    // for a single shot. A done count ahead of elapsed owes none.
    const uint64_t due = elapsed > done ? elapsed - done : 0;
    return single_shot && due > 1 ? 1 : due;
}

}  // namespace sim
