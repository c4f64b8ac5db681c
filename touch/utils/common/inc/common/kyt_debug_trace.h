// Binary debug trace: record words (area << 24 | file << 16 | code) in fixed rings.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KYT_TRACE_ERR_WORDS 2048
#define KYT_TRACE_INFO_WORDS 1024
#define KYT_TRACE_DATA_WORDS 2048
#define KYT_TRACE_UIMG_ERR_WORDS 512
#define KYT_TRACE_UIMG_INFO_WORDS 512
#define KYT_TRACE_UIMG_DATA_WORDS 1024

// Sizes of the two dump buffers the diagnostic command passes.
#define KYT_TRACE_DUMP_SIZE 20512
#define KYT_TRACE_DUMP_UIMG_SIZE 8224

// Areas of the record word.
#define KYT_AREA_FWK 0x01
#define KYT_AREA_FWK_POWER 0x03
#define KYT_AREA_AUE 0x04
#define KYT_AREA_AFE 0x11
#define KYT_AREA_AUE_STROKE 0x21
#define KYT_AREA_AUE_SENSOR 0x23
#define KYT_AREA_INFO 0x80

void KytDebugTraceInit(void);
void KytDebugTraceDeInit(void);
void KytDebugTrace(uint8_t area, uint8_t file, uint16_t code);
void KytDebugData(uint8_t area, uint8_t file, uint16_t code, uint32_t data);
void KytDebugTrace_uImg(uint8_t area, uint8_t file, uint16_t code);
void KytDebugData_uImg(uint8_t area, uint8_t file, uint16_t code, uint32_t data);
size_t KytDebugTraceDump(uint32_t* pTraceBuf, size_t nTraceBufSize, uint32_t* pTraceBufIsland,
                         size_t nTraceBufIslandSize);

// The one trace helper: records the calling line as the code.
#define KYT_TRACE_AT(area, file) KytDebugTrace((area), (file), (uint16_t)__LINE__)
#define KYT_TRACE_AT_UIMG(area, file) KytDebugTrace_uImg((area), (file), (uint16_t)__LINE__)

#ifdef __cplusplus
}
#endif
