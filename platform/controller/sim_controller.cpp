// Model-agnostic core of the simulated controller: register protocol decode,
// interrupt line, reset pin, rails.
#include "controller/sim_controller.h"

#include <string.h>

#include <algorithm>

#include "rovo/rovo_ring.h"

namespace sim {

// By default a read returns the stored register, so a model overrides this only for registers
// whose value it computes.
uint16_t SimModel::on_read(SimController&, uint16_t, uint16_t stored) {
    return stored;
}
// True sends each word of a read through on_read. A model that answers false for a run gets the
// plain memory copy in decode_locked, and on_read is not called for that run.
bool SimModel::reads_hooked(uint16_t, size_t) {
    return true;
}
// True lets the caller store the word; false leaves the register as it was.
bool SimModel::on_write(SimController&, uint16_t, uint16_t) {
    return true;
}
void SimModel::on_transaction_end(SimController&, bool, uint16_t, uint16_t) {}
void SimModel::on_reset_asserted(SimController&) {}
void SimModel::on_reset_released(SimController&) {}
void SimModel::on_rail(SimController&, uint32_t, int32_t) {}
void SimModel::on_crc_error(SimController&, uint16_t, uint16_t) {}

// Bitwise CRC-16, polynomial 0x1021, most significant bit first, with no final inversion. The
// caller passes the running value, so words chain. Feeding a word equal to the running CRC gives
// 0: input and top bit agree at each of the 16 steps, so only shifts happen.
uint16_t sim_crc16_word(uint16_t crc, uint16_t word) {
    for (int bit = 15; bit >= 0; --bit) {
        const bool in = ((word >> bit) & 1u) != 0;
        const bool top = (crc & 0x8000u) != 0;
        crc = static_cast<uint16_t>(crc << 1);
        if (in != top) crc ^= 0x1021u;
    }
    return crc;
}

namespace {

constexpr size_t kMaxLog = 4096;
// Data words of the longest read of a frame from the largest ZRK20H panel
// (31 x 32 nodes and what follows them: 1,058 words), rounded up.
constexpr size_t kSlotWords = 1088;

// Words travel low byte first: bytes 0x34, 0x12 read as 0x1234.
uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// Allocated once and never deleted, so threads and static destructors still running at exit can
// use it.
SimController& SimController::instance() {
    static SimController* c = new SimController;
    return *c;
}

SimController::SimController() : regs_(kRegisterCount, 0) {
    // Slots are handed out by reference while a transaction decodes.
    log_.reserve(kMaxLog);
}

// Drops the model without calling its hooks and raises the reset pin directly. The interrupt
// listener stays installed, and it gets a release edge only if the line was asserted.
void SimController::reset_state() {
    Guard g(*this);
    std::fill(regs_.begin(), regs_.end(), 0);
    model_.reset();
    log_.clear();
    log_head_ = 0;
    transactions_ = 0;
    crc_ = false;
    if (irq_) {
        irq_ = false;
        edge_locked(false);
    }
    reset_pin_ = true;
    reset_count_ = 0;
    rails_.clear();
}

void SimController::set_model(std::shared_ptr<SimModel> model) {
    Guard g(*this);
    model_ = std::move(model);
}

std::shared_ptr<SimModel> SimController::model() {
    Guard g(*this);
    return model_;
}

void SimController::transfer(const uint8_t* tx, uint8_t* rx, size_t len) {
    Guard g(*this);
    decode_locked(tx, rx, len);
}

// The reference points into log_, whose storage is reserved up front, so adding slots does not
// move it. A later transaction can still reuse the slot.
SimAccess& SimController::log_slot_locked() {
    const bool fresh = log_.size() < kMaxLog;
    SimAccess& a = rovo_ring::next_slot(log_, log_head_, kMaxLog);
    // A new slot takes room for a whole frame at once, so the slots do not
    // grow again each time a longer transaction comes round to them.
    if (fresh) a.words.reserve(kSlotWords);
    a.words.clear();  // keeps its buffer
    return a;
}

void SimController::decode_locked(const uint8_t* tx, uint8_t* rx, size_t len) {
    // What the chip drives back while it is not answering data.
    if (rx) memset(rx, 0, len);
    // Counts ignored transactions as well.
    ++transactions_;
    SimAccess& a = log_slot_locked();
    a.read = false;
    a.addr = a.count = 0;
    a.bytes = len;
    a.crc_ok = true;
    a.ignored = false;
    // The header is two words, so fewer than 4 bytes cannot be decoded. Returning here also skips
    // on_transaction_end: the model hears nothing of transfers made while reset is held low.
    if (!tx || len < 4 || !reset_pin_) {
        a.ignored = true;
        return;
    }
    const uint16_t w0 = get16(tx);
    a.count = get16(tx + 2);
    a.read = (w0 & 1u) != 0;
    // Bit 0 of the first word is the read flag and the address sits above it: 0x0021 is a read
    // whose shifted address is 0x10.
    a.addr = static_cast<uint16_t>((w0 >> 1) & kAddressMask);
    SimModel* m = model_.get();
    const bool read = a.read;
    const uint16_t addr = a.addr, count = a.count;

    if (read) {
        // Data words fill what is clocked after the header; in CRC mode the
        // CRC follows the last data word.
        const size_t room = (len - 4) / 2;
        const size_t n = count < room ? count : room;
        a.words.resize(n);
        if (m && m->reads_hooked(addr, n)) {
            for (size_t i = 0; i < n; ++i) {
                const uint16_t r = static_cast<uint16_t>((addr + i) & kAddressMask);
                a.words[i] = m->on_read(*this, r, regs_[r]);
            }
        } else {
            // Plain registers: the run in at most two copies (it may wrap).
            const size_t first = n < kRegisterCount - addr ? n : kRegisterCount - addr;
            if (first > 0) memcpy(a.words.data(), regs_.data() + addr, first * 2);
            if (n > first) memcpy(a.words.data() + first, regs_.data(), (n - first) * 2);
        }
        if (rx)
            for (size_t i = 0; i < n; ++i) put16(rx + 4 + 2 * i, a.words[i]);
        // The CRC goes out only if all requested words fitted and one more word was clocked. With
        // count 3, len 12 gives room 4 and puts the CRC at bytes 10 and 11; len 10 gives room 3
        // and no CRC. It covers both header words as well as the data.
        if (crc_ && n == count && room > n && rx) {
            uint16_t crc = sim_crc16_word(sim_crc16_word(0xFFFF, w0), count);
            for (uint16_t v : a.words) crc = sim_crc16_word(crc, v);
            put16(rx + 4 + 2 * n, crc);
        }
    } else {
        const size_t avail = (len - 4) / 2;
        const size_t n = count < avail ? count : avail;
        a.words.resize(n);
        for (size_t i = 0; i < n; ++i) a.words[i] = get16(tx + 4 + 2 * i);
        if (crc_) {
            uint16_t crc = sim_crc16_word(sim_crc16_word(0xFFFF, w0), count);
            for (uint16_t w : a.words) crc = sim_crc16_word(crc, w);
            // A missing CRC word counts as a mismatch. With count 4 and len 12, avail and n are
            // both 4, so nothing is left to hold the CRC.
            a.crc_ok = avail > n && get16(tx + 4 + 2 * n) == crc;
        }
        // In CRC mode a write is all or nothing: the check is complete before the first register
        // changes.
        if (a.crc_ok) {
            // `a` may be reused by a transaction a hook makes: work on the
            // transmit bytes, not on the log entry.
            for (size_t i = 0; i < n; ++i) {
                const uint16_t r = static_cast<uint16_t>((addr + i) & kAddressMask);
                const uint16_t v = get16(tx + 4 + 2 * i);
                // The hook runs before the store, so during on_write the register still holds its
                // old value.
                if (!m || m->on_write(*this, r, v)) regs_[r] = v;
            }
        } else if (m) {
            m->on_crc_error(*this, addr, count);
        }
    }
    // Also runs after a CRC error, and passes the count from the header, which can exceed the
    // words actually moved.
    if (m) m->on_transaction_end(*this, read, addr, count);
}

// Goes straight to the register array: no model hook, no log entry.
uint16_t SimController::peek(uint16_t addr) {
    Guard g(*this);
    return regs_[addr & kAddressMask];
}

void SimController::poke(uint16_t addr, uint16_t value) {
    Guard g(*this);
    regs_[addr & kAddressMask] = value;
}

void SimController::peek_block(uint16_t addr, uint16_t* out, size_t n) {
    Guard g(*this);
    for (size_t i = 0; i < n; ++i) out[i] = regs_[(addr + i) & kAddressMask];
}

void SimController::poke_block(uint16_t addr, const uint16_t* in, size_t n) {
    Guard g(*this);
    for (size_t i = 0; i < n; ++i) regs_[(addr + i) & kAddressMask] = in[i];
}

void SimController::set_crc_mode(bool on) {
    Guard g(*this);
    crc_ = on;
}

bool SimController::crc_mode() {
    Guard g(*this);
    return crc_;
}

std::vector<SimAccess> SimController::access_log() {
    Guard g(*this);
    return rovo_ring::in_order(log_, log_head_);
}

void SimController::clear_access_log() {
    Guard g(*this);
    log_.clear();
    log_head_ = 0;
}

// Not limited by the log's size and not reset by clear_access_log; only reset_state zeroes it.
size_t SimController::transaction_count() {
    Guard g(*this);
    return transactions_;
}

// Only queues the edge; deliver_edges calls the listener later. With no listener installed the
// edge is dropped, not kept for a later one.
void SimController::edge_locked(bool asserted) {
    if (!irq_listener_) return;
    if (edge_count_ == kMaxEdges) {
        // Cannot happen while every outermost release delivers; keep the
        // newest edges.
        edge_first_ = (edge_first_ + 1) % kMaxEdges;
        --edge_count_;
    }
    edges_[(edge_first_ + edge_count_) % kMaxEdges] = asserted;
    ++edge_count_;
    ++edges_made_;
}

// deliver_mu_ is held for the whole loop, so two threads cannot deliver edges out of order. mu_
// covers only taking one edge and copying the listener, and is released before the call, so this
// function does not hold the controller lock while the listener runs.
void SimController::deliver_edges() {
    std::lock_guard<std::mutex> d(deliver_mu_);
    for (;;) {
        bool edge;
        IrqListener fn;
        {
            std::lock_guard<std::recursive_mutex> g(mu_);
            if (edge_count_ == 0) return;
            edge = edges_[edge_first_];
            edge_first_ = (edge_first_ + 1) % kMaxEdges;
            --edge_count_;
            fn = irq_listener_;
        }
        if (fn) fn(edge);
    }
}

// Queues an edge on every call, even if the line is already asserted.
void SimController::assert_irq() {
    Guard g(*this);
    irq_ = true;
    edge_locked(true);
}

void SimController::release_irq() {
    Guard g(*this);
    irq_ = false;
    edge_locked(false);
}

bool SimController::irq_asserted() {
    Guard g(*this);
    return irq_;
}

// The line is active low: 0 while asserted.
uint8_t SimController::irq_level() {
    Guard g(*this);
    return irq_ ? 0 : 1;
}

// The listener is looked up at delivery, so edges still queued go to the new one.
void SimController::set_irq_listener(IrqListener fn) {
    Guard g(*this);
    irq_listener_ = fn;
}

SimController::IrqListener SimController::irq_listener() {
    Guard g(*this);
    return irq_listener_;
}

// Only a change of level acts, and only the falling one counts as a reset. The new level is stored
// before the hook runs, so the hook sees it. Registers are not cleared here; that is left to the
// model.
void SimController::set_reset_pin(bool level) {
    Guard g(*this);
    if (level == reset_pin_) return;
    reset_pin_ = level;
    if (!level) ++reset_count_;
    if (model_) {
        if (level)
            model_->on_reset_released(*this);
        else
            model_->on_reset_asserted(*this);
    }
}

bool SimController::reset_pin() {
    Guard g(*this);
    return reset_pin_;
}

bool SimController::in_reset() {
    Guard g(*this);
    return !reset_pin_;
}

uint32_t SimController::reset_count() {
    Guard g(*this);
    return reset_count_;
}

// The mode is remembered even without a model, but set_model does not replay it to one attached
// later. The hook runs on every call, including one that repeats the current mode.
void SimController::set_rail(uint32_t rail, int32_t mode) {
    Guard g(*this);
    bool found = false;
    for (auto& r : rails_)
        if (r.first == rail) {
            r.second = mode;
            found = true;
        }
    if (!found) rails_.emplace_back(rail, mode);
    if (model_) model_->on_rail(*this, rail, mode);
}

// -1 means the rail has not been set since the last reset_state.
int32_t SimController::rail_mode(uint32_t rail) {
    Guard g(*this);
    for (const auto& r : rails_)
        if (r.first == rail) return r.second;
    return -1;
}

}  // namespace sim
