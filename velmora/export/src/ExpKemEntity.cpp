/*
 * Holds the state and the lazily built results shared by every exported entity. Body, gross body,
 * sweep bodies, footprint, profile, id list and id path text each have a Made flag: the first call
 * builds the result through an overridable creator and later calls return the stored one, even
 * when it is null. Bodies are cleaned so solids come before sheets, wires are kept only without
 * volumes, and the faces are faceted when advanced faces are not allowed. Material names come from
 * a configured property, then the rendering material, then the part name, each tried only while
 * the list is still empty. Placement, composition into parts or shape aspects, the decomposition
 * relation and joint axes build on the same cached data.
 */
#include <velmora/export/ExpKemEntity.h>

#include <algorithm>

#include <hsa/core/cfg.h>
#include <hsa/core/element.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/port/format.h>
#include <ifc4/IfcBuildingElementProxy.h>
#include <ifc4/IfcGrid.h>
#include <ifc4/IfcMaterialConstituent.h>
#include <ifc4/IfcObject.h>
#include <ifc4/IfcRelAggregates.h>
#include <ifc4/IfcShapeAspect.h>
#include <ifc4/IfcSite.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportItem.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/ExportProps.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/AdvancedBrep.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/script/MapValue.h>
#include <velmora/script/ProjectUnits.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// The three body type codes also index the four-slot has and parts arrays in KeepBodyTypes, so
// slot 0 stays unused there.
constexpr int kMaterialNameSize = 512;
constexpr int kSolid = 1;
constexpr int kSheet = 2;
constexpr int kWire = 3;

// Solids, then sheets; the wires only when there are neither; anything else
// dropped. The list is rebuilt only when it is not in that form already.
void KeepBodyTypes(vnbreplist* list) {
  bool has[4] = {};
  bool ordered = true;
  int last = 0;
  for (vnbrep* b = hsaVNBrepList_getNext(list, nullptr); b; b = hsaVNBrepList_getNext(list, b)) {
    const int type = hsaVNBrep_getType(b);
    // Any type outside 1 to 3, or any type lower than one seen before it, means the list has to be
    // rebuilt; for example [1, 2, 3] stays in order while [2, 1] does not.
    if (type < kSolid || type > kWire || type < last) ordered = false;
    if (type >= kSolid && type <= kWire) {
      has[type] = true;
      last = type;
    }
  }
  const bool volumes = has[kSolid] || has[kSheet];
  if (ordered) {
    // An ordered list is only trimmed: [1, 2, 3] loses its wires, while a list of wires alone is
    // kept as it is.
    if (volumes && has[kWire]) hsaVNBrepList_stripBrepsByType(list, kWire);
    return;
  }
  vnbreplist* parts[4] = {};
  // If splitting fails the list is left unchanged.
  if (hsaVNBrepList_splitByType(list, &parts[kSolid], &parts[kSheet], &parts[kWire]) != HSA_SUCCESS) return;
  // Everything is stripped from the list, including type 0, so after this it holds only the parts
  // that are appended back in the order solids, sheets, wires.
  for (int type : {kSolid, kSheet, kWire}) hsaVNBrepList_stripBrepsByType(list, type);
  hsaVNBrepList_stripBrepsByType(list, 0);
  for (int type : {kSolid, kSheet, kWire}) {
    // Wires are appended only when neither solids nor sheets were seen; every split part is freed,
    // whether or not it was appended.
    if (parts[type] && (type != kWire || !volumes) && hsaVNBrepList_getCount(parts[type]) > 0)
      hsaVNBrepList_append(list, &parts[type]);
    hsaVNBrepList_free(&parts[type]);
  }
}

// The body as the writers take it; a list that cannot be faceted where
// facets are needed is freed (message 239).
void CleanBody(vnbreplist*& list) {
  if (!list) return;
  KeepBodyTypes(list);
  // When advanced faces are allowed no faceting is needed; otherwise a list that is already
  // faceted, or whose check fails, is kept as it is.
  if (CExpKemEntity::AdvancedFacesAllowed()) return;
  bool facetted = true;
  if (hsaVNBrepList_isFacetted(list, &facetted) != HSA_SUCCESS || facetted) return;
  CExportContext* context = CExportContext::GetCurrent();
  const CGeometryCache* cache = context ? context->GeometryCache() : nullptr;
  // Degrades the faces using the geometry cache's tolerance and maximum facet length.
  if (cache && hsaVNBrepList_degrade(list, cache->Tolerance(), cache->MaxFacetLength()) == HSA_SUCCESS) return;
  CMessageOut::Show(OutputMessagePriority::Error, MSG_NO_FACETS);
  // The list is freed after the message, so the caller's body becomes empty.
  hsaVNBrepList_free(&list);
}

