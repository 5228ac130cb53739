#include <velmora/export/BoundedTexts.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <zephrin/VnHelper.h>

namespace {

// The width that bounds the texts of the type; -1 for none, a fixed one or no text type.
int WidthOf(const RoseDomain* type) {
  const RoseDomain* w = type;
  while (w && w->Width() < 0 && w->IsDefinedType()) w = w->Underlying();
  if (!w || w->Fixed() || w->Width() < 0 || w->Resolved()->Kind() != RoseKind::String) return -1;
  return w->Width();
}

// Whether values of the type may hold a bounded text: the type itself, a select (its member
// decides), an aggregate of either.
bool MayHoldBoundedText(const RoseDomain* type) {
  const RoseDomain* r = type ? type->Resolved() : nullptr;
  if (!r) return false;
  switch (r->Kind()) {
    case RoseKind::String:
      return WidthOf(type) >= 0;
    case RoseKind::Select:
      return true;
    case RoseKind::Aggregate:
      return MayHoldBoundedText(r->ElementType());
    default:
      return false;
  }
}

size_t Chars(std::string_view text) {
  size_t n = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The text cut to `width` characters when it is longer; false when it fits.
bool Cut(const char* text, int width, std::string* cut, const RoseAttribute* attribute, const RoseObject* owner) {
  if (!text || width < 0 || Chars(text) <= static_cast<size_t>(width)) return false;
  const std::wstring field = pw::FromUtf8(attribute->Name()), ownerName = pw::FromUtf8(owner->Domain()->Name());
  *cut = vnhelper_CutUtf8Chars(text, static_cast<size_t>(width), field.c_str(), ownerName.c_str());
  return true;
}

void CutSelect(RoseSelect* select, const RoseAttribute* attribute, const RoseObject* owner) {
  if (!select || !select->IsSet() || !select->Member() || select->Kind() != RoseKind::String) return;
  const int width = WidthOf(select->Member());
  std::string cut;
  if (width >= 0 && Cut(select->GetString(), width, &cut, attribute, owner)) select->PutString(cut);
}

void CutAggregate(RoseAggregate* aggregate, const RoseAttribute* attribute, const RoseObject* owner) {
  if (!aggregate) return;
  for (size_t i = 0; i < aggregate->Size(); ++i) switch (aggregate->ElementKind()) {
      case RoseKind::String: {
        std::string cut;
        if (Cut(aggregate->GetString(i), WidthOf(aggregate->ElementType()), &cut, attribute, owner))
          aggregate->PutString(i, cut);
        break;
      }
      case RoseKind::Select:
        CutSelect(aggregate->GetSelect(i), attribute, owner);
        break;
      case RoseKind::Aggregate:
        CutAggregate(aggregate->GetAggregate(i), attribute, owner);
        break;
      default:
        return;
    }
}

void CutAttribute(RoseObject* object, const RoseAttribute* attribute) {
  if (!object->IsSet(attribute)) return;
  switch (attribute->Kind()) {
    case RoseKind::String: {
      std::string cut;
      if (Cut(object->GetString(attribute), WidthOf(attribute->Domain()), &cut, attribute, object))
        object->PutString(attribute, cut);
      break;
    }
    case RoseKind::Select:
      CutSelect(object->GetSelect(attribute), attribute, object);
      break;
    case RoseKind::Aggregate:
      CutAggregate(object->GetAggregate(attribute), attribute, object);
      break;
    default:
      break;
  }
}

}  // namespace

void BoundedTexts_Cut(RoseDesign* design) {
  if (!design) return;
  // Per class, the attributes that may hold a bounded text: most classes (points, directions,
  // relations) have none and cost one look-up an instance.
  std::unordered_map<const RoseDomain*, std::vector<const RoseAttribute*>> bounded;
  for (RoseObject* object : design->Instances()) {
    const RoseDomain* domain = object->Domain();
    auto [it, added] = bounded.try_emplace(domain);
    if (added)
      for (const RoseAttribute* a : domain->Attributes())
        if (MayHoldBoundedText(a->Domain())) it->second.push_back(a);
    for (const RoseAttribute* a : it->second) CutAttribute(object, a);
  }
}
