#pragma once
// The type objects of one export: elements of one type class, type name and
// writer key share one IFC type object and one IfcRelDefinesByType. The
// registry makes each once, names and identifies it.

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include <ifc4/fwd.h>
#include <stepkit/rose.h>

class CExportAsIfcEntity;

class CExportTypeObject {
 public:
  // Made by the registry only; `object` is the design's instance of the type
  // class. Names it ("<name> (<number>)" unless number is 0), identifies it
  // and lets the writer fill it.
  CExportTypeObject(ifc4::IfcTypeObject* object, CExportAsIfcEntity& writer, const std::wstring& name, int number);
  CExportTypeObject(const CExportTypeObject&) = delete;
  CExportTypeObject& operator=(const CExportTypeObject&) = delete;

  ifc4::IfcTypeObject* GetObject() const { return m_object; }
  // Made on the first call; each element of the type joins its RelatedObjects.
  ifc4::IfcRelDefinesByType* GetRelDefinesByType();

 private:
  ifc4::IfcTypeObject* m_object;
  ifc4::IfcRelDefinesByType* m_relation = nullptr;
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
