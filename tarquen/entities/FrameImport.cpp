// Doors and windows on import: a host frame carrying the product's body, or a
// part of the "IFC_doors" cell library chosen by the style's operation type
// and fitted to the product's size or to the opening it fills.
#include <cmath>
#include <numbers>
#include <string>
#include <strings.h>

#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/geom/projections.h>
#include <zephrin/VnHelper.h>

#include "entities/ChordTolerance.h"
#include "entities/HostHandle.h"
#include "ifc2x3/IfcDoor.h"
#include "ifc2x3/IfcDoorLiningProperties.h"
#include "ifc2x3/IfcDoorPanelProperties.h"
#include "ifc2x3/IfcDoorStyle.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRelDefinesByType.h"
#include "ifc2x3/IfcRepresentation.h"
#include "ifc2x3/IfcWindow.h"
#include "ifc2x3/IfcWindowLiningProperties.h"
#include "ifc2x3/IfcWindowStyle.h"

namespace {

// Frame type given to door frames when they are built and again in FinishFrame, so a library cell
// loaded with its own type still ends up with this one.
constexpr int DOOR_FRAME = 52;
// The same for windows: set at construction and again in FinishFrame.
constexpr int WINDOW_FRAME = 54;
// Brep type that DropCurves strips from a body list.
constexpr int WIRE_BREP = 3;
// Feature number the swing-arc projection list is created with, together with the name IfcBaseArc.
constexpr int SWING_ARC_FEATURE = -100001;
// Passed unchanged to every cell-library load, for doors and windows alike.
constexpr int LIBRARY_TYPES = 0x1fbf;
constexpr double LIBRARY_SCALE = 1000000.0;
constexpr wchar_t LIBRARY[] = L"IFC_doors";
// An overall size below this (the unset real too) counts as missing.
constexpr double SMALLEST_SIZE = 0.001;
// A lining depth, once scaled to host units, must be above this before ApplyLining sets it as the
// recipes' top height. Zero, negative and NaN depths are skipped.
constexpr double SMALLEST_HEIGHT = 0.0001;
constexpr int NAME_CHARS = 64;

using FrameList = HostHandle<hsaVNFrameList_free>;
using PerforatorList = HostHandle<hsaVNPerforatorList_free>;

// A library cell name, plus whether the loaded part must be flipped in x by MirrorPart.
struct LibraryPart {
  const wchar_t* name;
  bool mirrored;
};

// Maps a door style's operation to its library cell. Left and right variants of the same swing
// share one cell, with the right-hand one mirrored: SINGLE_SWING_RIGHT gives IFC_AB mirrored.
// Sliding and folding variants have separate cells instead. Any operation not listed falls to
// IFC_AA.
LibraryPart DoorPart(int operation) {
  switch (operation) {
    case ifc2x3::IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT:
      return {L"IFC_AB", false};
    case ifc2x3::IfcDoorStyleOperationEnum_SINGLE_SWING_RIGHT:
      return {L"IFC_AB", true};
    case ifc2x3::IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING:
      return {L"IFC_AC", false};
    case ifc2x3::IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_LEFT:
      return {L"IFC_AD", false};
    case ifc2x3::IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT:
      return {L"IFC_AD", true};
    case ifc2x3::IfcDoorStyleOperationEnum_DOUBLE_SWING_LEFT:
      return {L"IFC_AE", false};
    case ifc2x3::IfcDoorStyleOperationEnum_DOUBLE_SWING_RIGHT:
      return {L"IFC_AE", true};
    case ifc2x3::IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING:
      return {L"IFC_AF", false};
    case ifc2x3::IfcDoorStyleOperationEnum_SLIDING_TO_LEFT:
      return {L"IFC_BE", false};
    case ifc2x3::IfcDoorStyleOperationEnum_SLIDING_TO_RIGHT:
      return {L"IFC_BF", false};
    case ifc2x3::IfcDoorStyleOperationEnum_DOUBLE_DOOR_SLIDING:
      return {L"IFC_BD", false};
    case ifc2x3::IfcDoorStyleOperationEnum_FOLDING_TO_LEFT:
      return {L"IFC_BC", false};
    case ifc2x3::IfcDoorStyleOperationEnum_FOLDING_TO_RIGHT:
      return {L"IFC_BB", false};
    case ifc2x3::IfcDoorStyleOperationEnum_DOUBLE_DOOR_FOLDING:
      return {L"IFC_BA", false};
    default:
      return {L"IFC_AA", false};
  }
}

// Only the two double-panel operations give IFC_XY. Every other operation gives IFC_XX.
const wchar_t* WindowPart(int operation) {
  return operation == ifc2x3::IfcWindowStyleOperationEnum_DOUBLE_PANEL_VERTICAL ||
                 operation == ifc2x3::IfcWindowStyleOperationEnum_DOUBLE_PANEL_HORIZONTAL
             ? L"IFC_XY"
             : L"IFC_XX";
}

bool Missing(double size) { return !(std::fabs(size) >= SMALLEST_SIZE); }

// Identity axes with the point placed in the translation column. It positions the hinge, and a
// window part's range corner.
Transform Translation(const DPoint3d& to) {
  Transform t = Transform::Identity();
  t.form3d[0][3] = to.x, t.form3d[1][3] = to.y, t.form3d[2][3] = to.z;
  return t;
}

// The placement's axes at the point: a door's or window's frame turns with its product, so that
// what it measures across and up is what its file measures, whatever its body (swept, a brep, mapped).
Transform AxesAt(const Transform& placement, const DPoint3d& point) {
  Transform system = placement;
  // Only the translation column is replaced, so any turn, mirror or scale in the placement stays
  // in the result.
  system.form3d[0][3] = point.x, system.form3d[1][3] = point.y, system.form3d[2][3] = point.z;
  return system;
}

// The overall size the file gives (either size, in host units) kept by a frame that carries the
// product's body: neither its body nor the opening it fills says it, and both exports write it.
template <class Filling>
void KeepOverallSize(vnframe* frame, Filling* product, double scale) {
  // File sizes times the scale give host units, and a missing size becomes 0. The frame's size is
  // set only when at least one size is positive; otherwise the frame keeps whatever size it had.
  // For example, width 0.9, unset height and scale 1000 call setSize(900, 0, 0).
  const double width = Missing(product->OverallWidth()) ? 0.0 : product->OverallWidth() * scale;
  const double height = Missing(product->OverallHeight()) ? 0.0 : product->OverallHeight() * scale;
  if (width > 0 || height > 0) hsaVNFrame_setSize(frame, width, height, 0);
}

// The first frame of a new list made from a frame of that type.
vnframe* NewFrameList(vnframelist** out, int frameType) {
  // The handle frees the constructed frame when the function returns, so the caller works only
  // with frame 0 of *out. Null is returned when construction or duplication fails.
  HostHandle<hsaVNFrame_free> frame(hsaVNFrame_construct(frameType));
  if (!frame || hsaVNFrame_duplicate(out, frame) != 0) return nullptr;
  return hsaVNFrameList_getFrame(*out, 0);
}

// The curves of a body read with its plan symbol (a product of mapped body reads
// every representation): a frame embeds its body's solids and sheets only.
void DropCurves(vnbreplist* breps) {
  // A null list is allowed, because a failed body read leaves the list empty.
  if (breps) hsaVNBrepList_stripBrepsByType(breps, WIRE_BREP);
}

// The first brep's level given to the frame.
void TakeLevelOfFirstBrep(vnframe* frame, vnbreplist* breps) {
  // Only the level is taken over. setSymbology writes all four values at once, so the frame's own
  // colour, style and weight are read first and written back unchanged. If the first brep's
  // symbology cannot be read, the frame keeps its level.
  uint32_t level = 0;
  int colour = 0, style = 0, weight = 0;
  if (hsaVNBrep_getSymbology(hsaVNBrepList_getBrep(breps, 0), nullptr, nullptr, nullptr, &level) != 0) return;
  hsaVNFrame_getSymbology(frame, &colour, &style, &weight, nullptr);
  hsaVNFrame_setSymbology(frame, colour, style, weight, level);
}

// A frame whose 3D elements are the chain (copied), in a new list.
vnframe* FrameOfElements(vnframelist** out, const KCElementDescr* chain, int frameType) {
  // Returns null when the frame cannot be built from the elements. The constructor takes no type,
  // so the type is set afterwards.
  if (hsaVNFrame_constructFrom3DElmdscr(out, chain, nullptr, nullptr, 0, 0, 0, 0) != 0) return nullptr;
  vnframe* frame = hsaVNFrameList_getFrame(*out, 0);
  hsaVNFrame_setType(frame, frameType);
  return frame;
}

// A library part mirrored within its own width, keeping its own system.
void MirrorPart(vnframe* frame) {
  // x' = -x + (high.x - low.x) flips a part lying on [0, w] onto the same span: with w = 900, x =
  // 100 goes to 800. The local coordinates are read first and restored afterwards, so the part's
  // own system is not mirrored with its geometry. If either read fails, the part is left as it is.
  Transform own;
  DRange3d range;
  if (hsaVNFrame_getLocalCoords(frame, &own) != 0 || hsaVNFrame_getRange(frame, &range) != 0) return;
  Transform mirror = Transform::Identity();
  mirror.form3d[0][0] = -1;
  mirror.form3d[0][3] = range.high.x - range.low.x;
  hsaVNFrame_transform(frame, &mirror);
  hsaVNFrame_setLocalCoords(frame, &own);
}

// The part's range (of its perforation, else of its bodies) and its own system.
bool PartRangeAndSystem(vnframe* frame, bool fromRangeOrigin, DRange3d* range, Transform* system) {
  // The perforation range is preferred. If the perforations or their range cannot be read, the
  // frame's body range is used instead, and the function fails only when that also cannot be read.
  PolyList perforations;
  if (hsaVNFrame_getPerfoList(frame, perforations.Out()) != 0 || hsaVNPolyList_getRange(perforations, range) != 0)
    if (hsaVNFrame_getRange(frame, range) != 0) return false;
  // With fromRangeOrigin (windows), the system sits at the range's low corner with identity axes.
  // Otherwise (doors), the part's own local system is used, normalized before FitFrameToSize
  // scales its columns.
  if (fromRangeOrigin) {
    *system = Translation(range->low);
  } else if (hsaVNFrame_getLocalCoords(frame, system) != 0 || hsaVNTMatrix_normalize2(system) != 0) {
    return false;
  }
  return true;
}

// placement × system⁻¹ carries the part from its own system into the placement, and undoes any
// column scaling put into the system. A singular system leaves the frame where it is.
void MoveIntoPlacement(vnframe* frame, const Transform& placement, const Transform& system) {
  Transform inverse;
  if (!inverse.InverseOf(system)) return;
  const Transform move = placement * inverse;
  hsaVNFrame_transform(frame, &move);
}

// Each lining set of the style whose scaled depth is above SMALLEST_HEIGHT becomes the fixed top
// height of every form recipe on the frame, and the list is written back. A LiningDepth of 0.1 at
// scale 1000 gives 100. Returns failure when there is no style or no property sets. Otherwise it
// returns the status of the last recipe set, or success when no recipe was set.
template <class Lining, class Style>
int ApplyLining(Style* style, vnframe* frame, double scale) {
  if (!style || !style->isset_HasPropertySets()) return VNTarquen_FAILURE;
  int result = VNTarquen_SUCCESS;
  const auto sets = style->HasPropertySets();
  for (size_t i = 0; i < sets.size(); ++i) {
    auto* lining = rose_cast<Lining>(sets[i]);
    if (!lining) continue;
    const double height = scale * lining->LiningDepth();
    RecipeList recipes;
    if (!(height > SMALLEST_HEIGHT) || hsaVNFrame_getFormRecipeList(frame, recipes.Out()) != 0) continue;
    // The loop stops at the first index with no recipe. Because result is overwritten each time,
    // only the last status survives.
    for (int k = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, k); ++k)
      result = hsaVNFormRecipe_setTopFixedHeight(recipe, height);
    hsaVNFrame_setFormRecipeList(frame, recipes);
  }
  return result;
}