void AppendMaterial(CMaterialNameList& list, std::wstring name) {
  CMaterialNameEntry entry;
  entry.name = std::move(name);
  list.entries.push_back(std::move(entry));
}

// The data-group property that IFC_EXP_MaterialProperty names: a text
// "<anything>::A+B" gives A and B, every piece kept, also an empty one.
void AppendPropertyMaterials(CExportProps* properties, CMaterialNameList& list) {
  std::wstring path;
  if (!properties || hsaSystem_getCfgVar(path, L"IFC_EXP_MaterialProperty") != HSA_SUCCESS || path.empty()) return;
  // Backslashes become slashes, so a setting of "Pset\Mat" is looked up as "Pset/Mat".
  std::replace(path.begin(), path.end(), L'\\', L'/');
  CMapValue value;
  if (!properties->GetValue(path.c_str(), value)) return;
  const std::wstring text(value.ToString());
  const size_t marker = text.find(L"::");
  if (marker == std::wstring::npos) return;
  // For "Mat::Steel+Concrete" this appends "Steel" and "Concrete", and "X::A++B" gives "A", an
  // empty name and "B"; text without "::" appends nothing.
  for (size_t begin = marker + 2;;) {
    const size_t end = text.find(L'+', begin);
    AppendMaterial(list, text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin));
    if (end == std::wstring::npos) return;
    begin = end + 1;
  }
}

// The rendering material of the element's part, unless switched off.
void AppendRenderingMaterials(const KCElementDescr* descriptor, CMaterialNameList& list) {
  vnpartref* reference = nullptr;
  if (!descriptor || hsaVNElmdscr_getPartRef(descriptor, &reference) != HSA_SUCCESS || !reference) return;
  CExpKemEntity::AppendRenderingMaterial(reference, list);
  hsaVNPartRef_free(&reference);
}

}  // namespace

void CExpKemEntity::AppendRenderingMaterial(const vnpartref* reference, CMaterialNameList& list) {
  // Skipped only when IFC_EXP_UseRenderingMaterial reads 0; the default of 1 keeps it on. The part
  // is freed on every path after the lookup.
  if (!reference || CExportOptions::ReadIntVariable(L"IFC_EXP_UseRenderingMaterial", 1) == 0) return;
  vnpart* part = nullptr;
  if (hsaVNPartRef_getPart(reference, &part) == HSA_SUCCESS && part) {
    wchar_t material[kMaterialNameSize] = {};
    // The name is read into a fixed 512-character buffer; an empty name is not appended.
    if (hsaVNPart_getRenderMaterialAndPalette(part, material, kMaterialNameSize, nullptr, 0) == HSA_SUCCESS &&
        *material)
      AppendMaterial(list, material);
  }
  hsaVNPart_free(&part);
}

double CExpKemEntity::PointTolerance() {
  const CExportContext* context = CExportContext::GetCurrent();
  const CProjectUnits* units = context ? context->Units() : nullptr;
  // Precision divided by scale, e.g. 0.001 over 1000 gives 0.000001; 0 is returned when there are
  // no units or the scale is not positive.
  return units && units->Scale() > 0 ? units->Precision() / units->Scale() : 0;
}

CExpKemEntity::CExpKemEntity(CClassMapping* classMapping) : m_classMapping(classMapping) {}

// Releases every cached result the entity owns: the placement, shape aspects, id list, bodies,
// sweep bodies, profile and footprint.
CExpKemEntity::~CExpKemEntity() {
  m_placement.reset();
  m_shapeAspects.clear();
  hsaVNIdList_free(&m_idList);
  hsaVNBrepList_free(&m_body);
  hsaVNBrepList_free(&m_grossBody);
  SweepBodyList_DeleteBodies(m_sweepBodies);
  hsaVNBrepList_free(&m_profileBreps);
  hsaElmdscr_freeAll(&m_footprint);
}

