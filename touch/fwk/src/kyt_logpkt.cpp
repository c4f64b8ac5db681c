// Log packet writers. A packet is built in one pass straight into the
// host-shared buffer; every record is written whole or left out, so a
// packet never passes the end of its buffer and its lengths always add up.
#include "fwk/kyt_logpkt.h"

#include <string.h>

#include <atomic>

#include "fwk/kyt_internal.h"

namespace {

#define LOGPKT_TRACE(code) KytDebugTrace(KYT_AREA_FWK, KYT_FILE_LOGPKT, (code))

// Sequence numbers live for the process, one per kind of packet.
std::atomic<uint32_t> g_frameSeq{0};
std::atomic<uint32_t> g_idleSeq{0};

// Both capacityOf and kyt_fillAfeEntry clamp to this, so casting a write position to uint16_t
// loses no bits.
constexpr uint32_t kMaxPacket = 0xFFFFu;  // lengths are 16-bit for the host
constexpr int kMaxTouches = 10;

// Rounds up to a multiple of four and leaves a multiple alone: 13 gives 16, 16 stays 16.
uint32_t r4(uint32_t v) {
    return (v + 3u) & ~3u;
}

// A bounded little-endian cursor over the destination.
struct Out {
    uint8_t* p;
    uint32_t cap;
    uint32_t pos;
    // Set by take and by writers that reject their source, and not cleared again. It does not stop
    // the packet: later records may still be added, and writePacket turns the flag into
    // KYT_S_ENOSWRES at the end.
    bool cut;

    Out(uint8_t* base, uint32_t capacity) : p(base), cap(capacity), pos(0), cut(false) {}