// Returns the RelatingType of the first IfcRelDefinesByType that lists the object, cast to Style.
// If that type is of another kind the result is null, and later relations are not looked at.
template <class Style>
Style* StyleOfType(ifc2x3::IfcObject* object) {
  for (RoseObject* used : object->UsedIn(ifc2x3::IfcRelDefinesByType::Domain(), "RelatedObjects"))
    if (auto* relation = rose_cast<ifc2x3::IfcRelDefinesByType>(used))
      return rose_cast<Style>(relation->RelatingType());
  return nullptr;
}

// The product's form recipes on the frame (made when there is none yet); the
// frame's system at the first recipe's origin, its axes kept. A frame that carries the
// product's body as its 3D elements takes the origin alone: the recipes are the same
// solids, which both exports would write twice.
vnframe* AddRecipes(ifc2x3::IfcProduct* product, vnframelist** out, vnframe* frame, int frameType, bool replace,
                    bool bodyCarried, double scale, double angleScale, Transform* system) {
  // If the recipes fail to read or none are found, the frame is returned unchanged and the system
  // is left untouched.
  RecipeList recipes;
  if (product->GetFormRecipes(recipes.Out(), scale, angleScale) != VNTarquen_SUCCESS || !recipes ||
      hsaVNFormRecipeList_getCount(recipes) == 0)
    return frame;
  // When the frame already carries the body, the recipes are not added, but the first one still
  // moves the origin below. A list is made here only when there is none. A null frame afterwards
  // makes the caller skip FinishFrame.
  if (!bodyCarried) {
    if (!*out) frame = NewFrameList(out, frameType);
    if (!frame) return nullptr;
    // Doors (replace) overwrite any recipes the frame had, including lining heights ApplyLining
    // just set. Windows add to them.
    if (replace)
      hsaVNFrame_setFormRecipeList(frame, recipes);
    else
      hsaVNFrame_addFormRecipeList(frame, recipes);
  }
  Transform first;
  // Only the first recipe's translation is used; its axes are ignored, so the system keeps its own
  // axes.
  if (hsaVNFormRecipe_getLocalCoords(hsaVNFormRecipeList_getFormRecipe(recipes, 0), &first) == 0)
    *system = AxesAt(*system, DPoint3d{first.form3d[0][3], first.form3d[1][3], first.form3d[2][3]});
  return frame;
}

