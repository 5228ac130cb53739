#pragma once
// Class and property mapping of host elements to IFC, per scheme.

#include <functional>

#include <zephrin/MappingLevel.h>

namespace Corvane::IFC {

class CMappedPropertySource;
class IUserMessage;

class CMapping {
 public:
  // The scheme a mapping table, setting file or definition belongs to.
  enum Scheme : int {
    SchemeNone = -1,  // no scheme: only plain setting-file names are tried
    SchemeIfc2x3 = 0,
    SchemeIfc4 = 1,
    SchemeImport = 2,
  };

  // Reports every location, entry, set and mapping of a scheme (TraverseClassMapping).
  class TraverseClassMappingCB {
   public:
    virtual void OnLocation(unsigned char index) = 0;
    virtual void OnType(const wchar_t* type) = 0;
    // item is null for the TYPE's own class text; also called for an empty text.
    virtual void OnClass(const wchar_t* item, const wchar_t* classText) = 0;
    virtual void OnPropertySet(const wchar_t* storedSetName) = 0;
    virtual void OnProperty(const wchar_t* property, const wchar_t* expression, bool evaluate) = 0;

   protected:
    ~TraverseClassMappingCB() = default;
  };
  // Kept for outside callers; never called.
  class TraversePartFamilyMappingCB {
   protected:
    ~TraversePartFamilyMappingCB() = default;
  };

  CMapping() = default;
  CMapping& operator=(const CMapping&) { return *this; }
  CMapping& operator=(CMapping&&) { return *this; }

  // The class text of a DataGroup TYPE and ITEM, or null when not mapped
  // (also for "Ifc_Lock_NotMapped"). Outputs may be null; level 0 when not mapped.
  static const wchar_t* GetIfcClassAndType(Scheme scheme, const wchar_t* type, const wchar_t* item,
                                           CMappingLevel* level, bool* changed);
  // Splits "Ifc<Class>[.Ifc<Type>][.<Predefined>][:...]" into buffers of 512; any may be null.
  static void ParseClassAndType(const wchar_t* text, wchar_t* cls, wchar_t* type, wchar_t* predefined);
  // The class of a part family and part from the part-mapping file; ifcClass holds 256.
  static bool GetIfcClassByPartFam(Scheme scheme, const wchar_t* family, const wchar_t* part, wchar_t* ifcClass);
  static void TraverseClassMapping(Scheme scheme, TraverseClassMappingCB* cb);
  // Each mapping with a value (locks left out) of every TYPE and ITEM of the scheme, when its
  // tables are built already; false, reading nothing, when they are not.
  static bool ForEachBuiltMapping(Scheme scheme, const std::function<void(const CMappedPropertySource&)>& visit);
  static void TraversePartFamilyMapping(TraversePartFamilyMappingCB* cb);
  // Drops the tables of every scheme; the next query reads them again.
  static void Refresh();

  // Editing of the overrides tables. Masks: bit i for the i-th location in
  // search order (GetUsedLocations: the i-th search folder). A null reporter
  // uses the message service.
  static unsigned int StartEdit(Scheme scheme, IUserMessage* message = nullptr);
  static bool SetIfcClassAndType(Scheme scheme, const wchar_t* type, const wchar_t* item, const wchar_t* classAndType,
                                 IUserMessage* message = nullptr);
  static bool SetPropertyMapping(Scheme scheme, const wchar_t* type, const wchar_t* item, const wchar_t* propertySet,
                                 const wchar_t* property, const wchar_t* value, IUserMessage* message = nullptr);
  static unsigned int GetDirtyLocations(Scheme scheme, IUserMessage* message = nullptr);
  static unsigned int GetUsedLocations(Scheme scheme, IUserMessage* message = nullptr);
  // Folds every earlier location into the one of that index and writes it;
  // emptyEarlier then empties the earlier ones, only after that write succeeded.
  static bool SaveEdit(Scheme scheme, short locationIndex, bool emptyEarlier, IUserMessage* message = nullptr);
  static void FinishEdit(Scheme scheme, IUserMessage* message = nullptr);
};

}  // namespace Corvane::IFC