    // Room for n more bytes; a record that does not fit is left out.
    bool take(uint32_t n) {
        // Comparing with the space left instead of testing pos + n avoids a 32-bit wrap for a huge
        // n; the subtraction holds because pos stays at or below cap. With cap 100 and pos 96, n =
        // 4 fits and n = 5 does not. Success does not move pos; the write that follows does.
        if (n > cap - pos) {
            cut = true;
            return false;
        }
        return true;
    }
    // There is no bound check here or in the writers below. The caller must first have take
    // approve the length of the whole record and then write no more than that.
    void u8(uint8_t v) { p[pos++] = v; }
    // Shifting puts the low byte first whatever the byte order of the CPU: 0x1234 goes out as 34
    // 12. The wider writers build on this one.
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    // Writes at a given place and leaves pos alone, which lets a header be filled in after the
    // body behind it.
    void u32at(uint32_t at, uint32_t v) {
        for (uint32_t i = 0; i < 4; ++i) {
            p[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
    // The length counts these eight bytes too, so a reader finds the next record by adding len to
    // the start of this one.
    void hdr(uint32_t tag, uint32_t len) {
        u32(tag);
        u32(len);
    }
    void copy(const void* src, uint32_t n) {
        memcpy(p + pos, src, n);
        pos += n;
    }
    void zero(uint32_t n) {
        memset(p + pos, 0, n);
        pos += n;
    }
};

// A record or sub-packet whose header is written when its length is known.
struct Nest {
    uint32_t start;
    // False when not even the header had room. endNest must then be skipped, because it would
    // write to bytes that were not reserved.
    bool open;
};

// Steps over the header bytes and leaves them unset until endNest, so a caller that got an open
// nest has to close it before it returns.
Nest beginNest(Out& o) {
    Nest n{o.pos, false};
    if (o.take(KYT_LOGPKT_RECORD_HDR)) {
        o.pos += KYT_LOGPKT_RECORD_HDR;
        n.open = true;
    }
    return n;
}

// The length runs from the first header byte to the current position: start 100 and pos 248 store
// 148. Inner records must be finished first, or their bytes are missing from the outer length.
void endNest(Out& o, const Nest& n, uint32_t tag) {
    o.u32at(n.start, tag);
    o.u32at(n.start + 4, o.pos - n.start);
}

struct Region {
    // Points into the table handed to regionsOf, so that table has to outlive the array.
    // kyt_fillAfeEntry holds its own by-value copy for the whole call.
    const AfeOffsetSizeType* r;
    uint32_t tag;
};

// The nine regions in packet order with their record tags.
void regionsOf(const AfeMemoryMappedBufferType& t, Region out[9]) {
    // The tags do not rise with the position, and absent regions are skipped later, so a reader
    // has to identify a region by its tag and not by its place.
    out[0] = {&t.Region2D.PrimaryCapWithBackgroundNoise, 1};
    out[1] = {&t.Region2D.ConcurrentSelfCapRx, 2};
    out[2] = {&t.Region2D.ConcurrentSelfCapTx, 3};
    out[3] = {&t.Region2D.PartialScan, 9};
    out[4] = {&t.Buttons.PrimaryCap, 5};
    out[5] = {&t.Buttons.BackgroundNoise, 6};
    out[6] = {&t.Buttons.ConcurrentSelfCapRx, 7};
    out[7] = {&t.Buttons.ConcurrentSelfCapTx, 8};
    out[8] = {&t.Buttons.PartialScan, 10};
}

// Tag of the frame record by frame type; 0 for a type without one.
uint32_t activeFrameTag(uint16_t type, bool* known) {
    *known = true;
    switch (type) {
        case 2:
            return 2;
        case 16:
            return 3;
        case 32:
            return 5;
        case 4:
            return 6;
        default:
            *known = false;
            // Tag 0 does not suppress the record. afeSubPacket logs the unknown type and still
            // writes the frame under tag 0, so the samples are kept.
            return 0;
    }
}

// Same contract as activeFrameTag with a different mapping: tag 2 stands for type 64 here and for
// type 2 there, so a tag can only be read together with the kind of packet.
uint32_t idleFrameTag(uint16_t type, bool* known) {
    *known = true;
    switch (type) {
        case 64:
            return 2;
        case 66:
            return 7;
        case 128:
            return 6;
        case 132:
            return 8;
        case 136:
            return 4;
        default:
            *known = false;
            return 0;
    }
}

// Only types 64 and 128 have a baseline tag of their own; a baseline that comes with another type
// is written under tag 0.
uint32_t idleBaselineTag(uint16_t type) {
    return type == 64 ? 3u : type == 128 ? 5u : 0u;
}

void afeParamsRecord(Out& o, const kytLogPktWriteParams* w) {
    // The null test comes first so that parameters the caller did not supply are skipped without
    // marking the packet as cut. The 48 bytes are the 8-byte header and ten 32-bit values.
    if (w->pAfeParams == nullptr || !o.take(48)) {
        return;
    }
    const kytLogAfeParams& a = *w->pAfeParams;
    o.hdr(1, 48);
    // The order of this list is the order in the packet, so moving an entry changes the format.
    const uint32_t v[10] = {a.nScanRate, a.nReportRate, a.nTxVolt,    a.nIntTime, a.nIntGain,
                            a.eScanMode, a.nBurstFreq,  a.nMaxPulses, a.nOpPtIdx, a.ePowerMode};
    for (uint32_t x : v) {
        o.u32(x);
    }
}

// H x W samples of a buffer, as the flat form carries them.
void flatRecord(Out& o, uint32_t tag, const void* src, const kytLogPktWriteParams* w,
                const char* fn) {
    const uint32_t bytes = 2u * w->nFrameHeight * w->nFrameWidth;
    // Checked before the copy, because the frame size comes from the line counts and not from the
    // buffer: reading on would pass the end of the source.
    if (src == nullptr || bytes > w->nAfeBufSize) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s() : Frame of %u bytes outside its buffer, left out",
                  fn, (unsigned)bytes);
        LOGPKT_TRACE(0x11);
        o.cut = true;
        return;
    }
    // The 12 bytes are the header and the size word. For 3 x 5 samples, bytes is 30, len is r4(42)
    // = 44, the size word holds 34 and two zero bytes fill the end.
    const uint32_t len = r4(12u + bytes);
    if (!o.take(len)) {
        return;
    }
    o.hdr(tag, len);
    // Counts itself and the samples but not the padding, so a reader can tell where the samples
    // stop.
    o.u32(4u + bytes);
    o.copy(src, bytes);
    o.zero(len - 12u - bytes);
}

// Header, then the region records of the buffer.
void regionRecord(Out& o, uint32_t tag, const void* src, const AfeMemoryMappedBufferType& table,
                  const kytLogPktWriteParams* w) {
    Nest n = beginNest(o);
    if (!n.open) {
        return;
    }
    const uint32_t room = o.cap - o.pos;
    // The region records go straight into the space behind the reserved header, and the return
    // value says how far to advance. A null source is passed with size 0, which leaves out each
    // region, so the record then ends up as a bare header.
    const uint32_t written = kyt_fillAfeEntry(reinterpret_cast<int8_t*>(o.p + o.pos), src, table,
                                              src != nullptr ? w->nAfeBufSize : 0u, room);
    o.pos += written;
    endNest(o, n, tag);
}

void bscanRecord(Out& o, const kytLogPktWriteParams* w) {
    if (w->pAfeBscanTag == nullptr) {
        return;
    }
    uint32_t n = w->pAfeBscanTag->num_op_pt;
    // Caps the entries read from op_pt_idx, and has to come before len is computed so that the
    // length matches what the loop writes.
    if (n > AFE_HAL_BSCAN_MAX_OP_PT) {
        n = AFE_HAL_BSCAN_MAX_OP_PT;
    }
    // Header, size word and one word per entry: three entries give 24 bytes with a size word of
    // 16. With no entries a 12-byte record is still written.
    const uint32_t len = 12u + 4u * n;
    if (!o.take(len)) {
        return;
    }
    o.hdr(8, len);
    o.u32(4u + 4u * n);
    for (uint32_t i = 0; i < n; ++i) {
        o.u32(w->pAfeBscanTag->op_pt_idx[i]);
    }
}

void memDumpRecord(Out& o, const kytLogPktWriteParams* w) {
    const uint32_t s = w->sharedmemorySize;
    if (s == 0) {
        return;
    }
    // A size without data counts as a cut packet, whereas size 0 above just means there is no dump
    // to log.
    if (w->pSharedMemory == nullptr) {
        o.cut = true;
        return;
    }
    // The 44 bytes are the outer header (8), the parameter record (24) and the header and size
    // word of the data record (12). For s = 10 the data is padded to 12, so len is 56: 8 + 24 +
    // 24.
    const uint32_t len = 44u + r4(s);
    if (!o.take(len)) {
        return;
    }
    o.hdr(9, len);
    o.hdr(1, 24);
    if (w->pMCUSharedMemParams != nullptr) {
        o.u32(w->pMCUSharedMemParams->startAddr);
        o.u32(w->pMCUSharedMemParams->size);
        o.u64(w->pMCUSharedMemParams->timestamp);
    } else {
        // Stands in for the address, size and 64-bit timestamp, so the data record starts at the
        // same offset with or without parameters.
        o.zero(16);
    }
    o.hdr(2, 12u + r4(s));
    // This size word includes the padding, unlike the one in flatRecord: 10 bytes of data store
    // 16.
    o.u32(r4(s) + 4u);
    o.copy(w->pSharedMemory, s);
    o.zero(r4(s) - s);
}

void mcuRecord(Out& o, const kytLogPktWriteParams* w) {
    if (w->pMCUParams == nullptr || !o.take(32)) {
        return;
    }
    const kytLogMCUParams& m = *w->pMCUParams;
    // The 32 bytes are the header and the six words below; a new field needs both this length and
    // the one given to take raised.
    o.hdr(10, 32);
    o.u32(m.nScanType);
    o.u32(m.nFrameRate);
    o.u32(m.nReserved1);
    o.u32(m.nReserved2);
    o.u32(m.nReserved3);
    o.u32(m.nReserved4);
}

void strokePointRecord(Out& o, const kytLogPktWriteParams* w) {
    if (w->pStrokePoint == nullptr || !o.take(16)) {
        return;
    }
    o.hdr(12, 16);
    o.u32(w->pStrokePoint->nx);
    o.u32(w->pStrokePoint->ny);
}

void gestureRecord(Out& o, const kytLogPktWriteParams* w) {
    const AfeHalGestureInfo* g = w->pGestureInfo;
    if (g == nullptr) {
        return;
    }
    // The feed comes from the controller: never more strokes or points than
    // the record holds.
    uint32_t strokes = g->nStrokes;
    if (strokes > AFE_HAL_MAX_STROKES) {
        strokes = AFE_HAL_MAX_STROKES;
    }
    uint32_t lens[AFE_HAL_MAX_STROKES];
    uint32_t used = 0;
    // Starts with the outer header (8) and the stroke count record (12); the loop adds 12 bytes
    // per stroke and 8 per point.
    uint32_t len = 20;
    for (uint32_t j = 0; j < strokes; ++j) {
        uint32_t l = g->nStrokeLen[j];
        // used never passes the limit, so the subtraction cannot wrap. With room for 10 more
        // points, a stroke of 25 is shortened to 10 and the strokes after it get 0, yet still have
        // a record, which keeps the stroke count true.
        if (l > AFE_HAL_MAX_STROKE_POINTS - used) {
            l = AFE_HAL_MAX_STROKE_POINTS - used;
        }
        // The shortened lengths are kept so that the writing pass below produces exactly the bytes
        // added up here.
        lens[j] = l;
        used += l;
        len += 12u + 8u * l;
    }
    if (!o.take(len)) {
        return;
    }
    o.hdr(11, len);
    o.hdr(1, 12);
    o.u32(strokes);
    // Runs on from stroke to stroke, because the points lie in one array: strokes of 3 and 2
    // points use entries 0 to 2 and 3 to 4.
    uint32_t point = 0;
    for (uint32_t j = 0; j < strokes; ++j) {
        o.hdr(2, 12u + 8u * lens[j]);
        o.u32(4u + 8u * lens[j]);
        for (uint32_t k = 0; k < lens[j]; ++k, ++point) {
            o.u32(g->sCoOrdpoints[point].nX);
            o.u32(g->sCoOrdpoints[point].nY);
        }
    }
}

// Flat (0xA200) or region (0xA500) AFE sub-packet of a frame packet.
void afeSubPacket(Out& o, const kytLogPktWriteParams* w) {
    const bool nest = w->bUseOffset != 0;
    const char* fn = nest ? "kyt_formAfePktNest" : "kyt_formAfePkt";
    Nest sp = beginNest(o);
    if (!sp.open) {
        return;
    }
    afeParamsRecord(o, w);
    bool known = false;
    const uint32_t tag = activeFrameTag(w->afeFrameType, &known);
    if (!known) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s() : Unknown AFE frame type!", fn);
        LOGPKT_TRACE(nest ? 0x20 : 0x10);
    }
    if (w->pAfeBaselineFrame != nullptr) {
        TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s() : Log baseline frame from AFE!", fn);
    }
    if (!nest) {
        // The flat form carries just the frame and the optional baseline; the bscan, memory dump
        // and MCU records go out in the region form alone.
        flatRecord(o, tag, w->pAfeRawFrame, w, fn);
        if (w->pAfeBaselineFrame != nullptr) {
            flatRecord(o, 4, w->pAfeBaselineFrame, w, fn);
        }
    } else {
        regionRecord(o, tag, w->pAfeRawFrame, w->dataOffsetSize, w);
        if (w->pAfeBaselineFrame != nullptr) {
            // The baseline has an offset table of its own, so its regions may differ from those of
            // the raw frame.
            regionRecord(o, 4, w->pAfeBaselineFrame, w->baselineOffsetSize, w);
        }
        bscanRecord(o, w);
        memDumpRecord(o, w);
        mcuRecord(o, w);
    }
    // The sub-packet tag is written last, once the records inside have fixed the length.
    endNest(o, sp, nest ? KYT_LOGPKT_TAG_AFE_REGION : KYT_LOGPKT_TAG_AFE_FLAT);
}

// Uses the region form whatever bUseOffset says. It leaves out the bscan record and adds the
// stroke point and gesture records at the end.
void idleSubPacket(Out& o, const kytLogPktWriteParams* w) {
    Nest sp = beginNest(o);
    if (!sp.open) {
        return;
    }
    afeParamsRecord(o, w);
    bool known = false;
    const uint32_t tag = idleFrameTag(w->afeFrameType, &known);
    if (!known) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : kyt_formIdleTTWPktNest() : Unknown AFE frame type!");
        LOGPKT_TRACE(0x360);
    }
    regionRecord(o, tag, w->pAfeRawFrame, w->dataOffsetSize, w);
    if (w->pAfeBaselineFrame != nullptr) {
        KytDebugTrace(KYT_AREA_INFO | KYT_AREA_FWK, KYT_FILE_LOGPKT, 0x361);
        regionRecord(o, idleBaselineTag(w->afeFrameType), w->pAfeBaselineFrame,
                     w->baselineOffsetSize, w);
    }
    memDumpRecord(o, w);
    mcuRecord(o, w);
    strokePointRecord(o, w);
    gestureRecord(o, w);
    endNest(o, sp, KYT_LOGPKT_TAG_IDLE_TTW_AFE);
}

