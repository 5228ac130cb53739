// The walk of an import over the products of a data set read back: a cursor
// that stands between two products, the current product being the next one
// the filter accepts.
#include <hsa/framework/ids.h>
#include <stepkit/rose.h>
#include <tarquen/TarquenApi.h>
#include <velmora/step/StepCodec.h>

#include "engine/ImportCurrent.h"
#include "engine/Model.h"
#include "ifc2x3/IfcBuilding.h"
#include "ifc2x3/IfcBuildingStorey.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcProduct.h"

namespace {

// Openings come with the elements they void, storeys and buildings with the
// spatial structure: neither is handed out on its own.
bool ProductIterator_accept(RoseObject* object) {
  return rose_cast<ifc2x3::IfcProduct>(object) && !rose_cast<ifc2x3::IfcOpeningElement>(object) &&
         !rose_cast<ifc2x3::IfcBuildingStorey>(object) && !rose_cast<ifc2x3::IfcBuilding>(object);
}

// The current product is looked up once after each move, so that any number
// of getters read it without walking the cursor again.
struct ProductIterator {
  explicit ProductIterator(RoseDesign* design) : cursor(design, ifc2x3::IfcProduct::Domain()) {}

  RoseObject* Current() {
    if (!settled) {
      settled = true;
      current = nullptr;
      cursor.Seek(position);
      while (RoseObject* object = cursor.Next())
        if (ProductIterator_accept(object)) {
          current = object;
          break;
        }
      after = cursor.Position();
    }
    return current;
  }
  // False when there was no product to pass or none follows.
  bool Advance() {
    if (!Current()) return false;
    position = after;
    settled = false;
    return Current() != nullptr;
  }

  RoseCursor cursor;
  size_t position = 0;  // where the cursor stands
  size_t after = 0;     // just past the current product
  RoseObject* current = nullptr;
  bool settled = false;
};

ProductIterator* IteratorOf(void** iterator) { return iterator ? static_cast<ProductIterator*>(*iterator) : nullptr; }

int CountInstances(const VNTarquenModel* model, RoseDomain* domain) {
  if (!model || !model->design) return 0;
  RoseCursor cursor(model->design, domain);
  return static_cast<int>(cursor.Size());
}

}  // namespace

int VNTarquenModel_getProductCount(VNTarquenModel* model) {
  return CountInstances(model, ifc2x3::IfcProduct::Domain());
}

int VNTarquenModel_getStoreyCount(const VNTarquenModel* model) {
  return CountInstances(model, ifc2x3::IfcBuildingStorey::Domain());
}

int VNTarquenModel_initIterator(VNTarquenModel* model, void** iterator) {
  if (iterator) *iterator = new ProductIterator(model ? model->design : nullptr);
  return 0;
}

VNTarquenResult VNTarquenModel_nextIterator(VNTarquenModel*, void** iterator) {
  ProductIterator* products = IteratorOf(iterator);
  if (!iterator) return VNTarquen_SUCCESS;
  return products && products->Advance() ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

int VNTarquenModel_freeIterator(VNTarquenModel*, void** iterator) {
  delete IteratorOf(iterator);
  return 0;
}

VNTarquenResult VNTarquenModel::PeekCurrentObject(VNTarquenModel* model, ifc2x3::IfcRoot** out, void** iterator) {
  ProductIterator* products = IteratorOf(iterator);
  ifc2x3::IfcRoot* current = model && products ? rose_cast<ifc2x3::IfcRoot>(products->Current()) : nullptr;
  if (out) *out = current;
  return current ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
}

ifc2x3::IfcRoot* ImportCurrent(VNTarquenModel* model, void** iterator) {
  ifc2x3::IfcRoot* current = nullptr;
  VNTarquenModel::PeekCurrentObject(model, &current, iterator);
  return current;
}

ifc2x3::IfcProduct* ImportCurrentProduct(VNTarquenModel* model, void** iterator) {
  return rose_cast<ifc2x3::IfcProduct>(ImportCurrent(model, iterator));
}

vnwstringlist* ImportNameList(ifc2x3::IfcRoot* object) {
  const char* name = object ? object->Name() : nullptr;
  if (!name || !*name) return nullptr;
  vnwstringlist* list = nullptr;
  hsaVNWStringList_constructFromWideCharString(&list, wcs2ifc_Decode(name, CP_UTF8).c_str());
  return list;
}
