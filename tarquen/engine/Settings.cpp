// Settings of how a model writes, the exchange-file header and the tests on
// a data set's schema.
#include <algorithm>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <hsa/framework/ids.h>
#include <hsa/port/textutil.h>
#include <velmora/step/StepCodec.h>
#include <zephrin/VnHelper.h>

#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "engine/ModelViewUnits.h"
#include "engine/ViewDefinitionOptions.h"
#include "engine/Rounding.h"
#include "ifc2x3/IfcBoundingBox.h"
#include "ifc2x3/IfcCartesianPoint.h"
#include "ifc2x3/IfcCircle.h"
#include "ifc2x3/IfcCompositeCurveSegment.h"
#include "ifc2x3/IfcDirection.h"
#include "ifc2x3/IfcEllipse.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcRepresentationItem.h"
#include "ifc2x3/IfcTrimmedCurve.h"
#include "ifc2x3/IfcVector.h"

namespace {

constexpr int kFirstRoundedDigits = 1;
constexpr int kLastRoundedDigits = 10;
constexpr size_t kSystemChars = 99;
constexpr size_t kCommentChars = 200;
constexpr const wchar_t* APPLICATION = L"Tallbrook Designer";

void AppendHeaderText(RoseObject* header, const char* attribute, const std::string& text) {
  RoseAggregate* list = header ? header->GetAggregate(attribute) : nullptr;
  if (!list) {
    const RoseAttribute* a = header ? header->FindAttribute(attribute) : nullptr;
    if (!a) return;
    list = RoseAggregate::Create(a->Domain(), header->Design());
    header->PutAggregate(a, list);
  }
  if (list) list->AppendString(text);
}

// rose_cast to a representation item for the many items of a data set, of a few dozen classes at
// most: each class is asked once whether it casts statically (rose_cast keeps only a few). Every
// object given is of a representation item's type; items come type by type, so the class of the
// item before is looked at first.
class ItemCast {
 public:
  ifc2x3::IfcRepresentationItem* operator()(RoseObject* object) {
    using Item = ifc2x3::IfcRepresentationItem;
    if (!object) return nullptr;
    const std::type_info* type = &typeid(*object);
    if (m_last >= m_classes.size() || m_classes[m_last].first != type) {
      const auto known =
          std::find_if(m_classes.begin(), m_classes.end(), [&](const auto& c) { return c.first == type; });
      m_last = static_cast<size_t>(known - m_classes.begin());
      if (known == m_classes.end()) {
        Item* item = dynamic_cast<Item*>(object);
        m_classes.emplace_back(type, item && item == static_cast<Item*>(object));
        return item;
      }
    }
    return m_classes[m_last].second ? static_cast<Item*>(object) : dynamic_cast<Item*>(object);
  }

 private:
  std::vector<std::pair<const std::type_info*, bool>> m_classes;  // whether the class casts statically
  size_t m_last = 0;                                              // of the class met last
};

}  // namespace

VNTarquenResult VNTarquenModel_setUseWCS(VNTarquenModel* model, int useWcs) {
  if (!model || !model->placementContext) return VNTarquen_FAILURE;
  model->placementContext->m_useWcs = useWcs != 0;
  model->placementContext->SetUseWCS(useWcs != 0);
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel_setUseMVD(VNTarquenModel* model, bool useMvd) {
  if (!model) return VNTarquen_FAILURE;
  ModelViewUnits_Set(useMvd);
  return VNTarquen_SUCCESS;
}

std::vector<RoseDomain*> RoundedItemTypes() {
  using namespace ifc2x3;
  return {IfcCartesianPoint::Domain(),
          IfcDirection::Domain(),
          IfcVector::Domain(),
          IfcCircle::Domain(),
          IfcEllipse::Domain(),
          IfcTrimmedCurve::Domain(),
          IfcCompositeCurveSegment::Domain(),
          IfcBoundingBox::Domain(),
          IfcExtrudedAreaSolid::Domain()};
}

int VNTarquenModel_round(VNTarquenModel* model, int digits) {
  if (!model || !model->design || digits < kFirstRoundedDigits || digits > kLastRoundedDigits) return 0;
  // Type by type, each type's items without its subtypes': every number rounded is set from that
  // number alone, so the order of the items does not matter, and one cursor over every subtype
  // would first sort the items of all of them. Items whose Round does nothing are not visited:
  // touching each of them was most of the pass.
  ItemCast cast;
  std::vector<RoseDomain*> types = RoundedItemTypes();
  while (!types.empty()) {
    RoseDomain* type = types.back();
    types.pop_back();
    RoseCursor items(model->design, type, false);
    while (RoseObject* object = items.Next())
      if (ifc2x3::IfcRepresentationItem* item = cast(object)) item->Round(digits);
    types.insert(types.end(), type->Subtypes().begin(), type->Subtypes().end());
  }
  return 0;
}

void VNTarquenModel_setFileInfo(VNTarquenModel* model, const vnwstring* system, const vnwstring* author,
                                const vnwstring* organisation, const vnwstring* authorisation,
                                const vnwstring* comment) {
  if (!model || !model->open || !model->design) return;
  RoseObject* description = model->design->HeaderDescription();
  RoseObject* name = model->design->HeaderName();
  if (!description || !name) return;
  if (author) AppendHeaderText(name, "author", wcs2ifc_Utf8(author));
  if (organisation) AppendHeaderText(name, "organization", wcs2ifc_Utf8(organisation));
  name->PutString("preprocessor_version", "");
  if (authorisation) name->PutString("authorization", wcs2ifc_Utf8(authorisation));
  wchar_t version[256] = {};
  hsaVNSystem_getVNVersionString(version, 256);
  std::wstring originating = std::wstring(APPLICATION).append(L" ").append(version);
  name->PutString("originating_system", wcs2ifc_Utf8(originating.substr(0, kSystemChars)));
  if (model->viewDefinition) model->viewDefinition->AddHeaderDescription();
  if (comment && *comment)
    AppendHeaderText(description, "description",
                     wcs2ifc_Utf8(std::wstring(L"Comment [")
                                      .append(vnhelper_CutText(comment, kCommentChars, L"Comment", L"the file header"))
                                      .append(L"]")));
  if (system && *system)
    AppendHeaderText(description, "description",
                     wcs2ifc_Utf8(std::wstring(L"Comment [System: ").append(system).append(L"]")));
}

bool VNTarquenModel_isIFC2x3_FinalSchema(VNTarquenModel* model) {
  if (!model || !model->design) return false;
  for (const std::string& schema : model->design->SchemaNames())
    if (pw::EqualNoCase(schema, "IFC2X3_FINAL") || pw::EqualNoCase(schema, "IFC2X3")) return true;
  return false;
}