void commonSubPacket(Out& o, const kytLogPktWriteParams* w) {
    Nest sp = beginNest(o);
    if (!sp.open) {
        return;
    }
    const vrex_touch_output_type& t = w->pAlgoOutput->touchOutput;
    const vrex_touch_output_frame_type& f0 = t.frame[0];
    // Clamped once to 0..kMaxTouches, before use, so the count record and the loop over pt work
    // from the same number.
    int touches = f0.numTouch;
    if (touches < 0) {
        touches = 0;
    } else if (touches > kMaxTouches) {
        touches = kMaxTouches;
    }
    // Each record asks for its own room, so one that does not fit is dropped while a shorter one
    // after it may still go in.
    if (o.take(24)) {
        o.hdr(0, 24);
        o.u32(w->nFrameId);
        o.u32(static_cast<uint32_t>(w->nTime));
        o.u32(w->numRxLine);
        o.u32(w->numTxLine);
    }
    if (o.take(24)) {
        o.hdr(5, 24);
        o.u32(w->numRxLine);
        o.u32(w->nFrameHeight);
        o.u32(w->numRxLine);
        o.u32(w->nNoiseSenseUnitsFreqShift);
    }
    if (o.take(16)) {
        o.hdr(6, 16);
        o.u32(w->numRxLine);
        o.u32(w->nFrameHeight);
    }
    if (o.take(16)) {
        o.hdr(2, 16);
        o.u32(static_cast<uint32_t>(touches));
        o.u8(f0.isDropFrame ? 1 : 0);
        o.zero(3);
    }
    for (int i = 0; i < touches; ++i) {
        // The touch records are all 72 bytes long, so once one does not fit, the next would not
        // either.
        if (!o.take(72)) {
            break;
        }
        const vrex_touch_output_point_type& p = f0.pt[i];
        o.hdr(3, 72);
        o.u32(static_cast<uint32_t>(t.numFrame));
        // Four frames are written whatever numFrame says, which keeps the size fixed: header 8,
        // numFrame 4, four x/y pairs 32 and seven words 28 make 72. The seven words come from
        // frame 0.
        for (int k = 0; k < 4; ++k) {
            o.u32(static_cast<uint32_t>(t.frame[k].pt[i].x));
            o.u32(static_cast<uint32_t>(t.frame[k].pt[i].y));
        }
        o.u32(static_cast<uint32_t>(p.id));
        o.u32(static_cast<uint32_t>(p.major));
        o.u32(static_cast<uint32_t>(p.minor));
        o.u32(static_cast<uint32_t>(p.orientation));
        o.u32(static_cast<uint32_t>(p.hasOrientation));
        o.u32(static_cast<uint32_t>(p.bStylus));
        o.u32(static_cast<uint32_t>(p.area));
    }
    if (w->bUseOffset != 0) {
        struct Dim {
            uint32_t tag;
            uint32_t a;
            uint32_t b;
        };
        // Each row becomes a 16-byte record, 192 bytes in all. A new row also has to be added to
        // the 1056 bytes that kyt_getLogPktSize reserves.
        const Dim dims[] = {
            {7, w->numRxLine, w->numSelfRxScan},        {8, w->numTxLine, w->numSelfTxScan},
            {9, w->numButton, w->numButtonPrimaryScan}, {11, w->numButton, w->numSelfRxScan},
            {12, w->numButtonTx, w->numSelfTxScan},     {13, w->numButton, w->numBkgndScan},
            {16, w->numRxLine, w->numIdleSelfRxScan},   {17, w->numRxLine, w->numIdlePartialScan},
            {18, w->numRxLine, w->numTTWSelfRxScan},    {19, w->numRxLine, w->numTTWPartialScan},
            {20, w->numButton, w->numIdleSelfRxScan},   {21, w->numButton, w->numIdlePartialScan},
        };
        for (const Dim& d : dims) {
            if (o.take(16)) {
                o.hdr(d.tag, 16);
                o.u32(d.a);
                o.u32(d.b);
            }
        }
        if (o.take(16)) {
            o.hdr(10, 16);
            o.u32(static_cast<uint32_t>(t.numFrame));
            for (int k = 0; k < 4; ++k) {
                o.u8(t.frame[k].buttonStatus);
            }
        }
    }
    if (o.take(28)) {
        o.hdr(14, 28);
        for (uint32_t bit = 0; bit < 5; ++bit) {
            // Each of the low five bits becomes a word of its own, lowest first: 0x05 is written
            // as 1, 0, 1, 0, 0.
            o.u32((w->sUXEvent >> bit) & 1u);
        }
    }
    endNest(o, sp, KYT_LOGPKT_TAG_COMMON);
}

