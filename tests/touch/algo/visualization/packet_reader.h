// Reads a visualization packet the way the host does: little-endian fields,
// entries that each state their size, closed by a filler.
#pragma once

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "algo/visualization.h"

namespace vizpkt {

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8 | uint32_t{b.at(at + 2)} << 16 |
           uint32_t{b.at(at + 3)} << 24;
}

inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

inline int16_t S16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int16_t>(U16(b, at));
}

struct Entry {
    uint32_t id;
    uint32_t size;
    size_t at;  // offset of the entry header in the packet
};

// The entries of a packet, filler included; a malformed chain fails the test.
inline std::vector<Entry> Entries(const std::vector<uint8_t>& b) {
    std::vector<Entry> out;
    EXPECT_GE(b.size(), 8u);
    if (b.size() < 8) return out;
    EXPECT_EQ(U32(b, 0), VREX_VISUALIZATION_PACKET_ID);
    const size_t declared = U32(b, 4);
    EXPECT_EQ(declared, b.size());
    size_t at = 8;
    while (at + 8 <= declared) {
        const Entry e{U32(b, at), U32(b, at + 4), at};
        if (e.size < 8 || at + e.size > declared) {
            ADD_FAILURE() << "entry 0x" << std::hex << e.id << " of " << std::dec << e.size
                          << " bytes at " << at << " runs past the packet of " << declared;
            break;
        }
        out.push_back(e);
        if (e.id == VREX_VISUALIZATION_FILLER_ID) break;
        at += e.size;
    }
    return out;
}

struct SubPacket {
    uint32_t type;
    uint32_t size;
    uint32_t lenPlus4;
    size_t payload;  // offset of the first payload byte
};

inline std::vector<SubPacket> SubPackets(const std::vector<uint8_t>& b, const Entry& e) {
    std::vector<SubPacket> out;
    size_t at = e.at + 8;
    while (at + 12 <= e.at + e.size) {
        const SubPacket s{U32(b, at), U32(b, at + 4), U32(b, at + 8), at + 12};
        if (s.size < 12 || at + s.size > e.at + e.size) {
            ADD_FAILURE() << "sub-packet " << s.type << " runs past its entry";
            break;
        }
        out.push_back(s);
        at += s.size;
    }
    EXPECT_EQ(at, e.at + e.size) << "sub-packets do not fill their entry";
    return out;
}

inline std::vector<uint32_t> Types(const std::vector<SubPacket>& subs) {
    std::vector<uint32_t> t;
    for (const SubPacket& s : subs) t.push_back(s.type);
    return t;
}

inline std::vector<uint32_t> Ids(const std::vector<Entry>& entries) {
    std::vector<uint32_t> ids;
    for (const Entry& e : entries) ids.push_back(e.id);
    return ids;
}

}  // namespace vizpkt
