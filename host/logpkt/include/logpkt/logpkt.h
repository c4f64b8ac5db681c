// Reader of the log packets the touch library writes into the host-shared
// buffers: frame packets (0xA000), idle/touch-to-wake packets (0xA800) and
// the metadata packet (0xA000 without a common sub-packet). Every length is
// checked against what encloses it; damaged input gives "malformed" lines,
// never a read past the bytes given.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace logpkt {

constexpr uint32_t kFramePacket = 0xA000u;
constexpr uint32_t kIdleTtwPacket = 0xA800u;

// Text of the packet at the start of `data` (one line per record).
// `used`, when given, receives the packet's length (0 when there is no
// whole container header), so a caller can walk packets laid end to end.
std::string Decode(const uint8_t* data, size_t size, size_t* used = nullptr);

}  // namespace logpkt
