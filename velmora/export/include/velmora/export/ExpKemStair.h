#pragma once
// The exporters of a host stair case: the stair has no body of its own; its
// flights (IfcStairFlight, with the flight's property bag), landings
// (IfcSlab) and stringers (proxies) are written as parts of their own under
// the stair's element decomposition, each an exporter of host geometry that
// is no host element.

#include <cstdint>
#include <memory>
#include <string>

#include <velmora/export/ExpKemElement.h>

class CExportPropsBag;
struct vnflight;
struct vnformrecipelist;
struct vnpartref;
struct vnstaircase;
struct vnstaircaselist;

class CExpKemStair : public CExpKemElement {
 public:
  // Takes the stair-case list over; the class is expected to be an IfcStair
  // (message 215 otherwise).
  CExpKemStair(vnstaircaselist* stairCaseList, CClassMapping* classMapping,
               Corvane::Building::Elements::BuildingEditElemHandle* exportItem);
  ~CExpKemStair() override;

  void GetMaterialNames(CMaterialNameList& /*list*/) override {}
  void Transform(const ::Transform& t, const ::Transform& inverse) override;
  // At the foot of the first flight's run line, at its head's height, x
  // along the run; the stair case moved into it.
  void ComputePlacement() override;
  bool IsBodyRequired() override { return false; }
  // Flights, landings, stringers, then the members.
  void ExportComposition(CExportAsIfcEntity* writer) override;
  vnbreplist* CreateBreps() override { return nullptr; }

  // The flight's values in the bag, in their table's order: counts always,
  // lengths above the point tolerance, the nosing always.
  static void AddFlightProperties(vnflight* flight, CExportPropsBag& bag);
  // The volume of the B-reps and of each recipe's quantity record, stored as
  // "NetVolume" above the cube of the point tolerance.
  static void AddNetVolume(vnformrecipelist* recipes, vnbreplist* breps, CExportPropsBag& bag);

 private:
  void ExportFlights(CExportAsIfcEntity* writer);
  void ExportLandings(CExportAsIfcEntity* writer);
  void ExportStringers(CExportAsIfcEntity* writer);

  vnstaircaselist* m_list;
  vnstaircase* m_stair;
};

// Symbology of a stair part: colour, style, weight, level.
struct CVNGeomSymbology {
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
};

class CExpKemVNGeom : public CExpKemEntity {
 public:
  // Takes the recipe and B-rep lists over (the caller's pointers become
  // null); named "<kind>.<number>". The mapping and the properties (may be
  // null) outlive the part.
  CExpKemVNGeom(CClassMapping* classMapping, vnformrecipelist** recipes, vnbreplist** breps, const char* kind,
                int number, CExportProps* properties);
  ~CExpKemVNGeom() override;

  // The reference is not owned and outlives the part; either may be null.
  void SetPartRef(const vnpartref* partRef) { m_partRef = partRef; }
  void SetSymbology(const CVNGeomSymbology* symbology);

  CExportProps* GetPropertyExporter() override { return m_properties; }
  // The part's rendering material, else its part name, else the first
  // recipe's part name.
  void GetMaterialNames(CMaterialNameList& list) override;
  // The identity, linked to the parent; the recipes recomputed and given the
  // part's symbology and part where they have none of their own.
  void ComputePlacement() override;
  // Name, Description and Tag (the id path), GlobalId from the name and the
  // parent's object.
  void SetIfcAttributes(RoseObject* object) override;
  // The name, then the parent's id path.
  vnidlist* CreateIdPath() override;
  // The recipes' bodies, then a copy of the B-reps.
  vnbreplist* CreateBreps() override;

  const std::string& Name() const { return m_name; }

 private:
  vnformrecipelist* m_recipes;
  vnbreplist* m_breps;
  std::string m_name;
  CExportProps* m_properties;
  const vnpartref* m_partRef = nullptr;
  std::unique_ptr<CVNGeomSymbology> m_symbology;
};
