// The members of one SET of instances that grows by one instance at a time to the size of a
// design (a type's occurrences, a storey's elements), added as RoseAggregate::AddIfAbsent adds
// them but answered from a hash set: searching the aggregate for each new member made an export
// of a large design quadratic in its elements.
#pragma once

#include <stepkit/rose.h>

#include <cstddef>
#include <unordered_set>

class SetMembers {
 public:
  // Adds `v` to `set` unless it is there; 1 when it is there or was added, 0 when the aggregate
  // refuses it (AppendObject). The members are read again from the aggregate when it is not the
  // one added to last or changed since (another size or last member): another hand added or
  // removed members.
  int Add(RoseAggregate* set, RoseObject* v) {
    if (!set || !v) return set ? set->AddIfAbsent(v) : 0;
    if (set != m_set || set->Size() != m_size || (m_size > 0 && set->GetObject(m_size - 1) != m_last)) {
      m_members.clear();
      for (size_t i = 0; i < set->Size(); ++i) m_members.insert(set->GetObject(i));
      m_set = set;
      m_size = set->Size();
      m_last = m_size > 0 ? set->GetObject(m_size - 1) : nullptr;
    }
    if (!m_members.insert(v).second) return 1;
    if (!set->AppendObject(v)) {
      m_members.erase(v);
      return 0;
    }
    m_size = set->Size();
    m_last = v;
    return 1;
  }

 private:
  RoseAggregate* m_set = nullptr;
  size_t m_size = 0;
  const RoseObject* m_last = nullptr;
  std::unordered_set<const RoseObject*> m_members;
};
