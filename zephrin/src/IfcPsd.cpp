/*
 * Reads and caches property set definition XML files, so that a set's applicable classes and each
 * property's IFC property type, value types and units can be looked up by set and property name.
 * The cache keeps two maps of sets, one per scheme slot. GetPset reads a set's file the first time
 * its name is asked for, from the scheme's own PSD folder or else the other one, and PsdReader
 * fills that set's entry. A property missing from a standard set is copied from the other slot's
 * definition of the same set. The one cache lives behind a static pointer and is freed by the
 * session reset hook, then rebuilt on the next use.
 */
#include <zephrin/IfcPsd.h>

#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>
#include <zephrin/SetFilePath.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <hsa/core/reset.h>
#include <hsa/port/ctype.h>
#include <hsa/port/text.h>
#include <hsa/port/textutil.h>
#include <hsa/xml/xml.h>

namespace Corvane::IFC {

namespace {

// Every scheme maps to slot 0 or 1: values below 0 go to 0, values above 1 go to 1.
int MapIndex(CMapping::Scheme scheme) { return std::clamp(static_cast<int>(scheme), 0, 1); }
int OtherIndex(int index) { return index == 0 ? 1 : 0; }
const wchar_t* FolderVariable(int index) { return index == 0 ? L"IFCDIR_PSD" : L"IFCDIR_PSD4"; }

// The standard sets, whose definitions are expected to exist.
bool IsStandardSet(const wchar_t* name) {
  return pw::StartsWithNoCase(name, L"pset_") || pw::StartsWithNoCase(name, L"cobie_");
}

// Element texts without the white space that surrounds them in indented files.
std::wstring TrimmedText(const pw::XmlNode& node) {
  std::wstring text = node.Text();
  const auto notSpace = [](wchar_t c) { return !pw::IsSpace(c); };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
  text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
  return text;
}

std::wstring ClassNameText(const pw::XmlNode& node) {
  std::wstring text = TrimmedText(node);
  // Only the part after the last slash is kept, so "IfcWall/SOLIDWALL" gives "SOLIDWALL"; a name
  // with no slash is kept whole.
  const std::size_t slash = text.rfind(L'/');
  return slash == std::wstring::npos ? text : text.substr(slash + 1);
}

// Reading one file; a failure ends it with its text and keeps what was read.
class PsdReader {
 public:
  explicit PsdReader(CIfcPsd::PropertySetDef& entry) : m_entry(entry) {}

  bool Read(const wchar_t* path) {
    pw::XmlDocument doc;
    if (!doc.Load(path)) {
      m_error = doc.ParseError();
      return false;
    }
    // Class names are read only from direct ClassName children of ApplicableClasses elements.
    const std::vector<pw::XmlNode> containers = doc.GetElementsByTagName(L"ApplicableClasses");
    for (const pw::XmlNode& container : containers)
      for (const pw::XmlNode& name : container.Children(L"ClassName")) AddClass(name);
    if (containers.empty()) {
      // Loosely written files: class names and definitions wherever they stand.
      for (const pw::XmlNode& node : doc.GetElementsByTagName(L"*")) {
        const std::wstring tag = node.Name();
        if (tag == L"ClassName")
          AddClass(node);
        else if (tag == L"PropertyDef" &&
                 !ReadProperty(node.LastChildByName(L"Name"), node.LastChildByName(L"PropertyType")))
          return false;
      }
    }
    for (const pw::XmlNode& node : doc.GetElementsByTagName(L"PropertyDef"))
      if (!ReadProperty(node.ChildByName(L"Name"), node.ChildByName(L"PropertyType"))) return false;
    return true;
  }

  const std::wstring& Error() const { return m_error; }

 private:
  void AddClass(const pw::XmlNode& node) { m_entry.classes.entries.push_back({CString(ClassNameText(node))}); }

  bool ReadProperty(const pw::XmlNode& name, const pw::XmlNode& type) {
    // A PropertyDef lacking a Name or a PropertyType is skipped without an error.
    if (!name || !type) return true;
    PsdPropertyDef def;
    if (!ReadPropertyType(type, def)) return false;
    // When one file defines a name twice, the first definition wins.
    m_entry.properties.try_emplace(TrimmedText(name), std::move(def));
    return true;
  }

