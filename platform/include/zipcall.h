// The Zipcall RPC runtime as the library sees it: argument records of the
// skeleton entry and host-memory mapping.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zipcall_buf {
    void* pv;
    uint32_t nLen;
} zipcall_buf;

typedef uint64_t zipcall_handle64;

typedef union zipcall_arg {
    zipcall_buf buf;
    zipcall_handle64 h64;
} zipcall_arg;

// Method word: method id in bits 24-28, then the counts of input buffers
// (bits 16-23), output buffers (bits 8-15), input handles (bits 4-7) and
// output handles (bits 0-3).
#define ZIPCALL_SCALARS_METHOD(sc) (((sc) >> 24) & 0x1f)
#define ZIPCALL_SCALARS_INBUFS(sc) (((sc) >> 16) & 0xff)
#define ZIPCALL_SCALARS_OUTBUFS(sc) (((sc) >> 8) & 0xff)
#define ZIPCALL_SCALARS_INHANDLES(sc) (((sc) >> 4) & 0x0f)
#define ZIPCALL_SCALARS_OUTHANDLES(sc) ((sc)&0x0f)
#define ZIPCALL_SCALARS_MAKEX(attr, method, nin, nout, noin, noout)       \
    ((((uint32_t)(attr)&0x7) << 29) | (((uint32_t)(method)&0x1f) << 24) | \
     (((uint32_t)(nin)&0xff) << 16) | (((uint32_t)(nout)&0xff) << 8) |    \
     (((uint32_t)(noin)&0x0f) << 4) | ((uint32_t)(noout)&0x0f))
#define ZIPCALL_SCALARS_MAKE(method, nin, nout) ZIPCALL_SCALARS_MAKEX(0, method, nin, nout, 0, 0)

// Host memory shared with the DSP. A region has two addresses: the host-side
// one (what the host reads) and the DSP-side one (what the library writes).
// Each call returns 0 for success.
int host_mem_request_map64(int heapid, uint32_t flags, uint64_t vin, int64_t size, uint64_t* vapps,
                           uint64_t* vovra);
int host_mem_request_unmap64(uint64_t vovra, int64_t size);
int ovra_addref_mmap(uint64_t vovra, int64_t size);
int ovra_release_mmap(uint64_t vovra, int64_t size);

#ifdef __cplusplus
}
#endif
