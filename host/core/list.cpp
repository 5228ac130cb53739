/*
 * Implements three C-style containers: list models made of rows of text cells, flat string lists,
 * and a sorted record tree. A ListModel owns its rows through raw pointers. A row from
 * hsaListRow_create stands alone until insertRow gives it an owner and sizes it to the list's
 * column count, and removeRow hands it back. Cells and rows keep small contents inline to avoid
 * allocations. The tree is a std::map ordered by the caller's compare function on a key stored
 * inside each record.
 */
#include <hsa/core/list.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A cell's text, or none. Texts up to kInlineChars (the names, unit types and numbers of property
// rows) are kept in the cell without an allocation, longer ones on the heap, whose room a longer
// text rewritten reuses.
struct ListCell {
  static constexpr std::size_t kInlineChars = 19;

  ListCell() = default;
  // Relies on m_set and m_onHeap starting false, so the assignment never frees anything.
  ListCell(const ListCell& other) { *this = other; }
  ListCell& operator=(const ListCell& other) {
    if (this == &other) return *this;
    // An unset source only marks this cell unset and leaves its storage as it is.
    if (other.m_set)
      Set(other.Data(), other.m_size);
    else
      m_set = false;
    return *this;
  }
  ~ListCell() {
    if (m_onHeap) delete[] m_heap.text;
  }

  // Null when no text has been set, which differs from an empty text.
  const wchar_t* Text() const { return m_set ? Data() : nullptr; }
  // text may lie in this cell's own text.
  void Set(const wchar_t* text, std::size_t size) {
    if (size <= kInlineChars) {
      if (m_onHeap) {
        // m_heap shares storage with m_inline, so the pointer is saved before the copy overwrites
        // it. text may point into that heap block, which is freed only after the copy.
        wchar_t* heap = m_heap.text;
        std::wmemmove(m_inline, text, size);
        delete[] heap;
        m_onHeap = false;
      } else {
        std::wmemmove(m_inline, text, size);
      }
      m_inline[size] = L'\0';
    } else {
      // A heap block that is already large enough is reused. Text from this cell would always fit,
      // so a new block is needed only for outside text, and the old block can be freed before
      // copying.
      if (!m_onHeap || m_heap.capacity < size) {  // then text is not this cell's
        wchar_t* heap = new wchar_t[size + 1];
        if (m_onHeap) delete[] m_heap.text;
        m_heap = {heap, static_cast<std::uint32_t>(size)};
        m_onHeap = true;
      }
      // wmemmove rather than wmemcpy, because text may overlap this cell's own buffer.
      std::wmemmove(m_heap.text, text, size);
      m_heap.text[size] = L'\0';
    }
    m_size = static_cast<std::uint32_t>(size);
    m_set = true;
  }
  // Keeps any heap block for the next Set to reuse.
  void Clear() { m_set = false; }

 private:
  const wchar_t* Data() const { return m_onHeap ? m_heap.text : m_inline; }

  struct Heap {
    wchar_t* text;
    std::uint32_t capacity;  // terminator not counted
  };
  // Only one member is live: m_inline while m_onHeap is false, m_heap otherwise.
  union {
    wchar_t m_inline[kInlineChars + 1];
    Heap m_heap;
  };
  std::uint32_t m_size = 0;
  bool m_set = false;
  bool m_onHeap = false;
};

// A row's cells: up to kInlineCells of them live in the row, made with it in one allocation; a
// row of more columns keeps them all in a vector from then on.
struct ListRow {
  static constexpr std::size_t kInlineCells = 8;

  std::size_t Count() const { return m_count; }
  ListCell* Cells() { return m_inVector ? m_more.data() : m_inline; }
  const ListCell* Cells() const { return m_inVector ? m_more.data() : m_inline; }
  // Added cells have no text.
  void Resize(std::size_t count) {
    // Growing past eight cells moves the current cells into m_more, and the row stays in vector
    // mode even if it shrinks later.
    if (!m_inVector && count > kInlineCells) {
      m_more.assign(m_inline, m_inline + m_count);
      m_inVector = true;
    }
    if (m_inVector)
      m_more.resize(count);
    else
      for (std::size_t i = count; i < m_count; ++i) m_inline[i].Clear();
    m_count = count;
  }

  // Set while the row belongs to a list. An owned row cannot be inserted again or destroyed on its
  // own.
  ListModel* owner = nullptr;

 private:
  std::size_t m_count = 0;
  bool m_inVector = false;
  ListCell m_inline[kInlineCells];
  std::vector<ListCell> m_more;
};

struct ListModel {
  int columns = 0;
  // Rows are owned: hsaListModel_destroy deletes them, and removeRow deletes one on request.
  std::vector<ListRow*> rows;
};

