// The class decision of a host element, the filters asked before its export,
// and the making, placing and filing of the product it becomes.
#include <cstring>
#include <cwchar>
#include <string>

#include <hsa/framework/ids.h>
#include <hsa/port/ctype.h>
#include <velmora/step/StepCodec.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/script/RecentByName.h>
#include <zephrin/Mapping.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/CurrentModel.h"
#include "engine/MechanicalConnections.h"
#include "engine/Model.h"
#include "engine/PlacementContext.h"
#include "engine/Products.h"
#include "engine/ScriptMapping.h"
#include "engine/SpatialStructureData.h"
#include "engine/ViewDefinitionOptions.h"
#include "ifc2x3/IfcBuildingElementProxy.h"
#include "ifc2x3/IfcCovering.h"
#include "ifc2x3/IfcElectricDistributionPoint.h"
#include "ifc2x3/IfcElementAssembly.h"
#include "ifc2x3/IfcFooting.h"
#include "ifc2x3/IfcLocalPlacement.h"
#include "ifc2x3/IfcPile.h"
#include "ifc2x3/IfcProduct.h"
#include "ifc2x3/IfcProxy.h"
#include "ifc2x3/IfcRailing.h"
#include "ifc2x3/IfcRamp.h"
#include "ifc2x3/IfcReinforcingBar.h"
#include "ifc2x3/IfcRoof.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcSite.h"
#include "ifc2x3/IfcSlab.h"
#include "ifc2x3/IfcSpace.h"
#include "ifc2x3/IfcStair.h"
#include "ifc2x3/IfcTendon.h"

using Corvane::IFC::CMapping;
using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr int CLASS_CHARS = 512;
constexpr int MAPPING_CHARS = 256;
constexpr const wchar_t* VOID_CLASS = L"Ifc_VOID";

std::wstring Wide(const char* text) { return wcs2ifc_Decode(text ? text : "", CP_UTF8); }

// Enumerations a new product must not leave unset, first match wins. The classes are the
// generated ones (their schema's domains, read directly): no look-up by name per product.
struct DefaultEnumeration {
  RoseDomain* (*entity)();
  const char* attribute;
  const char* value;
};
constexpr DefaultEnumeration DEFAULT_ENUMERATIONS[] = {
    {&ifc2x3::IfcSpace::Domain, "InteriorOrExteriorSpace", "NOTDEFINED"},
    {&ifc2x3::IfcCovering::Domain, "PredefinedType", "NOTDEFINED"},
    {&ifc2x3::IfcElectricDistributionPoint::Domain, "DistributionPointFunction", "NOTDEFINED"},
    {&ifc2x3::IfcElementAssembly::Domain, "PredefinedType", "NOTDEFINED"},
    {&ifc2x3::IfcFooting::Domain, "PredefinedType", "NOTDEFINED"},
    {&ifc2x3::IfcPile::Domain, "PredefinedType", "NOTDEFINED"},
    {&ifc2x3::IfcProxy::Domain, "ProxyType", "NOTDEFINED"},
    {&ifc2x3::IfcRailing::Domain, "PredefinedType", "NOTDEFINED"},
    {&ifc2x3::IfcRamp::Domain, "ShapeType", "NOTDEFINED"},
    {&ifc2x3::IfcReinforcingBar::Domain, "BarRole", "NOTDEFINED"},
    // Mandatory in the schema too: an unset ShapeType makes the file invalid.
    {&ifc2x3::IfcRoof::Domain, "ShapeType", "NOTDEFINED"},
    {&ifc2x3::IfcStair::Domain, "ShapeType", "NOTDEFINED"},
    {&ifc2x3::IfcTendon::Domain, "PredefinedType", "NOTDEFINED"},
};

