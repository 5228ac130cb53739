/*
 * Creates and caches the IFC representation contexts. It holds one model context, created on first
 * need and added to the project, and one sub-context per representation identifier, each sharing
 * the model context's type and precision. Creating the model context also writes the project's
 * georeferencing once: a projected CRS read from the host's active model, plus a map conversion
 * from the model context to that CRS. SetContextOfItems is called for each shape representation
 * and goes through SubContext to ModelContext, so the first representation to arrive triggers all
 * of this.
 */
#include <velmora/geometry/RepContexts.h>

#include <cmath>

#include <hsa/core/model.h>
#include <hsa/gcs/gcs.h>
#include <ifc4/IfcCoordinateReferenceSystemSelect.h>
#include <ifc4/IfcDirection.h>
#include <ifc4/IfcGeometricRepresentationSubContext.h>
#include <ifc4/IfcMapConversion.h>
#include <ifc4/IfcNamedUnit.h>
#include <ifc4/IfcProject.h>
#include <ifc4/IfcProjectedCRS.h>
#include <ifc4/IfcShapeRepresentation.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/GeometryCache.h>
#include <zephrin/MessageOut.h>
#include <zephrin/VnHelper.h>
#include <velmora/geometry/ExportAccess.h>

namespace {

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

// This type goes on the model context and is copied to each sub-context through ContextType().
constexpr std::string_view kModelContextType = "Model";

// The host's global origin of its active model when it is applied, else zero.
DPoint3d GlobalOrigin() {
  DPoint3d g;
  // If the global origin is not applied, or the host call fails, the origin is zero and the
  // relocation origin is used as it is.
  if (!vgeo::ApplyGlobalOrigin() || hsaModelRef_getGlobalOrigin(hsaModelRef_getActive(), &g) != HSA_SUCCESS)
    return DPoint3d{};
  return g;
}

// A text of the host set on the CRS only when there is one.
template <class Setter>
void SetText(const std::wstring& text, Setter set) {
  // Empty texts are skipped; all others are encoded as UTF-8.
  if (!text.empty()) set(wcs2ifc_Encode(text.c_str(), CP_UTF8));
}

}  // namespace

CRepContexts::CRepContexts() = default;
CRepContexts::~CRepContexts() = default;

ifc4::IfcGeometricProjectionEnum CRepContexts::TargetView(std::string_view identifier) {
  // Only "Axis" and "Box" get special views; every other identifier, including "Body", gets the
  // model view.
  if (identifier == "Axis") return ifc4::IfcGeometricProjectionEnum_GRAPH_VIEW;
  if (identifier == "Box") return ifc4::IfcGeometricProjectionEnum_SKETCH_VIEW;
  return ifc4::IfcGeometricProjectionEnum_MODEL_VIEW;
}

void CRepContexts::SetContextOfItems(ifc4::IfcShapeRepresentation* representation) {
  const char* identifier = representation ? representation->RepresentationIdentifier() : nullptr;
  // A representation without an identifier gets no context.
  if (!identifier) return;
  if (auto* context = SubContext(identifier)) representation->ContextOfItems(context);
}

ifc4::IfcGeometricRepresentationSubContext* CRepContexts::SubContext(std::string_view identifier) {
  // "Reference" representations share the "Body" sub-context instead of getting one of their own.
  if (identifier == "Reference") identifier = "Body";
  ifc4::IfcGeometricRepresentationContext* model = ModelContext();
  // The model context is resolved before the cache is searched, so a missing project or cache
  // gives null even for a known identifier.
  if (!model) return nullptr;
  if (auto it = m_subContexts.find(identifier); it != m_subContexts.end()) return it->second;
  auto* sub = ifc4::IfcGeometricRepresentationSubContext::Create(vgeo::Design());
  if (!sub) return nullptr;
  sub->ParentContext(model);
  sub->TargetScale(1.0);
  sub->ContextIdentifier(identifier);
  if (const char* type = model->ContextType()) sub->ContextType(type);
  // Precision is copied only when the model context has one set.
  if (model->isset_Precision()) sub->Precision(model->Precision());
  sub->TargetView(TargetView(identifier));
  // The entry is keyed by the mapped identifier, so a later "Reference" lookup finds the "Body"
  // entry.
  m_subContexts.emplace(std::string(identifier), sub);
  return sub;
}

