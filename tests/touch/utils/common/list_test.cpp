/*
 * Tests a doubly linked list that links nodes supplied by the caller and allocates none in these
 * tests. The fixture owns five nodes numbered by their payload, and Order() walks the list to
 * compare the sequence while checking the links both ways. One test goes through inserts and
 * removals at the ends and in the middle; the others check that a broken precondition logs an
 * assert and changes nothing, and that a search stops at the first match.
 */
#include <vector>

#include "log_helpers.h"
#include "common/touch_list.h"

namespace {

class ListTest : public LogTest {
  protected:
    void SetUp() override {
        LogTest::SetUp();
        ASSERT_EQ(1, List_Init(&list));
        // Sized once and never grown, because the list keeps pointers to these elements and a
        // reallocation would leave them dangling.
        nodes.resize(5);
        for (size_t i = 0; i < nodes.size(); i++)
            nodes[i] = ListNode{reinterpret_cast<void*>(i + 1), nullptr, nullptr};
    }
    // Payload numbers from head to tail, checking the back links on the way.
    std::vector<uintptr_t> Order() {
        std::vector<uintptr_t> out;
        ListNode* prev = nullptr;
        for (ListNode* n = list.pListHead; n != nullptr; n = n->pNextNode) {
            // Each node must point back to the one just visited; for the head that is null.
            EXPECT_EQ(prev, n->pPrevNode);
            out.push_back(reinterpret_cast<uintptr_t>(n->pData));
            prev = n;
        }
        // The last node reached must be the tail. For an empty list both are null.
        EXPECT_EQ(prev, list.pListTail);
        return out;
    }
    ListHandle list{};
    std::vector<ListNode> nodes;
};

TEST_F(ListTest, InsertsAndRemovesKeepBothEndsAndLinks) {
    EXPECT_EQ(1, List_IsEmpty(&list));
    EXPECT_EQ(1, List_InsertTail(&list, &nodes[1]));              // 2
    EXPECT_EQ(1, List_InsertHead(&list, &nodes[0]));              // 1 2
    EXPECT_EQ(1, List_InsertTail(&list, &nodes[3]));              // 1 2 4
    EXPECT_EQ(1, List_InsertAfter(&list, &nodes[2], &nodes[1]));  // 1 2 3 4
    EXPECT_EQ(1, List_InsertAfter(&list, &nodes[4], &nodes[3]));  // tail moves: 1 2 3 4 5
    EXPECT_EQ((std::vector<uintptr_t>{1, 2, 3, 4, 5}), Order());
    EXPECT_EQ(5u, List_GetSize(&list));
    EXPECT_EQ(0, List_IsEmpty(&list));

    // Payloads are one above the index, so this takes out 3; the next two calls take 1 from the
    // head and 5 from the tail, leaving 2 and 4.
    EXPECT_EQ(1, List_RemoveNode(&list, &nodes[2]));
    EXPECT_EQ(&nodes[0], List_RemoveHead(&list));
    EXPECT_EQ(&nodes[4], List_RemoveTail(&list));
    EXPECT_EQ((std::vector<uintptr_t>{2, 4}), Order());
    // A removed node can be linked in again, and inserting before the head has to move the head
    // pointer.
    EXPECT_EQ(1, List_InsertBefore(&list, &nodes[0], &nodes[1]));  // head moves: 1 2 4
    EXPECT_EQ(1, List_InsertBefore(&list, &nodes[2], &nodes[3]));  // 1 2 3 4
    EXPECT_EQ((std::vector<uintptr_t>{1, 2, 3, 4}), Order());
    EXPECT_EQ(1, List_CheckNode(&list, &nodes[2]));
    EXPECT_EQ(0, List_CheckNode(&list, &nodes[4]));
    // None of the valid calls may have logged an assert.
    EXPECT_EQ(0u, Lines());

    while (List_GetHead(&list) != nullptr) List_RemoveHead(&list);
    // Removing the last node by way of the head must clear the tail as well.
    EXPECT_EQ(nullptr, list.pListTail);
    EXPECT_EQ(1, List_IsEmpty(&list));
}

TEST_F(ListTest, FailedPreconditionsAssertAndChangeNothing) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the list and the
        // nodes come in as arguments.
        int (*run)(ListHandle*, std::vector<ListNode>&);
        const char* text;
    };
    const Case cases[] = {
        {"remove head of empty",
         [](ListHandle* l, std::vector<ListNode>&) {
             // Turns the returned pointer into the int that the table compares, so that 0 stands
             // for a refusal in every row.
             return List_RemoveHead(l) == nullptr ? 0 : 1;
         },
         "(pListHandle->pListHead != NULL)"},
        {"remove tail of empty",
         [](ListHandle* l, std::vector<ListNode>&) {
             return List_RemoveTail(l) == nullptr ? 0 : 1;
         },
         "(pListHandle->pListTail != NULL)"},
        {"insert after into empty with a reference",
         [](ListHandle* l, std::vector<ListNode>& n) { return List_InsertAfter(l, &n[0], &n[1]); },
         "(NULL == pRefNode)"},
        {"insert before into empty with a reference",
         [](ListHandle* l, std::vector<ListNode>& n) { return List_InsertBefore(l, &n[0], &n[1]); },
         "(NULL == pRefNode)"},
        {"remove from empty",
         [](ListHandle* l, std::vector<ListNode>& n) { return List_RemoveNode(l, &n[0]); },
         "pListHandle->pListHead != NULL"},
        {"NULL list size",
         [](ListHandle*, std::vector<ListNode>&) {
             return static_cast<int>(List_GetSize(nullptr));
         },
         "(pListHandle != NULL)"},
        {"NULL node insert",
         [](ListHandle* l, std::vector<ListNode>&) { return List_InsertHead(l, nullptr); },
         "(pListNode != NULL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dak_hook_log_clear();
        EXPECT_EQ(0, c.run(&list, nodes));
        EXPECT_EQ(1u, Count(std::string("[FWK] : TOUCH_ASSERT : ") + c.text, 4));
        // The list starts empty in each row and has to stay so at both ends, even after the
        // refused inserts.
        EXPECT_EQ(nullptr, list.pListHead);
        EXPECT_EQ(nullptr, list.pListTail);
    }
    // A null handle gives -1, apart from the 0 and 1 of a real list.
    EXPECT_EQ(-1, List_IsEmpty(nullptr));
}