namespace {

// The bounds checks of the look-ups below, kept in this file so that the cell-text look-up
// (asked for every row a search passes) inlines them rather than calling the exported ones.
ListRow* RowAt(const ListModel* list, int row) {
  if (!list || row < 0 || row >= static_cast<int>(list->rows.size())) return nullptr;
  return list->rows[static_cast<size_t>(row)];
}
ListCell* CellAt(const ListRow* row, int column) {
  if (!row || column < 0 || static_cast<size_t>(column) >= row->Count()) return nullptr;
  // Hands out a changeable cell even from a const row.
  return const_cast<ListCell*>(&row->Cells()[column]);
}

}  // namespace

ListModel* hsaListModel_create(int columns) {
  if (columns < 0) return nullptr;
  auto* l = new ListModel;
  l->columns = columns;
  return l;
}

void hsaListModel_destroy(ListModel* list, bool) {
  if (!list) return;
  // The bool argument is ignored; owned rows are always deleted.
  for (ListRow* r : list->rows) delete r;
  delete list;
}

ListModel* hsaListModel_copy(const ListModel* list) {
  if (!list) return nullptr;
  auto* l = new ListModel;
  l->columns = list->columns;
  for (const ListRow* r : list->rows) {
    // Copying a row deep-copies its cells through ListCell's copy assignment.
    auto* c = new ListRow(*r);
    c->owner = l;
    l->rows.push_back(c);
  }
  return l;
}

int hsaListModel_getRowCount(const ListModel* list) { return list ? static_cast<int>(list->rows.size()) : 0; }
int hsaListModel_getColumnCount(const ListModel* list) { return list ? list->columns : 0; }

ListRow* hsaListModel_getRowAtIndex(const ListModel* list, int row) { return RowAt(list, row); }

ListCell* hsaListModel_getCellAtIndexes(const ListModel* list, int row, int column) {
  return CellAt(RowAt(list, row), column);
}

const wchar_t* hsaListModel_getCellText(const ListModel* list, int row, int column) {
  const ListCell* cell = CellAt(RowAt(list, row), column);
  return cell ? cell->Text() : nullptr;
}

StatusInt hsaListModel_insertRow(ListModel* list, ListRow* row, int index) {
  // A row already in a list is refused, so no row is held twice.
  if (!list || !row || row->owner) return HSA_ERROR;
  if (index < -1 || index > static_cast<int>(list->rows.size())) return HSA_ERROR;
  // A row made for a list of another width is cut or padded with empty cells.
  row->Resize(static_cast<size_t>(list->columns));
  row->owner = list;
  // Most lists hold a few rows: room for them at once rather than by doubling.
  if (list->rows.capacity() == 0) list->rows.reserve(8);
  // -1 appends, and an index equal to the row count also appends.
  if (index == -1)
    list->rows.push_back(row);
  else
    list->rows.insert(list->rows.begin() + index, row);
  return HSA_SUCCESS;
}

StatusInt hsaListModel_removeRow(ListModel* list, ListRow* row, bool destroy) {
  if (!list || !row) return HSA_ERROR;
  // A linear search, since rows are found by pointer.
  auto it = std::find(list->rows.begin(), list->rows.end(), row);
  if (it == list->rows.end()) return HSA_ERROR;
  list->rows.erase(it);
  // The row is detached before any delete, so a kept row can go into a list again.
  row->owner = nullptr;
  if (destroy) delete row;
  return HSA_SUCCESS;
}

ListRow* hsaListRow_create(ListModel* list) {
  if (!list) return nullptr;
  auto* r = new ListRow;
  r->Resize(static_cast<size_t>(list->columns));
  return r;
}

void hsaListRow_destroy(ListRow* row) {
  // Owned rows are left alone, because their list deletes them.
  if (row && !row->owner) delete row;
}

ListCell* hsaListRow_getCellAtIndex(const ListRow* row, int column) { return CellAt(row, column); }

const wchar_t* hsaListCell_getDisplayText(const ListCell* cell) { return cell ? cell->Text() : nullptr; }

StatusInt hsaListCell_setDisplayText(ListCell* cell, const wchar_t* text) {
  if (!cell) return HSA_ERROR;
  // A null text unsets the cell instead of storing an empty one.
  if (text)
    cell->Set(text, std::wcslen(text));
  else
    cell->Clear();
  return HSA_SUCCESS;
}

// ---- string lists ----

struct StringList {
  int perRow = 1;
  std::vector<std::wstring> members;
};

