// Steps shared by the import's element builders.
#include "ImportBuilders.h"

#include <hsa/core/cell.h>
#include <hsa/core/element.h>
#include <hsa/core/level.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/framework/labels.h>
#include <hsa/framework/spatial.h>
#include <hsa/gcs/gcs.h>
#include <orlund/ImportFlow.h>
#include <orlund/ImportTrees.h>
#include <orlund/Messages.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/VnHelper.h>

namespace importbuild {

// Whether the storey was known is checked before getStoreyFile, which may create the record. Only
// a record new to this call gets a floor. Elevation in UOR becomes master units: 3000 UOR at 1000
// per master gives 3.0, and a non-positive ratio leaves the value as it is.
PlxModelRef* StoreyModel(VNIfcImportSettings* settings, void** iterator, vnwstringlist* storey,
                         vnwstringlist* building) {
  int number = 0;
  VNTarquenModel_getStoreyNumber(settings->model, iterator, &number);
  const bool known = VNIfcStoreyTree_find(settings->storeyTree, storey, number) != nullptr;
  VNIfcStoreyRecord* record = VNIfcImporter_getStoreyFile(settings->storeyTree, storey, building, true, number);
  // makeFloors makes a floor at the elevation; otherwise the record is matched to an existing
  // floor.
  if (record && !known && !settings->ignoreStorey) {
    double elevation = 0.0;  // UOR
    VNTarquenModel_getStoreyElevation(settings->model, iterator, &elevation);
    const double uorPerMaster = hsaModelRef_getUorPerMaster(hsaModelRef_getActive());
    const double master = uorPerMaster > 0 ? elevation / uorPerMaster : elevation;
    if (settings->makeFloors)
      VNIfcStoreyTree_makeFloor(record, master);
    else
      VNIfcStoreyTree_matchFloor(settings->storeyTree, record, master);
  }
  // Nothing goes into the active design without a word (a site belongs there and is not named).
  if (!record && !settings->ignoreStorey) {
    // Without a record, the holder and its first name are kept for the outside list when there is
    // one.
    if (settings->outside) {
      Names holderName;
      const VNTarquenHolder holder = VNTarquenModel_getHolder(settings->model, iterator, holderName.Out());
      VNIfcStoreyTree_keepHolder(*settings->outside, holder, vnhelper_FirstText(holderName));
    }
    // A named storey without a work file is a warning; an object in no storey is only information.
    const bool inStorey = storey && hsaVNWStringList_getFirst(storey);
    LogObject(settings, iterator, static_cast<int>(inStorey ? VNIfcPriority::Warning : VNIfcPriority::Info),
              inStorey ? kVNIfcMsgNoWorkFile : kVNIfcMsgInNoStorey, 0);
  }
  // The model of whatever record was found or made is returned, possibly none.
  return VNIfcStoreyTree_modelOf(record);
}

// Names start as "IFC" and the class. They switch to the material's only when the setting is on
// and both lists come back.
PartNames MaterialRule(VNIfcImportSettings* settings, void** iterator, const vnwstringlist* className) {
  PartNames names;
  VNIfcImporter_makeFamilyAndPart(className, &names.family, &names.part);
  if (!settings->materialForPartFamily) return names;
  Names materialClass, materials;
  VNTarquenModel_getMaterialInfo(settings->model, iterator, materialClass.Out(), materials.Out());
  if (materialClass && materials) {
    names.family = vnhelper_FirstText(materialClass);
    names.part = vnhelper_FirstText(materials);
    names.fromMaterial = true;
  }
  return names;
}

// ifc always comes from the class; material is a copy of it unless materialRule asks for the
// material rule.
std::optional<Prologue> Begin(VNIfcImportSettings* settings, void** iterator, vnwstringlist* storey,
                              vnwstringlist* building, const vnwstringlist* className, bool materialRule) {
  if (!settings) return std::nullopt;
  Prologue p;
  p.model = StoreyModel(settings, iterator, storey, building);
  VNIfcImporter_makeFamilyAndPart(className, &p.ifc.family, &p.ifc.part);
  p.material = materialRule ? MaterialRule(settings, iterator, className) : p.ifc;
  return p;
}

// All three conditions must hold; the representation is checked last.
bool KeepsFileSymbology(VNIfcImportSettings* settings, void** iterator, int openResult) {
  return !settings->partFamilySymbology && openResult == kVNIfcOpenedAsIfc2x3 &&
         VNTarquenModel_isRepresentationStyled(settings->model, iterator);
}

// The name is read from the active model into a 256-character buffer. A missing symbology, a
// failed read or an empty name leaves the symbology unchanged.
void SetLevelNameOfId(vnsymbology* symbology, uint32_t level) {
  wchar_t name[256] = {};
  if (!symbology || hsaLevel_getName(hsaModelRef_getActive(), level, name, 256) != HSA_SUCCESS || !*name) return;
  hsaLevelName_replaceInvalidCharacters(name);
  hsaVNSymbology_setLevelNameWideCharString(symbology, name);
}

// A negative colour or weight becomes 0 and sets the matching by-level flag: colour -1 and weight
// 3 give colour 0 with COLOUR_BYLEVEL and weight 3. Flags are only set, never cleared. The
// captureless lambda receives the values through the data pointer.
void ApplySymbology(KCElementDescr* chain, const vnsymbology* symbology) {
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  if (!chain || hsaVNSymbology_getAll(symbology, &colour, &style, &weight, &level) != HSA_SUCCESS) return;
  struct Values {
    int colour, style, weight;
    uint32_t level;
  } values{colour, style, weight, level};
  hsaElmdscr_operation(
      chain,
      [](KCElement* el, void* data) {
        const auto* v = static_cast<const Values*>(data);
        el->level = v->level;
        el->colour = static_cast<uint8_t>(v->colour < 0 ? 0 : v->colour);
        el->style = static_cast<int8_t>(v->style);
        el->weight = static_cast<uint8_t>(v->weight < 0 ? 0 : v->weight);
        if (v->colour < 0) el->symbologyFlags |= HSA_SYMB_COLOUR_BYLEVEL;
        if (v->weight < 0) el->symbologyFlags |= HSA_SYMB_WEIGHT_BYLEVEL;
        return 0;
      },
      &values);
}

// For example, active level 5 named "Walls" becomes the id of "Walls" in model, created if
// missing. If neither lookup nor creation works, 5 is kept.
uint32_t LevelIn(PlxModelRef* model, uint32_t activeLevel) {
  PlxModelRef* active = hsaModelRef_getActive();
  wchar_t name[256] = {};
  if (!model || model == active || activeLevel == 0 ||
      hsaLevel_getName(active, activeLevel, name, 256) != HSA_SUCCESS || !*name)
    return activeLevel;
  uint32_t level = 0;
  return hsaLevel_getIdByName(model, name, &level) == HSA_SUCCESS || hsaLevel_create(model, name, &level) == HSA_SUCCESS
             ? level
             : activeLevel;
}

// Looked up first, then created.
uint32_t DefaultLevel(PlxModelRef* model) {
  uint32_t level = 0;
  if (!model || (hsaLevel_getIdByName(model, L"Default", &level) != HSA_SUCCESS &&
                 hsaLevel_create(model, L"Default", &level) != HSA_SUCCESS))
    return 0;
  return level;
}

// Elements with components are not given a level themselves; their components are walked. The
// default level is looked up once per walk, at the first element that needs it. A 0 from
// DefaultLevel ends that walk.
void OntoALevel(KCElementDescr* chain, PlxModelRef* model) {
  // An element on no level is on none that is shown: an export leaves it out.
  uint32_t fallback = 0;
  for (KCElementDescr* e = chain; e && model; e = e->next) {
    if (e->components) {
      OntoALevel(e->components, model);
      continue;
    }
    if (e->el.level != 0) continue;
    if (!fallback && !(fallback = DefaultLevel(model))) return;
    e->el.level = fallback;
  }
}

// Nothing to translate when the target is the active model, whose level ids are already right.
void CarryLevels(KCElementDescr* chain, PlxModelRef* model) {
  if (!chain || !model || model == hsaModelRef_getActive()) return;
  hsaElmdscr_operation(
      chain,
      [](KCElement* el, void* data) {
        el->level = LevelIn(static_cast<PlxModelRef*>(data), el->level);
        return 0;
      },
      model);
}

// Each list that was created is destroyed once, here.
Rows::~Rows() {
  for (ListModel* list : {properties, quantities, objectInfo})
    if (list) hsaListModel_destroy(list);
}

// Each list is created on first use only, so a second read appends to the same list. With the
// override on, the override steps run and object information is appended to the property rows.
void ReadPropertyRows(VNIfcImportSettings* settings, void** iterator, Rows* rows) {
  if (!rows->properties) rows->properties = hsaListModel_create(6);
  VNTarquenModel_getDataGroupListModelFromPropertySet(settings->model, iterator, rows->properties);
  if (settings->ifcOverride) {
    VNIfcDataGroup_OverrideListModelOnImport(rows->properties);
    VNTarquenModel_getObjectInfo(settings->model, iterator, rows->properties);
  }
}

void ReadObjectInfoRows(VNIfcImportSettings* settings, void** iterator, Rows* rows) {
  if (!rows->objectInfo) rows->objectInfo = hsaListModel_create(3);
  VNTarquenModel_getObjectInfoModel(settings->model, iterator, rows->objectInfo);
}

void ReadQuantityRows(VNIfcImportSettings* settings, void** iterator, Rows* rows) {
  if (!rows->quantities) rows->quantities = hsaListModel_create(4);
  VNTarquenModel_getElementQuantities(settings->model, iterator, rows->quantities);
}

// An empty name writes nothing. Otherwise the description is set and the element is rewritten at
// the filePos that writeElement recorded.
void Describe(KCElementDescr* written, const vnwstringlist* name, PlxModelRef* model) {
  const std::wstring text = vnhelper_FirstText(name);
  if (!written || text.empty()) return;
  if (hsaVNCell_setDescriptionByWString2(written, text.c_str()) == HSA_SUCCESS)
    hsaElmdscr_rewriteByModelRef(written, nullptr, model, written->filePos);
}

void AttachDataGroups(VNIfcImportSettings* settings, void** iterator, KCElementDescr** element, PlxModelRef* model,
                      Rows* rows, vnwstringlist* className, int openResult, bool withQuantities) {
  // A class without a catalog type gets no data group and no log.
  const wchar_t* catalogType = VNIfcDataGroup_getCatalogTypesFromIfcObject(className);
  if (!catalogType || !element || !*element) return;
  WString name, type;
  VNIfcImporter_getNameAndType(settings, iterator, openResult, &name, &type);
  // Quantities are left out when withQuantities is false. The engine's UOR-to-metre scale is
  // passed along.
  const int status = VNIfcDataGroup_attachToElmdscr(
      element, model, (*element)->filePos, rows->properties, withQuantities ? rows->quantities : nullptr, catalogType,
      name.c_str(), type.c_str(), settings->ifcOverride != 0, rows->objectInfo,
      VNTarquenModel_getScaleUORsToMeters(settings->model));
  if (status != 0)
    LogObject(settings, iterator, static_cast<int>(VNIfcPriority::Warning), kVNIfcMsgNoDataGroup, openResult);
}

// An empty more is passed as null rather than as an empty string.
int LogObject(VNIfcImportSettings* settings, void** iterator, int priority, int brief, int openResult,
              const std::wstring& more) {
  return VNIfcImporter_logObjectMessage(settings, iterator, static_cast<VNIfcPriority>(priority), brief,
                                        kVNIfcMsgGlobalId, openResult, more.empty() ? nullptr : more.c_str());
}

// Nothing happens without a site reference. If the active model's coordinate system can turn the
// origin into latitude and longitude, the design already has a reference and keeps it.
void KeepSiteReference(VNIfcImportSettings* settings, void** iterator) {
  GeoPoint site;
  if (!settings || VNTarquenModel_getSiteReference(settings->model, iterator, &site.latitude, &site.longitude,
                                                   &site.elevation) != VNTarquen_SUCCESS)
    return;
  PlxModelRef* active = hsaModelRef_getActive();
  GeoPoint own;
  if (const PlxGCSPtr gcs = PlxGCS::FromModel(active, true);
      gcs && gcs->LatLongFromCartesian2D(DPoint2d{0, 0}, own) == HSA_SUCCESS)
    return;
  PlxGCS::SetOrigin(active, site);
}

}  // namespace importbuild

