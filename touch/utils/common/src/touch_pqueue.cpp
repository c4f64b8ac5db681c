// Record queue: a bounded FIFO of fixed-size records copied in and out.
#include <string.h>

#include "osal/mm_memory.h"
#include "common/touch_log.h"
#include "common/touch_queues.h"

namespace {

struct PqAlloc {
    int (*create_lock)(MM_HANDLE*);
    int (*release_lock)(MM_HANDLE);
    void* (*alloc)(size_t, const char*, size_t);
    void (*release)(void*, const char*, size_t);
    const char* init_name;
};

const PqAlloc kBigImage = {MM_CriticalSection_Create, MM_CriticalSection_Release, MM_malloc,
                           MM_free, "PQ_Init"};
const PqAlloc kIsland = {MM_CriticalSection_Create_uImg, MM_CriticalSection_Release_uImg,
                         MM_malloc_uimg, MM_free_uimg, "PQ_Init_uImg"};

void pq_free_list(ListHandle* list, const PqAlloc& a) {
    ListNode* node;
    while (list->pListHead != NULL && (node = List_RemoveHead(list)) != NULL) {
        if (node->pData != NULL) a.release(node->pData, __FILE__, __LINE__);
        a.release(node, __FILE__, __LINE__);
    }
}

void pq_free(PqHandle* q, const PqAlloc& a) {
    if (q == NULL) return;
    pq_free_list(&q->FreeList, a);
    pq_free_list(&q->ActiveList, a);
    if (q->QueueMutex != NULL) {
        a.release_lock(q->QueueMutex);
        q->QueueMutex = NULL;
    }
}

int32_t pq_init(PqHandle* q, uint32_t dataSize, uint32_t count, const PqAlloc& a) {
    if (q == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: input data is NULL", a.init_name);
        return -1;
    }
    // Checked before the lock is made, so a refused call leaks nothing.
    if (!(count > 0)) {
        TOUCH_LOG(TOUCH_LOG_FATAL, "[FWK] : TOUCH_ASSERT : %s", "(CmdQueueSize > 0)");
        return -1;
    }
    q->QueueMutex = NULL;
    if (a.create_lock(&q->QueueMutex) != 0 || q->QueueMutex == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s() : Mutex creation failed", a.init_name);
        q->QueueMutex = NULL;
        return -1;
    }
    q->QueueDataSize = dataSize;
    List_Init(&q->ActiveList);
    List_Init(&q->FreeList);
    for (uint32_t i = 0; i < count; i++) {
        ListNode* node = static_cast<ListNode*>(a.alloc(sizeof(ListNode), __FILE__, __LINE__));
        if (node == NULL) {
            pq_free(q, a);
            return 0;
        }
        node->pData = a.alloc(dataSize > 0 ? dataSize : 1u, __FILE__, __LINE__);
        if (node->pData == NULL) {
            a.release(node, __FILE__, __LINE__);
            pq_free(q, a);
            return 0;
        }
        List_InsertHead(&q->FreeList, node);
    }
    return 1;
}

// Takes the oldest (head) or newest (tail) record.
int32_t pq_pop(PqHandle* q, void* out, bool tail) {
    if (q == NULL) return -1;
    if (MM_CriticalSection_Enter(q->QueueMutex) != 0) return -1;
    int32_t ret = 0;
    if (q->ActiveList.pListHead != NULL) {
        ListNode* node = tail ? List_RemoveTail(&q->ActiveList) : List_RemoveHead(&q->ActiveList);
        if (node != NULL) {
            List_InsertTail(&q->FreeList, node);
            if (out != NULL) memcpy(out, node->pData, q->QueueDataSize);
            ret = 1;
        }
    }
    MM_CriticalSection_Leave(q->QueueMutex);
    return ret;
}

void pq_flush(PqHandle* q) {
    if (q == NULL) return;
    // Popping into nothing needs no scratch record, so a flush cannot fail.
    if (MM_CriticalSection_Enter(q->QueueMutex) != 0) return;
    while (pq_pop(q, NULL, false) == 1) {
    }
    MM_CriticalSection_Leave(q->QueueMutex);
}

}  // namespace

