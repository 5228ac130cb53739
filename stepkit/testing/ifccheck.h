// One checker for every IFC file the system writes: our own EXPRESS check (stepkit-tool check)
// and the three independent readers set up by scripts/install-peers.sh (web-ifc, IfcPlusPlus,
// IFC-Lite). A reader that is not set up is reported as unavailable, never as a failure.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace hsa::testing {

struct PeerReport {
  bool available = false;  // the reader is set up on this machine
  bool opened = false;     // it read the file (web-ifc: opened; IfcPlusPlus, IFC-Lite: entities, no exception)
  int exitCode = -1;
  std::string schema;  // as the reader reports it
  long entities = 0;
  std::map<std::string, long> types;          // web-ifc: instances per entity type (own type only)
  std::map<std::string, long> withSubtypes;   // web-ifc: the eight counted classes with subtypes
  long productsWithMesh = 0;                  // web-ifc, IFC-Lite: products that got geometry
  std::map<std::string, std::string> meshed;  // web-ifc: "IfcWall" -> "3/3"
  std::string output;                         // what the reader printed
};

struct IfcFileReport {
  bool checked = false;  // stepkit-tool ran and found no violation
  std::string checkOutput;
  PeerReport webIfc;
  PeerReport ifcpp;
  PeerReport lite;  // IFC-Lite meshes openings too, so its productsWithMesh can be higher than web-ifc's
  long Count(const std::string& type) const;  // web-ifc's count of a type (own type), 0 when absent
};

// Runs all four; geometry asks web-ifc to mesh the products too (IFC-Lite always does). strict: a
// mandatory attribute left unset fails our check too, as it does for the file of a whole export
// (a test's writer alone may leave the attributes to others).
IfcFileReport CheckIfcFile(const std::string& path, bool geometry = true, bool strict = false);

// The folder of the set-up readers: $HSA_PEERS_DIR, else the build's default.
std::string PeersDir();

// What web-ifc meshes of each product, by GlobalId (ifc-summary.js): its class and the box of its
// mesh in metres (low x, y, z, high x, y, z), where it has one. Not available where the reader or
// the script is not set up.
struct ProductBox {
  std::string cls;
  bool meshed = false;
  double box[6] = {};
};
struct ProductBoxes {
  bool available = false;
  std::map<std::string, ProductBox> byGlobalId;
};
ProductBoxes ReadProductBoxes(const std::string& path);

// What web-ifc meshes of each product (spaces too), by GlobalId (product-meshes.js beside this file):
// each placed geometry's vertex count and box, and the product's vertices, each once, in millimetres
// to a tenth (Z up), and the volume its triangles enclose (m3). A box can hide a copy placed on
// another; these show each. With probes (lines, each a point in millimetres and a unit direction),
// where each line crosses the product's mesh, as distances from its point, each once and in order:
// none where a line runs through a hole. With the errors web-ifc printed while meshing (a curve it
// takes for self-intersecting), each product's with it. Not available where web-ifc is not set up.
struct MeshProbe {
  std::array<double, 3> point{};
  std::array<double, 3> direction{0, 0, 1};
};
struct PlacedGeometry {
  int vertices = 0;
  std::array<double, 6> box{};  // low x, y, z, high x, y, z
};
struct ProductMesh {
  std::string cls;
  std::vector<PlacedGeometry> geometries;
  std::set<std::array<double, 3>> vertices;
  double volume = 0.0;
  std::vector<std::vector<double>> crossings;  // by probe, in the order given
  std::vector<std::string> errors;             // what web-ifc printed as errors while meshing it
};
struct ProductMeshes {
  bool available = false;
  bool read = false;  // the script ran and its summary was read
  std::map<std::string, ProductMesh> byGlobalId;
  std::vector<std::string> errors;  // what web-ifc printed as errors while meshing, no product's
};
ProductMeshes ReadProductMeshes(const std::string& path, const std::vector<MeshProbe>& probes = {});

}  // namespace hsa::testing