// Family is always "IFC"; an empty class name gives part "IfcBuildingElementProxy".
void VNIfcImporter_makeFamilyAndPart(const vnwstringlist* className, std::wstring* family, std::wstring* part) {
  const std::wstring name = vnhelper_FirstText(className);
  if (family) *family = L"IFC";
  if (part) *part = name.empty() ? L"IfcBuildingElementProxy" : name;
}

void VNIfcImporter_getNameAndType(VNIfcImportSettings* settings, void** iterator, int openResult, WString* name,
                                  WString* type) {
  // Outputs are cleared first, so anything but an IFC2x3 file yields empty name and type.
  if (name) name->clear();
  if (type) type->clear();
  if (!settings || openResult != kVNIfcOpenedAsIfc2x3 || !name || !type) return;
  VNTarquenModel_getNameAndType(settings->model, iterator, name, type);
}

// Starts from the active colour, style, weight and level. A found part replaces each value only
// where the active label says it goes by part. The caller owns the list; null when it cannot be
// built.
vnsymbologylist* VNIfcImporter_getPartSymbology(const wchar_t* family, const wchar_t* part, PlxModelRef*, bool) {
  vnsymbologylist* list = nullptr;
  if (hsaVNSymbologyList_construct(&list) != HSA_SUCCESS) return nullptr;
  vnsymbology* s = hsaVNSymbologyList_getSymbology(list, 0);
  vnpart* found = nullptr;
  const bool hasPart = family && part && hsaVNPartMgr_findPart(family, part, &found) == 1;
  int colour = hsaActive_getColor(), style = hsaActive_getStyle(), weight = hsaActive_getWeight();
  uint32_t level = hsaActive_getLevel();
  if (hasPart) {
    int pc = 0, ps = 0, pw = 0;
    uint32_t pl = 0;
    bool byColour = true, byStyle = true, byWeight = true, byLevel = true;
    hsaVNActiveLabel_getByPart(&byColour, &byStyle, &byWeight, &byLevel);
    if (hsaVNPart_getSymbology(found, &pc, &ps, &pw, &pl) == HSA_SUCCESS) {
      if (byColour) colour = pc;
      if (byStyle) style = ps;
      if (byWeight) weight = pw;
      if (byLevel) level = pl;
    }
    hsaVNPart_free(&found);
  }
  hsaVNSymbology_setAll2(s, colour, style, weight, level);
  return list;
}

int VNIfcImporter_applyLevel(vnsymbologylist* symbology, PlxModelRef* model) {
  // A null list, or one without a first symbology, gives HSA_ERROR.
  vnsymbology* s = symbology ? hsaVNSymbologyList_getSymbology(symbology, 0) : nullptr;
  if (!s) return HSA_ERROR;
  // A named level is found, or made, in the model; the id stays when none can be.
  hsaVNSymbology_getLevelId(s, model, 1);
  return HSA_SUCCESS;
}

// One label is set on each top-level element of the chain. The first failure is returned, and
// elements already labelled stay labelled.
int VNIfcImporter_setPartLabel(KCElementDescr* chain, const wchar_t* family, const wchar_t* part, int externalType) {
  hsa::Owned<hsaVNLabel_free> label(hsaVNLabel_create(family, part, externalType));
  if (!label) return HSA_ERROR;
  for (KCElementDescr* d = chain; d; d = d->next)
    if (const StatusInt s = hsaVNLabel_setOnElement(label, d); s != HSA_SUCCESS) return s;
  return HSA_SUCCESS;
}
