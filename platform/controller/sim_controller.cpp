// Model-agnostic core of the simulated controller: register protocol decode,
// interrupt line, reset pin, rails.
#include "controller/sim_controller.h"

#include <string.h>

#include <algorithm>

namespace sim {

uint16_t SimModel::on_read(SimController&, uint16_t, uint16_t stored) {
    return stored;
}
bool SimModel::on_write(SimController&, uint16_t, uint16_t) {
    return true;
}
void SimModel::on_transaction_end(SimController&, bool, uint16_t, uint16_t) {}
void SimModel::on_reset_asserted(SimController&) {}
void SimModel::on_reset_released(SimController&) {}
void SimModel::on_rail(SimController&, uint32_t, int32_t) {}
void SimModel::on_crc_error(SimController&, uint16_t, uint16_t) {}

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

uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

SimController& SimController::instance() {
    static SimController* c = new SimController;
    return *c;
}

SimController::SimController() : regs_(kRegisterCount, 0) {}

void SimController::reset_state() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    std::fill(regs_.begin(), regs_.end(), 0);
    model_.reset();
    log_.clear();
    transactions_ = 0;
    crc_ = false;
    if (irq_) {
        irq_ = false;
        if (irq_listener_) irq_listener_(false);
    }
    reset_pin_ = true;
    reset_count_ = 0;
    rails_.clear();
}

void SimController::set_model(std::shared_ptr<SimModel> model) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    model_ = std::move(model);
}

std::shared_ptr<SimModel> SimController::model() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return model_;
}

void SimController::transfer(const uint8_t* tx, uint8_t* rx, size_t len) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    decode_locked(tx, rx, len);
}

void SimController::decode_locked(const uint8_t* tx, uint8_t* rx, size_t len) {
    // What the chip drives back while it is not answering data.
    if (rx) memset(rx, 0, len);
    ++transactions_;
    SimAccess a;
    a.bytes = len;
    if (!tx || len < 4 || !reset_pin_) {
        a.ignored = true;
        if (log_.size() >= kMaxLog) log_.erase(log_.begin(), log_.begin() + kMaxLog / 2);
        log_.push_back(std::move(a));
        return;
    }
    const uint16_t w0 = get16(tx);
    a.count = get16(tx + 2);
    a.read = (w0 & 1u) != 0;
    a.addr = static_cast<uint16_t>((w0 >> 1) & kAddressMask);
    SimModel* m = model_.get();

    if (a.read) {
        // Data words fill what is clocked after the header; in CRC mode the
        // CRC follows the last data word.
        const size_t room = (len - 4) / 2;
        const size_t n = a.count < room ? a.count : room;
        uint16_t crc = sim_crc16_word(sim_crc16_word(0xFFFF, w0), a.count);
        for (size_t i = 0; i < n; ++i) {
            const uint16_t r = static_cast<uint16_t>((a.addr + i) & kAddressMask);
            uint16_t v = regs_[r];
            if (m) v = m->on_read(*this, r, v);
            if (rx) put16(rx + 4 + 2 * i, v);
            a.words.push_back(v);
            crc = sim_crc16_word(crc, v);
        }
        if (crc_ && n == a.count && room > n && rx) put16(rx + 4 + 2 * n, crc);
    } else {
        const size_t avail = (len - 4) / 2;
        const size_t n = a.count < avail ? a.count : avail;
        for (size_t i = 0; i < n; ++i) a.words.push_back(get16(tx + 4 + 2 * i));
        if (crc_) {
            uint16_t crc = sim_crc16_word(sim_crc16_word(0xFFFF, w0), a.count);
            for (uint16_t w : a.words) crc = sim_crc16_word(crc, w);
            a.crc_ok = avail > n && get16(tx + 4 + 2 * n) == crc;
        }
        if (a.crc_ok) {
            for (size_t i = 0; i < n; ++i) {
                const uint16_t r = static_cast<uint16_t>((a.addr + i) & kAddressMask);
                if (!m || m->on_write(*this, r, a.words[i])) regs_[r] = a.words[i];
            }
        } else if (m) {
            m->on_crc_error(*this, a.addr, a.count);
        }
    }
    const bool read = a.read;
    const uint16_t addr = a.addr, count = a.count;
    if (log_.size() >= kMaxLog) log_.erase(log_.begin(), log_.begin() + kMaxLog / 2);
    log_.push_back(std::move(a));
    if (m) m->on_transaction_end(*this, read, addr, count);
}

uint16_t SimController::peek(uint16_t addr) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return regs_[addr & kAddressMask];
}

void SimController::poke(uint16_t addr, uint16_t value) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    regs_[addr & kAddressMask] = value;
}

void SimController::peek_block(uint16_t addr, uint16_t* out, size_t n) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    for (size_t i = 0; i < n; ++i) out[i] = regs_[(addr + i) & kAddressMask];
}

void SimController::poke_block(uint16_t addr, const uint16_t* in, size_t n) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    for (size_t i = 0; i < n; ++i) regs_[(addr + i) & kAddressMask] = in[i];
}

void SimController::set_crc_mode(bool on) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    crc_ = on;
}

bool SimController::crc_mode() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return crc_;
}

std::vector<SimAccess> SimController::access_log() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return log_;
}

void SimController::clear_access_log() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    log_.clear();
}

size_t SimController::transaction_count() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return transactions_;
}

void SimController::assert_irq() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    irq_ = true;
    if (irq_listener_) irq_listener_(true);
}

void SimController::release_irq() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    irq_ = false;
    if (irq_listener_) irq_listener_(false);
}

bool SimController::irq_asserted() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return irq_;
}

uint8_t SimController::irq_level() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return irq_ ? 0 : 1;
}

void SimController::set_irq_listener(std::function<void(bool)> fn) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    irq_listener_ = std::move(fn);
}

void SimController::set_reset_pin(bool level) {
    std::lock_guard<std::recursive_mutex> g(mu_);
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
    std::lock_guard<std::recursive_mutex> g(mu_);
    return reset_pin_;
}

bool SimController::in_reset() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return !reset_pin_;
}

uint32_t SimController::reset_count() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return reset_count_;
}

void SimController::set_rail(uint32_t rail, int32_t mode) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    bool found = false;
    for (auto& r : rails_)
        if (r.first == rail) {
            r.second = mode;
            found = true;
        }
    if (!found) rails_.emplace_back(rail, mode);
    if (model_) model_->on_rail(*this, rail, mode);
}

int32_t SimController::rail_mode(uint32_t rail) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    for (const auto& r : rails_)
        if (r.first == rail) return r.second;
    return -1;
}

}  // namespace sim
