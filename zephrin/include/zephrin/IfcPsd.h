#pragma once
// Property-set definition files ("<pset>.xml"): the IFC classes a property set
// applies to and how each of its properties is written, read once per scheme
// from the folders of IFCDIR_PSD (IFC2x3) or IFCDIR_PSD4 (IFC4) and kept in a
// process-wide cache.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <hsa/port/cstring.h>
#include <hsa/port/textmap.h>
#include <zephrin/Mapping.h>
#include <zephrin/PropDef.h>

namespace Corvane::IFC {

class CIfcPsd {
 public:
  struct IFCClass {
    CString name;
    // Free for the caller: an engine stores the schema domain it resolved the name to.
    void* domain = nullptr;
  };
  // Applicable classes in file order, duplicates kept.
  struct IFCClasses {
    std::vector<IFCClass> entries;
    // Scheme whose folders held the file read: 0 IFC2x3, 1 IFC4, -1 none read.
    int readScheme = -1;

    int GetCount() const { return static_cast<int>(entries.size()); }
  };

  // Exact, case-sensitive names; looked up without copying the key.
  template <class T>
  using NameMap = pw::WTextMap<T>;

  struct PropertySetDef {
    IFCClasses classes;
    NameMap<PsdPropertyDef> properties;

    int ReadScheme() const { return classes.readScheme; }
  };

  CIfcPsd();
  CIfcPsd(const CIfcPsd& other);
  CIfcPsd& operator=(const CIfcPsd& other);
  ~CIfcPsd();

  // The process-wide cache, made empty on first call and dropped when the
  // host session is reset.
  static CIfcPsd* GetCache();
  // Drops the cache: every file is read again when next asked for.
  static void FreeCache();

  // The file of a set is searched and read at most once per scheme; a set
  // without file has no classes and no properties.
  IFCClasses& GetApplicableClasses(CMapping::Scheme scheme, const wchar_t* psetName);
  // A property the file does not define gets an empty entry (no property
  // type, no data type), made once; a standard set ("pset_", "cobie_") takes
  // it from the other scheme's file when that defines it.
  const PsdPropertyDef& GetPropertyDefinition(CMapping::Scheme scheme, const wchar_t* psetName,
                                              const wchar_t* propName);

 private:
  PropertySetDef& GetPset(CMapping::Scheme scheme, const wchar_t* psetName);
  static void ReadPSD(CMapping::Scheme scheme, const wchar_t* psetName, PropertySetDef& entry);

  // Index 0 IFC2x3, 1 IFC4 (import uses IFC4's).
  NameMap<PropertySetDef> m_sets[2];

  static std::unique_ptr<CIfcPsd> m_spCache;
};

}  // namespace Corvane::IFC
