/*
 * Builds the design's JSON text from `DesignParts` and runs each geometry test inside an export of
 * its own. `SetUp` lets the base fixture load the design, starts the toolkit and calls `Begin`.
 * `Begin` ends any running export, writes or clears the filter configuration, then makes a new
 * geometry cache and an export context that keeps a pointer to it. `End` frees the context before
 * the cache it points to. The free helpers wrap host geometry constructors (boxes, polygons,
 * sheets, plane lists) in owning guards and query the export's design and the host journal.
 */
#include "GeometryFixture.h"

#include <filesystem>
#include <fstream>

#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcLocalPlacement.h>
#include <ifc4/IfcProduct.h>
#include <ifc4/IfcProject.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/export/SpatialStructure.h>

namespace gtest_geo {

std::string DesignText(const DesignParts& parts) {
  // The model object is assembled as text. `levels` and `elements` are always written, so they
  // must hold valid JSON; the colour table and global origin are written only when non-empty, so
  // an empty string leaves the key out rather than writing an empty value.
  std::string model = R"({"id": 0, "name": "Default", "units": {"master": )" + std::to_string(parts.masterUnit) +
                      R"(, "storage": 2075, "uorPerStorage": )" + std::to_string(parts.uorPerStorage) + "}";
  model += R"(, "levels": )" + parts.levels;
  if (!parts.colourTable.empty()) model += R"(, "colourTable": )" + parts.colourTable;
  if (!parts.globalOrigin.empty()) model += R"(, "globalOrigin": )" + parts.globalOrigin;
  model += R"(, "elements": )" + parts.elements + "}";
  // The file holds exactly one model. `gcs` and `materials` are top-level keys after the models
  // array and are again left out when empty. The closing brace is added in the return.
  std::string text = R"({"format": "hsa-design/1", "models": [)" + model + "]";
  if (!parts.gcs.empty()) text += R"(, "gcs": )" + parts.gcs;
  if (!parts.materials.empty()) text += R"(, "materials": )" + parts.materials;
  return text + "}";
}

void GeometryTest::SetUp() {
  DesignFixture::SetUp();
  // A fatal failure or skip in the base fixture stops here, so the toolkit is not started and no
  // export is begun over a design that did not load.
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(IfcExp_StartToolkit());
  // With the defaults this means no filter file, tolerance 1.0 and a maximum facet length of 0.
  Begin();
}

void GeometryTest::TearDown() {
  // The export is ended before the base fixture tears down, so the context and cache go first.
  End();
  DesignFixture::TearDown();
}

void GeometryTest::Begin(const std::string& filter, double tolerance, double maxFacetLength) {
  // Calling `End` first lets a test call `Begin` several times, each time replacing the export
  // with a fresh cache, as the profile tests do per case.
  End();
  hsa::Session& host = hsa::Session::Get();
  if (!filter.empty()) {
    // A folder per filter: the options read the file anew for each export.
    const auto folder = Scratch().Path() / ("filter" + std::to_string(++m_filters));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "IFC_GeometryFilter.set") << filter;
    // The trailing slash is appended to the folder path, and `IFC_EXP_FILTER` names only the file
    // inside that folder.
    host.DefineCfg(L"IFCDIR_SETTING", pw::FromUtf8(folder.string() + "/"));
    host.DefineCfg(L"IFC_EXP_FILTER", L"IFC_GeometryFilter.set");
  } else {
    // Without a filter the variable is removed, so a filter set by an earlier `Begin` in the same
    // test does not carry over.
    host.UndefineCfg(L"IFC_EXP_FILTER");
  }
  // The cache is made first because the context receives its raw pointer; `End` resets them in the
  // opposite order.
  m_cache = std::make_unique<CGeometryCache>(tolerance, maxFacetLength);
  m_context = std::make_unique<CExportContext>(m_cache.get());
  m_context->BeginExport(ScratchPathW("geometry.ifc").c_str(), m_header.Get());
  ASSERT_NE(m_context->Design(), nullptr);
  // Clearing the journal after the export has begun means `MessageCount` sees only messages raised
  // by the test's own steps.
  hsa::TheJournal().Clear();
}

void GeometryTest::End() {
  m_context.reset();
  m_cache.reset();
}

