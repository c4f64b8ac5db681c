// AFE hardware-abstraction double: what the framework's adapter calls, with
// a frame source that uses the framework's pools and frame callback.
#include "afe_hal_double.h"

#include <string.h>

#include <map>
#include <vector>
#include <mutex>

#include "afe/afe_hal.h"

namespace {

// Plays the AFE hardware layer from one shared State: setters under afe_double prepare
// capabilities, parameters, data and failures, the afe_hal functions answer from them and log what
// they were asked, and getters hand the logs back. Almost every afe_hal entry passes through
// enter, which counts the call by name and applies a failure rule for that name. Deliver runs the
// other way, filling a frame from the framework's pools and pushing it through the registered
// callback. Reset loads the default capabilities and parameters, so it belongs before the first
// use; a State that is merely created has zero lines and no parameters.
struct FailRule {
    afe_hal_err err;
    int times;
};

struct State {
    afe_hal_hw_cap cap{};
    // In bytes; Deliver fills half as many 16-bit samples, 1024 for 2048.
    uint16_t mmapSize = 2048;
    std::map<int, int> params;
    // Keyed by function name, like calls. A positive count runs down to 0, which means spent; a
    // negative one lasts until it is replaced or Reset.
    std::map<std::string, FailRule> fails;
    std::map<std::string, int> calls;
    afe_hal_cb_interface cb{};
    void* cbArg = nullptr;
    bool registered = false;
    bool opened = false;  // from an afe_hal_open call (even a failed one) until a close
    uint8_t ttwMask = 0;
    uint16_t ttwKind = 0;
    // Record for frames delivered without a pool record. It is reused, so the next such frame
    // overwrites it.
    afe_hal_frame_data ownRecord{};
    afe_double::AueFeed feed;
    std::vector<afe_double::RegAccess> reads;
    std::vector<afe_double::RegAccess> writes;
    std::vector<afe_double::TestCall> tests;
};

// Guards *g_state and is not recursive: code that holds it may call st and enter, but not simple
// or the afe_double functions.
std::mutex g_lock;
State* g_state = nullptr;

State& st() {
    if (g_state == nullptr) {
        g_state = new State();
    }
    return *g_state;
}

void defaults(State& s) {
    // Assigns in place, so counts, logs, failure rules and the callback registration go, while the
    // address of ownRecord stays the same.
    s = State{};
    s.cap.tx_lines = 16;
    s.cap.rx_lines = 32;
    s.cap.num_noise_unit = 2;
    s.cap.num_noise_unit_freq_shift = 3;
    s.cap.selfcap_tx_pulses = 16;
    s.cap.selfcap_rx_pulses = 32;
    s.cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE].enabled = true;
    s.cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[0].num_of_classes = 3;
    s.cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE].noise_mode[0].num_of_op_pts_per_class = 2;
    s.cap.power_mode[AFE_HAL_POWER_MODE_ACTIVE].default_afe_op_pt_class = 1;
    s.params[SCAN_MODE] = 2;
    s.params[OP_PT_IDX] = 0;
    s.params[REPORT_INTERVAL] = 8333;
    s.params[DEBUG_MASK] = 0;
}

// Counts the call and answers an injected failure, if any. Under g_lock.
afe_hal_err enter(const std::string& fn) {
    State& s = st();
    // Counted before the rule is looked up, so failed calls show up in Calls too. With a rule of 2
    // times, three calls give error, error, OK and a count of 3.
    s.calls[fn]++;
    auto it = s.fails.find(fn);
    if (it == s.fails.end() || it->second.times == 0) {
        return AFE_HAL_OK;
    }
    if (it->second.times > 0) {
        it->second.times--;
    }
    return it->second.err;
}

// Takes the lock itself, so callers that also touch the state must leave their own locked block
// first.
afe_hal_err simple(const char* fn) {
    std::lock_guard<std::mutex> g(g_lock);
    return enter(fn);
}

}  // namespace

