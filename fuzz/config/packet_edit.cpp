/*
 * Walks a packet's nested length-prefixed records (packet, sub-packets, entries, maps of entries)
 * and changes values in the caller's buffer. A table of known scalar rows, built on first use and
 * constant afterwards, says which entries may be touched and how wide their values are. Edits
 * first locate the row's sub-packet, then overwrite matching entries or open a gap for a new one
 * and enlarge the lengths around it. Lengths read from the input are checked against the enclosing
 * record before they are followed.
 */
#include "packet_edit.h"

#include <string.h>

#include <unordered_map>

#include "cfgpkt/cfg_tables.h"
#include "cfgpkt/cfgpkt.h"
#include "parser/config_parser.h"

namespace cfgfuzz {
namespace {

// Magic, then the packet's tag, number and length, then its sub-packets.
constexpr size_t kPkt = kInputHeader + 4, kSubs = kPkt + 12;
// The size word counts these 8 bytes as well, so an entry with a 4-byte value has size 12.
constexpr size_t kHdr = 8;  // id and type, size

// Put together byte by byte, as the words are little-endian and may lie at any alignment.
uint32_t Rd32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Parts of field names that mark a row some consumer sizes, indexes, loops,
// shifts, converts or divides with.
bool Hot(const char* name) {
    if (name == nullptr) return false;
    // Matching is by case-sensitive substring. Some words lack their first letter so that both
    // spellings hit: "rumming" finds "drumming" and "Drumming".
    static const char* const kWords[] = {
        "num",     "Num",    "count",   "Count", "pulses", "Pitch", "Pixel", "Offset", "offset",
        "shift",   "Shift",  "rumming", "Rate",  "rate",   "actor", "Ave",   "ave",    "SelfCap",
        "selfcap", "selfcp", "Line",    "line",  "size",   "Size",  "len",   "Len",    "eriod",
        "epth",    "rames",  "weight",  "scale", "Scale",  "_Thd",  "idth",  "eight",  "Index",
        "index",   "button", "Button",  "tx_",   "rx_",    "mode",  "Mode"};
    for (const char* w : kWords)
        if (strstr(name, w) != nullptr) return true;
    return false;
}

// byKey holds positions in rows, not pointers, because rows still grows and may move while it is
// filled. hot holds copies.
struct Tables {
    std::vector<Row> rows, hot;
    std::unordered_map<uint64_t, size_t> byKey;
};

// The sub-packet goes in the high half, so equal entry ids in two sub-packets stay apart.
uint64_t Key(uint32_t sub, uint32_t id) {
    return uint64_t{sub} << 32 | id;
}

const Tables& Collect() {
    static const Tables t = [] {
        Tables r;
        // The sub-packets of the reference packets: the algorithm, the
        // controller driver's four, the platform and the framework.
        static const uint32_t kSubIds[] = {
            cfgpkt::kSubAlgo, 0xF100, 0xE100, 0xD100, cfgpkt::kSubPlatform, cfgpkt::kSubFramework};
        for (uint32_t sub : kSubIds) {
            // Ids below 0x10000, and the driver tables' (group << 16 | row).
            for (uint32_t n = 0; n < 0x10000 + 8 * 0x1000; ++n) {
                // For n = 0x11005 the group is 0x1005 / 0x1000 + 1 = 2 and the row 5, giving id
                // 0x20005. Groups run from 1 to 8.
                const uint32_t id =
                    n < 0x10000 ? n : ((n - 0x10000) / 0x1000 + 1) << 16 | n % 0x1000;
                cfgpkt::KnownEntry e;
                if (!cfgpkt::LookUp(sub, id, &e)) continue;
                const auto bytes = static_cast<uint8_t>(
                    ToolCfgValueWidth(static_cast<toolCfgEntryType_type>(e.type)));
                // A type without a value width is no scalar and is left out, so a Row's bytes is
                // never 0.
                if (bytes == 0) continue;
                r.byKey[Key(sub, id)] = r.rows.size();
                r.rows.push_back({sub, id, e.type, bytes, e.name});
            }
        }
        for (const Row& row : r.rows)
            if (Hot(row.name)) r.hot.push_back(row);
        return r;
    }();
    // The tables live until the process ends and no longer change, so callers may keep pointers to
    // rows.
    return t;
}

const Row* Find(uint32_t sub, uint32_t id) {
    const Tables& t = Collect();
    const auto it = t.byKey.find(Key(sub, id));
    return it == t.byKey.end() ? nullptr : &t.rows[it->second];
}

// The sub-packet `sub` of the first packet: [at, at + len). false when the
// packet is not laid out as expected or has no such sub-packet.
bool FindSub(const uint8_t* data, size_t size, uint32_t sub, size_t* at, size_t* len) {
    if (size < kSubs) return false;
    // The packet's length counts from kPkt and includes its own 12 header bytes; 12 therefore
    // means a packet without sub-packets.
    const size_t pktLen = Rd32(data + kPkt + 8);
    if (pktLen < 12 || kPkt + pktLen > size) return false;
    for (size_t a = kSubs; a + kHdr <= kPkt + pktLen;) {
        const uint32_t id = Rd32(data + a), l = Rd32(data + a + 4);
        // A length below the header size has to be refused: with 0 the walk would never advance.
        if (l < kHdr || a + l > kPkt + pktLen) return false;
        if (id == sub) {
            *at = a;
            *len = l;
            return true;
        }
        a += l;
    }
    return false;
}

// Calls f(entryAt, id, type, size) for each entry in [from, to), into maps.
template <class F>
void ForEach(const uint8_t* data, uint32_t sub, size_t from, size_t to, int depth, F&& f) {
    for (size_t e = from; e + kHdr <= to;) {
        const uint32_t word = Rd32(data + e), len = Rd32(data + e + 4);
        // A broken length ends the walk of this level without an error; entries already passed to
        // f stay handled.
        if (len < kHdr || e + len > to) return;
        const uint32_t id = word & 0xFFFFFFu;
        const uint8_t type = static_cast<uint8_t>(word >> 24);
        f(e, id, type, len);
        // f sees a map before its contents. Maps at depths 0 to 3 are entered, which bounds the
        // recursion on nested input.
        if (type == TOOL_CFG_ENTRY_TYPE_MAP && depth < 4)
            ForEach(data, sub, e + kHdr, e + len, depth + 1, f);
        e += len;
    }
}

}  // namespace

const std::vector<Row>& Rows() {
    return Collect().rows;
}

const std::vector<Row>& HotRows() {
    return Collect().hot;
}

const Row* RowNamed(const char* name) {
    // Names may be null, and the first match in table order wins.
    for (const Row& r : Collect().rows)
        if (r.name != nullptr && strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

uint32_t ExtremeValue(const Row& row, uint32_t pick) {
    static const uint32_t kInts[] = {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0,          1,
                                     2,           0x10000u,    0x8000u,     0xFFFFu,    0x80u,
                                     0xFFu,       16,          65,          0x40000000u};
    static const uint32_t kFloats[] = {0x7F7FFFFFu /* FLT_MAX */, 0xFF7FFFFFu /* -FLT_MAX */,
                                       0x7FC00000u /* NaN */,     0x7F800000u /* inf */,
                                       0xFF800000u /* -inf */,    0,
                                       0x0DA24260u /* 1e-30 */,   0xBF800000u /* -1 */,
                                       0x4F000000u /* 2^31 */,    0x501502F9u /* 1e10 */};
    static const uint32_t kHalves[] = {0x8000u, 0x7FFFu, 0xFFFFu, 0,      1, 16,
                                       15,      0x80u,   0xFFu,   0x100u, 65};
    static const uint32_t kBytes[] = {0x80u, 0x7Fu, 0xFFu, 0, 1, 2, 16, 64};
    // Floats are told by type, the rest by width. pick wraps around the list: 15 on the 14 entries
    // of kInts gives index 1, 0x7FFFFFFF.
    switch (row.type) {
        case TOOL_CFG_ENTRY_TYPE_FLOAT:
            return kFloats[pick % (sizeof kFloats / sizeof kFloats[0])];
        default:
            break;
    }
    switch (row.bytes) {
        case 4:
            return kInts[pick % (sizeof kInts / sizeof kInts[0])];
        case 2:
            return kHalves[pick % (sizeof kHalves / sizeof kHalves[0])];
        default:
            return kBytes[pick % (sizeof kBytes / sizeof kBytes[0])];
    }
}

size_t InsertEntry(uint8_t* data, size_t size, size_t maxSize, const Row& row, uint32_t v) {
    const size_t add = kHdr + row.bytes;
    size_t at = 0, len = 0;
    // Both refusals come before the first write, so after a 0 the input is unchanged and the
    // caller can still mutate it another way.
    if (size + add > maxSize || !FindSub(data, size, row.sub, &at, &len)) return 0;
    // The algorithm's record is the sub-packet's map; the other tables are flat.
    size_t end = at + len, mapLen = 0;
    for (size_t e = at + kHdr; e + kHdr <= at + len;) {
        const uint32_t word = Rd32(data + e), elen = Rd32(data + e + 4);
        if (elen < kHdr || e + elen > at + len) break;
        cfgpkt::KnownEntry k;
        if (static_cast<uint8_t>(word >> 24) == TOOL_CFG_ENTRY_TYPE_MAP &&
            cfgpkt::LookUp(row.sub, word & 0xFFFFFFu, &k) && k.type == TOOL_CFG_ENTRY_TYPE_MAP &&
            row.sub == cfgpkt::kSubAlgo) {
            // Remembers where the map's length word lies; 0 stands for no map, as no entry can
            // start that early. The new entry then goes at the map's end instead of the
            // sub-packet's.
            mapLen = e + 4;
            end = e + elen;
            break;
        }
        e += elen;
    }
    // Moves everything behind the insertion point, later sub-packets included. The ranges overlap,
    // hence memmove.
    memmove(data + end + add, data + end, size - end);
    Wr32(data + end, row.id | uint32_t{row.type} << 24);
    Wr32(data + end + 4, static_cast<uint32_t>(add));
    for (size_t i = 0; i < row.bytes; ++i)
        data[end + kHdr + i] = static_cast<uint8_t>(v >> (8 * i));
    // The length words lie before the insertion point, so the move left them in place. A 4-byte
    // value adds 12 to each: a sub-packet of 100 becomes 112.
    if (mapLen != 0) Wr32(data + mapLen, Rd32(data + mapLen) + static_cast<uint32_t>(add));
    Wr32(data + at + 4, static_cast<uint32_t>(len + add));
    Wr32(data + kPkt + 8, Rd32(data + kPkt + 8) + static_cast<uint32_t>(add));
    return size + add;
}

size_t SetValue(uint8_t* data, size_t size, size_t maxSize, const Row& row, uint32_t v) {
    size_t at = 0, len = 0;
    if (!FindSub(data, size, row.sub, &at, &len)) return 0;
    bool found = false;
    ForEach(data, row.sub, at + kHdr, at + len, 0,
            [&](size_t e, uint32_t id, uint8_t type, uint32_t elen) {
                // An entry with the right id but another type or size is passed over, since
                // writing row.bytes could overrun it. If no other entry matches, a new one is
                // inserted.
                if (id != row.id || type != row.type || elen != kHdr + row.bytes) return;
                for (size_t i = 0; i < row.bytes; ++i)
                    data[e + kHdr + i] = static_cast<uint8_t>(v >> (8 * i));
                found = true;
            });
    return found ? size : InsertEntry(data, size, maxSize, row, v);
}

// Unlike FindSub, a broken sub-packet length here only ends the walk, and the fields found before
// it are returned.
std::vector<Field> ScalarFields(const uint8_t* data, size_t size) {
    std::vector<Field> out;
    if (size < kSubs) return out;
    const size_t pktLen = Rd32(data + kPkt + 8);
    if (pktLen < 12 || kPkt + pktLen > size) return out;
    for (size_t a = kSubs; a + kHdr <= kPkt + pktLen;) {
        const uint32_t sub = Rd32(data + a), l = Rd32(data + a + 4);
        if (l < kHdr || a + l > kPkt + pktLen) break;
        ForEach(data, sub, a + kHdr, a + l, 0,
                [&](size_t e, uint32_t id, uint8_t type, uint32_t elen) {
                    // Type and size must both match the table, so a caller that writes row->bytes
                    // bytes at the field's offset stays inside that entry.
                    const Row* r = Find(sub, id);
                    if (r != nullptr && r->type == type && elen == kHdr + r->bytes)
                        out.push_back({e + kHdr, r});
                });
        a += l;
    }
    return out;
}

}  // namespace cfgfuzz
