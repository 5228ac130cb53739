#pragma once
// The exporters of a decomposed curtain wall: the wall itself is placed on its
// grid surface and has no body of its own; its panels and mullions are
// written as objects of their own under the wall's element decomposition,
// classified through the mapping tables by the catalog types
// "CurtainWall_Panel" and "CurtainWall_Mullion" (item "Default").

#include <cstdint>
#include <memory>
#include <string>

#include <hsa/framework/curtainwall.h>
#include <velmora/export/ClassMapping.h>
#include <velmora/export/ExpKemElement.h>

class CExportPropsBag;

class CExpKemCurtainWall : public CExpKemElement {
 public:
  // Holds a reference to the host curtain wall for its lifetime.
  CExpKemCurtainWall(CClassMapping* classMapping, Corvane::Building::Elements::BuildingEditElemHandle* exportItem,
                     Corvane::Building::CurtainWalls::CurtainWallPtr curtainWall);
  ~CExpKemCurtainWall() override;

  // Nothing once decomposed (the parts carry the materials).
  void GetMaterialNames(CMaterialNameList& list) override;
  // On the grid surface: origin at the grid's first corner, y along the
  // surface's up vector, z its normal turned up; else the element default.
  void ComputePlacement() override;
  bool IsBodyRequired() override;
  // The panels, then the mullions, each written at once.
  void ExportComposition(CExportAsIfcEntity* writer) override;
  // None when the wall has a grid (its parts are the body).
  vnbreplist* CreateBreps() override;

  const Corvane::Building::CurtainWalls::CurtainWall& GetCurtainWall() const { return *m_curtainWall; }
  bool IsDecomposed() const { return m_grid != nullptr; }

 private:
  Corvane::Building::CurtainWalls::CurtainWallPtr m_curtainWall;
  Corvane::Building::CurtainWalls::Topology* m_grid = nullptr;
};

class CExpKemCurtainWallPart : public CExpKemElement {
 public:
  enum Kind { kPanel = 1, kMullion = 2 };

  // Builds the part's property bag, classifies it and, when it has a class,
  // writes it under the wall's decomposition at once; the element is the
  // caller's and outlives the part.
  CExpKemCurtainWallPart(CExpKemCurtainWall* wall, CExportAsIfcEntity* writer,
                         Corvane::Building::Elements::BuildingEditElemHandle* element, int kind, uint32_t id);
  ~CExpKemCurtainWallPart() override;

  CExportProps* GetPropertyExporter() override;
  // The definition's material name, else the element rule.
  void GetMaterialNames(CMaterialNameList& list) override;
  // The element's attributes, named "Panel.<id>" or "Mullion.<id>".
  void SetIfcAttributes(RoseObject* object) override;
  // id, kind, then the wall's id path.
  vnidlist* CreateIdPath() override;

  // Written when the class resolved and the writer wrote an object.
  bool IsWritten() const { return m_written; }

  // The words of the definitions' type values; "Invalid" for any other.
  static const wchar_t* PanelTypeName(int type);
  static const wchar_t* MullionTypeName(int type);
  // "H" for a horizontal mirror followed by "V" for a vertical one; empty
  // when neither.
  static std::wstring MirrorText(bool horizontal, bool vertical);

 private:
  void MakePanelProperties();
  void MakeMullionProperties();

  CExpKemCurtainWall* m_wall;
  int m_kind;
  uint32_t m_id;
  CClassMapping m_mapping;
  std::unique_ptr<CExportPropsBag> m_properties;
  bool m_written = false;
};
