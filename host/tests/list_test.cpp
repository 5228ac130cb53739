#include <hsa/core/list.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "helpers.h"

namespace {

TEST(ListModelTest, RowsCellsAndDeepCopies) {
  ListModel* list = hsaListModel_create(2);
  ListRow* r0 = hsaListRow_create(list);
  ListRow* r1 = hsaListRow_create(list);
  EXPECT_EQ(hsaListCell_getDisplayText(hsaListRow_getCellAtIndex(r0, 0)), nullptr);  // never given a text
  hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(r0, 1), L"b");
  ASSERT_EQ(hsaListModel_insertRow(list, r0, -1), HSA_SUCCESS);
  ASSERT_EQ(hsaListModel_insertRow(list, r1, 0), HSA_SUCCESS);
  EXPECT_EQ(hsaListModel_insertRow(list, r1, 0), HSA_ERROR);  // already in the list
  EXPECT_EQ(hsaListModel_getRowCount(list), 2);
  EXPECT_EQ(hsaListModel_getRowAtIndex(list, 1), r0);
  EXPECT_EQ(hsaListModel_getRowAtIndex(list, 2), nullptr);
  EXPECT_EQ(hsaListModel_getCellAtIndexes(list, 1, 2), nullptr);
  // A cell's text in one call is the text of its cell, missing cells and rows and a missing list
  // giving none.
  for (int row = -1; row <= 2; ++row)
    for (int column = -1; column <= 2; ++column)
      EXPECT_EQ(hsaListModel_getCellText(list, row, column),
                hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(list, row, column)))
          << row << " " << column;
  EXPECT_STREQ(hsaListModel_getCellText(list, 1, 1), L"b");
  EXPECT_EQ(hsaListModel_getCellText(nullptr, 0, 0), nullptr);
  ListModel* copy = hsaListModel_copy(list);
  hsaListCell_setDisplayText(hsaListModel_getCellAtIndexes(list, 1, 1), nullptr);
  EXPECT_STREQ(hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(copy, 1, 1)), L"b");
  EXPECT_EQ(hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(list, 1, 1)), nullptr);
  ASSERT_EQ(hsaListModel_removeRow(list, r1, true), HSA_SUCCESS);
  EXPECT_EQ(hsaListModel_getRowCount(list), 1);
  hsaListModel_destroy(list, true);
  hsaListModel_destroy(copy, true);
}

// A cell keeps whatever text it is given after whatever it held: none, empty, short texts and
// long ones in every order, its own text or the rest of it written back, another cell's, and a
// copy of the list keeps the texts it was made with.
TEST(ListModelTest, CellTextsRewrittenInAnyOrder) {
  const std::wstring texts[] = {L"",    L"a", std::wstring(19, L'b'), std::wstring(20, L'c'), std::wstring(100, L'd'),
                                L"0.25"};
  auto text = [](ListModel* list, int column) {
    const wchar_t* t = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(list, 0, column));
    return t ? std::wstring(t) : std::wstring(L"(none)");
  };
  ListModel* list = hsaListModel_create(2);
  ListRow* row = hsaListRow_create(list);
  ASSERT_EQ(hsaListModel_insertRow(list, row, -1), HSA_SUCCESS);
  ListCell* cell = hsaListRow_getCellAtIndex(row, 0);
  ListCell* other = hsaListRow_getCellAtIndex(row, 1);
  for (const std::wstring& first : texts)
    for (const std::wstring& second : texts) {
      hsaListCell_setDisplayText(cell, first.c_str());
      ListModel* copy = hsaListModel_copy(list);
      hsaListCell_setDisplayText(cell, second.c_str());
      EXPECT_EQ(text(list, 0), second);
      EXPECT_EQ(text(copy, 0), first);
      hsaListCell_setDisplayText(cell, hsaListCell_getDisplayText(cell));
      EXPECT_EQ(text(list, 0), second);
      hsaListCell_setDisplayText(other, hsaListCell_getDisplayText(cell));
      EXPECT_EQ(text(list, 1), second);
      if (!second.empty()) {
        hsaListCell_setDisplayText(cell, hsaListCell_getDisplayText(cell) + 1);
        EXPECT_EQ(text(list, 0), second.substr(1));
      }
      hsaListModel_destroy(copy, true);
    }
  hsaListCell_setDisplayText(cell, nullptr);
  EXPECT_EQ(text(list, 0), L"(none)");
  hsaListModel_destroy(list, true);
}

