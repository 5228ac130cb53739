#pragma once
// What a property exporter records for its object: each set and property pair
// offered, with the values offered first, and each set made, by class and
// name. An object has a few of each, and there is one exporter per object:
// the names share one text and the records one array, so that a pair or a
// set costs no allocation of its own; many pairs are found through an index.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <stepkit/rose.h>
#include <velmora/script/MapValue.h>

class CPropertyRecords {
 public:
  // A pair as "set/property", in its two parts: pairs whose texts so joined
  // are the same are one pair.
  struct Pair {
    Pair(const wchar_t* set, const wchar_t* property);
    std::wstring_view set, property;
    uint32_t hash;
  };

  // The values first offered for the pair; null when it was never offered.
  // Valid until the next pair is added.
  const CMapValueList* Find(const Pair& pair) const;
  // Records a pair not offered before.
  void Add(const Pair& pair, const CMapValueList& values);

  // True when a set of the class and name was made (its instance, null when
  // making it failed, into set).
  bool FindSet(const RoseDomain* cls, std::wstring_view name, RoseObject*& set) const;
  void AddSet(const RoseDomain* cls, std::wstring_view name, RoseObject* set);
  // Of the sets of the class whose names `accept` takes, the one whose name
  // comes first (null when none, or when making it failed).
  RoseObject* FirstSet(const RoseDomain* cls, bool (*accept)(std::wstring_view name)) const;

 private:
  struct PairRecord {
    uint32_t hash;
    uint32_t at, length;  // "set/property" in m_names
    CMapValueList values;
  };
  struct SetRecord {
    const RoseDomain* cls;
    uint32_t at, length;  // the name in m_names
    RoseObject* set;
  };
  bool Matches(const PairRecord& record, const Pair& pair) const;
  std::wstring_view Name(uint32_t at, uint32_t length) const { return std::wstring_view(m_names).substr(at, length); }
  uint32_t Append(std::wstring_view text);
  void Index(uint32_t record);
  void Reindex();

  std::wstring m_names;
  std::vector<PairRecord> m_pairs;
  std::vector<SetRecord> m_sets;
  // Once pairs are many: open addressing, a pair's position plus one (0: free).
  std::vector<uint32_t> m_index;
};