ifc4::IfcProject* GeometryTest::Project() { return Context().Spatial()->Project(); }

std::string GeometryTest::Save(const std::string& name) {
  const std::string path = ScratchPath(name);
  // This is `EXPECT` rather than `ASSERT`, so the path is still returned when saving fails, and
  // the path is printed with the failure.
  EXPECT_TRUE(Design()->SaveAs(path)) << path;
  return path;
}

void GeometryTest::PlaceAtOrigin(ifc4::IfcProduct* product) {
  CLocalPlacement placement(Transform::Identity());
  // No parent is given, and `false` writes the location without the relocation origin, as the
  // placement tests show for that flag.
  product->ObjectPlacement(placement.GetIfcLocalPlacement(nullptr, false));
}

std::vector<RoseObject*> InstancesOf(RoseDesign* design, RoseDomain* cls, bool subtypes) {
  std::vector<RoseObject*> out;
  RoseCursor cursor(design, cls, subtypes);
  while (RoseObject* o = cursor.Next()) out.push_back(o);
  return out;
}

size_t CountOf(RoseDesign* design, RoseDomain* cls, bool subtypes) { return InstancesOf(design, cls, subtypes).size(); }

int MessageCount(const std::string& text) {
  int n = 0;
  // Only journal entries of kind "messageCentre" are read. A match is a substring of the brief,
  // and each entry counts once however often the text appears in it.
  for (const hsa::JournalEntry& e : hsa::TheJournal().OfKind("messageCentre"))
    if (e.Get("brief").find(text) != std::string::npos) ++n;
  return n;
}

Breps Box(const DRange3d& range) {
  vnbreplist* l = nullptr;
  EXPECT_EQ(hsaVNBrepList_constructSlab(&l, &range), 0);
  return Breps(l);
}

Polys BoxPolygons(const DRange3d& range, bool inward) {
  Breps box = Box(range);
  vnpolylist* polygons = nullptr;
  EXPECT_EQ(hsaVNBrepList_getPolyList(box, &polygons, 0), 0);
  // Reversing every polygon of the box turns all six face normals inward.
  if (inward) hsaVNPolyList_reverseOrientation(polygons);
  return Polys(polygons);
}

Element ReadElement(uint32_t position) {
  KCElementDescr* d = nullptr;
  EXPECT_EQ(hsaElmdscr_read(&d, position, hsaModelRef_getActive()), HSA_SUCCESS) << position;
  return Element(d);
}

Polys Polygon(const std::vector<DPoint3d>& points) {
  vnpolylist* l = nullptr;
  EXPECT_EQ(hsaVNPolyList_construct(&l, points.data(), static_cast<int>(points.size())), 0);
  return Polys(l);
}

Breps Sheet(const std::vector<DPoint3d>& outline) {
  Polys polygons = Polygon(outline);
  vnbreplist* l = nullptr;
  EXPECT_EQ(hsaVNBrepList_constructFromPolyList(&l, polygons.Address()), HSA_SUCCESS);
  return Breps(l);
}

vnplanelist* PlaneList(const std::vector<Plane>& planes) {
  vnplanelist* all = nullptr;
  for (const Plane& p : planes) {
    vnplanelist* one = nullptr;
    // If a constructor fails, the planes appended so far are returned; an empty input returns
    // null.
    if (hsaVNPlaneList_construct(&one) != HSA_SUCCESS) break;
    hsaVNPlane_initFromNormalAndOrigin(hsaVNPlaneList_getPlane(one, 0), &p.normal, &p.origin);
    hsaVNPlaneList_append(&all, &one);
  }
  return all;
}

int FeatureCount(vnfeaturelist* list) {
  int n = 0;
  while (hsaVNFeatureList_getFeature(list, n)) ++n;
  return n;
}

void GiveTwoMaterials(vnbreplist* breps) {
  // Only the first B-rep is touched: face 0 is given Oak and face 1 is given Glass.
  vnbrep* b = hsaVNBrepList_getBrep(breps, 0);
  hsaVNBrep_setRenderingMaterialName(b, 0, L"Oak");
  hsaVNBrep_setRenderingMaterialName(b, 1, L"Glass");
}

}  // namespace gtest_geo
