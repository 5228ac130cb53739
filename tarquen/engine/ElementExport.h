// Steps shared by the element export calls: the open-for-writing test, the
// texts every product takes from its host element, and the discarding of a
// product whose geometry could not be built.
#pragma once

#include <tarquen/EntityTypes.h>

namespace ifc2x3 {
class IfcObject;
class IfcProduct;
class IfcRoot;
}  // namespace ifc2x3

// What an element export call hands the product it makes besides its geometry: the host element,
// the class text, the facetting, the texts, the host ids, the shared-geometry names, the rows, the
// ObjectType list, the material texts and the element the bodies came from (null for none).
struct ElementCall {
  KCElementDescr* element = nullptr;
  vnwstring* classText = nullptr;
  double tolerance = 0.0;
  double maxFacetLength = 0.0;
  wchar_t* name = nullptr;
  wchar_t* description = nullptr;
  const vnidlist* ids = nullptr;
  vnwstringlist* extra = nullptr;
  ListModel* properties = nullptr;
  const vnwstringlist* objectTypes = nullptr;
  vnwstring* materialA = nullptr;
  vnwstring* materialB = nullptr;
  KCElementDescr* sourceElement = nullptr;
};

bool ElementExport_isOpenForWriting(const VNTarquenModel* model);
// VNTarquenModel_addBreps: the product of the call's class with the bodies, placed by the transform.
VNTarquenResult ElementExport_addBreps(VNTarquenModel* model, vnbreplist* breps, const Transform* transform,
                                       const ElementCall& call);
// The catalog item of the rows when they name a catalog type ("" for a type
// without item), else the caller's name (may be null).
const wchar_t* ElementExport_effectiveName(ListModel* properties, const wchar_t* name);
// Name from the effective name (first 255 characters); nothing without one.
void ElementExport_setName(ifc2x3::IfcRoot* entity, const wchar_t* name);
// Description, or LongName for a space; nothing without a text.
void ElementExport_setDescription(ifc2x3::IfcProduct* product, const wchar_t* description);
// ObjectType from the first text of the list; nothing for a list without text.
void ElementExport_setObjectType(ifc2x3::IfcObject* object, const vnwstringlist* objectTypes);
// The product, its shape and its placement (when no other product uses it)
// go to the trash, and its openings with the relations that void it by them
// and fill them (what fills them stays); a site stays.
void ElementExport_discardProduct(VNTarquenModel* model, ifc2x3::IfcProduct* product);
// The openings of the product go to the trash as the product's own do.
void ElementExport_discardOpenings(VNTarquenModel* model, ifc2x3::IfcProduct* product);

// The bodies of a frame: the framework's, else its 3D element converted.
VNTarquenResult FrameBreps_build(vnbreplist** out, vnframe* frame, double tolerance);
// Converts the body elements of the chain into out and takes them out of the chain.
VNTarquenResult ElementChainToBreps(vnbreplist* out, KCElementDescr** chain, double tolerance);