void CExpKemEntity::AppendElementMaterials(CMaterialNameList& list, bool withRendering) {
  // Each source is tried only while the list is still empty, so an earlier source always wins.
  if (list.entries.empty()) AppendPropertyMaterials(GetPropertyExporter(), list);
  if (withRendering && list.entries.empty()) {
    const auto* element = GetExportItem();
    AppendRenderingMaterials(element ? element->GetElementDescrCP() : nullptr, list);
  }
}

void CExpKemEntity::GetMaterialNames(CMaterialNameList& list) {
  AppendElementMaterials(list);
  AppendPartNameMaterial(list);
}

void CExpKemEntity::AppendPartNameMaterial(CMaterialNameList& list) {
  WString part, family;
  // The part name is used only when no other material was found.
  if (list.entries.empty() && m_classMapping && m_classMapping->GetPartNames(part, family))
    AppendMaterial(list, std::move(part));
}

int CExpKemEntity::GetBodyRange(DRange3d& range) { return BrepList_GetRange(GetBody(), range); }

bool CExpKemEntity::GetWorldRange(DRange3d& range) {
  // The body range is in local coordinates; the placement's global transform brings it into the
  // world.
  if (GetBodyRange(range) != HSA_SUCCESS) return false;
  if (m_placement) {
    ::Transform global;
    m_placement->GetGlobalTransform(global);
    Range_Transform(range, global);
  }
  return true;
}

bool CExpKemEntity::GetOverallSize(double& width, double& height) {
  const vnbreplist* profile = ProfileBreps();
  DRange3d range;
  if (!profile || hsaVNBrepList_getCount(profile) == 0 || hsaVNBrepList_getRange(profile, &range) != HSA_SUCCESS)
    return false;
  // Width is the profile's x extent and height its z extent, so a profile spanning x 0 to 0.3 and
  // z 0 to 0.5 gives 0.3 by 0.5.
  width = range.high.x - range.low.x;
  height = range.high.z - range.low.z;
  return true;
}

void CExpKemEntity::Transform(const ::Transform& t, const ::Transform& inverse) {
  if (m_body) hsaVNBrepList_transform(m_body, &t);
  if (m_grossBody) hsaVNBrepList_transform(m_grossBody, &t);
  SweepBodyList_Transform(m_sweepBodies, t);
  if (m_footprint) hsaElmdscr_transform(m_footprint, &t);
  if (m_profileBreps) hsaVNBrepList_transform(m_profileBreps, &t);
  // The geometry moves by t, so the placement takes its inverse on: the
  // world stays where it was.
  if (m_placement) m_placement->Transform(t, inverse);
}

bool CExpKemEntity::IsBodyRequired() {
  // An entity whose member items are not empty carries its body in those parts.
  if (m_memberItems && !m_memberItems->Empty()) return false;
  if (!m_classMapping) return true;
  // A grid is drawn by its axes: it has no body.
  return !m_classMapping->IsKindOf(ifc4::IfcBuildingElementProxy::Domain()) &&
         !m_classMapping->IsKindOf(ifc4::IfcSite::Domain()) && !m_classMapping->IsKindOf(ifc4::IfcGrid::Domain());
}

bool CExpKemEntity::HasBodyInParts() { return m_memberItems && !m_memberItems->Empty(); }

// The default ignores both flags and builds the same B-reps as the body, but without cleaning
// them.
vnbreplist* CExpKemEntity::GetGrossBreps(bool /*withFeatures*/, bool /*withOpenings*/) { return CreateBreps(); }

vnbreplist* CExpKemEntity::GetBody() {
  // The flag is set before building, so an empty result is not built again.
  if (m_bodyMade) return m_body;
  m_bodyMade = true;
  m_body = CreateBreps();
  CleanBody(m_body);
  return m_body;
}

vnbreplist* CExpKemEntity::GetGrossBody() {
  if (m_grossBodyMade) return m_grossBody;
  m_grossBodyMade = true;
  m_grossBody = GetGrossBreps(true, true);
  return m_grossBody;
}

// Replacing frees the old body first, while appending adds the cleaned list to it. The incoming
// list always ends freed, and the gross body becomes a copy of the new body; both flags are set so
// the lazy builders do not overwrite them.
void CExpKemEntity::SetBody(vnbreplist** breps, bool append) {
  if (!append) hsaVNBrepList_free(&m_body);
  if (breps && *breps) {
    CleanBody(*breps);
    if (!m_body)
      std::swap(m_body, *breps);
    else if (*breps)
      hsaVNBrepList_append(m_body, breps);
    hsaVNBrepList_free(breps);
  }
  m_bodyMade = true;
  hsaVNBrepList_free(&m_grossBody);
  if (m_body) hsaVNBrepList_duplicate(&m_grossBody, m_body);
  m_grossBodyMade = true;
}

