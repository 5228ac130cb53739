/*
 * Writes doors and windows as fill elements. A door's operation is inferred from its footprint:
 * CollectArcs walks the element descriptors and nested cells, gathering arcs with y measured from
 * the centre and counting ellipses; DoorSwing_FromArcs chooses by arc count; and OneArc and
 * TwoArcs choose by sweep and by which side the far ends lie on. The swing's rotated flag decides
 * whether ShiftOrigin adds a half turn to the shift that moves the origin to the profile's range
 * corner. After the base export, overall width and height are written in project units. The type
 * key is extended with the door operation and frame parameter values.
 */
#include <velmora/export/ExportAsIfcFillElement.h>

#include <cmath>

#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/datagroups/instance.h>
#include <hsa/geom/brep.h>
#include <hsa/port/format.h>
#include <ifc4/IfcDoorStyle.h>
#include <ifc4/IfcDoorType.h>
#include <ifc4/IfcWindowStyle.h>
#include <ifc4/IfcWindowType.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/TypeObjects.h>
#include <velmora/export/VelmoraApp.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/script/ProjectUnits.h>

namespace {

// Radians, just above a quarter turn.
constexpr double kQuarterSweep = 1.58;

// Member names of the door operation, in the order of its enumeration; the
// door type's enumeration has a member of each name.
constexpr const wchar_t* kOperationNames[] = {L"SINGLE_SWING_LEFT",
                                              L"SINGLE_SWING_RIGHT",
                                              L"DOUBLE_DOOR_SINGLE_SWING",
                                              L"DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_LEFT",
                                              L"DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT",
                                              L"DOUBLE_SWING_LEFT",
                                              L"DOUBLE_SWING_RIGHT",
                                              L"DOUBLE_DOOR_DOUBLE_SWING",
                                              L"SLIDING_TO_LEFT",
                                              L"SLIDING_TO_RIGHT",
                                              L"DOUBLE_DOOR_SLIDING",
                                              L"FOLDING_TO_LEFT",
                                              L"FOLDING_TO_RIGHT",
                                              L"DOUBLE_DOOR_FOLDING",
                                              L"REVOLVING",
                                              L"ROLLINGUP",
                                              L"USERDEFINED",
                                              L"NOTDEFINED"};

const wchar_t* OperationName(ifc4::IfcDoorStyleOperationEnum operation) {
  // The enum value is used as an index, so value 0 maps to the first name, and any value past the
  // table maps to USERDEFINED.
  const auto index = static_cast<size_t>(operation);
  return index < std::size(kOperationNames) ? kOperationNames[index] : L"USERDEFINED";
}

// The far end of an arc (the end farther from the centre's y, the start on a
// tie) and its near end.
struct ArcEnds {
  DPoint3d farEnd, nearEnd;
};
ArcEnds EndsOf(const DoorSwingArc& arc) {
  // The y values were already made relative to the arc centre by CollectArcs, so this compares
  // distances from the centre's line.
  if (std::fabs(arc.end.y) > std::fabs(arc.start.y)) return {arc.end, arc.start};
  return {arc.start, arc.end};
}

using Op = ifc4::IfcDoorStyleOperationEnum;

DoorSwing TwoArcs(const DoorSwingArc& first, const DoorSwingArc& second) {
  if (std::fabs(first.sweep) > kQuarterSweep || std::fabs(second.sweep) > kQuarterSweep)
    return {ifc4::IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING, false};
  const ArcEnds a = EndsOf(first), b = EndsOf(second);
  // The product is positive only when both far ends lie strictly on one side: 0.9 and 0.8 give
  // 0.72, a single swing that is not rotated, while -0.9 and -0.8 give a rotated one; a far end at
  // y 0 makes the product 0 and falls to the opposite case.
  if (a.farEnd.y * b.farEnd.y > 0) return {ifc4::IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING, !(a.farEnd.y > 0)};
  // The left leaf is the one whose near end has the smaller x; on a tie b is taken.
  const ArcEnds& left = b.nearEnd.x <= a.nearEnd.x ? b : a;
  return {left.farEnd.y > 0 ? ifc4::IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT
                            : ifc4::IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_LEFT,
          false};
}

DoorSwing OneArc(const DoorSwingArc& arc) {
  // This test uses >= while TwoArcs uses >. Left is chosen when centre.x is below half the primary
  // radius: radius 0.9 and centre.x 0.4 give 0.45 > 0.4, so DOUBLE_SWING_LEFT.
  if (std::fabs(arc.sweep) >= kQuarterSweep)
    return {arc.primaryRadius * 0.5 > arc.centre.x ? ifc4::IfcDoorStyleOperationEnum_DOUBLE_SWING_LEFT
                                                   : ifc4::IfcDoorStyleOperationEnum_DOUBLE_SWING_RIGHT,
            false};
  const ArcEnds ends = EndsOf(arc);
  // Take centre (0,0), start (1,0) and end (0,1): the far end is the end because 1 > 0, its y is
  // positive, and far x 0 is not greater than near x 1, so the result is SINGLE_SWING_LEFT, not
  // rotated.
  if (ends.farEnd.y > 0)
    return {ends.farEnd.x > ends.nearEnd.x ? ifc4::IfcDoorStyleOperationEnum_SINGLE_SWING_RIGHT
                                           : ifc4::IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT,
            false};
  // When the far end has y <= 0 the x comparison is mirrored and rotated is true, so ShiftOrigin
  // applies the half turn.
  return {ends.farEnd.x <= ends.nearEnd.x ? ifc4::IfcDoorStyleOperationEnum_SINGLE_SWING_RIGHT
                                          : ifc4::IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT,
          true};
}

void CollectArcs(const KCElementDescr* element, std::vector<DoorSwingArc>& arcs, int& ellipses) {
  for (; element; element = element->next) {
    const int type = element->el.type;
    if (type == HSA_CELL_HEADER_ELM) {
      // Arcs and ellipses nested inside cells are counted too.
      CollectArcs(element->components, arcs, ellipses);
    } else if (type == HSA_ELLIPSE_ELM) {
      ++ellipses;
    } else if (type == HSA_ARC_ELM) {
      DoorSwingArc arc;
      if (hsaArc_extract(nullptr, nullptr, &arc.sweep, &arc.primaryRadius, &arc.secondaryRadius, nullptr, &arc.centre,
                         &arc.start, &arc.end, &element->el) != HSA_SUCCESS)
        continue;
      // Only y is made relative to the centre; x stays absolute because OneArc compares centre.x
      // directly.
      arc.start.y -= arc.centre.y;
      arc.end.y -= arc.centre.y;
      arcs.push_back(arc);
    }
  }
}

}  // namespace