uint32_t capacityOf(const kytLogPktWriteParams* w) {
    return w->nLogBufSize < kMaxPacket ? w->nLogBufSize : kMaxPacket;
}

// Reserves the container header, adds the common sub-packet and then the idle or the AFE one, and
// fills in the header last. The first two error returns leave *pSize untouched; a cut packet still
// gets its header and size.
kytStatus writePacket(int8_t* buf, kytLogPktWriteParams* w, uint16_t* pSize, bool idle) {
    const char* fn = idle ? "kyt_writeLogPkt_IdleTTWLogging" : "kyt_writeLogPkt";
    if (buf == nullptr || w == nullptr || w->pAlgoOutput == nullptr || pSize == nullptr) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s() : Invalid input parameters!", fn);
        LOGPKT_TRACE(0x30);
        return KYT_S_EBADPARAM;
    }
    Out o(reinterpret_cast<uint8_t*>(buf), capacityOf(w));
    if (!o.take(KYT_LOGPKT_CONTAINER_HDR)) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s() : Log buffer of %u bytes too small!", fn,
                  (unsigned)w->nLogBufSize);
        LOGPKT_TRACE(0x31);
        return KYT_S_ENOSWRES;
    }
    o.pos = KYT_LOGPKT_CONTAINER_HDR;
    commonSubPacket(o, w);
    if (idle) {
        idleSubPacket(o, w);
    } else {
        afeSubPacket(o, w);
        // The algorithm log goes in as it is, with no header or padding added. take is tested last
        // so that an absent log does not mark the packet as cut.
        if (w->nAlgoLogPktSize != 0 && w->pAlgoLogBuffer != nullptr && o.take(w->nAlgoLogPktSize)) {
            o.copy(w->pAlgoLogBuffer, w->nAlgoLogPktSize);
        }
    }
    // Taken after the early returns, so a rejected call leaves no gap in the numbering, while a
    // cut packet does use a number. fetch_add returns the old value, so the first packet is number
    // 0.
    const uint32_t seq = idle ? g_idleSeq.fetch_add(1) : g_frameSeq.fetch_add(1);
    o.u32at(0, idle ? KYT_LOGPKT_TAG_IDLE_TTW : KYT_LOGPKT_TAG_FRAME);
    o.u32at(4, seq);
    o.u32at(8, o.pos);
    *pSize = static_cast<uint16_t>(o.pos);
    if (o.cut) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s() : Log packet cut to %u bytes to fit its buffer!", fn,
                  (unsigned)o.pos);
        LOGPKT_TRACE(0x32);
        return KYT_S_ENOSWRES;
    }
    return KYT_S_SUCCESS;
}

