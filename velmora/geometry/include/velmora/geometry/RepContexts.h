#pragma once
// The representation contexts of one IFC4 export: the project's one 3D context
// "Model" (the export's world coordinate system and true north, with the
// georeferencing of the host model) and one sub-context per representation
// identifier, shared by every representation of that identifier.

#include <map>
#include <string>
#include <string_view>

#include <ifc4/IfcGeometricProjectionEnum.h>
#include <ifc4/fwd.h>

class CRepContexts {
 public:
  CRepContexts();
  ~CRepContexts();  // the map only; the instances belong to the design
  CRepContexts(const CRepContexts&) = delete;
  CRepContexts& operator=(const CRepContexts&) = delete;

  // ContextOfItems = the sub-context of the representation's identifier;
  // nothing when the identifier is unset.
  void SetContextOfItems(ifc4::IfcShapeRepresentation* representation);
  // The sub-context of an identifier (UTF-8), made on first request; "Reference"
  // is served by "Body". Null before the project exists.
  ifc4::IfcGeometricRepresentationSubContext* SubContext(std::string_view identifier);
  // The "Model" context, made (and georeferenced) on first request once the
  // project exists; null before.
  ifc4::IfcGeometricRepresentationContext* ModelContext();
  // The projected CRS and map conversion of the active model's geographic
  // coordinate system; message 203 without one.
  void Georeference();

  static ifc4::IfcGeometricProjectionEnum TargetView(std::string_view identifier);

 private:
  ifc4::IfcGeometricRepresentationContext* m_modelContext = nullptr;
  std::map<std::string, ifc4::IfcGeometricRepresentationSubContext*, std::less<>> m_subContexts;
};