DoorSwing DoorSwing_FromArcs(const std::vector<DoorSwingArc>& arcs, int ellipses) {
  switch (arcs.size()) {
    case 0:
      // With no arcs, any ellipse means REVOLVING.
      return {ellipses != 0 ? ifc4::IfcDoorStyleOperationEnum_REVOLVING : ifc4::IfcDoorStyleOperationEnum_USERDEFINED,
              false};
    case 1:
      return OneArc(arcs[0]);
    case 2:
      return TwoArcs(arcs[0], arcs[1]);
    case 4:
      return {ifc4::IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING, false};
    default:
      // Three arcs, or more than four, give a default-constructed DoorSwing.
      return {};
  }
}

DoorSwing DoorSwing_FromFootprint(const KCElementDescr* footprint) {
  std::vector<DoorSwingArc> arcs;
  int ellipses = 0;
  CollectArcs(footprint, arcs, ellipses);
  return DoorSwing_FromArcs(arcs, ellipses);
}

int CExportAsIfcFillElement::Export() {
  const int written = CExportAsIfcEntity::Export();
  // If the base export made no instance, its result is returned unchanged.
  if (!m_object) return written;
  double width = 0, height = 0;
  if (!m_exporter->GetOverallSize(width, height)) return written;
  CExportContext* context = CExportContext::GetCurrent();
  const CProjectUnits* units = context ? context->Units() : nullptr;
  if (!units) return written;
  CEntityAttrAccess access(m_object);
  // Sizes are scaled to project units and written only when above the precision: a scale of 1000
  // turns a height of 2.1 into 2100. Zero or negative sizes are never written.
  if (height * units->Scale() > units->Precision()) access.SetDouble(L"OverallHeight", height * units->Scale());
  if (width * units->Scale() > units->Precision()) access.SetDouble(L"OverallWidth", width * units->Scale());
  return written;
}

void CExportAsIfcFillElement::AppendTypeKey(std::wstring& key) {
  auto* element = m_exporter ? m_exporter->GetExportItem() : nullptr;
  // With no element or no frame parameter list the key is unchanged.
  if (!element || !m_frameParameters) return;
  const auto& instances = element->GetCatalogCollection().GetInstances();
  for (const std::wstring& path : *m_frameParameters) {
    const Corvane::Building::CatalogInstance::CatalogProperty* property = nullptr;
    for (const auto& instance : instances)
      if ((property = instance.FindCatalogSchemaItem(path.c_str()))) break;
    if (property)
      key.append(property->value.c_str()).append(L";");
    else
      key.append(L"<null>;");
  }
}