// Must match the bytes kyt_writeLogMetaDataPkt writes for one mode, as nothing is checked there.
// The 40 bytes are header 8, size word 4, mode 4 and two 12-byte records; two noise modes with
// classes bring it to 72.
uint32_t metaPowerRecordLen(const afe_hal_power_mode_capability& pm) {
    uint32_t k = 0;
    for (int n = 0; n < AFE_HAL_NOISE_MODE_MAX; ++n) {
        k += pm.noise_mode[n].num_of_classes != 0 ? 1u : 0u;
    }
    return 40u + 16u * k;
}

}  // namespace

extern "C" uint16_t kyt_fillAfeEntry(int8_t* pAfeEntry, const void* pAfeFrame,
                                     AfeMemoryMappedBufferType dataOffsetSize, uint32_t srcSize,
                                     uint32_t room) {
    if (pAfeEntry == nullptr) {
        return 0;
    }
    // A cursor of its own, starting at the first region record; the clamp makes the position fit
    // the 16-bit return value.
    Out o(reinterpret_cast<uint8_t*>(pAfeEntry), room < kMaxPacket ? room : kMaxPacket);
    const uint8_t* src = static_cast<const uint8_t*>(pAfeFrame);
    Region regions[9];
    regionsOf(dataOffsetSize, regions);
    for (const Region& r : regions) {
        // A region the controller does not have is normal and is skipped without a log entry. The
        // marker is tested on the field itself, before the casts below.
        if (r.r->offset == AFE_OFFSET_ABSENT) {
            continue;
        }
        const uint32_t off = (uint16_t)r.r->offset;
        const uint32_t size = (uint16_t)r.r->size;
        // The table comes from the driver's view of the controller: never
        // read past the buffer it describes.
        if (src == nullptr || off > srcSize || size > srcSize - off) {
            // off is tested first so that srcSize - off cannot wrap. In a 200-byte buffer, a
            // region at 180 with size 40 exceeds the 20 bytes left and is dropped, and the loop
            // goes on to the next region.
            TOUCH_LOG(TOUCH_LOG_ERR,
                      "[FWK] : kyt_fillAfeEntry() : Region %u (%u+%u) outside the buffer, left out",
                      (unsigned)r.tag, (unsigned)off, (unsigned)size);
            LOGPKT_TRACE(0x40);
            continue;
        }
        const uint32_t len = r4(12u + size);
        if (!o.take(len)) {
            continue;
        }
        o.hdr(r.tag, len);
        o.u32(4u + size);
        o.copy(src + off, size);
        o.zero(len - 12u - size);
    }
    return (uint16_t)o.pos;
}

