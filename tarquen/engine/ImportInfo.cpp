// Identity, names, class, containment, materials and property rows of the
// current object of an import iteration, and the geographic reference of a site.
#include <cmath>

#include <hsa/framework/ids.h>
#include <hsa/port/wstring.h>
#include <tarquen/TarquenApi.h>
#include <velmora/step/StepCodec.h>

#include "engine/ImportCurrent.h"
#include "engine/Model.h"
#include "engine/Names.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcSpatialStructureElement.h"

namespace {

// A null text is taken as empty, so a list is still built. The text is decoded from UTF-8 into the
// host's wide text.
vnwstringlist* NewList(const char* text) {
  vnwstringlist* list = nullptr;
  hsaVNWStringList_constructFromWideCharString(&list, wcs2ifc_Decode(text ? text : "", CP_UTF8).c_str());
  return list;
}

void Clear(vnwstringlist** list) {
  if (list) *list = nullptr;
}

}  // namespace

VNTarquenResult VNTarquenModel_getId(VNTarquenModel* model, vnid** id, void** iterator) {
  // Nulled first, so it is null whenever there is no current object. A null id pointer with a
  // current object still succeeds.
  if (id) *id = nullptr;
  ifc2x3::IfcRoot* current = ImportCurrent(model, iterator);
  if (!current) return VNTarquen_FAILURE;
  // The first id of the entity's host id list.
  if (id) *id = hsaVNIdList_getId(current->GetHostIdList(), 0);
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_getIteratorInfo(VNTarquenModel* model, void** iterator, int* entityNumber,
                                               vnwstringlist** className, vnwstringlist** globalId) {
  // Only a null model or a null iterator fails.
  if (!model || !iterator) return VNTarquen_FAILURE;
  ifc2x3::IfcRoot* current = ImportCurrent(model, iterator);
  // At the end of the walk the answer is success with every output untouched, so callers must
  // preset them.
  if (!current) return VNTarquen_SUCCESS;
  if (entityNumber) *entityNumber = static_cast<int>(current->EntityId());
  // The class name is the schema name of the entity's domain, not an IFC attribute.
  if (className) *className = NewList(static_cast<RoseObject*>(current)->Domain()->Name());
  // A missing GlobalId gives a list holding empty text.
  if (globalId) *globalId = NewList(current->GlobalId());
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_getObjectInfoFromIterator(VNTarquenModel* model, void** iterator, vnwstringlist** storey,
                                                         vnwstringlist** building, vnwstringlist** className,
                                                         vnwstringlist** propertySets) {
  // All four outputs are nulled first, so anything the object cannot give stays null.
  Clear(storey);
  Clear(building);
  Clear(className);
  Clear(propertySets);
  ifc2x3::IfcRoot* current = ImportCurrent(model, iterator);
  if (!current) return VNTarquen_FAILURE;
  // Property set names exist only for an IfcObject.
  if (auto* object = rose_cast<ifc2x3::IfcObject>(current); object && propertySets)
    object->GetPropertySetNames(propertySets);
  if (className) *className = NewList(static_cast<RoseObject*>(current)->Domain()->Name());
  // Storey and building come only for products, and the lookup's answer becomes the getter's
  // answer. The model's productStoreys is passed along to that lookup on each call. A current
  // object that is not a product succeeds with storey and building null.
  if (auto* product = rose_cast<ifc2x3::IfcProduct>(current))
    return ProductStoreyAndBuildingNames(product, storey, building, &model->productStoreys);
  return VNTarquen_SUCCESS;
}

VNTarquenHolder VNTarquenModel_getHolder(VNTarquenModel* model, void** iterator, vnwstringlist** name) {
  if (name) *name = nullptr;
  ifc2x3::IfcProduct* product = ImportCurrentProduct(model, iterator);
  // Sites, buildings and storeys have no holder, but a space, itself spatial structure, still goes
  // on to the lookup.
  if (!product || (rose_cast<ifc2x3::IfcSpatialStructureElement>(product) && !rose_cast<ifc2x3::IfcSpace>(product)))
    return VNTarquenHolder::kNone;
  return ProductHolderAndName(product, name, &model->productStoreys);
}

VNTarquenResult VNTarquenModel_getStoreyElevation(VNTarquenModel* model, void** iterator, double* elevation) {
  if (elevation) *elevation = 0.0;
  ifc2x3::IfcProduct* product = ImportCurrentProduct(model, iterator);
  ifc2x3::IfcBuildingStorey* storey = product ? ProductStorey(product, &model->productStoreys) : nullptr;
  if (!storey || !elevation) return VNTarquen_FAILURE;
  *elevation = storey->GetElevation() * model->uorScale;
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_getStoreyNumber(VNTarquenModel* model, void** iterator, int* number) {
  if (number) *number = 0;
  ifc2x3::IfcProduct* product = ImportCurrentProduct(model, iterator);
  ifc2x3::IfcBuildingStorey* storey = product ? ProductStorey(product, &model->productStoreys) : nullptr;
  if (!storey || !number) return VNTarquen_FAILURE;
  *number = static_cast<int>(storey->EntityId());
  return VNTarquen_SUCCESS;
}

void VNTarquenModel_getNameAndType(VNTarquenModel* model, void** iterator, Corvane::WString* name,
                                   Corvane::WString* type) {
  // Both strings are emptied first and filled only from attributes that are set, decoded from
  // UTF-8.
  if (name) name->clear();
  if (type) type->clear();
  ifc2x3::IfcRoot* current = ImportCurrent(model, iterator);
  if (!current) return;
  if (name && current->isset_Name()) wcs2ifc_Decode(*name, current->Name(), CP_UTF8);
  auto* object = rose_cast<ifc2x3::IfcObject>(current);
  if (type && object && object->isset_ObjectType()) wcs2ifc_Decode(*type, object->ObjectType(), CP_UTF8);
}

namespace {

// Degrees of a compound plane angle (degrees, minutes, seconds, millionths of a second, signed alike),
// put in the middle of its last millionth so that cutting it into those parts again gives them back.
bool AngleDegrees(const stepkit::typed::ValueAggregate<int64_t>& angle, double* degrees) {
  // Only three or four components are taken: degrees, minutes, seconds and, when present,
  // millionths of a second.
  if (angle.size() < 3 || angle.size() > 4) return false;
  double micro = 0;  // millionths of a second
  for (size_t i = 0; i < angle.size(); ++i)
    micro += static_cast<double>(angle[i]) * (i == 0 ? 3600e6 : i == 1 ? 60e6 : i == 2 ? 1e6 : 1.0);
  // The half-millionth moves away from zero, so the sign is kept. 185400e6 + 0.5 divided by 3600e6
  // gives 51.5 plus a tiny fraction, and (-51, -30, 0) gives the same with a minus sign.
  micro += micro < 0 ? -0.5 : 0.5;
  *degrees = micro / 3600e6;
  return std::isfinite(*degrees);
}

}  // namespace

VNTarquenResult VNTarquenModel_getSiteReference(VNTarquenModel* model, void** iterator, double* latitude,
                                                double* longitude, double* elevation) {
  auto* site = rose_cast<ifc2x3::IfcSite>(ImportCurrent(model, iterator));
  // Latitude and longitude are both required, and the elevation is optional.
  if (!site || !latitude || !longitude || !elevation || !site->isset_RefLatitude() || !site->isset_RefLongitude() ||
      !AngleDegrees(site->RefLatitude(), latitude) || !AngleDegrees(site->RefLongitude(), longitude))
    return VNTarquen_FAILURE;
  *elevation = site->isset_RefElevation() ? site->RefElevation() * VNTarquenModel::LengthUnitToMeters(model) : 0.0;
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_getMaterialInfo(VNTarquenModel* model, void** iterator, vnwstringlist** className,
                                               vnwstringlist** materials) {
  ifc2x3::IfcRoot* current = ImportCurrent(model, iterator);
  if (!current || !className || !materials) return VNTarquen_FAILURE;
  // For a current object that is not a product, this succeeds with className and materials
  // untouched.
  if (auto* product = rose_cast<ifc2x3::IfcProduct>(current)) product->GetMaterialInfo(className, materials);
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_getDataGroupListModelFromPropertySet(VNTarquenModel* model, void** iterator,
                                                                    ListModel* rows) {
  ifc2x3::IfcRoot* current = ImportCurrent(model, iterator);
  if (!current || !rows) return VNTarquen_FAILURE;
  // Only an IfcObject adds property set rows; any other current object succeeds with rows
  // unchanged.
  if (auto* object = rose_cast<ifc2x3::IfcObject>(current)) object->GetPropertySetsListModel(rows);
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_getSymbologyFromPropertySet(VNTarquenModel* model, void** iterator, vnsymbology* out) {
  ifc2x3::IfcRoot* current = ImportCurrent(model, iterator);
  if (!current || !out) return VNTarquen_FAILURE;
  // Only an IfcObject writes symbology into out; otherwise out is left as given and the answer is
  // still success.
  if (auto* object = rose_cast<ifc2x3::IfcObject>(current)) object->GetDraughtingSymbology(out);
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_getElementQuantities(VNTarquenModel* model, void** iterator, ListModel* rows) {
  ifc2x3::IfcRoot* current = ImportCurrent(model, iterator);
  if (!current || !rows) return VNTarquen_FAILURE;
  // Only a product appends quantity rows; any other current object succeeds with no rows added.
  if (auto* product = rose_cast<ifc2x3::IfcProduct>(current)) product->GetElementQuantities(rows);
  return VNTarquen_SUCCESS;
}
