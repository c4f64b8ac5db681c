// The simulated touch controller behind the SPI, GPIO and interrupt stand-ins:
// a register file spoken to with the controller's SPI register protocol, the
// interrupt line (active low), the reset pin and the power rails.
//
// The core knows no product. A model (register map, product ID, frame
// buffers, microcontroller) plugs in through SimModel and sees every register
// access; it may peek, poke and drive the interrupt line from its hooks.
//
// Protocol, per chip-select transaction: two little-endian 16-bit header words,
// word 0 = address << 1 | R (R = 1 read, 0 write; 15 address bits reach the
// chip), word 1 = count of data words. A write carries the data words next; a
// read answers its data words from received offset 4. Consecutive words go to
// consecutive registers. In CRC mode a write carries a CRC word after the data
// (a bad one drops the write) and a read reply carries one after its data;
// the CRC is CRC-16 0x1021, init 0xFFFF, over header, count and data words.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <mutex>
#include <vector>

namespace sim {

constexpr uint32_t kRegisterCount = 0x8000;  // 15 address bits
constexpr uint16_t kAddressMask = 0x7FFF;

class SimController;

// Per-model behaviour. Hooks run with the controller lock held (recursive), so
// they may call any SimController method.
class SimModel {
  public:
    virtual ~SimModel() = default;
    // A register read; answers the value to send (default: the stored one).
    virtual uint16_t on_read(SimController& c, uint16_t addr, uint16_t stored);
    // True when a read of some register in [addr, addr + n) must go through
    // on_read; false lets the bus answer the run from the register file in
    // one copy. A model that overrides on_read says which registers it
    // answers itself (default: all of them).
    virtual bool reads_hooked(uint16_t addr, size_t n);
    // A register write; true stores `value` in the register file.
    virtual bool on_write(SimController& c, uint16_t addr, uint16_t value);
    // After each decoded transaction.
    virtual void on_transaction_end(SimController& c, bool read, uint16_t addr, uint16_t count);
    // The reset pin was driven low (held in reset) / released.
    virtual void on_reset_asserted(SimController& c);
    virtual void on_reset_released(SimController& c);
    // A rail changed its mode.
    virtual void on_rail(SimController& c, uint32_t rail, int32_t mode);
    // A CRC-mode write arrived with a bad CRC (the write was dropped).
    virtual void on_crc_error(SimController& c, uint16_t addr, uint16_t count);
};

// One decoded transaction, as the access log keeps it.
struct SimAccess {
    bool read = false;
    uint16_t addr = 0;            // register address (15 bits)
    uint16_t count = 0;           // count word as received
    std::vector<uint16_t> words;  // data written, or data answered
    size_t bytes = 0;             // bytes clocked in the transaction
    bool crc_ok = true;           // CRC-mode write: CRC matched
    bool ignored = false;         // too short for a header, or chip in reset
};

uint16_t sim_crc16_word(uint16_t crc, uint16_t word);

class SimController {
  public:
    // The controller lock, held for a scope (recursive).
    //
    // Lock order in every simulated model: this lock first, then the model's
    // own locks (the Kord's before the chip's and the scan engine's, then a
    // frame source's), then a scene's.
    // Hooks already run under it. Anything else that calls a hook, or changes
    // registers and model state as one step (a frame landing in a buffer, a
    // report, a fault), takes this Guard first; a model's lock is never held
    // while this one is taken.
    class Guard;

    // The one controller of the process (never destroyed).
    static SimController& instance();

    // Back to power-on defaults: registers 0, no model, line released, reset
    // pin high, no rails, CRC off, empty log. Keeps the interrupt listener.
    void reset_state();

    void set_model(std::shared_ptr<SimModel> model);
    std::shared_ptr<SimModel> model();

    // ---- bus side (the SPI stand-in) ----
    // One chip-select transaction of `len` bytes: `tx` is what the host sends,
    // `rx` (may be NULL) receives what the chip answers.
    void transfer(const uint8_t* tx, uint8_t* rx, size_t len);

    // ---- register file ----
    uint16_t peek(uint16_t addr);
    void poke(uint16_t addr, uint16_t value);
    void peek_block(uint16_t addr, uint16_t* out, size_t n);
    void poke_block(uint16_t addr, const uint16_t* in, size_t n);
    void set_crc_mode(bool on);
    bool crc_mode();

    // ---- access log ----
    std::vector<SimAccess> access_log();
    void clear_access_log();
    size_t transaction_count();

    // ---- interrupt line (active low) ----
    void assert_irq();
    void release_irq();
    bool irq_asserted();
    // Pin level as the host reads it: 0 asserted, 1 released.
    uint8_t irq_level();
    // Called on every assertion (true) and release (false), in order, once
    // the controller lock is released (so the woken driver never blocks on
    // it), before the call that made the edge returns. Set by the
    // touch-driver stand-in.
    using IrqListener = void (*)(bool asserted);
    void set_irq_listener(IrqListener fn);
    IrqListener irq_listener();

    // ---- reset pin (low holds the chip in reset) ----
    void set_reset_pin(bool level);
    bool reset_pin();
    bool in_reset();
    // Number of times the pin went low.
    uint32_t reset_count();

    // ---- power rails ----
    void set_rail(uint32_t rail, int32_t mode);
    // -1 when the rail was never set.
    int32_t rail_mode(uint32_t rail);

  private:
    SimController();
    void decode_locked(const uint8_t* tx, uint8_t* rx, size_t len);
    SimAccess& log_slot_locked();
    void edge_locked(bool asserted);
    void deliver_edges();

    std::recursive_mutex mu_;
    unsigned depth_ = 0;  // nesting of mu_ by its owner
    std::vector<uint16_t> regs_;
    std::shared_ptr<SimModel> model_;
    // The access log: a ring of the last kMaxLog transactions whose slots
    // (and their word buffers) are reused.
    std::vector<SimAccess> log_;
    size_t log_head_ = 0;  // oldest entry once the ring is full
    size_t transactions_ = 0;
    bool crc_ = false;
    bool irq_ = false;
    IrqListener irq_listener_ = nullptr;
    // Edges not yet handed to the listener, oldest first.
    static constexpr size_t kMaxEdges = 256;
    bool edges_[kMaxEdges] = {};
    size_t edge_first_ = 0, edge_count_ = 0;
    uint64_t edges_made_ = 0, edges_made_at_lock_ = 0;
    // Serialises delivery, so edges reach the listener in the order made.
    std::mutex deliver_mu_;
    bool reset_pin_ = true;
    uint32_t reset_count_ = 0;
    std::vector<std::pair<uint32_t, int32_t>> rails_;
};

// The outermost release hands the pending interrupt edges to the listener,
// outside the lock.
class SimController::Guard {
  public:
    explicit Guard(SimController& c) : c_(c) {
        c_.mu_.lock();
        if (c_.depth_++ == 0) c_.edges_made_at_lock_ = c_.edges_made_;
    }
    // Only a holder that made edges delivers (and waits for them to be
    // delivered); others leave them to it.
    ~Guard() {
        const bool deliver =
            --c_.depth_ == 0 && c_.edges_made_ != c_.edges_made_at_lock_ && c_.edge_count_ > 0;
        c_.mu_.unlock();
        if (deliver) c_.deliver_edges();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    SimController& c_;
};

}  // namespace sim