// Writes the common sub-packet at the start of the given buffer, with no container header in
// front. The result is its length, or 0 when a pointer is missing or the sub-packet header does
// not fit.
extern "C" uint16_t kyt_formCommonPkt(int8_t* pCmnPkt, kytLogPktWriteParams* pPktWriteParams) {
    if (pCmnPkt == nullptr || pPktWriteParams == nullptr ||
        pPktWriteParams->pAlgoOutput == nullptr) {
        return 0;
    }
    Out o(reinterpret_cast<uint8_t*>(pCmnPkt), capacityOf(pPktWriteParams));
    commonSubPacket(o, pPktWriteParams);
    return (uint16_t)o.pos;
}

extern "C" kytStatus kyt_writeLogPkt(int8_t* pLogBuffer, kytLogPktWriteParams* pPktWriteParams,
                                     uint16_t* pLogPktSize) {
    return writePacket(pLogBuffer, pPktWriteParams, pLogPktSize, false);
}

extern "C" kytStatus kyt_writeLogPkt_IdleTTWLogging(int8_t* pLogBuffer,
                                                    kytLogPktWriteParams* pPktWriteParams,
                                                    uint16_t* pLogPktSize) {
    return writePacket(pLogBuffer, pPktWriteParams, pLogPktSize, true);
}