// Whether a mapping only moves (turns, mirrors) what it maps: its axes of unit length, square.
bool OnlyMoves(const Transform& mapping) {
  // Every pair of columns of the 3×3 part is dotted. Each column with itself must give 1, and each
  // distinct pair 0, within 1e-9. A 90° turn or a mirror passes. A column scaled by 2 gives 4 and
  // fails, and a shear gives a nonzero cross term. The translation is not checked.
  constexpr double kSquare = 1e-9;
  const auto dot = [&](int i, int j) {
    return mapping.form3d[0][i] * mapping.form3d[0][j] + mapping.form3d[1][i] * mapping.form3d[1][j] +
           mapping.form3d[2][i] * mapping.form3d[2][j];
  };
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(dot(i, i) - 1.0) > kSquare) return false;
    for (int j = i + 1; j < 3; ++j)
      if (std::fabs(dot(i, j)) > kSquare) return false;
  }
  return true;
}

// The number a shared frame is named by, 0 when the product's body shares none: products share a
// frame only where their bodies are alike. A body of one mapped item that only moves its map
// shares the map's frame, moved by the mapping (handed out placed); one that stretches it only
// the frame of that same mapped item; any other body that of the same body representation. Another
// shared representation (a plan symbol) shares nothing.
int SharedBodyNumber(ifc2x3::IfcProduct* product, double scale, Transform* mapping) {
  // The first representation whose identifier matches "Body", ignoring case, is taken as the body.
  ifc2x3::IfcProductRepresentation* shape = product->GetShape();
  const auto representations = shape ? shape->Representations() : decltype(shape->Representations())();
  ifc2x3::IfcRepresentation* body = nullptr;
  for (size_t i = 0; i < representations.size() && !body; ++i) {
    const char* identifier = representations[i] ? representations[i]->RepresentationIdentifier() : nullptr;
    if (identifier && strcasecmp(identifier, "Body") == 0) body = representations[i];
  }
  // With no body, 0 is returned and the mapping is not written.
  if (!body) return 0;
  Transform placement;
  // A placement that cannot be read counts as identity, so the mapping is always written from here
  // on.
  if (product->GetPlacementTransform(&placement, scale) != VNTarquen_SUCCESS) placement = Transform::Identity();
  const auto items = body->Items();
  auto* mapped = items.size() == 1 ? rose_cast<ifc2x3::IfcMappedItem>(items[0]) : nullptr;
  ifc2x3::IfcRepresentation* map = mapped ? mapped->GetMappedRepresentation() : nullptr;
  Transform target;
  // When the body is not one mapped item, or its mapping transform cannot be read, the body
  // representation's own id is used and the mapping is just the placement.
  if (!map || mapped->GetMappingTransform(&target, scale) != VNTarquen_SUCCESS) {
    *mapping = placement;
    return static_cast<int>(body->EntityId());
  }
  *mapping = placement * target;
  return static_cast<int>(OnlyMoves(target) ? map->EntityId() : mapped->EntityId());
}