extern "C" {

int32_t PQ_Init(PqHandle* pQueueHandle, uint32_t QueueDataSize, uint32_t CmdQueueSize) {
    return pq_init(pQueueHandle, QueueDataSize, CmdQueueSize, kBigImage);
}

int32_t PQ_Init_uImg(PqHandle* pQueueHandle, uint32_t QueueDataSize, uint32_t CmdQueueSize) {
    return pq_init(pQueueHandle, QueueDataSize, CmdQueueSize, kIsland);
}

int32_t PQ_Push(PqHandle* pQueueHandle, const void* pData) {
    if (pQueueHandle == NULL || pData == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: input data is NULL", "PQ_Push");
        return -1;
    }
    if (MM_CriticalSection_Enter(pQueueHandle->QueueMutex) != 0) return -1;
    int32_t ret = 0;
    if (pQueueHandle->FreeList.pListHead != NULL) {
        ListNode* node = List_RemoveHead(&pQueueHandle->FreeList);
        memcpy(node->pData, pData, pQueueHandle->QueueDataSize);
        List_InsertTail(&pQueueHandle->ActiveList, node);
        ret = 1;
    }
    MM_CriticalSection_Leave(pQueueHandle->QueueMutex);
    return ret;
}

int32_t PQ_Pop(PqHandle* pQueueHandle, void* pData) {
    return pq_pop(pQueueHandle, pData, false);
}

int32_t PQ_Pop_Tail(PqHandle* pQueueHandle, void* pData) {
    return pq_pop(pQueueHandle, pData, true);
}

void* PQ_Top(PqHandle* pQueueHandle) {
    ListNode* node = pQueueHandle != NULL ? pQueueHandle->ActiveList.pListHead : NULL;
    if (node == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: pNode is NULL", "PQ_Top");
        return NULL;
    }
    return node->pData;
}

void* PQ_Bottom(PqHandle* pQueueHandle) {
    ListNode* node = pQueueHandle != NULL ? pQueueHandle->ActiveList.pListTail : NULL;
    if (node == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: pNode is NULL", "PQ_Bottom");
        return NULL;
    }
    return node->pData;
}

ListNode* PQ_Find(PqHandle* pQueueHandle, void* pCompVal, List_CompareFn pfnCompare) {
    if (pQueueHandle == NULL) return NULL;
    return List_SearchNode(&pQueueHandle->ActiveList, pCompVal, pfnCompare);
}

void PQ_Remove(PqHandle* pQueueHandle, void* pToken, int32_t bTokenIsNode,
               List_CompareFn pfnCompare) {
    if (pQueueHandle == NULL) return;
    if (MM_CriticalSection_Enter(pQueueHandle->QueueMutex) != 0) return;
    ListNode* node = NULL;
    if (bTokenIsNode != 0) {
        node = static_cast<ListNode*>(pToken);
    } else if (pfnCompare != NULL) {
        node = List_SearchNode(&pQueueHandle->ActiveList, pToken, pfnCompare);
    }
    if (node == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: input node not found in list!", "PQ_Remove");
    } else if (List_RemoveNode(&pQueueHandle->ActiveList, node) == 1) {
        List_InsertTail(&pQueueHandle->FreeList, node);
    }
    MM_CriticalSection_Leave(pQueueHandle->QueueMutex);
}

void PQ_Flush(PqHandle* pQueueHandle) {
    pq_flush(pQueueHandle);
}

void PQ_Flush_uImg(PqHandle* pQueueHandle) {
    pq_flush(pQueueHandle);
}

void PQ_Free(PqHandle* pQueueHandle) {
    pq_free(pQueueHandle, kBigImage);
}

void PQ_Free_uImg(PqHandle* pQueueHandle) {
    pq_free(pQueueHandle, kIsland);
}

int32_t PQ_IsEmpty(PqHandle* pQueueHandle) {
    if (pQueueHandle == NULL) return -1;
    return pQueueHandle->ActiveList.pListHead == NULL ? 1 : 0;
}

int32_t PQ_IsFull(PqHandle* pQueueHandle) {
    if (pQueueHandle == NULL) return -1;
    return pQueueHandle->FreeList.pListHead == NULL ? 1 : 0;
}

uint32_t PQ_GetSize(PqHandle* pQueueHandle) {
    if (pQueueHandle == NULL) return 0;
    uint32_t n = 0;
    for (ListNode* p = pQueueHandle->ActiveList.pListHead; p != NULL; p = p->pNextNode) n++;
    return n;
}

}  // extern "C"
