// Text listing of a configuration blob, for people who debug a configuration.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "cfgpkt/cfgpkt.h"

namespace cfgpkt {

namespace {

// Walks a blob from its outermost header inwards and appends one text line per item as it goes.
// Dump checks the magic, then steps through packets and sub-packets, and passes each sub-packet's
// payload to ListEntries, which recurses into maps and arrays; DumpEntries starts directly at that
// last stage. Each level checks a header's size against the bytes left in its parent before it
// uses the content. The first damaged header ends the whole listing: the error line stays in the
// text, false travels back up, and ok is cleared.
constexpr int kMaxDepth = 16;

// Assembles the value from single bytes, so p needs no alignment; the caller must have checked
// that 4 bytes are there.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
    // Output beyond 255 characters is cut, so callers join text of open length with + and format
    // only short pieces here.
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Reads the id lowest byte first, as it lies in the blob: 0x6174656D gives "meta" in quotes after
// a space. One unprintable byte makes the result empty, so 0xA000 adds nothing to its line.
std::string FourCC(uint32_t id) {
    std::string s;
    for (int i = 0; i < 4; i++) {
        char c = static_cast<char>((id >> (8 * i)) & 0xFF);
        if (c < 0x20 || c > 0x7E) return "";
        s += c;
    }
    return " \"" + s + "\"";
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    // A long payload is cut to its first 32 bytes, with the full length added after them.
    size_t shown = n < 32 ? n : 32;
    for (size_t i = 0; i < shown; i++)
        s += Fmt("%s%02x", i ? " " : "", static_cast<unsigned>(p[i]));
    if (shown < n) s += Fmt(" ... (%zu bytes)", n);
    return s;
}

// Fixed-width types are decoded only when n is exactly their width; otherwise the case breaks out
// to the size mismatch text at the end, so no byte beyond the payload is read. Blobs and unknown
// types come out as hex.
std::string Value(uint8_t type, const uint8_t* p, size_t n) {
    auto want = [&](size_t w) { return n == w; };
    switch (type) {
        case kU32:
            if (want(4)) return Fmt("%u", static_cast<unsigned>(Le32(p)));
            break;
        case kI32:
            if (want(4)) return Fmt("%d", static_cast<int>(static_cast<int32_t>(Le32(p))));
            break;
        case kU16:
            if (want(2)) return Fmt("%u", static_cast<unsigned>(p[0] | (p[1] << 8)));
            break;
        case kI16:
            // The cast to a signed 16-bit type restores the sign: bytes FE FF make 0xFFFE, shown
            // as -2.
            if (want(2))
                return Fmt("%d", static_cast<int>(static_cast<int16_t>(
                                     static_cast<uint16_t>(p[0] | (p[1] << 8)))));
            break;
        case kU8:
            if (want(1)) return Fmt("%u", static_cast<unsigned>(p[0]));
            break;
        case kI8:
            if (want(1)) return Fmt("%d", static_cast<int>(static_cast<int8_t>(p[0])));
            break;
        case kBool:
            if (want(1))
                return p[0] == 0
                           ? "false"
                           : (p[0] == 1 ? "true"
                                        : Fmt("invalid bool %u", static_cast<unsigned>(p[0])));
            break;
        case kFloat:
            if (want(4)) {
                // The bits are copied into the float because reading them through a cast pointer
                // would break aliasing and alignment rules.
                uint32_t bits = Le32(p);
                float f;
                memcpy(&f, &bits, 4);
                return Fmt("%g", static_cast<double>(f));
            }
            break;
        case kString: {
            std::string s = "\"";
            for (size_t i = 0; i < n; i++) {
                char c = static_cast<char>(p[i]);
                // Quotes and backslashes are escaped as well, so a quote in the output can only be
                // the end of the string: a payload byte 0x22 prints as \x22.
                if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') {
                    s += c;
                } else {
                    s += Fmt("\\x%02x", static_cast<unsigned>(p[i]));
                }
            }
            return s + Fmt("\" (%zu chars)", n);
        }
        default:
            return Hex(p, n);
    }
    return "size mismatch: " + Hex(p, n);
}

// An array of whole scalar elements as one line, "[v0, v1, ...]"; false
// for an array holding maps or arrays or a damaged element, which the
// entry-per-line listing shows.
bool ScalarArray(const uint8_t* p, size_t n, std::string* out) {
    // Builds the line locally and stores it in out only on success, so a false return leaves out
    // untouched.
    std::string s = "[";
    size_t off = 0;
    while (off < n) {
        if (n - off < 8) return false;
        const uint8_t* e = p + off;
        const uint8_t type = e[3];
        const uint32_t size = Le32(e + 4);
        // Damage is not reported here; returning false sends the array to ListEntries, which
        // prints the exact error.
        if (size < 8 || size > n - off || type == kMap || type == kArray) return false;
        s += (off == 0 ? "" : ", ") + Value(type, e + 8, size - 8);
        // size is at least 8 here, so the loop advances. Two U8 elements of 9 bytes each sit at
        // offsets 0 and 9 and fill n = 18.
        off += size;
    }
    *out = s + "]";
    return true;
}

// Lists the entries of [p, p + n). base is the offset of p in the blob;
// sub the id of the sub-packet that holds them; elements: they are the
// elements of an array, whose ids mean nothing (their children's do).
bool ListEntries(const uint8_t* p, size_t n, size_t base, int depth, uint32_t sub,
                 const Annotate& note, bool elements, std::string& out) {
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    // Bounds the recursion, since nesting comes from the input. Depth also sets the indent: a bare
    // list starts at 0, a sub-packet's entries at 2, and 16 is the last depth listed.
    if (depth > kMaxDepth) {
        out += indent + "error: nesting deeper than " + std::to_string(kMaxDepth) + "\n";
        return false;
    }
    size_t off = 0;
    size_t index = 0;
    while (off < n) {
        // Fewer than 8 bytes cannot hold an entry header, so this must come before the reads
        // below.
        if (n - off < 8) {
            out += indent + Fmt("error: %zu stray bytes at +%zu\n", n - off, base + off);
            return false;
        }
        const uint8_t* e = p + off;
        uint32_t id = static_cast<uint32_t>(e[0]) | (static_cast<uint32_t>(e[1]) << 8) |
                      (static_cast<uint32_t>(e[2]) << 16);
        uint8_t type = e[3];
        uint32_t size = Le32(e + 4);
        std::string head = indent + Fmt("[%zu] entry id 0x%x type %s size %u @+%zu", index,
                                        static_cast<unsigned>(id), EntryTypeName(type),
                                        static_cast<unsigned>(size), base + off);
        // size includes the header. Below 8, size - 8 would wrap to a huge length; above n - off,
        // the body would run past its parent.
        if (size < 8 || size > n - off) {
            out += head + "\n" + indent +
                   Fmt("error: entry size %u does not fit (%zu bytes left)\n",
                       static_cast<unsigned>(size), n - off);
            return false;
        }
        const uint8_t* body = e + 8;
        size_t bodyLen = size - 8;
        // An empty Annotate must not be called, as std::function would throw, hence the test of
        // note first.
        const std::string extra =
            note && !elements ? note(sub, id, type, body, bodyLen) : std::string();
        std::string values;
        // Empty arrays skip this branch so that they are listed as "empty" rather than as "[]".
        if (type == kArray && bodyLen != 0 && ScalarArray(body, bodyLen, &values)) {
            out += head + ": " + values + extra + "\n";
        } else if (type == kMap || type == kArray) {
            out += head + extra + (bodyLen ? ":\n" : ": empty\n");
            // The flag is set anew at each level: a map inside an array passes false, so its
            // children are annotated again. The base moves past the 8-byte header to keep printed
            // offsets relative to the whole input.
            if (!ListEntries(body, bodyLen, base + off + 8, depth + 1, sub, note, type == kArray,
                             out))
                return false;
        } else {
            out += head + ": " + Value(type, body, bodyLen) + extra + "\n";
        }
        off += size;
        index++;
    }
    return true;
}

}  // namespace

