#pragma once
// An export of its own for the geometry tests: a small design (one model,
// chosen units, levels, optional global origin and geographic coordinate
// system), a geometry cache and an export context whose filter file the test
// chooses, and a project to hang representation contexts on.

#include <memory>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/geom/brep.h>
#include <hsa/geomtypes.h>
#include <hsa/testing/owned.h>
#include <ifc4/fwd.h>
#include <velmora/export/ExportContext.h>
#include <velmora/geometry/GeometryCache.h>
#include <velmora/testing/ExportFixture.h>

struct vnfeaturelist;
struct vnplanelist;

namespace gtest_geo {

// The design: units in the model, the levels and sections given as JSON texts.
struct DesignParts {
  int masterUnit = 2125;        // millimetre
  double uorPerStorage = 1000;  // storage unit metre: 1 UOR = 1 mm
  std::string levels = R"([{"id": 1, "name": "Walls", "displayed": true, "colour": 3},
      {"id": 2, "name": "Slabs", "displayed": true, "colour": 4}])";
  std::string globalOrigin;  // "[x, y, z]" or empty
  std::string gcs;           // the gcs section or empty
  std::string colourTable = R"({"3": [255, 0, 0], "4": [0, 0, 255], "5": [0, 255, 0]})";
  std::string materials = R"([{"name": "Oak", "baseColour": [0.6, 0.4, 0.2]},
      {"name": "Glass", "baseColour": [0.7, 0.9, 1.0]}])";
  std::string elements = "[]";  // the model's elements
};
std::string DesignText(const DesignParts& parts);

class GeometryTest : public vtest::DesignFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string DesignText() const override { return gtest_geo::DesignText(Parts()); }
  virtual DesignParts Parts() const { return {}; }

  // Ends the running export and begins a new one whose filter file holds
  // `filter` (none when empty), with a new geometry cache.
  void Begin(const std::string& filter = "", double tolerance = 1.0, double maxFacetLength = 0.0);
  void End();

  CGeometryCache& Cache() { return *m_cache; }
  CExportContext& Context() { return *m_context; }
  RoseDesign* Design() { return m_context->Design(); }
  // The export's project (made when the export begins, with the export's units).
  ifc4::IfcProject* Project();
  // The design written to a scratch file; its path.
  std::string Save(const std::string& name);
  // The product placed at the world origin: a product with a shape needs a placement.
  template <class T>
  T* Placed(T* product) {
    PlaceAtOrigin(product);
    return product;
  }

 private:
  void PlaceAtOrigin(ifc4::IfcProduct* product);

  vtest::HeaderList m_header;
  std::unique_ptr<CGeometryCache> m_cache;
  std::unique_ptr<CExportContext> m_context;
  int m_filters = 0;
};

// Instances of a class (subtypes included) in the design, in design order.
std::vector<RoseObject*> InstancesOf(RoseDesign* design, RoseDomain* cls, bool subtypes = true);
size_t CountOf(RoseDesign* design, RoseDomain* cls, bool subtypes = true);
// Every message of the journal with that number in its brief, as shown.
int MessageCount(const std::string& text);

// Host bodies for the tests, freed by their guards.
using Breps = hsa::testing::Owned<hsaVNBrepList_free>;
using Polys = hsa::testing::Owned<hsaVNPolyList_free>;

Breps Box(const DRange3d& range);
// The box's six faces, every face pointing inward (reversed) when asked.
Polys BoxPolygons(const DRange3d& range, bool inward = false);
Polys Polygon(const std::vector<DPoint3d>& points);
// A planar sheet of the outline.
Breps Sheet(const std::vector<DPoint3d>& outline);

// A plane as the form tests give it: through the origin, facing along the normal.
struct Plane {
  DPoint3d origin;
  DVec3d normal;
};
// A new host plane list of the planes (owned by the caller); null for none.
vnplanelist* PlaneList(const std::vector<Plane>& planes);
// The features of a host feature list.
int FeatureCount(vnfeaturelist* list);
// The first B-rep's face 1 made of glass, the others of oak.
void GiveTwoMaterials(vnbreplist* breps);

using Element = hsa::testing::Owned<hsaElmdscr_freeAll>;
// The element at that position of the active model.
Element ReadElement(uint32_t position);

}  // namespace gtest_geo