// The frame shares its body with other products' (named after it) only where they are alike; the
// mapping moves the shared frame to this product.
bool ShareBody(ifc2x3::IfcProduct* product, bool* shared, double scale, Transform* mapping, int* number) {
  // A number is looked up only when the caller asked, with shared non-null and true; otherwise
  // *number keeps the caller's 0. A null mapping still needs somewhere to be written, hence the
  // local own. Afterwards *shared reports whether a number was found, so the request is dropped
  // for a product with no body.
  if (!shared || !*shared) return false;
  Transform own;
  *number = SharedBodyNumber(product, scale, mapping ? mapping : &own);
  *shared = *number != 0;
  return *shared;
}

void FinishFrame(ifc2x3::IfcBuildingElement* product, vnframe* frame, int frameType, int sharedNumber,
                 const Transform& system, bool rebuildOrigin) {
  // The type is set here even on library parts, so every frame ends up typed as a door or window
  // frame. A shared frame is named IfcShared# plus the number, for example IfcShared#412.
  hsaVNFrame_setType(frame, frameType);
  if (sharedNumber != 0) hsaVNFrame_setName(frame, (L"IfcShared#" + std::to_wstring(sharedNumber)).c_str());
  hsaVNFrame_setLocalCoords(frame, &system);
  // Only doors ask for the origin to be rebuilt after the system is set.
  if (rebuildOrigin) hsaVNFrame_rebuildOrigin(frame);
  // The host ids are copied only when the product has a list.
  if (vnidlist* ids = product->GetHostIdList()) hsaVNFrame_setIdList(frame, ids);
}

}  // namespace

