// Diagnostic commands: the debug-trace dump and the stack and heap checks.

#include <stdint.h>
#include <string.h>

#include "fwk/kyt_cmd_internal.h"
#include "common/kyt_debug_trace.h"
#include "osal/mm_memory.h"
#include "osal/mm_osal.h"
#include "common/touch_log.h"

namespace {

constexpr int kTracePrintSize = 64784;
constexpr int kTraceCopySize = KYT_TRACE_DUMP_SIZE + KYT_TRACE_DUMP_UIMG_SIZE;  // 28736
constexpr int kTraceMinOutLen = kTracePrintSize + kTraceCopySize + 8;           // 93528
constexpr int kStackMinOutLen = 3072;
constexpr int kHeapMinOutLen = 64000;
// Offset back from the buffer's end to where the big-image area may start,
// before rounding down to a word boundary.
constexpr int kTraceAreaBackOffset = kTraceCopySize + 5;  // 28741

static_assert(kTraceMinOutLen == 93528);
static_assert(kTraceCopySize == 28736);
static_assert(KYT_TRACE_DUMP_SIZE ==
              4 * (8 + KYT_TRACE_ERR_WORDS + KYT_TRACE_INFO_WORDS + KYT_TRACE_DATA_WORDS));
static_assert(KYT_TRACE_DUMP_UIMG_SIZE ==
              4 * (8 + KYT_TRACE_UIMG_ERR_WORDS + KYT_TRACE_UIMG_INFO_WORDS +
                   KYT_TRACE_UIMG_DATA_WORDS));

int too_small(char* out, int outLen, uint32_t* outUsed, uint16_t line) {
    TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : Output buffer from caller is too small!");
    // The answer is the failure whether or not the line fits: the shell
    // reports no text for it anyway.
    (void)kyt_cmd_print(out, outLen, outUsed, "Output buffer from caller is too small!\n");
    KytDebugTrace(KYT_AREA_FWK, KYT_CMD_TRACE_FILE, line);
    return KYT_S_EFAIL;
}

// Prints one set of rings from its dump layout: the 8-word header, then the
// ERR, INFO and DATA rings, slot 0 first.
int print_ring_set(char* out, int outLen, uint32_t* outUsed, const uint32_t* set, int errWords,
                   int infoWords, int dataWords) {
    const uint32_t* ring = set + 8;
    int st = KYT_S_SUCCESS;
    if (set[1] != 0) {
        st = kyt_cmd_print(out, outLen, outUsed, "Error Log------\n");
        if (st == KYT_S_SUCCESS)
            st = kyt_cmd_print(out, outLen, outUsed, "Head = %08lX\n",
                               static_cast<unsigned long>(set[2]));
        for (int i = 0; st == KYT_S_SUCCESS && i < errWords; i++)
            st =
                kyt_cmd_print(out, outLen, outUsed, "%08lX\n", static_cast<unsigned long>(ring[i]));
        if (st == KYT_S_SUCCESS) st = kyt_cmd_print(out, outLen, outUsed, "\n");
        if (st != KYT_S_SUCCESS) return st;
    }
    ring += errWords;
    if (set[3] != 0) {
        st = kyt_cmd_print(out, outLen, outUsed, "Info Log-------\n");
        if (st == KYT_S_SUCCESS)
            st = kyt_cmd_print(out, outLen, outUsed, "Head = %08lX\n",
                               static_cast<unsigned long>(set[4]));
        for (int i = 0; st == KYT_S_SUCCESS && i < infoWords; i++)
            st =
                kyt_cmd_print(out, outLen, outUsed, "%08lX\n", static_cast<unsigned long>(ring[i]));
        if (st == KYT_S_SUCCESS) st = kyt_cmd_print(out, outLen, outUsed, "\n");
        if (st != KYT_S_SUCCESS) return st;
    }
    ring += infoWords;
    if (set[5] != 0) {
        st = kyt_cmd_print(out, outLen, outUsed, "Data Log-------\n");
        if (st == KYT_S_SUCCESS)
            st = kyt_cmd_print(out, outLen, outUsed, "Head = %08lX\n",
                               static_cast<unsigned long>(set[6]));
        for (int i = 0; st == KYT_S_SUCCESS && i + 1 < dataWords; i += 2)
            st = kyt_cmd_print(out, outLen, outUsed, "%08lX %08lX\n",
                               static_cast<unsigned long>(ring[i]),
                               static_cast<unsigned long>(ring[i + 1]));
        if (st == KYT_S_SUCCESS) st = kyt_cmd_print(out, outLen, outUsed, "\n");
    }
    return st;
}

const char* base_name(const char* file) {
    if (file == nullptr || file[0] == '\0') return "None";
    if (strlen(file) < 2) return file;
    const char* s = strrchr(file, '/');
    if (s == nullptr) s = strrchr(file, '\\');
    return s != nullptr ? s + 1 : file;
}

}  // namespace

