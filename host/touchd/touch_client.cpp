// Host-side client of the Zipcall_Touch interface.
#include "touch_client.h"

#include <cstring>

#include "afecfg/afecfg.h"
#include "algocfg/algocfg.h"
#include "auecfg/auecfg.h"
#include "cfgpkt/cfgpkt.h"

namespace touchd {

using zipcall::Call;
using zipcall::Packer;
using zipcall::rd32;
using zipcall::rd64;
using zipcall::rd8;

namespace {

// The built-in packet's active-idle time: idle after three touch-free seconds.
constexpr int32_t kDefaultIdleMs = 3000;

// A method whose primary input is the framework handle alone.
int handleOnly(const zipcall::Runtime& rt, uint64_t remote, uint32_t method, uint32_t handle,
               uint32_t outLen) {
    // The input is the bare 4-byte handle. An output buffer is attached only when outLen is
    // non-zero, and its bytes are dropped: the caller gets the status alone.
    Packer in(4);
    in.u32(0, handle);
    std::vector<uint8_t> out(outLen, 0);
    Call c(method);
    c.In(in.data(), 4);
    if (outLen != 0) c.Out(out.data(), outLen);
    return c.Invoke(rt, remote);
}

}  // namespace

// The trajectory begins 4 bytes into the event: a stroke count, 15 lengths from its offset 4, then
// from 64 (4 + 15 * 4) up to 360 points of 8 bytes. No size is passed, so the caller must hand
// over a whole record of kStrokeEventSize bytes.
StrokeEvent DecodeStrokeEvent(const uint8_t* ev) {
    StrokeEvent e;
    e.symbolId = rd32(ev, 0);
    const uint8_t* trj = ev + 4;
    const uint32_t n = rd32(trj, 0);
    // Runs on across strokes, because the points are packed without gaps: with lengths 3 and 2,
    // the second stroke starts at 64 + 8 * 3 = 88.
    size_t at = 0;
    for (uint32_t s = 0; s < n && s < kStrokeMaxStrokes; ++s) {
        const uint32_t len = rd32(trj, 4 + 4 * s);
        auto& stroke = e.strokes.emplace_back();
        // Once 360 points are read, the current stroke is cut short and the later ones come out
        // empty, since the outer loop still adds them.
        for (uint32_t i = 0; i < len && at < kStrokeMaxPoints; ++i, ++at) {
            const size_t o = 64 + 8 * at;
            stroke.emplace_back(static_cast<int32_t>(rd32(trj, o)),
                                static_cast<int32_t>(rd32(trj, o + 4)));
        }
    }
    return e;
}

// Writes the full record whatever the strokes hold, so out needs room for kStrokeTrajectorySize
// bytes.
void EncodeTrajectory(const StrokePoints& strokes, uint8_t* out) {
    std::memset(out, 0, kStrokeTrajectorySize);
    Packer p(kStrokeTrajectorySize);
    size_t at = 0;
    uint32_t n = 0;
    for (const auto& stroke : strokes) {
        // Leaving here when the points are used up means strokes that got no room are not counted.
        // An empty stroke before that point still takes a slot with length 0.
        if (n == kStrokeMaxStrokes || at == kStrokeMaxPoints) break;
        uint32_t len = 0;
        for (const auto& [x, y] : stroke) {
            if (at == kStrokeMaxPoints) break;
            p.i32(64 + 8 * at, x).i32(64 + 8 * at + 4, y);
            ++at;
            ++len;
        }
        // Written after the points because it counts those stored: a single stroke of 400 points
        // gets the length 360.
        p.u32(4 + 4 * n, len);
        ++n;
    }
    p.u32(0, n);
    std::memcpy(out, p.data(), kStrokeTrajectorySize);
}

// The result has the same size for any number of samples: 4 + 3 * 2,944 = 8,836 bytes. Missing
// samples stay zero and samples after the third are ignored.
std::vector<uint8_t> EncodeTrainingData(const std::vector<StrokePoints>& samples) {
    std::vector<uint8_t> d(kStrokeTrngDataSize, 0);
    const size_t n = samples.size() < 3 ? samples.size() : 3;
    Packer head(4);
    head.u32(0, static_cast<uint32_t>(n));
    std::memcpy(d.data(), head.data(), 4);
    for (size_t i = 0; i < n; ++i)
        EncodeTrajectory(samples[i], d.data() + 4 + i * kStrokeTrajectorySize);
    return d;
}

bool DecodeGestureLog(const uint8_t* p, size_t avail, GestureLog* out) {
    constexpr uint32_t kMagic = 0x50657541u;  // "AueP"
    constexpr uint32_t kTtw = 0x00575454u;    // "TTW"
    if (p == nullptr || avail < 56 || rd32(p, 0) != kMagic) return false;
    const uint32_t len = rd32(p, 8);
    // The length in the packet counts its own 56 bytes of header and may be smaller than avail.
    // From here on it is len, not avail, that bounds the reads.
    if (len < 56 || len > avail || rd32(p, 28) != 1 || rd32(p, 32) != 28) return false;
    // Filled locally, so a packet that turns out bad halfway leaves *out as it was.
    GestureLog g;
    g.symbolId = rd32(p, 36);
    g.touchToWake = rd32(p, 40) == kTtw;
    const uint32_t strokes = rd32(p, 48);
    size_t at = 56;
    for (uint32_t s = 0; s < strokes; ++s) {
        // The stroke count comes from the packet, so each entry's 12-byte head is checked to fit
        // before it is read.
        if (at + 12 > len || rd32(p, at) != 2) return false;
        const uint32_t entry = rd32(p, at + 4);
        // An entry is its head plus 12 bytes a point: 36 bytes hold two points, 40 are refused.
        // The lower bound also keeps the subtraction from wrapping.
        if (entry < 12 || (entry - 12) % 12 != 0 || at + entry > len) return false;
        auto& stroke = g.strokes.emplace_back();
        // The first two words of a point are x and y; the third is skipped.
        for (size_t o = at + 12; o < at + entry; o += 12)
            stroke.emplace_back(static_cast<int32_t>(rd32(p, o)),
                                static_cast<int32_t>(rd32(p, o + 4)));
        at += entry;
    }
    *out = std::move(g);
    return true;
}

Event DecodeEvent(const uint8_t* out) {
    Event ev;
    DecodeEventInto(out, &ev);
    return ev;
}

// Needs kEventOutSize readable bytes. All five frame slots are decoded whatever numFrame says, so
// the caller has to look at numFrame to know which ones count.
void DecodeEventInto(const uint8_t* out, Event* to) {
    Event& ev = *to;
    ev.raw.assign(out, out + kEventOutSize);
    ev.logInfoPresent = rd8(out, 0);
    ev.frameID = rd32(out, 4);
    ev.numFrame = static_cast<int32_t>(rd32(out, 8));
    for (int f = 0; f < 5; ++f) {
        // Frames are 372 bytes apart from offset 12: the second starts at 384 and the fifth ends
        // at 1,872, where the sensor data flag follows.
        const size_t fo = 12 + static_cast<size_t>(f) * 372;
        Frame& fr = ev.frame[f];
        fr.isDropFrame = rd8(out, fo);
        fr.hasTouch = rd8(out, fo + 1);
        fr.numTouch = static_cast<int32_t>(rd32(out, fo + 4));
        for (int p = 0; p < 10; ++p) {
            // Ten points of 36 bytes follow the frame's 8-byte head, which puts the button status
            // at 8 + 360 = 368.
            const size_t po = fo + 8 + static_cast<size_t>(p) * 36;
            int32_t v[9];
            for (size_t k = 0; k < 9; ++k) v[k] = static_cast<int32_t>(rd32(out, po + 4 * k));
            // The wire order is the member order of Point, so reordering that struct would
            // silently mix up the values.
            fr.pt[p] = Point{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
        }
        fr.buttonStatus = rd8(out, fo + 368);
    }
    ev.sensorDataPresent = rd8(out, 1872);
    ev.logAddr = rd64(out, 2424);
    ev.logSize = rd32(out, 2432);
}

// The handle is the second word of the output; the first is not read. On failure *handle keeps its
// old value.
int Client::OpenSys(uint32_t* handle) {
    std::vector<uint8_t> out(8, 0);
    Call c(kOpenSys);
    c.Out(out.data(), 8);
    int r = c.Invoke(rt_, remote_);
    if (r == 0) *handle = rd32(out.data(), 4);
    return r;
}

// The packet's size travels in the primary input as well as with its buffer, so both are taken
// from the same vector. The bitmap is optional and written only on success.
int Client::SetParams(uint32_t handle, const std::vector<uint8_t>& packet, uint32_t* bitmap) {
    Packer in(8);
    in.u32(0, handle).u32(4, static_cast<uint32_t>(packet.size()));
    std::vector<uint8_t> out(4, 0);
    Call c(kSetParams);
    c.In(in.data(), 8).In(packet.data(), static_cast<uint32_t>(packet.size())).Out(out.data(), 4);
    int r = c.Invoke(rt_, remote_);
    if (r == 0 && bitmap != nullptr) *bitmap = rd32(out.data(), 0);
    return r;
}

int Client::DownloadFirmware(uint32_t handle, const std::vector<uint8_t>& image) {
    Packer in(8);
    in.u32(0, handle).u32(4, static_cast<uint32_t>(image.size()));
    Call c(kDownloadFirmware);
    c.In(in.data(), 8).In(image.data(), static_cast<uint32_t>(image.size()));
    return c.Invoke(rt_, remote_);
}

// Unlike the four lifecycle calls below, this one has a 4-byte output, which has to be supplied
// although nobody reads it.
int Client::Init(uint32_t handle) {
    return handleOnly(rt_, remote_, kInit, handle, 4);
}
int Client::Start(uint32_t handle) {
    return handleOnly(rt_, remote_, kStart, handle, 0);
}
int Client::Stop(uint32_t handle) {
    return handleOnly(rt_, remote_, kStop, handle, 0);
}
int Client::DeInit(uint32_t handle) {
    return handleOnly(rt_, remote_, kDeInit, handle, 0);
}
int Client::CloseSys(uint32_t handle) {
    return handleOnly(rt_, remote_, kCloseSys, handle, 0);
}

int Client::AueOpenSys(uint32_t kytHandle, uint32_t* aue) {
    Packer in(12);
    // The first two words are the interface version, 1 and 0; the framework handle comes third.
    in.i32(0, 1).i32(4, 0).u32(8, kytHandle);
    std::vector<uint8_t> out(4, 0);
    Call c(kAueOpenSys);
    c.In(in.data(), 12).Out(out.data(), 4);
    const int r = c.Invoke(rt_, remote_);
    if (r == 0) *aue = rd32(out.data(), 0);
    return r;
}

int Client::AueInit(uint32_t aue) {
    // The engine takes the geometry from the framework; the line counts
    // travel for the interface's sake.
    Packer in(12);
    in.u32(0, aue).i32(4, 0).i32(8, 0);
    Call c(kAueInit);
    c.In(in.data(), 12);
    return c.Invoke(rt_, remote_);
}

int Client::AueDeInit(uint32_t aue) {
    return handleOnly(rt_, remote_, kAueDeInit, aue, 0);
}

int Client::AueCloseSys(uint32_t aue) {
    return handleOnly(rt_, remote_, kAueCloseSys, aue, 0);
}

// The handle returned in *uc is what the AueUc calls take. AueGetEvent wants the engine handle and
// ucId instead.
int Client::AueUcInit(uint32_t aue, uint32_t ucId, const std::vector<uint8_t>& cfg, uint32_t* uc) {
    Packer in(12);
    // Here the use case id precedes the engine handle, the reverse of AueGetEvent.
    in.u32(0, ucId).u32(4, aue).u32(8, static_cast<uint32_t>(cfg.size()));
    std::vector<uint8_t> out(4, 0);
    Call c(kAueUcInit);
    c.In(in.data(), 12).In(cfg.data(), static_cast<uint32_t>(cfg.size())).Out(out.data(), 4);
    int r = c.Invoke(rt_, remote_);
    if (r == 0) *uc = rd32(out.data(), 0);
    return r;
}

int Client::AueUcDeInit(uint32_t uc) {
    return handleOnly(rt_, remote_, kAueUcDeInit, uc, 0);
}

namespace {

// Methods 31 and up carry their number before the handle.
int numbered(const zipcall::Runtime& rt, uint64_t remote, uint32_t method, uint32_t uc) {
    Packer in(8);
    // Methods above 30 share one method word, so this number is what tells them apart: stopping
    // use case handle 7 sends the words 32 and 7.
    in.u32(0, method).u32(4, uc);
    Call c(method);
    c.In(in.data(), 8);
    return c.Invoke(rt, remote);
}

}  // namespace

int Client::AueUcGetModelInfo(uint32_t uc, uint32_t* size, uint32_t* count, uint64_t* hostAddr) {
    Packer in(4);
    in.u32(0, uc);
    std::vector<uint8_t> out(16, 0);
    Call c(kAueUcGetModelInfo);
    c.In(in.data(), 4).Out(out.data(), 16);
    const int r = c.Invoke(rt_, remote_);
    // The three results are written only on success, and none of the pointers may be null.
    if (r == 0) {
        *size = rd32(out.data(), 0);
        *count = rd32(out.data(), 4);
        *hostAddr = rd64(out.data(), 8);
    }
    return r;
}

int Client::AueUcSetModel(uint32_t uc, uint32_t count) {
    // The model itself is in the buffer AueUcGetModelInfo mapped.
    Packer in(12);
    in.u32(0, uc).u32(4, 0).u32(8, count);
    Call c(kAueUcSetModel);
    // An empty buffer holds the place of the model input, matching the size of 0 in the second
    // word.
    c.In(in.data(), 12).In(nullptr, 0);
    return c.Invoke(rt_, remote_);
}

int Client::AueUcAddSymbol(uint32_t uc, const std::vector<uint8_t>& trainingData, uint32_t* id) {
    Packer in(16);
    // The method number leads, as in numbered(), but two sizes follow the handle. The last one,
    // 16, must stay equal to the size of the model buffer below.
    in.u32(0, kAueUcAddSymbol)
        .u32(4, uc)
        .u32(8, static_cast<uint32_t>(trainingData.size()))
        .u32(12, 16);
    // The model travels in the shared buffer; the interface still carries
    // an output for it.
    std::vector<uint8_t> out(4, 0), model(16, 0);
    Call c(kAueUcAddSymbol);
    c.In(in.data(), 16)
        .In(trainingData.data(), static_cast<uint32_t>(trainingData.size()))
        .Out(out.data(), 4)
        .Out(model.data(), 16);
    const int r = c.Invoke(rt_, remote_);
    if (r == 0) *id = rd32(out.data(), 0);
    return r;
}

int Client::AueUcStartDetect(uint32_t uc) {
    return numbered(rt_, remote_, kAueUcStartDetect, uc);
}

int Client::AueUcStopDetect(uint32_t uc) {
    return numbered(rt_, remote_, kAueUcStopDetect, uc);
}

// The size of ev is the room offered and is not changed here, so it must be set beforehand:
// kStrokeEventSize for strokes, kBlobEventSize for blobs. The 24-byte primary output is not passed
// on.
int Client::AueGetEvent(uint32_t aue, uint32_t ucId, std::vector<uint8_t>* ev) {
    Packer in(12);
    in.u32(0, aue).u32(4, ucId).u32(8, static_cast<uint32_t>(ev->size()));
    std::vector<uint8_t> out(24, 0);
    Call c(kAueGetEvent);
    c.In(in.data(), 12).Out(out.data(), 24).Out(ev->data(), static_cast<uint32_t>(ev->size()));
    return c.Invoke(rt_, remote_);
}

int Client::ToggleLogging(uint32_t handle, bool enable) {
    // Five bytes, not eight: the flag is a single byte right after the handle, with no padding.
    Packer in(5);
    in.u32(0, handle).u8(4, enable ? 1 : 0);
    Call c(kToggleLogging);
    c.In(in.data(), 5);
    return c.Invoke(rt_, remote_);
}

int Client::GetLogBufSize(uint32_t handle, int32_t* size) {
    Packer in(4);
    in.u32(0, handle);
    std::vector<uint8_t> out(4, 0);
    Call c(kGetLogBufSize);
    c.In(in.data(), 4).Out(out.data(), 4);
    int r = c.Invoke(rt_, remote_);
    if (r == 0) *size = static_cast<int32_t>(rd32(out.data(), 0));
    return r;
}

int Client::SetLogMask(uint32_t handle, uint32_t mask) {
    Packer in(8);
    in.u32(0, handle).u32(4, mask);
    Call c(kSetLogMask);
    c.In(in.data(), 8);
    return c.Invoke(rt_, remote_);
}

int Client::SetTTW(uint32_t handle, uint32_t mask) {
    Packer in(8);
    in.u32(0, handle).u32(4, mask);
    Call c(kSetTTW);
    c.In(in.data(), 8);
    return c.Invoke(rt_, remote_);
}

int Client::GetTouchEvent(uint32_t handle, Event* ev) {
    // Called once a frame: the buffers live on the stack.
    uint8_t in[4];
    // Lowest byte first: handle 0x01020304 goes out as 04 03 02 01.
    for (size_t i = 0; i < sizeof in; ++i) in[i] = static_cast<uint8_t>(handle >> (8 * i));
    uint8_t out[kEventOutSize] = {};
    Call c(kGetTouchEvent);
    c.In(in, sizeof in).Out(out, kEventOutSize);
    int r = c.Invoke(rt_, remote_);
    // Skipped on failure, so a reused event then still holds the previous frame; check the status
    // before reading it.
    if (r == 0) DecodeEventInto(out, ev);
    return r;
}

int Client::SendCommand(uint32_t handle, const std::string& command,
                        const std::vector<int32_t>& args, uint8_t accessLevel, uint32_t outLen,
                        int32_t* result, std::string* output) {
    std::vector<char> text(command.begin(), command.end());
    // The terminator is part of the text and of its size: "abc" travels as 4 bytes.
    text.push_back('\0');
    Packer in(17);
    in.u32(0, handle)
        .u32(4, static_cast<uint32_t>(text.size()))
        .u32(8, static_cast<uint32_t>(args.size()))
        .u32(12, outLen)
        .u8(16, accessLevel);
    std::vector<int32_t> argv = args;  // aligned copy of the i32 sequence
    std::vector<uint8_t> prim(8, 0);
    std::vector<uint8_t> out(outLen, 0);
    Call c(kSendCommand);
    c.In(in.data(), 17)
        .In(text.data(), static_cast<uint32_t>(text.size()))
        .In(argv.data(), static_cast<uint32_t>(argv.size() * sizeof(int32_t)))
        .Out(prim.data(), 8)
        .Out(out.data(), outLen);
    int r = c.Invoke(rt_, remote_);
    if (r == 0) {
        if (result != nullptr) *result = static_cast<int32_t>(rd32(prim.data(), 0));
        uint32_t used = rd32(prim.data(), 4);
        // The count comes from the other side; cutting it to outLen keeps the scan below inside
        // the buffer.
        if (used > outLen) used = outLen;
        if (output != nullptr) {
            // outputUsed counts the terminating NUL.
            size_t n = strnlen(reinterpret_cast<const char*>(out.data()), used);
            output->assign(reinterpret_cast<const char*>(out.data()), n);
        }
    }
    return r;
}

int Client::GetConfigProperty(uint32_t handle, uint32_t bufLen, std::vector<uint8_t>* out) {
    Packer in(8);
    in.u32(0, handle).u32(4, bufLen);
    std::vector<uint8_t> prim(4, 0);
    // Resized before the call, so the old content is lost even on failure. On success the caller
    // gets all bufLen bytes, with no count of those filled.
    out->assign(bufLen, 0);
    Call c(kGetConfigProperty);
    c.In(in.data(), 8).Out(prim.data(), 4).Out(out->data(), bufLen);
    return c.Invoke(rt_, remote_);
}

int Client::GetIntfVersions(uint16_t* magic, uint16_t* items, std::vector<uint32_t>* words,
                            uint32_t bufLen) {
    Packer in(8);
    // This is method 42, so its number goes first, in the place where other calls have a handle.
    in.u32(0, kGetIntfVersions).u32(4, bufLen);
    std::vector<uint8_t> prim(4, 0);
    std::vector<uint8_t> buf(bufLen, 0);
    Call c(kGetIntfVersions);
    c.In(in.data(), 8).Out(prim.data(), 4).Out(buf.data(), bufLen);
    int r = c.Invoke(rt_, remote_);
    if (r == 0) {
        *magic = zipcall::rd16(prim.data(), 0);
        *items = zipcall::rd16(prim.data(), 2);
        if (words != nullptr) {
            words->clear();
            // i counts bytes, and the loop stops at the buffer's end or the item count, whichever
            // is first: 8 bytes with 5 items reported give two words.
            for (uint32_t i = 0; i + 4 <= bufLen && i / 4 < *items; i += 4)
                words->push_back(rd32(buf.data(), i));
        }
    }
    return r;
}

std::vector<uint8_t> ConfigPacket(const afecfg::DemoPanel& panel, int32_t idleMs,
                                  const std::string& project) {
    using cfgpkt::Entry;
    using cfgpkt::SubPacket;
    std::vector<SubPacket> subs;
    subs.push_back(cfgpkt::MetaSubPacket(1, 0, 0, 0, 0, project));
    // The reference algorithm configuration, then the controller driver's
    // four (sensor, touch controller, pre-classifier and board), both for
    // the same simulated ZRK20H panel.
    subs.push_back(algocfg::ReferenceSubPacket({.afe = panel}));
    // The reference gesture-engine configuration; the framework passes it
    // over, the engine reads it from the packet its use cases get.
    subs.push_back(auecfg::ReferenceSubPacket());
    for (SubPacket& s : afecfg::DemoSubPackets(panel)) subs.push_back(std::move(s));
    // Framework table version 1.1; the active-idle time in milliseconds;
    // the Kord firmware comes as a container with an image per mode.
    subs.push_back(SubPacket(
        cfgpkt::kSubFramework,
        {Entry::U32(0, 1), Entry::U32(1, 1), Entry::I32(0x100, idleMs), Entry::U32(0x102, 1)}));
    cfgpkt::Blob blob({cfgpkt::Packet(std::move(subs))});
    return blob.Build();
}

// Both the motion and the gesture fields are read whatever the event type is, so the caller must
// go by eventType, and ev must hold all kBlobEventSize bytes.
BlobEvent DecodeBlobEvent(const uint8_t* ev) {
    auto i16 = [ev](size_t o) { return static_cast<int16_t>(ev[o] | ev[o + 1] << 8); };
    // The bits are copied rather than converted: a cast from u would turn the pattern into its
    // numeric value.
    auto f32 = [ev](size_t o) {
        float f;
        uint32_t u = rd32(ev, o);
        memcpy(&f, &u, sizeof f);
        return f;
    };
    BlobEvent b;
    b.eventType = i16(0);
    // The motion record at 4: id, tool, action, history size, 255 boxes of
    // 36 bytes from 12, the time; the gesture record at 9,196.
    b.id = ev[4];
    b.tool = i16(6);
    b.action = i16(8);
    b.historySize = ev[10];
    // Boxes are stored oldest first, so the last one is taken: a history of 3 gives 12 + 36 * 2 =
    // 84. A history of 0 reads the first box, as 1 does, instead of wrapping below zero.
    const size_t box = 12 + 36 * size_t(b.historySize == 0 ? 0 : b.historySize - 1);
    b.box = {f32(box),      f32(box + 4),  f32(box + 8),  f32(box + 12), f32(box + 16),
             f32(box + 20), f32(box + 24), f32(box + 28), f32(box + 32)};
    b.eventTime = rd32(ev, 9192);
    b.gestureType = i16(9196);
    b.toolOrientation = i16(9198);
    b.distX = f32(27584);
    b.distY = f32(27588);
    return b;
}

std::vector<uint8_t> EngineConfigPacket() {
    return cfgpkt::Blob({cfgpkt::Packet({auecfg::ReferenceSubPacket()})}).Build();
}

std::vector<uint8_t> DefaultConfigPacket(const afecfg::DemoPanel& panel) {
    return ConfigPacket(panel, kDefaultIdleMs, "touchd-sim");
}

bool DecodeLogPacket(const uint8_t* p, size_t avail, LogPacket* out) {
    if (avail < 12) return false;
    LogPacket lp;
    lp.tag = rd32(p, 0);
    lp.seq = rd32(p, 4);
    lp.length = rd32(p, 8);
    // The length includes the 12-byte head, and may be less than avail.
    if (lp.length < 12 || lp.length > avail) return false;
    size_t off = 12;
    // Fewer than 8 bytes left cannot hold a sub-packet head and are ignored.
    while (off + 8 <= lp.length) {
        uint32_t tag = rd32(p, off);
        uint32_t len = rd32(p, off + 4);
        // A sub-packet's length counts its own head, so a smaller value is malformed, and 0 would
        // never advance. A bad one ends the list but not the decoding: the call still returns true
        // with those found before it, where DecodeGestureLog would refuse the packet.
        if (len < 8 || len > lp.length - off) break;
        lp.subs.emplace_back(tag, len);
        off += len;
    }
    *out = std::move(lp);
    return true;
}

}  // namespace touchd
