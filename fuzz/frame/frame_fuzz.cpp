// Adversarial frames and region tables into the algorithm library's frame
// entry, on the reference configuration of a simulated panel. The frame data
// is exactly the bytes its region table adds up to, so a read outside what
// the table describes is caught; the instance goes back to nothing.
//
// Input: panel, visualisation mask and event bits, then steps. Each step is
// an operation byte, then for a frame or a resume a region table built
// region by region (as the driver lays it out, absent, raw, or the driver's
// layout nudged), the AFE setting, the time step and the samples.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "afecfg/afecfg.h"
#include "algo/vrex.h"
#include "algo/vrex_api_state.h"
#include "algocfg/algocfg.h"
#include "dak/dak_hooks.h"
#include "osal/mm_memory.h"
#include "reference_config.h"

namespace {

constexpr int kPanels = 4;
constexpr int kMaxSteps = 48;
constexpr uint16_t kMutualFrame = 2;
constexpr int16_t kLevel = 2000;  // the simulated boards' no-touch level
constexpr size_t kRegions = sizeof(AfeMemoryMappedBufferType) / sizeof(AfeOffsetSizeType);
static_assert(kRegions == 9);

vrex_config_type* g_configs[kPanels] = {};

// Input bytes, read front to back; zeros once they run out.
struct Reader {
    const uint8_t* p;
    size_t n;
    bool empty() const { return n == 0; }
    uint8_t u8() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(uint32_t{u16()} | uint32_t{u16()} << 16); }
};

AfeOffsetSizeType at(int32_t offset, int32_t bytes) {
    return {static_cast<int16_t>(offset), static_cast<int16_t>(bytes)};
}

// The table the driver hands over for the configuration: mutual and
// background rows, the sense-line then the drive-line profile, the keys.
void driverLayout(const vrex_config_type& c, AfeOffsetSizeType* r) {
    for (size_t i = 0; i < kRegions; ++i) r[i] = {AFE_OFFSET_ABSENT, AFE_OFFSET_ABSENT};
    const int32_t rows = c.lcd.numTxLine, cols = c.lcd.numRxLine;
    int32_t end = 0;
    const auto put = [&end](AfeOffsetSizeType* to, int32_t bytes) {
        *to = at(end, bytes);
        end += bytes;
    };
    AfeMemoryMappedBufferType* m = reinterpret_cast<AfeMemoryMappedBufferType*>(r);
    put(&m->Region2D.PrimaryCapWithBackgroundNoise,
        (rows + c.lcd.numBackgroundScanLine) * cols * 2);
    put(&m->Region2D.ConcurrentSelfCapRx, cols * 2);
    put(&m->Region2D.ConcurrentSelfCapTx, rows * 2);
    const vrex_config_button_detection_type& bd = c.buttonDetection;
    if (bd.NumofButton != 0) {
        const int32_t perKey = bd.buttonPreprocessEnabled == 1 ? 1 : (rows & 0xFF);
        put(&m->Buttons.PrimaryCap, bd.NumofButton * perKey * 2);
    }
}

// Two bits per region: the driver's placement, absent, raw, or the
// driver's placement nudged.
AfeMemoryMappedBufferType table(Reader& in, const vrex_config_type& c) {
    AfeMemoryMappedBufferType m;
    AfeOffsetSizeType* r = reinterpret_cast<AfeOffsetSizeType*>(&m);
    driverLayout(c, r);
    const uint32_t modes = uint32_t{in.u16()} | uint32_t{in.u8()} << 16;
    for (size_t i = 0; i < kRegions; ++i) {
        switch ((modes >> (2 * i)) & 3u) {
            case 1:
                r[i] = {AFE_OFFSET_ABSENT, AFE_OFFSET_ABSENT};
                break;
            case 2:
                r[i].offset = in.i16();
                r[i].size = in.i16();
                break;
            case 3:
                r[i].offset = static_cast<int16_t>(r[i].offset + static_cast<int8_t>(in.u8()));
                r[i].size = static_cast<int16_t>(r[i].size + static_cast<int8_t>(in.u8()));
                break;
            default:
                break;
        }
    }
    return m;
}

// Bytes of frame data a table describes: its present regions end to end.
size_t tableBytes(const AfeMemoryMappedBufferType& m) {
    const AfeOffsetSizeType* r = reinterpret_cast<const AfeOffsetSizeType*>(&m);
    size_t total = 0;
    for (size_t i = 0; i < kRegions; ++i)
        if (r[i].offset >= 0 && r[i].size > 0) total += static_cast<size_t>(r[i].size);
    return total;
}

// The level everywhere, a run of samples from the input at a place it picks.
void samples(Reader& in, std::vector<int16_t>* data) {
    const int16_t level = in.u8() & 1 ? in.i16() : kLevel;
    for (int16_t& v : *data) v = level;
    size_t at = size_t{in.u8()} * 4;
    for (size_t k = in.u8(); k > 0 && at < data->size(); --k, ++at) (*data)[at] = in.i16();
}

