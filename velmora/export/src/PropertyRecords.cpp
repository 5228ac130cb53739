/*
 * Keeps property values recorded per set and property name pair, plus property-set objects per
 * class and name, with every name appended to one shared wide-character buffer that records
 * address by offset and length. Pairs are scanned one by one until there are sixteen. From then on
 * an open-addressing index of power-of-two size is kept beside them; it is probed linearly, holds
 * record numbers plus one with zero for an empty slot, and is rebuilt before it passes three
 * quarters full. Set records are always scanned in order.
 */
#include <velmora/export/PropertyRecords.h>

namespace {

constexpr size_t kIndexedFrom = 16;  // fewer pairs are compared one by one

// FNV-1a over the characters: the same however the text is cut in parts.
uint32_t HashOn(uint32_t hash, std::wstring_view text) {
  for (const wchar_t c : text) hash = (hash ^ static_cast<uint32_t>(c)) * 16777619u;
  return hash;
}

}  // namespace

// Null names count as empty; hashing set, slash and property in turn equals hashing the joined
// text that Add stores.
CPropertyRecords::Pair::Pair(const wchar_t* setName, const wchar_t* propertyName)
    : set(setName ? setName : L""),
      property(propertyName ? propertyName : L""),
      hash(HashOn(HashOn(HashOn(2166136261u, set), L"/"), property)) {}

bool CPropertyRecords::Matches(const PairRecord& record, const Pair& pair) const {
  // Hash and length are checked first; with the length fixed, a matching start, slash and end
  // cover every character.
  if (record.hash != pair.hash || record.length != pair.set.size() + 1 + pair.property.size()) return false;
  const std::wstring_view text = Name(record.at, record.length);
  return text.starts_with(pair.set) && text[pair.set.size()] == L'/' && text.ends_with(pair.property);
}

const CMapValueList* CPropertyRecords::Find(const Pair& pair) const {
  if (m_index.empty()) {
    for (const PairRecord& record : m_pairs)
      if (Matches(record, pair)) return &record.values;
    return nullptr;
  }
  // The power-of-two size lets the mask wrap the probe, and the load limit ensures an empty slot
  // ends it.
  const size_t mask = m_index.size() - 1;
  for (size_t i = pair.hash & mask; m_index[i] != 0; i = (i + 1) & mask)
    if (const PairRecord& record = m_pairs[m_index[i] - 1]; Matches(record, pair)) return &record.values;
  return nullptr;
}

void CPropertyRecords::Add(const Pair& pair, const CMapValueList& values) {
  if (m_pairs.empty()) m_pairs.reserve(kIndexedFrom / 2);
  const uint32_t at = Append(pair.set);
  m_names += L'/';
  m_names += pair.property;
  m_pairs.push_back({pair.hash, at, static_cast<uint32_t>(m_names.size() - at), values});
  if (m_pairs.size() < kIndexedFrom) return;
  // With 32 slots the 24th pair is placed (96 is not above 96) and the 25th rebuilds to 64.
  if (4 * m_pairs.size() > 3 * m_index.size())
    Reindex();
  else
    Index(static_cast<uint32_t>(m_pairs.size() - 1));
}

bool CPropertyRecords::FindSet(const RoseDomain* cls, std::wstring_view name, RoseObject*& set) const {
  for (const SetRecord& record : m_sets)
    if (record.cls == cls && Name(record.at, record.length) == name) {
      set = record.set;
      return true;
    }
  return false;
}

void CPropertyRecords::AddSet(const RoseDomain* cls, std::wstring_view name, RoseObject* set) {
  if (m_sets.empty()) m_sets.reserve(4);
  m_sets.push_back({cls, Append(name), static_cast<uint32_t>(name.size()), set});
}

RoseObject* CPropertyRecords::FirstSet(const RoseDomain* cls, bool (*accept)(std::wstring_view name)) const {
  const SetRecord* first = nullptr;
  for (const SetRecord& record : m_sets) {
    const std::wstring_view name = Name(record.at, record.length);
    // Among accepted names of that class the one sorting lowest wins; null when none is accepted.
    if (record.cls == cls && accept(name) && (!first || name < Name(first->at, first->length))) first = &record;
  }
  return first ? first->set : nullptr;
}

uint32_t CPropertyRecords::Append(std::wstring_view text) {
  if (m_names.empty()) m_names.reserve(128);
  const auto at = static_cast<uint32_t>(m_names.size());
  m_names += text;
  return at;
}

void CPropertyRecords::Index(uint32_t record) {
  const size_t mask = m_index.size() - 1;
  size_t i = m_pairs[record].hash & mask;
  while (m_index[i] != 0) i = (i + 1) & mask;
  m_index[i] = record + 1;
}

// Room for twice the pairs, so that the index stays at most three quarters full until the next.
void CPropertyRecords::Reindex() {
  size_t size = 2 * kIndexedFrom;
  while (size < 2 * m_pairs.size()) size *= 2;
  m_index.assign(size, 0);
  for (uint32_t record = 0; record < m_pairs.size(); ++record) Index(record);
}
