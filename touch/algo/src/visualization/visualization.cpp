// Visualization packet and state logging. The framework hands in a buffer of
// the size this module reported; every write is checked against that size,
// because the button regions that size some sub-packets come from the
// controller and are not bounded by the size formula. Every read of a stage
// image stays within the length its publisher gives: the pipeline publishes
// Tx x Rx maps as well as hybrid images under the same fixed layout.
#include "algo/visualization.h"

#include <string.h>

#include <algorithm>
#include <iterator>

#include "algo/env_gov.h"
#include "algo/vrex_internal.h"
#include "algo/vrex_touch_processing.h"

namespace {

constexpr uint32_t kHeaderBytes = 8;      // {u32 id, u32 size} of packets and entries
constexpr uint32_t kSubHeaderBytes = 12;  // {u32 type, u32 size, u32 len + 4}
constexpr uint32_t kStageBudgetSlack = 173;
constexpr uint32_t kEnvGovEntryBytes = 20;
constexpr uint32_t kNoiseEntryBytes = 16;
constexpr uint32_t kWaterEntryBytes = 12;
// 20 + 16 + 12 = 48 bytes. The packet size includes this amount once, and the stage writer keeps
// it free.
constexpr uint32_t kStateEntriesBytes = kEnvGovEntryBytes + kNoiseEntryBytes + kWaterEntryBytes;
constexpr uint32_t kLastStage = VREX_VISUALIZATION_ID_2D_DIFF_FOR_BASELINE;

TOUCH_INTERNAL_TEST_SET* instance_of(void* handle) {
    return static_cast<TOUCH_INTERNAL_TEST_SET*>(handle);
}

// Writes the low byte first whatever the host's byte order, and needs no alignment. 372 becomes 74
// 01 00 00 in hex. The returned pointer is the next free byte, so in a nested call the inner value
// lands first.
uint8_t* put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    return p + 4;
}

uint8_t* put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    return p + 2;
}

// Rounds up only when the caller has added 3 before, as sub_packet_size does; packet_size adds
// nothing and really rounds down.
uint32_t round_down4(uint32_t v) {
    return v & ~3u;
}

// The line and key counts the packet is laid out for; false for counts the
// algorithms do not support (then no packet is laid out at all).
struct Geometry {
    uint32_t tx;
    uint32_t rx;
    uint32_t bg;
    uint32_t buttons;
    bool txOn;
    bool rxOn;

    // The delta frame has this many samples, without background lines. With 10 Tx, 20 Rx and 1
    // background line it is 200, while image_samples gives 220.
    uint32_t pixels() const { return tx * rx; }
    uint32_t image_samples() const { return rx * (tx + bg); }
};

// Fills g only when it returns true. Zero lines or buttons are accepted, so callers must cope with
// sub-packets of length 0.
bool geometry_of(const vrex_config_type& c, Geometry* g) {
    const vrex_config_lcd_type& l = c.lcd;
    // Negative counts have to be refused before the casts below, where -1 would turn into
    // 4294967295 and spoil each size made from it. The Tx x Rx product has a limit of its own
    // besides the two line limits.
    if (l.numTxLine < 0 || l.numTxLine > VREX_MAX_TX_LINES || l.numRxLine < 0 ||
        l.numRxLine > VREX_MAX_RX_LINES || l.numTxLine * l.numRxLine > VREX_MAX_PIXELS ||
        l.numBackgroundScanLine < 0 || l.numBackgroundScanLine > VREX_MAX_BACKGROUND_LINES ||
        c.buttonDetection.NumofButton > VREX_MAX_BUTTONS)
        return false;
    *g = Geometry{.tx = static_cast<uint32_t>(l.numTxLine),
                  .rx = static_cast<uint32_t>(l.numRxLine),
                  .bg = static_cast<uint32_t>(l.numBackgroundScanLine),
                  .buttons = c.buttonDetection.NumofButton,
                  .txOn = c.selfcapProc.TxSelfCapProcEnabled != 0,
                  .rxOn = c.selfcapProc.RxSelfCapProcEnabled != 0};
    return true;
}