// A row made for one list takes the columns of the list it goes into: its texts stay in the
// columns both have and the others have none, also when it goes back (texts cut off do not come
// back); wide rows (more columns than a row keeps in itself) and their copies too.
TEST(ListModelTest, RowsTakeTheColumnsOfTheirList) {
  const std::pair<int, int> cases[] = {{3, 12}, {12, 3}, {12, 9}, {8, 9}, {9, 8}, {9, 3}};
  for (const auto& [made, taken] : cases) {
    ListModel* from = hsaListModel_create(made);
    ListModel* to = hsaListModel_create(taken);
    ListRow* row = hsaListRow_create(from);
    for (int c = 0; c < made; ++c)
      hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, c), std::to_wstring(c).c_str());
    auto expect = [&](ListModel* list, int kept) {
      for (int c = -1; c <= std::max(made, taken); ++c) {
        const wchar_t* text = hsaListModel_getCellText(list, 0, c);
        if (c >= 0 && c < kept)
          EXPECT_EQ(text ? std::wstring(text) : L"(none)", std::to_wstring(c)) << made << " " << taken;
        else
          EXPECT_EQ(text, nullptr) << made << " " << taken << " column " << c;
      }
    };
    ASSERT_EQ(hsaListModel_insertRow(to, row, -1), HSA_SUCCESS);
    ListModel* copy = hsaListModel_copy(to);
    expect(to, std::min(made, taken));
    expect(copy, std::min(made, taken));
    ASSERT_EQ(hsaListModel_removeRow(to, row, false), HSA_SUCCESS);
    ASSERT_EQ(hsaListModel_insertRow(from, row, -1), HSA_SUCCESS);
    expect(from, std::min(made, taken));
    hsaListModel_destroy(copy, true);
    hsaListModel_destroy(to, true);
    hsaListModel_destroy(from, true);
  }
}

struct Rec {
  int payload;
  int key;
};
int Compare(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return (x > y) - (x < y);
}
int g_released = 0;

TEST(AvlTreeTest, DuplicatesAreRefusedTraversalIsOrderedReleaseRuns) {
  AvlTree* tree = nullptr;
  ASSERT_EQ(hsaAvlTree_initExtended(&tree, 7, offsetof(Rec, key), Compare,
                                    [](void* r) {
                                      ++g_released;
                                      delete static_cast<Rec*>(r);
                                    }),
            HSA_SUCCESS);
  for (int k : {5, 1, 9, 3}) EXPECT_EQ(hsaAvlTree_insert(tree, new Rec{k * 10, k}), 0);
  Rec* dup = new Rec{0, 9};
  EXPECT_EQ(hsaAvlTree_insert(tree, dup), HSA_AVL_DUPLICATE);
  delete dup;
  const int key = 3;
  ASSERT_NE(hsaAvlTree_search(tree, &key), nullptr);
  EXPECT_EQ(static_cast<Rec*>(hsaAvlTree_search(tree, &key))->payload, 30);
  std::vector<int> order;
  hsaAvlTree_traverse(
      tree,
      [](void* r, void* d) {
        static_cast<std::vector<int>*>(d)->push_back(static_cast<Rec*>(r)->key);
        return 0;
      },
      &order);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 5, 9}));
  g_released = 0;
  hsaAvlTree_free(&tree);
  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(g_released, 4);
}

TEST(StringListTest, InsertSetDelete) {
  StringList* l = hsaStringList_create(0, 1);
  hsaStringList_insertMember(l, L"b", -1);
  hsaStringList_insertMember(l, L"a", 0);
  EXPECT_EQ(hsaStringList_insertMember(l, L"x", 5), HSA_ERROR);
  hsaStringList_setMember(l, 1, L"c");
  EXPECT_STREQ(hsaStringList_getMember(l, 1), L"c");
  EXPECT_EQ(hsaStringList_getMember(l, 2), nullptr);
  hsaStringList_deleteMember(l, 0);
  EXPECT_EQ(hsaStringList_getCount(l), 1);
  hsaStringList_destroy(l);
}

}  // namespace