// Ownership passes to the caller and the flag is cleared, so the next GetBody builds a new body;
// the gross body is kept.
vnbreplist* CExpKemEntity::TakeBody() {
  vnbreplist* body = m_body;
  m_body = nullptr;
  m_bodyMade = false;
  return body;
}

const SweepBodyList& CExpKemEntity::GetSweepBodies() {
  if (!m_sweepBodiesMade) {
    m_sweepBodiesMade = true;
    CollectSweepBodies(m_sweepBodies);
  }
  return m_sweepBodies;
}

KCElementDescr* CExpKemEntity::Footprint() {
  if (!m_footprintMade) {
    m_footprintMade = true;
    m_footprint = GetFootprint();
  }
  return m_footprint;
}

vnbreplist* CExpKemEntity::ProfileBreps() {
  if (!m_profileMade) {
    m_profileMade = true;
    m_profileBreps = GetProfileBreps();
  }
  return m_profileBreps;
}

void CExpKemEntity::GetSectionName(WString& out) {
  out.clear();
  CMapValue value;
  // Only a string value is taken as the section name; anything else leaves the output empty.
  if (CExportProps* properties = GetPropertyExporter();
      properties && properties->GetValue(L"StructuralFramingCommon/@sectionname", value) &&
      value.Kind() == CMapValueKind::STRING)
    out = value.ToString();
}

CShapeAspectRecord* CExpKemEntity::AddShapeAspect(const WString& materialName) {
  CExportContext* context = CExportContext::GetCurrent();
  RoseDesign* design = context ? context->Design() : nullptr;
  auto* aspect = design ? ifc4::IfcShapeAspect::Create(design) : nullptr;
  if (!aspect) return nullptr;
  // Aspects are numbered from 1 in creation order, so the third aspect for "Steel" is named "Part
  // 3.Steel".
  const int number = static_cast<int>(m_shapeAspects.size()) + 1;
  aspect->Name(wcs2ifc_Encode(pw::FormatW(L"Part %d.%s", number, materialName.c_str()).c_str(), CP_UTF8));
  aspect->ProductDefinitional(ROSE_UNKNOWN);
  CShapeAspectRecord record;
  record.aspect = aspect;
  record.name = materialName;
  // Both sums start empty; the aspect's writer adds to them.
  record.volume = 0.0;
  record.length = 0.0;
  m_shapeAspects.push_back(std::move(record));
  return &m_shapeAspects.back();
}

bool CExpKemEntity::AdvancedFacesAllowed() { return ::AdvancedFacesAllowed(); }

const RoseDomain* CExpKemEntity::BodyClass() const { return m_classMapping ? m_classMapping->IfcClass() : nullptr; }

void CExpKemEntity::SetPlacement(std::unique_ptr<CLocalPlacement> placement) { m_placement = std::move(placement); }

void CExpKemEntity::ComputePlacement() {
  // The placement is linked only when it exists, a parent writer is set and placing under the
  // parent is requested.
  if (!m_placement || !m_parentWriter || !m_placeUnderParent) return;
  if (CExpKemEntity* parent = m_parentWriter->GetExporter()) m_placement->SetParent(parent->GetPlacement());
}

const vnidlist* CExpKemEntity::GetIdList() {
  if (m_idListMade) return m_idList;
  m_idListMade = true;
  m_idList = CreateIdPath();
  // When the host gives no id path, a text such as "<failed CreateIdPath, elemId=42>" is stored
  // and turned into the id list.
  if (!m_idList) {
    // Keeps the Description and the name-based GlobalId defined.
    const auto* element = GetExportItem();
    const unsigned long id = element ? static_cast<uint32_t>(element->GetElementId()) : 0;
    m_idPathText = pw::FormatW(L"<failed CreateIdPath, elemId=%ld>", id);
    hsaVNIdList_constructFromString(&m_idList, m_idPathText.c_str());
  }
  return m_idList;
}