TEST_F(ListTest, ReferenceOutsideTheListIsRefused) {
    List_InsertTail(&list, &nodes[0]);
    // The reference node was never inserted, so the membership check refuses it and the new node
    // stays out.
    EXPECT_EQ(0, List_InsertAfter(&list, &nodes[1], &nodes[2]));
    EXPECT_EQ(1u, Count("[FWK] : TOUCH_ASSERT : ((List_CheckNode(pListHandle,pRefNode)) != 0)"));
    // In a list that has nodes a null reference is refused; in an empty one the assert demands a
    // null reference.
    EXPECT_EQ(0, List_InsertBefore(&list, &nodes[1], nullptr));
    EXPECT_EQ(1u, Count("[FWK] : TOUCH_ASSERT : (pListNode != NULL)"));
    EXPECT_EQ(0, List_RemoveNode(&list, &nodes[3]));
    EXPECT_EQ(1u, Count("[FWK] : TOUCH_ASSERT : ((List_CheckNode(pListHandle,pListNode)) != 0)"));
    EXPECT_EQ((std::vector<uintptr_t>{1}), Order());
}

TEST_F(ListTest, SearchFindsFirstMatchFromHead) {
    for (auto& n : nodes) List_InsertTail(&list, &n);
    // Compares with "at least" rather than "equal", so that several nodes match and the direction
    // of the search matters.
    auto atLeast = [](void* want, ListNode* n) -> int32_t {
        return reinterpret_cast<uintptr_t>(n->pData) >= reinterpret_cast<uintptr_t>(want) ? 1 : 0;
    };
    // Payloads 3, 4 and 5 all qualify; coming from the head, the node with 3 is met first.
    EXPECT_EQ(&nodes[2], List_SearchNode(&list, reinterpret_cast<void*>(3), atLeast));
    // The largest payload is 5, so the walk runs off the end and gives null.
    EXPECT_EQ(nullptr, List_SearchNode(&list, reinterpret_cast<void*>(9), atLeast));
}

}  // namespace