namespace ifc2x3 {

// A style held in m_style comes before the one related by type.
IfcDoorStyle* IfcDoor::GetStyle() { return m_style ? m_style : StyleOfType<IfcDoorStyle>(this); }

// Windows consult only the type relation.
IfcWindowStyle* IfcWindow::GetStyle() { return StyleOfType<IfcWindowStyle>(this); }

// Unlike the case-insensitive "Body" match in SharedBodyNumber, "Plan" must match exactly. A door
// with its own plan symbol gets no swing arc in GetFrames.
bool IfcDoor::HasPlanRepresentation() {
  IfcProductRepresentation* shape = GetShape();
  if (!shape) return false;
  const auto representations = shape->Representations();
  for (size_t i = 0; i < representations.size(); ++i) {
    const char* identifier = representations[i] ? representations[i]->RepresentationIdentifier() : nullptr;
    if (identifier && std::string_view(identifier) == "Plan") return true;
  }
  return false;
}

int IfcDoor::CountPanels(bool* equalWidths) {
  if (equalWidths) *equalWidths = true;
  IfcDoorStyle* style = GetStyle();
  if (!style || !style->isset_HasPropertySets()) return 0;
  int panels = 0;
  double previous = 0.0;
  const auto sets = style->HasPropertySets();
  for (size_t i = 0; i < sets.size(); ++i) {
    auto* panel = rose_cast<IfcDoorPanelProperties>(sets[i]);
    if (!panel) continue;
    const double width = panel->PanelWidth();
    if (panels > 0 && width != previous && equalWidths) *equalWidths = false;
    previous = width;
    ++panels;
  }
  return panels;
}

// Draws the swing in the door's own range. For SINGLE_SWING_LEFT over x 0..900, the hinge is at
// (0,0) with radius 900, the arc runs 0..π/2, and a line goes from (0,0) to (0,900). For
// SINGLE_SWING_RIGHT the hinge is at x = 900 and the arc runs π/2..π. Two-leaf operations halve
// the radius and mirror a second leaf.
int IfcDoor::SetSwingArcProjection(vnframe* frame, int operationType, const DRange3d* range) {
  if (!frame || !range) return 0;
  const int op = operationType;
  const bool twoLeaves = op == IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING ||
                         op == IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_LEFT ||
                         op == IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT ||
                         op == IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING;
  const bool bothSides = op == IfcDoorStyleOperationEnum_DOUBLE_SWING_LEFT ||
                         op == IfcDoorStyleOperationEnum_DOUBLE_SWING_RIGHT ||
                         op == IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING;
  const bool opposite = op == IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_LEFT ||
                        op == IfcDoorStyleOperationEnum_DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT;
  const bool hingeRight = op == IfcDoorStyleOperationEnum_SINGLE_SWING_RIGHT ||
                          op == IfcDoorStyleOperationEnum_DOUBLE_SWING_RIGHT || opposite;
  const DRange3d& r = *range;
  const double width = std::fabs(r.high.x - r.low.x);
  double radius = twoLeaves ? width / 2 : width;
  // Negative range minima are clamped to 0, so the hinge never lies left of or below the origin.
  DPoint3d hinge{r.low.x < 0 ? 0.0 : r.low.x, r.low.y < 0 ? 0.0 : r.low.y, 0};
  // With low.x < 0, 2·low.x + width equals low.x + high.x. For a range of -100..1000 this gives
  // radius 900 from a hinge at 0, or 450 with two leaves.
  if (r.low.x < 0) radius = twoLeaves ? (2 * r.low.x + width) / 2 : 2 * r.low.x + width;
  constexpr double pi = std::numbers::pi;
  // Both-sides swings start at -π/2, so the arc covers both faces of the door.
  double start = bothSides ? -pi / 2 : 0.0, end = pi / 2;
  if (hingeRight) {
    hinge.x = r.low.x < 0 ? r.low.x + r.high.x : r.high.x;
    // Opposite swings run from π back to π/2, keeping the right-hinged leaf on the same face as
    // the left-hinged one.
    if (opposite) {
      start = pi, end = pi / 2;
    } else {
      start = pi / 2, end = bothSides ? 3 * pi / 2 : pi;
    }
  }
  BrepList leaf;
  const Transform atHinge = Translation(hinge);
  if (hsaVNBrepList_constructFromArcParameters(leaf.Out(), &atHinge, radius, radius, start, end,
                                               CurveChordTolerance()) != 0)
    return 0;
  // The open leaf is drawn as a line along y from the hinge, of length radius, extended below the
  // hinge by radius for both-sides swings.
  const DPoint3d line[] = {{hinge.x, hinge.y - (bothSides ? radius : 0.0), 0}, {hinge.x, hinge.y + radius, 0}};
  BrepList edge;
  if (hsaVNBrepList_constructFromLineStringList(edge.Out(), line, 2) == 0)
    vnhelper_BrepList_join(leaf.Address(), edge.Address());
  KCElementDescr* chain = nullptr;
  // If the first leaf cannot be turned into elements, the wire status is returned and no
  // projection is set.
  if (const StatusInt status = hsaVNBrepList_getElmdscrWire(leaf, &chain, 2, 0); status != 0) return status;
  if (twoLeaves) {
    // The other leaf mirrored about the door's middle (opening to the other
    // side for opposite swings).
    Transform mirror = Transform::Identity();
    mirror.form3d[0][0] = -1;
    mirror.form3d[1][1] = opposite ? -1 : 1;
    // x' = -x + 2·hinge.x + 2r reflects about the door's middle: with the hinge at 0 and r = 450,
    // the second hinge lands at 900. For opposite swings, y' = -y + 2·hinge.y also flips the leaf
    // to the other face.
    const double other = hingeRight ? hinge.x - 2 * radius : hinge.x + 2 * radius;
    mirror.form3d[0][3] = other + hinge.x;
    mirror.form3d[1][3] = opposite ? 2 * hinge.y : 0.0;
    hsaVNBrepList_transform(leaf, &mirror);
    KCElementDescr* second = nullptr;
    if (hsaVNBrepList_getElmdscrWire(leaf, &second, 2, 0) == 0) {
      // The second leaf's elements are appended to the tail of the first chain.
      KCElementDescr** tail = &chain;
      while (*tail) tail = &(*tail)->next;
      *tail = second;
    }
  }
  // The chain is freed once the projection list is made from it. The frame's status for setting
  // the list is returned.
  vnprojectionlist* projections = hsaVNProjectionList_create(chain, L"IfcBaseArc", SWING_ARC_FEATURE, true);
  hsaElmdscr_freeAll(&chain);
  return hsaVNFrame_setProjectionList(frame, projections);
}

// The transform argument is unused. The door variant reads IfcDoorLiningProperties.
int IfcDoorStyle::ApplyLiningDepth(vnframe* frame, Transform*, double scale) {
  return ApplyLining<IfcDoorLiningProperties>(this, frame, scale);
}

// The window variant reads IfcWindowLiningProperties.
int IfcWindowStyle::ApplyLiningDepth(vnframe* frame, Transform*, double scale) {
  return ApplyLining<IfcWindowLiningProperties>(this, frame, scale);
}

// Only the first feature of the filled opening is used. The length of its direction is the depth,
// used both for the perforator and as the sense distance, and its unit vector is the perforation
// direction. The placement is replaced by its inverse, or left as it is when singular, and the
// perforators are moved by it. Doors pass a copy of their placement, undoing the placement the
// whole frame gets afterwards, and windows pass identity. If the tool geometry cannot be read, the
// sense distance is still set, along with an empty perforator list.
VNTarquenResult IfcBuildingElement::SetPerforatorsFromFilledOpening(vnframe* frame, Transform* placement,
                                                                    double lengthScale, double angleScale) {
  if (!frame || !placement) return VNTarquen_FAILURE;
  FeatureList features;
  if (const VNTarquenResult found = GetFilledOpeningFeatures(features.Out(), lengthScale, angleScale);
      found != VNTarquen_SUCCESS)
    return found;
  vnfeature* first = hsaVNFeatureList_getFeature(features, 0);
  DVec3d direction{0, 0, 0};
  if (!first || hsaVNFeature_getDirection(first, &direction) != 0) return VNTarquen_FAILURE;
  const double depth = direction.Normalize();
  PerforatorList perforators;
  BrepList tool;
  if (hsaVNFeature_getToolGeom(first, tool.Out()) == 0)
    hsaVNPerforatorList_constructFromBrepList(perforators.Out(), tool, &direction, depth);
  Transform inverse;
  if (inverse.InverseOf(*placement)) *placement = inverse;
  if (perforators) hsaVNPerforatorList_transform(perforators, placement);
  hsaVNFrame_setSenseDistance2(frame, depth);
  return hsaVNFrame_setPerforatorList(frame, perforators);
}

// The system's x and y columns are scaled by part width over target width, and z by part height
// over target height, so placement × system⁻¹ stretches the part to size. For a 1000-wide part, a
// 0.9 door and scale 1000, across = 1000/900, and the inverse shrinks the part by 0.9. Depth
// follows width. A zero width or height only moves the part.
void IfcBuildingElement::FitFrameToSize(vnframe* frame, double width, double height, const Transform* placement,
                                        double scale, bool fromRangeOrigin) {
  DRange3d range;
  Transform system;
  if (!frame || !placement || !PartRangeAndSystem(frame, fromRangeOrigin, &range, &system)) return;
  const double w = width * scale, h = height * scale;
  if (w != 0 && h != 0) {
    const double across = (range.high.x - range.low.x) / w;
    cvxTransform_scaleMatrixColumns(&system, &system, across, across, (range.high.z - range.low.z) / h);
  }
  MoveIntoPlacement(frame, *placement, system);
}

// Scaling is left to ScaleTransformToFilledOpening. The frame is moved into the placement even
// when that fails, and its result is returned.
VNTarquenResult IfcBuildingElement::FitFrameToFilledOpening(vnframe* frame, const Transform* placement, double scale,
                                                            bool fromRangeOrigin) {
  DRange3d range;
  Transform system;
  if (!frame || !placement || !PartRangeAndSystem(frame, fromRangeOrigin, &range, &system)) return VNTarquen_FAILURE;
  const VNTarquenResult result = ScaleTransformToFilledOpening(&system, &range, scale);
  MoveIntoPlacement(frame, *placement, system);
  return result;
}

VNTarquenResult IfcDoor::GetFrames(vnframelist** out, double lengthScale, double angleScale, bool noPlacement,
                                   bool* shared, Transform* mapping) {
  if (!out) return VNTarquen_FAILURE;
  IfcDoorStyle* style = GetStyle();
  Transform placement, inverse;
  // If the placement cannot be read or cannot be inverted, both the placement and its inverse
  // become identity.
  if (GetPlacementTransform(&placement, lengthScale) != VNTarquen_SUCCESS || !inverse.InverseOf(placement))
    placement = inverse = Transform::Identity();
  Transform system = placement;
  vnframe* frame = nullptr;
  BrepList breps;
  const VNTarquenResult result = GetBodyBrepList(breps.Out(), lengthScale, angleScale, true, shared, mapping);
  DropCurves(breps);
  int sharedNumber = 0;
  // Runs after the body read, which also received shared and mapping, so the name number follows
  // the same request.
  ShareBody(this, shared, lengthScale, mapping, &sharedNumber);
  bool bodyCarried = false;
  if (result == VNTarquen_SUCCESS && breps && hsaVNBrepList_getCount(breps) > 0) {
    // The breps are moved into the door's own axes, so the embedded elements, the range and the
    // swing arc are all local. The whole frame is moved back by the placement at the end.
    hsaVNBrepList_transform(breps, &inverse);
    KCElementDescr* embedded = nullptr;
    hsaVNBrepList_getEmbeddedElmdscr(&embedded, breps, 0, 0, 4);
    // With no embedded elements, an empty door frame is still made, so that perforators and
    // recipes have a frame to go on.
    frame = embedded ? FrameOfElements(out, embedded, DOOR_FRAME) : NewFrameList(out, DOOR_FRAME);
    bodyCarried = embedded && frame;
    hsaElmdscr_freeAll(&embedded);
    if (frame) {
      // The frame's origin on its geometry, where the door stands.
      DPoint3d point;
      // The point is local, so placement.Multiply takes it back to the model before it becomes the
      // system's origin.
      if (hsaVNBrepList_getPointOnBrep(breps, &point) == 0) system = AxesAt(placement, placement.Multiply(point));
      KeepOverallSize(frame, this, lengthScale);
      DRange3d range;
      hsaVNBrepList_getRange(breps, &range);
      hsaVNFrame_setLocalCoords(frame, nullptr);
      TakeLevelOfFirstBrep(frame, breps);
      const int op = style ? static_cast<int>(style->OperationType()) : -1;
      // The swing arc needs a swing operation, which relies on the enum order from
      // SINGLE_SWING_LEFT to DOUBLE_DOOR_DOUBLE_SWING; a missing style gives -1, outside that
      // order. It also needs no Plan representation. A door with two or more panels of unequal
      // widths gets no arc.
      if (!HasPlanRepresentation() && op >= IfcDoorStyleOperationEnum_SINGLE_SWING_LEFT &&
          op <= IfcDoorStyleOperationEnum_DOUBLE_DOOR_DOUBLE_SWING) {
        bool equal = true;
        if (CountPanels(&equal) < 2 || equal) SetSwingArcProjection(frame, op, &range);
      }
      Transform perforatorPlacement = placement;
      SetPerforatorsFromFilledOpening(frame, &perforatorPlacement, lengthScale, angleScale);
      hsaVNFrame_transform(frame, &placement);
    }
  } else if (result == VNTarquen_SUCCESS && style) {
    if (noPlacement) system = Transform::Identity();
    const LibraryPart part = DoorPart(style->OperationType());
    // The cell is loaded only into an empty list. A list already there is used as it is.
    if (!*out) hsaVNCellLibrary_loadFrameListSingle(LIBRARY, part.name, LIBRARY_TYPES, LIBRARY_SCALE, out);
    frame = hsaVNFrameList_getFrame(*out, 0);
    if (frame) {
      if (part.mirrored) MirrorPart(frame);
      // If either size is missing, the part is fitted to the filled opening; otherwise it is
      // fitted to the overall size, measured in the part's own system.
      if (Missing(OverallWidth()) || Missing(OverallHeight()))
        FitFrameToFilledOpening(frame, &system, lengthScale, false);
      else
        FitFrameToSize(frame, OverallWidth(), OverallHeight(), &system, lengthScale, false);
      style->ApplyLiningDepth(frame, &system, lengthScale);
    }
  }
  frame = AddRecipes(this, out, frame, DOOR_FRAME, true, bodyCarried, lengthScale, angleScale, &system);
  if (frame) FinishFrame(this, frame, DOOR_FRAME, sharedNumber, system, true);
  return result;
}

VNTarquenResult IfcWindow::GetFrames(vnframelist** out, double lengthScale, double angleScale, bool, bool* shared,
                                     Transform* mapping) {
  if (!out) return VNTarquen_FAILURE;
  IfcWindowStyle* style = GetStyle();
  Transform system;
  // Windows keep their breps in model coordinates, so there is no inverse here, and the
  // perforators later get identity.
  if (GetPlacementTransform(&system, lengthScale) != VNTarquen_SUCCESS) system = Transform::Identity();
  vnframe* frame = nullptr;
  BrepList breps;
  VNTarquenResult result = GetBodyBrepList(breps.Out(), lengthScale, angleScale, true, shared, mapping);
  DropCurves(breps);
  int sharedNumber = 0;
  ShareBody(this, shared, lengthScale, mapping, &sharedNumber);
  bool bodyCarried = false;
  if (result == VNTarquen_SUCCESS && breps && hsaVNBrepList_getCount(breps) > 0) {
    DPoint3d point;
    if (hsaVNBrepList_getPointOnBrep(breps, &point) == 0) system = AxesAt(system, point);
    KCElementDescr* elements = nullptr;
    // If the embedded read fails, any partial elements are freed and surface elements are read
    // instead; result then becomes that read's status.
    if (hsaVNBrepList_getEmbeddedElmdscr(&elements, breps, 0, 0, 2) != 0) {
      hsaElmdscr_freeAll(&elements);
      result = hsaVNBrepList_getElmdscrSurface(breps, &elements, 2, 0);
    }
    frame = elements ? FrameOfElements(out, elements, WINDOW_FRAME) : NewFrameList(out, WINDOW_FRAME);
    bodyCarried = elements && frame;
    hsaElmdscr_freeAll(&elements);
    if (frame) {
      TakeLevelOfFirstBrep(frame, breps);
      KeepOverallSize(frame, this, lengthScale);
      Transform identity = Transform::Identity();
      SetPerforatorsFromFilledOpening(frame, &identity, lengthScale, angleScale);
    }
  } else if (result == VNTarquen_SUCCESS && style) {
    // Unlike doors, any existing list is freed before the cell is loaded.
    hsaVNFrameList_free(out);
    hsaVNCellLibrary_loadFrameListSingle(LIBRARY, WindowPart(style->OperationType()), LIBRARY_TYPES, LIBRARY_SCALE,
                                         out);
    frame = hsaVNFrameList_getFrame(*out, 0);
    if (frame) {
      // Window parts are measured from their range's low corner (fromRangeOrigin true).
      if (Missing(OverallWidth()) || Missing(OverallHeight()))
        FitFrameToFilledOpening(frame, &system, lengthScale, true);
      else
        FitFrameToSize(frame, OverallWidth(), OverallHeight(), &system, lengthScale, true);
      style->ApplyLiningDepth(frame, &system, lengthScale);
    }
  }
  // Windows add the product's recipes to the cell's own instead of replacing them.
  frame = AddRecipes(this, out, frame, WINDOW_FRAME, false, bodyCarried, lengthScale, angleScale, &system);
  if (frame) FinishFrame(this, frame, WINDOW_FRAME, sharedNumber, system, false);
  return result;
}

}  // namespace ifc2x3
