// Record queue (PQ_) and buffer queue (BQ_): every node is made at Init and
// moves between a free list and an active list until Free/DeInit.
// Results: 1 for success, 0 for empty, full or a wrong queue type;
// the record queue answers -1 for a NULL argument or a failed set-up.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "osal/mm_osal.h"
#include "common/touch_list.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PqHandle {
    uint32_t QueueDataSize;
    ListHandle ActiveList;  // queued records, oldest at the head
    ListHandle FreeList;
    MM_HANDLE QueueMutex;
} PqHandle;

typedef uint8_t BQ_queue_semantics_type;
enum {
    BQ_BUFFER_POOL_SEMANTICS = 0,  // the queue owns and lends its buffers
    BQ_PUSH_POP_SEMANTICS = 1      // a FIFO of caller pointers
};

typedef struct BqHandle {
    BQ_queue_semantics_type QueueType;
    uint32_t QueueDataSize;
    ListHandle ActiveList;
    ListHandle FreeList;
    MM_HANDLE QueueMutex;
} BqHandle;

// Record queue. PQ_Init: 1 success, 0 allocation failure, -1 lock failure or no records.
int32_t PQ_Init(PqHandle* pQueueHandle, uint32_t QueueDataSize, uint32_t CmdQueueSize);
int32_t PQ_Init_uImg(PqHandle* pQueueHandle, uint32_t QueueDataSize, uint32_t CmdQueueSize);
int32_t PQ_Push(PqHandle* pQueueHandle, const void* pData);
// pData may be NULL: the record is dropped.
int32_t PQ_Pop(PqHandle* pQueueHandle, void* pData);
int32_t PQ_Pop_Tail(PqHandle* pQueueHandle, void* pData);
void* PQ_Top(PqHandle* pQueueHandle);
void* PQ_Bottom(PqHandle* pQueueHandle);
ListNode* PQ_Find(PqHandle* pQueueHandle, void* pCompVal, List_CompareFn pfnCompare);
void PQ_Remove(PqHandle* pQueueHandle, void* pToken, int32_t bTokenIsNode,
               List_CompareFn pfnCompare);
void PQ_Flush(PqHandle* pQueueHandle);
void PQ_Flush_uImg(PqHandle* pQueueHandle);
void PQ_Free(PqHandle* pQueueHandle);
void PQ_Free_uImg(PqHandle* pQueueHandle);
int32_t PQ_IsEmpty(PqHandle* pQueueHandle);
int32_t PQ_IsFull(PqHandle* pQueueHandle);
uint32_t PQ_GetSize(PqHandle* pQueueHandle);

// Buffer queue.
int32_t BQ_Init(BqHandle* bQueueHandle, BQ_queue_semantics_type QueueType, uint32_t QueueDataSize,
                uint32_t CmdQueueSize);
int32_t BQ_GetBufferFromPool(BqHandle* bQueueHandle, void** pData);
int32_t BQ_ReturnBufferToPool(BqHandle* bQueueHandle, void* pData);
int32_t BQ_PushBuffer(BqHandle* bQueueHandle, void* pData);
int32_t BQ_PopBuffer(BqHandle* bQueueHandle, void** pData);
int32_t BQ_PeekBuffer(BqHandle* bQueueHandle, void** pData);
int32_t BQ_IsEmpty(BqHandle* bQueueHandle);
int32_t BQ_IsFull(BqHandle* bQueueHandle);
uint32_t BQ_GetFreeBufferCount(BqHandle* bQueueHandle);
uint32_t BQ_GetActiveBufferCount(BqHandle* bQueueHandle);
void BQ_Flush(BqHandle* bQueueHandle);
void BQ_DeInit(BqHandle* bQueueHandle);
int32_t BQ_ValueCompare(void* pData, ListNode* pNode);

#ifdef __cplusplus
}
#endif
