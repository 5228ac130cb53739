/*
 * Writes one exported host entity as an IFC instance. CreateWriter picks a writer subclass from
 * the mapped IFC class, and the writer and its CExpKemEntity point at each other through
 * SetWriter. Export runs a fixed sequence: placement, representation collection with class checks,
 * instance creation and attributes, then the type object, containment and placement,
 * representations, grid axes, properties, composition, and finally per-element relationships.
 * Written packages the instance, together with callbacks into the exporter, for the collectors
 * that run later.
 */
#include <velmora/export/ExportAsIfcEntity.h>

#include <new>

#include <ifc4/IfcDoor.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcGrid.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcObject.h>
#include <ifc4/IfcOpeningElement.h>
#include <ifc4/IfcProduct.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcRelDefinesByType.h>
#include <ifc4/IfcSite.h>
#include <ifc4/IfcSpace.h>
#include <ifc4/IfcStairFlight.h>
#include <ifc4/IfcTypeObject.h>
#include <ifc4/IfcWindow.h>
#include <hsa/datagroups/instance.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportAsIfcFillElement.h>
#include <velmora/export/ExportAsIfcOpening.h>
#include <velmora/export/ExportAsIfcSite.h>
#include <velmora/export/ExportAsIfcSpace.h>
#include <velmora/export/ExportAsIfcStairFlight.h>
#include <velmora/export/ExportAsShapeAspect.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportProps.h>
#include <velmora/export/Grids.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/export/RelationshipCollector.h>
#include <velmora/export/SpatialStructure.h>
#include <velmora/export/TypeObjects.h>
#include <velmora/export/WrittenObject.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/geometry/Representations.h>
#include <velmora/script/EntityAttrAccess.h>
#include <zephrin/MessageOut.h>

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

CExportAsIfcEntity::CExportAsIfcEntity(CExpKemEntity* exporter) : m_exporter(exporter) {
  // Registering with the exporter lets it reach its writer later.
  if (m_exporter) m_exporter->SetWriter(this);
}

CExportAsIfcEntity* CExportAsIfcEntity::CreateWriter(CExpKemEntity* exporter) {
  const CClassMapping* mapping = exporter ? exporter->GetClassMapping() : nullptr;
  if (!exporter) return nullptr;
  // Shape aspects get their own writer before the class is examined, even when there is no
  // mapping.
  if (exporter->IsShapeAspect()) return new (std::nothrow) CExportAsShapeAspect(exporter);
  if (!mapping || !mapping->IfcClass()) return nullptr;
  // The writers of particular classes join here.
  const RoseDomain* cls = mapping->IfcClass();
  // The first matching test wins, so a class that is a subtype of two listed classes gets the
  // earlier writer, and a class matching none gets the plain writer; nothrow allocation yields
  // null if allocation fails.
  if (cls->IsSubtypeOf(ifc4::IfcSite::Domain())) return new (std::nothrow) CExportAsIfcSite(exporter);
  if (cls->IsSubtypeOf(ifc4::IfcSpace::Domain())) return new (std::nothrow) CExportAsIfcSpace(exporter);
  if (cls->IsSubtypeOf(ifc4::IfcDoor::Domain())) return new (std::nothrow) CExportAsIfcDoor(exporter);
  if (cls->IsSubtypeOf(ifc4::IfcWindow::Domain())) return new (std::nothrow) CExportAsIfcWindow(exporter);
  if (cls->IsSubtypeOf(ifc4::IfcStairFlight::Domain())) return new (std::nothrow) CExportAsIfcStairFlight(exporter);
  if (cls->IsSubtypeOf(ifc4::IfcOpeningElement::Domain())) return new (std::nothrow) CExportAsIfcOpening(exporter);
  return new (std::nothrow) CExportAsIfcEntity(exporter);
}

int CExportAsIfcEntity::Export() {
  CClassMapping* mapping = m_exporter ? m_exporter->GetClassMapping() : nullptr;
  RoseDomain* cls = mapping ? mapping->IfcClass() : nullptr;
  if (!cls) return 0;
  // Placement comes first because subclasses adjust it here (fill elements shift the origin, doors
  // read their operation), and all of that happens before the type object is looked up below.
  PreparePlacement(mapping);
  CRepresentations representations;
  if (cls->IsSubtypeOf(ifc4::IfcProduct::Domain())) {
    representations.Collect(m_exporter, false);
    // A proxy without body is dropped here; one whose body its parts carry is not.
    mapping->CheckRepresentations(representations, m_exporter->HasBodyInParts());
    mapping->CheckWallClass(m_exporter, representations.HasBody());
    // The checks can change or clear the mapping's class, so it is read again; a null class stops
    // the export with 0.
    cls = mapping->IfcClass();
  } else if (!cls->IsSubtypeOf(ifc4::IfcObject::Domain())) {
    // Still written, with a warning.
    CMessageOut::Show(OutputMessagePriority::Warning, 153, cls->Name());
  }
  if (!cls) return 0;
  m_object = IfcExp_CreateInstance(cls);
  if (!m_object) return 0;
  InitClassAttributes();
  SetPredefinedType(m_object);
  // The exporter's own attributes, such as a void element's name and global id, are set after the
  // generic ones.
  m_exporter->SetIfcAttributes(m_object);

  CExportContext* context = CExportContext::GetCurrent();
  CTypeObjectRegistry* types = context ? context->TypeObjects() : nullptr;
  // With no context or no registry there is no type object, and properties are exported without
  // one.
  CExportTypeObject* typeObject = types ? types->FindOrCreate(*this) : nullptr;
  if (typeObject)
    if (auto* object = rose_cast<ifc4::IfcObject>(m_object))
      typeObject->GetRelDefinesByType()->init_RelatedObjects().push_back(object);

  // Containment is resolved before the placement is written, because the placement is made
  // relative to the placement this call returns.
  CLocalPlacement* placementParent = RelateToContainer();
  if (auto* product = rose_cast<ifc4::IfcProduct>(m_object)) {
    if (CLocalPlacement* placement = m_exporter->GetPlacement())
      product->ObjectPlacement(placement->GetIfcLocalPlacement(placementParent, placementParent == nullptr));
    representations.Write(product, false, nullptr);
  }
  if (auto* grid = rose_cast<ifc4::IfcGrid>(m_object)) {
    ::Transform toLocal = ::Transform::Identity();
    // Grid axes come from wires in the element, converted from world coordinates into the entity's
    // local frame; without a placement the identity is used.
    if (CLocalPlacement* placement = m_exporter->GetPlacement()) placement->GetGlobalInverse(toLocal);
    auto* element = m_exporter->GetExportItem();
    Grid_AxesOfWires(grid, element ? element->GetElementDescrCP() : nullptr, toLocal);
  }
  ExportProperties(typeObject);
  m_exporter->ExportComposition(this);
  if (CRelationshipCollector* relationships = context ? context->Relationships() : nullptr)
    relationships->PerElement(Written());
  // Returns 1 once the instance exists, whatever the later steps did.
  return 1;
}

