// Types that the IFC2x3 classes' added operations and members name. Seen by
// every generated class (through the class library's schema.h), so it stays
// small: host handles are declared, not defined.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/core/status.h>
#include <hsa/framework/types.h>

class CMapValue;
class RoseDomain;
class RoseDesign;
class RoseObject;
struct vnbrep;
struct vnbreplist;
struct vnpolylist;
struct vnlinelist;
struct vnlinestringlist;
struct TextSizeParam;
struct TextParamWide;
struct vnlinestring;
struct vnplanelist;
struct vnline;
struct vnpoly;

namespace ifc2x3 {
class SetOfIfcOpeningElement;
class SetOfIfcRelAggregates;
}  // namespace ifc2x3
namespace Corvane::Classification {
class AbstractOmniClassTree;
}  // namespace Corvane::Classification

// 0 success, 32768 failure; callers add results up.
using VNTarquenResult = int;
inline constexpr VNTarquenResult VNTarquen_SUCCESS = 0;
inline constexpr VNTarquenResult VNTarquen_FAILURE = HSA_ERROR;
// A circle or ellipse of zero radius asked for an arc.
inline constexpr VNTarquenResult VNTarquen_ZERO_RADIUS = -509;

struct VNTarquenModel;
class ElementQuantities;
class SharedGeometryMap;
class SweepDescriptor;
class ClipList;
class ClipFeatureIterator;
struct StandardWallBody;
struct FrameParameter;
struct DoorSwingArc;
struct DoorGeometry;
// The world transform kept on a local placement that others are placed by (Placements.cpp).
struct PlacementWorld;
void PlacementWorld_release(PlacementWorld* kept);

// Key of the geometry classes' duplicate test; all zero: no key.
struct IfcHashKey {
  uint64_t word[2] = {0, 0};
};

// What a product's body is made with besides its bodies (IfcProduct::AddBreps): its names, the
// facetting, a shared shape it may map to (names, placement and map, all three), the opening
// features and the host bodies that classify them, and the call's rows and host element. Members
// left unset take no part.
struct BodyRequest {
  const vnwstring* fallbackName = nullptr;  // the Name when there is no name
  const wchar_t* name = nullptr;
  const wchar_t* description = nullptr;
  double tolerance = 0.0;
  double maxFacetLength = 0.0;
  const vnwstringlist* sharedName = nullptr;
  const Transform* placement = nullptr;
  SharedGeometryMap* map = nullptr;
  vnfeaturelist* features = nullptr;
  vnbreplist* hostBreps = nullptr;
  ListModel* rows = nullptr;
  KCElementDescr* element = nullptr;  // the source element; the base does not read it
};

// The type object an occurrence asks for, kept until the type object is made. Each text ends
// where its writer put the end; what follows is never read.
struct RequestedTypeBlock {
  wchar_t typeClass[512];
  wchar_t predefinedType[512];
};

// Release functions of owned added members.
void HostIdList_release(vnidlist* ids);
void ElementQuantities_release(ElementQuantities* monitor);
void CatalogList_release(ListModel* list);
void BrepList_release(vnbreplist* breps);
void FrameParameters_release(std::vector<FrameParameter>* parameters);