// Each stage gets the same budget, taken from the samples of a full entry. With 10 Tx, 20 Rx, 1
// background line, no buttons and both self-cap scans on, s is 10 + 12 * 20 = 250, so a stage gets
// 173 + 500 = 673, rounded down to 672 bytes. A full entry of that layout takes 8 + 52 + 32 + 452
// = 544.
uint32_t packet_size(const Geometry& g) {
    const uint32_t s =
        g.buttons * (g.bg + 2) + (g.txOn ? g.tx : 0) + ((g.rxOn ? 1 : 0) + g.bg + g.tx) * g.rx;
    return kHeaderBytes + VREX_VISUALIZATION_MAX_STAGES * round_down4(kStageBudgetSlack + 2 * s) +
           kStateEntriesBytes;
}

uint8_t* packet_start(const TOUCH_INTERNAL_TEST_SET* inst) {
    return static_cast<uint8_t*>(inst->visualizationSubpktHeaderPtr);
}

// Bytes between the entry pointer and the packet's end; 0 when no packet is
// being written or the pointer lies outside it.
uint32_t bytes_left(const TOUCH_INTERNAL_TEST_SET* inst) {
    const uint8_t* start = packet_start(inst);
    const auto* at = static_cast<const uint8_t*>(inst->visualizationEntryHeaderPtr);
    // The packet header does not belong to the entries, so a pointer into it counts as outside.
    if (start == nullptr || at == nullptr || at < start + kHeaderBytes) return 0;
    const auto used = static_cast<uint32_t>(at - start);
    // Comparing first keeps the unsigned subtraction from wrapping to a huge amount when the
    // pointer is at or past the end.
    return used >= inst->visualizationSubpktSize ? 0 : inst->visualizationSubpktSize - used;
}

// One optional sub-packet of a stage entry.
struct SubPacket {
    uint32_t type;
    const void* payload;  // int16 samples; NULL when absent
    uint32_t len;         // bytes the layout gives it
    uint32_t held;        // bytes the payload buffer holds; the rest of len is zeros
};

// Header plus payload, rounded up to 4 bytes so that the next header starts on a multiple of 4
// from the packet start. A payload of 6 bytes gives 6 + 12 + 3 = 21, rounded down to 20.
uint32_t sub_packet_size(uint32_t len) {
    return round_down4(len + kSubHeaderBytes + 3);
}

// Does not check for room: the caller has already compared the sum of the sub-packet sizes with
// the bytes left. The payload must not be null.
uint8_t* populate_sub_packet(uint8_t* p, const SubPacket& s, bool halve) {
    const uint32_t size = sub_packet_size(s.len);
    p = put32(p, s.type);
    p = put32(p, size);
    // Unlike the size word before it, this one leaves out the alignment padding, so a reader can
    // find the true payload length. For 6 bytes the two words are 20 and 10.
    p = put32(p, s.len + 4);
    // The source may be shorter than the layout, such as an image without background lines;
    // reading len bytes from it would run past its end.
    const uint32_t copied = std::min(s.held, s.len);
    if (halve) {
        const auto* src = static_cast<const int16_t*>(s.payload);
        // The shift keeps the sign and rounds towards minus infinity: 5 becomes 2 and -5 becomes
        // -3.
        for (uint32_t i = 0; i < copied / 2; ++i)
            put16(p + 2 * i, static_cast<uint16_t>(src[i] >> 1));
    } else {
        memcpy(p, s.payload, copied);
    }
    // Clears both the samples the source did not hold and the padding, so no old buffer content
    // goes out. With len and held at 6 this is 20 - 12 - 6 = 2 bytes.
    memset(p + copied, 0, size - kSubHeaderBytes - copied);
    return p + (size - kSubHeaderBytes);
}

// Stage IDs are single bits. Clearing the lowest set bit must leave nothing: 8 & 7 is 0 and
// passes, 6 & 5 is 4 and is refused. Zero would pass that test too, so it is excluded first.
bool one_known_stage(uint32_t stageID) {
    return stageID != 0 && stageID <= kLastStage && (stageID & (stageID - 1)) == 0;
}

