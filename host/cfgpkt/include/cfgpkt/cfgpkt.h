// Builder and reader of configuration blobs (magic, packets, sub-packets,
// tagged entries; all little-endian). Every size is computed from the
// content unless a test overrides it to make a malformed blob.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cfgpkt {

constexpr uint32_t kMagic = 0x63546D49u;
constexpr uint32_t kPktCfgP = 0x50676643u;  // "CfgP"
constexpr uint32_t kPktSubPkts = 0xA000u;
constexpr uint32_t kSubMeta = 0x6174656Du;  // "meta"
constexpr uint32_t kSubAlgo = 0xC100u;
constexpr uint32_t kSubPlatform = 0x44313C20u;
constexpr uint32_t kSubFramework = 0x3D314216u;

enum EntryType : uint8_t {
    kBlob = 0,
    kU32 = 1,
    kI32 = 2,
    kU16 = 3,
    kI16 = 4,
    kFloat = 5,
    kBool = 6,
    kString = 7,
    kMap = 8,
    kArray = 9,
    kU8 = 10,
    kI8 = 11,
};

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& out, uint16_t v);
void PutU32(Bytes& out, uint32_t v);

// One entry: 24-bit ID, type byte, u32 size (header included), payload.
// Maps and arrays carry child entries instead of a payload.
struct Entry {
    uint32_t id = 0;
    uint8_t type = kBlob;
    Bytes payload;
    std::vector<Entry> children;
    std::optional<uint32_t> size;  // written instead of the true size

    static Entry U32(uint32_t id, uint32_t v);
    static Entry I32(uint32_t id, int32_t v);
    static Entry U16(uint32_t id, uint16_t v);
    static Entry I16(uint32_t id, int16_t v);
    static Entry U8(uint32_t id, uint8_t v);
    static Entry I8(uint32_t id, int8_t v);
    static Entry Float(uint32_t id, float v);
    static Entry Bool(uint32_t id, uint8_t v);
    static Entry String(uint32_t id, const std::string& s);
    static Entry Map(uint32_t id, std::vector<Entry> children);
    // Array elements are entries too; their IDs are not interpreted.
    static Entry Array(uint32_t id, std::vector<Entry> elements);
    static Entry Raw(uint32_t id, uint8_t type, Bytes payload);

    Entry& WithSize(uint32_t s) {
        size = s;
        return *this;
    }
    uint32_t TrueSize() const;
    void Serialize(Bytes& out) const;
};

struct SubPacket {
    uint32_t id = 0;
    std::vector<Entry> entries;
    Bytes extra;                   // raw bytes after the entries
    std::optional<uint32_t> size;  // written instead of the true size

    SubPacket() = default;
    SubPacket(uint32_t i, std::vector<Entry> e = {}) : id(i), entries(std::move(e)) {}
    SubPacket& WithSize(uint32_t s) {
        size = s;
        return *this;
    }
    uint32_t TrueSize() const;
    void Serialize(Bytes& out) const;
};

struct Packet {
    uint32_t id = kPktCfgP;
    uint32_t number = 0;
    std::vector<SubPacket> subs;
    std::optional<uint32_t> size;

    Packet() = default;
    Packet(std::vector<SubPacket> s, uint32_t i = kPktCfgP) : id(i), subs(std::move(s)) {}
    Packet& WithSize(uint32_t s) {
        size = s;
        return *this;
    }
    uint32_t TrueSize() const;
    void Serialize(Bytes& out) const;
};

struct Blob {
    uint32_t magic = kMagic;
    std::vector<Packet> packets;
    Bytes trailer;  // raw bytes after the last packet

    Blob() = default;
    Blob(std::vector<Packet> p) : packets(std::move(p)) {}
    Bytes Build() const;
};

// The entries alone, as a sub-packet payload.
Bytes EntryBytes(const std::vector<Entry>& entries);

// A meta sub-packet: format version, project versions and, when not empty, the project name.
SubPacket MetaSubPacket(uint32_t fmtMajor, uint32_t fmtMinor, uint32_t projMajor = 0,
                        uint32_t projMinor = 0, uint32_t projCustom = 0,
                        const std::string& project = "");

// Lists a blob as text, one line per packet, sub-packet and entry. Never
// reads outside [data, data + len); malformed parts end with an "error:" line.
struct DumpResult {
    std::string text;
    bool ok = true;
};
// Text added to an entry's line (its name, say), from the id of the
// sub-packet that holds it, its id, type and payload.
using Annotate = std::function<std::string(uint32_t sub, uint32_t id, uint8_t type,
                                           const uint8_t* payload, size_t len)>;
DumpResult Dump(const uint8_t* data, size_t len, const Annotate& note = {});
// The same for a bare entry list (the payload of sub-packet `sub`).
DumpResult DumpEntries(const uint8_t* data, size_t len, uint32_t sub = 0,
                       const Annotate& note = {});

const char* EntryTypeName(uint8_t type);

}  // namespace cfgpkt