const char* EntryTypeName(uint8_t type) {
    // Indexed by the type byte, so the order must match EntryType.
    static const char* const kNames[] = {"BLOB", "UINT32", "INT32", "UINT16", "INT16", "FLOAT",
                                         "BOOL", "STRING", "MAP",   "ARRAY",  "UINT8", "INT8"};
    return type < sizeof(kNames) / sizeof(kNames[0]) ? kNames[type] : "UNKNOWN";
}

DumpResult DumpEntries(const uint8_t* data, size_t len, uint32_t sub, const Annotate& note) {
    DumpResult r;
    // A null pointer is accepted with length 0, which gives an empty listing and ok set.
    if (data == nullptr && len != 0) {
        r.text = "error: no data\n";
        r.ok = false;
        return r;
    }
    r.ok = ListEntries(data, len, 0, 0, sub, note, false, r.text);
    return r;
}

DumpResult Dump(const uint8_t* data, size_t len, const Annotate& note) {
    DumpResult r;
    std::string& out = r.text;
    if (data == nullptr || len < 4) {
        out += Fmt("error: %zu bytes, too short for the magic\n", len);
        r.ok = false;
        return r;
    }
    uint32_t magic = Le32(data);
    if (magic != kMagic) {
        out += Fmt("error: bad magic 0x%08x (want 0x%08x)\n", static_cast<unsigned>(magic),
                   static_cast<unsigned>(kMagic));
        r.ok = false;
        return r;
    }
    out += Fmt("blob: %zu bytes, magic 0x%08x\n", len, static_cast<unsigned>(magic));
    // Starts after the magic; a blob of just those 4 bytes has no packets and is still ok.
    size_t off = 4;
    size_t pktIndex = 0;
    while (off < len) {
        if (len - off < 12) {
            out += Fmt("error: %zu stray bytes at +%zu, too short for a packet: %s\n", len - off,
                       off, Hex(data + off, len - off).c_str());
            r.ok = false;
            return r;
        }
        uint32_t id = Le32(data + off);
        uint32_t number = Le32(data + off + 4);
        uint32_t size = Le32(data + off + 8);
        out += Fmt("packet %zu: id 0x%x%s number %u size %u @+%zu\n", pktIndex,
                   static_cast<unsigned>(id), FourCC(id).c_str(), static_cast<unsigned>(number),
                   static_cast<unsigned>(size), off);
        // Comparing with len - off rather than testing off + size avoids a sum that could wrap.
        if (size < 12 || size > len - off) {
            out += Fmt("error: packet size %u does not fit (%zu bytes left)\n",
                       static_cast<unsigned>(size), len - off);
            r.ok = false;
            return r;
        }
        // A packet of another id has only its header checked and listed; the walk goes on after
        // it.
        if (id != kPktCfgP && id != kPktSubPkts) {
            out += "  (not a packet of sub-packets: skipped)\n";
        } else {
            size_t body = off + 12;
            // Sub-packets are held to the end of their packet, not of the blob, so one cannot
            // reach into the next packet.
            size_t end = off + size;
            size_t subIndex = 0;
            while (body < end) {
                if (end - body < 8) {
                    out += Fmt("  error: %zu stray bytes at +%zu\n", end - body, body);
                    r.ok = false;
                    return r;
                }
                uint32_t sid = Le32(data + body);
                uint32_t ssize = Le32(data + body + 4);
                out += Fmt("  subpacket %zu: id 0x%x%s size %u @+%zu\n", subIndex,
                           static_cast<unsigned>(sid), FourCC(sid).c_str(),
                           static_cast<unsigned>(ssize), body);
                if (ssize < 8 || ssize > end - body) {
                    out += Fmt("  error: sub-packet size %u does not fit (%zu bytes left)\n",
                               static_cast<unsigned>(ssize), end - body);
                    r.ok = false;
                    return r;
                }
                // ListEntries has already written its error line, so only the status is set here.
                if (!ListEntries(data + body + 8, ssize - 8, body + 8, 2, sid, note, false, out)) {
                    r.ok = false;
                    return r;
                }
                body += ssize;
                subIndex++;
            }
        }
        off += size;
        pktIndex++;
    }
    return r;
}

}  // namespace cfgpkt