// With these pointers null, bytes_left returns 0 and the stage writer refuses, so a call between
// frames cannot write into an old buffer. The packet size and the mask stay for the next frame.
void forget_frame_buffers(TOUCH_INTERNAL_TEST_SET* inst) {
    inst->visualizationDeltaFramePtr = nullptr;
    inst->visualizationSubpktHeaderPtr = nullptr;
    inst->visualizationEntryHeaderPtr = nullptr;
}

// State-logging descriptor tables.
constexpr vrex_state_logging_field_desc kEnvGovFields[] = {
    {.type = VREX_STATE_LOGGING_TYPE_UINT32,
     .num_items = 1,
     .desc = "Time Last Freq Search Triggered"},
    {.type = VREX_STATE_LOGGING_TYPE_UINT32,
     .num_items = 1,
     .desc = "Time Last Freq Search Or Default OpPt Attempted"},
    {.type = VREX_STATE_LOGGING_TYPE_INT16, .num_items = 1, .desc = "Env Gov State"},
};
// The order and widths must follow the values vrex_state_logging puts into the noise entry: four
// 16-bit items after the 8-byte header.
constexpr vrex_state_logging_field_desc kNoiseFields[] = {
    {.type = VREX_STATE_LOGGING_TYPE_UINT16, .num_items = 1, .desc = "Ref Noise Strength"},
    {.type = VREX_STATE_LOGGING_TYPE_INT16,
     .num_items = 1,
     .desc = "Cur Noise Est From Cnsl Reliable"},
    {.type = VREX_STATE_LOGGING_TYPE_INT16, .num_items = 1, .desc = "Ref Noise Strength Reliable"},
    {.type = VREX_STATE_LOGGING_TYPE_INT16, .num_items = 1, .desc = "Cur Noise Cat"},
};
// The host tools read the water entry through this one field.
constexpr vrex_state_logging_field_desc kWaterFields[] = {
    {.type = VREX_STATE_LOGGING_TYPE_BOOL, .num_items = 1, .desc = "Water Flag"},
};
constexpr vrex_state_logging_desc kStateLoggingDesc[] = {
    {.ID = VREX_STATE_LOGGING_ENV_GOV_ID,
     .num_entries = std::size(kEnvGovFields),
     .entries = kEnvGovFields},
    {.ID = VREX_STATE_LOGGING_NOISE_ID,
     .num_entries = std::size(kNoiseFields),
     .entries = kNoiseFields},
    {.ID = VREX_STATE_LOGGING_WATER_ID,
     .num_entries = std::size(kWaterFields),
     .entries = kWaterFields},
};

constexpr uint32_t kRecordHeaderBytes = 16;  // {id, size, size - 8, entry id}
// Three 32-bit words and two single bytes, 12 + 2 = 14, so the name starts off a 4-byte boundary.
constexpr uint32_t kFieldHeaderBytes = 14;   // {1, size, n + 6, type, items}
constexpr uint32_t kFieldNameLenBias = 6;

