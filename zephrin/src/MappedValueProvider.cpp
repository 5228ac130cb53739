/*
 * Answers a value broker's questions about mapped properties: whether a property of a type and
 * item has a mapped source, and a labelled or described text of that source. Answer fills a cache
 * of source texts keyed by "set/@property" path, held only for the last type and item asked. The
 * cache is filled from the IFC4 tables first and the IFC2x3 tables after, and the first source
 * found for a path stays. Refresh refreshes the mappings and empties the cache, so the next
 * question reads the tables again. The exported registration function creates one provider and
 * registers it with the broker under the provider's name.
 */
#include <zephrin/MappedValueProvider.h>

#include <zephrin/MappedPropertySets.h>
#include <zephrin/Mapping.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include <algorithm>

#include <hsa/datagroups/catalog.h>

namespace Corvane::IFC {

namespace {

// The conversion is given one character less than this, leaving room for the terminator.
constexpr int DISPLAY_NAME_CHARS = 1024;

// Copies at most maxChars characters and terminates.
void CopyOut(wchar_t* out, std::size_t maxChars, const std::wstring& text) {
  // The caller must give room for maxChars + 1 characters. FormatValue passes size - 2 and
  // DescribeValue passes size - 1.
  const std::size_t length = std::min(text.size(), maxChars);
  text.copy(out, length);
  out[length] = L'\0';
}

}  // namespace

const std::wstring* CIFCMappedValueProvider::Answer(const wchar_t* type, const wchar_t* item, const wchar_t* property) {
  // A null or empty type has no source and leaves the cache as it was.
  if (!type || !*type) return nullptr;
  Fill(type, item);
  // A null property is looked up as the empty name.
  auto it = m_sources.find(property ? property : L"");
  return it == m_sources.end() ? nullptr : &it->second;
}

void CIFCMappedValueProvider::Fill(const wchar_t* type, const wchar_t* item) {
  const std::optional<std::wstring> itemText = item ? std::optional<std::wstring>(item) : std::nullopt;
  // A null item and an empty item are different cache keys, since the item is kept as an optional:
  // Fill("T", nullptr) and then Fill("T", L"") fills again.
  if (m_cached && m_type == type && m_item == itemText) return;
  m_cached = true;
  m_type = type;
  m_item = itemText;
  m_sources.clear();
  FillFrom(CMapping::SchemeIfc4, type, item);
  FillFrom(CMapping::SchemeIfc2x3, type, item);
}

void CIFCMappedValueProvider::FillFrom(int scheme, const wchar_t* type, const wchar_t* item) {
  CMappedPropertySetsIterator sets(static_cast<CMapping::Scheme>(scheme), type, item);
  sets.Reset();
  while (sets.MoveNext()) {
    const wchar_t* setName = sets.Name();
    // Set names starting with "^" or "*" come from type and class-member blocks; only named
    // property sets are offered.
    if (!setName || setName[0] == L'^' || setName[0] == L'*') continue;
    CMappedPropertiesIterator properties(sets);
    while (properties.MoveNext()) {
      const std::wstring path = std::wstring(setName) + L"/@" + properties.PropertyName();
      if (m_sources.count(path)) continue;  // the first source for a path stays
      CMappedPropertySource* source = properties.Source();
      // Applicability is checked against the type stored by Fill, the one that keys the cache.
      if (!source || !source->IsApplicable(m_type.c_str())) continue;
      wchar_t display[DISPLAY_NAME_CHARS] = L"";
      const wchar_t* displayName = properties.PropertyName();
      // A zero result means the catalog gave a display name; otherwise the mapped property name is
      // shown as the target.
      if (quillstore_convertXPathToDisplayName(display, DISPLAY_NAME_CHARS - 1, path.c_str()) == 0)
        displayName = display;
      WString text;
      source->GetSourceText(text, displayName);
      m_sources.emplace(path, text);
    }
  }
}

bool CIFCMappedValueProvider::HasValue(const wchar_t* type, const wchar_t* item, const wchar_t* property) {
  return Answer(type, item, property) != nullptr;
}

bool CIFCMappedValueProvider::IsProvided(const wchar_t* type, const wchar_t* item, const void*, const void*,
                                         const wchar_t* property) {
  return Answer(type, item, property) != nullptr;
}

bool CIFCMappedValueProvider::FormatValue(wchar_t* out, size_t size, const wchar_t* type, const wchar_t* item,
                                          const void*, const void*, const wchar_t* property, const wchar_t* label) {
  const std::wstring* source = Answer(type, item, property);
  if (!source) return false;
  // The text is label + " =" + source, cut to size - 2 characters plus the terminator. A size of 1
  // gives an empty string, and a size of 10 gives at most 8 characters.
  if (out && size != 0) CopyOut(out, size >= 2 ? size - 2 : 0, std::wstring(label ? label : L"") + L" =" + *source);
  return true;
}

bool CIFCMappedValueProvider::DescribeValue(wchar_t* out, size_t size, const wchar_t* type, const wchar_t* item,
                                            const void*, const void*, const wchar_t* property) {
  const std::wstring* source = Answer(type, item, property);
  if (!source) return false;
  if (out && size != 0) {
    CString text;
    CMessageOut::Format(text, MSG_DEFINED_BY, source->c_str());
    // The formatted message is cut to size - 1 characters plus the terminator.
    CopyOut(out, size - 1, text.GetString());
  }
  return true;
}

void CIFCMappedValueProvider::Refresh() {
  // The cached type is cleared as well, so the next Fill cannot match the old key.
  CMapping::Refresh();
  m_cached = false;
  m_type.clear();
  m_item.reset();
  m_sources.clear();
}

}  // namespace Corvane::IFC

// The provider is created with new and handed to the broker. The function returns 0 whatever
// Register does.
extern "C" int IFCMappedValueProviderRegister() {
  Corvane::Building::Quillstore::Valuebroker broker;
  auto* provider = new Corvane::IFC::CIFCMappedValueProvider();
  broker.Register(provider->GetName(), provider);
  return 0;
}