namespace afe_double {

void Reset() {
    std::lock_guard<std::mutex> g(g_lock);
    defaults(st());
}

void SetHwCap(const afe_hal_hw_cap& cap) {
    std::lock_guard<std::mutex> g(g_lock);
    st().cap = cap;
}

void SetBufferSize(uint16_t mmapSize) {
    std::lock_guard<std::mutex> g(g_lock);
    st().mmapSize = mmapSize;
}

void SetParam(afe_hal_param_id id, int value) {
    std::lock_guard<std::mutex> g(g_lock);
    st().params[id] = value;
}

// Replaces an earlier rule for the same name. A times of 0 disarms it.
void Fail(const std::string& fn, afe_hal_err err, int times) {
    std::lock_guard<std::mutex> g(g_lock);
    st().fails[fn] = FailRule{err, times};
}

int Calls(const std::string& fn) {
    std::lock_guard<std::mutex> g(g_lock);
    // Uses find rather than indexing so that asking about an uncalled function adds no entry.
    auto it = st().calls.find(fn);
    return it == st().calls.end() ? 0 : it->second;
}

// Returns a copy taken under the lock, so later chip reads do not disturb what the caller is
// looking at.
std::vector<RegAccess> Reads() {
    std::lock_guard<std::mutex> g(g_lock);
    return st().reads;
}

std::vector<RegAccess> Writes() {
    std::lock_guard<std::mutex> g(g_lock);
    return st().writes;
}

std::vector<TestCall> Tests() {
    std::lock_guard<std::mutex> g(g_lock);
    return st().tests;
}

uint8_t TtwMask() {
    std::lock_guard<std::mutex> g(g_lock);
    return st().ttwMask;
}

// Good for one query: either of the two data type getters puts it back to 0.
void SetTtwDataType(uint16_t kind) {
    std::lock_guard<std::mutex> g(g_lock);
    st().ttwKind = kind;
}

void SetAueFeed(const AueFeed& feed) {
    std::lock_guard<std::mutex> g(g_lock);
    st().feed = feed;
}

bool Registered() {
    std::lock_guard<std::mutex> g(g_lock);
    return st().registered;
}

AfeMemoryMappedBufferType PrimaryOnly(int16_t bytes) {
    AfeMemoryMappedBufferType m;
    // Every byte starts as 0xFF, which a signed 16-bit field reads as -1; just the primary region
    // then gets a real offset and size.
    memset(&m, 0xFF, sizeof(m));
    m.Region2D.PrimaryCapWithBackgroundNoise.offset = 0;
    m.Region2D.PrimaryCapWithBackgroundNoise.size = bytes;
    return m;
}

// True means that frame_cb was called, not that the framework accepted the frame. False means
// nothing is registered or a pool ran dry, and whatever was already taken has been given back.
bool Deliver(const Frame& f) {
    afe_hal_cb_interface cb;
    void* arg;
    uint16_t mmapSize;
    afe_hal_frame_data* own;
    {
        // Copies what is needed and lets go of the lock before any callback runs. A callback that
        // calls back into an afe_hal function would otherwise deadlock on g_lock.
        std::lock_guard<std::mutex> g(g_lock);
        if (!st().registered) {
            return false;
        }
        cb = st().cb;
        arg = st().cbArg;
        mmapSize = st().mmapSize;
        own = &st().ownRecord;
    }
    void* rec = nullptr;
    if (f.ownRecord) {
        rec = own;
    } else if (cb.get_halframedata_from_queue_cb(arg, &rec) == 0 || rec == nullptr) {
        return false;
    }
    void* data = nullptr;
    void* baseline = nullptr;
    if (cb.get_mmap_buffer_from_queue_cb(arg, &data) == 0) {
        // The double's own record did not come from the queue and must not be returned to it.
        if (!f.ownRecord) {
            cb.return_halframedata_to_queue_cb(arg, rec);
        }
        return false;
    }
    if (!f.noBaseline && cb.get_mmap_buffer_from_queue_cb(arg, &baseline) == 0) {
        cb.return_mmapbuffer_to_queue_cb(arg, data);
        if (!f.ownRecord) {
            cb.return_halframedata_to_queue_cb(arg, rec);
        }
        return false;
    }
    afe_hal_frame_data* r = static_cast<afe_hal_frame_data*>(rec);
    memset(r, 0, sizeof(*r));
    int16_t* samples = static_cast<int16_t*>(data);
    // Writes a ramp that makes misplaced samples easy to spot: fill 100 gives 100, 101, 102 and so
    // on. The pool's buffers must hold at least mmapSize bytes.
    for (size_t i = 0; i < mmapSize / 2; ++i) {
        samples[i] = static_cast<int16_t>(f.fill + static_cast<int>(i));
    }
    r->frame = samples;
    r->type_of_afe_data = f.type;
    r->frame_type = f.frameType;
    r->frame_id = f.frameId;
    r->notify = f.notify;
    r->scan_interval = f.scanInterval;
    r->numTx = f.numTx;
    r->numRx = f.numRx;
    // Derived from the id, so timestamps are repeatable: frame 5 carries 5000.
    r->time_us = 1000u * f.frameId;
    r->power_mode = AFE_HAL_POWER_MODE_ACTIVE;
    r->scan_mode = 2;
    r->bUseOffset = f.useOffset ? 1 : 0;
    r->dataOffsetSize = f.regions;
    // The baseline buffer keeps whatever contents it had in the pool. With noBaseline also set,
    // the record announces an update but carries a null baseline.
    if (f.blUpdate) {
        r->bBlUpdate = 1;
        r->baseline = static_cast<int16_t*>(baseline);
        r->baselineOffsetSize = f.regions;
    } else if (!f.noBaseline) {
        // Fetched but not handed over with the frame, so it goes back now or the pool would lose
        // one buffer per frame.
        cb.return_mmapbuffer_to_queue_cb(arg, baseline);
    }
    // Runs after all fields are filled, so a test can override any of them, pointers included.
    if (f.edit) {
        f.edit(*r);
    }
    // From here the record and the buffers in it are the receiver's to return; nothing is given
    // back after the callback.
    cb.frame_cb(r, arg);
    return true;
}

}  // namespace afe_double