// Written as a constexpr loop so that the descriptor size can be worked out, and asserted, at
// compile time.
constexpr uint32_t name_length(const char* s) {
    uint32_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

// "Cur Noise Cat" has 13 characters: 13 + 14 + 3 = 30, rounded down to 28, which leaves one zero
// byte after the name.
constexpr uint32_t field_size(const vrex_state_logging_field_desc& f) {
    return (name_length(f.desc) + kFieldHeaderBytes + 3) & ~3u;
}

constexpr uint32_t record_size(const vrex_state_logging_desc& d) {
    uint32_t size = kRecordHeaderBytes;
    for (uint32_t i = 0; i < d.num_entries; ++i) size += field_size(d.entries[i]);
    return size;
}

// The header and the three records make 8 + 156 + 168 + 40 = 372 bytes. A changed field name can
// alter this sum and then trips the assert below.
constexpr uint32_t descriptor_size() {
    uint32_t size = kHeaderBytes;
    for (const vrex_state_logging_desc& d : kStateLoggingDesc) size += record_size(d);
    return size;
}

static_assert(descriptor_size() == 372, "the framework sizes its metadata packet with this");

// The caller must have made sure that record_size(d) bytes are free at p. The sizes written and
// the bytes advanced both come from the helpers the total is built from, so they stay in step.
uint8_t* write_record(uint8_t* p, const vrex_state_logging_desc& d) {
    const uint32_t size = record_size(d);
    p = put32(p, VREX_STATE_LOGGING_RECORD_ID);
    p = put32(p, size);
    p = put32(p, size - kHeaderBytes);
    p = put32(p, d.ID);
    for (uint32_t i = 0; i < d.num_entries; ++i) {
        const vrex_state_logging_field_desc& f = d.entries[i];
        const uint32_t n = name_length(f.desc);
        const uint32_t fsize = field_size(f);
        p = put32(p, VREX_STATE_LOGGING_FIELD_ID);
        p = put32(p, fsize);
        p = put32(p, n + kFieldNameLenBias);
        *p++ = f.type;
        *p++ = f.num_items;
        // The name is copied without its terminator. "Water Flag" fills its field exactly, 10 + 14
        // = 24, and so has no zero after it; a reader has to go by the length word.
        memcpy(p, f.desc, n);
        memset(p + n, 0, fsize - kFieldHeaderBytes - n);
        p += fsize - kFieldHeaderBytes;
    }
    return p;
}

}  // namespace

// Has to succeed once before preprocess will start a packet. The stored size is later both the
// size word of the packet and the limit for writes, so the buffer handed in must be at least this
// large.
int vrex_visualization_module_get_packet_size(void* handle) {
    TOUCH_INTERNAL_TEST_SET* inst = instance_of(handle);
    Geometry g{};
    if (inst == nullptr || !geometry_of(inst->config, &g)) return -1;
    inst->visualizationSubpktSize = packet_size(g);
    inst->visualizationHasGetPacketSize = true;
    return static_cast<int>(inst->visualizationSubpktSize);
}

int vrex_visualization_module_set_mask(void* handle, uint32_t mask) {
    TOUCH_INTERNAL_TEST_SET* inst = instance_of(handle);
    if (inst == nullptr) return -1;
    // The mask outlives the frame: preprocess does not clear it, and each stage call tests its own
    // bit against it.
    inst->visualizationMask = mask;
    inst->visualizationHasSetMask = true;
    return 0;
}

int vrex_visualization_module_preprocess(void* handle, const vrex_input_output_data_type* io) {
    TOUCH_INTERNAL_TEST_SET* inst = instance_of(handle);
    if (inst == nullptr) return -1;
    // Done before the early return below, so a frame without io data or with unsupported counts
    // has no packet, rather than the pointers of the frame before.
    forget_frame_buffers(inst);
    inst->visualizationEntryCount = 0;
    Geometry g{};
    if (io == nullptr || !geometry_of(inst->config, &g)) return 0;
    if (io->deltaFrame != nullptr) {
        inst->visualizationDeltaFramePtr = io->deltaFrame;
        // A frame in which no delta image is set then reads as zeros instead of old data.
        memset(io->deltaFrame, 0, g.pixels() * sizeof(int16_t));
    }
    if (io->visualizationPacket != nullptr && inst->visualizationHasGetPacketSize &&
        inst->visualizationSubpktSize >= kHeaderBytes) {
        auto* p = static_cast<uint8_t*>(io->visualizationPacket);
        // The header already states the full reported size, not the bytes used; postprocess covers
        // the unused rest with a filler.
        put32(put32(p, VREX_VISUALIZATION_PACKET_ID), inst->visualizationSubpktSize);
        inst->visualizationSubpktHeaderPtr = p;
        inst->visualizationEntryHeaderPtr = p + kHeaderBytes;
    }
    return 0;
}

// Returns 0 as well when the frame has no delta buffer, so success does not prove a copy. The
// image must hold Tx x Rx samples.
int vrex_visualization_module_set_delta_frame(void* handle, const int16_t* image) {
    TOUCH_INTERNAL_TEST_SET* inst = instance_of(handle);
    if (inst == nullptr || image == nullptr) return -1;
    Geometry g{};
    if (inst->visualizationDeltaFramePtr != nullptr && geometry_of(inst->config, &g))
        memcpy(inst->visualizationDeltaFramePtr, image, g.pixels() * sizeof(int16_t));
    return 0;
}

