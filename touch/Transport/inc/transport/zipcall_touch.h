// Remote interface Zipcall_Touch: wire records, method ids, the skeleton entry
// and the method implementations it calls.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "zipcall.h"
#include "transport/zipcall_touch_slim.h"

#ifdef __cplusplus
extern "C" {
#endif

// Keeps the marked symbols visible to the loader even when the library is built with hidden
// visibility.
#define ZIPCALL_TOUCH_EXPORT __attribute__((visibility("default")))

// Skeleton errors.
#ifdef __cplusplus
#define ZIPCALL_TOUCH_BADPARM static_cast<int>(0x8000040eu)
#define ZIPCALL_TOUCH_UNSUPPORTED static_cast<int>(0x80000414u)
#else
// The value does not fit a positive 32-bit int, so the cast makes it negative: 0x8000040e becomes
// -2147482610. Compare against the macro, not against the unsigned number.
#define ZIPCALL_TOUCH_BADPARM ((int)0x8000040eu)
#define ZIPCALL_TOUCH_UNSUPPORTED ((int)0x80000414u)
#endif

// One more than the highest id, 42, since ids start at 0; it has to grow with the enum.
#define ZIPCALL_TOUCH_NUM_METHODS 43
// Methods 31..42 travel as method 31 with the real number in the first u32.
#define ZIPCALL_TOUCH_EXT_METHOD 31

// The ids identify methods across the remote call, so renumbering one would make a caller built
// with the old numbers reach a different method. New ones belong at the end.
enum Zipcall_Touch_MethodId {
    ZT_M_open = 0,
    ZT_M_close = 1,
    ZT_M_KYT_OpenSys = 2,
    ZT_M_KYT_Init = 3,
    ZT_M_KYT_DeInit = 4,
    ZT_M_KYT_Start = 5,
    ZT_M_KYT_Stop = 6,
    ZT_M_KYT_GetLogBufSize = 7,
    ZT_M_KYT_SetLogMask = 8,
    ZT_M_KYT_ToggleLogging = 9,
    ZT_M_KYT_GetConfigProperty = 10,
    ZT_M_KYT_SetParams = 11,
    ZT_M_KYT_GetTouchEvent = 12,
    ZT_M_KYT_CloseSys = 13,
    ZT_M_KYT_FlushLog = 14,
    ZT_M_KYT_DownloadFirmware = 15,
    ZT_M_KYT_SetTTW = 16,
    ZT_M_KYT_Debug_ReadAfeReg = 17,
    ZT_M_KYT_Debug_WriteAfeReg = 18,
    ZT_M_KYT_SendCommand = 19,
    ZT_M_KYT_SetInputEvent = 20,
    ZT_M_AUE_OpenSys = 21,
    ZT_M_AUE_CloseSys = 22,
    ZT_M_AUE_Init = 23,
    ZT_M_AUE_DeInit = 24,
    ZT_M_AUE_GetEvent = 25,
    ZT_M_AUE_FlushBuffer = 26,
    ZT_M_AUE_UcInit = 27,
    ZT_M_AUE_UcDeInit = 28,
    ZT_M_AUE_UcGetModelInfo = 29,
    ZT_M_AUE_UcSetModel = 30,
    // This id equals ZIPCALL_TOUCH_EXT_METHOD, so method 31 on the wire does not by itself mean
    // this call: the first u32 decides, and holds 31 for this one.
    ZT_M_AUE_UcStartDetect = 31,
    ZT_M_AUE_UcStopDetect = 32,
    ZT_M_AUE_UcSetParam = 33,
    ZT_M_AUE_UcAddSymbol = 34,
    ZT_M_AUE_UcStartTrng = 35,
    ZT_M_AUE_UcStopTrng = 36,
    ZT_M_AUE_UcResetTrng = 37,
    ZT_M_AUE_UcDelSymbol = 38,
    ZT_M_AUE_UcDisableSymbol = 39,
    ZT_M_AUE_UcEnableSymbol = 40,
    ZT_M_AUE_UcTrySymbol = 41,
    ZT_M_GetIntfVersions = 42,
};

// The three handle types are all plain uint32_t, so the compiler does not notice when one is
// passed for another. None of them is the 64-bit remote handle `h`.
typedef uint32_t Zipcall_Touch_KYT_HANDLE;
// Given out by AUE_OpenSys, which itself takes a KYT handle.
typedef uint32_t Zipcall_Touch_AUE_HANDLE;
// Given out by AUE_UcInit for one use case; the Uc methods after it take this handle and not the
// AUE one.
typedef uint32_t Zipcall_Touch_AUE_CS_HANDLE;

// Travels as a value of its own, as in KYT_GetConfigProperty, where it is separate from the
// method's int return. A caller there has two results to look at.
typedef enum Zipcall_Touch_STATUS {
    Zipcall_Touch_SUCCESS = 0,
    Zipcall_Touch_EFAIL = 1,
    Zipcall_Touch_EBADPARAM = 2,
    Zipcall_Touch_EINVALSTATE = 3,
    Zipcall_Touch_ENOSWRES = 4,
    Zipcall_Touch_EUNSUPPORTED = 5,
    Zipcall_Touch_EDEVUNSUPPORTED = 6,
    Zipcall_Touch_EINCOMPATIBLE = 7,
    // Forces the enum to 32 bits even where the compiler may pick a smaller type, so its size is
    // the same on both sides of the call.
    _32BIT_PLACEHOLDER_Zipcall_Touch_STATUS = 0x7fffffff
} Zipcall_Touch_STATUS;

typedef enum Zipcall_Touch_AUE_USE_CASE_ID {
    Zipcall_Touch_STROKE = 0,
    Zipcall_Touch_HANDBIO = 1,
    Zipcall_Touch_BLOB = 2,
    Zipcall_Touch_SENSOR_FUSION = 3,
    // A bound, not a use case: valid ids are 0 to 3.
    Zipcall_Touch_MAXUSERCASES = 4,
    _32BIT_PLACEHOLDER_Zipcall_Touch_AUE_USE_CASE_ID = 0x7fffffff
} Zipcall_Touch_AUE_USE_CASE_ID;

typedef struct Zipcall_Touch_KYT_OPEN_PARAMS {
    // C does not allow a struct without members, and an empty one in C++ has size 1, so this field
    // gives the record the same 4 bytes in both languages.
    int32_t dummy;
} Zipcall_Touch_KYT_OPEN_PARAMS;

typedef struct Zipcall_Touch_KYT_INIT_PARAMS {
    int32_t dummy;
} Zipcall_Touch_KYT_INIT_PARAMS;

// Nine fields of 4 bytes make 36 with no padding. The flags are int32_t as well, which keeps it
// so.
typedef struct Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT {
    int32_t id;
    int32_t x;
    int32_t y;
    int32_t bStylus;
    int32_t major;
    int32_t minor;
    int32_t orientation;
    int32_t hasOrientation;
    int32_t area;
} Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT;

typedef struct Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME {
    // Two single bytes are followed by two of padding, which puts numTouch at offset 4 and pt at
    // offset 8.
    uint8_t isDropFrame;
    uint8_t hasTouch;
    int32_t numTouch;
    // There is room for 10 points whatever numTouch says, so a reader must keep the count within
    // 0..10 before using it as a bound.
    Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT pt[10];
    // Sits at offset 8 + 10 * 36 = 368; three bytes of tail padding bring the frame to 372.
    uint8_t buttonStatus;
} Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME;

typedef struct Zipcall_Touch_KYT_TOUCH_OUTPUT {
    int32_t numFrame;
    // Five frames of 372 bytes after the 4-byte count give 1864. As with the points, numFrame must
    // stay within 0..5 when it bounds a loop.
    Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME frame[5];
} Zipcall_Touch_KYT_TOUCH_OUTPUT;

typedef struct Zipcall_Touch_KYT_TOUCH_INFO {
    uint32_t frameID;
    Zipcall_Touch_KYT_TOUCH_OUTPUT sTouchOutput;
} Zipcall_Touch_KYT_TOUCH_INFO;

// 144 and 128 values of 2 bytes: 288 + 256 = 544. The record needs only 2-byte alignment, which
// decides where it lands in the event.
typedef struct Zipcall_Touch_KYT_SENSOR_DATA {
    int16_t ROI[144];
    int16_t accelBuffer[128];
} Zipcall_Touch_KYT_SENSOR_DATA;

typedef struct Zipcall_Touch_KYT_EVENT {
    // Three bytes of padding follow, as the touch record starts on a multiple of 4.
    uint8_t sLogInfoPresent;
    Zipcall_Touch_KYT_TOUCH_INFO sTouchEvent;
    // At 4 + 1868 = 1872. One byte of padding then puts the sensor data at 1874, not 1876.
    uint8_t sSensorDataPresent;
    // Ends at 1874 + 544 = 2418, and two bytes of tail padding round the event up to 2420.
    Zipcall_Touch_KYT_SENSOR_DATA sSensorData;
} Zipcall_Touch_KYT_EVENT;

typedef struct Zipcall_Touch_KYT_LOG_INFO {
    // The address is held as a 64-bit integer and not as a pointer, so the record is the same for
    // 32-bit and 64-bit builds.
    uint64_t nLogBufferAppsAddr;
    // 8 + 4 bytes, padded to 16 because the address needs 8-byte alignment.
    uint32_t nLogBufferSize;
} Zipcall_Touch_KYT_LOG_INFO;

typedef struct Zipcall_Touch_KYT_INPUT_EVENT {
    int32_t eventId;
    int32_t usbState;
    int32_t hdmiState;
} Zipcall_Touch_KYT_INPUT_EVENT;

typedef struct Zipcall_Touch_AUE_INTERFACE_VER {
    int32_t major;
    int32_t minor;
} Zipcall_Touch_AUE_INTERFACE_VER;

// Same layout as the log record: 12 bytes of fields padded to 16.
typedef struct Zipcall_Touch_AUE_BUFFER_INFO {
    uint64_t nBufferAppsAddr;
    uint32_t nBufferSize;
} Zipcall_Touch_AUE_BUFFER_INFO;

// Sequence parameters wrapped with their lengths (native records).
typedef struct Zipcall_Touch_KYT_CONFIG_PARAMS {
    // A record with a pointer changes size with the pointer width, so it serves only within one
    // process; its size is not among those asserted at the end.
    const uint8_t* pConfigPkt;
    int pConfigPktLen;
} Zipcall_Touch_KYT_CONFIG_PARAMS;

typedef struct Zipcall_Touch_KYT_LOG_FLUSH_INFO {
    // Not const, unlike the configuration packets: this buffer is there to be filled.
    uint8_t* pLog;
    int pLogLen;
} Zipcall_Touch_KYT_LOG_FLUSH_INFO;

// Same fields as the KYT record but a separate type, so the compiler does catch a mix-up of the
// two.
typedef struct Zipcall_Touch_AUE_CONFIG_PARAMS {
    const uint8_t* pConfigPkt;
    int pConfigPktLen;
} Zipcall_Touch_AUE_CONFIG_PARAMS;

typedef struct Zipcall_Touch_INTF_VERSIONS {
    uint16_t nMagic;
    // Counts items, while pVerBufLen is the length of the buffer; the two are not interchangeable.
    uint16_t nNumOfItems;
    uint8_t* pVerBuf;
    int pVerBufLen;
} Zipcall_Touch_INTF_VERSIONS;

// Sizes as the records travel.
#define ZIPCALL_TOUCH_KYT_EVENT_WIRE_SIZE 2420u
// Includes the 4 bytes of tail padding after the size field.
#define ZIPCALL_TOUCH_KYT_LOG_INFO_WIRE_SIZE 16u
// The event ends at 2420, but the log record starts with a 64-bit address, so it moves up to the
// next multiple of 8, 2424.
#define ZIPCALL_TOUCH_KYT_LOG_INFO_OFFSET 2424u
// 2424 + 16: the event, the 4-byte gap and the log record in a single output buffer.
#define ZIPCALL_TOUCH_GET_TOUCH_EVENT_OUT_SIZE 2440u
#define ZIPCALL_TOUCH_KYT_TOUCH_INFO_WIRE_SIZE 1868u
// 8 + 10 * 36 + 1 makes 369, rounded up to 372.
#define ZIPCALL_TOUCH_KYT_FRAME_WIRE_SIZE 372u
#define ZIPCALL_TOUCH_KYT_POINT_WIRE_SIZE 36u

// Entry called by the runtime. The remote handle `h` is the one `open`
// returned; every other handle travels inside the buffers.
ZIPCALL_TOUCH_EXPORT int Zipcall_Touch_skel_handle_invoke(uint64_t h, uint32_t sc,
                                                          zipcall_arg* pra);

// Interface description compiled from the same definition as the skeleton.
extern ZIPCALL_TOUCH_EXPORT const Zipcall_Touch_Interface Zipcall_Touch_slim;

// Wire (de)serialisation of the touch event, shared with host-side readers.
void Zipcall_Touch_PackEvent(const Zipcall_Touch_KYT_EVENT* ev, uint8_t* out);
// No length is passed, so the caller must provide room for the whole wire record: 16 bytes here
// and 2420 for the event.
void Zipcall_Touch_PackLogInfo(const Zipcall_Touch_KYT_LOG_INFO* li, uint8_t* out);

// Method implementations (one per method; `h` is ignored).
int Zipcall_Touch_open(const char* uri, zipcall_handle64* h);
int Zipcall_Touch_close(zipcall_handle64 h);
// Yields the KYT handle that the other KYT methods and AUE_OpenSys take, so it has to come first.
int Zipcall_Touch_KYT_OpenSys(zipcall_handle64 h, Zipcall_Touch_KYT_OPEN_PARAMS* pOpenParam,
                              Zipcall_Touch_KYT_HANDLE* ppDtf);
int Zipcall_Touch_KYT_Init(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                           Zipcall_Touch_KYT_INIT_PARAMS* pInitParam);
int Zipcall_Touch_KYT_DeInit(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf);
int Zipcall_Touch_KYT_Start(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf);
int Zipcall_Touch_KYT_Stop(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf);
// The size comes back through the pointer; the int return is kept for the outcome of the call.
int Zipcall_Touch_KYT_GetLogBufSize(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                                    int32_t* pBufSizeTotal);
int Zipcall_Touch_KYT_SetLogMask(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKyt,
                                 int32_t nLogMask);
int Zipcall_Touch_KYT_ToggleLogging(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                                    uint8_t enableLogging);
// pConfigPkt is an output here, whereas KYT_SetParams takes its packet as const input.
int Zipcall_Touch_KYT_GetConfigProperty(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                                        uint8_t* pConfigPkt, int pConfigPktLen,
                                        Zipcall_Touch_STATUS* ret);
// Besides the return value there is a bitmap of errors, so a caller that wants to know about
// single sub-packets has to read it too.
int Zipcall_Touch_KYT_SetParams(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                                const Zipcall_Touch_KYT_CONFIG_PARAMS* pConfigParams,
                                uint32_t* nSubPktErrorBitmap);
// The two output records travel together in one buffer of 2440 bytes, the event at 0 and the log
// record at 2424.
int Zipcall_Touch_KYT_GetTouchEvent(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                                    Zipcall_Touch_KYT_EVENT* pTouchEvent,
                                    Zipcall_Touch_KYT_LOG_INFO* pLogInfo);
int Zipcall_Touch_KYT_CloseSys(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf);
// The wrapper struct carries both the buffer and its length, so the pointer passed here is not the
// log buffer itself.
int Zipcall_Touch_KYT_FlushLog(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKyt,
                               Zipcall_Touch_KYT_LOG_FLUSH_INFO* pLogInfo);
int Zipcall_Touch_KYT_DownloadFirmware(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKyt,
                                       const uint8_t* fw_image, int fw_imageLen);
int Zipcall_Touch_KYT_SetTTW(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pDtf,
                             uint32_t AUE_TTW_MASK);
// The buffer holds 16-bit values. The size asked for and the buffer length are separate arguments,
// and nothing in the signature ties one to the other.
int Zipcall_Touch_KYT_Debug_ReadAfeReg(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKyt,
                                       uint16_t nReadStartAddr, uint16_t nReadSize,
                                       uint16_t* readBuffer, int readBufferLen);
int Zipcall_Touch_KYT_Debug_WriteAfeReg(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKyt,
                                        uint16_t nWriteStartAddr, uint16_t nWriteSize,
                                        const uint16_t* writeBuffer, int writeBufferLen);
// Three variable-length sequences, each with its own length: command in bytes, args as 32-bit
// values, output in bytes. outputUsed is apart from outputLen, which is only the room offered.
int Zipcall_Touch_KYT_SendCommand(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKYT,
                                  const uint8_t* command, int commandLen, const int32_t* args,
                                  int argsLen, uint8_t* output, int outputLen, uint8_t accessLevel,
                                  int32_t* result, uint32_t* outputUsed);
int Zipcall_Touch_KYT_SetInputEvent(zipcall_handle64 h, Zipcall_Touch_KYT_HANDLE pKYT,
                                    const Zipcall_Touch_KYT_INPUT_EVENT* pInputEvent);

// Links the two halves of the interface: it takes an open KYT handle and yields the AUE handle for
// the calls below.
int Zipcall_Touch_AUE_OpenSys(zipcall_handle64 h, const Zipcall_Touch_AUE_INTERFACE_VER* sAueInfVer,
                              Zipcall_Touch_KYT_HANDLE kytHdl, Zipcall_Touch_AUE_HANDLE* aueHdl);
int Zipcall_Touch_AUE_CloseSys(zipcall_handle64 h, Zipcall_Touch_AUE_HANDLE aueHdl);
int Zipcall_Touch_AUE_Init(zipcall_handle64 h, Zipcall_Touch_AUE_HANDLE aueHdl, int32_t numTxLine,
                           int32_t numRxLine);
int Zipcall_Touch_AUE_DeInit(zipcall_handle64 h, Zipcall_Touch_AUE_HANDLE aueHdl);
// The results come back in three places: the event bytes, the use case id and the buffer record.
int Zipcall_Touch_AUE_GetEvent(zipcall_handle64 h, Zipcall_Touch_AUE_HANDLE aueHdl,
                               Zipcall_Touch_AUE_USE_CASE_ID nUcId, uint8_t* pAueEvent,
                               int pAueEventLen, uint32_t* pUcId,
                               Zipcall_Touch_AUE_BUFFER_INFO* pBufInfo);
// Takes no AUE handle, only the buffer.
int Zipcall_Touch_AUE_FlushBuffer(zipcall_handle64 h, uint8_t* pBuf, int pBufLen);
// The use case comes before the AUE handle here, unlike in AUE_GetEvent. Both are 32 bits wide, so
// take care not to swap them.
int Zipcall_Touch_AUE_UcInit(zipcall_handle64 h, Zipcall_Touch_AUE_USE_CASE_ID nUcId,
                             Zipcall_Touch_AUE_HANDLE aueHdl,
                             const Zipcall_Touch_AUE_CONFIG_PARAMS* pConfigPkt,
                             Zipcall_Touch_AUE_CS_HANDLE* ppUcHdl);
int Zipcall_Touch_AUE_UcDeInit(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl);
// Size, count and address come back separately; the address is a 64-bit integer like the ones in
// the buffer records.
int Zipcall_Touch_AUE_UcGetModelInfo(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                     uint32_t* modelSize, uint32_t* modelCnt,
                                     uint64_t* modelBufferAddr);
int Zipcall_Touch_AUE_UcSetModel(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                 const uint8_t* pModelBuffer, int pModelBufferLen,
                                 uint32_t modelCnt);
int Zipcall_Touch_AUE_UcStartDetect(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl);
int Zipcall_Touch_AUE_UcStopDetect(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl);
int Zipcall_Touch_AUE_UcSetParam(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                 const Zipcall_Touch_AUE_CONFIG_PARAMS* pConfigPkt);
// Training data is input only, but the model buffer is writable, so it must not be shared with a
// reader during the call. The id of the symbol is returned through pSymbolId.
int Zipcall_Touch_AUE_UcAddSymbol(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                  const uint8_t* pTrngData, int pTrngDataLen, uint8_t* pModelBuffer,
                                  int pModelBufferLen, uint32_t* pSymbolId);
int Zipcall_Touch_AUE_UcStartTrng(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl);
int Zipcall_Touch_AUE_UcStopTrng(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl);
int Zipcall_Touch_AUE_UcResetTrng(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl);
// Takes a writable model buffer as AUE_UcAddSymbol does, while disabling and enabling a symbol
// need only its id.
int Zipcall_Touch_AUE_UcDelSymbol(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                  uint32_t nSymbolId, uint8_t* pModelBuffer, int pModelBufferLen);
int Zipcall_Touch_AUE_UcDisableSymbol(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                      uint32_t nSymbolId);
int Zipcall_Touch_AUE_UcEnableSymbol(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                     uint32_t nSymbolId);
// Takes const data and no model buffer; its one output is the symbol id.
int Zipcall_Touch_AUE_UcTrySymbol(zipcall_handle64 h, Zipcall_Touch_AUE_CS_HANDLE ucHdl,
                                  const uint8_t* pDetectData, int pDetectDataLen,
                                  uint32_t* pSymbolId);
int Zipcall_Touch_GetIntfVersions(zipcall_handle64 h, Zipcall_Touch_INTF_VERSIONS* pIntfVerInfo);

#ifdef __cplusplus
}

