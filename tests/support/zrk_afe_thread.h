// The test as the AFE thread of a driver brought up on the stand-in
// platform: a caller's frame record, and one wake-up (the interrupt wait,
// the handler or the watchdog handler, the event step and the frame
// conversion). Plus the edits of configuration sub-packets the driver
// tests make.
#pragma once

#include <stdint.h>

#include <utility>
#include <vector>

#include "cfgpkt/cfgpkt.h"
#include "hal/zrk_afe_context.h"
#include "hal/zrk_frame.h"
#include "hal/zrk_irq.h"
#include "kdv/kdv_hooks.h"
#include "touchplat/touch_platform.h"

namespace sim_support {

constexpr int kWaitIrq = 8;
constexpr int kWaitTimer = 4;
constexpr int kNoWake = -1000;

// A caller's frame record with its own buffers, as the framework pools hand
// them out (frame_size + mcudata_size bytes each).
struct OutFrame {
    std::vector<int16_t> data, baseline;
    sZrkFrameData rec{};
    OutFrame()
        : data((ZRK_FRAME_SIZE_BYTES + ZRK_MCUDATA_SIZE_BYTES) / 2, 0x5A5A),
          baseline((ZRK_FRAME_SIZE_BYTES + ZRK_MCUDATA_SIZE_BYTES) / 2, 0x5A5A) {
        rec.data = rec.tag_data = data.data();
        rec.baseline = baseline.data();
    }
};

struct Wake {
    int wait = kNoWake;  // what the interrupt wait answered
    int handler = 0;     // the handler's result (interrupt wakes)
    int event = 0;       // the event step's result
};

inline bool WakePending() {
    const TouchDrvState s = touch_drv_hook_state();
    return s.pending_irq || s.pending_timer || s.pending_stop;
}

// One wake-up of the AFE thread. Never blocks: without a latched condition
// there is nothing to wake for.
inline Wake WakeOnce(OutFrame* out = nullptr) {
    Wake w;
    if (!WakePending()) return w;
    w.wait = touch_irq_wait();
    if (w.wait == kWaitIrq) {
        w.handler = zrk_irq_handler(pAfeCtx, 0);
    } else if (w.wait == kWaitTimer) {
        if (pAfeCtx->set_irq_timer_flag) zrk_irq_timeout_handler();
    }
    w.event = zrk_process_spi_events();
    if (out != nullptr && (w.event == ACTIVE_FRAMES_AFE_OUTPUT || w.event == GESTURE_AFE_OUTPUT))
        zrk_get_frame(&out->rec, w.event);
    return w;
}

// The entry of `id` in a list (nullptr when absent).
inline cfgpkt::Entry* Find(std::vector<cfgpkt::Entry>& entries, uint32_t id) {
    for (cfgpkt::Entry& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

// Replaces the entry with the same ID, or adds it.
inline void Set(cfgpkt::SubPacket& sub, cfgpkt::Entry e) {
    if (cfgpkt::Entry* old = Find(sub.entries, e.id))
        *old = std::move(e);
    else
        sub.entries.push_back(std::move(e));
}

inline cfgpkt::Entry U8Array(uint32_t id, const std::vector<uint8_t>& v) {
    std::vector<cfgpkt::Entry> el;
    for (uint8_t x : v) el.push_back(cfgpkt::Entry::U8(0, x));
    return cfgpkt::Entry::Array(id, std::move(el));
}

}  // namespace sim_support
