/*
 * Exports a curtain wall element and, when its grid topology is available, its panels and mullions
 * as separate part elements. CreateBreps looks up the grid and, once one is found, gives the wall
 * no body of its own. ExportComposition relies on CreateBreps having run: it builds a temporary
 * element for each panel face and mullion edge of the grid and hands it to a
 * CExpKemCurtainWallPart. Each part fills a property bag from its definition, resolves its class
 * from the bag's catalog type and item, and writes itself at once under the wall's decomposition
 * relation. The wall's placement comes from the grid's local plane.
 */
#include <velmora/export/ExpKemCurtainWall.h>

#include <cmath>
#include <vector>

#include <hsa/core/model.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/ids.h>
#include <ifc4/IfcRoot.h>
#include <velmora/export/ExportAsIfcEntity.h>
#include <velmora/export/ExportPropsBag.h>
#include <velmora/export/MaterialAssociations.h>
#include <velmora/step/StepCodec.h>
#include <velmora/geometry/LocalPlacement.h>
#include <velmora/script/MapValue.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

using Corvane::Building::CurtainWalls::CurtainWall;
using Corvane::Building::CurtainWalls::CurtainWallPtr;
using Corvane::Building::CurtainWalls::MullionDef;
using Corvane::Building::CurtainWalls::PanelDef;
using Corvane::Building::Elements::BuildingEditElemHandle;
using Corvane::IFC::CMessageOut;

