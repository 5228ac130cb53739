#pragma once
// The material of each written element: its exporter gives material names,
// optional layer thicknesses and layer-set usage parameters, or the records
// of its parts written as shape aspects, and they become a single material,
// a material list, a layer set (with its usage), a profile set or a
// constituent set related to the element by an IfcRelAssociatesMaterial.
// Materials, sets and relations are shared wherever their defining texts are
// equal; everything lives until the end of the export.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <hsa/port/wstring.h>
#include <ifc4/fwd.h>
#include <velmora/export/RelationshipCollector.h>

class CExportProps;

// A thickness the exporter did not give.
inline constexpr double kNoMaterialThickness = -1000.0;

struct CMaterialNameEntry {
  WString name;
  double thickness = kNoMaterialThickness;  // export length units
  unsigned char ventilated = 0;
};

// What an element's exporter gives of its material.
struct CMaterialNameList {
  std::vector<CMaterialNameEntry> entries;
  int direction = -1;   // 0 AXIS1, 1 AXIS2, 2 AXIS3
  int sense = -1;       // 0 POSITIVE, 1 NEGATIVE
  double offset = 0.0;  // from the reference line, export length units
};

// A part of an element written as a shape aspect.
struct CShapeAspectRecord {
  ifc4::IfcShapeAspect* aspect = nullptr;
  WString name;
  double volume = 0.0;
  double length = -2.0;  // host units; -2 when not available
};

// What the material collector reads of one written element.
struct CMaterialSource {
  CMaterialNameList names;
  std::vector<CShapeAspectRecord> aspects;
  // The element's property exporter, which takes the aspects' widths as base
  // quantities; null for none.
  CExportProps* properties = nullptr;
};

class CMaterialAssociations : public CRelationshipPart {
 public:
  CMaterialAssociations();
  ~CMaterialAssociations() override;

  // Reads the writer's material source (none: no material).
  void PerElement(const WrittenObject& written) override;
  // Relates an element (IfcElement only) to the material definition its
  // source asks for: the constituent set when it has aspects, else by class
  // the layer path (walls), the profile path (beams and columns) or the
  // default path; nothing for an empty source.
  void Associate(RoseObject* object, CMaterialSource source);

 private:
  struct Shared {
    RoseObject* definition = nullptr;
    ifc4::IfcRelAssociatesMaterial* relation = nullptr;
  };

  void AssociateDefault(RoseObject* object, CMaterialNameList names);
  bool AssociateLayers(RoseObject* object, const CMaterialNameList& names);
  bool AssociateProfile(RoseObject* object, const CMaterialNameList& names);
  void AssociateConstituents(RoseObject* object, CMaterialSource& source);

  ifc4::IfcMaterial* FindOrCreateMaterial(const WString& name);
  Shared* FindOrCreateLayerSet(const CMaterialNameList& names);
  static ifc4::IfcRelAssociatesMaterial* CreateRelation(RoseObject* definition, const std::string& name,
                                                        RoseObject* owner, bool prefixEntityName = true);
  static void Relate(ifc4::IfcRelAssociatesMaterial* relation, RoseObject* object);

  std::map<WString, Shared> m_materials;
  std::map<WString, Shared> m_layerSets;
  std::map<std::string, ifc4::IfcRelAssociatesMaterial*> m_materialLists;
  std::map<std::string, ifc4::IfcRelAssociatesMaterial*> m_usages;
  // The keys of the element at hand are written here, their room kept from element to element.
  WString m_layerSetKey;
  std::string m_usageKey;
  std::map<std::string, ifc4::IfcRelAssociatesMaterial*> m_constituentSets;
};
