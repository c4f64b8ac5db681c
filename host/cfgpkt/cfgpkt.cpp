// Configuration blob builder.
#include <string.h>

#include "cfgpkt/cfgpkt.h"

namespace cfgpkt {

// Builds the byte form of a configuration blob from a tree of values: Blob holds packets, these
// hold sub-packets, and these hold entries that may nest. Blob::Build writes the magic and lets
// each level append its header and then its content to one shared output vector. TrueSize walks
// the same tree to supply the header sizes, so it has to count exactly the bytes that Serialize
// writes. A size override replaces only the number written in its own header; the content and the
// sizes of the enclosing levels stay as they were.
void PutU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

namespace {

// Common path of the fixed-width factories. n must be at most 4, the width of bits, into which v
// is copied.
Entry Scalar(uint32_t id, uint8_t type, const void* v, size_t n) {
    Entry e;
    e.id = id;
    e.type = type;
    const uint8_t* p = static_cast<const uint8_t*>(v);
    // Host and wire are both little-endian here; copy byte by byte anyway.
    uint32_t bits = 0;
    memcpy(&bits, p, n);
    for (size_t i = 0; i < n; i++) e.payload.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return e;
}

}  // namespace

Entry Entry::U32(uint32_t id, uint32_t v) {
    return Scalar(id, kU32, &v, 4);
}
Entry Entry::I32(uint32_t id, int32_t v) {
    return Scalar(id, kI32, &v, 4);
}
Entry Entry::U16(uint32_t id, uint16_t v) {
    return Scalar(id, kU16, &v, 2);
}
Entry Entry::I16(uint32_t id, int16_t v) {
    return Scalar(id, kI16, &v, 2);
}
Entry Entry::U8(uint32_t id, uint8_t v) {
    return Scalar(id, kU8, &v, 1);
}
Entry Entry::I8(uint32_t id, int8_t v) {
    return Scalar(id, kI8, &v, 1);
}
Entry Entry::Float(uint32_t id, float v) {
    return Scalar(id, kFloat, &v, 4);
}
Entry Entry::Bool(uint32_t id, uint8_t v) {
    return Scalar(id, kBool, &v, 1);
}

Entry Entry::String(uint32_t id, const std::string& s) {
    Entry e;
    e.id = id;
    e.type = kString;
    e.payload.assign(s.begin(), s.end());
    return e;
}

// The children stay as entries and are written by Serialize, so payload is left empty here.
Entry Entry::Map(uint32_t id, std::vector<Entry> children) {
    Entry e;
    e.id = id;
    e.type = kMap;
    e.children = std::move(children);
    return e;
}

// Same layout as a map on the wire; only the type byte tells them apart.
Entry Entry::Array(uint32_t id, std::vector<Entry> elements) {
    Entry e = Map(id, std::move(elements));
    e.type = kArray;
    return e;
}

Entry Entry::Raw(uint32_t id, uint8_t type, Bytes payload) {
    Entry e;
    e.id = id;
    e.type = type;
    e.payload = std::move(payload);
    return e;
}

// The 8 bytes are this entry's own header. A map holding one U16 entry gives 8 + (8 + 2) = 18. An
// override in a child is ignored here.
uint32_t Entry::TrueSize() const {
    uint32_t n = 8 + static_cast<uint32_t>(payload.size());
    for (const Entry& c : children) n += c.TrueSize();
    return n;
}

void Entry::Serialize(Bytes& out) const {
    // Only the low 24 bits of the id are written; the type takes the fourth byte.
    out.push_back(static_cast<uint8_t>(id & 0xFF));
    out.push_back(static_cast<uint8_t>((id >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>((id >> 16) & 0xFF));
    out.push_back(type);
    PutU32(out, size.value_or(TrueSize()));
    out.insert(out.end(), payload.begin(), payload.end());
    for (const Entry& c : children) c.Serialize(out);
}

// extra counts too, so raw bytes after the entries still lie inside the sub-packet's stated size.
uint32_t SubPacket::TrueSize() const {
    uint32_t n = 8 + static_cast<uint32_t>(extra.size());
    for (const Entry& e : entries) n += e.TrueSize();
    return n;
}

void SubPacket::Serialize(Bytes& out) const {
    PutU32(out, id);
    PutU32(out, size.value_or(TrueSize()));
    for (const Entry& e : entries) e.Serialize(out);
    out.insert(out.end(), extra.begin(), extra.end());
}

uint32_t Packet::TrueSize() const {
    // Three 32-bit header fields: id, number and size.
    uint32_t n = 12;
    for (const SubPacket& s : subs) n += s.TrueSize();
    return n;
}

void Packet::Serialize(Bytes& out) const {
    PutU32(out, id);
    PutU32(out, number);
    PutU32(out, size.value_or(TrueSize()));
    for (const SubPacket& s : subs) s.Serialize(out);
}

Bytes Blob::Build() const {
    Bytes out;
    PutU32(out, magic);
    for (const Packet& p : packets) p.Serialize(out);
    // The trailer follows the last packet and is counted in no size field.
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

Bytes EntryBytes(const std::vector<Entry>& entries) {
    Bytes out;
    for (const Entry& e : entries) e.Serialize(out);
    return out;
}

SubPacket MetaSubPacket(uint32_t fmtMajor, uint32_t fmtMinor, uint32_t projMajor,
                        uint32_t projMinor, uint32_t projCustom, const std::string& project) {
    SubPacket s(kSubMeta,
                {Entry::U32(0, fmtMajor), Entry::U32(1, fmtMinor), Entry::U32(6, projMajor),
                 Entry::U32(7, projMinor), Entry::U32(8, projCustom)});
    // An empty name adds no entry at all, which leaves five 12-byte entries and a sub-packet of 8
    // + 60 = 68 bytes.
    if (!project.empty()) s.entries.push_back(Entry::String(9, project));
    return s;
}

}  // namespace cfgpkt