extern "C" kytStatus kyt_getLogPktSize(const kytLogConfigParams* pLogParams,
                                       uint16_t* pLogPktSize) {
    if (pLogParams == nullptr || pLogPktSize == nullptr) {
        return KYT_S_EBADPARAM;
    }
    // 64-bit sums: 16-bit line counts can pass 32 bits in the products.
    const uint64_t T = pLogParams->numTxLine, R = pLogParams->numRxLine,
                   N = pLogParams->numNoiseLine;
    const uint64_t ST = pLogParams->numSelfCapTxScan, SR = pLogParams->numSelfCapRxScan;
    const uint64_t B = pLogParams->numButtons, M = pLogParams->numSharedMemSize;
    const uint64_t A = pLogParams->nAlgoLogPktSize;
    auto r4w = [](uint64_t v) { return (v + 3u) & ~(uint64_t)3u; };
    // Each term is rounded by itself, because each record is padded by itself: 42 bytes take 44. S
    // is doubled below to cover the raw frame and the baseline.
    const uint64_t S = r4w(2 * R * (T + N) + 28) + r4w(2 * R * SR + 8) + r4w(2 * T * ST + 8) +
                       r4w(2 * ST) + r4w(2 * B * SR + 8) + r4w(2 * B * N + 8) + r4w(2 * B);
    const uint64_t afe = 2 * S + r4w(M + 4) + 2588;
    const uint64_t idle = 2 * S + r4w(M + 4) + 156;
    // A packet holds either the AFE or the idle sub-packet, so the larger bound counts. The 1056
    // bytes are the container header (12) and the full common sub-packet: 8 for its header, 80 for
    // the first four records, 720 for ten touches, 192 + 16 for the region form and 28 for the
    // events.
    const uint64_t size = (afe > idle ? afe : idle) + A + 1056;
    // A bound past 16 bits would wrap to a buffer smaller than its packets.
    if (size > kMaxPacket) {
        return KYT_S_EFAIL;
    }
    *pLogPktSize = (uint16_t)size;
    return KYT_S_SUCCESS;
}