namespace {

// Property set that every part value is stored under.
constexpr const wchar_t* kPartSet = L"CurtainWallPart";
// Unit word for lengths; Number uses it unless given another.
constexpr const wchar_t* kLength = L"bWorkingUnitsType";

// Right-handed cross product.
DVec3d Cross(const DVec3d& a, const DVec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Stores the bag's values of one kind of part in the order of their table.
class PartValues {
 public:
  explicit PartValues(CExportPropsBag& bag) : m_bag(bag) {}
  void Number(const wchar_t* name, double number, const wchar_t* word = kLength) {
    m_bag.AddNumber(kPartSet, name, number, word);
  }
  // Stores x and y as two length values.
  void Pair(const wchar_t* x, const wchar_t* y, const DPoint2d& pair) {
    Number(x, pair.x);
    Number(y, pair.y);
  }
  void Text(const wchar_t* name, const std::wstring& text) {
    // Text values carry no unit word.
    m_bag.AddValue(kPartSet, name, L"", CMapValue(CString(text.c_str())));
  }
  // What panel and mullion definitions share, in their tables' order.
  template <class Def>
  void Definition(const Def& def, const wchar_t* typeName) {
    Pair(L"offset.x", L"offset.y", def.offset);
    Pair(L"thickness.x", L"thickness.y", def.thickness);
    Text(L"Type", typeName);
    Text(L"CellName", def.cell);
    Text(L"MaterialName", def.material);
    Text(L"ExternalId", def.externalId);
  }

 private:
  CExportPropsBag& m_bag;
};

}  // namespace

CExpKemCurtainWall::CExpKemCurtainWall(CClassMapping* classMapping, BuildingEditElemHandle* exportItem,
                                       CurtainWallPtr curtainWall)
    : CExpKemElement(classMapping, exportItem), m_curtainWall(std::move(curtainWall)) {}

CExpKemCurtainWall::~CExpKemCurtainWall() = default;

void CExpKemCurtainWall::GetMaterialNames(CMaterialNameList& list) {
  if (!IsDecomposed()) CExpKemElement::GetMaterialNames(list);
}

void CExpKemCurtainWall::ComputePlacement() {
  // Applies only when no placement exists yet and the wall has geometry.
  const auto* geometry = !m_placement && m_curtainWall ? m_curtainWall->GetGeometryCP() : nullptr;
  if (geometry) {
    const DRange2d range = geometry->GetLocalRange();
    // The second point lies a third of the local width along x from the low corner, so a width
    // from 0 to 6 gives dx 2 and points (0, low y) and (2, low y). A width below 1e-7 becomes
    // zero, the points coincide and the cross product vanishes.
    double dx = (range.high.x - range.low.x) / 3.0;
    if (std::fabs(dx) < 1e-7) dx = 0.0;
    const DPoint2d p1 = range.low;
    const DPoint2d p2{p1.x + dx, p1.y};
    DPoint3d a, b;
    DVec3d y, unused;
    // The first evaluation also yields the in-plane y direction.
    if (geometry->EvaluatePoint(p1, a, y) == HSA_SUCCESS && geometry->EvaluatePoint(p2, b, unused) == HSA_SUCCESS) {
      // z is the normal of the plane spanned by the grid's x step and y.
      DVec3d z = Cross(DVec3d{b.x - a.x, b.y - a.y, b.z - a.z}, y);
      const double length = z.Magnitude();
      // A grid without width spans no plane: the element default places it.
      if (length > 0.0) {
        z = {z.x / length, z.y / length, z.z / length};
        // The normal is flipped so it never points downward, and x then follows as y × z.
        if (z.z < 0) z = {-z.x, -z.y, -z.z};
        ::Transform transform;
        // Origin at the low corner, with axes y × z, y and z.
        transform.InitFromOriginAndVectors(a, Cross(y, z), y, z);
        m_placement = std::make_unique<CLocalPlacement>(transform);
      }
    }
  }
  CExpKemElement::ComputePlacement();
}

// A decomposed wall leaves its body to its parts.
bool CExpKemCurtainWall::IsBodyRequired() { return !IsDecomposed() && CExpKemElement::IsBodyRequired(); }

vnbreplist* CExpKemCurtainWall::CreateBreps() {
  auto* topology = m_curtainWall ? m_curtainWall->GetTopologyP() : nullptr;
  // A grid that needs moving to world coordinates and fails to move is not used.
  if (topology && topology->NeedsTransformToWorld() && topology->TransformToWorld() != HSA_SUCCESS) topology = nullptr;
  m_grid = topology;
  // With a grid the wall makes no body of its own; without one, the element's usual body is made.
  return m_grid ? nullptr : CExpKemElement::CreateBreps();
}

void CExpKemCurtainWall::ExportComposition(CExportAsIfcEntity* writer) {
  BuildingEditElemHandle* element = GetExportItem();
  // There is nothing to compose without a grid, so this depends on CreateBreps having run first.
  if (!m_grid || !element) return;
  // Parts are created in the element's model, or in the active model when it has none.
  PlxModelRef* model = element->GetModelRef() ? element->GetModelRef() : hsaModelRef_getActive();
  std::vector<int> ids;
  // Panel ids come from the grid's mesh faces and mullion ids from its edges.
  m_grid->CollectFacesInMesh(ids, 1);
  for (const int id : ids) {
    BuildingEditElemHandle part(nullptr, false, false, false, false);
    // The part writes itself in its constructor and is discarded at once; a face whose panel
    // element cannot be made is skipped.
    if (CurtainWall::CreatePanelElement(*m_curtainWall, part, *element, id, model) == HSA_SUCCESS && part.IsValid())
      CExpKemCurtainWallPart(this, writer, &part, CExpKemCurtainWallPart::kPanel, static_cast<uint32_t>(id));
  }
  m_grid->CollectEdgesInMesh(ids, 1, 0);
  for (const int id : ids) {
    BuildingEditElemHandle part(nullptr, false, false, false, false);
    if (CurtainWall::CreateMullionElement(*m_curtainWall, part, *element, id, model) == HSA_SUCCESS && part.IsValid())
      CExpKemCurtainWallPart(this, writer, &part, CExpKemCurtainWallPart::kMullion, static_cast<uint32_t>(id));
  }
}

CExpKemCurtainWallPart::CExpKemCurtainWallPart(CExpKemCurtainWall* wall, CExportAsIfcEntity* writer,
                                               BuildingEditElemHandle* element, int kind, uint32_t id)
    : CExpKemElement(&m_mapping, element), m_wall(wall), m_kind(kind), m_id(id) {
  // Parts sit under the wall's decomposition relation when there is a wall.
  SetParent(writer, wall ? wall->GetDecompositionRel(writer) : nullptr, true, false);
  const bool panel = kind == kPanel;
  m_properties =
      std::make_unique<CExportPropsBag>(panel ? L"CurtainWall_Panel" : L"CurtainWall_Mullion", L"Default", element);
  // Without a wall no definition values are added.
  if (wall) {
    if (panel)
      MakePanelProperties();
    else
      MakeMullionProperties();
  }
  const wchar_t* type = nullptr;
  const wchar_t* item = nullptr;
  m_properties->GetCatalogTypeAndItem(type, item);
  m_mapping.SetCatalogNames(type, item);
  // A part whose class cannot be resolved from the catalog type and item is not written.
  if (!m_mapping.ResolveClass()) return;
  std::unique_ptr<CExportAsIfcEntity> partWriter(CExportAsIfcEntity::CreateWriter(this));
  // Counts as written only when the writer exists and Export returns more than zero.
  m_written = partWriter && partWriter->Export() > 0;
}

CExpKemCurtainWallPart::~CExpKemCurtainWallPart() = default;

// Indexes the names; anything outside 0 to 2 gives Invalid.
const wchar_t* CExpKemCurtainWallPart::PanelTypeName(int type) {
  static constexpr const wchar_t* kNames[] = {L"Wireframe", L"Prism", L"ParametricCell"};
  return type >= 0 && type < 3 ? kNames[type] : L"Invalid";
}

const wchar_t* CExpKemCurtainWallPart::MullionTypeName(int type) {
  static constexpr const wchar_t* kNames[] = {L"Wireframe",         L"Prism",         L"Tube", L"StaticProfile",
                                              L"ParametricProfile", L"ParametricCell"};
  // Anything outside 0 to 5 gives Invalid.
  return type >= 0 && type < 6 ? kNames[type] : L"Invalid";
}

// H for horizontal and V for vertical, both as HV, neither as empty text.
std::wstring CExpKemCurtainWallPart::MirrorText(bool horizontal, bool vertical) {
  return std::wstring(horizontal ? L"H" : L"") + (vertical ? L"V" : L"");
}

void CExpKemCurtainWallPart::MakePanelProperties() {
  // The part's id selects the panel definition.
  const PanelDef& def = m_wall->GetCurtainWall().GetPanelDefCR(static_cast<int>(m_id));
  PartValues values(*m_properties);
  values.Definition(def, PanelTypeName(def.type));
  values.Text(L"Mirror", MirrorText(def.mirrorH, def.mirrorV));
}

void CExpKemCurtainWallPart::MakeMullionProperties() {
  const MullionDef& def = m_wall->GetCurtainWall().GetMullionDefCR(static_cast<int>(m_id));
  PartValues values(*m_properties);
  values.Definition(def, MullionTypeName(def.type));
  const BuildingEditElemHandle* element = GetExportItem();
  // The profile area is computed with the element's model, or with none when there is no element,
  // and tagged with the area unit word.
  values.Number(L"ProfileArea", def.GetProfileArea(element ? element->GetModelRef() : nullptr), L"bAreaUnitsType");
  values.Pair(L"offsetToRangeCenter.x", L"offsetToRangeCenter.y", def.GetOffsetToRangeCenter());
  values.Pair(L"offsetToThicknessCenter.x", L"offsetToThicknessCenter.y", def.GetOffsetToThicknessCenter());
  values.Number(L"windowSupport", def.windowSupport);
  values.Pair(L"semiRange.x", L"semiRange.y", def.semiRange);
  // Tagged with the angle unit word.
  values.Number(L"dihedralAngle", def.dihedralAngle, L"bAngleUnitsType");
}

CExportProps* CExpKemCurtainWallPart::GetPropertyExporter() { return m_properties.get(); }

void CExpKemCurtainWallPart::GetMaterialNames(CMaterialNameList& list) {
  CMapValue material;
  // An empty name would make a nameless material: the element rule instead.
  if (m_properties->GetValue(L"CurtainWallPart/@MaterialName", material) && !material.IsEmpty()) {
    // A found name becomes the part's only material entry.
    CMaterialNameEntry entry;
    entry.name = material.ToString();
    list.entries.push_back(std::move(entry));
    return;
  }
  CExpKemEntity::GetMaterialNames(list);
}

void CExpKemCurtainWallPart::SetIfcAttributes(RoseObject* object) {
  CExpKemElement::SetIfcAttributes(object);
  auto* root = rose_cast<ifc4::IfcRoot>(object);
  if (!root) return;
  CString name;
  // Named from the panel or mullion message with the part's id, encoded as UTF-8.
  CMessageOut::Format(name, m_kind == kPanel ? MSG_PANEL_NAME : MSG_MULLION_NAME, static_cast<int>(m_id));
  root->Name(wcs2ifc_Encode(name, CP_UTF8));
}

// Builds the path as the part's id, then its kind, then the parent's id list when a parent writer
// and exporter exist, so a panel and a mullion with equal ids get different paths.
vnidlist* CExpKemCurtainWallPart::CreateIdPath() {
  vnidlist* path = nullptr;
  vnidlist* kind = nullptr;
  if (hsaVNIdList_construct(&path, m_id) != HSA_SUCCESS || hsaVNIdList_construct(&kind, m_kind) != HSA_SUCCESS ||
      hsaVNIdList_append(path, kind) != HSA_SUCCESS) {
    // Any construction or append failure frees the path.
    hsaVNIdList_free(&path);
  } else if (CExpKemEntity* parent = GetParentWriter() ? GetParentWriter()->GetExporter() : nullptr) {
    if (const vnidlist* parentPath = parent->GetIdList()) hsaVNIdList_append(path, parentPath);
  }
  // kind is freed in every case.
  hsaVNIdList_free(&kind);
  return path;
}
