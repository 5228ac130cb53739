/*
 * Holds the export filter rules read from the IFC4 filter file and the integer switches read from
 * configuration variables. The constructor finds and parses the filter file. Parsing fills the
 * lists of excluded classes, property-set allow and exclude rules, preferred classifications,
 * excluded representations, solid classes and systems, which the query methods then check per
 * class, set name, system or representation. The switches are static and cached in one array
 * shared by every instance, so each is read at most once until the host reset hook clears them.
 * CurrentlyAllows reaches the options through the current export context rather than through an
 * instance.
 */
#include <velmora/export/ExportOptions.h>

#include <algorithm>
#include <iterator>

#include <hostdata/Units.h>
#include <hsa/core/cfg.h>
#include <hsa/core/model.h>
#include <hsa/core/reset.h>
#include <hsa/port/crt.h>
#include <velmora/export/ExportContext.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageOut.h>
#include <zephrin/ScriptParser.h>
#include <zephrin/SetFilePath.h>

namespace {

using Corvane::IFC::CMapping;
using Corvane::IFC::CMessageOut;
using Corvane::IFC::CSetFilePath;
using Corvane::PlxPlatform::OutputMessagePriority;

constexpr OutputMessagePriority kError = OutputMessagePriority::Error;
// Used as the only description when the filter file is missing or names no FILE_DESCRIPTION.
const wchar_t* const kDefaultDescription = L"ViewDefinition [ReferenceView_V1.1]";

// Each value is the index of its word in KEYWORDS, as set by TestKwd, so the enum and the array
// must keep the same order.
enum Keyword : int {
  kFileDescription,
  kExcludeDomain,
  kAllowPropertySet,
  kExcludePropertySet,
  kPreferredClassification,
  kOnlyOneClassification,
  kNoClassification,
  kExcludeTypeFor,
  kSystems,
  kExcludeRepresentation,
  kWantSolidFor,
};
const wchar_t* const KEYWORDS[] = {
    L"FILE_DESCRIPTION",       L"EXCLUDE_DOMAIN",           L"ALLOW_PROPERTY_SET",
    L"EXCLUDE_PROPERTY_SET",   L"PREFERRED_CLASSIFICATION", L"ONLY_ONE_CLASSIFICATION",
    L"NO_CLASSIFICATION",      L"EXCLUDE_TYPE_FOR",         L"SYSTEMS",
    L"EXCLUDE_REPRESENTATION", L"WANT_SOLID_FOR",
};
constexpr int N_KEYWORDS = static_cast<int>(std::size(KEYWORDS));

// Indexes both SWITCHES and g_switches, and kSwitchCount sizes them, so a new switch needs a row
// in SWITCHES and one more -1 in g_switches.
enum Switch : int {
  kApplyGlobalOrigin,
  kByRenderingMaterials,
  kDecomposeCurtainWalls,
  kExcludeReferences,
  kFixAreaUnitsToM2,
  kNoProxies,
  kOnlyDefinedProperties,
  kRelocateOrigin,
  kUseBiArcApproximation,
  kUseFirstFormFeatures,
  kSwitchCount
};
// A configuration variable and the value used when that variable is not set.
struct SwitchDef {
  const wchar_t* variable;
  int defaultValue;
};
const SwitchDef SWITCHES[kSwitchCount] = {
    {L"ORLUND_APPLY_GO", 1},
    {L"IFC_EXP_ByRenderingMaterials", 1},
    {L"IFC_EXP_DecomposeCurtainWalls", 0},
    {L"IFC_EXP_EXCLUDE_REFERENCES", 0},
    {L"IFC_EXP_FixAreaUnitsToM2", 1},
    {L"IFC_EXPORT_NO_PROXIES", 0},
    {L"IFC_EXP_OnlyDefinedProperties", 0},
    {L"IFC_EXP_RELOCATE_ORIGIN", 0},
    {L"IFC_EXP_UseBiArcAppoximation", 1},
    {L"IFC_EXP_UseFirstFormFeatures", 0},
};

// Read on first use and kept until the host session is reset; -1 marks one
// not yet read, so a negative value is read again.
int g_switches[kSwitchCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Returns the cached value or reads the variable. Only values of zero or more are cached, so a
// variable set to -2 is read again on every call while one set to 1 is read once. A value that is
// no number reads as 0 and is cached.
int CachedSwitch(Switch which) {
  if (g_switches[which] != -1) return g_switches[which];
  const int value = CExportOptions::ReadIntVariable(SWITCHES[which].variable, SWITCHES[which].defaultValue);
  if (value >= 0) g_switches[which] = value;
  return value;
}

// Clears the cache whenever the host session is reset, so changed variables take effect after the
// reset.
const hsa::ResetHookRegistration g_forgetSwitches(&CExportOptions::ForgetSwitches);

// Case-insensitive comparison; a null text never matches.
bool ContainsNoCase(const std::vector<WString>& list, const wchar_t* text) {
  if (!text) return false;
  for (const WString& entry : list)
    if (_wcsicmp(entry.c_str(), text) == 0) return true;
  return false;
}

// Skips an optional ';' and then an optional ',' after an argument.
void SkipSeparators(Corvane::IFC::CScriptParser& parser) {
  parser.TestChar(L';');
  parser.TestChar(L',');
}

}  // namespace

// The filter rules are read once, here; later changes to the file need a new instance.
CExportOptions::CExportOptions() { ReadFilterFile(); }

// Marks every switch unread again; this is the hook registered above.
void CExportOptions::ForgetSwitches() { std::fill(std::begin(g_switches), std::end(g_switches), -1); }

CExportOptions::~CExportOptions() = default;

// With no current context or options it returns withoutExport; with options, a null class is
// refused.
bool CExportOptions::CurrentlyAllows(const RoseDomain* cls, bool withoutExport) {
  const CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  return options ? cls && options->IsClassAllowed(cls) : withoutExport;
}

// A set passes when some allow rule matches, or there are none, and no exclude rule matches. The
// rules hold lowered names, so a name like Pset_WallCommon is lowered before matching.
bool CExportOptions::IsPropertySetAllowed(const wchar_t* propertySet, const RoseObject* object) const {
  // Asked per set of every element: without rules the name is not even lowered.
  if (m_allowedPropertySets.empty() && m_excludedPropertySets.empty()) return true;
  CString name(propertySet ? propertySet : L"");
  name.MakeLower();
  if (!m_allowedPropertySets.empty() && !MatchAnyRule(m_allowedPropertySets, name, object)) return false;
  return m_excludedPropertySets.empty() || !MatchAnyRule(m_excludedPropertySets, name, object);
}

bool CExportOptions::IsPreferredClassification(const wchar_t* system) const {
  return ContainsNoCase(m_preferredClassifications, system);
}

bool CExportOptions::IsRepresentationAllowed(const wchar_t* identifier) const {
  return !ContainsNoCase(m_excludedRepresentations, identifier);
}

// True when the class is a subtype of any class listed by WANT_SOLID_FOR; a null class never is.
bool CExportOptions::WantsSolidFor(const RoseDomain* cls) const {
  if (!cls) return false;
  for (const RoseDomain* solid : m_solidClasses)
    if (cls->IsSubtypeOf(solid)) return true;
  return false;
}

// Checks the three relationship classes from the most detailed down. An allowed second-level class
// gives 2, else an allowed first-level class gives 1, else the generic class gives 0. The result
// is -1 when none is allowed.
int CExportOptions::GetSpaceBoundaryLevel() const {
  const char* const classes[] = {"IfcRelSpaceBoundary2ndLevel", "IfcRelSpaceBoundary1stLevel", "IfcRelSpaceBoundary"};
  for (int i = 0; i < 3; ++i)
    if (IsClassAllowed(RoseDomain::Find(classes[i]))) return 2 - i;
  return -1;
}

// A set variable goes through _wtoi, so a value that is set but empty or non-numeric gives 0, not
// the default.
int CExportOptions::ReadIntVariable(const wchar_t* variable, int defaultValue) {
  std::wstring value;
  if (hsaSystem_getCfgVar(value, variable) != HSA_SUCCESS) return defaultValue;
  return _wtoi(value.c_str());
}

// Like ReadIntVariable, but converts with _wtof.
double CExportOptions::ReadDoubleVariable(const wchar_t* variable, double defaultValue) {
  std::wstring value;
  if (hsaSystem_getCfgVar(value, variable) != HSA_SUCCESS) return defaultValue;
  return _wtof(value.c_str());
}

// Each switch getter goes through the shared cache in CachedSwitch.
int CExportOptions::ApplyGlobalOrigin() { return CachedSwitch(kApplyGlobalOrigin); }
int CExportOptions::ByRenderingMaterials() { return CachedSwitch(kByRenderingMaterials); }
int CExportOptions::DecomposeCurtainWalls() { return CachedSwitch(kDecomposeCurtainWalls); }
int CExportOptions::ExcludeReferences() { return CachedSwitch(kExcludeReferences); }
int CExportOptions::FixAreaUnitsToM2() { return CachedSwitch(kFixAreaUnitsToM2); }
int CExportOptions::NoProxies() { return CachedSwitch(kNoProxies); }
int CExportOptions::OnlyDefinedProperties() { return CachedSwitch(kOnlyDefinedProperties); }
int CExportOptions::RelocateOrigin() { return CachedSwitch(kRelocateOrigin); }
int CExportOptions::UseBiArcApproximation() { return CachedSwitch(kUseBiArcApproximation); }
int CExportOptions::UseFirstFormFeatures() { return CachedSwitch(kUseFirstFormFeatures); }

// The variable is given in metres and scaled to the active model's units: with 1000 units per
// metre, a value of 2.5 gives 2500.
double CExportOptions::GetMaxSurveyPointSign() {
  return ReadDoubleVariable(L"IFC_EXP_MaxSurvayPointSign", 1.0) * hostdata::UorsPerMetre(hsaModelRef_getActive());
}

// Looks up the filter file path for the IFC4 scheme. When none is found, no rules are set and only
// the default description applies.
void CExportOptions::ReadFilterFile() {
  CString path;
  if (CSetFilePath::Find(CSetFilePath::Filter, CMapping::SchemeIfc4, true, path)) {
    Parser parser;
    parser.SetFile(path, true);
    ParseFilterFile(parser);
  }
  // At least one description is always kept, so callers can use the list without checking for
  // empty.
  if (m_descriptions.empty()) m_descriptions.emplace_back(kDefaultDescription);
}

// Reads keywords and their arguments until the file is empty or an error stops reading. Rules read
// before an error are kept.
void CExportOptions::ParseFilterFile(Parser& parser) {
  const double version = parser.GetVersion();
  // Files above version 3 are rejected whole; the small margin absorbs floating rounding of the
  // parsed version.
  if (version > 3.0000001) {
    CMessageOut::Show(kError, static_cast<const wchar_t*>(parser.MessageDetails()), 196, version, parser.FileName());
    return;
  }
  int keyword = -1;
  while (!parser.IsEmpty()) {
    // A keyword stays in force for every further argument until the next one.
    const bool named = parser.TestKwd(keyword, KEYWORDS, N_KEYWORDS);
    // Only possible before the first keyword, so the file must start with one.
    if (keyword == -1) {
      CMessageOut::Show(kError, static_cast<const wchar_t*>(parser.MessageDetails()), 165, L"FILE_DESCRIPTION");
      return;
    }
    CString name;
    switch (keyword) {
      case kFileDescription:
        if (ReadName(parser, name)) m_descriptions.emplace_back(name.str());
        break;
      case kExcludeDomain:
        if (RoseDomain* cls = ReadClassName(parser)) {
          // The flags are indexed by the class's table index and grow on demand: excluding a class
          // with index 40 makes the vector at least 41 long.
          if (cls->TableIndex() >= m_excludedClasses.size()) m_excludedClasses.resize(cls->TableIndex() + 1);
          m_excludedClasses[cls->TableIndex()] = true;
        }
        break;
      case kAllowPropertySet:
        // Wildcards and FOR lists in allow rules need version 2 or above; older files give the
        // plain name only.
        ReadPropertySetRule(parser, m_allowedPropertySets, version > 1.99999999);
        break;
      case kExcludePropertySet:
        ReadPropertySetRule(parser, m_excludedPropertySets, true);
        break;
      case kPreferredClassification:
        if (ReadName(parser, name)) m_preferredClassifications.emplace_back(name.str());
        break;
      case kOnlyOneClassification:
      case kNoClassification:
        // Of the two keywords, the later one wins: 1 lets one classification through and 0 lets
        // none through.
        m_classificationLimit = keyword == kOnlyOneClassification ? 1 : 0;
        // These take no argument: one ";" after them is skipped; anything else
        // that is no keyword would never be consumed, so reading stops there.
        if (!parser.TestChar(L';') && !named) {
          CMessageOut::Show(kError, static_cast<const wchar_t*>(parser.MessageDetails()), 165, L";");
          return;
        }
        break;
      case kExcludeTypeFor:
        if (RoseDomain* cls = ReadClassName(parser)) m_typeExcludedClasses.insert(cls);
        break;
      case kSystems:
        ReadSystem(parser);
        break;
      case kExcludeRepresentation:
        if (ReadName(parser, name)) m_excludedRepresentations.emplace_back(name.str());
        break;
      case kWantSolidFor:
        if (RoseDomain* cls = ReadClassName(parser)) m_solidClasses.insert(cls);
        break;
    }
  }
}

// Reads one name plus its trailing separators; on failure nothing after the name position is
// skipped.
bool CExportOptions::ReadName(Parser& parser, CString& name) {
  const bool read = parser.ExtractNameOrError(name);
  if (read) SkipSeparators(parser);
  return read;
}

// Class names are looked up in UTF-8. An unknown name is reported and gives null, so callers just
// drop that argument.
RoseDomain* CExportOptions::FindClass(Parser& parser, const CString& name) {
  RoseDomain* cls = RoseDomain::Find(wcs2ifc_Encode(name, CP_UTF8));
  if (!cls)
    CMessageOut::Show(kError, static_cast<const wchar_t*>(parser.MessageDetails()), 262,
                      static_cast<const wchar_t*>(name));
  return cls;
}

RoseDomain* CExportOptions::ReadClassName(Parser& parser) {
  CString name;
  if (!ReadName(parser, name)) return nullptr;
  return FindClass(parser, name);
}

// Reads '[*][@]name[*] [FOR class, class...]', taking the '*' and FOR parts only when wildcards is
// set. For '*common FOR IfcWall, IfcSlab;' it stores the name 'common', a leading wildcard and
// both classes. Unknown FOR classes are reported and left out; the rule is dropped only when its
// name cannot be read.
void CExportOptions::ReadPropertySetRule(Parser& parser, std::vector<PropertySetRule>& rules, bool wildcards) {
  PropertySetRule rule;
  if (wildcards) rule.leadingWildcard = parser.TestChar(L'*');
  // An '@' before the name is accepted and ignored.
  parser.TestChar(L'@');
  if (!parser.ExtractNameOrError(rule.name)) return;
  rule.name.MakeLower();
  if (wildcards) {
    rule.trailingWildcard = parser.TestChar(L'*');
    if (parser.TestKwd(L"FOR", true)) {
      do {
        CString name;
        if (!parser.ExtractNameOrError(name)) break;
        if (RoseDomain* cls = FindClass(parser, name)) rule.forClasses.insert(cls);
      } while (parser.TestChar(L','));
    }
  }
  SkipSeparators(parser);
  rules.push_back(std::move(rule));
}

// Reads 'name' or 'name:Class'; without a class the rule uses IfcSystem. A class that is unknown
// or not a subtype of IfcGroup is reported, and the rule is dropped after its separators are
// skipped.
void CExportOptions::ReadSystem(Parser& parser) {
  SystemRule rule;
  if (!parser.ExtractNameOrError(rule.name)) return;
  rule.cls = RoseDomain::Find("IfcSystem");
  if (parser.TestChar(L':')) {
    CString name;
    if (!parser.ExtractNameOrError(name)) return;
    RoseDomain* cls = RoseDomain::Find(wcs2ifc_Encode(name, CP_UTF8));
    if (!cls || !cls->IsSubtypeOf(RoseDomain::Find("IfcGroup"))) {
      CMessageOut::Show(kError, static_cast<const wchar_t*>(parser.MessageDetails()), 262,
                        static_cast<const wchar_t*>(name));
      SkipSeparators(parser);
      return;
    }
    rule.cls = cls;
  }
  SkipSeparators(parser);
  m_systems.push_back(std::move(rule));
}

// A rule with FOR classes applies only to objects of one of those classes, so a null object never
// matches it. The name is then matched as a substring, suffix, prefix or whole name by wildcard:
// '*common' matches 'pset_wallcommon', and 'pset_*' matches any name starting with 'pset_'.
bool CExportOptions::MatchRule(const PropertySetRule& rule, const CString& lowerName, const RoseObject* object) {
  if (!rule.forClasses.empty()) {
    bool applies = false;
    for (const RoseDomain* cls : rule.forClasses)
      if (object && rose_isa(object, cls)) {
        applies = true;
        break;
      }
    if (!applies) return false;
  }
  const std::wstring& name = lowerName.str();
  const std::wstring& part = rule.name.str();
  if (rule.leadingWildcard && rule.trailingWildcard) return name.find(part) != std::wstring::npos;
  if (rule.leadingWildcard) return name.size() >= part.size() && name.ends_with(part);
  if (rule.trailingWildcard) return name.starts_with(part);
  return name == part;
}

// An empty list gives false, which is why IsPropertySetAllowed checks for empty lists first.
bool CExportOptions::MatchAnyRule(const std::vector<PropertySetRule>& rules, const CString& lowerName,
                                  const RoseObject* object) {
  for (const PropertySetRule& rule : rules)
    if (MatchRule(rule, lowerName, object)) return true;
  return false;
}