void trapOnLeftBlocks(const MM_Heap_Stats& before) {
    MM_Heap_Stats after;
    MM_Memory_GetStats(&after);
    if (after.nNumHeaps != before.nNumHeaps || after.nCurrBytes != before.nCurrBytes)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dak_hook_log_set_stderr_level(5);
    MM_Memory_InitializeCheckPoint();
    const algocfg::Panel panels[kPanels] = {algocfg::Panel{}, algocfg::SelfCapPanel(),
                                            algocfg::Zrk21sPanel(),
                                            algocfg::Panel{.afe = afecfg::Zrk20sDemoPanel()}};
    for (int i = 0; i < kPanels; ++i) {
        g_configs[i] = new vrex_config_type();
        if (refcfg::Load(g_configs[i], panels[i]) != 0) __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dak_hook_log_clear();
    Reader in{data, size};
    const vrex_config_type& config = *g_configs[in.u8() % kPanels];
    const uint32_t mask = in.u8();
    const EventType events = in.u8();

    MM_Heap_Stats before;
    MM_Memory_GetStats(&before);
    vrex_handle_type h = nullptr;
    if (vrex_init(&config, &h) != 0 || h == nullptr) __builtin_trap();
    if (mask != 0) vrex_set_visualization_mask(h, mask);
    const int visBytes = vrex_get_visualization_packet_size(h);
    std::vector<uint8_t> vis(visBytes > 0 ? static_cast<size_t>(visBytes) : 0);
    std::vector<int16_t> delta(size_t(config.lcd.numTxLine) * size_t(config.lcd.numRxLine));
    vrex_input_output_data_type io{};
    io.deltaFrame = delta.data();
    io.visualizationPacket = vis.empty() ? nullptr : vis.data();
    auto out = std::make_unique<vrex_output_type>();

    vrex_input_type frame{};
    frame.frameType = kMutualFrame;
    frame.timeUs = 10000000;
    frame.currAfeSetting = config.envGov.currAfeSetting;
    frame.event = events;
    for (int step = 0; step < kMaxSteps && !in.empty(); ++step) {
        const uint8_t op = in.u8();
        switch (op & 3u) {
            case 0:
            case 1: {
                switch ((op >> 2) & 3u) {
                    case 1:
                        frame.frameType = VREX_FRAME_TYPE_NOISE_SENSING;
                        break;
                    case 2:
                        frame.frameType = in.u16();
                        break;
                    case 3:
                        break;
                    default:
                        frame.frameType = kMutualFrame;
                        break;
                }
                frame.rawDataInfo = table(in, config);
                if (op & 0x10) {
                    frame.currAfeSetting.opPtIndex = in.u8();
                    frame.currAfeSetting.scanMode = in.u8();
                }
                if (op & 0x20) frame.currAfeSetting.reportRate = in.i16();
                frame.timeUs += uint64_t{in.u8()} * 1000u;
                ++frame.frameCount;
                // Exactly as many samples as the table describes.
                std::vector<int16_t> raw((tableBytes(frame.rawDataInfo) + 1) / 2);
                samples(in, &raw);
                frame.rawData = raw.empty() ? nullptr : raw.data();
                vrex_process_frame(h, &frame, out.get(), &io);
                frame.rawData = nullptr;
                const int nf = out->touchOutput.numFrame;
                if (nf < 0 || nf > VREX_MAX_OUTPUT_FRAMES) __builtin_trap();
                for (int f = 0; f < nf; ++f) {
                    const int nt = out->touchOutput.frame[f].numTouch;
                    if (nt < 0 || nt > VREX_MAX_TOUCHES) __builtin_trap();
                }
                break;
            }
            case 2: {
                vrex_resume_type resume{};
                resume.baselineDataInfo = table(in, config);
                resume.timeUs = frame.timeUs;
                std::vector<int16_t> raw((tableBytes(resume.baselineDataInfo) + 1) / 2);
                samples(in, &raw);
                resume.baselineData = op & 4u || raw.empty() ? nullptr : raw.data();
                vrex_suspend(h, frame.timeUs);
                vrex_resume(h, &resume);
                break;
            }
            default: {
                char text[128];
                uint32_t used = 0;
                const uint8_t command = static_cast<uint8_t>((op >> 2) % (VREX_COMMAND_ID_MAX + 1));
                const int32_t value = op & 0x80 ? VREX_COMMAND_NO_VALUE : in.i32();
                vrex_exec_command(h, command, value, text, sizeof text, &used);
                if (used > sizeof text) __builtin_trap();
                break;
            }
        }
    }
    if (vrex_destroy(h) != 0) __builtin_trap();
    trapOnLeftBlocks(before);
    return 0;
}
