/*
 * Builds and caches the IFC type objects that exported elements share.
 * CTypeObjectRegistry::FindOrCreate keys each type by its type class, its name and a key the
 * writer appends, and makes a CExportTypeObject the first time a key is seen. The constructor sets
 * the name, adds a number suffix when the registry passes one, warns about an unknown catalog
 * item, assigns a GlobalId from the final name and then lets the writer initialise the object.
 * ExportProperties fills the type's property sets, and GetRelDefinesByType builds the one relation
 * that links the type to its occurrences.
 */
#include <velmora/export/TypeObjects.h>

#include <cstdio>

#include <hsa/datagroups/catalog.h>
#include <hsa/datagroups/instance.h>
#include <hsa/port/text.h>
#include <ifc4/IfcRelDefinesByType.h>
#include <ifc4/IfcTypeObject.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportPropsDG.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Byte limit passed to vnhelper_CutUtf8 when a numbered name is shortened.
constexpr size_t kMaxNameBytes = 255;

// Known only when the lookup reports success and also returns a node. A null type is looked up as
// an empty string, and the node is freed whether or not it was found.
bool IsCatalogItemKnown(const wchar_t* type, const wchar_t* item) {
  XmlDomNodeP node = nullptr;
  const bool known = quillstore_findCatalogItemNode(type ? type : L"", item, &node) == HSA_SUCCESS && node;
  quillstore_freeNode(&node);
  return known;
}

}  // namespace

CExportTypeObject::CExportTypeObject(ifc4::IfcTypeObject* object, CExportAsIfcEntity& writer, const std::wstring& name,
                                     int number)
    : m_object(object) {
  std::string text = wcs2ifc_Encode(name.c_str(), CP_UTF8);
  const CClassMapping* mapping = writer.GetExporter() ? writer.GetExporter()->GetClassMapping() : nullptr;
  // A non-zero number comes from FindOrCreate when other entries share this class and name. For
  // example, name "Door" with number 2 becomes "Door (2)", then is cut to at most 255 UTF-8 bytes.
  // The catalog warning is checked only when there is no number.
  if (number != 0) {
    text += " (" + std::to_string(number) + ")";
    text = vnhelper_CutUtf8(text, kMaxNameBytes, L"Name", pw::FromUtf8(object->RoseObject::Domain()->Name()).c_str());
  } else if (mapping && mapping->CatalogItem() && *mapping->CatalogItem() &&
             !IsCatalogItemKnown(mapping->CatalogType(), mapping->CatalogItem())) {
    // Message 155 names the catalog item and its type, with an empty string when the type is null.
    CMessageOut::Show(OutputMessagePriority::Warning, 155, mapping->CatalogItem(),
                      mapping->CatalogType() ? mapping->CatalogType() : L"");
  }
  // The name is set before the GlobalId is assigned, so the id is derived from the final, possibly
  // suffixed and shortened, name.
  m_object->Name(text);
  if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport()) ids->AssignFromName(m_object, m_object->Name(), nullptr);
  // The writer sees the object only after its name and GlobalId are in place.
  writer.InitTypeObject(*this);
}

CExportTypeObject::~CExportTypeObject() = default;

void CExportTypeObject::ExportProperties(const std::set<std::wstring>* typeKeyPaths,
                                         Corvane::Building::Elements::BuildingEditElemHandle& element) {
  // The exporter is kept as a member after Detach, so GetPropertyExporter can still return it; a
  // second call replaces it.
  m_properties = std::make_unique<CExportPropsDGofElemType>(typeKeyPaths, &element, &element.GetCatalogCollection());
  m_properties->Export(m_object, nullptr);
  m_properties->Detach();
}

const CExportProps* CExportTypeObject::GetPropertyExporter() const { return m_properties.get(); }

// Built once. Later calls return the same relation, so all occurrences share one
// IfcRelDefinesByType. Name and Description are copied only when the type object has them set.
ifc4::IfcRelDefinesByType* CExportTypeObject::GetRelDefinesByType() {
  if (m_relation) return m_relation;
  m_relation = ifc4::IfcRelDefinesByType::Create(m_object->Design());
  if (m_object->isset_Name()) m_relation->Name(m_object->Name());
  if (m_object->isset_Description()) m_relation->Description(m_object->Description());
  m_relation->RelatingType(m_object);
  // The relation's GlobalId is derived from its name, with the type object passed as a further
  // input.
  if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport())
    ids->AssignFromName(m_relation, m_relation->Name(), m_object);
  return m_relation;
}

// Returns null when the mapping has no type class, when no name can be formed, or when the created
// instance is not an IfcTypeObject.
CExportTypeObject* CTypeObjectRegistry::FindOrCreate(CExportAsIfcEntity& writer) {
  CExpKemEntity* exporter = writer.GetExporter();
  CClassMapping* mapping = exporter ? exporter->GetClassMapping() : nullptr;
  RoseDomain* typeClass = mapping ? mapping->TypeClass() : nullptr;
  if (!typeClass) return nullptr;
  std::wstring name = mapping->CatalogItem() ? mapping->CatalogItem() : L"";
  // Without a catalog item the name becomes family:part. For example, family "Door" and part
  // "Single" give "Door:Single". An empty part gives no type.
  if (name.empty()) {
    WString part, family;
    if (!mapping->GetPartNames(part, family) || part.empty()) return nullptr;
    name = family + L":" + part;
  }
  std::wstring writerKey;
  writer.AppendTypeKey(writerKey);
  Key key{typeClass, name, writerKey};
  // An equal class, name and writer key reuses the existing type object.
  if (const auto found = m_types.find(key); found != m_types.end()) return found->second.get();

  // The number stays 0 with an empty writer key. Otherwise it counts the stored entries with the
  // same class and name, found from the lower bound with an empty writer key. For example, two
  // stored entries give 2 and the suffix " (2)"; none stored gives 0 and no suffix.
  int number = 0;
  if (!writerKey.empty()) {
    // The entries of this class and name, the new one included, lie together.
    const auto first = m_types.lower_bound(Key{typeClass, name, std::wstring()});
    for (auto it = first; it != m_types.end() && std::get<0>(it->first) == typeClass && std::get<1>(it->first) == name;
         ++it)
      ++number;
  }
  // Left open: without an instance of its type class the element has no type.
  auto* object = rose_cast<ifc4::IfcTypeObject>(IfcExp_CreateInstance(typeClass));
  if (!object) return nullptr;
  auto typeObject = std::make_unique<CExportTypeObject>(object, writer, name, number);
  // The registry owns each CExportTypeObject, and the returned pointer stays valid while the map
  // holds it.
  return m_types.emplace(std::move(key), std::move(typeObject)).first->second.get();
}