// The checks sit in the C++ part because static_assert without a message needs C++17, and C
// accepts that form only from C23. A plain C build of this header does not run them.
static_assert(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_POINT) == 36);
static_assert(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT_FRAME) == 372);
static_assert(sizeof(Zipcall_Touch_KYT_TOUCH_OUTPUT) == 1864);
static_assert(sizeof(Zipcall_Touch_KYT_TOUCH_INFO) == 1868);
static_assert(sizeof(Zipcall_Touch_KYT_SENSOR_DATA) == 544);
// If a field is added or moved, the wire size macros and offsets above have to change with it.
static_assert(sizeof(Zipcall_Touch_KYT_EVENT) == 2420);
static_assert(offsetof(Zipcall_Touch_KYT_EVENT, sSensorDataPresent) == 1872);
// Guards the single byte of padding after the flag: widening the flag or raising the alignment of
// the sensor record would move this offset.
static_assert(offsetof(Zipcall_Touch_KYT_EVENT, sSensorData) == 1874);
// Fails on a platform that aligns 64-bit integers to 4 bytes, where the record would be 12 bytes
// long.
static_assert(sizeof(Zipcall_Touch_KYT_LOG_INFO) == 16);
static_assert(sizeof(Zipcall_Touch_KYT_INPUT_EVENT) == 12);
static_assert(sizeof(Zipcall_Touch_AUE_BUFFER_INFO) == 16);
#endif
