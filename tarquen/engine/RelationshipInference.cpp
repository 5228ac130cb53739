// Relationships derived from geometry after the element walk: doors and windows (the classes of
// hostdata::kFillerClasses) to the openings they fill (what the openings cut of their elements, in a range tree; of
// several the one holding the most of the filler), and per storey a plan of wall, column and space footprints whose
// adjacent faces connect walls and bound spaces.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/owned.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/topology.h>
#include <hostdata/Fillers.h>
#include <hostdata/Openings.h>
#include <stepkit/rose.h>
#include <tarquen/TarquenApi.h>
#include <stepkit/instances.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/ElementExport.h"
#include "engine/Model.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcBuildingElement.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcColumn.h"
#include "ifc2x3/IfcElement.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRelSpaceBoundary.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcWall.h"

namespace {

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

constexpr int kStepOpenings = 56, kStepWindows = 57, kStepDoors = 58, kStepFootprints = 53, kStepStorey = 59;
constexpr int kRangeGroupSize = 8;
constexpr double kImprintTolerance = 2.0;
constexpr double kTopologyTolerance = 0.1;
constexpr double kPointTolerance = 0.0001;  // host units: ranges closer than this only touch

void Report(VNTarquenProgressFunc progress, double percent, int step, int index, int count) {
  if (progress) progress(percent, step, index, count);
}

using Breps = hsa::Owned<hsaVNBrepList_free>;
struct Faces {
  vnface2dlist* list = nullptr;
  Faces() { hsaVNFace2dList_construct(&list); }
  ~Faces() { hsaVNFace2dList_free(&list); }
};

// Elements of a storey: contained in it, or, without a storey, contained in none.
bool InStorey(ifc2x3::IfcElement* element, ifc2x3::IfcBuildingStorey* storey,
              const std::vector<ifc2x3::IfcBuildingStorey*>& storeys) {
  if (storey) return element->IsContainedIn(storey);
  for (ifc2x3::IfcBuildingStorey* other : storeys)
    if (element->IsContainedIn(other)) return false;
  return true;
}

// Whether the boundary an element shares with a space goes all round the element: the element
// stands free in the space's footprint (a column in the middle of a room), inside the space's
// volume rather than on its boundary, so it bounds nothing of it.
bool AllRound(const vnbreplist* common) {
  hsa::Owned<hsaVNLineStringList_free> lines;
  if (hsaVNBrepList_getLineStringList(common, lines.Out()) != HSA_SUCCESS || !lines) return false;
  const int count = hsaVNLineStringList_getCount(lines);
  for (int i = 0; i < count; ++i) {
    const vnlinestring* line = hsaVNLineStringList_getLineString(lines, i);
    const int points = hsaVNLineString_getPointCount(line);
    DPoint3d first, last;
    if (points < 4 || hsaVNLineString_getPoint(line, 0, &first) != HSA_SUCCESS ||
        hsaVNLineString_getPoint(line, points - 1, &last) != HSA_SUCCESS || first.Distance(last) > kImprintTolerance)
      return false;
  }
  return count > 0;
}

// The smallest face of the plan that holds the point kept for a product.
vnface2d* FaceOf(vnbody2dlist* plan, const std::optional<DPoint3d>& inside) {
  return inside ? hsaVNBody2d_getSmallestContainingFace(plan, &*inside) : nullptr;
}

// Products' placed sheets, in the order they are imprinted, made to ask whether their footprints
// may meet. Only one list of each footprint is held (walls stacked alike give many): a product
// alike to one before it has that one's sheets as its footprint and none of its own.
struct PlacedSheets {
  std::vector<vnbreplist*> own;          // owned; null when alike to one before or without a body
  std::vector<const vnbreplist*> alike;  // its own or the alike one's; null without a body
  std::vector<const vnbreplist*> held;   // every list held, once
  // Held lists by their range's x and y, where alike ones are found.
  std::map<std::array<double, 4>, std::vector<const vnbreplist*>> byRange;
  bool finiteRanges = true;  // of every list held

