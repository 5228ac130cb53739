#pragma once
// Helpers shared by the export's tests: the messages the host's message
// centre received, host id paths made from their text, instances of a design
// by class, and class mappings set directly.

#include <memory>
#include <string>
#include <vector>

#include <hsa/framework/ids.h>
#include <stepkit/rose.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/testing/MessageCentre.h>
#include <stepkit/instances.h>

namespace etest {

using vtest::Briefs;
using vtest::Message;
using vtest::Messages;

// A host id path from its text ("7-1101"), freed with the object.
struct IdPathFree {
  void operator()(vnidlist* path) const { hsaVNIdList_free(&path); }
};
using IdPathPtr = std::unique_ptr<vnidlist, IdPathFree>;
inline IdPathPtr IdPath(const wchar_t* text) {
  vnidlist* path = nullptr;
  hsaVNIdList_constructFromString(&path, text);
  return IdPathPtr(path);
}

// The instances of a class (subtypes included) in design order.
template <class T>
std::vector<T*> All(RoseDesign* design) {
  return RoseInstancesOf<T>(design);
}

// The members of an entity aggregate, in order.
template <class Aggregate>
auto Members(const Aggregate& aggregate) {
  std::vector<decltype(aggregate[0])> out;
  for (size_t i = 0; i < aggregate.size(); ++i) out.push_back(aggregate[i]);
  return out;
}

// A mapping decided by a class text, of catalog type Wall with the item and
// the part names given.
class FixtureMapping : public CClassMapping {
 public:
  FixtureMapping(const wchar_t* classText, const wchar_t* item, const wchar_t* part = L"", const wchar_t* family = L"")
      : m_item(item ? item : L""), m_part(part), m_family(family) {
    SetClassAndType(classText);
    SetCatalogNames(L"Wall", item ? m_item.c_str() : nullptr);
  }
  bool GetPartNames(WString& part, WString& family) override {
    if (m_part.empty()) return false;
    part = m_part;
    family = m_family;
    return true;
  }

 private:
  std::wstring m_item, m_part, m_family;
};

}  // namespace etest