void CExportAsIfcFillElement::ShiftOrigin(bool rotated) {
  DRange3d range;
  const vnbreplist* profile = m_exporter->ProfileBreps();
  // Without a profile the origin stays where the placement put it.
  if (!profile || hsaVNBrepList_getCount(profile) == 0 || hsaVNBrepList_getRange(profile, &range) != HSA_SUCCESS)
    return;
  ::Transform forward, inverse;
  cvxTransform_initIdentity(&forward);
  cvxTransform_initIdentity(&inverse);
  if (!rotated) {
    // Unrotated, only x and z shift, so the range's low x and z move to 0: a low x of 0.3 takes x
    // 0.3 to 0. Y is left unchanged.
    forward.form3d[0][3] = -range.low.x;
    forward.form3d[2][3] = -range.low.z;
    inverse.form3d[0][3] = range.low.x;
    inverse.form3d[2][3] = range.low.z;
  } else {
    // p -> (high.x - p.x, -p.y, p.z - low.z): a half turn about z; its own
    // inverse but for the z shift.
    forward.form3d[0][0] = -1;
    forward.form3d[1][1] = -1;
    forward.form3d[0][3] = range.high.x;
    forward.form3d[2][3] = -range.low.z;
    inverse.form3d[0][0] = -1;
    inverse.form3d[1][1] = -1;
    inverse.form3d[0][3] = range.high.x;
    inverse.form3d[2][3] = range.low.z;
  }
  m_exporter->Transform(forward, inverse);
}

CExportAsIfcDoor::CExportAsIfcDoor(CExpKemEntity* exporter)
    : CExportAsIfcFillElement(exporter, &DoorFrameParameters()) {}

void CExportAsIfcDoor::AppendTypeKey(std::wstring& key) {
  // The operation number leads the key (value 1 gives "1;"), so doors with different operations
  // never share a key.
  key.append(pw::FormatW(L"%d;", static_cast<int>(m_operation)).c_str());
  CExportAsIfcFillElement::AppendTypeKey(key);
}

void CExportAsIfcDoor::InitTypeObject(CExportTypeObject& typeObject) {
  RoseObject* object = typeObject.GetObject();
  if (auto* style = rose_cast<ifc4::IfcDoorStyle>(object)) {
    // An IfcDoorStyle takes the enum directly, while an IfcDoorType gets the member name as text
    // through OperationName.
    style->OperationType(m_operation);
    style->ConstructionType(ifc4::IfcDoorStyleConstructionEnum_USERDEFINED);
    style->Sizeable(ROSE_FALSE);
  } else if (rose_cast<ifc4::IfcDoorType>(object)) {
    CEntityAttrAccess(object).SetText(L"OperationType", OperationName(m_operation));
  }
  CExportAsIfcFillElement::InitTypeObject(typeObject);
}

void CExportAsIfcDoor::PreparePlacement(CClassMapping* mapping) {
  // The footprint is read here, and Export calls this before the type object lookup, so
  // m_operation is final by then.
  CExportAsIfcFillElement::PreparePlacement(mapping);
  const KCElementDescr* footprint = m_exporter->Footprint();
  if (!footprint) {
    // Without a footprint the operation stays as it was and the shift is unrotated.
    ShiftOrigin(false);
    return;
  }
  const DoorSwing swing = DoorSwing_FromFootprint(footprint);
  // A USERDEFINED result keeps the previous m_operation.
  if (swing.operation != ifc4::IfcDoorStyleOperationEnum_USERDEFINED) m_operation = swing.operation;
  ShiftOrigin(swing.rotated);
}

CExportAsIfcWindow::CExportAsIfcWindow(CExpKemEntity* exporter)
    : CExportAsIfcFillElement(exporter, &WindowFrameParameters()) {}

void CExportAsIfcWindow::InitTypeObject(CExportTypeObject& typeObject) {
  RoseObject* object = typeObject.GetObject();
  if (auto* style = rose_cast<ifc4::IfcWindowStyle>(object)) {
    // Window construction and operation are always written as NOTDEFINED; nothing is derived from
    // geometry.
    style->ConstructionType(ifc4::IfcWindowStyleConstructionEnum_NOTDEFINED);
    style->OperationType(ifc4::IfcWindowStyleOperationEnum_NOTDEFINED);
    style->Sizeable(ROSE_FALSE);
  } else if (auto* type = rose_cast<ifc4::IfcWindowType>(object)) {
    type->PartitioningType(ifc4::IfcWindowTypePartitioningEnum_NOTDEFINED);
  }
  CExportAsIfcFillElement::InitTypeObject(typeObject);
}

void CExportAsIfcWindow::PreparePlacement(CClassMapping* mapping) {
  CExportAsIfcFillElement::PreparePlacement(mapping);
  // Windows only ever get the unrotated shift.
  ShiftOrigin(false);
}
