// Buffer queue: a pool of buffers lent and given back, or a FIFO of caller pointers.
#include "osal/mm_memory.h"
#include "common/touch_log.h"
#include "common/touch_queues.h"

#define BQ_LOG_NULL_HANDLE(fn) TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: bQueueHandle is NULL", (fn))
#define BQ_LOG_NULL_DATA(fn) TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: pData is NULL", (fn))
#define BQ_LOG_STATE(text, fn) TOUCH_LOG(TOUCH_LOG_MED, "[FWK] : %s: " text, (fn))

namespace {

void bq_free_list(ListHandle* list, bool withBuffers) {
    while (list->pListHead != NULL) {
        ListNode* node = List_RemoveHead(list);
        if (node == NULL) break;
        if (withBuffers && node->pData != NULL) MM_FREE(node->pData);
        MM_FREE(node);
    }
}

// One node (and for a pool its buffer) at the head of the free list.
bool bq_alloc_mem(BqHandle* q) {
    ListNode* node = static_cast<ListNode*>(MM_MALLOC(sizeof(ListNode)));
    if (node == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: Failed to allocate memory for Node!!!",
                  "BQ_AllocMem");
        return false;
    }
    node->pData = NULL;
    if (q->QueueType == BQ_BUFFER_POOL_SEMANTICS) {
        node->pData = MM_MALLOC(q->QueueDataSize);
        if (node->pData == NULL) {
            MM_FREE(node);
            TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: Failed to allocate memory for Node Data!!!",
                      "BQ_AllocMem");
            return false;
        }
    }
    List_InsertHead(&q->FreeList, node);
    return true;
}

// Takes the queue lock; false when the queue was never set up.
bool bq_lock(BqHandle* q) {
    return MM_CriticalSection_Enter(q->QueueMutex) == 0;
}
void bq_unlock(BqHandle* q) {
    MM_CriticalSection_Leave(q->QueueMutex);
}

// Size of one of the two lists, 0 for a missing or never set-up queue.
uint32_t bq_count(BqHandle* q, ListHandle BqHandle::*list) {
    if (q == NULL || !bq_lock(q)) return 0;
    uint32_t n = List_GetSize(&(q->*list));
    bq_unlock(q);
    return n;
}

// 1 when the list is empty; 0 for a missing or never set-up queue.
int32_t bq_list_empty(BqHandle* q, ListHandle BqHandle::*list) {
    if (q == NULL || !bq_lock(q)) return 0;
    int32_t r = (q->*list).pListHead == NULL ? 1 : 0;
    bq_unlock(q);
    return r;
}

// The checks of the calls that take a data pointer.
bool bq_args_ok(BqHandle* q, const void* data, const char* fn) {
    if (q == NULL) {
        BQ_LOG_NULL_HANDLE(fn);
        return false;
    }
    if (data == NULL) {
        BQ_LOG_NULL_DATA(fn);
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

int32_t BQ_Init(BqHandle* bQueueHandle, BQ_queue_semantics_type QueueType, uint32_t QueueDataSize,
                uint32_t CmdQueueSize) {
    static const char* fn = "BQ_Init";
    if (bQueueHandle == NULL) {
        BQ_LOG_NULL_HANDLE(fn);
        return 0;
    }
    if (CmdQueueSize == 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: CmdQueueSize is 0", fn);
        return 0;
    }
    if (QueueType != BQ_BUFFER_POOL_SEMANTICS && QueueType != BQ_PUSH_POP_SEMANTICS) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: QueueType does not match", fn);
        return 0;
    }
    if (QueueType == BQ_BUFFER_POOL_SEMANTICS && QueueDataSize == 0) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: QueueDataSize is 0 for QUEUE_DeQUEUE_SEMANTICS", fn);
        return 0;
    }
    bQueueHandle->QueueMutex = NULL;
    if (MM_CriticalSection_Create(&bQueueHandle->QueueMutex) != 0 ||
        bQueueHandle->QueueMutex == NULL) {
        TOUCH_LOG(TOUCH_LOG_ERR, "[FWK] : %s: Mutex creation failed", fn);
        bQueueHandle->QueueMutex = NULL;
        return 0;
    }
    bQueueHandle->QueueType = QueueType;
    bQueueHandle->QueueDataSize = QueueDataSize;
    List_Init(&bQueueHandle->ActiveList);
    List_Init(&bQueueHandle->FreeList);
    for (uint32_t i = 0; i < CmdQueueSize; i++) {
        if (!bq_alloc_mem(bQueueHandle)) {
            BQ_DeInit(bQueueHandle);
            return 0;
        }
    }
    return 1;
}

int32_t BQ_GetBufferFromPool(BqHandle* bQueueHandle, void** pData) {
    static const char* fn = "BQ_GetBufferFromPool";
    if (!bq_args_ok(bQueueHandle, pData, fn) || !bq_lock(bQueueHandle)) return 0;
    int32_t ret = 0;
    if (bQueueHandle->QueueType != BQ_BUFFER_POOL_SEMANTICS) {
        BQ_LOG_STATE("QueueType does not match", fn);
    } else if (bQueueHandle->FreeList.pListHead == NULL) {
        BQ_LOG_STATE("Queue is Empty!!!", fn);
    } else if (bQueueHandle->FreeList.pListHead->pData == NULL) {
        BQ_LOG_STATE("Buffer Pointer is NULL!!!", fn);
    } else {
        ListNode* node = List_RemoveHead(&bQueueHandle->FreeList);
        List_InsertTail(&bQueueHandle->ActiveList, node);
        *pData = node->pData;
        ret = 1;
    }
    bq_unlock(bQueueHandle);
    return ret;
}

