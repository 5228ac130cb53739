#pragma once
// The shape representations of one product or one shared definition: body
// items, curve items per representation identifier, and the body's range,
// written as the product's shape (with a bounding box, layers of whole
// representations and the representation types) or as the "Body"
// representation of a shared definition.

#include <map>
#include <string>
#include <string_view>

#include <hsa/geomtypes.h>
#include <ifc4/fwd.h>
#include <velmora/geometry/ItemList.h>

class IBodySource;
class RoseDomain;
struct vnbrep;
struct vnbreplist;

class CRepresentations {
 public:
  CRepresentations();
  virtual ~CRepresentations();  // the lists only; the items belong to the design
  CRepresentations(const CRepresentations&) = delete;
  CRepresentations& operator=(const CRepresentations&) = delete;

  // What the exporter gives: the body items, the body's range (message 253
  // when there is no body and the exporter requires one), and the curves of
  // its footprint, profile and axis under "FootPrint", "Profile" and "Axis".
  // Once per product.
  void Collect(IBodySource* exporter, bool noSweeps);
  // The body items, first success wins: sweeps (unless noSweeps), the mapped
  // item of a shared definition, an advanced body of the element, then the
  // exporter's body whole or split by rendering material.
  void CollectBody(IBodySource* exporter, bool noSweeps);

  // Body items exist, or the "Body" curve list is not empty.
  bool HasBody() const;
  ItemList& BodyItems() { return m_bodyItems; }
  // The curve or point items of an identifier, made empty when absent.
  ItemList& ItemsOf(std::string_view identifier);
  // The body's range in the element's own coordinates, host units.
  const DRange3d& Range() const { return m_range; }
  void SetRange(const DRange3d& range) { m_range = range; }

  // The items of every B-rep of the list appended to the body items. A wire
  // list gives its curves to the "Body" curves instead; with curve sets
  // excluded it gives message 171 (details: message 181).
  void AddBodies(vnbreplist* breps, bool wantSolid);
  // An element's body of the given IFC class: whole, with a solid when the
  // filter wants one for the class; split by rendering material (one list per
  // material, in the split's order) when it does not and the export splits.
  void AddElementBody(vnbreplist* body, const RoseDomain* ifcClass);

  // The product's shape: the body items under "Body" ("Reference" for an
  // opening when the filter excludes IfcBooleanClippingResult), and under the
  // aspect's representation of that identifier when an aspect is given; the
  // curve items of each identifier in a curve set; layers of whole
  // representations (once only with styleFlag) when the filter excludes
  // IfcLayeredItem; the bounding box; the representation types.
  void Write(ifc4::IfcProduct* product, bool styleFlag, ifc4::IfcShapeAspect* aspect);
  // The product's "Box" representation covering the range, merged with the box
  // already written there; none when the range is flat on any axis.
  void WriteBoundingBox(ifc4::IfcProduct* product) const;
  // A "Body" representation of no product holding the body items (and the
  // "Body" curves in a curve set), with its type and context; null when empty.
  ifc4::IfcShapeRepresentation* MakeBodyRepresentation();

  // A new representation with its identifier, its type when given, and its context.
  static ifc4::IfcShapeRepresentation* NewShapeRepresentation(std::string_view identifier, const char* type);
  // The product's representation of the identifier, else a new one (type only then).
  static ifc4::IfcShapeRepresentation* FindOrAddRepresentation(ifc4::IfcProduct* product, std::string_view identifier,
                                                               const char* type);
  // A new representation appended to the product's shape, made when unset; a
  // null product gives a representation of no product.
  static ifc4::IfcShapeRepresentation* AddShapeRepresentation(ifc4::IfcProduct* product, std::string_view identifier,
                                                              const char* type);
  // The aspect's representation of the identifier (compared ignoring case),
  // else a new one; the aspect becomes part of the product's shape when it is
  // part of none.
  static ifc4::IfcShapeRepresentation* AspectRepresentation(ifc4::IfcProduct* product, ifc4::IfcShapeAspect* aspect,
                                                            std::string_view identifier);
  // The items (curves and points) added to the representation's curve set,
  // made and appended to Items when it has none.
  static void AddCurveSetItems(ifc4::IfcShapeRepresentation* representation, const ItemList& items);

 protected:
  // The sweep bodies as swept items; false (the items discarded) when any
  // of them cannot be; true without items when a profile encloses no area.
  bool CollectSweeps(IBodySource* exporter);

  ItemList m_bodyItems;
  // Why the element has no body, when the sweeps tell it.
  std::wstring m_noBodyReason;
  std::map<std::string, ItemList, std::less<>> m_itemsById;
  DRange3d m_range;
};

// The first representation of the product's shape whose identifier is exactly
// the given one; null when none.
ifc4::IfcShapeRepresentation* ProductShape_FindRepresentation(const ifc4::IfcProduct* product,
                                                              std::string_view identifier);
// RepresentationType from the items: the first row of the representation
// type table that every item fits; "" when none.
void ShapeRepresentation_SetType(ifc4::IfcShapeRepresentation* representation);
// The items of one B-rep, first success wins: with advanced faces allowed, an
// advanced B-rep of a B-rep that is not facetted (else such a B-rep goes on as
// a copy faceted with the export's tolerances); polygonal face sets, then a
// facetted B-rep or surface model, each when the filter allows its class.
// Appended to items; false when none.
bool Brep_ToBodyItems(vnbrep* brep, bool wantSolid, ItemList& items);