  PlacedSheets() = default;
  PlacedSheets(const PlacedSheets&) = delete;
  PlacedSheets& operator=(const PlacedSheets&) = delete;
  ~PlacedSheets() {
    for (vnbreplist*& list : own) hsaVNBrepList_free(&list);
  }
  void Add(vnbreplist* placed) {
    DRange3d range;
    if (placed && hsaVNBrepList_getRange(placed, &range) == HSA_SUCCESS) {
      const std::array<double, 4> key{range.low.x, range.low.y, range.high.x, range.high.y};
      std::vector<const vnbreplist*>& same = byRange[key];
      for (const vnbreplist* other : same)
        if (hsaVNBrepList_isSameFootprint(other, placed)) {
          hsaVNBrepList_free(&placed);
          own.push_back(nullptr);
          alike.push_back(other);
          return;
        }
      same.push_back(placed);
      finiteRanges = finiteRanges && std::all_of(key.begin(), key.end(), [](double v) { return std::isfinite(v); });
    }
    own.push_back(placed);
    alike.push_back(placed);
    if (placed) held.push_back(placed);
  }
  // The footprints to ask whether any may meet: each held list once. Products alike share one
  // list, and a list met again falls in its own group and changes no answer there; where a range
  // does not order (not finite), one per product as before.
  const std::vector<const vnbreplist*>& Footprints() const { return finiteRanges ? held : alike; }
};

// Bodies are not kept while relationships are inferred: each product's is asked for once there.
struct NoKeptBodies {
  NoKeptBodies() : budget(hsa::geom::SetBodyCacheBudget(0)) {}
  ~NoKeptBodies() { hsa::geom::SetBodyCacheBudget(budget); }
  NoKeptBodies(const NoKeptBodies&) = delete;
  NoKeptBodies& operator=(const NoKeptBodies&) = delete;
  size_t budget;
};

}  // namespace

// A product's placed sheets (null without a body), made once for the plan's footprint of it and
// the point inside that later finds its face.
vnbreplist* InferStorey_placed(VNTarquenModel* model, ifc2x3::IfcProduct* product) {
  Breps placed;
  if (product->GetPlacedBrepList(placed.Out(), model->uorScale, model->angleScale, true, nullptr) != 0) return nullptr;
  return placed.Release();
}

// The sheets imprinted into the plan (when given), and the point inside the first that has one
// (when wanted).
std::optional<DPoint3d> InferStorey_imprint(vnbody2dlist* plan, vnbreplist* placed, bool wantPoint) {
  if (!placed) return std::nullopt;
  if (plan) hsaVNBody2d_imprintBrepList(plan, placed, kImprintTolerance);
  if (!wantPoint) return std::nullopt;
  for (int k = 0; k < hsaVNBrepList_getCount(placed); ++k) {
    DPoint3d inside{};
    if (hsaVNBrep_sheetGetPointInBrep(hsaVNBrepList_getBrep(placed, k), &inside) == HSA_SUCCESS) return inside;
  }
  return std::nullopt;
}

VNTarquenResult InferOpenings_relateElements(VNTarquenModel* model) {
  if (!model || !model->design) return VNTarquen_FAILURE;
  std::vector<ifc2x3::IfcOpeningElement*> own;
  for (auto* opening : RoseInstancesOf<ifc2x3::IfcOpeningElement>(model->design))
    if (opening->UsedIn(ifc2x3::IfcRelVoidsElement::Domain(), "RelatedOpeningElement").empty()) own.push_back(opening);
  if (own.empty()) return VNTarquen_SUCCESS;
  std::vector<ifc2x3::IfcBuildingElement*> hosts;
  std::vector<DRange3d> ranges;
  for (auto* element : RoseInstancesOf<ifc2x3::IfcBuildingElement>(model->design)) {
    DRange3d range{};
    if (element->GetBoundingBoxRange(&range, model->uorScale) != VNTarquen_SUCCESS || range.IsEmpty()) continue;
    hosts.push_back(element);
    ranges.push_back(range);
  }
  for (ifc2x3::IfcOpeningElement* opening : own) {
    DRange3d range{};
    const std::optional<size_t> host = opening->GetBoundingBoxRange(&range, model->uorScale) == VNTarquen_SUCCESS
                                           ? hostdata::VoidedHost(range, ranges, kPointTolerance)
                                           : std::nullopt;
    if (!host || hosts[*host]->AddOpening(opening, nullptr) != VNTarquen_SUCCESS) {
      CMessageOut::Show(OutputMessagePriority::Warning, MSG_OPENING_IN_NO_ELEMENT,
                        std::to_wstring(opening->m_elementRef ? elementRef_getElementId(opening->m_elementRef) : 0));
      ElementExport_discardProduct(model, opening);
      continue;
    }
    // An element drawn with the opening's hole keeps its outline alone: the receiver cuts it once.
    hosts[*host]->CloseHolesOfOpening(&range, model->uorScale);
    // Placed relative to the element it voids, as the openings of features are.
    Transform world;
    if (opening->GetPlacementTransform(&world, model->uorScale) == VNTarquen_SUCCESS)
      VNTarquenModel::SetObjectPlacement(model, opening, &world, hosts[*host]);
  }
  return VNTarquen_SUCCESS;
}

