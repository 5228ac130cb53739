/*
 * Loads the Ifc2x3 filter script once, on the first query, into sorted class lists, property-set
 * rules, preferred classifications and system paths. It answers from them whether a class, a
 * property set or a type object is exported. A keyword stays in force for every entry after it
 * until the next keyword, and ReadEntry reads one entry at a time. GetCurrent returns the most
 * recently constructed instance.
 */
#include "engine/ViewDefinitionOptions.h"

#include <algorithm>
#include <iterator>

#include <hsa/port/crt.h>
#include <hsa/port/ctype.h>
#include <hsa/port/wstring.h>
#include <stepkit/rose.h>
#include <tarquen/TarquenApi.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>
#include <zephrin/SetFilePath.h>

#include "engine/Model.h"
#include "engine/Products.h"

using Corvane::IFC::CMapping;
using Corvane::IFC::CMessageOut;
using Corvane::IFC::CScriptParser;
using Corvane::IFC::CSetFilePath;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Set by each constructor and cleared only by that same instance's destructor, so destroying an
// older instance leaves the newer one current.
ViewDefinitionOptions* g_current = nullptr;

// Into a sorted class list, once.
void AddClass(std::vector<const RoseDomain*>& classes, const RoseDomain* cls) {
  // Ordered by pointer value, because IsEntityTypeAllowed and IsTypeObjectAllowed look these lists
  // up with binary_search.
  const auto at = std::lower_bound(classes.begin(), classes.end(), cls);
  if (at == classes.end() || *at != cls) classes.insert(at, cls);
}

// Just above 2.2, so a version read as 2.2 is not rejected through rounding; FULL_RULES_VERSION
// sits just below 2.0 for the same reason.
constexpr double HIGHEST_VERSION = 2.2000001;
constexpr double FULL_RULES_VERSION = 2.0 - 1e-7;
constexpr int DISPLAY_NAME_CHARS = 256;
constexpr const wchar_t* DEFAULT_DESCRIPTION =
    L"ViewDefinition [CoordinationView_V2.0, QuantityTakeOffAddOnView, FMHandOverView]";

// Each value is the position of its word in KEYWORDS, the index TestKwd gives, so both lists must
// keep the same order.
enum Keyword : int {
  KW_FILE_DESCRIPTION,
  KW_EXCLUDE_DOMAIN,
  KW_ALLOW_PROPERTY_SET,
  KW_EXCLUDE_PROPERTY_SET,
  KW_PREFERRED_CLASSIFICATION,
  KW_ONLY_ONE_CLASSIFICATION,
  KW_NO_CLASSIFICATION,
  KW_EXCLUDE_TYPE_FOR,
  KW_SYSTEMS,
};
const wchar_t* const KEYWORDS[] = {L"FILE_DESCRIPTION",     L"EXCLUDE_DOMAIN",           L"ALLOW_PROPERTY_SET",
                                   L"EXCLUDE_PROPERTY_SET", L"PREFERRED_CLASSIFICATION", L"ONLY_ONE_CLASSIFICATION",
                                   L"NO_CLASSIFICATION",    L"EXCLUDE_TYPE_FOR",         L"SYSTEMS"};
constexpr int KEYWORD_COUNT = static_cast<int>(std::size(KEYWORDS));

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = pw::ToLower(c);
  return text;
}

void SkipSeparators(CScriptParser& parser) {
  parser.TestChar(L';');
  parser.TestChar(L',');
}

// A name (identifier or quoted string); the parser reports and steps over what is none.
bool ReadName(CScriptParser& parser, std::wstring& out) {
  CString name;
  if (!parser.ExtractNameOrError(name)) return false;
  out = name.GetString();
  return true;
}

bool MatchesAny(const std::vector<ViewDefinitionOptions::PropertySetRule>& rules, const std::wstring& lowerName,
                const RoseDomain* objectClass) {
  for (const auto& rule : rules)
    if (rule.Matches(lowerName, objectClass)) return true;
  return false;
}

}  // namespace

