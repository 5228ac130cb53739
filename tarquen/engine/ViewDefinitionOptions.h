// The view-definition (exchange filter) options of a model: which classes are
// written, which property sets an object may carry, which classes get no type
// object, how classifications go out, which data-group paths name systems and
// what the file header announces. Read from the filter file on the first
// question that needs it. The options made last are the current ones until
// they are freed.
#pragma once

#include <set>
#include <string>
#include <vector>

class RoseDomain;
struct VNTarquenModel;
namespace Corvane::IFC {
class CScriptParser;
}

class ViewDefinitionOptions {
 public:
  // A property-set name pattern (lower case) with its wildcards and the
  // classes it is limited to (none: every class).
  struct PropertySetRule {
    bool leadingWildcard = false;
    std::wstring pattern;
    bool trailingWildcard = false;
    std::vector<const RoseDomain*> classes;
    bool Matches(const std::wstring& lowerName, const RoseDomain* objectClass) const;
  };
  enum ClassificationMode : int { CLASSIFICATION_NOT_SET = -1, CLASSIFICATION_NONE = 0, CLASSIFICATION_ONLY_ONE = 1 };

  explicit ViewDefinitionOptions(VNTarquenModel* owner);
  ~ViewDefinitionOptions();
  ViewDefinitionOptions(const ViewDefinitionOptions&) = delete;
  ViewDefinitionOptions& operator=(const ViewDefinitionOptions&) = delete;

  static ViewDefinitionOptions* GetCurrent();

  // Reads the filter file once: nothing when the description is set already.
  void Load();
  void ParseScript(Corvane::IFC::CScriptParser& parser);

  // These load first. Classes are compared exactly (a subclass is not excluded).
  bool IsEntityTypeAllowed(const RoseDomain* type);
  bool IsPropertySetAllowed(const wchar_t* setName, const RoseDomain* objectClass);
  bool IsTypeObjectAllowed(const RoseDomain* type);
  // Appends the description to the FILE_DESCRIPTION of the owner's data set.
  void AddHeaderDescription();

  // These do not load.
  bool IsPreferredClassification(const wchar_t* name) const;
  int GetClassificationMode() const { return m_classificationMode; }
  const std::wstring& Description() const { return m_description; }
  // Data-group paths whose values name the system of an element (compared exactly).
  const std::set<std::wstring>& SystemPaths() const { return m_systemPaths; }

 private:
  void ReadEntry(Corvane::IFC::CScriptParser& parser, int keyword, double version);
  const RoseDomain* ReadClass(Corvane::IFC::CScriptParser& parser);
  bool ReadRule(Corvane::IFC::CScriptParser& parser, bool fullForm, PropertySetRule& rule);

  VNTarquenModel* m_owner;
  std::wstring m_description;
  // Sorted, without repeats: every exported element asks both, a lookup in one small block.
  std::vector<const RoseDomain*> m_excludedClasses;
  std::vector<const RoseDomain*> m_classesWithoutTypes;
  std::vector<PropertySetRule> m_allowedSets;
  std::vector<PropertySetRule> m_excludedSets;
  std::vector<std::wstring> m_preferredClassifications;
  int m_classificationMode = CLASSIFICATION_NOT_SET;
  std::set<std::wstring> m_systemPaths;
};