// Whether the product's body is swept (an extrusion, clipped or not): its range solid is that sweep
// taken through its host's thickness, where for boundary representations it is their range box.
bool InferOpenings_isSwept(VNTarquenModel* model, ifc2x3::IfcProduct* product) {
  ifc2x3::IfcProductRepresentation* shape = product->Representation();
  double depth = 0.0;
  Breps profile;
  return shape &&
         shape->GetBodySolid(&depth, nullptr, profile.Out(), nullptr, model->uorScale, model->angleScale, nullptr,
                             nullptr, nullptr, 0) == VNTarquen_SUCCESS &&
         profile.get();
}

// The solid a door or window filling the opening lies in, placed: what the opening cuts of the
// element it voids. A swept opening is taken through the element's thickness (its range solid), and
// within the element's body where no feature made it; one of boundary representations is its body
// within the element's body, whatever its shape and however far it reaches past the element (a
// wedge from the centre of a curved wall out past it: its range box holds much of the wall, and the
// windows beside it would be taken for its fillers). Such a body is kept whole where the element's
// body cannot be read, or, made of a feature of that element, holds none of it. Null where the
// opening has no body. The caller owns it.
vnbreplist* InferOpenings_cutOf(VNTarquenModel* model, ifc2x3::IfcOpeningElement* opening, ifc2x3::IfcProduct* host) {
  Breps solid;
  const bool swept = InferOpenings_isSwept(model, opening);
  if (swept) {
    vnpolylist* range = nullptr;
    if (opening->GetRangeSolid(&range, model->uorScale, model->angleScale) != 0 || !range ||
        hsaVNBrepList_constructFromPolyList(solid.Out(), &range) != HSA_SUCCESS || !solid.get())
      return nullptr;
    if (opening->m_fromFeature) return solid.Release();
  } else if (opening->GetBodyBrepList(solid.Out(), model->uorScale, model->angleScale, false, nullptr, nullptr) !=
                 VNTarquen_SUCCESS ||
             hsaVNBrepList_getCount(solid.get()) == 0) {
    return nullptr;
  }
  Breps body, clipped;
  if (host && host->GetBodyBrepList(body.Out(), model->uorScale, model->angleScale, false, nullptr, nullptr) == 0 &&
      body.get() && hsaVNBrepList_commonSolids(clipped.Out(), body.get(), solid.get()) == HSA_SUCCESS &&
      clipped.get() && (swept || !opening->m_fromFeature || hsaVNBrepList_getCount(clipped.get()) > 0))
    return clipped.Release();
  return solid.Release();
}

