// Host-side client of the Zipcall_Touch interface: one function per method
// the daemon uses, each building the method word and buffers exactly as the
// wire layout says and decoding the results.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "afecfg/afecfg.h"
#include "zipcall/zipcall_runtime.h"

namespace touchd {

// Method ids of the interface (methods above 30 travel as method 31).
enum Method : uint32_t {
    kOpen = 0,
    kClose = 1,
    kOpenSys = 2,
    kInit = 3,
    kDeInit = 4,
    kStart = 5,
    kStop = 6,
    kGetLogBufSize = 7,
    kSetLogMask = 8,
    kToggleLogging = 9,
    kGetConfigProperty = 10,
    kSetParams = 11,
    kGetTouchEvent = 12,
    kCloseSys = 13,
    kDownloadFirmware = 15,
    kSetTTW = 16,
    kSendCommand = 19,
    kGetIntfVersions = 42,
    // The gesture engine's lifecycle.
    kAueOpenSys = 21,
    kAueCloseSys = 22,
    kAueInit = 23,
    kAueDeInit = 24,
    // Its use cases and their events.
    kAueGetEvent = 25,
    kAueUcInit = 27,
    kAueUcDeInit = 28,
    kAueUcGetModelInfo = 29,
    kAueUcSetModel = 30,
    kAueUcStartDetect = 31,
    kAueUcStopDetect = 32,
    kAueUcAddSymbol = 34,
};

// The stroke use case (id 0): its event record, a trajectory and the
// training record of one new symbol as they travel.
constexpr uint32_t kAueUcStroke = 0;
constexpr uint32_t kStrokeEventSize = 2948;
constexpr uint32_t kStrokeTrajectorySize = 2944;
constexpr uint32_t kStrokeTrngDataSize = 8836;
constexpr size_t kStrokeMaxStrokes = 15;
constexpr size_t kStrokeMaxPoints = 360;
constexpr uint32_t kSymbolDoubleTap = 257;
constexpr uint32_t kSymbolNone = 0xFFFF;

// A drawn gesture: each stroke's points in screen pixels.
using StrokePoints = std::vector<std::vector<std::pair<int32_t, int32_t>>>;

struct StrokeEvent {
    uint32_t symbolId = kSymbolNone;
    StrokePoints strokes;
};

// The event as AUE_GetEvent hands it over; counts beyond the record's
// limits are cut to them.
StrokeEvent DecodeStrokeEvent(const uint8_t* ev);
// A trajectory record (nNumStrokes, aStrokeLen[15], aTouchPt[360]) of
// these strokes, cut to the record's limits.
void EncodeTrajectory(const StrokePoints& strokes, uint8_t* out);
// The training record of one symbol from up to three samples.
std::vector<uint8_t> EncodeTrainingData(const std::vector<StrokePoints>& samples);

// The gesture engine's log packet ("AueP"): the symbol it classified, in
// touch-to-wake or active context, and the trajectory. False when the bytes
// are no such packet or its entries overrun it.
struct GestureLog {
    uint32_t symbolId = kSymbolNone;
    bool touchToWake = false;
    StrokePoints strokes;
};
bool DecodeGestureLog(const uint8_t* p, size_t avail, GestureLog* out);

// The blob use case (id 2) and its event record as it comes off the wire.
constexpr uint32_t kAueUcBlob = 2;
constexpr uint32_t kBlobEventSize = 27596;

struct BlobBox {
    float ulx, uly, urx, ury, llx, lly, lrx, lry, rotation;
};

struct BlobEvent {
    int16_t eventType = 0;  // 1 gesture, 2 motion, 3 both
    uint8_t id = 0;
    int16_t tool = 0;
    int16_t action = 0;
    uint8_t historySize = 0;
    BlobBox box{};  // the newest box of the contact
    uint32_t eventTime = 0;
    int16_t gestureType = 0;
    int16_t toolOrientation = 0;
    float distX = 0, distY = 0;
};

BlobEvent DecodeBlobEvent(const uint8_t* ev);

constexpr int kBadParam = static_cast<int>(0x8000040eu);
constexpr int kUnsupported = static_cast<int>(0x80000414u);
constexpr uint32_t kEventOutSize = 2440;
constexpr uint32_t kStopFrameId = 0xFFFFFFFFu;

struct Point {
    int32_t id, x, y, bStylus, major, minor, orientation, hasOrientation, area;
};

struct Frame {
    uint8_t isDropFrame = 0;
    uint8_t hasTouch = 0;
    int32_t numTouch = 0;
    Point pt[10] = {};
    uint8_t buttonStatus = 0;
};

// A touch event as it came off the wire.
struct Event {
    uint8_t logInfoPresent = 0;
    uint32_t frameID = 0;
    int32_t numFrame = 0;
    Frame frame[5];
    uint8_t sensorDataPresent = 0;
    uint64_t logAddr = 0;  // host-side address of the log packet
    uint32_t logSize = 0;
    std::vector<uint8_t> raw;  // the 2,440 bytes of the primary output
};

// Decodes the primary output of KYT_GetTouchEvent.
Event DecodeEvent(const uint8_t* out);
// The same into an event that may be reused: every field is overwritten and
// the raw bytes keep their buffer.
void DecodeEventInto(const uint8_t* out, Event* ev);

class Client {
  public:
    Client(const zipcall::Runtime& rt, zipcall::RemoteHandle remote) : rt_(rt), remote_(remote) {}

