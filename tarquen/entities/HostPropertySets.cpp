// The host's own property sets of an object as IFC property sets with their
// relation, and the small lookups of properties by name and of rows by set.
#include <string>

#include <hsa/core/list.h>
#include <hsa/framework/props.h>
#include <hsa/port/crt.h>
#include <hsa/port/text.h>
#include <hsa/port/textutil.h>
#include <stepkit/rose.h>

#include "engine/DataGroupListModel.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcObject.h"
#include "ifc2x3/IfcOwnerHistory.h"
#include "ifc2x3/IfcProperty.h"
#include "ifc2x3/IfcPropertySet.h"
#include "ifc2x3/IfcPropertySetDefinition.h"
#include "ifc2x3/IfcRelDefinesByProperties.h"

namespace ifc2x3 {

VNTarquenResult IfcObject::AddHostPropertySet(vnpropertyset* set) {
  if (!set) return VNTarquen_FAILURE;
  const char* name = hsaVNPropertySet_getName(set);
  const std::wstring wideName = pw::FromUtf8(name ? name : "");
  if (ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
      options && !options->IsPropertySetAllowed(wideName.c_str(), Domain()))
    return VNTarquen_SUCCESS;
  RoseDesign* design = Design();
  auto* propertySet = IfcPropertySet::Create(design);
  propertySet->SetFromHostPropertySet(set, OwnerHistory(), wideName.c_str());
  // A property set holds at least one property in the schema: a host set
  // that gave none is not written.
  if (!propertySet->isset_HasProperties() || propertySet->HasProperties().empty()) {
    propertySet->MoveToTrash();
    return VNTarquen_FAILURE;
  }
  auto* relation = IfcRelDefinesByProperties::Create(design);
  relation->InitGlobalIdAndOwner();
  relation->Name(name ? name : "");
  relation->Description("Varnel property set");
  relation->init_RelatedObjects().push_back(this);
  relation->RelatingPropertyDefinition(propertySet);
  return VNTarquen_SUCCESS;
}

IfcProperty* IfcPropertySet::FindProperty(const char* name) {
  if (!name || !isset_HasProperties()) return nullptr;
  const auto properties = HasProperties();
  for (size_t i = 0; i < properties.size(); ++i) {
    IfcProperty* property = properties[i];
    const char* own = property ? property->Name() : nullptr;
    if (own && pw::EqualNoCase(std::string_view(own), std::string_view(name))) return property;
  }
  return nullptr;
}

// The rows' sets are told apart without letter case, as they are classified,
// so a set takes the rows of every spelling of its name.
int IfcPropertySetDefinition::AddPropertiesFromRows(ListModel* rows, IfcTypeObject* type, const wchar_t* setName) {
  const int count = rows ? hsaListModel_getRowCount(rows) : 0;
  int added = 0;
  for (int i = 0; i < count; ++i) {
    ListRow* row = hsaListModel_getRowAtIndex(rows, i);
    const wchar_t* rowSet = DataGroupListModel_getCellText(row, DG_PROPERTY_SET, L"");
    if (_wcsicmp(rowSet ? rowSet : L"", setName ? setName : L"") == 0) added += AddPropertyFromRow(row, type);
  }
  return added;
}

}  // namespace ifc2x3
