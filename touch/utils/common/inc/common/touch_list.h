// Intrusive doubly linked list. The list owns no node: the containers built
// on it make, own and free the nodes. No lock: the owner's lock guards it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ListNode_T {
    void* pData;
    struct ListNode_T* pNextNode;
    struct ListNode_T* pPrevNode;
} ListNode;

typedef struct ListHandle {
    ListNode* pListHead;
    ListNode* pListTail;
} ListHandle;

// Compare function of the searches: non-zero when the node matches pData.
typedef int32_t (*List_CompareFn)(void* pData, ListNode* pNode);

// Mutators answer 1 for success and 0 after a failed assertion (nothing changed).
int32_t List_Init(ListHandle* pListHandle);
// 1 empty, 0 not empty, -1 for NULL.
int32_t List_IsEmpty(ListHandle* pListHandle);
int32_t List_SetNodeData(ListNode* pListNode, void* pData);
void* List_GetNodeData(ListNode* pListNode);
int32_t List_InsertHead(ListHandle* pListHandle, ListNode* pListNode);
int32_t List_InsertTail(ListHandle* pListHandle, ListNode* pListNode);
int32_t List_InsertAfter(ListHandle* pListHandle, ListNode* pNewNode, ListNode* pRefNode);
int32_t List_InsertBefore(ListHandle* pListHandle, ListNode* pNewNode, ListNode* pRefNode);
int32_t List_RemoveNode(ListHandle* pListHandle, ListNode* pListNode);
ListNode* List_RemoveHead(ListHandle* pListHandle);
ListNode* List_RemoveTail(ListHandle* pListHandle);
ListNode* List_GetHead(ListHandle* pListHandle);
ListNode* List_GetTail(ListHandle* pListHandle);
ListNode* List_GetNextNode(ListNode* pListNode);
ListNode* List_GetPrevNode(ListNode* pListNode);
uint32_t List_GetSize(ListHandle* pListHandle);
ListNode* List_SearchNode(ListHandle* pListHandle, void* pData, List_CompareFn pfnCompare);
// 1 when the node is in the list, 0 when not, -1 for a NULL argument.
int32_t List_CheckNode(ListHandle* pListHandle, ListNode* pListNode);

#ifdef __cplusplus
}
#endif