int vrex_visualization_module_set_visualization_stage(
    void* handle, const int16_t* image, uint32_t imageSamples, const int16_t* txSelfCap,
    const int16_t* rxSelfCap, const int16_t* button, const signal_conditioning_output_type* sc,
    uint32_t stageID) {
    TOUCH_INTERNAL_TEST_SET* inst = instance_of(handle);
    if (inst == nullptr) return -2;
    // These tests come before the image test, so a masked-out stage with a null image returns -1
    // and not 1.
    if (!one_known_stage(stageID) || (inst->visualizationMask & stageID) == 0 ||
        packet_start(inst) == nullptr ||
        inst->visualizationEntryCount >= VREX_VISUALIZATION_MAX_STAGES)
        return -1;
    if (image == nullptr) return 1;
    Geometry g{};
    if (!geometry_of(inst->config, &g)) return -1;

    const bool keys = g.buttons > 0;
    const bool scKeys = sc != nullptr && keys;
    // The array order is the order in the packet, with the image last. The size loop and the write
    // loop both walk this array with the same filter, which makes the announced entry size match
    // what is written.
    const SubPacket subs[] = {
        {.type = VREX_VISUALIZATION_SUB_RX_SELF_CAP,
         .payload = g.rxOn ? rxSelfCap : nullptr,
         .len = g.rx * 2,
         .held = g.rx * 2},
        {.type = VREX_VISUALIZATION_SUB_TX_SELF_CAP,
         .payload = g.txOn ? txSelfCap : nullptr,
         .len = g.tx * 2,
         .held = g.tx * 2},
        {.type = VREX_VISUALIZATION_SUB_BUTTON,
         .payload = keys ? button : nullptr,
         .len = g.buttons * 2,
         .held = g.buttons * 2},
        {.type = VREX_VISUALIZATION_SUB_BUTTON_BACKGROUND_NOISE,
         .payload = scKeys ? sc->buttonBackgroundNoise : nullptr,
         .len = scKeys ? sc->buttonBackgroundNoiseSize : 0u,
         .held = scKeys ? sc->buttonBackgroundNoiseSize : 0u},
        {.type = VREX_VISUALIZATION_SUB_BUTTON_SELF_CAP_TX,
         .payload = scKeys ? sc->buttonConcurrentSelfCapTx : nullptr,
         .len = scKeys ? sc->buttonConcurrentSelfCapTxSize : 0u,
         .held = scKeys ? sc->buttonConcurrentSelfCapTxSize : 0u},
        {.type = VREX_VISUALIZATION_SUB_BUTTON_SELF_CAP_RX,
         .payload = scKeys ? sc->buttonConcurrentSelfCapRx : nullptr,
         .len = scKeys ? sc->buttonConcurrentSelfCapRxSize : 0u,
         .held = scKeys ? sc->buttonConcurrentSelfCapRxSize : 0u},
        {.type = VREX_VISUALIZATION_SUB_IMAGE,
         .payload = image,
         .len = g.image_samples() * 2,
         .held = std::min(imageSamples, g.image_samples()) * 2},
    };
    // An absent sub-packet takes no bytes at all, not even a header.
    const auto present = [](const SubPacket& s) { return s.payload != nullptr && s.len != 0; };

    // The whole entry is measured before the first byte is written, so a refused stage leaves the
    // packet as it was.
    uint32_t entrySize = kHeaderBytes;
    for (const SubPacket& s : subs)
        if (present(s)) entrySize += sub_packet_size(s.len);
    // The state-logging entries keep their room: a stage that would push
    // them out of the packet is not taken.
    if (uint64_t{entrySize} + kStateEntriesBytes > bytes_left(inst)) return -1;

    auto* p = static_cast<uint8_t*>(inst->visualizationEntryHeaderPtr);
    uint8_t* const end = p + entrySize;
    p = put32(put32(p, stageID), entrySize);
    // Only the image of the baseline stage is halved; the other sub-packets of that stage keep
    // their values.
    for (const SubPacket& s : subs)
        if (present(s))
            p = populate_sub_packet(p, s,
                                    s.type == VREX_VISUALIZATION_SUB_IMAGE &&
                                        stageID == VREX_VISUALIZATION_ID_BASELINE);
    inst->visualizationEntryHeaderPtr = end;
    ++inst->visualizationEntryCount;
    return 0;
}