void CExportAsIfcEntity::InitTypeObject(CExportTypeObject& typeObject) {
  // The type object gets the same predefined type as instances, taken from the same mapping.
  SetPredefinedType(typeObject.GetObject());
  if (auto* element = m_exporter ? m_exporter->GetExportItem() : nullptr)
    typeObject.ExportProperties(GetTypeKeyPaths(), *element);
}

void CExportAsIfcEntity::ExportProperties(CExportTypeObject* typeObject) {
  if (CExportProps* properties = m_exporter->GetPropertyExporter())
    properties->Export(m_object, typeObject ? typeObject->GetPropertyExporter() : nullptr);
}

void CExportAsIfcEntity::PreparePlacement(CClassMapping* /*mapping*/) {
  // The base writer only computes the exporter's placement; the mapping is unused here.
  if (m_exporter) m_exporter->ComputePlacement();
}

CLocalPlacement* CExportAsIfcEntity::RelateToContainer() {
  CExportAsIfcEntity* parent = m_exporter->GetParentWriter();
  ifc4::IfcRelAggregates* relation = m_exporter->GetParentRelation();
  // The aggregation path needs both a parent writer and a relation; otherwise the spatial
  // structure takes the object.
  if (parent && relation) {
    if (auto* definition = rose_cast<ifc4::IfcObjectDefinition>(m_object))
      relation->init_RelatedObjects().push_back(definition);
    CExportContext* context = CExportContext::GetCurrent();
    CSpatialStructure* spatial = context ? context->Spatial() : nullptr;
    // The parent is recorded as container only when it is an IfcElement and this instance is an
    // IfcObject.
    if (spatial && rose_cast<ifc4::IfcElement>(parent->GetObject()) && rose_cast<ifc4::IfcObject>(m_object))
      spatial->RecordContainer(m_object, parent->GetObject());
    // The parent exporter's placement becomes the reference placement, or null if the parent has
    // no exporter.
    return parent->GetExporter() ? parent->GetExporter()->GetPlacement() : nullptr;
  }
  CExportContext* context = CExportContext::GetCurrent();
  CSpatialStructure* spatial = context ? context->Spatial() : nullptr;
  // Returns null when there is no context or spatial structure.
  return spatial ? spatial->AddToSpatialStructure(Written()) : nullptr;
}

void CExportAsIfcEntity::SetPredefinedType(RoseObject* object) const {
  if (!object) return;
  CEntityAttrAccess access(object);
  // Classes without a PredefinedType attribute are left untouched.
  if (!access.HasAttribute(L"PredefinedType")) return;
  const CClassMapping* mapping = m_exporter ? m_exporter->GetClassMapping() : nullptr;
  const bool given = mapping && !mapping->PredefinedType().empty();
  // An empty predefined type in the mapping writes "NOTDEFINED".
  access.SetText(L"PredefinedType", given ? mapping->PredefinedType().c_str() : L"NOTDEFINED");
}

WrittenObject CExportAsIfcEntity::Written() {
  WrittenObject written;
  written.object = m_object;
  written.hasAggregatingObject = m_exporter->GetParentRelation() != nullptr;
  written.idPath = m_exporter->GetIdList();
  CExpKemEntity* exporter = m_exporter;
  // The lambdas hold the raw exporter pointer, so they may be called only while that exporter is
  // alive.
  written.worldRange = [exporter](DRange3d& range) { return exporter->GetWorldRange(range); };
  written.materials = [exporter](CMaterialSource& source) {
    exporter->GetMaterialNames(source.names);
    source.properties = exporter->GetPropertyExporter();
    source.aspects = exporter->GetShapeAspects();
    // True when there is any material name or any shape aspect.
    return !source.names.entries.empty() || !source.aspects.empty();
  };
  written.writer = this;
  return written;
}