// Applies the table to a new product; IfcSlab instead gets FLOOR as its
// predefined type text when it was given none.
void SetDefaultEnumerations(RoseObject* product, std::wstring& predefinedType) {
  // Every exported element makes its product: the row and the slab question are answered once for
  // the last class (classes live as long as the process).
  thread_local struct {
    const RoseDomain* type = nullptr;
    const DefaultEnumeration* row = nullptr;
    bool slab = false;
  } last;
  RoseDomain* type = product->Domain();
  if (type != last.type) {
    last = {type, nullptr, false};
    for (const DefaultEnumeration& row : DEFAULT_ENUMERATIONS) {
      RoseDomain* entity = row.entity();
      if (!entity || !type->IsSubtypeOf(entity)) continue;
      last.row = &row;
      break;
    }
    RoseDomain* slab = ifc2x3::IfcSlab::Domain();
    last.slab = !last.row && slab && type->IsSubtypeOf(slab);
  }
  if (const DefaultEnumeration* row = last.row) {
    product->PutEnum(row->attribute, std::string_view(row->value));
    if (row->entity() == ifc2x3::IfcSpace::Domain()) product->PutEnum("CompositionType", std::string_view("ELEMENT"));
    return;
  }
  if (last.slab && predefinedType.empty()) predefinedType = L"FLOOR";
}

// At most MAPPING_CHARS - 1 characters of the text, ended; empty for none.
void CopyBounded(wchar_t (&out)[MAPPING_CHARS], const wchar_t* text) {
  size_t n = 0;
  if (text)
    for (; n + 1 < MAPPING_CHARS && text[n]; ++n) out[n] = text[n];
  out[n] = L'\0';
}

bool IsVoidClass(const wchar_t* name) { return std::wcscmp(name, VOID_CLASS) == 0; }

// A proxy must have a name in the schema, yet an element without label or
// data group brings none: it is named by the identifier of the element it
// comes from, or by its class without one.
void NameUnnamedProxy(ifc2x3::IfcRoot* entity) {
  auto* proxy = rose_cast<ifc2x3::IfcBuildingElementProxy>(entity);
  if (!proxy || (proxy->Name() && *proxy->Name())) return;
  const KCElementDescr* element = CurrentModelContext_get()->element;
  proxy->Name(element ? std::to_string(element->el.id).c_str() : proxy->RoseObject::Domain()->Name());
}

bool FilterAllows(const RoseDomain* type) {
  ViewDefinitionOptions* options = ViewDefinitionOptions::GetCurrent();
  return !options || options->IsEntityTypeAllowed(type);
}

}  // namespace

RoseSchema* FindIfcSchema() {
  VNTarquenParserClass_installClasses();
  return RoseSchema::Find("Tarquen");
}

namespace {
// A type of the schema by name, as RoseSchema::FindType answers it. Each element asks for its
// classes by name more than once; a loaded schema's answers never change.
RoseDomain* SchemaType(RoseSchema* schema, const wchar_t* name) {
  thread_local script::RecentByName<RoseSchema, RoseDomain*, 16> recent;
  if (RoseDomain* const* kept = recent.Find(schema, name)) return *kept;
  RoseDomain* type = schema->FindType(wcs2ifc_Encode(name, CP_UTF8));
  recent.Keep(schema, name, type);
  return type;
}
}  // namespace

RoseDomain* FindIfcClass(const wchar_t* name) {
  if (!name || !*name) return nullptr;
  RoseSchema* schema = FindIfcSchema();
  RoseDomain* type = schema ? SchemaType(schema, name) : nullptr;
  return type && type->IsEntity() ? type : nullptr;
}

RoseDomain* FindIfcClass(const std::string& utf8Name) {
  if (utf8Name.empty()) return nullptr;
  RoseSchema* schema = FindIfcSchema();
  RoseDomain* type = schema ? schema->FindType(utf8Name) : nullptr;
  return type && type->IsEntity() ? type : nullptr;
}

void ParseClassText(const vnwstring* text, wchar_t* className, wchar_t* typeClassName, wchar_t* predefinedType) {
  for (wchar_t* out : {className, typeClassName, predefinedType})
    if (out) *out = L'\0';
  // Class names are ASCII: "Ifc" is matched without regard to ASCII case, whatever the locale.
  if (!text || pw::ToLower(text[0]) != L'i' || pw::ToLower(text[1]) != L'f' || pw::ToLower(text[2]) != L'c') return;
  CMapping::ParseClassAndType(text, className, typeClassName, predefinedType);
}

