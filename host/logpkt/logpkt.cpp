// Log packet reader: walks the nested tag-length records and prints them.
#include "logpkt/logpkt.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace logpkt {
namespace {

// A byte range; every read is checked against it.
struct View {
    const uint8_t* p;
    size_t n;

    // The length is compared with n - off instead of adding off + len, so a huge length from the
    // packet cannot wrap around and pass. With n = 20 and off = 12, a length of 8 fits and 9 does
    // not.
    bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
    // Builds the value from bytes, low byte first, so neither the host's byte order nor the
    // alignment of p matters: 00 A1 00 00 gives 0xA100. A read past the end gives 0, which callers
    // rely on when they test a size word with nSize < 4.
    uint32_t u32(size_t off) const {
        return has(off, 4)
                   ? static_cast<uint32_t>(p[off]) | static_cast<uint32_t>(p[off + 1]) << 8 |
                         static_cast<uint32_t>(p[off + 2]) << 16 |
                         static_cast<uint32_t>(p[off + 3]) << 24
                   : 0;
    }
    int32_t i32(size_t off) const { return static_cast<int32_t>(u32(off)); }
    uint16_t u16(size_t off) const {
        return has(off, 2) ? static_cast<uint16_t>(p[off] | p[off + 1] << 8) : 0;
    }
    uint8_t u8(size_t off) const { return has(off, 1) ? p[off] : 0; }
    // A range that does not fit becomes an empty view, not a shortened one, so a caller that walks
    // the result finds nothing to read.
    View sub(size_t off, size_t len) const {
        return has(off, len) ? View{p + off, len} : View{p, 0};
    }
};

// The text being built, whether any part was damaged, and what the grid
// printing needs from earlier records.
struct Out {
    std::string text;
    bool damaged = false;
    bool grid = false;
    // Stays 0 until common() meets a frame info record, then holds for the rest of the packet.
    // Samples that come before that record are therefore laid out as a single row.
    uint32_t width = 0;  // Rx lines, from the frame info
};

void line(Out& out, int depth, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Besides appending text, this is the one place that sets out.damaged, and it does so from the
// first word of the finished line. A new error message has to begin with "malformed" or
// "truncated", or Decode will still report the packet as ok; an ordinary line must not begin with
// either.
void line(Out& out, int depth, const char* fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (strncmp(text, "malformed", 9) == 0 || strncmp(text, "truncated", 9) == 0) {
        out.damaged = true;
    }
    out.text.append(static_cast<size_t>(depth) * 2, ' ');
    out.text.append(text);
    out.text.push_back('\n');
}

// Calls fn(tag, body) for each record of v; false after a malformed one.
template <typename Fn>
bool records(Out& out, int depth, const View& v, Fn fn) {
    size_t off = 0;
    while (off < v.n) {
        if (!v.has(off, 8)) {
            line(out, depth, "malformed: %zu stray bytes", v.n - off);
            return false;
        }
        const uint32_t tag = v.u32(off);
        const uint32_t len = v.u32(off + 4);
        // The length counts the record's own 8-byte header. Refusing less than 8 keeps len - 8
        // from wrapping and makes each pass move forward, so a zero length cannot loop forever. In
        // a 20-byte view, lengths 12 and 8 take off from 0 to 12 to 20, where the walk ends.
        if (len < 8 || !v.has(off, len)) {
            line(out, depth, "malformed: record 0x%X claims %u bytes, %zu left", tag, len,
                 v.n - off);
            return false;
        }
        fn(tag, v.sub(off + 8, len - 8), len);
        off += len;
    }
    return true;
}

// Sets a minimum only: a longer body passes and its extra bytes are not looked at. Since a failure
// prints a line and marks the packet damaged, callers test the tag first and call this last in a
// condition.
bool need(Out& out, int depth, const View& body, size_t bytes, const char* what) {
    if (body.n >= bytes) {
        return true;
    }
    line(out, depth, "malformed: %s record of %zu bytes, needs %zu", what, body.n, bytes);
    return false;
}

using Samples = std::vector<int>;

// The samples as rows of the frame's width (one row when they do not
// divide into it), each value right-aligned under its column number and
// each row led by its number.
void grid(Out& out, int depth, const Samples& v) {
    // With a width of 4, 12 samples make 3 rows of 4, while 13 samples make one row of 13.
    const size_t cols = out.width != 0 && v.size() % out.width == 0 ? out.width : v.size();
    // Guards the division by cols below. It is reached with no samples and no width; with a width
    // set, an empty grid still prints its column header, as 0 divides evenly.
    if (cols == 0) return;
    char cell[32];
    // Seven characters, like the "row %3zu" label and each %7 cell, so headings and values line
    // up.
    std::string head = "    col";
    for (size_t c = 0; c < cols; ++c) {
        snprintf(cell, sizeof(cell), "%7zu", c);
        head += cell;
    }
    line(out, depth, "%s", head.c_str());
    for (size_t r = 0; r < v.size() / cols; ++r) {
        snprintf(cell, sizeof(cell), "row %3zu", r);
        std::string row = cell;
        for (size_t c = 0; c < cols; ++c) {
            snprintf(cell, sizeof(cell), "%7d", v[r * cols + c]);
            row += cell;
        }
        line(out, depth, "%s", row.c_str());
    }
}

// {u32 nSize, data}: a summary of the 16-bit samples, the whole grid when
// asked for; the samples are stored in `keep` when given.
void samples(Out& out, int depth, const View& body, const char* what, Samples* keep = nullptr) {
    if (!need(out, depth, body, 4, what)) {
        return;
    }
    const uint32_t nSize = body.u32(0);
    // nSize includes its own four bytes: 20 means 16 bytes of data, or 8 samples. The lower bound
    // has to be tested first, because nSize - 4 would wrap for smaller values.
    if (nSize < 4 || !body.has(4, nSize - 4)) {
        line(out, depth, "malformed: %s claims %u bytes of data, has %zu", what, nSize, body.n - 4);
        return;
    }
    const size_t bytes = nSize - 4;
    // An odd last byte is left out of the samples, though the printed byte count still includes
    // it.
    const size_t count = bytes / 2;
    Samples v(count);
    int minV = 0, maxV = 0;
    std::string first;
    for (size_t i = 0; i < count; ++i) {
        // The cast to a signed 16-bit type brings back negative samples: 0xFFFF is read as 65535
        // and stored as -1.
        v[i] = static_cast<int16_t>(body.u16(4 + 2 * i));
        // The first sample seeds both limits. Starting from 0 instead would report a maximum of 0
        // for samples that are all negative.
        minV = i == 0 ? v[i] : std::min(minV, v[i]);
        maxV = i == 0 ? v[i] : std::max(maxV, v[i]);
        if (i < 8) {
            first += " " + std::to_string(v[i]);
        }
    }
    line(out, depth, "%s: %zu bytes, %zu samples, min %d max %d, first:%s%s", what, bytes, count,
         minV, maxV, first.c_str(), count > 8 ? " ..." : "");
    if (out.grid) {
        grid(out, depth + 1, v);
    }
    // Done last because the move empties v, which the grid above still needs. The early returns
    // leave `keep` as it was, so a malformed record gives the caller no samples.
    if (keep != nullptr) {
        *keep = std::move(v);
    }
}

// Frame minus baseline, element by element, for grids of the same size.
void delta(Out& out, int depth, const char* what, const Samples& frame, const Samples& base) {
    // A missing or malformed record arrives here as an empty set and is passed over without a
    // message, as is a pair whose sizes differ.
    if (frame.empty() || frame.size() != base.size()) {
        return;
    }
    Samples d(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) {
        // Samples are held as int, so the full range of a 16-bit difference fits: 32767 minus
        // -32768 is 65535.
        d[i] = frame[i] - base[i];
    }
    line(out, depth, "%s minus baseline:", what);
    grid(out, depth + 1, d);
}

const char* regionName(uint32_t tag) {
    switch (tag) {
        case 1:
            return "2D primary with background noise";
        case 2:
            return "2D self-cap Rx";
        case 3:
            return "2D self-cap Tx";
        case 9:
            return "2D partial scan";
        case 5:
            return "buttons primary";
        case 6:
            return "buttons background noise";
        case 7:
            return "buttons self-cap Rx";
        case 8:
            return "buttons self-cap Tx";
        case 10:
            return "buttons partial scan";
        default:
            return "unknown region";
    }
}

// Region tag and its samples, in packet order.
using RegionSet = std::vector<std::pair<uint32_t, Samples>>;

// `keep` must not be null. Entries are appended and not cleared here; afeData clears the set
// before the call.
void regions(Out& out, int depth, const View& v, RegionSet* keep) {
    if (v.n == 0) {
        line(out, depth, "no regions");
    }
    records(out, depth, v, [&](uint32_t tag, const View& body, uint32_t) {
        char what[64];
        snprintf(what, sizeof(what), "region %u (%s)", tag, regionName(tag));
        Samples s;
        samples(out, depth, body, what, &s);
        // Added even when samples() rejected the body. The entry is then empty, and delta() skips
        // it.
        keep->emplace_back(tag, std::move(s));
    });
}

// Tags for the 0xA200 and 0xA500 forms. The same numbers mean other things in idleFrameName: 4 is
// the baseline here but a touch-to-wake frame there. The baseline tag must agree with isBase in
// afeData.
const char* activeFrameName(uint32_t tag) {
    switch (tag) {
        case 2:
            return "mutual frame (type 2)";
        case 3:
            return "noise-sensing frame (type 16)";
        case 5:
            return "frame of type 32";
        case 6:
            return "frame of type 4";
        case 4:
            return "baseline";
        default:
            return "frame of an unknown type";
    }
}

// Tags for the 0xA900 form, which has two baselines, 3 and 5. Both must stay in step with isBase
// in afeData, and tags 4, 6 and 8 with the touch-to-wake test in Summarize.
const char* idleFrameName(uint32_t tag) {
    switch (tag) {
        case 2:
            return "idle frame (type 64)";
        case 7:
            return "idle frame (type 66)";
        case 6:
            return "touch-to-wake frame (type 128)";
        case 8:
            return "touch-to-wake frame (type 132)";
        case 4:
            return "touch-to-wake frame (type 136)";
        case 3:
            return "baseline after type 64";
        case 5:
            return "baseline after type 128";
        default:
            return "frame of an unknown type";
    }
}

void afeParams(Out& out, int depth, const View& b) {
    if (!need(out, depth, b, 40, "AFE parameter")) {
        return;
    }
    line(out, depth,
         "AFE parameters: scan rate %u report rate %u tx volt %u int time %u int gain %u scan mode "
         "%u burst freq %u "
         "max pulses %u op point %u power mode %u",
         b.u32(0), b.u32(4), b.u32(8), b.u32(12), b.u32(16), b.u32(20), b.u32(24), b.u32(28),
         b.u32(32), b.u32(36));
}

void memDump(Out& out, int depth, const View& v) {
    if (v.n == 0) {
        line(out, depth, "microcontroller memory dump: no records");
        return;
    }
    line(out, depth, "microcontroller memory dump:");
    records(out, depth + 1, v, [&](uint32_t tag, const View& b, uint32_t) {
        if (tag == 1 && need(out, depth + 1, b, 16, "dump info")) {
            // The time is 64 bits in two words, low word first: a low word of 1 and a high word of
            // 1 print as 4294967297.
            line(out, depth + 1, "start 0x%X size %u time %llu", b.u32(0), b.u32(4),
                 static_cast<unsigned long long>(b.u32(8)) |
                     static_cast<unsigned long long>(b.u32(12)) << 32);
        } else if (tag == 2) {
            // No need() call is required here: a body too short for the size word reads as 0 and
            // is reported by the test below.
            const uint32_t nSize = b.u32(0);
            if (nSize < 4 || !b.has(4, nSize - 4)) {
                line(out, depth + 1, "malformed: dump claims %u bytes", nSize);
            } else {
                line(out, depth + 1, "dump data: %u bytes", nSize - 4);
            }
        } else if (tag != 1) {
            // Tag 1 is excluded because a dump info record that failed need() also comes down to
            // this branch, and it has already had its malformed line.
            line(out, depth + 1, "unknown dump record %u, %zu bytes", tag, b.n);
        }
    });
}

void mcuParams(Out& out, int depth, const View& b) {
    if (need(out, depth, b, 24, "microcontroller")) {
        line(out, depth, "microcontroller: scan type %u frame rate %u reserved %u %u %u %u",
             b.u32(0), b.u32(4), b.u32(8), b.u32(12), b.u32(16), b.u32(20));
    }
}

void gesture(Out& out, int depth, const View& v) {
    if (v.n == 0) {
        line(out, depth, "gesture: no records");
        return;
    }
    line(out, depth, "gesture:");
    int stroke = 0;
    records(out, depth + 1, v, [&](uint32_t tag, const View& b, uint32_t) {
        if (tag == 1) {
            line(out, depth + 1, "strokes: %u", b.u32(0));
            return;
        }
        if (tag != 2) {
            line(out, depth + 1, "unknown gesture record %u", tag);
            return;
        }
        // The size word counts itself, and each point takes 8 bytes after it. With nSize = 28
        // there are 24 / 8 = 3 points, and point 1 has its two values at offsets 12 and 16. Bytes
        // left over after the last whole point are ignored.
        const uint32_t nSize = b.u32(0);
        if (nSize < 4 || !b.has(4, nSize - 4)) {
            line(out, depth + 1, "malformed: stroke claims %u bytes", nSize);
            return;
        }
        const uint32_t points = (nSize - 4) / 8;
        std::string text;
        for (uint32_t k = 0; k < points; ++k) {
            text += " (" + std::to_string(b.u32(4 + 8 * k)) + "," +
                    std::to_string(b.u32(8 + 8 * k)) + ")";
        }
        // The number advances only for strokes that are printed, so a malformed stroke does not
        // use one up. It is independent of the count given by the tag 1 record.
        line(out, depth + 1, "stroke %d: %u points%s", stroke++, points, text.c_str());
    });
}

void common(Out& out, int depth, const View& v) {
    // Numbers touches by their order in this sub-packet; the id printed beside it is the one
    // stored in the record.
    int touch = 0;
    records(out, depth, v, [&](uint32_t tag, const View& b, uint32_t) {
        switch (tag) {
            case 0:
                if (need(out, depth, b, 16, "frame info")) {
                    line(out, depth, "frame info: frame %u time %u width %u height %u", b.u32(0),
                         b.u32(4), b.u32(8), b.u32(12));
                    // Kept for grid(), which needs the number of columns when the AFE data of
                    // later sub-packets is printed.
                    out.width = b.u32(8);
                }
                break;
            case 5:
                if (need(out, depth, b, 16, "noise frame info"))
                    line(out, depth, "noise frame info: hybrid %ux%u noise %ux%u", b.u32(0),
                         b.u32(4), b.u32(8), b.u32(12));
                break;
            case 6:
                if (need(out, depth, b, 8, "idle baseline info"))
                    line(out, depth, "idle baseline frame info: %ux%u", b.u32(0), b.u32(4));
                break;
            case 2:
                if (need(out, depth, b, 5, "touch output"))
                    line(out, depth, "touch output: %u touches, dropped %u", b.u32(0), b.u8(4));
                break;
            case 3:
                // The record is sixteen 32-bit words. The id is the tenth, at offset 36, but is
                // printed first, so the arguments do not follow the record's order.
                if (need(out, depth, b, 64, "touch")) {
                    line(out, depth,
                         "touch %d: id %d, %d output frames, x,y (%d,%d) (%d,%d) (%d,%d) (%d,%d), "
                         "major %u minor %u "
                         "orientation %d (valid %d) stylus %d area %u",
                         touch++, b.i32(36), b.i32(0), b.i32(4), b.i32(8), b.i32(12), b.i32(16),
                         b.i32(20), b.i32(24), b.i32(28), b.i32(32), b.u32(40), b.u32(44),
                         b.i32(48), b.i32(52), b.i32(56), b.u32(60));
                }
                break;
            case 10:
                if (need(out, depth, b, 8, "button output"))
                    line(out, depth, "button output: %d output frames, status %u %u %u %u",
                         b.i32(0), b.u8(4), b.u8(5), b.u8(6), b.u8(7));
                break;
            case 14:
                if (need(out, depth, b, 20, "user-experience"))
                    line(
                        out, depth,
                        "user experience: grip rejection %u glove %u usb %u hdmi %u low battery %u",
                        b.u32(0), b.u32(4), b.u32(8), b.u32(12), b.u32(16));
                break;
            case 7:
            case 8:
            case 9:
            case 11:
            case 12:
            case 13:
            case 16:
            case 17:
            case 18:
            case 19:
            case 20:
            case 21: {
                // These tags share one layout, two 32-bit counts, and differ only in name. A new
                // tag needs both a case label above and a row here; with the label alone it would
                // print as "dimension".
                static const struct {
                    uint32_t tag;
                    const char* name;
                } dims[] = {{7, "self-cap Rx"},
                            {8, "self-cap Tx"},
                            {9, "buttons"},
                            {11, "button self-cap Rx"},
                            {12, "button self-cap Tx"},
                            {13, "background noise"},
                            {16, "idle self-cap"},
                            {17, "idle partial"},
                            {18, "touch-to-wake self-cap"},
                            {19, "touch-to-wake partial"},
                            {20, "idle button self-cap"},
                            {21, "idle button partial"}};
                const char* name = "dimension";
                for (const auto& d : dims) {
                    if (d.tag == tag) {
                        name = d.name;
                    }
                }
                if (need(out, depth, b, 8, name))
                    line(out, depth, "%s: %u lines, %u scans", name, b.u32(0), b.u32(4));
                break;
            }
            default:
                line(out, depth, "unknown common record %u, %zu bytes", tag, b.n);
        }
    });
}

// 0xA200 (flat), 0xA500 (region form) or 0xA900 (idle/touch-to-wake).
void afeData(Out& out, int depth, const View& v, uint32_t form) {
    // The frame and baseline records, for the difference grid at the end.
    RegionSet frame, base;
    // Also tells whether any frame record was seen: with only baselines it stays null and no
    // difference is printed.
    const char* frameName = nullptr;
    records(out, depth, v, [&](uint32_t tag, const View& b, uint32_t) {
        if (tag == 1) {
            afeParams(out, depth, b);
            return;
        }
        const bool idle = form == 0xA900u;
        // Tested only outside the idle form, where tag 8 is a touch-to-wake frame and has to reach
        // the frame handling below. An nSize of 12 gives two operating points, at offsets 4 and 8.
        if (!idle && tag == 8) {
            const uint32_t nSize = b.u32(0);
            if (nSize < 4 || !b.has(4, nSize - 4)) {
                line(out, depth, "malformed: background scan claims %u bytes", nSize);
                return;
            }
            std::string list;
            for (uint32_t k = 0; k < (nSize - 4) / 4; ++k) {
                list += " " + std::to_string(b.u32(4 + 4 * k));
            }
            line(out, depth, "background scan operating points:%s",
                 list.empty() ? " none" : list.c_str());
            return;
        }
        if (tag == 9) {
            memDump(out, depth, b);
            return;
        }
        if (tag == 10) {
            mcuParams(out, depth, b);
            return;
        }
        if (idle && tag == 12) {
            if (need(out, depth, b, 8, "stroke point"))
                line(out, depth, "gesture point: (%u,%u)", b.u32(0), b.u32(4));
            return;
        }
        if (idle && tag == 11) {
            gesture(out, depth, b);
            return;
        }
        // Tags not handled above count as frames, including ones the name functions do not know.
        const char* name = idle ? idleFrameName(tag) : activeFrameName(tag);
        const bool isBase = idle ? tag == 3 || tag == 5 : tag == 4;
        RegionSet& keep = isBase ? base : frame;
        if (!isBase) {
            frameName = name;
        }
        // The last frame and the last baseline in the sub-packet win; without clearing, regions of
        // an earlier frame would be compared too.
        keep.clear();
        if (form == 0xA200u) {
            Samples s;
            samples(out, depth, b, name, &s);
            // The flat form has no region tags, so frame and baseline are both stored under 0 and
            // pair up in the loop below.
            keep.emplace_back(0, std::move(s));
        } else {
            line(out, depth, "%s:", name);
            regions(out, depth + 1, b, &keep);
        }
    });
    if (!out.grid || frameName == nullptr) {
        return;
    }
    // Runs after the whole walk, so frame and baseline may come in either order. Regions are
    // paired by tag, not position, and one without a partner prints nothing.
    for (const auto& [tag, samplesOfFrame] : frame) {
        for (const auto& [baseTag, samplesOfBase] : base) {
            if (baseTag != tag) {
                continue;
            }
            char what[96];
            if (form == 0xA200u) {
                snprintf(what, sizeof(what), "%s", frameName);
            } else {
                snprintf(what, sizeof(what), "%s, region %u (%s)", frameName, tag, regionName(tag));
            }
            delta(out, depth, what, samplesOfFrame, samplesOfBase);
        }
    }
}

void metadata(Out& out, int depth, const View& v) {
    records(out, depth, v, [&](uint32_t tag, const View& b, uint32_t) {
        // need() runs only for tag 7, so a record with another tag is called unknown instead of
        // malformed, whatever its size.
        if (tag != 7 || !need(out, depth, b, 8, "power mode")) {
            if (tag != 7) {
                line(out, depth, "unknown capability record %u", tag);
            }
            return;
        }
        static const char* modes[] = {"sleep", "active idle", "active", "gesture idle",
                                      "gesture active"};
        // The mode comes straight from the packet, so each use of it as an index into modes is
        // guarded by m < 5.
        const uint32_t m = b.u32(4);
        if (b.n == 8) {
            line(out, depth, "power mode %u (%s): no records", m, m < 5 ? modes[m] : "unknown");
            return;
        }
        line(out, depth, "power mode %u (%s):", m, m < 5 ? modes[m] : "unknown");
        // The nested records begin after the two leading words. One with tag 1 to 3 that is too
        // short gets its malformed line from need() and matches no later branch.
        records(out, depth + 1, b.sub(8, b.n - 8), [&](uint32_t t, const View& r, uint32_t) {
            if (t == 1 && need(out, depth + 1, r, 8, "noise mode"))
                line(out, depth + 1, "noise mode %u: %u classes, %u operating points per class",
                     r.u32(0), r.u16(4), r.u16(6));
            else if (t == 2 && need(out, depth + 1, r, 2, "default class"))
                line(out, depth + 1, "default operating-point class %u", r.u16(0));
            else if (t == 3 && need(out, depth + 1, r, 4, "background scan"))
                line(out, depth + 1, "background-scan capability %u", r.u32(0));
            else if (t > 3)
                line(out, depth + 1, "unknown power-mode record %u", t);
        });
    });
}

}  // namespace

// Prints one packet: a 12-byte header of tag, sequence number and total length, then sub-packets
// framed like records, each handed to the function for its tag. Sub-packets are taken in order
// because common data sets the grid width for those after it.
Decoded Decode(const uint8_t* data, size_t size, const Options& opt) {
    Out out;
    out.grid = opt.grid;
    Decoded d;
    // A null pointer is given size 0, so it fails the header check below and is never read.
    View all{data, data != nullptr ? size : 0};
    if (!all.has(0, 12)) {
        line(out, 0, "malformed: %zu bytes, no container header", all.n);
        d.text = std::move(out.text);
        return d;
    }
    const uint32_t tag = all.u32(0);
    const uint32_t seq = all.u32(4);
    uint32_t len = all.u32(8);
    // The length includes the header, so anything under 12 would make len - 12 wrap. The return
    // leaves d.used unset by this function.
    if (len < 12) {
        line(out, 0, "malformed: packet 0x%X claims %u bytes", tag, len);
        d.text = std::move(out.text);
        return d;
    }
    // A packet that is cut short is still decoded as far as it goes. If it claims 100 bytes and 60
    // are present, len and d.used become 60, and the "truncated" line keeps d.ok false.
    if (len > all.n) {
        line(out, 0, "truncated: packet 0x%X claims %u bytes, %zu present", tag, len, all.n);
        len = static_cast<uint32_t>(all.n);
    }
    d.used = len;
    const View body = all.sub(12, len - 12);
    // A frame packet counts as metadata unless its first sub-packet is 0xA100; one with an empty
    // body does too. The result decides how 0xA500 is read below.
    const bool meta = tag == kFramePacket && !(body.has(0, 4) && body.u32(0) == 0xA100u);
    const char* kind = tag == kIdleTtwPacket ? "idle/touch-to-wake"
                       : meta                ? "metadata"
                       : tag == kFramePacket ? "frame"
                                             : "unknown";
    line(out, 0, "packet 0x%X (%s) seq %u length %u", tag, kind, seq, len);
    size_t off = 0;
    while (off < body.n) {
        if (!body.has(off, 8)) {
            line(out, 1, "malformed: %zu stray bytes", body.n - off);
            break;
        }
        const uint32_t st = body.u32(off);
        const uint32_t sl = body.u32(off + 4);
        // The same length rule as in records(): at least the 8-byte header, and no more than what
        // is left. After a bad length the next start is unknown, so the walk stops.
        if (sl < 8 || !body.has(off, sl)) {
            line(out, 1, "malformed: sub-packet 0x%X claims %u bytes, %zu left", st, sl,
                 body.n - off);
            break;
        }
        const View sv = body.sub(off + 8, sl - 8);
        switch (st) {
            case 0xA100u:
                line(out, 1, "sub-packet 0xA100 common data, %u bytes", sl);
                common(out, 2, sv);
                break;
            case 0xA200u:
                line(out, 1, "sub-packet 0xA200 AFE data (flat), %u bytes", sl);
                afeData(out, 2, sv, st);
                break;
            case 0xA500u:
                // One tag covers two layouts: capability records in a metadata packet, sample
                // regions in a frame packet. Reading one as the other would misread its record
                // tags.
                if (meta) {
                    line(out, 1, "sub-packet 0xA500 power-mode capabilities, %u bytes", sl);
                    metadata(out, 2, sv);
                } else {
                    line(out, 1, "sub-packet 0xA500 AFE data (regions), %u bytes", sl);
                    afeData(out, 2, sv, st);
                }
                break;
            case 0xA900u:
                line(out, 1, "sub-packet 0xA900 idle/touch-to-wake AFE data, %u bytes", sl);
                afeData(out, 2, sv, st);
                break;
            case 0xA600u:
                line(out, 1, "algorithm state-logging descriptor, %u bytes", sl);
                break;
            default:
                line(out, 1, "algorithm packet 0x%X, %u bytes", st, sl);
        }
        off += sl;
    }
    // Set only once everything has been printed, since damage at any depth counts. A packet with
    // an unknown tag is printed but never ok.
    d.ok = !out.damaged && (tag == kFramePacket || tag == kIdleTtwPacket);
    d.text = std::move(out.text);
    return d;
}

// Shorthand with default options. `used` may be null, and the text does not tell the caller
// whether the packet was damaged.
std::string Decode(const uint8_t* data, size_t size, size_t* used) {
    Decoded d = Decode(data, size, Options{});
    if (used != nullptr) {
        *used = d.used;
    }
    return d.text;
}

bool Summarize(const uint8_t* data, size_t size, Summary* out) {
    const View all{data, data != nullptr ? size : 0};
    // Stricter than Decode: a packet longer than the data is refused, not clamped. *out is written
    // only on success.
    if (!all.has(0, 12) || all.u32(8) < 12 || all.u32(8) > all.n) {
        return false;
    }
    Summary s;
    s.tag = all.u32(0);
    s.seq = all.u32(4);
    s.length = all.u32(8);
    const View body = all.sub(12, s.length - 12);
    // Uses the same first sub-packet test as Decode. kIdle is provisional: the walk below changes
    // it to kTouchToWake when a 0xA900 sub-packet holds record 4, 6 or 8.
    s.kind = s.tag == kIdleTtwPacket                    ? Summary::kIdle
             : s.tag != kFramePacket                    ? Summary::kUnknown
             : body.has(0, 4) && body.u32(0) == 0xA100u ? Summary::kActive
                                                        : Summary::kMetadata;
    // Only the records a summary needs; Decode reports damage.
    Out ignored;
    // The return values are dropped on purpose: a malformed record ends its own walk, and what was
    // found before it stays in the summary. Where a value occurs more than once, the last one
    // wins, while touch ids accumulate.
    records(ignored, 0, body, [&](uint32_t st, const View& sv, uint32_t) {
        records(ignored, 0, sv, [&](uint32_t rt, const View& rb, uint32_t) {
            if (st == 0xA100u && rt == 2 && rb.has(0, 5)) {
                s.dropped = rb.u8(4) != 0;
            } else if (st == 0xA100u && rt == 3 && rb.has(0, 40)) {
                // The id ends at byte 40, so that much is enough here, while Decode asks for the
                // full 64 bytes. Touches keep their packet order.
                s.touchIds.push_back(rb.i32(36));
            } else if (st == 0xA100u && rt == 0 && rb.has(0, 16)) {
                s.hasFrameInfo = true;
                s.frame = rb.u32(0);
                s.time = rb.u32(4);
                s.width = rb.u32(8);
                s.height = rb.u32(12);
            } else if ((st == 0xA200u || st == 0xA500u || st == 0xA900u) && rt == 1 &&
                       rb.has(0, 8) && s.kind != Summary::kMetadata) {
                // Metadata packets are excluded by the condition above, because tag 1 inside their
                // 0xA500 sub-packet is not an AFE parameter record.
                s.hasAfeParams = true;
                s.scanRate = rb.u32(0);
                s.reportRate = rb.u32(4);
            } else if (st == 0xA900u && (rt == 6 || rt == 8 || rt == 4)) {
                // Frame types 128, 132 and 136 are touch-to-wake scans.
                s.kind = Summary::kTouchToWake;
            }
        });
    });
    *out = s;
    return true;
}

}  // namespace logpkt