// When classes are listed, only an object class that is a subtype of one of them matches, and a
// null class never does. Then *common* finds common anywhere in the name, pset_* needs that
// prefix, and a pattern without wildcards must equal the name.
bool ViewDefinitionOptions::PropertySetRule::Matches(const std::wstring& lowerName,
                                                     const RoseDomain* objectClass) const {
  if (!classes.empty()) {
    bool applies = false;
    for (const RoseDomain* cls : classes) applies = applies || (objectClass && objectClass->IsSubtypeOf(cls));
    if (!applies) return false;
  }
  if (leadingWildcard && trailingWildcard) return lowerName.find(pattern) != std::wstring::npos;
  if (leadingWildcard) return lowerName.ends_with(pattern);
  if (trailingWildcard) return lowerName.starts_with(pattern);
  return lowerName == pattern;
}

ViewDefinitionOptions::ViewDefinitionOptions(VNTarquenModel* owner) : m_owner(owner) { g_current = this; }

ViewDefinitionOptions::~ViewDefinitionOptions() {
  if (g_current == this) g_current = nullptr;
}

ViewDefinitionOptions* ViewDefinitionOptions::GetCurrent() { return g_current; }

void ViewDefinitionOptions::Load() {
  // The description doubles as the loaded marker and is set before parsing, so a missing script is
  // not searched for again.
  if (!m_description.empty()) return;
  m_description = DEFAULT_DESCRIPTION;
  CString path;
  CSetFilePath::Find(CSetFilePath::Filter, CMapping::SchemeIfc2x3, true, path);
  CScriptParser parser;
  if (parser.SetFile(path, true)) ParseScript(parser);
}

void ViewDefinitionOptions::ParseScript(CScriptParser& parser) {
  const double version = parser.GetVersion();
  if (version > HIGHEST_VERSION) {
    CMessageOut::Show(Priority::Error, MSG_UNSUPPORTED_VERSION, version, std::wstring(parser.FileName()));
    return;
  }
  int keyword = -1;
  while (!parser.IsEmpty()) {
    // TestKwd stores the matched keyword's index in keyword, and the entries that follow keep
    // using it.
    if (parser.TestKwd(keyword, KEYWORDS, KEYWORD_COUNT)) {
      if (keyword == KW_ONLY_ONE_CLASSIFICATION) m_classificationMode = CLASSIFICATION_ONLY_ONE;
      if (keyword == KW_NO_CLASSIFICATION) m_classificationMode = CLASSIFICATION_NONE;
      continue;
    }
    // Text before any keyword is reported and ends the parse.
    if (keyword < 0) {
      CMessageOut::Show(Priority::Error, static_cast<const wchar_t*>(parser.MessageDetails()), MSG_EXPECTED,
                        std::wstring(L"FILE_DESCRIPTION"));
      return;
    }
    ReadEntry(parser, keyword, version);
  }
}

void ViewDefinitionOptions::ReadEntry(CScriptParser& parser, int keyword, double version) {
  std::wstring name;
  PropertySetRule rule;
  switch (keyword) {
    case KW_FILE_DESCRIPTION:
      if (ReadName(parser, name)) m_description = name;
      break;
    case KW_EXCLUDE_DOMAIN:
      if (const RoseDomain* cls = ReadClass(parser)) AddClass(m_excludedClasses, cls);
      break;
    case KW_ALLOW_PROPERTY_SET:
      // Before version 2.0 an allowed set is read in short form: no leading wildcard, no FOR list,
      // and always a trailing wildcard, so the pattern acts as a prefix.
      if (ReadRule(parser, version >= FULL_RULES_VERSION, rule)) m_allowedSets.push_back(std::move(rule));
      break;
    case KW_EXCLUDE_PROPERTY_SET:
      if (ReadRule(parser, true, rule)) m_excludedSets.push_back(std::move(rule));
      break;
    case KW_PREFERRED_CLASSIFICATION:
      if (ReadName(parser, name)) m_preferredClassifications.push_back(name);
      break;
    case KW_EXCLUDE_TYPE_FOR:
      if (const RoseDomain* cls = ReadClass(parser)) AddClass(m_classesWithoutTypes, cls);
      break;
    case KW_SYSTEMS:
      if (ReadName(parser, name)) m_systemPaths.insert(name);
      break;
    default: {
      // The classification keywords take no entries: whatever stands after
      // them up to the next keyword is stepped over, so reading always advances.
      CString skipped;
      parser.ExtractToken(skipped);
      return;
    }
  }
  // An optional ';' and then an optional ',' may end each entry.
  SkipSeparators(parser);
}

