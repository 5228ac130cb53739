/*
 * Reads the export overrides file into records and applies the rule records (first field starting
 * with "*") to exported entities, filling each named attribute from a source. A source is a label
 * token, another attribute of the entity, a property of the rows, or plain text. Label tokens are
 * resolved by LabelToken_value, which reads part and family names only when asked, through
 * ElementLabelNames. Records keep their class's domain and attribute lookups in mutable fields,
 * and AlwaysSets keeps its answers in m_asked, so entities of one class repeat no lookups. Apply
 * reports a failing rule and goes on with the next one.
 */
#include "engine/EntityAttributeOverrides.h"

#include <array>

#include <hsa/framework/labels.h>
#include <hsa/port/text.h>
#include <hsa/port/textutil.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/DataGroupExport.h"
#include "engine/DataGroupListModel.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Fields are cut to this many characters; copies use kFieldChars + 1 as the buffer size, leaving
// room for the terminator.
constexpr size_t kFieldChars = 254;
// Matches the out[256] buffer of ResolveSource, so a label token may fill up to 255 characters
// there.
constexpr size_t kValueChars = 256;

// The combined tokens join two names with " : ", so a part "P" and family "F" give "P : F" for
// $PartFamilyName.
std::wstring Joined(const std::wstring& a, const std::wstring& b) { return a + L" : " + b; }

// Cut at the index pw::CharIndexOfUtf16 gives for kFieldChars; shorter text is kept whole.
std::wstring Field(const std::wstring& text) { return text.substr(0, pw::CharIndexOfUtf16(text, kFieldChars)); }

}  // namespace

// The optional doubles as the cache: once filled, even with an empty name, the element is not read
// again.
const std::wstring& ElementLabelNames::Name(std::optional<std::wstring>& name, bool family) const {
  if (name) return *name;
  // Only the name asked is read (empty without a label).
  std::wstring& read = name.emplace();
  // Without an element the name stays empty but is still cached, so later calls return the empty
  // text.
  if (m_element) hsaVNLabel_getNameFromElement(m_element, family, read);
  return read;
}

// Scans the token table for a case-insensitive match; at most one entry can match because the
// table's tokens are distinct.
bool LabelToken_value(std::wstring_view token, const ElementLabelNames& names, const wchar_t* catalogType,
                      const wchar_t* catalogItem, std::wstring& out) {
  // Only the value of the token asked is made.
  enum Value { PART, FAMILY, PART_FAMILY, FAMILY_PART, ITEM, TYPE, ITEM_TYPE, TYPE_ITEM };
  static constexpr struct {
    const wchar_t* token;
    Value value;
  } kTokens[] = {
      {L"$PartName", PART},
      {L"$FamilyName", FAMILY},
      {L"$PartFamilyName", PART_FAMILY},
      {L"$FamilyPartname", FAMILY_PART},
      {L"$DGCatItem", ITEM},
      {L"$DGCatType", TYPE},
      {L"$DGCatItemType", ITEM_TYPE},
      {L"$DGCatTypeItem", TYPE_ITEM},
  };
  for (const auto& t : kTokens) {
    if (!pw::EqualNoCase(token, t.token)) continue;
    // The row's catalog values are known only with both.
    if (t.value >= ITEM && !(catalogType && catalogItem)) return false;
    switch (t.value) {
      case PART:
        out = names.Part();
        break;
      case FAMILY:
        out = names.Family();
        break;
      case PART_FAMILY:
        out = Joined(names.Part(), names.Family());
        break;
      case FAMILY_PART:
        out = Joined(names.Family(), names.Part());
        break;
      case ITEM:
        out = catalogItem;
        break;
      case TYPE:
        out = catalogType;
        break;
      case ITEM_TYPE:
        out = Joined(catalogItem, catalogType);
        break;
      case TYPE_ITEM:
        out = Joined(catalogType, catalogItem);
        break;
    }
    // Part and family tokens succeed even when the names are empty, so a label-less element yields
    // empty text and true.
    return true;
  }
  // No token matched, so `out` is left as the caller passed it.
  return false;
}

bool ResolveElementLabelToken(wchar_t* out, unsigned size, const wchar_t* token, KCElementDescr* element,
                              ListModel* /*rows*/) {
  if (!out || size == 0 || !token) return false;
  // In room kept per thread: a wall's Tag rule asks for every wall.
  thread_local std::wstring value;
  // Catalog type and item are passed as null here, so the $DGCat tokens always give false through
  // this function; the rows are not used.
  if (!LabelToken_value(token, ElementLabelNames(element), nullptr, nullptr, value)) return false;
  // A value longer than size - 1 characters is cut; a size of 256 keeps at most 255.
  pw::CopyTruncUtf16(out, size, value.c_str());
  return true;
}

EntityAttributeOverrides::EntityAttributeOverrides(VNTarquenModel* model) : m_model(model) {
  ExportOverrideLines lines;
  ExportOverrides_readLines(lines);
  for (const auto& fields : lines) {
    Record record;
    // For a line "*IfcWall, Name, $PartName" this gives an entity rule for class IfcWall; an empty
    // or unstarred first field gives a property-value record, which Apply skips.
    const bool rule = !fields[0].empty() && fields[0][0] == L'*';
    record.kind = rule ? kEntityRule : kPropertyValue;
    record.entityClass = Field(rule ? fields[0].substr(1) : fields[0]);
    record.attribute = Field(fields[1]);
    record.source = Field(fields[2]);
    m_records.push_back(std::move(record));
  }
}