namespace {
// The class name of a class text; its type class and predefined type are parsed and dropped.
struct ClassName {
  explicit ClassName(const vnwstring* classText) {
    wchar_t typeClass[CLASS_CHARS];
    wchar_t predefined[CLASS_CHARS];
    ParseClassText(classText, text, typeClass, predefined);
  }
  wchar_t text[CLASS_CHARS];
};

// The class of a parsed class name, or null for none or the void class.
RoseDomain* NamedClass(const wchar_t* className) {
  return *className && !IsVoidClass(className) ? FindIfcClass(className) : nullptr;
}

// ResolveRootClass of a parsed class name and its NamedClass.
RoseDomain* RootClass(const wchar_t* className, RoseDomain* type) {
  if (!*className || IsVoidClass(className)) return nullptr;
  if (!type) {
    CMessageOut::Show(Priority::Error, MSG_NOT_VALID_CLASS, std::wstring(className));
    return nullptr;
  }
  if (!type->IsSubtypeOf(ifc2x3::IfcRoot::Domain())) {
    CMessageOut::Show(Priority::Error, MSG_NOT_A_KIND_OF, Wide(type->Name()), std::wstring(L"IfcRoot"));
    return nullptr;
  }
  return type;
}

// VNTarquenModel_isToExport of a parsed class name and its NamedClass.
bool ToExport(const VNTarquenModel* model, const wchar_t* className, const RoseDomain* type) {
  if (IsVoidClass(className)) return false;
  if (!*className) {
    if (model && model->noProxies) return false;
    return FilterAllows(ifc2x3::IfcBuildingElementProxy::Domain());
  }
  return !type || FilterAllows(type);
}
}  // namespace

RoseDomain* ResolveRootClass(const vnwstring* classText, wchar_t* predefinedTypeOut, wchar_t* objectTypeOut) {
  wchar_t className[CLASS_CHARS];
  wchar_t typeClass[CLASS_CHARS];
  wchar_t predefined[CLASS_CHARS];
  ParseClassText(classText, className, typeClass, predefined);
  if (predefinedTypeOut) std::wcscpy(predefinedTypeOut, predefined);
  if (objectTypeOut) std::wcscpy(objectTypeOut, typeClass);
  return RootClass(className, NamedClass(className));
}

VNTarquenResult VNTarquenModel::ClassOfElement(VNTarquenModel* model, KCElementDescr* element, ListModel* properties,
                                               wchar_t* family, wchar_t* part) {
  if (!model || !family || !part) return VNTarquen_FAILURE;
  // The script's class procedure runs against this model and element.
  CurrentModelScope scope(model, element);
  bool found = model->scriptMapping && model->scriptMapping->GetIfcClass(properties, element, part);
  if (!found) {
    // The part name is also where the class goes: copied first, into room kept per thread.
    thread_local std::wstring partName;
    partName.assign(part);
    found = CMapping::GetIfcClassByPartFam(CMapping::SchemeIfc2x3, family, partName.c_str(), part);
  }
  if (!found) return VNTarquen_FAILURE;
  std::wcscpy(family, L"IFC");
  return VNTarquen_SUCCESS;
}

namespace {
// The class decision on the label's names, each taken to at most MAPPING_CHARS - 1 characters:
// on success the class in part and "IFC" in family.
VNTarquenResult ClassOfNames(VNTarquenModel* model, KCElementDescr* element, ListModel* properties,
                             const wchar_t* familyName, const wchar_t* partName, wchar_t (&family)[MAPPING_CHARS],
                             wchar_t (&part)[MAPPING_CHARS]) {
  CopyBounded(part, partName);
  CopyBounded(family, familyName);
  return VNTarquenModel::ClassOfElement(model, element, properties, family, part);
}
}  // namespace