extern "C" {

afe_hal_err afe_hal_open(void) {
    {
        // The inner block ends the lock before simple takes it again.
        std::lock_guard<std::mutex> g(g_lock);
        st().opened = true;
    }
    return simple("afe_hal_open");
}
bool afe_hal_is_open(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return st().opened;
}
afe_hal_err afe_hal_close(void) {
    std::lock_guard<std::mutex> g(g_lock);
    afe_hal_err e = enter("afe_hal_close");
    st().opened = false;
    // An injected failure keeps the callback registered, so Deliver still works after a failed
    // close even though the layer reports itself closed.
    if (e == AFE_HAL_OK) {
        st().registered = false;
    }
    return e;
}
afe_hal_err afe_hal_init(void) {
    return simple("afe_hal_init");
}
afe_hal_err afe_hal_suspend(void) {
    return simple("afe_hal_suspend");
}
afe_hal_err afe_hal_resume(void) {
    return simple("afe_hal_resume");
}
afe_hal_err afe_hal_exit(void) {
    return simple("afe_hal_exit");
}

void afe_hal_register_cb(afe_hal_cb_interface* fptr, void* arg) {
    std::lock_guard<std::mutex> g(g_lock);
    enter("afe_hal_register_cb");
    // A null interface is counted but leaves an earlier registration in place. The struct is
    // copied, so the caller's need not outlive the call.
    if (fptr != nullptr) {
        st().cb = *fptr;
        st().cbArg = arg;
        st().registered = true;
    }
}

afe_hal_err afe_hal_get_hw_cap(afe_hal_hw_cap* cap) {
    std::lock_guard<std::mutex> g(g_lock);
    afe_hal_err e = enter("afe_hal_get_hw_cap");
    // An injected error wins over the null check, here and in the other getters that answer
    // AFE_HAL_EINVAL.
    if (e == AFE_HAL_OK) {
        if (cap == nullptr) {
            return AFE_HAL_EINVAL;
        }
        *cap = st().cap;
    }
    return e;
}

afe_hal_err afe_hal_get_info(afe_hal_info* info) {
    std::lock_guard<std::mutex> g(g_lock);
    afe_hal_err e = enter("afe_hal_get_info");
    // Unlike the capability query, a null pointer is accepted and answers OK.
    if (e == AFE_HAL_OK && info != nullptr) {
        memset(info, 0, sizeof(*info));
        strcpy(info->product_name, "double");
    }
    return e;
}

afe_hal_err afe_hal_get_buffer_size(afe_hal_buffer_size* size) {
    std::lock_guard<std::mutex> g(g_lock);
    afe_hal_err e = enter("afe_hal_get_buffer_size");
    if (e == AFE_HAL_OK) {
        if (size == nullptr) {
            return AFE_HAL_EINVAL;
        }
        size->mmap_size = st().mmapSize;
    }
    return e;
}

afe_hal_err afe_hal_get_op_pts(afe_hal_op_pt* op_pt) {
    (void)op_pt;
    return simple("afe_hal_get_op_pts");
}

afe_hal_err afe_hal_set_param(afe_hal_param_id id, uint32_t value) {
    std::lock_guard<std::mutex> g(g_lock);
    afe_hal_err e = enter("afe_hal_set_param");
    if (e == AFE_HAL_OK) {
        st().params[id] = static_cast<int>(value);
    }
    return e;
}

afe_hal_err afe_hal_get_param(afe_hal_param_id id, int* value) {
    std::lock_guard<std::mutex> g(g_lock);
    afe_hal_err e = enter("afe_hal_get_param");
    if (e == AFE_HAL_OK) {
        // A second name with the id appended lets a test fail one parameter alone: id 3 is
        // "afe_hal_get_param:3". When the general rule fires first, this name is neither counted
        // nor used up.
        e = enter("afe_hal_get_param:" + std::to_string(static_cast<int>(id)));
    }
    if (e == AFE_HAL_OK) {
        if (value == nullptr) {
            return AFE_HAL_EINVAL;
        }
        *value = st().params[id];
    }
    return e;
}

afe_hal_err afe_hal_set_param_bscan(uint16_t num_op_pt, AfeHalOpPtIndexType* op_pt_list) {
    (void)num_op_pt;
    (void)op_pt_list;
    return simple("afe_hal_set_param_bscan");
}

afe_hal_err afe_hal_update_params(void) {
    return simple("afe_hal_update_params");
}

afe_hal_err afe_hal_set_config(unsigned id, void* data, size_t size) {
    (void)data;
    (void)size;
    // This one id is counted under its own name, so its calls and failures are kept apart from the
    // other configurations.
    return simple(id == 0x44313C20u ? "afe_hal_set_config:platform" : "afe_hal_set_config");
}

afe_hal_err afe_hal_get_frame(afe_hal_frame_data* frame_data) {
    (void)frame_data;
    return simple("afe_hal_get_frame");
}

afe_hal_err afe_hal_test(int32_t* result, int32_t test_id, const int32_t* args, int arg_length,
                         char* out, int out_size, uint32_t* used) {
    (void)out;
    (void)out_size;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // The request is logged before any injected failure, so Tests also lists runs that failed.
        // Null args give an empty list whatever arg_length says.
        afe_double::TestCall t{test_id, {}};
        for (int i = 0; args != nullptr && i < arg_length; ++i) t.args.push_back(args[i]);
        st().tests.push_back(t);
    }
    if (result != nullptr) {
        *result = 0;
    }
    if (used != nullptr) {
        *used = 0;
    }
    return simple("afe_hal_test");
}