  bool ReadPropertyType(const pw::XmlNode& type, PsdPropertyDef& def) {
    // Single, bounded, reference, enumerated and list values fill only the defined-value column; a
    // table value also fills the defining-value column.
    const int defined = CPropDef::DefinedValue;
    if (pw::XmlNode v = type.ChildByName(L"TypePropertySingleValue")) {
      def.propertyType = L"IfcPropertySingleValue";
      return ReadValueTypes(v, def, defined);
    }
    if (pw::XmlNode v = type.ChildByName(L"TypePropertyBoundedValue")) {
      def.propertyType = L"IfcPropertyBoundedValue";
      return ReadValueTypes(v, def, defined);
    }
    if (pw::XmlNode v = type.ChildByName(L"TypePropertyReferenceValue")) {
      def.propertyType = L"IfcPropertyReferenceValue";
      return RequiredAttribute(v, L"reftype", def.dataType[defined]);
    }
    if (type.ChildByName(L"TypePropertyEnumeratedValue")) {
      // The enumeration's values are not needed to choose how a value is written.
      def.propertyType = L"IfcPropertyEnumeratedValue";
      def.dataType[defined] = L"IfcPropertyEnumeratedValue";
      return true;
    }
    if (pw::XmlNode v = type.ChildByName(L"TypePropertyTableValue")) {
      def.propertyType = L"IfcPropertyTableValue";
      const pw::XmlNode defining = v.ChildByName(L"DefiningValue");
      if (!defining) return Fail(L"DefiningValue not found in " + v.OuterXml());
      const pw::XmlNode definedValue = v.ChildByName(L"DefinedValue");
      if (!definedValue) return Fail(L"DefinedValue not found in " + v.OuterXml());
      return ReadValueTypes(defining, def, CPropDef::DefiningValue) && ReadValueTypes(definedValue, def, defined);
    }
    if (pw::XmlNode v = type.ChildByName(L"TypePropertyListValue")) {
      def.propertyType = L"IfcPropertyListValue";
      const pw::XmlNode list = v.ChildByName(L"ListValue");
      if (!list) return Fail(L"ListValue not found in " + v.OuterXml());
      return ReadValueTypes(list, def, defined);
    }
    return Fail(L"Unknown node type: " + type.OuterXml());
  }

  // DataType is required, its type attribute is not (IfcLabel then); UnitType
  // is optional, but its type attribute is required.
  bool ReadValueTypes(const pw::XmlNode& value, PsdPropertyDef& def, int column) {
    const pw::XmlNode data = value.ChildByName(L"DataType");
    if (!data) return Fail(L"DataType not found in " + value.OuterXml());
    const std::optional<std::wstring> dataType = data.Attribute(L"type");
    def.dataType[column] = dataType ? CString(*dataType) : CString(L"IfcLabel");
    if (const pw::XmlNode unit = value.ChildByName(L"UnitType"))
      return RequiredAttribute(unit, L"type", def.unitType[column]);
    return true;
  }

  bool RequiredAttribute(const pw::XmlNode& node, const wchar_t* name, CString& out) {
    const std::optional<std::wstring> value = node.Attribute(name);
    if (!value) return Fail(std::wstring(L"Attribute ") + name + L" not found in " + node.OuterXml());
    out = *value;
    return true;
  }

  bool Fail(std::wstring text) {
    m_error = std::move(text);
    return false;
  }

