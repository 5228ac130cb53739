/*
 * Exports a stair case as an IFC stair and decomposes it into flights, landings and stringers,
 * each written as a CExpKemVNGeom part under the stair's decomposition relation. The stair owns
 * the case list and works on its first case. ComputePlacement places the stair on the first
 * flight's points and moves the list into that local space. ExportComposition writes flights, then
 * landings, then stringers, and then the base composition. Each part takes ownership of the recipe
 * and body lists handed to it, stamps its symbology and part reference onto them during placement,
 * and names itself kind.number; that name also drives its id path and global id.
 */
#include <velmora/export/ExpKemStair.h>

#include <hsa/core/cvx.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/quantities.h>
#include <hsa/geom/recipegen.h>
#include <hsa/port/format.h>
#include <ifc4/IfcBuildingElementProxy.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcRoot.h>
#include <ifc4/IfcSlab.h>
#include <ifc4/IfcStair.h>
#include <ifc4/IfcStairFlight.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportPropsBag.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/script/MapValue.h>

using Corvane::Building::Elements::BuildingEditElemHandle;

namespace {

constexpr const wchar_t* kFlightSet = L"Pset_StairFlightCommon";
constexpr const wchar_t* kFlightQuantities = L"Qto_StairFlightBaseQuantities";
// Unit type name passed with every length value.
constexpr const wchar_t* kLength = L"bWorkingUnitsType";
// Buffer size, in wide characters, for part names read from the host.
constexpr int kPartNameSize = 512;

// The host's list when it answered one, else null.
template <class List, void (*Free)(List**)>
List* Answered(StatusInt status, List*& list) {
  // On a failed status the list is freed through the reference before it is returned.
  if (status != HSA_SUCCESS) Free(&list);
  return list;
}

// A stair part under the stair's decomposition, written and forgotten.
void WritePart(CExpKemStair& stair, CExpKemVNGeom& part, CExportAsIfcEntity* writer) {
  // Attaches the part to the stair's decomposition relation before its writer is created, so the
  // part is written nested under the stair.
  part.SetParent(writer, stair.GetDecompositionRel(writer), true, false);
  std::unique_ptr<CExportAsIfcEntity> partWriter(CExportAsIfcEntity::CreateWriter(&part));
  if (partWriter) partWriter->Export();
}

// A part reference of the stair case, freed with the object.
class PartRef {
 public:
  // A null stair skips the read; a failed read frees any partial reference.
  PartRef(vnstaircase* stair, StatusInt (*read)(const vnstaircase*, vnpartref**)) {
    if (!stair || read(stair, &m_ref) != HSA_SUCCESS) hsaVNPartRef_free(&m_ref);
  }
  ~PartRef() { hsaVNPartRef_free(&m_ref); }
  // Copying is deleted so the reference is freed only once, by the destructor.
  PartRef(const PartRef&) = delete;
  PartRef& operator=(const PartRef&) = delete;
  const vnpartref* Get() const { return m_ref; }

 private:
  vnpartref* m_ref = nullptr;
};

}  // namespace

// m_stair is the first case and belongs to m_list, so it lives only as long as the list.
CExpKemStair::CExpKemStair(vnstaircaselist* stairCaseList, CClassMapping* classMapping,
                           BuildingEditElemHandle* exportItem)
    : CExpKemElement(classMapping, exportItem),
      m_list(stairCaseList),
      m_stair(stairCaseList ? hsaVNStairCaseList_getStairCase(stairCaseList, 0) : nullptr) {
  if (classMapping) classMapping->CheckMappedClass(ifc4::IfcStair::Domain());
}

CExpKemStair::~CExpKemStair() { hsaVNStairCaseList_free(&m_list); }

void CExpKemStair::Transform(const ::Transform& t, const ::Transform& inverse) {
  if (m_list) hsaVNStairCaseList_transform(m_list, &t);
  CExpKemElement::Transform(t, inverse);
}

