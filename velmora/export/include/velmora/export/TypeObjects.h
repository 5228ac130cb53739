#pragma once
// The type objects of one export: elements of one type class, type name and
// writer key share one IFC type object and one IfcRelDefinesByType. The
// registry makes each once, names and identifies it.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include <ifc4/fwd.h>
#include <stepkit/rose.h>

class CExportAsIfcEntity;
class CExportProps;
class CExportPropsDGofElemType;

namespace Corvane::Building::Elements {
class BuildingEditElemHandle;
}

class CExportTypeObject {
 public:
  // Made by the registry only; `object` is the design's instance of the type
  // class. Names it ("<name> (<number>)" unless number is 0), identifies it
  // and lets the writer fill it.
  CExportTypeObject(ifc4::IfcTypeObject* object, CExportAsIfcEntity& writer, const std::wstring& name, int number);
  ~CExportTypeObject();
  CExportTypeObject(const CExportTypeObject&) = delete;
  CExportTypeObject& operator=(const CExportTypeObject&) = delete;

  ifc4::IfcTypeObject* GetObject() const { return m_object; }
  // Made on the first call; each element of the type joins its RelatedObjects.
  ifc4::IfcRelDefinesByType* GetRelDefinesByType();

  // Writes the type's properties from the data groups of the element that
  // made it: the element's values of the key paths (null: none), the
  // catalog's defaults of all others. The exporter is kept, detached from
  // the element, so that the occurrences leave out what the type carries.
  void ExportProperties(const std::set<std::wstring>* typeKeyPaths,
                        Corvane::Building::Elements::BuildingEditElemHandle& element);
  // Null until ExportProperties.
  const CExportProps* GetPropertyExporter() const;

 private:
  ifc4::IfcTypeObject* m_object;
  ifc4::IfcRelDefinesByType* m_relation = nullptr;
  std::unique_ptr<CExportPropsDGofElemType> m_properties;
};

class CTypeObjectRegistry {
 public:
  CTypeObjectRegistry() = default;
  CTypeObjectRegistry(const CTypeObjectRegistry&) = delete;
  CTypeObjectRegistry& operator=(const CTypeObjectRegistry&) = delete;

  // The type object of the writer's element, made on first use; null without
  // type class, without catalog item and part name, or when the type class
  // cannot be instantiated.
  CExportTypeObject* FindOrCreate(CExportAsIfcEntity& writer);
  size_t Count() const { return m_types.size(); }

 private:
  // Type class (by identity), type name, writer key: equal class and name are
  // adjacent.
  using Key = std::tuple<const RoseDomain*, std::wstring, std::wstring>;
  std::map<Key, std::unique_ptr<CExportTypeObject>> m_types;
};
