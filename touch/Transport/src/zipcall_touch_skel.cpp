// Skeleton of the Zipcall_Touch interface: locates each argument buffer from
// the method word, checks it against the method's wire layout, unpacks the
// scalars byte by byte and packs the results back on success only. Typed
// sequences in misaligned host buffers are handed over as aligned copies.
#include <string.h>

#include <iterator>

#include "common/touch_log.h"
#include "osal/mm_memory.h"
#include "transport/zipcall_touch.h"

#define TOUCH_LOG_TAG "[DRV] : "

namespace {

// Extended methods carry their real number in the first u32 of the primary input.
constexpr uint32_t kExtMethodWord = sizeof(uint32_t);

constexpr uint32_t kI16Size = sizeof(int16_t);
constexpr uint32_t kI32Size = sizeof(int32_t);

// Offsets of the wire records packed here.
namespace wire {
// Zipcall_Touch_KYT_EVENT and its touch information.
constexpr uint32_t kLogInfoPresent = 0;
constexpr uint32_t kFrameId = 4;
constexpr uint32_t kNumFrame = 8;
constexpr uint32_t kFrames = 12;
constexpr uint32_t kSensorDataPresent = 4 + ZIPCALL_TOUCH_KYT_TOUCH_INFO_WIRE_SIZE;
constexpr uint32_t kRoi = kSensorDataPresent + 2;
constexpr uint32_t kAccel = kRoi + 144 * kI16Size;
// One frame of the touch output.
constexpr uint32_t kIsDropFrame = 0;
constexpr uint32_t kHasTouch = 1;
constexpr uint32_t kNumTouch = 4;
constexpr uint32_t kPoints = 8;
constexpr uint32_t kButtonStatus = kPoints + 10 * ZIPCALL_TOUCH_KYT_POINT_WIRE_SIZE;
static_assert(kButtonStatus == 368 && kSensorDataPresent == 1872, "wire offsets");
// Zipcall_Touch_KYT_LOG_INFO.
constexpr uint32_t kLogBufferAddr = 0;
constexpr uint32_t kLogBufferSize = 8;
}  // namespace wire

inline uint16_t rd16(const uint8_t* p, uint32_t o) {
    return static_cast<uint16_t>(p[o] | (p[o + 1] << 8));
}
inline uint32_t rd32(const uint8_t* p, uint32_t o) {
    return static_cast<uint32_t>(p[o]) | (static_cast<uint32_t>(p[o + 1]) << 8) |
           (static_cast<uint32_t>(p[o + 2]) << 16) | (static_cast<uint32_t>(p[o + 3]) << 24);
}
inline int32_t rdi32(const uint8_t* p, uint32_t o) {
    return static_cast<int32_t>(rd32(p, o));
}
inline void wr8(uint8_t* p, uint32_t o, uint8_t v) {
    p[o] = v;
}
inline void wr16(uint8_t* p, uint32_t o, uint16_t v) {
    p[o] = static_cast<uint8_t>(v);
    p[o + 1] = static_cast<uint8_t>(v >> 8);
}
inline void wr32(uint8_t* p, uint32_t o, uint32_t v) {
    for (uint32_t i = 0; i < 4; ++i) p[o + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void wr64(uint8_t* p, uint32_t o, uint64_t v) {
    for (uint32_t i = 0; i < 8; ++i) p[o + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct SeqDesc {
    uint8_t countOff;  // offset of the element count in the primary input
    uint8_t elemSize;  // bytes per element
};

struct Seq {
    void* pv;
    uint32_t count;  // elements, checked against the buffer
};

// One call after the checks: every pointer here lies inside the argument
// array the runtime passed.
struct Call {
    uint64_t h;
    const uint8_t* in;
    uint8_t* out;
    Seq inSeq[2];
    Seq outSeq[1];
    zipcall_arg* inHandle;
    zipcall_arg* outHandle;
};

using Handler = int (*)(Call&);

struct MethodDesc {
    uint8_t primIn = 0;    // bytes the primary input must hold; 0: no primary input
    uint16_t primOut = 0;  // bytes of the primary output; 0: none
    uint8_t nInSeq = 0;
    uint8_t nOutSeq = 0;
    SeqDesc inSeq[2] = {};
    SeqDesc outSeq[1] = {};
    uint8_t nInHandles = 0;
    uint8_t nOutHandles = 0;
    uint8_t minArgs = 0;  // least total number of descriptors
    Handler fn = nullptr;
};

template <typename T>
T* seqp(const Seq& s) {
    return static_cast<T*>(s.pv);
}
inline int seqn(const Seq& s) {
    return static_cast<int>(s.count);
}

// --- handlers, one per method -------------------------------------------------

int h_open(Call& c) {
    zipcall_handle64 rh = 0;
    int r = Zipcall_Touch_open(seqp<const char>(c.inSeq[0]), &rh);
    if (r == 0) memcpy(c.outHandle, &rh, sizeof rh);
    return r;
}
int h_close(Call& c) {
    zipcall_handle64 rh;
    memcpy(&rh, c.inHandle, sizeof rh);
    return Zipcall_Touch_close(rh);
}
int h_KYT_OpenSys(Call& c) {
    Zipcall_Touch_KYT_OPEN_PARAMS op = {0};
    Zipcall_Touch_KYT_HANDLE hdl = 0;
    int r = Zipcall_Touch_KYT_OpenSys(c.h, &op, &hdl);
    if (r == 0) {
        wr32(c.out, 0, static_cast<uint32_t>(op.dummy));
        wr32(c.out, 4, hdl);
    }
    return r;
}
int h_KYT_Init(Call& c) {
    Zipcall_Touch_KYT_INIT_PARAMS ip = {0};
    int r = Zipcall_Touch_KYT_Init(c.h, rd32(c.in, 0), &ip);
    if (r == 0) wr32(c.out, 0, static_cast<uint32_t>(ip.dummy));
    return r;
}
int h_KYT_DeInit(Call& c) {
    return Zipcall_Touch_KYT_DeInit(c.h, rd32(c.in, 0));
}
int h_KYT_Start(Call& c) {
    return Zipcall_Touch_KYT_Start(c.h, rd32(c.in, 0));
}
int h_KYT_Stop(Call& c) {
    return Zipcall_Touch_KYT_Stop(c.h, rd32(c.in, 0));
}
int h_KYT_GetLogBufSize(Call& c) {
    int32_t size = 0;
    int r = Zipcall_Touch_KYT_GetLogBufSize(c.h, rd32(c.in, 0), &size);
    if (r == 0) wr32(c.out, 0, static_cast<uint32_t>(size));
    return r;
}
int h_KYT_SetLogMask(Call& c) {
    return Zipcall_Touch_KYT_SetLogMask(c.h, rd32(c.in, 0), rdi32(c.in, 4));
}
int h_KYT_ToggleLogging(Call& c) {
    return Zipcall_Touch_KYT_ToggleLogging(c.h, rd32(c.in, 0), c.in[4]);
}
int h_KYT_GetConfigProperty(Call& c) {
    Zipcall_Touch_STATUS st = Zipcall_Touch_SUCCESS;
    int r = Zipcall_Touch_KYT_GetConfigProperty(c.h, rd32(c.in, 0), seqp<uint8_t>(c.outSeq[0]),
                                                seqn(c.outSeq[0]), &st);
    if (r == 0) wr32(c.out, 0, static_cast<uint32_t>(st));
    return r;
}
int h_KYT_SetParams(Call& c) {
    Zipcall_Touch_KYT_CONFIG_PARAMS cp = {seqp<const uint8_t>(c.inSeq[0]), seqn(c.inSeq[0])};
    uint32_t bitmap = 0;
    int r = Zipcall_Touch_KYT_SetParams(c.h, rd32(c.in, 0), &cp, &bitmap);
    if (r == 0) wr32(c.out, 0, bitmap);
    return r;
}
int h_KYT_GetTouchEvent(Call& c) {
    Zipcall_Touch_KYT_EVENT ev;
    Zipcall_Touch_KYT_LOG_INFO li;
    memset(&ev, 0, sizeof ev);
    memset(&li, 0, sizeof li);
    int r = Zipcall_Touch_KYT_GetTouchEvent(c.h, rd32(c.in, 0), &ev, &li);
    if (r == 0) {
        memset(c.out, 0, ZIPCALL_TOUCH_GET_TOUCH_EVENT_OUT_SIZE);
        Zipcall_Touch_PackEvent(&ev, c.out);
        Zipcall_Touch_PackLogInfo(&li, c.out + ZIPCALL_TOUCH_KYT_LOG_INFO_OFFSET);
    }
    return r;
}
int h_KYT_CloseSys(Call& c) {
    return Zipcall_Touch_KYT_CloseSys(c.h, rd32(c.in, 0));
}
int h_KYT_FlushLog(Call& c) {
    Zipcall_Touch_KYT_LOG_FLUSH_INFO fi = {seqp<uint8_t>(c.outSeq[0]), seqn(c.outSeq[0])};
    return Zipcall_Touch_KYT_FlushLog(c.h, rd32(c.in, 0), &fi);
}
int h_KYT_DownloadFirmware(Call& c) {
    return Zipcall_Touch_KYT_DownloadFirmware(c.h, rd32(c.in, 0), seqp<const uint8_t>(c.inSeq[0]),
                                              seqn(c.inSeq[0]));
}
int h_KYT_SetTTW(Call& c) {
    return Zipcall_Touch_KYT_SetTTW(c.h, rd32(c.in, 0), rd32(c.in, 4));
}
int h_KYT_Debug_ReadAfeReg(Call& c) {
    return Zipcall_Touch_KYT_Debug_ReadAfeReg(c.h, rd32(c.in, 0), rd16(c.in, 4), rd16(c.in, 6),
                                              seqp<uint16_t>(c.outSeq[0]), seqn(c.outSeq[0]));
}
int h_KYT_Debug_WriteAfeReg(Call& c) {
    return Zipcall_Touch_KYT_Debug_WriteAfeReg(c.h, rd32(c.in, 0), rd16(c.in, 4), rd16(c.in, 6),
                                               seqp<const uint16_t>(c.inSeq[0]), seqn(c.inSeq[0]));
}
int h_KYT_SendCommand(Call& c) {
    int32_t result = 0;
    uint32_t used = 0;
    int r = Zipcall_Touch_KYT_SendCommand(c.h, rd32(c.in, 0), seqp<const uint8_t>(c.inSeq[0]),
                                          seqn(c.inSeq[0]), seqp<const int32_t>(c.inSeq[1]),
                                          seqn(c.inSeq[1]), seqp<uint8_t>(c.outSeq[0]),
                                          seqn(c.outSeq[0]), c.in[16], &result, &used);
    if (r == 0) {
        wr32(c.out, 0, static_cast<uint32_t>(result));
        wr32(c.out, 4, used);
    }
    return r;
}
int h_KYT_SetInputEvent(Call& c) {
    Zipcall_Touch_KYT_INPUT_EVENT ev = {rdi32(c.in, 4), rdi32(c.in, 8), rdi32(c.in, 12)};
    return Zipcall_Touch_KYT_SetInputEvent(c.h, rd32(c.in, 0), &ev);
}
int h_AUE_OpenSys(Call& c) {
    Zipcall_Touch_AUE_INTERFACE_VER ver = {rdi32(c.in, 0), rdi32(c.in, 4)};
    Zipcall_Touch_AUE_HANDLE hdl = 0;
    int r = Zipcall_Touch_AUE_OpenSys(c.h, &ver, rd32(c.in, 8), &hdl);
    if (r == 0) wr32(c.out, 0, hdl);
    return r;
}
int h_AUE_CloseSys(Call& c) {
    return Zipcall_Touch_AUE_CloseSys(c.h, rd32(c.in, 0));
}
int h_AUE_Init(Call& c) {
    return Zipcall_Touch_AUE_Init(c.h, rd32(c.in, 0), rdi32(c.in, 4), rdi32(c.in, 8));
}
int h_AUE_DeInit(Call& c) {
    return Zipcall_Touch_AUE_DeInit(c.h, rd32(c.in, 0));
}
int h_AUE_GetEvent(Call& c) {
    uint32_t uc = 0;
    Zipcall_Touch_AUE_BUFFER_INFO bi;
    memset(&bi, 0, sizeof bi);
    int r = Zipcall_Touch_AUE_GetEvent(c.h, rd32(c.in, 0),
                                       static_cast<Zipcall_Touch_AUE_USE_CASE_ID>(rd32(c.in, 4)),
                                       seqp<uint8_t>(c.outSeq[0]), seqn(c.outSeq[0]), &uc, &bi);
    if (r == 0) {
        memset(c.out, 0, 24);
        wr32(c.out, 0, uc);
        wr64(c.out, 8, bi.nBufferAppsAddr);
        wr32(c.out, 16, bi.nBufferSize);
    }
    return r;
}
int h_AUE_FlushBuffer(Call& c) {
    return Zipcall_Touch_AUE_FlushBuffer(c.h, seqp<uint8_t>(c.outSeq[0]), seqn(c.outSeq[0]));
}
int h_AUE_UcInit(Call& c) {
    Zipcall_Touch_AUE_CONFIG_PARAMS cp = {seqp<const uint8_t>(c.inSeq[0]), seqn(c.inSeq[0])};
    Zipcall_Touch_AUE_CS_HANDLE uh = 0;
    int r = Zipcall_Touch_AUE_UcInit(c.h, static_cast<Zipcall_Touch_AUE_USE_CASE_ID>(rd32(c.in, 0)),
                                     rd32(c.in, 4), &cp, &uh);
    if (r == 0) wr32(c.out, 0, uh);
    return r;
}
int h_AUE_UcDeInit(Call& c) {
    return Zipcall_Touch_AUE_UcDeInit(c.h, rd32(c.in, 0));
}
int h_AUE_UcGetModelInfo(Call& c) {
    uint32_t size = 0, cnt = 0;
    uint64_t addr = 0;
    int r = Zipcall_Touch_AUE_UcGetModelInfo(c.h, rd32(c.in, 0), &size, &cnt, &addr);
    if (r == 0) {
        wr32(c.out, 0, size);
        wr32(c.out, 4, cnt);
        wr64(c.out, 8, addr);
    }
    return r;
}
int h_AUE_UcSetModel(Call& c) {
    return Zipcall_Touch_AUE_UcSetModel(c.h, rd32(c.in, 0), seqp<const uint8_t>(c.inSeq[0]),
                                        seqn(c.inSeq[0]), rd32(c.in, 8));
}
// Extended methods: the real method number sits at +0, fields follow at +4.
int h_AUE_UcStartDetect(Call& c) {
    return Zipcall_Touch_AUE_UcStartDetect(c.h, rd32(c.in, 4));
}
int h_AUE_UcStopDetect(Call& c) {
    return Zipcall_Touch_AUE_UcStopDetect(c.h, rd32(c.in, 4));
}
int h_AUE_UcSetParam(Call& c) {
    Zipcall_Touch_AUE_CONFIG_PARAMS cp = {seqp<const uint8_t>(c.inSeq[0]), seqn(c.inSeq[0])};
    return Zipcall_Touch_AUE_UcSetParam(c.h, rd32(c.in, 4), &cp);
}
int h_AUE_UcAddSymbol(Call& c) {
    uint32_t id = 0;
    int r = Zipcall_Touch_AUE_UcAddSymbol(c.h, rd32(c.in, 4), seqp<const uint8_t>(c.inSeq[0]),
                                          seqn(c.inSeq[0]), seqp<uint8_t>(c.outSeq[0]),
                                          seqn(c.outSeq[0]), &id);
    if (r == 0) wr32(c.out, 0, id);
    return r;
}
int h_AUE_UcStartTrng(Call& c) {
    return Zipcall_Touch_AUE_UcStartTrng(c.h, rd32(c.in, 4));
}
int h_AUE_UcStopTrng(Call& c) {
    return Zipcall_Touch_AUE_UcStopTrng(c.h, rd32(c.in, 4));
}
int h_AUE_UcResetTrng(Call& c) {
    return Zipcall_Touch_AUE_UcResetTrng(c.h, rd32(c.in, 4));
}
int h_AUE_UcDelSymbol(Call& c) {
    return Zipcall_Touch_AUE_UcDelSymbol(c.h, rd32(c.in, 4), rd32(c.in, 8),
                                         seqp<uint8_t>(c.outSeq[0]), seqn(c.outSeq[0]));
}
int h_AUE_UcDisableSymbol(Call& c) {
    return Zipcall_Touch_AUE_UcDisableSymbol(c.h, rd32(c.in, 4), rd32(c.in, 8));
}
int h_AUE_UcEnableSymbol(Call& c) {
    return Zipcall_Touch_AUE_UcEnableSymbol(c.h, rd32(c.in, 4), rd32(c.in, 8));
}
int h_AUE_UcTrySymbol(Call& c) {
    uint32_t id = 0;
    int r = Zipcall_Touch_AUE_UcTrySymbol(c.h, rd32(c.in, 4), seqp<const uint8_t>(c.inSeq[0]),
                                          seqn(c.inSeq[0]), &id);
    if (r == 0) wr32(c.out, 0, id);
    return r;
}
int h_GetIntfVersions(Call& c) {
    Zipcall_Touch_INTF_VERSIONS vi = {0, 0, seqp<uint8_t>(c.outSeq[0]), seqn(c.outSeq[0])};
    int r = Zipcall_Touch_GetIntfVersions(c.h, &vi);
    if (r == 0) {
        wr16(c.out, 0, vi.nMagic);
        wr16(c.out, 2, vi.nNumOfItems);
    }
    return r;
}

// A sequence whose element count sits at `off` of the primary input.
constexpr SeqDesc seq(uint8_t off, uint8_t elemSize) {
    return SeqDesc{.countOff = off, .elemSize = elemSize};
}

// Zero counts, absent sequences and no handles are left out.
constexpr MethodDesc kMethods[ZIPCALL_TOUCH_NUM_METHODS] = {
    /* 0 open */ {.primIn = 4,
                  .nInSeq = 1,
                  .inSeq = {seq(0, 1)},
                  .nOutHandles = 1,
                  .minArgs = 3,
                  .fn = h_open},
    /* 1 close */ {.nInHandles = 1, .minArgs = 1, .fn = h_close},
    /* 2 */ {.primOut = 8, .minArgs = 1, .fn = h_KYT_OpenSys},
    /* 3 */ {.primIn = 4, .primOut = 4, .minArgs = 2, .fn = h_KYT_Init},
    /* 4 */ {.primIn = 4, .minArgs = 1, .fn = h_KYT_DeInit},
    /* 5 */ {.primIn = 4, .minArgs = 1, .fn = h_KYT_Start},
    /* 6 */ {.primIn = 4, .minArgs = 1, .fn = h_KYT_Stop},
    /* 7 */ {.primIn = 4, .primOut = 4, .minArgs = 2, .fn = h_KYT_GetLogBufSize},
    /* 8 */ {.primIn = 8, .minArgs = 1, .fn = h_KYT_SetLogMask},
    /* 9 */ {.primIn = 5, .minArgs = 1, .fn = h_KYT_ToggleLogging},
    /* 10 */
    {.primIn = 8,
     .primOut = 4,
     .nOutSeq = 1,
     .outSeq = {seq(4, 1)},
     .minArgs = 2,
     .fn = h_KYT_GetConfigProperty},
    /* 11 */
    {.primIn = 8,
     .primOut = 4,
     .nInSeq = 1,
     .inSeq = {seq(4, 1)},
     .minArgs = 2,
     .fn = h_KYT_SetParams},
    /* 12 */
    {.primIn = 4,
     .primOut = ZIPCALL_TOUCH_GET_TOUCH_EVENT_OUT_SIZE,
     .minArgs = 2,
     .fn = h_KYT_GetTouchEvent},
    /* 13 */ {.primIn = 4, .minArgs = 1, .fn = h_KYT_CloseSys},
    /* 14 */ {.primIn = 8, .nOutSeq = 1, .outSeq = {seq(4, 1)}, .minArgs = 1, .fn = h_KYT_FlushLog},
    /* 15 */
    {.primIn = 8, .nInSeq = 1, .inSeq = {seq(4, 1)}, .minArgs = 2, .fn = h_KYT_DownloadFirmware},
    /* 16 */ {.primIn = 8, .minArgs = 1, .fn = h_KYT_SetTTW},
    /* 17 */
    {.primIn = 12, .nOutSeq = 1, .outSeq = {seq(8, 2)}, .minArgs = 2, .fn = h_KYT_Debug_ReadAfeReg},
    /* 18 */
    {.primIn = 12, .nInSeq = 1, .inSeq = {seq(8, 2)}, .minArgs = 2, .fn = h_KYT_Debug_WriteAfeReg},
    /* 19 */
    {.primIn = 17,
     .primOut = 8,
     .nInSeq = 2,
     .nOutSeq = 1,
     .inSeq = {seq(4, 1), seq(8, 4)},
     .outSeq = {seq(12, 1)},
     .minArgs = 5,
     .fn = h_KYT_SendCommand},
    /* 20 */ {.primIn = 16, .minArgs = 1, .fn = h_KYT_SetInputEvent},
    /* 21 */ {.primIn = 12, .primOut = 4, .minArgs = 2, .fn = h_AUE_OpenSys},
    /* 22 */ {.primIn = 4, .minArgs = 1, .fn = h_AUE_CloseSys},
    /* 23 */ {.primIn = 12, .minArgs = 1, .fn = h_AUE_Init},
    /* 24 */ {.primIn = 4, .minArgs = 1, .fn = h_AUE_DeInit},
    /* 25 */
    {.primIn = 12,
     .primOut = 24,
     .nOutSeq = 1,
     .outSeq = {seq(8, 1)},
     .minArgs = 3,
     .fn = h_AUE_GetEvent},
    /* 26 */
    {.primIn = 4, .nOutSeq = 1, .outSeq = {seq(0, 1)}, .minArgs = 2, .fn = h_AUE_FlushBuffer},
    /* 27 */
    {.primIn = 12,
     .primOut = 4,
     .nInSeq = 1,
     .inSeq = {seq(8, 1)},
     .minArgs = 2,
     .fn = h_AUE_UcInit},
    /* 28 */ {.primIn = 4, .minArgs = 1, .fn = h_AUE_UcDeInit},
    /* 29 */ {.primIn = 4, .primOut = 16, .minArgs = 2, .fn = h_AUE_UcGetModelInfo},
    /* 30 */
    {.primIn = 12, .nInSeq = 1, .inSeq = {seq(4, 1)}, .minArgs = 2, .fn = h_AUE_UcSetModel},
    /* 31 */ {.primIn = 8, .minArgs = 1, .fn = h_AUE_UcStartDetect},
    /* 32 */ {.primIn = 8, .minArgs = 1, .fn = h_AUE_UcStopDetect},
    /* 33 */
    {.primIn = 12, .nInSeq = 1, .inSeq = {seq(8, 1)}, .minArgs = 1, .fn = h_AUE_UcSetParam},
    /* 34 */
    {.primIn = 16,
     .primOut = 4,
     .nInSeq = 1,
     .nOutSeq = 1,
     .inSeq = {seq(8, 1)},
     .outSeq = {seq(12, 1)},
     .minArgs = 4,
     .fn = h_AUE_UcAddSymbol},
    /* 35 */ {.primIn = 8, .minArgs = 1, .fn = h_AUE_UcStartTrng},
    /* 36 */ {.primIn = 8, .minArgs = 1, .fn = h_AUE_UcStopTrng},
    /* 37 */ {.primIn = 8, .minArgs = 1, .fn = h_AUE_UcResetTrng},
    /* 38 */
    {.primIn = 16, .nOutSeq = 1, .outSeq = {seq(12, 1)}, .minArgs = 2, .fn = h_AUE_UcDelSymbol},
    /* 39 */ {.primIn = 12, .minArgs = 1, .fn = h_AUE_UcDisableSymbol},
    /* 40 */ {.primIn = 12, .minArgs = 1, .fn = h_AUE_UcEnableSymbol},
    /* 41 */
    {.primIn = 12,
     .primOut = 4,
     .nInSeq = 1,
     .inSeq = {seq(8, 1)},
     .minArgs = 3,
     .fn = h_AUE_UcTrySymbol},
    /* 42 */
    {.primIn = 8,
     .primOut = 4,
     .nOutSeq = 1,
     .outSeq = {seq(4, 1)},
     .minArgs = 2,
     .fn = h_GetIntfVersions},
};

// A descriptor the runtime passed may only be used when its pointer can hold
// its length.
bool usable(const zipcall_buf& b) {
    return b.pv != nullptr || b.nLen == 0;
}

// Aligned copies of typed sequences whose host buffer is not aligned for
// their elements: the wire needs no alignment, the implementations read and
// write whole elements. Outputs go back to the host buffer after the call.
class AlignedCopies {
  public:
    AlignedCopies() = default;
    AlignedCopies(const AlignedCopies&) = delete;
    AlignedCopies& operator=(const AlignedCopies&) = delete;
    ~AlignedCopies() {
        for (uint32_t i = 0; i < n_; ++i) MM_FREE(copies_[i].copy);
    }
    // An aligned copy of `bytes` bytes at `host`; nullptr when there is no memory.
    void* add(void* host, size_t bytes, bool output) {
        if (n_ == kMaxCopies) return nullptr;
        void* copy = MM_MALLOC(bytes);
        if (copy == nullptr) return nullptr;
        memcpy(copy, host, bytes);
        copies_[n_++] = Copy{host, copy, bytes, output};
        return copy;
    }
    void copy_outputs_back() const {
        for (uint32_t i = 0; i < n_; ++i)
            if (copies_[i].output) memcpy(copies_[i].host, copies_[i].copy, copies_[i].bytes);
    }

  private:
    struct Copy {
        void* host;
        void* copy;
        size_t bytes;
        bool output;
    };
    // At most two input sequences and one output sequence per method.
    static constexpr uint32_t kMaxCopies = 3;
    Copy copies_[kMaxCopies] = {};
    uint32_t n_ = 0;
};

// Locates sequence buffer `idx` of a kind whose buffers occupy
// [first, first + n) of the argument array. An absent buffer has capacity 0,
// so only an empty sequence may omit it.
bool bindSeq(const zipcall_arg* pra, uint32_t first, uint32_t n, uint32_t idx, const SeqDesc& d,
             const uint8_t* prim, bool output, AlignedCopies* copies, Seq* out) {
    uint32_t count = rd32(prim, d.countOff);
    if (idx >= n) {
        if (count != 0) return false;
        out->pv = nullptr;
        out->count = 0;
        return true;
    }
    const zipcall_buf& b = pra[first + idx].buf;
    if (!usable(b)) return false;
    if (count > b.nLen / d.elemSize) return false;
    out->pv = count != 0 ? b.pv : nullptr;
    out->count = count;
    if (count != 0 && (reinterpret_cast<uintptr_t>(b.pv) % d.elemSize) != 0) {
        out->pv = copies->add(b.pv, size_t{count} * d.elemSize, output);
        if (out->pv == nullptr) {
            TLOG(TOUCH_LOG_ERR, "no memory for an aligned copy of %u bytes",
                 static_cast<unsigned>(count * d.elemSize));
            return false;
        }
    }
    return true;
}

int invoke(uint64_t h, uint32_t sc, zipcall_arg* pra) {
    const uint32_t nIn = ZIPCALL_SCALARS_INBUFS(sc);
    const uint32_t nOut = ZIPCALL_SCALARS_OUTBUFS(sc);
    const uint32_t nInH = ZIPCALL_SCALARS_INHANDLES(sc);
    const uint32_t nOutH = ZIPCALL_SCALARS_OUTHANDLES(sc);
    const uint32_t total = nIn + nOut + nInH + nOutH;
    if (total != 0 && pra == nullptr) return ZIPCALL_TOUCH_BADPARM;

    uint32_t method = ZIPCALL_SCALARS_METHOD(sc);
    if (method == ZIPCALL_TOUCH_EXT_METHOD) {
        if (nIn < 1 || !usable(pra[0].buf) || pra[0].buf.nLen < kExtMethodWord)
            return ZIPCALL_TOUCH_BADPARM;
        method = rd32(static_cast<const uint8_t*>(pra[0].buf.pv), 0);
        if (method < ZIPCALL_TOUCH_EXT_METHOD || method >= ZIPCALL_TOUCH_NUM_METHODS)
            return ZIPCALL_TOUCH_UNSUPPORTED;
    }
    const MethodDesc& m = kMethods[method];

    // Counts per kind: every buffer the layout needs must be inside the
    // argument array, whatever the total says.
    if (total < m.minArgs) return ZIPCALL_TOUCH_BADPARM;
    const uint32_t needIn = m.primIn ? 1u : 0u;
    const uint32_t needOut = m.primOut ? 1u : 0u;
    if (nIn < needIn || nOut < needOut || nInH < m.nInHandles || nOutH < m.nOutHandles)
        return ZIPCALL_TOUCH_BADPARM;

    Call c;
    memset(&c, 0, sizeof c);
    c.h = h;
    static const uint8_t kNoInput[4] = {0, 0, 0, 0};
    c.in = kNoInput;
    if (needIn) {
        const zipcall_buf& b = pra[0].buf;
        if (!usable(b) || b.nLen < m.primIn) return ZIPCALL_TOUCH_BADPARM;
        c.in = static_cast<const uint8_t*>(b.pv);
    }
    if (needOut) {
        const zipcall_buf& b = pra[nIn].buf;
        if (!usable(b) || b.nLen < m.primOut) return ZIPCALL_TOUCH_BADPARM;
        c.out = static_cast<uint8_t*>(b.pv);
    }
    AlignedCopies copies;
    for (uint32_t i = 0; i < m.nInSeq; ++i) {
        if (!bindSeq(pra, needIn, nIn - needIn, i, m.inSeq[i], c.in, false, &copies, &c.inSeq[i]))
            return ZIPCALL_TOUCH_BADPARM;
    }
    for (uint32_t i = 0; i < m.nOutSeq; ++i) {
        if (!bindSeq(pra, nIn + needOut, nOut - needOut, i, m.outSeq[i], c.in, true, &copies,
                     &c.outSeq[i]))
            return ZIPCALL_TOUCH_BADPARM;
    }
    if (m.nInHandles) c.inHandle = &pra[nIn + nOut];
    if (m.nOutHandles) c.outHandle = &pra[nIn + nOut + nInH];

    if (method == ZT_M_open) {
        // The URI must end with its NUL inside its buffer.
        const Seq& uri = c.inSeq[0];
        if (uri.count == 0 || static_cast<const char*>(uri.pv)[uri.count - 1] != '\0')
            return ZIPCALL_TOUCH_BADPARM;
    }
    const int r = m.fn(c);
    // What the method wrote into an aligned copy reaches the host's buffer.
    copies.copy_outputs_back();
    return r;
}

}  // namespace

extern "C" {

ZIPCALL_TOUCH_EXPORT int Zipcall_Touch_skel_handle_invoke(uint64_t h, uint32_t sc,
                                                          zipcall_arg* pra) {
    return invoke(h, sc, pra);
}

void Zipcall_Touch_PackEvent(const Zipcall_Touch_KYT_EVENT* ev, uint8_t* out) {
    memset(out, 0, ZIPCALL_TOUCH_KYT_EVENT_WIRE_SIZE);
    wr8(out, wire::kLogInfoPresent, ev->sLogInfoPresent);
    const Zipcall_Touch_KYT_TOUCH_INFO& ti = ev->sTouchEvent;
    wr32(out, wire::kFrameId, ti.frameID);
    wr32(out, wire::kNumFrame, static_cast<uint32_t>(ti.sTouchOutput.numFrame));
    for (uint32_t f = 0; f < std::size(ti.sTouchOutput.frame); ++f) {
        const Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME& fr = ti.sTouchOutput.frame[f];
        const uint32_t fo = wire::kFrames + f * ZIPCALL_TOUCH_KYT_FRAME_WIRE_SIZE;
        wr8(out, fo + wire::kIsDropFrame, fr.isDropFrame);
        wr8(out, fo + wire::kHasTouch, fr.hasTouch);
        wr32(out, fo + wire::kNumTouch, static_cast<uint32_t>(fr.numTouch));
        for (uint32_t p = 0; p < std::size(fr.pt); ++p) {
            const Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT& pt = fr.pt[p];
            const uint32_t po = fo + wire::kPoints + p * ZIPCALL_TOUCH_KYT_POINT_WIRE_SIZE;
            const int32_t v[] = {pt.id,    pt.x,     pt.y,           pt.bStylus,
                                 pt.major, pt.minor, pt.orientation, pt.hasOrientation,
                                 pt.area};
            static_assert(sizeof v == ZIPCALL_TOUCH_KYT_POINT_WIRE_SIZE, "nine i32 per point");
            for (uint32_t k = 0; k < std::size(v); ++k)
                wr32(out, po + kI32Size * k, static_cast<uint32_t>(v[k]));
        }
        wr8(out, fo + wire::kButtonStatus, fr.buttonStatus);
    }
    wr8(out, wire::kSensorDataPresent, ev->sSensorDataPresent);
    const Zipcall_Touch_KYT_SENSOR_DATA& sd = ev->sSensorData;
    for (uint32_t i = 0; i < std::size(sd.ROI); ++i)
        wr16(out, wire::kRoi + kI16Size * i, static_cast<uint16_t>(sd.ROI[i]));
    for (uint32_t i = 0; i < std::size(sd.accelBuffer); ++i)
        wr16(out, wire::kAccel + kI16Size * i, static_cast<uint16_t>(sd.accelBuffer[i]));
}

void Zipcall_Touch_PackLogInfo(const Zipcall_Touch_KYT_LOG_INFO* li, uint8_t* out) {
    memset(out, 0, ZIPCALL_TOUCH_KYT_LOG_INFO_WIRE_SIZE);
    wr64(out, wire::kLogBufferAddr, li->nLogBufferAppsAddr);
    wr32(out, wire::kLogBufferSize, li->nLogBufferSize);
}

}  // extern "C"