void CExpKemStair::ComputePlacement() {
  // Records whether a placement already existed; the case list is moved by the inverse only when
  // none existed before this call.
  const bool placed = m_placement != nullptr;
  vnflightlist* flights = m_stair ? hsaVNStairCase_getFlightList(m_stair) : nullptr;
  const vnflight* first = flights ? hsaVNFlightList_getFlight(flights, 0) : nullptr;
  if (DPoint3d p1, p2; !placed && first && hsaVNFlight_getPoints(first, &p1, &p2) == HSA_SUCCESS) {
    // Raises the start point to the end point's height, so the direction between the points is
    // level: start (0,0,0) and end (4,0,3) become (0,0,3) and (4,0,3).
    p1.z = p2.z;
    ::Transform transform;
    cvxTransform_initFrom2Points(&transform, &p2, &p1, 0, 1);
    m_placement = std::make_unique<CLocalPlacement>(transform);
  }
  CExpKemElement::ComputePlacement();
  // Runs after the base ComputePlacement, so a placement the base creates is applied to the list
  // as well.
  if (!placed && m_list && m_placement) hsaVNStairCaseList_transform(m_list, &m_placement->Inverse());
}

void CExpKemStair::ExportComposition(CExportAsIfcEntity* writer) {
  // Parts are written in this order: flights, landings, stringers, then the base composition.
  ExportFlights(writer);
  ExportLandings(writer);
  ExportStringers(writer);
  CExpKemEntity::ExportComposition(writer);
}

void CExpKemStair::AddFlightProperties(vnflight* flight, CExportPropsBag& bag) {
  const double t = PointTolerance();
  // Lengths not above the point tolerance are left out; riser count, tread count and nosing length
  // are always written.
  if (const double length = hsaVNFlight_getLength(flight); length > t)
    bag.AddNumber(kFlightQuantities, L"Length", length, kLength);
  bag.AddValue(kFlightSet, L"NumberOfRiser", L"decimal", CMapValue(hsaVNFlight_getRiserCount(flight)));
  bag.AddValue(kFlightSet, L"NumberOfTreads", L"decimal", CMapValue(hsaVNFlight_getTreadCount(flight)));
  if (const vnriser* riser = hsaVNFlight_getTemplateRiser(flight))
    if (const double height = hsaVNRiser_getActualHeight(riser); height > t)
      bag.AddNumber(kFlightSet, L"RiserHeight", height, kLength);
  if (const double depth = hsaVNFlight_getTreadDepth(flight); depth > t)
    bag.AddNumber(kFlightSet, L"TreadLength", depth, kLength);
  bag.AddNumber(kFlightSet, L"NosingLength", hsaVNFlight_getNosingDistance(flight), kLength);
  if (const double depth = hsaVNFlight_getCarriageDepth(flight); depth > t)
    bag.AddNumber(kFlightSet, L"WaistThickness", depth, kLength);
}

void CExpKemStair::AddNetVolume(vnformrecipelist* recipes, vnbreplist* breps, CExportPropsBag& bag) {
  // Adds the first mass-property value of the bodies to the tally volume of each recipe.
  double volume = 0;
  if (double first = 0, second = 0;
      breps && hsaVNBrepList_getMassProperties(breps, &first, &second, nullptr) == HSA_SUCCESS)
    volume += first;
  const int n = recipes ? hsaVNFormRecipeList_getCount(recipes) : 0;
  for (int i = 0; i < n; ++i) {
    vntallyrainfo* info = nullptr;
    if (hsaVNFormRecipe_getTallyra(hsaVNFormRecipeList_getFormRecipe(recipes, i), &info) == HSA_SUCCESS && info)
      volume += info->volume;
    // Freed on every iteration, including after a failed read.
    hsaVNTallyraInfo_free(&info);
  }
  const double t = PointTolerance();
  // Written only above the cube of the point tolerance: a tolerance of 0.001 needs more than 1e-9.
  if (volume > t * t * t) bag.AddNumber(kFlightQuantities, L"NetVolume", volume, L"bVolumeUnitsType");
}