bool EntityAttributeOverrides::ResolveSource(wchar_t out[256], const wchar_t* source, RoseObject* entity,
                                             KCElementDescr* element, ListModel* rows) const {
  if (!out || !source) return false;
  // Cleared first so that any false return leaves an empty string in `out`.
  out[0] = L'\0';
  switch (source[0]) {
    case L'$':
      // The whole kValueChars buffer is offered, one more character than the other sources get.
      return ResolveElementLabelToken(out, kValueChars, source, element, rows);
    case L'*': {
      // The text after "*" names an attribute of the same entity; without an entity or that
      // attribute there is no value.
      const RoseAttribute* attribute = entity ? entity->FindAttribute(wcs2ifc_Utf8(source + 1)) : nullptr;
      if (!attribute) return false;
      const char* text = entity->GetString(attribute);
      // An attribute with no string still counts as a value, the empty text.
      pw::CopyTruncUtf16(out, kFieldChars + 1, text ? wcs2ifc_Decode(text, CP_UTF8).c_str() : L"");
      return true;
    }
    case L'.':
      // A bare "." names no property; the row lookup would take the first row for it.
      return source[1] && DataGroupListModel_takePropertyValue(rows, nullptr, source + 1, out, false, false, false) ==
                              VNTarquen_SUCCESS;
    default:
      // Any other source is its own value, cut to kFieldChars characters.
      pw::CopyTruncUtf16(out, kFieldChars + 1, source);
      return true;
  }
}

// The class is looked up again only when the entities' schema differs from the cached one; a class
// the schema lacks leaves a null domain and the rule applies to nothing. Subtypes of the class are
// matched too.
bool EntityAttributeOverrides::AppliesTo(const Record& record, const RoseDomain* own) {
  if (record.kind != kEntityRule) return false;
  if (record.schema != own->Schema()) {
    record.schema = own->Schema();
    record.domain = RoseDomain::Find(own->Schema(), wcs2ifc_Utf8(record.entityClass));
  }
  return record.domain && own->IsSubtypeOf(record.domain);
}

bool EntityAttributeOverrides::AlwaysSets(RoseObject* entity, std::string_view attribute) const {
  if (!entity || !entity->Domain()) return false;
  const RoseDomain* own = entity->Domain();
  // Answers are cached per domain and attribute, including false ones, so later entities of the
  // class return here.
  for (const Asked& asked : m_asked)
    if (asked.domain == own && asked.attribute == attribute) return asked.sets;
  const RoseAttribute* wanted = entity->FindAttribute(attribute);
  bool sets = false;
  // A text attribute takes any text (see ResolveSource for the sources that always give one).
  for (const Record& record : m_records) {
    // Only text attributes can be said to be always set; any other kind ends the search with
    // false.
    if (!wanted || wanted->Kind() != RoseKind::String) break;
    if (!AppliesTo(record, own)) continue;
    const wchar_t* source = record.source.c_str();
    // A rule of the class that reads the wanted attribute ("*" source) ends the search with false.
    if (source[0] == L'*' && entity->FindAttribute(wcs2ifc_Utf8(source + 1)) == wanted) break;
    if (entity->FindAttribute(wcs2ifc_Utf8(record.attribute)) != wanted) continue;
    std::wstring value;
    // A label token counts only when it has a value without element or catalog (part and family
    // tokens); "*" and "." sources depend on the entity or rows and never count, while plain text
    // always does.
    if (source[0] == L'$' ? LabelToken_value(source, ElementLabelNames(), nullptr, nullptr, value)
                          : source[0] != L'*' && source[0] != L'.') {
      sets = true;
      break;
    }
  }
  m_asked.push_back({own, std::string(attribute), sets});
  return sets;
}

void EntityAttributeOverrides::Apply(RoseObject* entity, KCElementDescr* element, ListModel* rows) const {
  if (!entity || !entity->Domain()) return;
  const RoseDomain* own = entity->Domain();
  for (const Record& record : m_records) {
    if (!AppliesTo(record, own)) continue;
    wchar_t value[kValueChars];
    if (!ResolveSource(value, record.source.c_str(), entity, element, rows)) {
      // The rule is skipped and the next record still runs.
      CMessageOut::Show(Priority::Error, MSG_NO_REPLACEMENT, record.entityClass, record.attribute, record.source);
      continue;
    }
    // Every entity of a class asks the same attribute.
    if (record.attributeOf != own) {
      record.attributeOf = own;
      // The lookup is repeated only when the entity's class changes from the previous call with
      // this record.
      record.found = own->FindAttribute(wcs2ifc_Utf8(record.attribute));
    }
    const RoseAttribute* attribute = record.found;
    // A missing attribute and a text the attribute refuses both give the same message.
    if (!attribute || !entity->PutFromText(attribute, wcs2ifc_Utf8(value)))
      CMessageOut::Show(Priority::Error, MSG_NO_MEMBER, record.entityClass, record.attribute);
  }
}