VNTarquenResult InferOpenings_collect(VNTarquenModel* model, vnbreplist** solids, vnrangenodelist** tree,
                                      VNTarquenProgressFunc progress) {
  if (!model || !model->design || !solids || !tree) return VNTarquen_FAILURE;
  const std::vector<ifc2x3::IfcRelVoidsElement*> voids = RoseInstancesOf<ifc2x3::IfcRelVoidsElement>(model->design);
  const double n = static_cast<double>(voids.size());
  int k = 0;
  for (ifc2x3::IfcRelVoidsElement* relation : voids) {
    auto* opening = rose_cast<ifc2x3::IfcOpeningElement>(relation->RelatedOpeningElement());
    if (!opening) continue;
    Report(progress, ++k * 100.0 / n, kStepOpenings, 0, 0);
    // Recesses are not filled.
    if (opening->isset_ObjectType() && std::strcmp(opening->ObjectType(), "Opening") != 0) continue;
    Breps solid;
    *solid.Out() =
        InferOpenings_cutOf(model, opening, rose_cast<ifc2x3::IfcProduct>(relation->RelatingBuildingElement()));
    if (!solid.get()) continue;
    hsaVNBrepList_setUserData2(solid.get(), reinterpret_cast<uint64_t>(opening));
    if (!*solids)
      *solids = solid.Release();
    else
      hsaVNBrepList_append(*solids, solid.Address());
  }
  if (!*solids) return VNTarquen_SUCCESS;
  return hsaVNRangeNodeList_construct(tree, *solids) == HSA_SUCCESS ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

// The opening a door or window of that range fills (hostdata::FilledOpening): of the openings' cuts
// whose ranges share some of its range, the one holding the most of it; where none holds any, the
// cut whose range holds its range, else overlaps it most, as the range tree finds it. `ranges`: of
// the cuts, in their order.
ifc2x3::IfcOpeningElement* InferOpenings_openingOf(vnbreplist* cuts, const std::vector<DRange3d>& ranges,
                                                   vnrangenodelist* tree, const DRange3d& range) {
  std::vector<int> meeting;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const DRange3d& r = ranges[i];
    if (std::min(r.high.x, range.high.x) - std::max(r.low.x, range.low.x) > kPointTolerance &&
        std::min(r.high.y, range.high.y) - std::max(r.low.y, range.low.y) > kPointTolerance &&
        std::min(r.high.z, range.high.z) - std::max(r.low.z, range.low.z) > kPointTolerance)
      meeting.push_back(static_cast<int>(i));
  }
  const std::optional<size_t> found = hostdata::FilledOpening(meeting.size(), [&](size_t k) {
    Breps cut;
    return hsaVNBrep_duplicate(cut.Out(), hsaVNBrepList_getBrep(cuts, meeting[k])) == HSA_SUCCESS
               ? hostdata::VolumeWithin(range, cut.get())
               : -1.0;
  });
  if (found)
    return reinterpret_cast<ifc2x3::IfcOpeningElement*>(
        hsaVNBrep_getUserData2(hsaVNBrepList_getBrep(cuts, meeting[*found])));
  vnrangenode* leaf = tree ? hsaVNRangeNodeList_findLeafByRange(tree, &range) : nullptr;
  return leaf ? reinterpret_cast<ifc2x3::IfcOpeningElement*>(hsaVNRangeNode_getUserData(leaf)) : nullptr;
}

VNTarquenResult InferOpenings_relateFilling(VNTarquenModel* model, vnbreplist* cuts,
                                            const std::vector<DRange3d>& ranges, vnrangenodelist* tree,
                                            ifc2x3::IfcBuildingElement* element) {
  if (!model || !element) return VNTarquen_FAILURE;
  DRange3d range{};
  if (!tree || element->GetBoundingBoxRange(&range, model->uorScale) != 0) return VNTarquen_SUCCESS;
  ifc2x3::IfcOpeningElement* opening = InferOpenings_openingOf(cuts, ranges, tree, range);
  if (!opening || !element->FillOpening(opening)) return VNTarquen_SUCCESS;
  // The filling is placed relative to the opening it fills.
  Transform world;
  if (element->GetPlacementTransform(&world, model->uorScale) == 0)
    VNTarquenModel::SetObjectPlacement(model, element, &world, opening);
  return VNTarquen_SUCCESS;
}

VNTarquenResult InferOpenings_relateFillings(VNTarquenModel* model, vnbreplist* cuts, vnrangenodelist* tree,
                                             VNTarquenProgressFunc progress) {
  if (!model || !model->design) return VNTarquen_FAILURE;
  std::vector<DRange3d> ranges;
  for (int i = 0; i < hsaVNBrepList_getCount(cuts); ++i) {
    DRange3d range = DRange3d::Empty();
    hsaVNBrep_getRange(hsaVNBrepList_getBrep(cuts, i), &range);
    ranges.push_back(range);
  }
  auto relate = [&](const auto& elements, int step) {
    const double n = static_cast<double>(elements.size());
    int k = 0;
    for (auto* element : elements) {
      Report(progress, ++k * 100.0 / n, step, 0, 0);
      if (VNTarquenResult result = InferOpenings_relateFilling(model, cuts, ranges, tree, element)) return result;
    }
    return VNTarquen_SUCCESS;
  };
  // The elements of the classes that fill the openings they lie in, class by class (this schema knows
  // nothing of a host element's perforators).
  for (const std::string_view cls : hostdata::kFillerClasses) {
    RoseDomain* domain = RoseDomain::Find(model->design, cls);
    if (!domain) continue;
    std::vector<ifc2x3::IfcBuildingElement*> elements;
    RoseCursor cursor(model->design, domain);
    while (RoseObject* object = cursor.Next())
      if (auto* element = rose_cast<ifc2x3::IfcBuildingElement>(object)) elements.push_back(element);
    if (VNTarquenResult result = relate(elements, cls == "IfcWindow" ? kStepWindows : kStepDoors)) return result;
  }
  return VNTarquen_SUCCESS;
}