  CIfcPsd::PropertySetDef& m_entry;
  std::wstring m_error;
};

bool FindInFolders(const wchar_t* variable, const CString& fileName, CString& path) {
  CStringList folders;
  CSetFilePath::GetSearchPaths(folders, nullptr, variable);
  return CSetFilePath::Find(fileName, folders, CMapping::SchemeNone, false, path);
}

}  // namespace

std::unique_ptr<CIfcPsd> CIfcPsd::m_spCache;

namespace {
// The definitions come from the session's settings folders.
const hsa::ResetHookRegistration g_freeCache(&CIfcPsd::FreeCache);
}  // namespace

CIfcPsd::CIfcPsd() = default;
CIfcPsd::CIfcPsd(const CIfcPsd& other) = default;
CIfcPsd& CIfcPsd::operator=(const CIfcPsd& other) = default;
CIfcPsd::~CIfcPsd() = default;

CIfcPsd* CIfcPsd::GetCache() {
  // Created on first use; after FreeCache the next call starts an empty cache, and sets are read
  // again as they are asked for.
  if (!m_spCache) m_spCache = std::make_unique<CIfcPsd>();
  return m_spCache.get();
}

void CIfcPsd::FreeCache() { m_spCache.reset(); }

CIfcPsd::IFCClasses& CIfcPsd::GetApplicableClasses(CMapping::Scheme scheme, const wchar_t* psetName) {
  return GetPset(scheme, psetName).classes;
}

const PsdPropertyDef& CIfcPsd::GetPropertyDefinition(CMapping::Scheme scheme, const wchar_t* psetName,
                                                     const wchar_t* propName) {
  const wchar_t* name = propName ? propName : L"";
  PropertySetDef& set = GetPset(scheme, psetName);
  // Found: no key is made (the common case, once per property and element).
  if (const auto known = set.properties.find(std::wstring_view(name)); known != set.properties.end())
    return known->second;
  // The entry is made before it is resolved, so a name that cannot be resolved is reported once
  // and later lookups return the stored empty entry.
  PsdPropertyDef& def = set.properties.try_emplace(name).first->second;
  // Non-standard sets are not expected to be complete, so an unknown property there just gets an
  // empty definition.
  if (!psetName || !IsStandardSet(psetName)) return def;
  const int other = OtherIndex(MapIndex(scheme));
  // This may read the set's file for the other slot, which searches both folders again in that
  // slot's order.
  const PropertySetDef& otherSet = GetPset(static_cast<CMapping::Scheme>(other), psetName);
  // Entries made for lookups the other file could not answer define nothing.
  const auto found = otherSet.properties.find(std::wstring_view(name));
  if (found != otherSet.properties.end() && !found->second.propertyType.IsEmpty()) {
    def = found->second;
    // Marks the definition as borrowed from the other slot, not read from this slot's file.
    def.definedByPsd = false;
  } else {
    CMessageOut::Show(OutputMessagePriority::Error, MSG_PROPERTY_DEFINITION_NOT_FOUND, psetName, name);
  }
  return def;
}

CIfcPsd::PropertySetDef& CIfcPsd::GetPset(CMapping::Scheme scheme, const wchar_t* psetName) {
  const int index = MapIndex(scheme);
  const wchar_t* name = psetName ? psetName : L"";
  if (const auto known = m_sets[index].find(std::wstring_view(name)); known != m_sets[index].end())
    return known->second;
  // The entry exists before the file is read, so a missing or unreadable file is searched for and
  // reported only once per set and slot.
  const auto it = m_sets[index].try_emplace(name).first;
  ReadPSD(static_cast<CMapping::Scheme>(index), it->first.c_str(), it->second);
  return it->second;
}

void CIfcPsd::ReadPSD(CMapping::Scheme scheme, const wchar_t* psetName, PropertySetDef& entry) {
  const CString fileName = CString(psetName) + L".xml";
  const int own = MapIndex(scheme);
  int from = own;
  CString path;
  // The own slot's folder wins; the other slot's folder is only a fallback, e.g. a set present
  // only in the IFCDIR_PSD4 folders still answers lookups for slot 0.
  if (!FindInFolders(FolderVariable(own), fileName, path)) {
    from = OtherIndex(own);
    if (!FindInFolders(FolderVariable(from), fileName, path)) {
      if (IsStandardSet(psetName)) CMessageOut::Show(OutputMessagePriority::Error, MSG_PSET_NOT_FOUND, psetName);
      return;
    }
  }
  CMessageOut::Show(OutputMessagePriority::Info, path.GetString(), MSG_LOAD_SETTING_FILE, path);
  // Records which slot's folder supplied the file, so users of the classes can tell a borrowed
  // file.
  entry.classes.readScheme = from;
  PsdReader reader(entry);
  bool read = false;
  std::wstring error;
  try {
    read = reader.Read(path);
    if (!read) error = reader.Error();
  } catch (const std::exception& e) {
    // Nothing the XML layer throws may leave the library.
    error = pw::FromUtf8OrLatin1(e.what());
  }
  // When the reader left no text, null is passed as the message details.
  if (!read)
    CMessageOut::Show(OutputMessagePriority::Error, error.empty() ? nullptr : error.c_str(), MSG_READ_FAILED, path);
  // Runs even after a failed read, over the properties read before the failure; all of them are
  // marked borrowed when the file came from the other slot's folder.
  for (auto& [name, def] : entry.properties) def.definedByPsd = from == own;
}

}  // namespace Corvane::IFC
