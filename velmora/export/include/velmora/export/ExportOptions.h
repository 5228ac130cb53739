#pragma once
// The options of one IFC4 export apart from the mapping tables and the script:
// switches from host configuration variables, read once per process, and the
// view-definition filter file, read for each export. The filter file narrows
// the export to a model view: the classes, property sets, classifications,
// representations and distribution systems written, the classes wanting
// solid bodies, and the file description of the header.

#include <set>
#include <vector>

#include <hsa/port/cstring.h>
#include <hsa/port/wstring.h>
#include <stepkit/rose.h>

namespace Corvane::IFC {
class CScriptParser;
}

// One ALLOW_PROPERTY_SET or EXCLUDE_PROPERTY_SET entry.
struct PropertySetRule {
  bool leadingWildcard = false;
  CString name;  // lower case
  bool trailingWildcard = true;
  // When not empty, the rule applies only to objects of these classes or their subtypes.
  std::set<RoseDomain*> forClasses;
};

// One SYSTEMS entry: the data-group property path whose value names an
// element's system, and the class of the group (IfcGroup or a subtype).
struct SystemRule {
  CString name;
  RoseDomain* cls = nullptr;
};

class CExportOptions {
 public:
  // Reads the filter file (made once the export's design is current, so that
  // class names can be looked up).
  CExportOptions();
  ~CExportOptions();
  CExportOptions(const CExportOptions&) = delete;
  CExportOptions& operator=(const CExportOptions&) = delete;

  // False for null; true unless the class itself (not a supertype) is excluded.
  bool IsClassAllowed(const RoseDomain* cls) const {
    if (!cls) return false;
    const size_t index = cls->TableIndex();
    return index >= m_excludedClasses.size() || !m_excludedClasses[index];
  }
  // The current export's filter allows the class; `withoutExport` when no
  // export (or no filter) is current.
  static bool CurrentlyAllows(const RoseDomain* cls, bool withoutExport);
  bool IsPropertySetAllowed(const wchar_t* propertySet, const RoseObject* object) const;
  bool IsPreferredClassification(const wchar_t* system) const;
  // The largest number of classifications per object (-1 in the file, that
  // is no limit, as the largest count).
  unsigned GetClassificationLimit() const { return static_cast<unsigned>(m_classificationLimit); }
  bool IsRepresentationAllowed(const wchar_t* identifier) const;
  bool WantsSolidFor(const RoseDomain* cls) const;
  // 2, 1 or 0 for the most detailed space-boundary class allowed; -1 for none.
  int GetSpaceBoundaryLevel() const;

  // The FILE_DESCRIPTION texts; "ViewDefinition [ReferenceView_V1.1]" when the file gives none.
  const std::vector<WString>& Descriptions() const { return m_descriptions; }
  const std::vector<SystemRule>& Systems() const { return m_systems; }

  // Switches, each read on its first call and kept until the host session is
  // reset (a negative value is returned but read again next time).
  static int ApplyGlobalOrigin();      // ORLUND_APPLY_GO, 1
  static int ByRenderingMaterials();   // IFC_EXP_ByRenderingMaterials, 1
  static int DecomposeCurtainWalls();  // IFC_EXP_DecomposeCurtainWalls, 0
  static int ExcludeReferences();      // IFC_EXP_EXCLUDE_REFERENCES, 0
  static int FixAreaUnitsToM2();       // IFC_EXP_FixAreaUnitsToM2, 1
  static int NoProxies();              // IFC_EXPORT_NO_PROXIES, 0
  static int OnlyDefinedProperties();  // IFC_EXP_OnlyDefinedProperties, 0
  static int RelocateOrigin();         // IFC_EXP_RELOCATE_ORIGIN, 0
  static int UseBiArcApproximation();  // IFC_EXP_UseBiArcAppoximation, 1
  static int UseFirstFormFeatures();   // IFC_EXP_UseFirstFormFeatures, 0
  // IFC_EXP_MaxSurvayPointSign (1.0) in host units: times the active model's
  // units per metre (1,000,000 when the host cannot give them). Read at each call.
  static double GetMaxSurveyPointSign();
  // Forgets the switches read so far; the host calls it when its session is reset.
  static void ForgetSwitches();
  // One variable, not cached: its leading decimal digits, or the default when undefined.
  static int ReadIntVariable(const wchar_t* variable, int defaultValue);
  static double ReadDoubleVariable(const wchar_t* variable, double defaultValue);

 private:
  using Parser = Corvane::IFC::CScriptParser;
  void ReadFilterFile();
  void ParseFilterFile(Parser& parser);
  bool ReadName(Parser& parser, CString& name);
  RoseDomain* ReadClassName(Parser& parser);
  RoseDomain* FindClass(Parser& parser, const CString& name);
  void ReadPropertySetRule(Parser& parser, std::vector<PropertySetRule>& rules, bool wildcards);
  void ReadSystem(Parser& parser);
  static bool MatchRule(const PropertySetRule& rule, const CString& lowerName, const RoseObject* object);
  static bool MatchAnyRule(const std::vector<PropertySetRule>& rules, const CString& lowerName,
                           const RoseObject* object);

  std::vector<WString> m_descriptions;
  // Asked for every item the export writes: one bit per class by its table position, read
  // without hashing (a hash set's division per question showed in the processor time).
  std::vector<bool> m_excludedClasses;
  std::set<RoseDomain*> m_typeExcludedClasses;
  std::set<RoseDomain*> m_solidClasses;
  std::vector<PropertySetRule> m_allowedPropertySets;
  std::vector<PropertySetRule> m_excludedPropertySets;
  std::vector<WString> m_preferredClassifications;
  int m_classificationLimit = -1;
  std::vector<SystemRule> m_systems;
  std::vector<WString> m_excludedRepresentations;
};