ifc4::IfcGeometricRepresentationContext* CRepContexts::ModelContext() {
  if (m_modelContext) return m_modelContext;
  auto* project = rose_cast<ifc4::IfcProject>(vgeo::Project());
  CGeometryCache* cache = vgeo::Cache();
  if (!project || !cache) return nullptr;
  // The world origin is the relocation origin minus the global origin; for example, r = (100, 50,
  // 0) and g = (40, 10, 0) give (60, 40, 0).
  const DPoint3d r = vgeo::RelocationOrigin();
  const DPoint3d g = GlobalOrigin();
  Transform world;
  world.form3d[0][3] = r.x - g.x;
  world.form3d[1][3] = r.y - g.y;
  world.form3d[2][3] = r.z - g.z;
  // North starts as +Y before the host helper is asked for it, and it is written with two
  // components.
  DVec3d north{0, 1, 0};
  vnhelper_GetNorthDirection(&north);

  auto* context = ifc4::IfcGeometricRepresentationContext::Create(vgeo::Design());
  if (!context) return nullptr;
  context->ContextType(kModelContextType);
  context->CoordinateSpaceDimension(3);
  context->Precision(vgeo::Precision());
  context->WorldCoordinateSystem(cache->Axis2Placement(world, 3));
  context->TrueNorth(cache->Direction(north, 2));
  project->init_RepresentationContexts().add(context);
  // The context is stored before Georeference runs, because Georeference uses m_modelContext as
  // the source CRS; later calls return early, so the georeferencing is written once per instance.
  m_modelContext = context;
  Georeference();
  return context;
}

void CRepContexts::Georeference() {
  // The project's georeferencing: the host's active model, whichever model is being exported.
  PlxModelRef* model = hsaModelRef_getActive();
  const PlxGCSPtr gcs = PlxGCS::FromModel(model, true);
  // With no coordinate system, or an unnamed one, only an info message is shown and no CRS is
  // written.
  if (!gcs || gcs->GetName().empty()) {
    CMessageOut::Show(OutputMessagePriority::Info, 203);
    return;
  }
  CMessageOut::Show(OutputMessagePriority::Info, 212, gcs->GetName().c_str());
  RoseDesign* design = vgeo::Design();
  auto* crs = ifc4::IfcProjectedCRS::Create(design);
  if (!crs) return;
  SetText(gcs->GetName(), [&](const std::string& t) { crs->Name(t); });
  SetText(gcs->GetDescription(), [&](const std::string& t) { crs->Description(t); });
  SetText(gcs->GetDatumName(), [&](const std::string& t) { crs->GeodeticDatum(t); });
  SetText(gcs->GetVerticalDatumName(), [&](const std::string& t) { crs->VerticalDatum(t); });
  SetText(gcs->GetProjectionName(), [&](const std::string& t) { crs->MapProjection(t); });

  double scale = 1.0;
  UnitDefinition unit;
  if (gcs->GetUnitDefinition(unit) == HSA_SUCCESS) {
    UnitDefinition master;
    // A scale is derived only when the unit base is 1 and the master unit can be read; a failed
    // conversion resets it to 1.
    if (unit.base == 1 && hsaModelRef_getMasterUnit(model, &master) == HSA_SUCCESS &&
        unit.GetConversionFactorFrom(scale, master) != HSA_SUCCESS)
      scale = 1.0;
    // A scale within 1e-7 of 1 means the map unit matches the project length unit; otherwise a
    // unit is chosen from the host's standard unit number.
    RoseObject* mapUnit = std::fabs(scale - 1.0) < 1e-7 ? vgeo::ProjectLengthUnit() : nullptr;
    if (!mapUnit) mapUnit = vgeo::LengthUnitForHostStandard(unit.number);
    if (auto* named = rose_cast<ifc4::IfcNamedUnit>(mapUnit)) crs->MapUnit(named);
  }

  // p0 is where the local origin lands and p1 is where the local point (1, 0, 0) lands; without a
  // transformer this gives eastings 0, abscissa 1 and ordinate 0.
  DPoint3d p0{0, 0, 0}, p1{1, 0, 0};
  if (const BaseGCS::LocalTransformer* transformer = gcs->GetLocalTransformer()) {
    const DPoint3d o{0, 0, 0}, x{1, 0, 0};
    transformer->ConvertPoint(p0, o);
    transformer->ConvertPoint(p1, x);
  }
  auto* conversion = ifc4::IfcMapConversion::Create(design);
  if (!conversion) return;
  ifc4::IfcCoordinateReferenceSystemSelect source = ifc4::IfcCoordinateReferenceSystemSelect::Create(design);
  // When called from ModelContext, m_modelContext is already set, so the source is the model
  // context.
  if (m_modelContext) source._IfcGeometricRepresentationContext(m_modelContext);
  conversion->SourceCRS(source);
  conversion->TargetCRS(crs);
  conversion->Eastings(p0.x);
  conversion->Northings(p0.y);
  conversion->OrthogonalHeight(p0.z);
  conversion->XAxisAbscissa(p1.x - p0.x);
  conversion->XAxisOrdinate(p1.y - p0.y);
  conversion->Scale(scale);
}