void CExpKemStair::ExportFlights(CExportAsIfcEntity* writer) {
  vnflightlist* flights = m_stair ? hsaVNStairCase_getFlightList(m_stair) : nullptr;
  // One part reference serves all flights and is freed when the function returns.
  const PartRef partRef(m_stair, hsaVNStairCase_getPartRef);
  // Stops at the first index that has no flight.
  for (int i = 0; flights && hsaVNFlightList_getFlight(flights, i); ++i) {
    vnflight* flight = hsaVNFlightList_getFlight(flights, i);
    vnformrecipelist* recipes = nullptr;
    vnbreplist* breps = nullptr;
    Answered<vnformrecipelist, hsaVNFormRecipeList_free>(hsaVNFlight_getFormRecipeList(flight, &recipes), recipes);
    // An empty recipe list counts as none, so the filtered bodies are read instead.
    if (recipes && hsaVNFormRecipeList_getCount(recipes) == 0) hsaVNFormRecipeList_free(&recipes);
    if (!recipes) Answered<vnbreplist, hsaVNBrepList_free>(hsaVNFlight_getFilteredBrepList(flight, 0, &breps), breps);
    vnbreplist* more = nullptr;
    // Tread and riser bodies are added in both cases; more is reset before the second read.
    BrepList_Join(breps, Answered<vnbreplist, hsaVNBrepList_free>(hsaVNFlight_getTreadBreps(flight, &more), more));
    more = nullptr;
    BrepList_Join(breps, Answered<vnbreplist, hsaVNBrepList_free>(hsaVNFlight_getRiserBreps(flight, &more), more));
    if (breps && hsaVNBrepList_getCount(breps) == 0) hsaVNBrepList_free(&breps);
    // A flight without geometry uses up its number all the same.
    if (!recipes && !breps) continue;
    // Each flight gets its own bag.
    CExportPropsBag bag(L"IfcStair_Flight", L"default", GetExportItem());
    AddFlightProperties(flight, bag);
    AddNetVolume(recipes, breps, bag);
    CClassMapping mapping(ifc4::IfcStairFlight::Domain());
    // The part takes over recipes and breps and nulls both locals; the number i + 1 gives names
    // such as Flight.1.
    CExpKemVNGeom part(&mapping, &recipes, &breps, "Flight", i + 1, &bag);
    if (CVNGeomSymbology s; hsaVNFlight_getSymbology(flight, &s.colour, &s.style, &s.weight, &s.level) == HSA_SUCCESS)
      part.SetSymbology(&s);
    part.SetPartRef(partRef.Get());
    WritePart(*this, part, writer);
  }
}

void CExpKemStair::ExportLandings(CExportAsIfcEntity* writer) {
  vnlandinglist* landings = m_stair ? hsaVNStairCase_getLandingList(m_stair) : nullptr;
  if (!landings) return;
  // Landings use the landing part reference, while flights and stringers use the stair's.
  const PartRef partRef(m_stair, hsaVNStairCase_getLandingPartRef);
  // One bag for all landings, left empty.
  CExportPropsBag bag(L"IfcStair_Landing", L"default", GetExportItem());
  CClassMapping mapping(ifc4::IfcSlab::Domain());
  for (int i = 0; hsaVNLandingList_getLanding(landings, i); ++i) {
    const vnlanding* landing = hsaVNLandingList_getLanding(landings, i);
    vnformrecipelist* recipes = nullptr;
    Answered<vnformrecipelist, hsaVNFormRecipeList_free>(hsaVNLanding_getFormRecipeList(landing, &recipes), recipes);
    // A landing without recipes is skipped but keeps its number.
    if (!recipes || hsaVNFormRecipeList_getCount(recipes) == 0) {
      hsaVNFormRecipeList_free(&recipes);
      continue;
    }
    // No bodies are passed, so landing geometry comes only from recipes; every landing shares the
    // one bag and mapping, both declared outside the loop.
    CExpKemVNGeom part(&mapping, &recipes, nullptr, "Landing", i + 1, &bag);
    if (CVNGeomSymbology s; hsaVNLanding_getSymbology(landing, &s.colour, &s.style, &s.weight, &s.level) == HSA_SUCCESS)
      part.SetSymbology(&s);
    part.SetPartRef(partRef.Get());
    WritePart(*this, part, writer);
  }
}