const RoseDomain* ViewDefinitionOptions::ReadClass(CScriptParser& parser) {
  std::wstring name;
  if (!ReadName(parser, name)) return nullptr;
  const RoseDomain* cls = FindIfcClass(name.c_str());
  if (!cls)
    CMessageOut::Show(Priority::Error, static_cast<const wchar_t*>(parser.MessageDetails()), MSG_NOT_VALID_CLASS, name);
  return cls;
}

// Rule syntax is [*][@]name[*] [FOR class{,class}], with the wildcards and FOR read only in full
// form.
bool ViewDefinitionOptions::ReadRule(CScriptParser& parser, bool fullForm, PropertySetRule& rule) {
  rule.leadingWildcard = fullForm && parser.TestChar(L'*');
  const bool path = parser.TestChar(L'@');
  std::wstring pattern;
  if (!ReadName(parser, pattern)) return false;
  if (path) {
    // A data-group path stands for its display name; without one (no data
    // group knows the path) the path itself is the pattern.
    wchar_t display[DISPLAY_NAME_CHARS] = {};
    // A return of 0 is taken to mean the display name was found.
    if (VNIfcDataGroup_getDisplayName(pattern.c_str(), display, DISPLAY_NAME_CHARS) == 0) pattern = display;
  }
  rule.pattern = Lower(pattern);
  rule.trailingWildcard = !fullForm || parser.TestChar(L'*');
  if (fullForm && parser.TestKwd(L"FOR", true)) {
    do {
      // A class name that does not resolve is reported and dropped; the rule is kept, and with no
      // class left it applies to every class.
      if (const RoseDomain* cls = ReadClass(parser)) rule.classes.push_back(cls);
    } while (parser.TestChar(L','));
  }
  return true;
}

bool ViewDefinitionOptions::IsEntityTypeAllowed(const RoseDomain* type) {
  Load();
  // Only the exact class is excluded, because the lookup compares pointers, not subtypes.
  return !std::binary_search(m_excludedClasses.begin(), m_excludedClasses.end(), type);
}

bool ViewDefinitionOptions::IsPropertySetAllowed(const wchar_t* setName, const RoseDomain* objectClass) {
  Load();
  const std::wstring name = Lower(setName ? setName : L"");
  // A non-empty allow list admits only the names it matches, and the exclusion list is then
  // checked against what passed.
  if (!m_allowedSets.empty() && !MatchesAny(m_allowedSets, name, objectClass)) return false;
  return !MatchesAny(m_excludedSets, name, objectClass);
}

bool ViewDefinitionOptions::IsTypeObjectAllowed(const RoseDomain* type) {
  Load();
  return !std::binary_search(m_classesWithoutTypes.begin(), m_classesWithoutTypes.end(), type);
}

bool ViewDefinitionOptions::IsPreferredClassification(const wchar_t* name) const {
  // Compared without regard to case. There is no Load here, so until another query has loaded the
  // script the list is empty and the answer is false.
  for (const std::wstring& preferred : m_preferredClassifications)
    if (_wcsicmp(preferred.c_str(), name ? name : L"") == 0) return true;
  return false;
}

void ViewDefinitionOptions::AddHeaderDescription() {
  Load();
  RoseObject* header = m_owner && m_owner->design ? m_owner->design->HeaderDescription() : nullptr;
  RoseAggregate* descriptions = header ? header->GetAggregate("description") : nullptr;
  // Each call appends the description again, UTF-8 encoded, to the header's description list.
  if (descriptions) descriptions->AppendString(wcs2ifc_Encode(m_description.c_str(), CP_UTF8));
}