int32_t BQ_ReturnBufferToPool(BqHandle* bQueueHandle, void* pData) {
    static const char* fn = "BQ_ReturnBufferToPool";
    if (!bq_args_ok(bQueueHandle, pData, fn) || !bq_lock(bQueueHandle)) return 0;
    int32_t ret = 0;
    if (bQueueHandle->QueueType != BQ_BUFFER_POOL_SEMANTICS) {
        BQ_LOG_STATE("QueueType does not match", fn);
    } else if (bQueueHandle->ActiveList.pListHead == NULL) {
        BQ_LOG_STATE("Queue is Empty!!!", fn);
    } else {
        ListNode* node = List_SearchNode(&bQueueHandle->ActiveList, pData, BQ_ValueCompare);
        if (node == NULL) {
            BQ_LOG_STATE("Could not find the Node!!!", fn);
        } else {
            List_RemoveNode(&bQueueHandle->ActiveList, node);
            List_InsertTail(&bQueueHandle->FreeList, node);
            ret = 1;
        }
    }
    bq_unlock(bQueueHandle);
    return ret;
}

int32_t BQ_PushBuffer(BqHandle* bQueueHandle, void* pData) {
    static const char* fn = "BQ_PushBuffer";
    if (bQueueHandle == NULL) {
        BQ_LOG_NULL_HANDLE(fn);
        return 0;
    }
    if (!bq_lock(bQueueHandle)) return 0;
    int32_t ret = 0;
    if (bQueueHandle->QueueType != BQ_PUSH_POP_SEMANTICS || pData == NULL) {
        BQ_LOG_STATE("QueueType does not match or buffer NULL", fn);
    } else if (bQueueHandle->FreeList.pListHead == NULL) {
        BQ_LOG_STATE("Queue is Empty!!!", fn);
    } else {
        ListNode* node = List_RemoveHead(&bQueueHandle->FreeList);
        node->pData = pData;
        List_InsertTail(&bQueueHandle->ActiveList, node);
        ret = 1;
    }
    bq_unlock(bQueueHandle);
    return ret;
}

static int32_t bq_take_oldest(BqHandle* bQueueHandle, void** pData, bool remove, const char* fn) {
    if (!bq_args_ok(bQueueHandle, pData, fn) || !bq_lock(bQueueHandle)) return 0;
    int32_t ret = 0;
    ListNode* node = bQueueHandle->ActiveList.pListHead;
    if (bQueueHandle->QueueType != BQ_PUSH_POP_SEMANTICS) {
        BQ_LOG_STATE("QueueType does not match", fn);
    } else if (node == NULL) {
        BQ_LOG_STATE("Queue is Empty!!!", fn);
    } else if (node->pData == NULL) {
        BQ_LOG_STATE("Buffer Pointer is NULL!!!", fn);
    } else {
        *pData = node->pData;
        if (remove) {
            List_RemoveHead(&bQueueHandle->ActiveList);
            node->pData = NULL;
            List_InsertTail(&bQueueHandle->FreeList, node);
        }
        ret = 1;
    }
    bq_unlock(bQueueHandle);
    return ret;
}

int32_t BQ_PopBuffer(BqHandle* bQueueHandle, void** pData) {
    return bq_take_oldest(bQueueHandle, pData, true, "BQ_PopBuffer");
}

int32_t BQ_PeekBuffer(BqHandle* bQueueHandle, void** pData) {
    return bq_take_oldest(bQueueHandle, pData, false, "BQ_PeekBuffer");
}

int32_t BQ_IsEmpty(BqHandle* bQueueHandle) {
    return bq_list_empty(bQueueHandle, &BqHandle::ActiveList);
}

int32_t BQ_IsFull(BqHandle* bQueueHandle) {
    return bq_list_empty(bQueueHandle, &BqHandle::FreeList);
}

uint32_t BQ_GetFreeBufferCount(BqHandle* bQueueHandle) {
    return bq_count(bQueueHandle, &BqHandle::FreeList);
}

uint32_t BQ_GetActiveBufferCount(BqHandle* bQueueHandle) {
    return bq_count(bQueueHandle, &BqHandle::ActiveList);
}

void BQ_Flush(BqHandle* bQueueHandle) {
    if (bQueueHandle == NULL) {
        BQ_LOG_NULL_HANDLE("BQ_Flush");
        return;
    }
    if (!bq_lock(bQueueHandle)) return;
    while (bQueueHandle->ActiveList.pListHead != NULL) {
        ListNode* node = List_RemoveHead(&bQueueHandle->ActiveList);
        if (bQueueHandle->QueueType == BQ_PUSH_POP_SEMANTICS) node->pData = NULL;
        List_InsertTail(&bQueueHandle->FreeList, node);
    }
    bq_unlock(bQueueHandle);
}

void BQ_DeInit(BqHandle* bQueueHandle) {
    if (bQueueHandle == NULL) {
        BQ_LOG_NULL_HANDLE("BQ_DeInit");
        return;
    }
    bool locked = bQueueHandle->QueueMutex != NULL && bq_lock(bQueueHandle);
    bool pool = bQueueHandle->QueueType == BQ_BUFFER_POOL_SEMANTICS;
    bq_free_list(&bQueueHandle->FreeList, pool);
    bq_free_list(&bQueueHandle->ActiveList, pool);
    if (locked) bq_unlock(bQueueHandle);
    if (bQueueHandle->QueueMutex != NULL) {
        MM_CriticalSection_Release(bQueueHandle->QueueMutex);
        bQueueHandle->QueueMutex = NULL;
    }
}

int32_t BQ_ValueCompare(void* pData, ListNode* pNode) {
    return (pNode != NULL && pNode->pData == pData) ? 1 : 0;
}

}  // extern "C"