VNTarquenResult InferStorey_run(VNTarquenModel* model, ifc2x3::IfcBuildingStorey* storey,
                                VNTarquenProgressFunc progress) {
  if (!model || !model->design) return VNTarquen_FAILURE;
  const std::vector<ifc2x3::IfcBuildingStorey*> storeys = RoseInstancesOf<ifc2x3::IfcBuildingStorey>(model->design);
  std::vector<ifc2x3::IfcElement*> elements;
  for (auto* wall : RoseInstancesOf<ifc2x3::IfcWall>(model->design))
    if (InStorey(wall, storey, storeys)) elements.push_back(wall);
  for (auto* column : RoseInstancesOf<ifc2x3::IfcColumn>(model->design))
    if (InStorey(column, storey, storeys)) elements.push_back(column);
  std::vector<ifc2x3::IfcSpace*> spaces;
  for (auto* space : RoseInstancesOf<ifc2x3::IfcSpace>(model->design))
    if (ifc2x3::IfcObjectDefinition::IsPartOf(space, storey)) spaces.push_back(space);

  ViewDefinitionOptions* options = model->viewDefinition;
  const bool boundaries = options && options->IsEntityTypeAllowed(ifc2x3::IfcRelSpaceBoundary::Domain());

  vnbody2dlist* plan = nullptr;
  if (hsaVNBody2dList_construct(&plan) != HSA_SUCCESS || !plan) return VNTarquen_FAILURE;
  Report(progress, 0.0, kStepFootprints, 0, 0);
  // Elements' sheets first, then spaces', as they are imprinted.
  std::vector<ifc2x3::IfcProduct*> products(elements.begin(), elements.end());
  products.insert(products.end(), spaces.begin(), spaces.end());
  PlacedSheets sheets;
  for (ifc2x3::IfcProduct* product : products) sheets.Add(InferStorey_placed(model, product));
  // Where no two footprints can share boundary the plan finds no pair and bounds no space.
  const std::vector<const vnbreplist*>& footprints = sheets.Footprints();
  const bool mayMeet =
      hsaVNBrepList_footprintsMayMeet(footprints.data(), footprints.size(), kImprintTolerance, kTopologyTolerance);
  std::vector<std::optional<DPoint3d>> elementPoints, spacePoints;
  if (mayMeet) {
    elementPoints.reserve(elements.size());
    spacePoints.reserve(spaces.size());
    for (size_t i = 0; i < products.size(); ++i) {
      // The point inside is asked of the product's own sheets (their heights may differ).
      Breps placed(sheets.own[i]);
      sheets.own[i] = nullptr;
      if (!placed && sheets.alike[i]) *placed.Out() = InferStorey_placed(model, products[i]);
      const bool element = i < elements.size();
      (element ? elementPoints : spacePoints).push_back(InferStorey_imprint(plan, placed, element || boundaries));
    }
  }
  VNTarquenResult result = VNTarquen_SUCCESS;
  if (mayMeet && (hsaVNBody2d_inferTopology(plan, 0, kTopologyTolerance) != HSA_SUCCESS ||
                  hsaVNBody2d_buildFaceRangeTree(plan) != HSA_SUCCESS))
    result = VNTarquen_FAILURE;

  Faces elementFaces, spaceFaces;
  if (mayMeet && result == VNTarquen_SUCCESS) {
    for (size_t i = 0; i < elements.size(); ++i)
      if (vnface2d* face = FaceOf(plan, elementPoints[i])) {
        hsaVNFace2d_setUserData(face, elements[i]);
        hsaVNFace2dList_append(elementFaces.list, face);
      }
    vnface2dlist* a = nullptr;
    vnface2dlist* b = nullptr;
    if (hsaVNFace2dList_getAdjacentPairs(elementFaces.list, &a, &b) == HSA_SUCCESS) {
      for (int k = 0; k < hsaVNFace2dList_getCount(a); ++k) {
        vnface2d* fa = hsaVNFace2dList_getFace(a, k);
        vnface2d* fb = hsaVNFace2dList_getFace(b, k);
        auto* wa = rose_cast<ifc2x3::IfcWall>(static_cast<RoseObject*>(hsaVNFace2d_getUserData(fa)));
        auto* wb = rose_cast<ifc2x3::IfcWall>(static_cast<RoseObject*>(hsaVNFace2d_getUserData(fb)));
        Breps common;
        if (wa && wb && wa != wb && hsaVNFace2d_getCommonGeom(fa, fb, common.Out()) == HSA_SUCCESS)
          wa->AddPathConnection(wb, common.get());
      }
    }
    hsaVNFace2dList_free(&a);
    hsaVNFace2dList_free(&b);
    if (boundaries) {
      for (size_t i = 0; i < spaces.size(); ++i)
        if (vnface2d* face = FaceOf(plan, spacePoints[i])) {
          hsaVNFace2d_setUserData(face, spaces[i]);
          hsaVNFace2dList_append(spaceFaces.list, face);
        }
      for (int e = 0; e < hsaVNFace2dList_getCount(elementFaces.list); ++e) {
        vnface2d* fe = hsaVNFace2dList_getFace(elementFaces.list, e);
        auto* element = rose_cast<ifc2x3::IfcBuildingElement>(static_cast<RoseObject*>(hsaVNFace2d_getUserData(fe)));
        for (int s = 0; element && s < hsaVNFace2dList_getCount(spaceFaces.list); ++s) {
          vnface2d* fs = hsaVNFace2dList_getFace(spaceFaces.list, s);
          auto* space = rose_cast<ifc2x3::IfcSpace>(static_cast<RoseObject*>(hsaVNFace2d_getUserData(fs)));
          Breps common;
          if (space && hsaVNFace2d_isAdjacent(fe, fs) &&
              hsaVNFace2d_getCommonGeom(fe, fs, common.Out()) == HSA_SUCCESS && !AllRound(common.get()))
            space->AddSpaceBoundary(model, element, common.get());
        }
      }
    }
  }
  Report(progress, 100.0, kStepFootprints, 0, 0);
  hsaVNBody2dList_free(&plan);
  return result;
}