// Starts with count rows of membersPerRow empty strings each: 3 and 2 give 6 members.
StringList* hsaStringList_create(int count, int membersPerRow) {
  if (count < 0 || membersPerRow < 1) return nullptr;
  auto* l = new StringList;
  l->perRow = membersPerRow;
  l->members.resize(static_cast<size_t>(count) * static_cast<size_t>(membersPerRow));
  return l;
}
void hsaStringList_destroy(StringList* list) { delete list; }
// Counts members, not rows.
int hsaStringList_getCount(const StringList* list) { return list ? static_cast<int>(list->members.size()) : 0; }
const wchar_t* hsaStringList_getMember(const StringList* list, int index) {
  if (!list || index < 0 || index >= hsaStringList_getCount(list)) return nullptr;
  return list->members[static_cast<size_t>(index)].c_str();
}
StatusInt hsaStringList_insertMember(StringList* list, const wchar_t* text, int index) {
  // -1 appends, and an index equal to the count also appends; a null text is stored as empty.
  if (!list || index < -1 || index > hsaStringList_getCount(list)) return HSA_ERROR;
  std::wstring t = text ? text : L"";
  if (index == -1)
    list->members.push_back(std::move(t));
  else
    list->members.insert(list->members.begin() + index, std::move(t));
  return HSA_SUCCESS;
}
StatusInt hsaStringList_setMember(StringList* list, int index, const wchar_t* text) {
  if (!list || index < 0 || index >= hsaStringList_getCount(list)) return HSA_ERROR;
  list->members[static_cast<size_t>(index)] = text ? text : L"";
  return HSA_SUCCESS;
}
StatusInt hsaStringList_deleteMember(StringList* list, int index) {
  if (!list || index < 0 || index >= hsaStringList_getCount(list)) return HSA_ERROR;
  list->members.erase(list->members.begin() + index);
  return HSA_SUCCESS;
}

// ---- AVL trees: a std::map keyed by the record's key through the caller's compare ----

struct AvlTree {
  // Byte offset of the key within each record.
  size_t keyOffset = 0;
  AvlCompareFunc compare = nullptr;
  AvlReleaseFunc release = nullptr;
  struct Less {
    AvlCompareFunc compare;
    // Turns the caller's three-way compare into the strict ordering the map needs: negative means
    // a sorts before b.
    bool operator()(const void* a, const void* b) const { return compare(a, b) < 0; }
  };
  // Keys are pointers into the records themselves, so a record must not move or change its key
  // while it is in the tree.
  std::unique_ptr<std::map<const void*, void*, Less>> records;
  const void* KeyOf(void* record) const { return static_cast<const char*>(record) + keyOffset; }
};

StatusInt hsaAvlTree_initExtended(AvlTree** tree, int keyType, size_t keyOffset, AvlCompareFunc compare,
                                  AvlReleaseFunc release) {
  if (!tree || !compare || keyType != 7) return HSA_ERROR;
  auto* t = new AvlTree;
  t->keyOffset = keyOffset;
  t->compare = compare;
  t->release = release;
  t->records = std::make_unique<std::map<const void*, void*, AvlTree::Less>>(AvlTree::Less{compare});
  *tree = t;
  return HSA_SUCCESS;
}

int hsaAvlTree_insert(AvlTree* tree, void* record) {
  if (!tree || !record) return HSA_ERROR;
  // Returns 0 when the record is added. On a duplicate key the record is not stored and stays with
  // the caller.
  return tree->records->emplace(tree->KeyOf(record), record).second ? 0 : HSA_AVL_DUPLICATE;
}

void* hsaAvlTree_search(AvlTree* tree, const void* key) {
  if (!tree || !key) return nullptr;
  // key must point at a value in the same form as a record's key, since compare receives both.
  auto it = tree->records->find(key);
  return it == tree->records->end() ? nullptr : it->second;
}

StatusInt hsaAvlTree_traverse(AvlTree* tree, AvlTraverseFunc fn, void* data) {
  if (!tree || !fn) return HSA_ERROR;
  // Visits records in key order. A nonzero return from fn stops the walk early, and the result is
  // still HSA_SUCCESS.
  for (auto& [key, record] : *tree->records)
    if (fn(record, data) != 0) break;
  return HSA_SUCCESS;
}

int hsaAvlTree_getCount(const AvlTree* tree) { return tree ? static_cast<int>(tree->records->size()) : 0; }

void hsaAvlTree_free(AvlTree** tree) {
  if (!tree || !*tree) return;
  // release is called on each record in key order before the map is destroyed. The caller's
  // pointer is then set to null.
  if ((*tree)->release)
    for (auto& [key, record] : *(*tree)->records) (*tree)->release(record);
  delete *tree;
  *tree = nullptr;
}