void CExpKemStair::ExportStringers(CExportAsIfcEntity* writer) {
  vnstringerlist* stringers = m_stair ? hsaVNStairCase_getStringerList(m_stair) : nullptr;
  if (!stringers) return;
  const PartRef partRef(m_stair, hsaVNStairCase_getPartRef);
  CClassMapping mapping(ifc4::IfcBuildingElementProxy::Domain());
  // Stringers are counted by probing indexes until the host fails.
  for (int i = 0; hsaVNStringerList_getStringer(stringers, i, nullptr, nullptr, nullptr) == HSA_SUCCESS; ++i) {
    vnformrecipelist* lists[3] = {};
    // When the call fails, all three outputs are freed.
    if (hsaVNStringer_createFormRecipeList(m_stair, i, &lists[0], &lists[1], &lists[2]) != HSA_SUCCESS)
      for (auto*& list : lists) hsaVNFormRecipeList_free(&list);
    vnformrecipelist* recipes = nullptr;
    for (auto*& list : lists) {
      if (!list) continue;
      // The first present list is taken over by swap, which leaves its slot null; the other lists
      // are inserted into it, and a list that fails to insert is freed.
      if (!recipes)
        std::swap(recipes, list);
      else if (hsaVNFormRecipeList_insertList(recipes, &list) != HSA_SUCCESS)
        hsaVNFormRecipeList_free(&list);
    }
    if (!recipes || hsaVNFormRecipeList_getCount(recipes) == 0) {
      hsaVNFormRecipeList_free(&recipes);
      continue;
    }
    // Stringers carry no property bag.
    CExpKemVNGeom part(&mapping, &recipes, nullptr, "Stringer", i + 1, nullptr);
    part.SetPartRef(partRef.Get());
    WritePart(*this, part, writer);
  }
}

// Takes ownership of the lists and nulls the caller's pointers; the name is kind.number, e.g.
// Flight.3, and a null kind gives .3.
CExpKemVNGeom::CExpKemVNGeom(CClassMapping* classMapping, vnformrecipelist** recipes, vnbreplist** breps,
                             const char* kind, int number, CExportProps* properties)
    : CExpKemEntity(classMapping),
      m_recipes(recipes ? *recipes : nullptr),
      m_breps(breps ? *breps : nullptr),
      m_name(pw::FormatA("%s.%d", kind ? kind : "", number)),
      m_properties(properties) {
  if (recipes) *recipes = nullptr;
  if (breps) *breps = nullptr;
}

CExpKemVNGeom::~CExpKemVNGeom() {
  hsaVNFormRecipeList_free(&m_recipes);
  hsaVNBrepList_free(&m_breps);
}

void CExpKemVNGeom::SetSymbology(const CVNGeomSymbology* symbology) {
  // Keeps its own copy, so the caller's symbology can go out of scope; null clears it.
  m_symbology = symbology ? std::make_unique<CVNGeomSymbology>(*symbology) : nullptr;
}

void CExpKemVNGeom::GetMaterialNames(CMaterialNameList& list) {
  // The part reference's rendering material comes first; only when that adds nothing is a part
  // name used, taken from the part reference and then from the first recipe.
  AppendRenderingMaterial(m_partRef, list);
  if (!list.entries.empty()) return;
  wchar_t name[kPartNameSize] = {};
  vnformrecipe* first = m_recipes ? hsaVNFormRecipeList_getFormRecipe(m_recipes, 0) : nullptr;
  // An empty name from either source adds no entry.
  if ((m_partRef && hsaVNPartRef_getPartName(m_partRef, name, kPartNameSize) == HSA_SUCCESS && *name) ||
      (first && hsaVNFormRecipe_getPartName(first, name, kPartNameSize) == HSA_SUCCESS && *name)) {
    CMaterialNameEntry entry;
    entry.name = name;
    list.entries.push_back(std::move(entry));
  }
}

