// The Dak platform library: power requests, the log sink, time, heap growth.
#pragma once

#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { DAK_power_set_mips_bw = 1 };

typedef struct DAK_power_mips_bw {
    bool set_mips;
    uint32_t mipsPerThread;
    uint32_t mipsTotal;
    bool set_bus_bw;
    uint64_t bwBytePerSec;
    uint16_t busbwUsagePercentage;
    bool set_latency;
    int32_t latency;
} DAK_power_mips_bw;

typedef struct DAK_power_request_t {
    int type;
    DAK_power_mips_bw mips_bw;
} DAK_power_request_t;

// 0 when the request is accepted.
int DAK_power_set(void* ctx, const DAK_power_request_t* request);

int DAK_mem_set_grow_size(uint64_t min_size, uint64_t max_size);

uint64_t DAK_perf_get_time_us(void);

// The log sink: level 0 to 4, the caller's source file and line.
void dak_log(int level, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
void dak_vlog(int level, const char* file, int line, const char* fmt, va_list ap)
    __attribute__((format(printf, 4, 0)));

#ifdef __cplusplus
}
#endif
