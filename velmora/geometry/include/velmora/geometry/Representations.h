#pragma once
// The shape representations of one product or one shared definition: body
// items, curve items per representation identifier, and the body's range.
// This part holds what needs no element exporter: the body items of host B-rep
// lists with the item kind the filter allows, the "Body" representation of a
// shared definition, and the representation type of a shape representation.

#include <map>
#include <string>
#include <string_view>

#include <hsa/geomtypes.h>
#include <ifc4/fwd.h>
#include <velmora/geometry/ItemList.h>

struct vnbrep;
struct vnbreplist;

class CRepresentations {
 public:
  CRepresentations();
  virtual ~CRepresentations();  // the lists only; the items belong to the design
  CRepresentations(const CRepresentations&) = delete;
  CRepresentations& operator=(const CRepresentations&) = delete;

  // Body items exist, or the "Body" curve list is not empty.
  bool HasBody() const;
  ItemList& BodyItems() { return m_bodyItems; }
  // The curve or point items of an identifier, made empty when absent.
  ItemList& ItemsOf(std::string_view identifier);
  const DRange3d& Range() const { return m_range; }

  // The items of every B-rep of the list appended to the body items. Wire
  // lists are not written here.
  void AddBodies(vnbreplist* breps, bool wantSolid);
  // A "Body" representation of no product holding the body items (and the
  // "Body" curves in a curve set), with its type and context; null when empty.
  ifc4::IfcShapeRepresentation* MakeBodyRepresentation();

  // A new representation with its identifier, its type when given, and its context.
  static ifc4::IfcShapeRepresentation* NewShapeRepresentation(std::string_view identifier, const char* type);
  // The items (curves and points) added to the representation's curve set,
  // made and appended to Items when it has none.
  static void AddCurveSetItems(ifc4::IfcShapeRepresentation* representation, const ItemList& items);

 protected:
  ItemList m_bodyItems;
  std::map<std::string, ItemList, std::less<>> m_itemsById;
  DRange3d m_range;
};

// RepresentationType from the items: the first row of the representation
// type table that every item fits; "" when none.
void ShapeRepresentation_SetType(ifc4::IfcShapeRepresentation* representation);
// The items of one B-rep, first success wins: polygonal face sets, then a
// facetted B-rep or surface model, each when the filter allows its class. With
// advanced faces allowed, a B-rep that is not facetted is written from a copy
// faceted with the export's tolerances. Appended to items; false when none.
bool Brep_ToBodyItems(vnbrep* brep, bool wantSolid, ItemList& items);