VNTarquenResult VNIfcModel2x3_getIfcClass(VNTarquenModel* model, KCElementDescr* element, ListModel* properties,
                                          vnwstringlist** family, vnwstringlist** part) {
  if (!family || !part) return VNTarquen_FAILURE;
  wchar_t familyText[MAPPING_CHARS];
  wchar_t partText[MAPPING_CHARS];
  if (ClassOfNames(model, element, properties, hsaVNWStringList_getFirst(*family), hsaVNWStringList_getFirst(*part),
                   familyText, partText) != VNTarquen_SUCCESS)
    return VNTarquen_FAILURE;
  hsaVNWStringList_free(part);
  hsaVNWStringList_free(family);
  hsaVNWStringList_constructFromWideCharString(part, partText);
  hsaVNWStringList_constructFromWideCharString(family, familyText);
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNIfcModel2x3_getIfcClassOfNames(VNTarquenModel* model, KCElementDescr* element, ListModel* properties,
                                                 const wchar_t* family, const wchar_t* part, std::wstring* ifcClass) {
  if (!ifcClass) return VNTarquen_FAILURE;
  wchar_t familyText[MAPPING_CHARS];
  wchar_t partText[MAPPING_CHARS];
  if (ClassOfNames(model, element, properties, family, part, familyText, partText) != VNTarquen_SUCCESS)
    return VNTarquen_FAILURE;
  ifcClass->assign(partText);
  return VNTarquen_SUCCESS;
}

bool VNTarquenModel_isToExport(VNTarquenModel* model, const vnwstring* classText, const vnwstring* typeText) {
  const ClassName parsed(classText);
  const wchar_t* className = parsed.text;
  return ToExport(model, className, NamedClass(className));
}

bool VNTarquenModel_isNotAProduct(VNTarquenModel* model, const vnwstring* classText) {
  RoseDomain* type = ResolveRootClass(classText, nullptr, nullptr);
  return type && !type->IsSubtypeOf(ifc2x3::IfcProduct::Domain());
}

bool VNTarquenModel_isToExportAsProduct(VNTarquenModel* model, const vnwstring* classText, bool filter,
                                        bool* notAProduct) {
  const ClassName parsed(classText);
  const wchar_t* className = parsed.text;
  RoseDomain* const named = NamedClass(className);
  if (filter && !ToExport(model, className, named)) return false;
  const RoseDomain* type = RootClass(className, named);
  if (notAProduct) *notAProduct = type && !type->IsSubtypeOf(ifc2x3::IfcProduct::Domain());
  return true;
}

int VNTarquenModel_cmpIfcClass(const vnwstring* classText, const wchar_t* className) {
  const ClassName parsed(classText);
  const int c = std::wcscmp(parsed.text, className ? className : L"");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int VNTarquenModel_findIfcClassOf(const vnwstring* classText, const wchar_t* const* classNames, int count) {
  const ClassName parsed(classText);
  for (int k = 0; k < count; ++k)
    if (std::wcscmp(parsed.text, classNames[k] ? classNames[k] : L"") == 0) return k;
  return -1;
}

ifc2x3::IfcProduct* VNTarquenModel::CreateProduct(VNTarquenModel* model, const wchar_t* className,
                                                  const wchar_t* typeClassName, const wchar_t* predefinedType,
                                                  bool wallAsIfcWall) {
  // The class names as given (every exported element makes its product).
  const wchar_t* name = className ? className : L"";
  if (wallAsIfcWall && std::wcscmp(name, L"IfcWallStandardCase") == 0) name = L"IfcWall";
  std::wstring predefined = predefinedType ? predefinedType : L"";
  const std::wstring_view typeClass = typeClassName ? typeClassName : L"";
  RoseDesign* design = RoseDesign::Current();
  ifc2x3::IfcProduct* product = nullptr;
  if (*name) {
    if (IsVoidClass(name)) return nullptr;
    RoseDomain* type = design && design->Schema() ? SchemaType(design->Schema(), name) : nullptr;
    if (!type || !type->IsEntity() || !type->IsSubtypeOf(ifc2x3::IfcProduct::Domain())) {
      CMessageOut::Show(Priority::Error, MSG_NOT_A_KIND_OF, std::wstring(name), std::wstring(L"IfcProduct"));
      return nullptr;
    }
    if (type->IsAbstract()) {
      CMessageOut::Show(Priority::Error, MSG_ABSTRACT, Wide(type->Name()));
      return nullptr;
    }
    if (!FilterAllows(type)) return nullptr;
    if (type->IsSubtypeOf(ifc2x3::IfcSite::Domain()))
      return model && model->spatialStructure ? model->spatialStructure->GetSite() : nullptr;
    product = rose_cast<ifc2x3::IfcProduct>(RoseObject::Create(type, design));
  } else {
    if ((model && model->noProxies) || !FilterAllows(ifc2x3::IfcBuildingElementProxy::Domain())) return nullptr;
    product = ifc2x3::IfcBuildingElementProxy::Create(design);
  }
  if (!product) return nullptr;

  SetDefaultEnumerations(product, predefined);
  // An opening's kind is its ObjectType here ("Opening", "Recess"), as the openings of features
  // have it: the class has no PredefinedType.
  if (auto* opening = rose_cast<ifc2x3::IfcOpeningElement>(product); opening && !predefined.empty()) {
    if (predefined == L"OPENING") opening->ObjectType("Opening");
    if (predefined == L"RECESS") opening->ObjectType("Recess");
    if (opening->isset_ObjectType()) predefined.clear();
  }
  const bool slabTypedBySlabType =
      std::strcmp(product->RoseObject::Domain()->Name(), "IfcSlab") == 0 && typeClass == L"IfcSlabType";
  if (!predefined.empty() && !slabTypedBySlabType) {
    // Quiet when a type object can still take the text.
    if (CEntityAttrAccess(product, typeClass.empty() ? 1 : 0).SetText(L"PredefinedType", predefined.c_str())) {
      predefined.clear();
    } else if (typeClass.empty()) {
      CMessageOut::Show(Priority::Error, MSG_SET_VALUE_FAILED, predefined, std::wstring(L"PredefinedType"),
                        Wide(product->RoseObject::Domain()->Name()));
    }
  }
  product->SetRequestedType(typeClassName ? typeClassName : L"", predefined.c_str());

  if (KCElementDescr* element = CurrentModelContext_get()->element) {
    product->m_elementRef = element->elementRef;
    product->m_modelRef = element->modelRef;
    if (model && model->mechanicalConnections) model->mechanicalConnections->AddElement(product, element);
  }
  return product;
}

VNTarquenResult VNTarquenModel::SetObjectPlacement(VNTarquenModel* model, ifc2x3::IfcProduct* product,
                                                   const Transform* transform, ifc2x3::IfcProduct* relativeTo) {
  if (!model || !model->open || !model->forWrite || !product || !model->placementContext) return VNTarquen_FAILURE;
  ifc2x3::IfcLocalPlacement* placement = model->placementContext->GetLocalPlacement(transform, relativeTo, false);
  // A product is never left placed nowhere while the call reports success.
  if (!placement) return VNTarquen_FAILURE;
  auto* previous = product->ObjectPlacement();
  product->ObjectPlacement(placement);
  product->MarkModified();
  if (previous && previous != placement) model->placementContext->ReleasePlacement(previous);
  if (model->mechanicalConnections) model->mechanicalConnections->PlacePorts(product);
  return VNTarquen_SUCCESS;
}

VNTarquenResult VNTarquenModel::SetIdentityPlacement(VNTarquenModel* model, ifc2x3::IfcProduct* product,
                                                     ifc2x3::IfcProduct* relativeTo) {
  const Transform identity = Transform::Identity();
  return SetObjectPlacement(model, product, &identity, relativeTo);
}

VNTarquenResult VNTarquenModel::AddRoot(VNTarquenModel* model, ifc2x3::IfcRoot* entity) {
  if (!model) return VNTarquen_FAILURE;
  if (!entity) return VNTarquen_SUCCESS;
  if (model->design) entity->MoveTo(model->design, 100);
  if (auto* product = rose_cast<ifc2x3::IfcProduct>(entity)) product->SetRepresentationContexts();
  NameUnnamedProxy(entity);
  const int result = RegisterRoot(model, entity, 0);
  // A product's GlobalId is known now: its ports take theirs from it.
  if (auto* product = rose_cast<ifc2x3::IfcProduct>(entity); product && model->mechanicalConnections)
    model->mechanicalConnections->IdentifyPorts(product);
  return result;
}
