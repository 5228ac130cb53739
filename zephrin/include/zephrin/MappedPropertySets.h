#pragma once
// The mapped property sets of a DataGroup TYPE and ITEM merged over all mapping
// locations of a scheme: earlier locations first, an ITEM before its TYPE, then
// the TYPE "*"; the first contribution of a property wins as a whole.
// The view points into the mapping tables: use an iterator only until the
// tables of its scheme are dropped (CMapping::Refresh, editing). A view is made
// once per TYPE and ITEM while the tables stay unchanged.

#include <cstddef>
#include <cwchar>
#include <list>
#include <map>
#include <memory>

#include <hsa/port/crt.h>
#include <zephrin/MappedPropertySource.h>
#include <zephrin/Mapping.h>

namespace Corvane::IFC {

// The mappings of one property row, in the order they were read.
using CMappingList = std::list<MapPropDef>;

class CMappedPropertySetsIterator {
 public:
  struct NoCaseLessPtr {
    bool operator()(const wchar_t* a, const wchar_t* b) const { return _wcsicmp(a, b) < 0; }
  };
  struct CMergedSet {
    // Names and lists belong to the location that first brought the row.
    std::map<const wchar_t*, CMappingList*, NoCaseLessPtr> rows;
    const wchar_t* domain = nullptr;
  };
  using MergedView = std::map<const wchar_t*, CMergedSet, NoCaseLessPtr>;

  // A null type counts as ""; without an item only TYPE entries contribute.
  CMappedPropertySetsIterator(CMapping::Scheme scheme, const wchar_t* type, const wchar_t* item);
  ~CMappedPropertySetsIterator();
  // Two iterators would share one view: not copyable.
  CMappedPropertySetsIterator(const CMappedPropertySetsIterator&) = delete;
  CMappedPropertySetsIterator& operator=(const CMappedPropertySetsIterator&) = delete;

  bool MoveNext();
  // Null when not on a set.
  const wchar_t* Name() const;
  // "" for a set without domain; null when not on a set.
  const wchar_t* Domain() const;
  void Reset();

  // The set the cursor is on, or null.
  const CMergedSet* Current() const;

 private:
  std::shared_ptr<const MergedView> m_view;
  bool m_started = false;
  MergedView::const_iterator m_cursor;
};

class CMappedPropertiesIterator {
 public:
  // Walks the set the sets iterator is on now; an empty walk when it is on none.
  explicit CMappedPropertiesIterator(CMappedPropertySetsIterator& sets);
  ~CMappedPropertiesIterator();
  CMappedPropertiesIterator(const CMappedPropertiesIterator&) = delete;
  CMappedPropertiesIterator& operator=(const CMappedPropertiesIterator&) = delete;

  // Each mapping of each row in turn; mappings to "Ifc_Lock_NotMapped" are skipped.
  bool MoveNext();
  const wchar_t* PropertyName() const;
  CMappedPropertySource* Source() const;
  void Reset();

  using Rows = std::map<const wchar_t*, CMappingList*, CMappedPropertySetsIterator::NoCaseLessPtr>;

 private:
  const Rows* m_rows;
  bool m_started = false;
  Rows::const_iterator m_row;
  CMappingList::iterator m_mapping;
};

}  // namespace Corvane::IFC