// Closes the frame, so stages and state logging must come before it. The filler's size includes
// its own 8 bytes: with 672 bytes left it says 672 and reaches exactly to the packet's end.
int vrex_visualization_module_postprocess(void* handle) {
    TOUCH_INTERNAL_TEST_SET* inst = instance_of(handle);
    if (inst == nullptr) return -1;
    // A filler needs its full 8 bytes; fewer are left as they are.
    const uint32_t left = bytes_left(inst);
    if (left >= kHeaderBytes)
        put32(put32(static_cast<uint8_t*>(inst->visualizationEntryHeaderPtr),
                    VREX_VISUALIZATION_FILLER_ID),
              left);
    // The buffers are the framework's and are valid for this frame only.
    forget_frame_buffers(inst);
    return 0;
}

int vrex_state_logging(void* handle) {
    TOUCH_INTERNAL_TEST_SET* inst = instance_of(handle);
    if (inst == nullptr) return -2;
    // The three entries go in together or not at all, and need a packet started by preprocess.
    if (bytes_left(inst) < kStateEntriesBytes) return -1;
    env_gov_log_values_type gov{};
    env_gov_get_log_values(inst->sc.envGov, &gov);
    const touch_runtime_type& tr = touch_runtime;

    uint8_t* p = static_cast<uint8_t*>(inst->visualizationEntryHeaderPtr);
    // The words must add up to the announced size: 8 + 4 + 4 + 2 + 2 = 20 here, 8 + 4 * 2 = 16 for
    // noise and 8 + 2 * 2 = 12 for water.
    p = put32(p, VREX_STATE_LOGGING_ENV_GOV_ID);
    p = put32(p, kEnvGovEntryBytes);
    p = put32(p, gov.timeLastFreqSearchTriggered);
    p = put32(p, gov.timeLastFreqSearchOrDefaultOpPtAttempted);
    p = put16(p, gov.state);
    p = put16(p, 0);  // reserved

    p = put32(p, VREX_STATE_LOGGING_NOISE_ID);
    p = put32(p, kNoiseEntryBytes);
    p = put16(p, gov.refNoiseStrength);
    p = put16(p, gov.curLtNoiseEstReliable ? 1 : 0);
    p = put16(p, gov.bRefNoiseStrengthReliable ? 1 : 0);
    p = put16(p, static_cast<uint16_t>(gov.curNoiseCat));

    p = put32(p, VREX_STATE_LOGGING_WATER_ID);
    p = put32(p, kWaterEntryBytes);
    p = put16(p, tr.water_flag);
    p = put16(p, tr.potential_water_flag ? 1 : 0);
    inst->visualizationEntryHeaderPtr = p;
    return 0;
}

uint32_t vrex_state_logging_get_entries_size(void) {
    return kStateEntriesBytes;
}

int vrex_state_logging_get_algo_desc_size(void) {
    return static_cast<int>(descriptor_size());
}

// Returns the bytes written, which may be fewer than the full descriptor, since only whole records
// are stored.
int vrex_state_logging_get_algo_desc(uint8_t* buffer, uint32_t size) {
    if (buffer == nullptr || size <= kHeaderBytes) return 0;
    uint32_t used = kHeaderBytes;
    for (const vrex_state_logging_desc& d : kStateLoggingDesc) {
        const uint32_t need = record_size(d);
        // A record that does not fit is skipped, yet a smaller one after it may still go in. With
        // 220 bytes the first record brings used to 164, the second needs 168 and is passed over,
        // and the third needs 40 and ends at 204.
        if (need > size - used) continue;
        write_record(buffer + used, d);
        used += need;
    }
    // Written last because the header carries the bytes really used, known only after the loop.
    put32(put32(buffer, VREX_VISUALIZATION_PACKET_ID), used);
    return static_cast<int>(used);
}