extern "C" kytStatus kyt_getLogMetaDataPktSize(uint32_t* pLogPktSize) {
    if (pLogPktSize == nullptr) {
        return KYT_S_EBADPARAM;
    }
    // A negative result counts as 0; cast as it is, it would become a huge unsigned size.
    const int desc = vrex_get_logging_algo_desc_size();
    *pLogPktSize = (uint32_t)(desc > 0 ? desc : 0) + KYT_LOGPKT_META_FIXED;
    return KYT_S_SUCCESS;
}

extern "C" kytStatus kyt_writeLogMetaDataPkt(uint8_t* pLogBuffer,
                                             const kytLogMetaDataParams* pLogParams,
                                             uint32_t nLogPktSize) {
    if (pLogBuffer == nullptr || pLogParams == nullptr) {
        return KYT_S_EBADPARAM;
    }
    const afe_hal_power_mode_capability* caps = pLogParams->pAfePowerModeCapability;
    // First pass: add up the part whose size is known and refuse before a byte is written. The
    // second pass relies on this and neither calls take for its records nor looks at the open
    // flag.
    uint32_t fixed = KYT_LOGPKT_CONTAINER_HDR;
    if (caps != nullptr) {
        fixed += KYT_LOGPKT_RECORD_HDR;
        for (int m = 0; m < AFE_HAL_POWER_MODE_MAX; ++m) {
            fixed += caps[m].enabled ? metaPowerRecordLen(caps[m]) : 0u;
        }
    }
    if (fixed > nLogPktSize) {
        return KYT_S_ENOSWRES;
    }
    Out o(pLogBuffer, nLogPktSize);
    o.pos = KYT_LOGPKT_CONTAINER_HDR;
    if (caps != nullptr) {
        Nest sp = beginNest(o);
        for (uint32_t m = 0; m < AFE_HAL_POWER_MODE_MAX; ++m) {
            const afe_hal_power_mode_capability& pm = caps[m];
            if (!pm.enabled) {
                continue;
            }
            const uint32_t len = metaPowerRecordLen(pm);
            o.hdr(7, len);
            o.u32(len - 8u);
            // Disabled modes are skipped, so the mode number has to be stored; the position of a
            // record does not give it. The noise modes below work the same way.
            o.u32(m);
            for (uint32_t n = 0; n < AFE_HAL_NOISE_MODE_MAX; ++n) {
                if (pm.noise_mode[n].num_of_classes == 0) {
                    continue;
                }
                o.hdr(1, 16);
                o.u32(n);
                o.u16(pm.noise_mode[n].num_of_classes);
                o.u16(pm.noise_mode[n].num_of_op_pts_per_class);
            }
            o.hdr(2, 12);
            o.u16(pm.default_afe_op_pt_class);
            o.zero(2);
            o.hdr(3, 12);
            o.u32(pm.bscan_capability);
        }
        endNest(o, sp, KYT_LOGPKT_TAG_AFE_REGION);
    }
    int desc = vrex_get_logging_algo_desc(pLogBuffer + o.pos, nLogPktSize - o.pos);
    if (desc < 0) {
        desc = 0;
    }
    // Keeps the total length written below within the buffer when the reported descriptor length
    // exceeds the space it was given.
    if ((uint32_t)desc > nLogPktSize - o.pos) {
        desc = (int)(nLogPktSize - o.pos);
    }
    o.u32at(0, KYT_LOGPKT_TAG_FRAME);
    // Fixed at 0: metadata packets carry the frame tag but do not draw from g_frameSeq.
    o.u32at(4, 0);
    o.u32at(8, o.pos + (uint32_t)desc);
    return KYT_S_SUCCESS;
}