void afe_hal_set_ttw(uint8_t ttwmask) {
    std::lock_guard<std::mutex> g(g_lock);
    // There is no status to return, so a failure rule has no effect beyond its count; the mask is
    // stored either way.
    enter("afe_hal_set_ttw");
    st().ttwMask = ttwmask;
}

afe_hal_err afe_hal_en_multi_stroke_gests(bool enable) {
    (void)enable;
    return simple("afe_hal_en_multi_stroke_gests");
}

afe_hal_err afe_hal_getdataforaue(uint16_t* CoOrdinates, size_t CoOrdinatesLen,
                                  uint16_t* strokeLength, size_t strokeLengthLen,
                                  uint16_t* NoOfStrokes, uint32_t* TTWerr) {
    std::lock_guard<std::mutex> g(g_lock);
    // The result is dropped: the call is counted, but the answer stays AFE_HAL_OK even under a
    // failure rule.
    enter("afe_hal_getdataforaue");
    const afe_double::AueFeed& feed = st().feed;
    if (CoOrdinates != nullptr) {
        memset(CoOrdinates, 0, CoOrdinatesLen);
        // Lengths are in bytes, hence the halving. With room for 8 bytes and a feed of 6 values,
        // the first 4 are copied; a shorter feed leaves zeros behind it.
        for (size_t i = 0; i < feed.coords.size() && i < CoOrdinatesLen / 2; ++i) {
            CoOrdinates[i] = feed.coords[i];
        }
    }
    if (strokeLength != nullptr) {
        memset(strokeLength, 0, strokeLengthLen);
        for (size_t i = 0; i < feed.strokeLengths.size() && i < strokeLengthLen / 2; ++i) {
            strokeLength[i] = feed.strokeLengths[i];
        }
    }
    if (NoOfStrokes != nullptr) {
        *NoOfStrokes = feed.strokes;
    }
    if (TTWerr != nullptr) {
        // The caller's array needs room for two words.
        TTWerr[0] = feed.err[0];
        TTWerr[1] = feed.err[1];
    }
    return AFE_HAL_OK;
}