    int OpenSys(uint32_t* handle);
    int SetParams(uint32_t handle, const std::vector<uint8_t>& packet, uint32_t* bitmap);
    int Init(uint32_t handle);
    // The Kord firmware container (after Init, before the first Start).
    int DownloadFirmware(uint32_t handle, const std::vector<uint8_t>& image);
    int Start(uint32_t handle);
    int Stop(uint32_t handle);
    int DeInit(uint32_t handle);
    int CloseSys(uint32_t handle);
    // The gesture engine on a framework instance (interface version 1.0).
    int AueOpenSys(uint32_t kytHandle, uint32_t* aue);
    int AueInit(uint32_t aue);
    int AueDeInit(uint32_t aue);
    int AueCloseSys(uint32_t aue);
    // A use case made with an engine configuration packet; its handle.
    int AueUcInit(uint32_t aue, uint32_t ucId, const std::vector<uint8_t>& cfg, uint32_t* uc);
    int AueUcDeInit(uint32_t uc);
    // Maps the use case's model buffer shared with the host and has the use
    // case adopt it (the stroke use case keeps its user symbols there).
    int AueUcGetModelInfo(uint32_t uc, uint32_t* size, uint32_t* count, uint64_t* hostAddr);
    int AueUcSetModel(uint32_t uc, uint32_t count);
    // Trains a user symbol from a training record; its id.
    int AueUcAddSymbol(uint32_t uc, const std::vector<uint8_t>& trainingData, uint32_t* id);
    int AueUcStartDetect(uint32_t uc);
    int AueUcStopDetect(uint32_t uc);
    // Blocks until the use case's next event (ev is sized to hold it);
    // non-zero when woken without one (its detection stopped).
    int AueGetEvent(uint32_t aue, uint32_t ucId, std::vector<uint8_t>* ev);
    int ToggleLogging(uint32_t handle, bool enable);
    int GetLogBufSize(uint32_t handle, int32_t* size);
    // The visualization stages the algorithm adds to each frame's log packet.
    int SetLogMask(uint32_t handle, uint32_t mask);
    int SetTTW(uint32_t handle, uint32_t mask);
    // Blocks until an event, 3 when the framework goes down.
    int GetTouchEvent(uint32_t handle, Event* ev);
    int SendCommand(uint32_t handle, const std::string& command, const std::vector<int32_t>& args,
                    uint8_t accessLevel, uint32_t outLen, int32_t* result, std::string* output);
    // The metadata packet into `out` (resized to the buffer given, `bufLen`).
    int GetConfigProperty(uint32_t handle, uint32_t bufLen, std::vector<uint8_t>* out);
    int GetIntfVersions(uint16_t* magic, uint16_t* items, std::vector<uint32_t>* words,
                        uint32_t bufLen = 8);

  private:
    const zipcall::Runtime& rt_;
    zipcall::RemoteHandle remote_;
};

// A configuration for a simulated ZRK20H panel: meta (naming `project`),
// the reference algorithm configuration, the controller driver's four and
// the framework sub-packets in one CfgP packet, with the framework's
// active-idle time `idleMs` (-1: never idle).
std::vector<uint8_t> ConfigPacket(const afecfg::DemoPanel& panel, int32_t idleMs,
                                  const std::string& project);

// The reference engine configuration in a packet of its own, as the engine's
// use cases take it.
std::vector<uint8_t> EngineConfigPacket();

// The built-in configuration: the demo panel, idle after three seconds.
std::vector<uint8_t> DefaultConfigPacket(const afecfg::DemoPanel& panel = {});

// One decoded log packet: container tag, sequence, length and its
// sub-packets (tag, length). False when the bytes are not a packet.
struct LogPacket {
    uint32_t tag = 0;
    uint32_t seq = 0;
    uint32_t length = 0;
    std::vector<std::pair<uint32_t, uint32_t>> subs;
};
bool DecodeLogPacket(const uint8_t* p, size_t avail, LogPacket* out);

}  // namespace touchd