VNTarquenResult VNTarquenModel_inferRelationShips(VNTarquenModel* model, VNTarquenProgressFunc progress) {
  CurrentModelScope scope(model, nullptr);
  if (!model || !model->design) return VNTarquen_FAILURE;
  NoKeptBodies noKept;
  vnbreplist* solids = nullptr;
  vnrangenodelist* tree = nullptr;
  VNTarquenResult result = InferOpenings_relateElements(model);
  if (result == VNTarquen_SUCCESS) result = InferOpenings_collect(model, &solids, &tree, progress);
  if (result == VNTarquen_SUCCESS) {
    if (tree) hsaVNRangeNodeList_enforceGroupSize(tree, kRangeGroupSize);
    result = InferOpenings_relateFillings(model, solids, tree, progress);
  }
  hsaVNRangeNodeList_free(&tree);
  hsaVNBrepList_free(&solids);
  if (result != VNTarquen_SUCCESS) return result;
  // The plan holds walls and columns alone: what else bounds a space is related to none.
  ViewDefinitionOptions* options = model->viewDefinition;
  if (options && options->IsEntityTypeAllowed(ifc2x3::IfcRelSpaceBoundary::Domain()) &&
      !RoseInstancesOf<ifc2x3::IfcSpace>(model->design).empty())
    CMessageOut::Show(OutputMessagePriority::Info, MSG_BOUNDARIES_IN_PLAN);
  if ((result = InferStorey_run(model, nullptr, progress)) != VNTarquen_SUCCESS) return result;
  const std::vector<ifc2x3::IfcBuildingStorey*> storeys = RoseInstancesOf<ifc2x3::IfcBuildingStorey>(model->design);
  const int n = static_cast<int>(storeys.size());
  for (int i = 0; i < n; ++i) {
    Report(progress, 0.0, kStepStorey, i + 1, n);
    if ((result = InferStorey_run(model, storeys[static_cast<size_t>(i)], progress)) != VNTarquen_SUCCESS)
      return result;
  }
  return VNTarquen_SUCCESS;
}