extern "C" {

int Kyt_DumpDebugTrace(pKyt_uImg, const cmd_handler*, int32_t*, const int32_t*, int, char* out,
                       int outLen, uint32_t* outUsed, uint8_t) {
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Dumping Debug Trace buffer: E");
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Required print buffer size = %d", kTracePrintSize);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Required trace buffer size = %d", kTraceCopySize);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Provided input buffer size = %d", outLen);
    if (outLen < kTraceMinOutLen) return too_small(out, outLen, outUsed, (uint16_t)__LINE__);
    if (out == nullptr) return KYT_S_EBADPARAM;

    // Both copy areas sit word-aligned in the tail, behind the longest text.
    const uintptr_t end = (uintptr_t)out + (uintptr_t)outLen;
    const uintptr_t area = (end - (uintptr_t)kTraceAreaBackOffset) & ~(uintptr_t)3;
    uint32_t* big = reinterpret_cast<uint32_t*>(area);
    uint32_t* island = big + KYT_TRACE_DUMP_SIZE / sizeof(uint32_t);

    size_t got = KytDebugTraceDump(big, KYT_TRACE_DUMP_SIZE, island, KYT_TRACE_DUMP_UIMG_SIZE);
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Dump collected (%d bytes)", (int)got);

    int st = KYT_S_SUCCESS;
    if (big[0] != 0) {
        TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Printing bImage dump");
        st = kyt_cmd_print(out, outLen, outUsed, "**bImage Dump**\n");
        if (st == KYT_S_SUCCESS)
            st = print_ring_set(out, outLen, outUsed, big, KYT_TRACE_ERR_WORDS,
                                KYT_TRACE_INFO_WORDS, KYT_TRACE_DATA_WORDS);
        if (st != KYT_S_SUCCESS) return st;
    }
    if (island[0] != 0) {
        TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Printing uImage dump");
        st = kyt_cmd_print(out, outLen, outUsed, "**uImage Dump**\n");
        if (st == KYT_S_SUCCESS)
            st = print_ring_set(out, outLen, outUsed, island, KYT_TRACE_UIMG_ERR_WORDS,
                                KYT_TRACE_UIMG_INFO_WORDS, KYT_TRACE_UIMG_DATA_WORDS);
        if (st != KYT_S_SUCCESS) return st;
    }
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Dumping Debug Trace buffer: X");
    return KYT_S_SUCCESS;
}

int Kyt_CheckStackCorruption(pKyt_uImg, const cmd_handler*, int32_t*, const int32_t*, int,
                             char* out, int outLen, uint32_t* outUsed, uint8_t) {
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Checking Stack Corruption: E");
    if (outLen < kStackMinOutLen) return too_small(out, outLen, outUsed, (uint16_t)__LINE__);

    const int n = MM_Thread_CheckCorruption();
    int st;
    if (n == 0) {
        st = kyt_cmd_print(out, outLen, outUsed, "No thread stacks were corrupted.\n");
    } else {
        st = kyt_cmd_print(out, outLen, outUsed, "Total %d stack corruptions detected!\n", n);
        const MM_Thread_List* list = MM_Thread_GetList();
        if (list != nullptr) {
            const uint32_t num =
                list->nNumThreads < MM_MAX_THREADS ? list->nNumThreads : MM_MAX_THREADS;
            int k = 0;
            for (uint32_t i = 0; st == KYT_S_SUCCESS && i < num; i++) {
                const MM_Thread* t = list->aThreadHandle[i];
                if (!list->sErrThread[i] || t == nullptr) continue;
                st = kyt_cmd_print(out, outLen, outUsed, "[%d] - %.*s:%d\n", k++,
                                   (int)sizeof(t->sName), t->sName, (int)t->nStackSize);
            }
        }
    }
    if (st != KYT_S_SUCCESS) return st;
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Checking Stack Corruption: X");
    return KYT_S_SUCCESS;
}

int Kyt_CheckHeapCorruption(pKyt_uImg, const cmd_handler*, int32_t*, const int32_t*, int, char* out,
                            int outLen, uint32_t* outUsed, uint8_t) {
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Checking Heap Corruption: E");
    if (outLen < kHeapMinOutLen) return too_small(out, outLen, outUsed, (uint16_t)__LINE__);

    const int n = MM_Heap_CheckCorruption();
    int st;
    if (n == 0) {
        st = kyt_cmd_print(out, outLen, outUsed, "No heap were corrupted.\n");
    } else {
        st = kyt_cmd_print(out, outLen, outUsed, "Total %d heap corruptions detected!\n", n);
        const MM_Heap_List* list = MM_Memory_GetList();
        int k = 0;
        for (int i = 0; list != nullptr && st == KYT_S_SUCCESS && i < MM_MAX_HEAPS; i++) {
            if (!list->sErrHeap[i]) continue;
            st = kyt_cmd_print(out, outLen, outUsed, "[%d] - %s:%d\n", k++,
                               base_name(list->sHeapType[i].file), (int)list->sHeapType[i].line);
        }
    }
    if (st != KYT_S_SUCCESS) return st;
    TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : Checking Heap Corruption: X");
    return KYT_S_SUCCESS;
}

}  // extern "C"
