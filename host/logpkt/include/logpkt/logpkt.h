// Reader of the log packets the touch library writes into the host-shared
// buffers: frame packets (0xA000), idle/touch-to-wake packets (0xA800) and
// the metadata packet (0xA000 without a common sub-packet). Every length is
// checked against what encloses it; damaged input gives "malformed" lines,
// never a read past the bytes given.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace logpkt {

constexpr uint32_t kFramePacket = 0xA000u;
constexpr uint32_t kIdleTtwPacket = 0xA800u;

struct Options {
    // Every sample of each frame and baseline record as rows of the
    // frame's width, and the frame minus its baseline where both are there.
    bool grid = false;
};

struct Decoded {
    std::string text;  // one line per record
    size_t used = 0;   // the packet's length; 0 without a whole container header
    bool ok = false;   // a known packet with nothing damaged or cut
};

// The packet at the start of `data`; `used` lets a caller walk packets laid
// end to end.
Decoded Decode(const uint8_t* data, size_t size, const Options& opt);
// The text alone, as above without grids.
std::string Decode(const uint8_t* data, size_t size, size_t* used = nullptr);

// What a host shows of a packet at a glance.
struct Summary {
    enum Kind { kActive, kIdle, kTouchToWake, kMetadata, kUnknown };
    Kind kind = kUnknown;
    uint32_t tag = 0, seq = 0, length = 0;
    bool hasFrameInfo = false;
    uint32_t frame = 0, time = 0, width = 0, height = 0;  // time: low 32 bits, microseconds
    bool hasAfeParams = false;
    uint32_t scanRate = 0, reportRate = 0;
    bool dropped = false;           // the touch output says the frame was dropped
    std::vector<int32_t> touchIds;  // of the touch records, in packet order
};
// False when the bytes hold no whole container.
bool Summarize(const uint8_t* data, size_t size, Summary* out);

}  // namespace logpkt
