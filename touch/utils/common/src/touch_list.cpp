// Intrusive doubly linked list.
#include "common/touch_list.h"

#include "common/touch_log.h"

#define LIST_ASSERT(cond, text, ret)                                         \
    do {                                                                     \
        if (!(cond)) {                                                       \
            TOUCH_LOG(TOUCH_LOG_FATAL, "[FWK] : TOUCH_ASSERT : %s", (text)); \
            return ret;                                                      \
        }                                                                    \
    } while (0)

extern "C" {

int32_t List_Init(ListHandle* pListHandle) {
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", 0);
    pListHandle->pListHead = NULL;
    pListHandle->pListTail = NULL;
    return 1;
}

int32_t List_IsEmpty(ListHandle* pListHandle) {
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", -1);
    return pListHandle->pListHead == NULL ? 1 : 0;
}

int32_t List_SetNodeData(ListNode* pListNode, void* pData) {
    LIST_ASSERT(pListNode != NULL, "(pListNode != NULL)", 0);
    pListNode->pData = pData;
    return 1;
}

void* List_GetNodeData(ListNode* pListNode) {
    LIST_ASSERT(pListNode != NULL, "(pListNode != NULL)", NULL);
    return pListNode->pData;
}

int32_t List_CheckNode(ListHandle* pListHandle, ListNode* pListNode) {
    LIST_ASSERT(pListNode != NULL, "(pListNode != NULL)", -1);
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", -1);
    for (ListNode* n = pListHandle->pListHead; n != NULL; n = n->pNextNode) {
        if (n == pListNode) return 1;
    }
    return 0;
}

int32_t List_InsertHead(ListHandle* pListHandle, ListNode* pListNode) {
    LIST_ASSERT(pListNode != NULL, "(pListNode != NULL)", 0);
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", 0);
    pListNode->pPrevNode = NULL;
    pListNode->pNextNode = pListHandle->pListHead;
    if (pListHandle->pListHead != NULL) {
        pListHandle->pListHead->pPrevNode = pListNode;
    } else {
        pListHandle->pListTail = pListNode;
    }
    pListHandle->pListHead = pListNode;
    return 1;
}

int32_t List_InsertTail(ListHandle* pListHandle, ListNode* pListNode) {
    LIST_ASSERT(pListNode != NULL, "(pListNode != NULL)", 0);
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", 0);
    pListNode->pNextNode = NULL;
    pListNode->pPrevNode = pListHandle->pListTail;
    if (pListHandle->pListTail != NULL) {
        pListHandle->pListTail->pNextNode = pListNode;
    } else {
        pListHandle->pListHead = pListNode;
    }
    pListHandle->pListTail = pListNode;
    return 1;
}

// Shared checks of the two relative inserts. 1: insert relative to pRefNode,
// 2: the list was empty and pNewNode is now its only node, 0: refused.
static int32_t list_insert_checks(ListHandle* pListHandle, ListNode* pNewNode, ListNode* pRefNode) {
    LIST_ASSERT(pNewNode != NULL, "(pNewNode != NULL)", 0);
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", 0);
    if (pListHandle->pListHead == NULL) {
        LIST_ASSERT(NULL == pRefNode, "(NULL == pRefNode)", 0);
        pNewNode->pNextNode = NULL;
        pNewNode->pPrevNode = NULL;
        pListHandle->pListHead = pNewNode;
        pListHandle->pListTail = pNewNode;
        return 2;
    }
    LIST_ASSERT(pRefNode != NULL, "(pListNode != NULL)", 0);
    LIST_ASSERT(List_CheckNode(pListHandle, pRefNode) != 0,
                "((List_CheckNode(pListHandle,pRefNode)) != 0)", 0);
    return 1;
}

int32_t List_InsertAfter(ListHandle* pListHandle, ListNode* pNewNode, ListNode* pRefNode) {
    int32_t r = list_insert_checks(pListHandle, pNewNode, pRefNode);
    if (r != 1) return r == 2 ? 1 : 0;
    pNewNode->pPrevNode = pRefNode;
    pNewNode->pNextNode = pRefNode->pNextNode;
    if (pRefNode->pNextNode != NULL) {
        pRefNode->pNextNode->pPrevNode = pNewNode;
    } else {
        pListHandle->pListTail = pNewNode;
    }
    pRefNode->pNextNode = pNewNode;
    return 1;
}

int32_t List_InsertBefore(ListHandle* pListHandle, ListNode* pNewNode, ListNode* pRefNode) {
    int32_t r = list_insert_checks(pListHandle, pNewNode, pRefNode);
    if (r != 1) return r == 2 ? 1 : 0;
    pNewNode->pNextNode = pRefNode;
    pNewNode->pPrevNode = pRefNode->pPrevNode;
    if (pRefNode->pPrevNode != NULL) {
        pRefNode->pPrevNode->pNextNode = pNewNode;
    } else {
        pListHandle->pListHead = pNewNode;
    }
    pRefNode->pPrevNode = pNewNode;
    return 1;
}

// Unlinks a node known to be in the list; its own links are left as they were.
static void list_unlink(ListHandle* pListHandle, ListNode* pListNode) {
    if (pListNode->pPrevNode != NULL) {
        pListNode->pPrevNode->pNextNode = pListNode->pNextNode;
    } else {
        pListHandle->pListHead = pListNode->pNextNode;
    }
    if (pListNode->pNextNode != NULL) {
        pListNode->pNextNode->pPrevNode = pListNode->pPrevNode;
    } else {
        pListHandle->pListTail = pListNode->pPrevNode;
    }
}

int32_t List_RemoveNode(ListHandle* pListHandle, ListNode* pListNode) {
    LIST_ASSERT(pListNode != NULL, "(pListNode != NULL)", 0);
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", 0);
    LIST_ASSERT(pListHandle->pListHead != NULL, "pListHandle->pListHead != NULL", 0);
    LIST_ASSERT(List_CheckNode(pListHandle, pListNode) != 0,
                "((List_CheckNode(pListHandle,pListNode)) != 0)", 0);
    list_unlink(pListHandle, pListNode);
    return 1;
}

ListNode* List_RemoveHead(ListHandle* pListHandle) {
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", NULL);
    LIST_ASSERT(pListHandle->pListHead != NULL, "(pListHandle->pListHead != NULL)", NULL);
    ListNode* n = pListHandle->pListHead;
    list_unlink(pListHandle, n);
    return n;
}

ListNode* List_RemoveTail(ListHandle* pListHandle) {
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", NULL);
    LIST_ASSERT(pListHandle->pListTail != NULL, "(pListHandle->pListTail != NULL)", NULL);
    ListNode* n = pListHandle->pListTail;
    list_unlink(pListHandle, n);
    return n;
}

ListNode* List_GetHead(ListHandle* pListHandle) {
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", NULL);
    return pListHandle->pListHead;
}

ListNode* List_GetTail(ListHandle* pListHandle) {
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", NULL);
    return pListHandle->pListTail;
}

ListNode* List_GetNextNode(ListNode* pListNode) {
    LIST_ASSERT(pListNode != NULL, "(pListNode != NULL)", NULL);
    return pListNode->pNextNode;
}

ListNode* List_GetPrevNode(ListNode* pListNode) {
    LIST_ASSERT(pListNode != NULL, "(pListNode != NULL)", NULL);
    return pListNode->pPrevNode;
}

uint32_t List_GetSize(ListHandle* pListHandle) {
    LIST_ASSERT(pListHandle != NULL, "(pListHandle != NULL)", 0);
    uint32_t n = 0;
    for (ListNode* p = pListHandle->pListHead; p != NULL; p = p->pNextNode) n++;
    return n;
}

ListNode* List_SearchNode(ListHandle* pListHandle, void* pData, List_CompareFn pfnCompare) {
    if (pListHandle == NULL || pfnCompare == NULL) return NULL;
    for (ListNode* p = pListHandle->pListHead; p != NULL; p = p->pNextNode) {
        if (pfnCompare(pData, p) != 0) return p;
    }
    return NULL;
}

}  // extern "C"