const wchar_t* CExpKemEntity::GetIdPathText() {
  if (m_idPathTextMade) return m_idPathText.c_str();
  m_idPathTextMade = true;
  wchar_t* text = nullptr;
  // Built once from the id list; the host's string is copied and then released, and the text stays
  // empty if it cannot be read.
  if (const vnidlist* list = GetIdList(); list && hsaVNIdList_getString(list, &text) == HSA_SUCCESS && text)
    m_idPathText = text;
  hsaVNIdClass_freeMem(text);
  return m_idPathText.c_str();
}

void CExpKemEntity::ExportComposition(CExportAsIfcEntity* writer) {
  if (!m_memberItems || m_memberItems->Empty()) return;
  CExportContext* context = CExportContext::GetCurrent();
  const CExportOptions* options = context ? context->Options() : nullptr;
  // Shape aspects are used only when IfcMaterialConstituent may be exported and every member maps
  // to this entity's IFC class; otherwise the members are related through the decomposition
  // relation.
  bool asShapeAspects = options && options->IsClassAllowed(ifc4::IfcMaterialConstituent::Domain());
  const RoseDomain* cls = m_classMapping ? m_classMapping->IfcClass() : nullptr;
  for (const auto& member : m_memberItems->GetItems())
    asShapeAspects = asShapeAspects && member->GetMapping() && member->GetMapping()->IfcClass() == cls;
  if (asShapeAspects)
    ExportItemList_Export(*m_memberItems, kPassAll, nullptr, writer, nullptr, true);
  else
    ExportItemList_Export(*m_memberItems, kPassAll, nullptr, writer, GetDecompositionRel(writer), false);
}

ifc4::IfcRelAggregates* CExpKemEntity::GetDecompositionRel(CExportAsIfcEntity* writer) {
  // Created once per entity and reused for every later member. Its Name comes from the object's
  // Name when that is set, and its GlobalId is derived from the fixed description together with
  // the object.
  if (m_decompositionRel) return m_decompositionRel;
  auto* object = rose_cast<ifc4::IfcObject>(writer ? writer->GetObject() : nullptr);
  if (!object) return nullptr;
  static constexpr const char* kDescription = "element decomposition";
  m_decompositionRel = ifc4::IfcRelAggregates::Create(object->Design());
  if (object->isset_Name()) m_decompositionRel->Name(object->Name());
  m_decompositionRel->Description(kDescription);
  CExportContext* context = CExportContext::GetCurrent();
  if (CGlobalIdGenerator* ids = context ? context->GlobalIds() : nullptr)
    ids->AssignFromName(m_decompositionRel, kDescription, object);
  m_decompositionRel->RelatingObject(object);
  return m_decompositionRel;
}

bool CExpKemEntity::GetJointAxis(const ::Transform& shift, VNJointAxis& axis) {
  vncompoundformlist* forms = GetCompoundForms();
  // Only the first compound form is used, moved by the shift alone with no placement; the form
  // list is freed on every path.
  const vncompoundform* first = forms ? hsaVNCompoundFormList_getCompoundForm(forms, 0) : nullptr;
  const bool made = first && MovedJointAxis(first, false, shift, axis);
  hsaVNCompoundFormList_free(&forms);
  return made;
}

CExpKemEntity::JointAxisQuery CExpKemEntity::GetJointAxisLater(const ::Transform& shift) {
  VNJointAxis axis;
  // The axis is computed now; the returned callable only copies it out, or reports false when
  // there was none.
  if (!GetJointAxis(shift, axis)) return [](VNJointAxis&) { return false; };
  return [axis](VNJointAxis& out) {
    out = axis;
    return true;
  };
}

std::vector<::Transform> CExpKemEntity::JointAxisMoves(bool placed, const ::Transform& shift) const {
  std::vector<::Transform> moves;
  // The global placement, when requested, comes first in the list, followed by the shift.
  if (placed && m_placement) m_placement->GetGlobalTransform(moves.emplace_back());
  moves.push_back(shift);
  return moves;
}

bool CExpKemEntity::MovedJointAxis(const vncompoundform* form, bool placed, const ::Transform& shift,
                                   VNJointAxis& axis) const {
  const std::vector<::Transform> moves = JointAxisMoves(placed, shift);
  return form &&
         hsaVNCompoundForm_getMovedJointAxis(form, moves.data(), static_cast<int>(moves.size()), &axis) == HSA_SUCCESS;
}