void CExpKemVNGeom::ComputePlacement() {
  if (m_recipes) {
    hsaVNFormRecipeList_synchronize(m_recipes);
    const int n = hsaVNFormRecipeList_getCount(m_recipes);
    for (int i = 0; i < n; ++i) {
      vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(m_recipes, i);
      // Symbology is set only on recipes that have none of their own; the part reference is
      // treated the same way.
      if (m_symbology && hsaVNFormRecipe_getSymbology2(recipe, nullptr, nullptr, nullptr, nullptr) != HSA_SUCCESS)
        hsaVNFormRecipe_setSymbology2(recipe, m_symbology->colour, m_symbology->style, m_symbology->weight,
                                      m_symbology->level);
      vnpartref* own = nullptr;
      if (m_partRef && hsaVNFormRecipe_getPartRef(recipe, &own) != HSA_SUCCESS)
        hsaVNFormRecipe_setPartRef(recipe, m_partRef);
      // Frees the reference the recipe returned, if any.
      hsaVNPartRef_free(&own);
    }
  }
  // Bodies are walked with getNext, starting from null.
  if (m_symbology && m_breps)
    for (vnbrep* b = hsaVNBrepList_getNext(m_breps, nullptr); b; b = hsaVNBrepList_getNext(m_breps, b))
      if (hsaVNBrep_getSymbology(b, nullptr, nullptr, nullptr, nullptr) != HSA_SUCCESS)
        hsaVNBrep_setSymbology(b, m_symbology->colour, m_symbology->style, m_symbology->weight, m_symbology->level);
  // Defaults to the identity when no placement was set.
  if (!m_placement) m_placement = std::make_unique<CLocalPlacement>(::Transform::Identity());
  CExpKemEntity::ComputePlacement();
}

void CExpKemVNGeom::SetIfcAttributes(RoseObject* object) {
  auto* root = rose_cast<ifc4::IfcRoot>(object);
  if (!root) return;
  root->Name(m_name);
  // The UTF-8 encoded id path text serves as the description and, for IfcElement objects, also as
  // the tag.
  const std::string description = wcs2ifc_Encode(GetIdPathText(), CP_UTF8);
  root->Description(description);
  if (auto* element = rose_cast<ifc4::IfcElement>(object)) element->Tag(description);
  CExportAsIfcEntity* parent = GetParentWriter();
  // The global id is assigned from the name together with the parent writer's IFC object, or null
  // when there is no parent writer.
  if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport())
    ids->AssignFromName(root, m_name.c_str(), rose_cast<ifc4::IfcRoot>(parent ? parent->GetObject() : nullptr));
}

vnidlist* CExpKemVNGeom::CreateIdPath() {
  vnidlist* path = nullptr;
  // The path starts from the decoded name; the parent exporter's id list is appended after it.
  if (hsaVNIdList_constructFromName(&path, wcs2ifc_Decode(m_name.c_str(), CP_UTF8).c_str()) != HSA_SUCCESS) {
    hsaVNIdList_free(&path);
    return nullptr;
  }
  if (CExpKemEntity* parent = GetParentWriter() ? GetParentWriter()->GetExporter() : nullptr)
    if (const vnidlist* parentPath = parent->GetIdList()) hsaVNIdList_append(path, parentPath);
  return path;
}

vnbreplist* CExpKemVNGeom::CreateBreps() {
  vnbreplist* breps = nullptr;
  // Recipe bodies come first; a duplicate of m_breps is joined after them, so the part keeps its
  // own list.
  if (m_recipes && hsaVNFormRecipeList_getBrepList(m_recipes, &breps, 1, 0, 1) != HSA_SUCCESS)
    hsaVNBrepList_free(&breps);
  vnbreplist* copy = nullptr;
  if (m_breps && hsaVNBrepList_duplicate(&copy, m_breps) != HSA_SUCCESS) hsaVNBrepList_free(&copy);
  BrepList_Join(breps, copy);
  return breps;
}