int afe_hal_getdataforaue_uimg(uint16_t* CoOrdinates, size_t CoOrdinatesLen, uint16_t* strokeLength,
                               size_t strokeLengthLen, uint16_t* NoOfStrokes, uint32_t* TTWerr) {
    std::lock_guard<std::mutex> g(g_lock);
    enter("afe_hal_getdataforaue_uimg");
    // Ignores the feed and fills both arrays to their full length with fixed patterns, so the
    // framework's own limits are what is exercised.
    for (size_t i = 0; CoOrdinates != nullptr && i < CoOrdinatesLen / 2; ++i) {
        CoOrdinates[i] = static_cast<uint16_t>(i);
    }
    for (size_t i = 0; strokeLength != nullptr && i < strokeLengthLen / 2; ++i) {
        strokeLength[i] = 20;
    }
    if (NoOfStrokes != nullptr) {
        *NoOfStrokes = 30;  // more than the framework keeps
    }
    if (TTWerr != nullptr) {
        TTWerr[0] = 0x55;
    }
    return 0;
}

void afe_hal_get_ttwdatatype(uint16_t* AUEDataType) {
    std::lock_guard<std::mutex> g(g_lock);
    enter("afe_hal_get_ttwdatatype");
    if (AUEDataType != nullptr) {
        *AUEDataType = st().ttwKind;
    }
    // Cleared even when the pointer is null, so each announced type is reported at most once.
    st().ttwKind = 0;
}

void afe_hal_get_ttwdatatype_uimg(uint16_t* AUEDataType) {
    std::lock_guard<std::mutex> g(g_lock);
    enter("afe_hal_get_ttwdatatype_uimg");
    if (AUEDataType != nullptr) {
        *AUEDataType = st().ttwKind;
    }
    st().ttwKind = 0;
}

afe_hal_err afe_hal_Kord_fw_download(uint32_t Mul_FW, const uint8_t* image, uint32_t size) {
    (void)Mul_FW;
    (void)image;
    (void)size;
    return simple("afe_hal_Kord_fw_download");
}

afe_hal_err afe_hal_chip_read(void* buf, uint16_t address, uint16_t length) {
    std::lock_guard<std::mutex> g(g_lock);
    afe_hal_err e = enter("afe_hal_chip_read");
    if (e == AFE_HAL_OK) {
        uint16_t* w = static_cast<uint16_t*>(buf);
        for (uint16_t i = 0; i < length; ++i) {
            // Each word holds its own address: reading 3 words at 0x6010 gives 0x6010, 0x6011,
            // 0x6012. Length counts words, not bytes, and earlier writes do not show up here.
            w[i] = static_cast<uint16_t>(address + i);
        }
        st().reads.push_back(afe_double::RegAccess{address, std::vector<uint16_t>(w, w + length)});
    }
    return e;
}

afe_hal_err afe_hal_chip_write(void* buf, uint16_t address, uint16_t length) {
    std::lock_guard<std::mutex> g(g_lock);
    afe_hal_err e = enter("afe_hal_chip_write");
    // Only writes that succeed are logged, so Writes shows what a real chip would have received.
    if (e == AFE_HAL_OK) {
        const uint16_t* w = static_cast<const uint16_t*>(buf);
        st().writes.push_back(afe_double::RegAccess{address, std::vector<uint16_t>(w, w + length)});
    }
    return e;
}

afe_hal_err afe_hal_reg_dump(void* buf) {
    (void)buf;
    return simple("afe_hal_reg_dump");
}

afe_hal_err afe_hal_get_irq_state(uint8_t* state) {
    // The state is written even when a failure is injected, so callers have to look at the
    // returned error.
    if (state != nullptr) {
        *state = 1;
    }
    return simple("afe_hal_get_irq_state");
}

afe_hal_err afe_hal_set_irq_timeout(uint32_t timeout) {
    (void)timeout;
    return simple("afe_hal_set_irq_timeout");
}

}  // extern "C"
