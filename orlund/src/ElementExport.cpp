// Element export by kind: the class, the geometry and the engine call of one host element, and
// its identity.
#include <orlund/ElementExport.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include <hostdata/GraphicGroups.h>
#include <hostdata/Identity.h>
#include <hostdata/Texts.h>
#include <hsa/core/cell.h>
#include <hsa/core/element.h>
#include <hsa/core/elementtypes.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/framework/curtainwall.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/lines.h>
#include <hsa/geom/recipegen.h>
#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <hsa/port/guid.h>
#include <hsa/port/text.h>
#include <hostdata/SharedCells.h>
#include <orlund/FormRecipePass.h>
#include <orlund/Messages.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/VnHelper.h>

namespace {

constexpr double kPointTolerance = 0.0001;
constexpr double kFeatureSolidFactor = 10.0;

bool Level2(int level) { return level == kVNIfcStructureLevel; }

// Owned host objects of one element export.
struct Rows {
  ListModel* list = nullptr;
  ~Rows() {
    if (list) hsaListModel_destroy(list, true);
  }
};
struct Breps {
  vnbreplist* list = nullptr;
  ~Breps() { hsaVNBrepList_free(&list); }
};
struct Texts {
  vnwstringlist* list = nullptr;
  ~Texts() { hsaVNWStringList_free(&list); }
};
struct Descr {
  KCElementDescr* chain = nullptr;
  ~Descr() { hsaElmdscr_freeAll(&chain); }
};

// The element's identifier list; a list without GUID takes the data group's when asked, and is
// written back after a successful export.
class Identity {
 public:
  Identity(VNIfcExportSettings* settings, KCElementDescr* element, ListModel* rows, bool none) {
    if (none || !element) return;
    hsaVNIdList_constructFromElmdscr(&m_ids, element);
    Take(settings, rows);
  }
  Identity(VNIfcExportSettings* settings, vnidlist* ids, ListModel* rows) : m_ids(ids) { Take(settings, rows); }
  ~Identity() { hsaVNIdList_free(&m_ids); }
  Identity(const Identity&) = delete;
  Identity& operator=(const Identity&) = delete;
  vnidlist* Get() const { return m_ids; }
  void Stored(KCElementDescr** descr) const {
    if (m_ids && m_hadNoGuid) VNIfcExporter_storeElementId(descr, m_ids);
  }

 private:
  void Take(VNIfcExportSettings* settings, ListModel* rows) {
    LeadWithOwnGuid();
    vnid* first = m_ids ? hsaVNIdList_getId(m_ids, 0) : nullptr;
    m_hadNoGuid = first && !hsaVNId_hasGuid(first);
    if (settings && settings->useDataGroupGuid && m_hadNoGuid) VNIfcExporter_setGuidFromListModel(m_ids, rows);
  }
  // An element of a reference has its attachments' ids first: the GUID of its own id (an
  // imported product's) leads then, as it does for an element of the active model.
  void LeadWithOwnGuid() {
    vnid* first = hsaVNIdList_getId(m_ids, 0);
    if (!first || hsaVNId_hasGuid(first)) return;
    if (const std::optional<GUID> own = hostdata::OwnGuid(m_ids)) hsaVNId_setGuid(first, &*own);
  }
  vnidlist* m_ids = nullptr;
  bool m_hadNoGuid = false;
};

void Reduce(VNIfcExportSettings* settings, vnbreplist* breps, double tolerance) {
  bool facetted = false;
  if (hsaVNBrepList_isFacetted(breps, &facetted) == HSA_SUCCESS && facetted) return;
  hsaVNBrepList_degrade(breps, tolerance, settings->maxFacetLength);
}

Transform CellTransform(const KCElementDescr* element, bool always) {
  Transform transform = Transform::Identity();
  if (always || element->el.type == HSA_CELL_HEADER_ELM || element->el.type == HSA_SHARED_CELL_ELM)
    if (hsaElmdscr_extractCellTMatrix(&transform, element) != HSA_SUCCESS) transform = Transform::Identity();
  return transform;
}

// The class of a class text for the log; none stands for the proxy the engine makes instead.
std::wstring ClassName(const wchar_t* classText) {
  return classText && *classText ? std::wstring(classText) : std::wstring(L"IfcBuildingElementProxy");
}

// An element that cannot be written is named with the reason, verbose log or not.
void LogFailure(VNIfcExportSettings* settings, KCElementDescr* element, const vnidlist* ids, int number) {
  VNIfcExporter_logElementError(settings, element, ids, number);
}

// Plain text of the element-export calls (the engine's texts are not const).
struct Text {
  std::wstring value;
  wchar_t* Get() { return value.data(); }
};

// The texts and names the engine receives with an element's geometry. The class decision puts
// the class in part and family; the label's own part and family stay the element's material and
// its type's name.
struct ElementTexts {
  Text classText, firstText, name, part, family, ownPart, ownFamily;
  Texts catalogItem;
  // The material texts: the label's part, none where the label names a class (family "IFC", as
  // the import labels a product without material).
  wchar_t* MaterialPart() { return IsClassLabel() ? nullptr : ownPart.Get(); }
  wchar_t* MaterialFamily() { return IsClassLabel() ? nullptr : ownFamily.Get(); }
  bool IsClassLabel() const { return _wcsicmp(ownFamily.value.c_str(), L"IFC") == 0; }
};

int AddBreps(VNIfcExportSettings* settings, KCElementDescr* element, vnbreplist* breps, const Transform& transform,
             double tolerance, ElementTexts& t, const Identity& identity, vnwstringlist* sharedCellName,
             ListModel* rows, ListModel* areaRows, bool withClass) {
  return VNTarquenModel_addBreps(settings->model, nullptr, breps, element, &transform, tolerance,
                                 settings->maxFacetLength, withClass ? t.classText.Get() : nullptr, t.firstText.Get(),
                                 t.name.Get(), identity.Get(), sharedCellName, rows, t.catalogItem.list,
                                 withClass ? t.MaterialPart() : nullptr, withClass ? t.MaterialFamily() : nullptr,
                                 areaRows, nullptr);
}

// Breps of an element through the engine, the identity stored on success.
int ExportBreps(VNIfcExportSettings* settings, KCElementDescr** descr, vnbreplist* breps, const Transform& transform,
                double tolerance, ElementTexts& t, const Identity& identity, vnwstringlist* sharedCellName,
                ListModel* rows, ListModel* areaRows, bool withClass) {
  Reduce(settings, breps, tolerance);
  const int result =
      AddBreps(settings, *descr, breps, transform, tolerance, t, identity, sharedCellName, rows, areaRows, withClass);
  if (result == 0)
    identity.Stored(descr);
  else if (result != VNTarquen_NO_PRODUCT)
    LogFailure(settings, *descr, nullptr, kVNIfcMsgBodiesNotExported);
  else
    VNIfcExporter_logLeftOut(*descr, kVNIfcMsgLeftOutNoProduct, ClassName(withClass ? t.classText.Get() : nullptr));
  return result;
}

int ExportLines(VNIfcExportSettings* settings, KCElementDescr** descr, ElementTexts& t, ListModel* rows,
                ListModel* areaRows, bool withClass) {
  vnlinelist* lines = VNIfcExporter_buildLineList(*descr);
  if (!lines) return HSA_ERROR;
  const Identity identity(settings, *descr, rows, false);
  vnsymbologylist* symbology = nullptr;
  hsaVNElement_getSymbology(*descr, 0, &symbology);
  const int result = VNTarquenModel_addVNLineList(
      settings->model, nullptr, lines, *descr, withClass ? t.classText.Get() : nullptr, t.firstText.Get(), t.name.Get(),
      identity.Get(), symbology, rows, t.catalogItem.list, areaRows);
  hsaVNSymbologyList_free(&symbology);
  hsaVNLineList_free(&lines);
  if (result == 0)
    identity.Stored(descr);
  else
    VNIfcExporter_logFailedElement(settings, *descr);
  return result;
}

std::wstring NameText(KCElementDescr* element, const wchar_t* given) {
  return given && *given ? std::wstring(given) : VNIfcExporter_elementName(element);
}

int CellBreps(VNIfcExportSettings* settings, KCElementDescr** descr, ElementTexts& t, vnwstringlist* sharedCellName,
              ListModel* rows, ListModel* areaRows) {
  const Identity identity(settings, *descr, rows, false);
  Breps breps{VNIfcExporter_buildBrepList(*descr)};
  if (!breps.list) {
    LogFailure(settings, *descr, nullptr, kVNIfcMsgNoBody);
    return HSA_ERROR;
  }
  return ExportBreps(settings, descr, breps.list, CellTransform(*descr, true), settings->tolerance, t, identity,
                     sharedCellName, rows, areaRows, true);
}

int ExportFormRecipes(VNIfcExportSettings* settings, KCElementDescr** descr, vnformrecipelist** recipes,
                      ElementTexts& t, ListModel* rows, ListModel* areaRows, const Identity& identity,
                      vnpropertysetlist* propertySets) {
  return VNTarquenModel_addFormRecipes(settings->model, nullptr, recipes, t.classText.Get(), t.family.Get(), *descr,
                                       nullptr, settings->tolerance, settings->maxFacetLength, propertySets,
                                       t.firstText.Get(), t.name.Get(), rows, t.catalogItem.list, areaRows,
                                       identity.Get(), settings->useDataGroupGuid);
}

// A curtain wall written as one body: the log says that its parts are no objects of their own.
void NoteCurtainWallParts(const KCElementDescr* element) {
  if (!Corvane::Building::CurtainWalls::CurtainWall::FromElement(Corvane::PlxPlatform::ElementHandle(element))) return;
  VNIfcExporter_logElementText(element, VNIfcPriority::Warning, kVNIfcMsgCurtainWallAsBody);
}

bool IsWallClass(const std::wstring& classText) {
  return classText == L"IfcWallStandardCase" || classText == L"IfcWall";
}

bool IsOwnCompoundMember(const KCElementDescr* element, const std::wstring& classText) {
  int kind = 0;
  uint64_t parent = 0;
  return IsWallClass(classText) && element->elementRef &&
         hsaVNElementRef_getFormOrCompoundFormParentId(element->elementRef, &kind, &parent) == HSA_SUCCESS &&
         kind == 2 && parent == element->el.id;
}

// The height a space's footprint is swept by: its data group's, else the host space's own (an
// imported space has no data group of the space's catalog type); the tolerance only where neither
// gives one: raised to the tolerance (5000 UOR by default, 5 m in a design of millimetre UORs), a
// space would reach into the storey above and take its doors.
double SweptSpaceHeight(const KCElementDescr* element, const VNIfcSpaceData& space, double tolerance) {
  double height = space.height;
  vnspacelist* spaces = nullptr;
  if (height <= 0.0 && hsaVNSpaceList_constructFromElmdscr(&spaces, element) == HSA_SUCCESS)
    hsaVNSpace_getHeight(hsaVNSpaceList_getSpace(spaces, 0), &height);
  hsaVNSpaceList_free(&spaces);
  return height > 0.0 ? height : tolerance;
}

// The space data of a space (given its room). Asked of every element all the same: it resolves the
// element's spatial record (made when new), which fixes the order of what the file holds. Another
// element's answer is never read.
bool AskSpaceData(VNTarquenModel* model, KCElementDescr* element, VNIfcSpaceData* space) {
  if (space)
    return VNIfcDataGroup_getSpaceData(model, space->number, space->label, &space->height, &space->perimeter,
                                       &space->programArea, &space->grossArea, &space->kind, element) == 0;
  double height = 0.0;
  int kind = 0;
  VNIfcDataGroup_getSpaceData(model, nullptr, nullptr, &height, nullptr, nullptr, nullptr, &kind, element);
  return false;
}

// A form's recipes without a part of their own are of its label's part: the engine names their
// material after it.
void NameRecipesByLabel(vnformrecipelist* recipes, const std::wstring& family, const std::wstring& part) {
  if (part.empty()) return;
  wchar_t own[2] = {};
  for (int i = 0; vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i); ++i) {
    if (hsaVNFormRecipe_getPartName(recipe, own, 2) == HSA_SUCCESS && own[0]) continue;
    hsaVNFormRecipe_setPartFamilyName(recipe, family.c_str());
    hsaVNFormRecipe_setPartName(recipe, part.c_str());
  }
}

bool HoldsLeaves(const KCElementDescr* element) {
  vnformrecipelist* leaves = nullptr;
  const bool holds = hsaVNFormRecipeList_constructFromElmdscr(&leaves, element) == HSA_SUCCESS && leaves;
  hsaVNFormRecipeList_free(&leaves);
  return holds;
}

}  // namespace

int VNIfcExporter_exportElement(VNIfcExportSettings* settings, VNTarquenModel* refModel, KCElementDescr** descr,
                                VNIfcFormRecipeCollector* collector, int level) {
  if (!settings || !descr || !*descr) return HSA_ERROR;
  // The element's label, read once: the visibility asks it, and so does the export by kind (an
  // unlabelled element's there is empty).
  vnlabel* label = nullptr;
  const bool labelled = hsaVNLabel_getFromElement(&label, *descr) == HSA_SUCCESS;
  if (!vnhelper_isVisibleForExportLabelled(*descr, label)) {
    hsaVNLabel_free(&label);
    VNIfcExporter_logLeftOut(*descr, kVNIfcMsgLeftOutInvisible);
    return VNTarquen_NO_PRODUCT;
  }
  VNTarquenModel* model = settings->model;
  const double scale = VNTarquenModel_getScaleUORsToMeters(model);
  if (Level2(level)) VNTarquenModel_elementStartEnd(model, *descr);

  Rows rows{hsaListModel_create(7)};
  VNIfcDataGroup_buildListModelFromDataGroup(rows.list, *descr, settings->overrideDataGroups, scale, false);
  Texts sharedCellName;
  if ((*descr)->el.type == HSA_SHARED_CELL_ELM) {
    WString name;
    if (hsaVNSharedCell_getNameWString(*descr, &name) == HSA_SUCCESS)
      hsaVNWStringList_constructFromWideCharString(&sharedCellName.list, name.c_str());
  }
  const bool isSpace = hsaVNSpaceElmdscr_isSpace(0, *descr);
  // Made for a space alone: its texts take 3 KB, zeroed when made.
  const std::unique_ptr<VNIfcSpaceData> space = isSpace ? std::make_unique<VNIfcSpaceData>() : nullptr;
  Rows areaRows;
  // The area rows of a space: another element has no area (its row would hold 0), and no engine
  // call reads the rows of any element.
  if (AskSpaceData(Level2(level) ? model : nullptr, *descr, space.get()))
    areaRows.list = VNIfcExporter_buildAreaRows(*space);

  int result = HSA_ERROR;
  if (Level2(level) &&
      VNTarquenModel_addDescreptiveShape(model, nullptr, *descr, nullptr, rows.list, areaRows.list) == 0) {
    result = VNTarquen_NO_PRODUCT;  // taken as a site, building, storey or space outline
  } else if (isSpace) {
    bool replaced = false;
    result = 0;
    if (hsaVNSpaceElmdscr_isLabel(*descr)) {
      Descr components;
      if (hsaVNSpaceElmdscr_getCompentsFromFilePos(&components.chain, (*descr)->filePos, (*descr)->modelRef) !=
              HSA_SUCCESS ||
          !components.chain) {
        result = HSA_ERROR;
        VNIfcExporter_logNotWritten(*descr, kVNIfcMsgLeftOutSpaceOfLabel);
      } else {
        KCElementDescr* space = nullptr;
        if (VNElmdscr_readToMasterGirderlySafe(&space, components.chain->filePos, (*descr)->modelRef) != HSA_SUCCESS ||
            !space) {
          result = HSA_ERROR;
          VNIfcExporter_logNotWritten(*descr, kVNIfcMsgLeftOutSpaceOfLabel);
          hsaElmdscr_freeAll(&space);
        } else {
          hsaElmdscr_freeAll(descr);
          *descr = space;
          replaced = true;
        }
      }
    }
    if (result == 0 && *descr) {
      VNIfcExporter_labelSpace(&label, *descr, replaced, *space);
      result = VNIfcExporter_exportAsSmoothForms(settings, refModel, descr, label, collector, sharedCellName.list,
                                                 rows.list, level, *space, areaRows.list);
    }
  } else if (labelled || hsaListModel_getRowCount(rows.list) > 0) {
    if (!label) label = hsaVNLabelList_construct();
    result = VNIfcExporter_exportElementByKind(settings, refModel, descr, label, collector, sharedCellName.list,
                                               rows.list, level, nullptr, nullptr, areaRows.list);
  } else {
    // An unlabelled element is a proxy of its body, found as a cell's is (its nested bodies first,
    // then the element's own: a form's recipes); the name and the identity are made once it has one.
    ElementTexts t;
    t.catalogItem.list = VNIfcExporter_catalogItemList(nullptr, nullptr, rows.list);
    const int type = (*descr)->el.type;
    if (type == HSA_LINE_ELM || type == HSA_LINE_STRING_ELM) {
      t.name.value = NameText(*descr, nullptr);
      t.firstText.value = L"Line";
      result = ExportLines(settings, descr, t, rows.list, areaRows.list, false);
    } else if (hsaVNElmdscr_isSmartElement(*descr)) {
      Breps breps{VNIfcExporter_buildBrepList(*descr)};
      if (!breps.list) {
        LogFailure(settings, *descr, nullptr, kVNIfcMsgNoBody);
      } else {
        const Identity identity(settings, *descr, rows.list, false);
        t.name.value = NameText(*descr, nullptr);
        const double tolerance =
            settings->tolerance * (hsaVNElmdscr_isFeatureSolid(*descr) ? kFeatureSolidFactor : 1.0);
        result = ExportBreps(settings, descr, breps.list, CellTransform(*descr, true), tolerance, t, identity,
                             sharedCellName.list, rows.list, areaRows.list, false);
      }
    } else {
      Descr copy;
      hsaElmdscr_duplicate(&copy.chain, *descr);
      if (copy.chain) hsaVNElmdscr_sharedCellToNormalCell(copy.chain);
      Breps breps{copy.chain ? VNIfcExporter_buildBrepList(copy.chain) : nullptr};
      if (!breps.list) {
        LogFailure(settings, *descr, nullptr, kVNIfcMsgNoBody);
      } else {
        const Identity identity(settings, *descr, rows.list, type == HSA_SHARED_CELL_ELM);
        t.name.value = NameText(*descr, nullptr);
        result = ExportBreps(settings, descr, breps.list, CellTransform(*descr, false), settings->tolerance, t,
                             identity, sharedCellName.list, rows.list, areaRows.list, false);
      }
    }
  }
  if (Level2(level)) VNTarquenModel_elementStartEnd(model, nullptr);
  hsaVNLabel_free(&label);
  return result;
}

int VNIfcExporter_exportElementByKind(VNIfcExportSettings* settings, VNTarquenModel* refModel, KCElementDescr** descr,
                                      vnlabel* label, VNIfcFormRecipeCollector* collector,
                                      vnwstringlist* sharedCellName, ListModel* rows, int level,
                                      const wchar_t* firstText, const wchar_t* name, ListModel* areaRows) {
  if (!settings || !descr || !*descr || !label) return HSA_ERROR;
  KCElementDescr* element = *descr;
  const int type = element->el.type;
  ElementTexts t;
  t.name.value = NameText(element, name);
  t.part.value = vnhelper_LabelPartName(label, false);
  t.family.value = vnhelper_LabelPartName(label, true);
  t.ownPart.value = t.part.value;
  t.ownFamily.value = t.family.value;
  if (firstText && *firstText) {
    t.firstText.value = firstText;
  } else {
    // Joined in one text of its size: every element without a first text asks.
    t.firstText.value.reserve(t.family.value.size() + 2 + t.part.value.size());
    t.firstText.value.append(t.family.value).append(L"--").append(t.part.value);
    VNIfcApp_bound(t.firstText.value, 1023);
  }
  bool mapped = false;
  if (_wcsicmp(t.family.value.c_str(), L"IFC") != 0) {
    // The label's names go in: the part mapping decides by them when the data groups do not.
    std::wstring ifcClass;
    if (Level2(level) && VNIfcModel2x3_getIfcClassOfNames(settings->model, element, rows, t.family.value.c_str(),
                                                          t.part.value.c_str(), &ifcClass) == 0) {
      t.family.value = L"IFC";
      t.part.value = std::move(ifcClass);
      mapped = true;
    } else if (_wcsnicmp(t.family.value.c_str(), L"IFC", 3) == 0) {
      std::swap(t.family.value, t.part.value);
    } else {
      wchar_t catalogType[256] = {}, catalogItem[256] = {};
      VNIfcDataGroup_getCatalogItem(rows, catalogType, catalogItem);
      if (!t.family.value.empty() || catalogType[0]) {
        const std::wstring brief =
            VNIfcApp_formatMessage(kVNIfcMsgFamilyWithoutClass, 1023, std::to_wstring(element->el.id));
        const std::wstring details = VNIfcApp_formatMessage(kVNIfcMsgCatalogDetails, 1023, std::wstring(catalogType),
                                                            std::wstring(catalogItem), t.family.value, t.part.value);
        VNIfcApp_logText(VNIfcPriority::Warning, kVNIfcMsgFamilyWithoutClass, brief, details.c_str());
      }
    }
  }
  t.classText.value = t.part.value;
  if (!mapped) {
    t.ownPart.value = t.part.value;
    t.ownFamily.value = t.family.value;
  }
  t.catalogItem.list = VNIfcExporter_catalogItemList(t.ownPart.value.c_str(), t.ownFamily.value.c_str(), rows);
  if (VNIfcExporter_isDoorOrWindowForm(type, label, t.classText.value.c_str()))
    VNIfcApp_logMessage(VNIfcPriority::Warning, kVNIfcMsgDoorWindowForm, 1023, t.classText.value,
                        std::to_wstring(element->el.id), t.family.value, t.part.value);

  bool notAProduct = false;
  if (!VNTarquenModel_isToExportAsProduct(settings->model, t.classText.Get(), Level2(level), &notAProduct)) {
    VNIfcExporter_logLeftOut(element, kVNIfcMsgLeftOutByFilter, ClassName(t.classText.value.c_str()));
    return VNTarquen_NO_PRODUCT;
  }
  if (notAProduct) {
    const Identity identity(settings, element, rows, type == HSA_SHARED_CELL_ELM);
    const int result =
        VNTarquenModel_addNotAProduct(settings->model, element, t.classText.Get(), t.firstText.Get(), t.name.Get(),
                                      identity.Get(), rows, t.catalogItem.list, t.part.Get(), t.family.Get(), areaRows);
    if (result != 0) VNIfcExporter_logFailedElement(settings, element);
    return result;
  }
  // A product of a text would hold nothing: the text is counted, and the walk says how many once.
  if (hostdata::IsTextLeftOut(type, true, false)) {
    ++settings->textsLeftOut;
    return VNTarquen_NO_PRODUCT;
  }
  const bool compoundForm = hsaVNLabel_isCompoundForm(label);
  // A compound form whose leaves live in its own record has no member elements: a wall's is
  // collected as its own member, so that the form-recipe pass writes it; the leaves of another
  // class's (the layers of a slab, say) are written below as one product. One whose leaves are
  // member elements is written through them.
  if (compoundForm &&
      (IsWallClass(t.classText.value) ? !IsOwnCompoundMember(element, t.classText.value) : !HoldsLeaves(element)))
    return VNTarquen_NO_PRODUCT;

  if (hsaVNLabel_isFormType(label) || compoundForm) {
    vnformrecipelist* recipes = nullptr;
    if (hsaVNFormRecipeList_constructFromElmdscr(&recipes, element) != HSA_SUCCESS || !recipes) {
      if (compoundForm) {
        LogFailure(settings, element, nullptr, kVNIfcMsgRecipesNotRead);
        return HSA_ERROR;
      }
      // A form whose recipes cannot be read (a curtain wall's grid, a terrain sheet labelled as a
      // form) goes as its bodies, as a form whose recipes give no body does.
      if (VNIfcExporter_isVerboseLog())
        VNIfcExporter_logElementWarning(settings, element, nullptr, kVNIfcMsgFormsAsBreps);
      const int result = CellBreps(settings, descr, t, sharedCellName, rows, areaRows);
      if (result == 0) NoteCurtainWallParts(*descr);
      return result;
    }
    int kind = 0;
    uint64_t parent = 0;
    // A wall of a compound form, and a form labelled with its class in a graphic group (a product
    // of several forms, as the import saves one), are written by the form-recipe pass with the
    // rest of their group as one product. The design's own groups (forms labelled by their part
    // family) stay products of their own.
    const bool compoundWall =
        IsWallClass(t.classText.value) &&
        hsaVNElementRef_getFormOrCompoundFormParentId(element->elementRef, &kind, &parent) == HSA_SUCCESS && kind == 2;
    if (compoundWall || hostdata::ProductGraphicGroup(*element, label) != 0) {
      VNIfcExporter_collectFormRecipe(hsaVNFormRecipeList_getFormRecipe(recipes, 0), collector);
      hsaVNFormRecipeList_free(&recipes);
      return 0;
    }
    vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
    if (!t.IsClassLabel()) NameRecipesByLabel(recipes, t.ownFamily.value, t.ownPart.value);
    vnidlist* recipeIds = nullptr;
    hsaVNFormRecipe_getIdList(first, &recipeIds);
    const Identity identity(settings, recipeIds, rows);
    vnpropertysetlist* propertySets = VNIfcExporter_formPropertySets(element, first);
    int result = ExportFormRecipes(settings, descr, &recipes, t, rows, areaRows, identity, propertySets);
    hsaVNPropertySetList_free(&propertySets);
    if (result == 0) {
      identity.Stored(descr);
    } else if (result == VNTarquen_OWN_BODY) {
      // The recipes give no body: the element's own is its body, decided by the engine before any
      // product was made.
      if (VNIfcExporter_isVerboseLog())
        VNIfcExporter_logElementWarning(settings, *descr, identity.Get(), kVNIfcMsgFormsAsBreps);
      result = CellBreps(settings, descr, t, sharedCellName, rows, areaRows);
    } else {
      // A write that fails is named, verbose log or not, and fails the run: the element is not
      // tried again as its bodies, which would make a standard wall a plain one by trial.
      LogFailure(settings, *descr, identity.Get(), kVNIfcMsgFormsNotExported);
    }
    hsaVNFormRecipeList_free(&recipes);
    return result;
  }
  if (hsaVNLabel_isEBrepType(label)) return CellBreps(settings, descr, t, sharedCellName, rows, areaRows);
  if (hsaVNLabel_isAdfCellType(label)) {
    const Identity identity(settings, element, rows, type == HSA_SHARED_CELL_ELM);
    Breps breps;
    vnhelper_hsaVNBrepList_constructFromElmdscrNested(&breps.list, element, element->modelRef);
    if (!breps.list) {
      LogFailure(settings, element, nullptr, kVNIfcMsgNoBody);
      return HSA_ERROR;
    }
    return ExportBreps(settings, descr, breps.list, CellTransform(element, true), settings->tolerance, t, identity,
                       sharedCellName, rows, areaRows, true);
  }

  // An instance's frame is its definition's, standing where the instance does.
  vnframelist* frames = hostdata::InstanceFrames(*element);
  const bool ofInstance = frames != nullptr;
  if (ofInstance || (hsaVNFrameList_constructFromElmdscr(&frames, element) == HSA_SUCCESS && frames)) {
    int result = HSA_ERROR;
    if (vnframe* frame = hsaVNFrameList_getFrame(frames, 0)) {
      if (t.classText.value.empty())
        VNIfcApp_logMessage(VNIfcPriority::Warning, kVNIfcMsgFrameWithoutClass, 1023, t.part.value,
                            std::to_wstring(element->el.id));
      hsaVNElmdscr_expandSharedChildren(element);
      // The product of an instance is the instance's: the definition's frame is every sharer's.
      vnidlist* frameIds = nullptr;
      if (ofInstance)
        hsaVNIdList_constructFromElmdscr(&frameIds, element);
      else
        hsaVNFrame_getIdList(frame, &frameIds);
      const Identity identity(settings, frameIds, rows);
      vnformrecipelist* parts = nullptr;
      if (hsaVNFrame_getFormRecipeList(frame, &parts) == HSA_SUCCESS && parts) {
        for (vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(parts, 0); r;
             r = hsaVNFormRecipeList_getNext(parts, r))
          hsaVNFormRecipe_initLocalCoords(r);
        hsaVNFrame_setFormRecipeList(frame, parts);
        hsaVNFormRecipeList_free(&parts);
      }
      result = VNTarquenModel_addFrame(settings->model, nullptr, frame, element,
                                       mapped || !t.classText.value.empty() ? t.classText.Get() : nullptr,
                                       settings->tolerance, settings->maxFacetLength, t.firstText.Get(), t.name.Get(),
                                       sharedCellName, rows, t.catalogItem.list, t.MaterialPart(), t.MaterialFamily(),
                                       areaRows, identity.Get(), settings->useDataGroupGuid);
      if (result == 0)
        identity.Stored(descr);
      else
        LogFailure(settings, *descr, identity.Get(), kVNIfcMsgFrameNotExported);
    }
    hsaVNFrameList_free(&frames);
    return result;
  }

  if (type == HSA_CELL_HEADER_ELM || type == HSA_SHARED_CELL_ELM) {
    const Identity identity(settings, element, rows, type == HSA_SHARED_CELL_ELM);
    Descr copy;
    hsaElmdscr_duplicate(&copy.chain, element);
    if (copy.chain) hsaVNElmdscr_sharedCellToNormalCell(copy.chain);
    Breps breps{copy.chain ? VNIfcExporter_buildBrepList(copy.chain) : nullptr};
    if (!breps.list) {
      LogFailure(settings, element, nullptr, kVNIfcMsgNoBody);
      return HSA_ERROR;
    }
    return ExportBreps(settings, descr, breps.list, CellTransform(element, true), settings->tolerance, t, identity,
                       sharedCellName, rows, areaRows, true);
  }
  if (type == HSA_LINE_ELM || type == HSA_LINE_STRING_ELM) return ExportLines(settings, descr, t, rows, areaRows, true);
  const Identity identity(settings, element, rows, false);
  Breps breps;
  vnhelper_hsaVNBrepList_constructFromElmdscrNested(&breps.list, element, element->modelRef);
  if (!breps.list) {
    vnplane plane{};
    if (hsaVNElmdscr_getPlane(element, &plane) == HSA_SUCCESS)
      hsaVNBrepList_constructFromElmDscrPlanar(&breps.list, element, &plane);
  }
  if (!breps.list) {
    LogFailure(settings, element, nullptr, kVNIfcMsgNoBody);
    return HSA_ERROR;
  }
  return ExportBreps(settings, descr, breps.list, CellTransform(element, true), settings->tolerance, t, identity,
                     sharedCellName, rows, areaRows, true);
}

int VNIfcExporter_exportAsSmoothForms(VNIfcExportSettings* settings, VNTarquenModel* refModel, KCElementDescr** descr,
                                      vnlabel* label, VNIfcFormRecipeCollector* collector,
                                      vnwstringlist* sharedCellName, ListModel* rows, int level,
                                      const VNIfcSpaceData& space, ListModel* areaRows) {
  if (!settings || !descr || !*descr || !label) return HSA_ERROR;
  KCElementDescr* element = *descr;
  const int type = element->el.type;
  ElementTexts t;
  t.firstText.value = VNIfcApp_bounded(space.number, 255);
  t.name.value = VNIfcApp_bounded(space.label, 255);
  t.catalogItem.list = VNIfcExporter_catalogItemList(nullptr, nullptr, rows);
  const bool formLabel = hsaVNLabel_isFormType(label);
  if (!formLabel &&
      (type == HSA_CELL_HEADER_ELM || type == HSA_SHARED_CELL_ELM || type == HSA_SHAPE_ELM ||
       type == HSA_COMPLEX_SHAPE_ELM) &&
      settings->spaces3D) {
    Descr copy;
    Breps breps;
    vnformrecipelist* recipes = nullptr;
    if (hsaVNElmdscr_duplicateNoXattrs2(&copy.chain, element, 1) == HSA_SUCCESS &&
        hsaVNBrepList_constructFacettedFromElmDscr(&breps.list, copy.chain, 0.1) == HSA_SUCCESS) {
      const DVec3d up{0.0, 0.0, 1.0};
      hsaVNFormRecipeSmoothList_constructFromBrep(&recipes, breps.list,
                                                  SweptSpaceHeight(element, space, settings->tolerance), &up, 1, 1);
    }
    if (!recipes) {
      VNIfcExporter_logNotWritten(element, kVNIfcMsgLeftOutNoSpaceForm);
      return HSA_ERROR;
    }
    vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
    vnidlist* recipeIds = nullptr;
    // Recipes made from the space's footprint carry no ids: the space's own are its identity.
    if (type != HSA_SHARED_CELL_ELM &&
        (hsaVNFormRecipe_getIdList(first, &recipeIds) != HSA_SUCCESS || hsaVNEntityList_getCount(recipeIds) == 0)) {
      hsaVNIdList_free(&recipeIds);
      hsaVNIdList_constructFromElmdscr(&recipeIds, element);
    }
    const Identity identity(settings, recipeIds, rows);
    for (vnformrecipe* r = first; r; r = hsaVNFormRecipeList_getNext(recipes, r)) hsaVNFormRecipe_initLocalCoords(r);
    Texts family, part;
    hsaVNWStringList_constructFromWideCharString(&family.list, vnhelper_LabelPartName(label, true).c_str());
    hsaVNWStringList_constructFromWideCharString(&part.list, vnhelper_LabelPartName(label, false).c_str());
    if (VNIfcModel2x3_getIfcClass(settings->model, element, rows, &family.list, &part.list) == 0) {
      hsaVNFormRecipe_setPartFamilyName(first, vnhelper_FirstText(family.list).c_str());
      hsaVNFormRecipe_setPartName(first, vnhelper_FirstText(part.list).c_str());
    } else {
      hsaVNFormRecipe_setPartFamilyName(first, L"Ifc");
      hsaVNFormRecipe_setPartName(first, L"IfcSpace");
    }
    for (const KCElementDescr* e = element; e; e = e->components ? e->components : e->next) {
      if (e->el.type == HSA_CELL_HEADER_ELM || e->el.type == HSA_SHARED_CELL_ELM) continue;
      hsaVNFormRecipeList_setSymbology2(recipes, e->el.colour, e->el.style, e->el.weight, e->el.level);
      break;
    }
    const int result = VNTarquenModel_addFormRecipes(settings->model, nullptr, &recipes, nullptr, nullptr, element,
                                                     nullptr, settings->tolerance, settings->maxFacetLength, nullptr,
                                                     t.firstText.Get(), t.name.Get(), rows, t.catalogItem.list,
                                                     areaRows, identity.Get(), settings->useDataGroupGuid);
    if (result != 0) LogFailure(settings, element, identity.Get(), kVNIfcMsgFormsNotExported);
    hsaVNFormRecipeList_free(&recipes);
    return result;
  }
  if (formLabel) {
    vnformrecipelist* recipes = nullptr;
    if (hsaVNFormRecipeList_constructFromElmdscr(&recipes, element) != HSA_SUCCESS || !recipes) {
      LogFailure(settings, element, nullptr, kVNIfcMsgSpaceRecipesNotRead);
      return HSA_ERROR;
    }
    const Identity identity(settings, element, rows, type == HSA_SHARED_CELL_ELM);
    const int result = VNTarquenModel_addFormRecipes(settings->model, nullptr, &recipes, nullptr, nullptr, element,
                                                     nullptr, settings->tolerance, settings->maxFacetLength, nullptr,
                                                     t.firstText.Get(), t.name.Get(), rows, t.catalogItem.list,
                                                     areaRows, identity.Get(), settings->useDataGroupGuid);
    if (result == 0)
      identity.Stored(descr);
    else
      LogFailure(settings, element, identity.Get(), kVNIfcMsgFormsNotExported);
    hsaVNFormRecipeList_free(&recipes);
    return result;
  }
  return VNIfcExporter_exportElementByKind(settings, refModel, descr, label, collector, sharedCellName, rows, level,
                                           space.number, space.label, areaRows);
}

ListModel* VNIfcExporter_buildAreaRows(const VNIfcSpaceData& space) {
  ListModel* rows = hsaListModel_create(4);
  // Bounded: "%f" of a huge area would not fit the engine's 49-character cell.
  const std::wstring area = VNIfcApp_bounded(pw::FormatW(L"%f", space.grossArea), 49);
  const wchar_t* const cells[4] = {L"Area", space.kind == 2 ? L"GSA Design Gross Area" : L"GSA Net Area", L"",
                                   area.c_str()};
  ListRow* row = hsaListRow_create(rows);
  for (int k = 0; k < 4; ++k) hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, k), cells[k]);
  hsaListModel_insertRow(rows, row, -1);
  return rows;
}

void VNIfcExporter_labelSpace(vnlabel** label, KCElementDescr* element, bool replacedLabel, VNIfcSpaceData& space) {
  if (!label || !element) return;
  hsaVNLabel_free(label);
  const bool labelled = hsaVNLabel_getFromElement(label, element) == HSA_SUCCESS;
  const std::wstring family = labelled ? vnhelper_LabelPartName(*label, true) : L"",
                     part = labelled ? vnhelper_LabelPartName(*label, false) : L"";
  if (replacedLabel || space.kind == 0) {
    hsaVNLabel_free(label);
    *label = hsaVNLabel_create(L"IFC", L"IfcSpace", 0);
    hsaVNLabel_setOnElement(*label, element);
    return;
  }
  if (labelled && !family.empty() && !part.empty() && _wcsicmp(family.c_str(), L"IFC") == 0) return;
  if (labelled && !family.empty() && !part.empty()) {
    const std::wstring text = VNIfcApp_bounded(pw::FormatW(L"%s--%s", family.c_str(), part.c_str()), 255);
    if (!space.number[0])
      pw::CopyTruncUtf16(space.number, std::size(space.number), text.c_str());
    else if (!space.label[0])
      pw::CopyTruncUtf16(space.label, std::size(space.label), text.c_str());
  }
  hsaVNLabel_free(label);
  *label = hsaVNLabel_create(L"IFC", L"IfcSpace", 0);
}

vnbreplist* VNIfcExporter_buildBrepList(KCElementDescr* element) {
  if (!element) return nullptr;
  vnbreplist* breps = nullptr;
  auto found = [&breps] { return breps != nullptr; };
  vnhelper_hsaVNBrepList_constructFromElmdscrNested(&breps, element, element->modelRef);
  if (!found()) {
    vnplane plane{};
    if (hsaVNElmdscr_getPlane(element, &plane) == HSA_SUCCESS)
      hsaVNBrepList_constructFromElmDscrPlanar(&breps, element, &plane);
  }
  if (!found()) hsaVNBrepList_constructFromElmdscr2(&breps, element);
  if (!found()) hsaVNBrepList_constructFromElmdscr(&breps, element);
  if (!found()) hsaVNBrepList_constructFromElmdscrChain2(&breps, element, nullptr, 1);
  if (!found()) hsaVNBrepList_constructFromElmdscrChain(&breps, element);
  if (!found()) hsaVNBrepList_constructFromElmdscrDropped(&breps, element);
  return breps;
}

vnlinelist* VNIfcExporter_buildLineList(KCElementDescr* element) {
  if (!element || (element->el.type != HSA_LINE_ELM && element->el.type != HSA_LINE_STRING_ELM)) return nullptr;
  std::vector<DPoint3d> points(64);
  int n = static_cast<int>(points.size());
  while (hsaLinear_extract(points.data(), &n, &element->el, element->modelRef) != HSA_SUCCESS) {
    if (n <= static_cast<int>(points.size())) return nullptr;
    points.resize(static_cast<size_t>(n));
  }
  vnlinelist* lines = nullptr;
  if (hsaVNLineList_construct(&lines) != HSA_SUCCESS) return nullptr;
  for (int k = 0; k + 1 < n; ++k) {
    const DPoint3d& a = points[static_cast<size_t>(k)];
    const DPoint3d& b = points[static_cast<size_t>(k) + 1];
    if (std::hypot(b.x - a.x, b.y - a.y, b.z - a.z) <= kPointTolerance) continue;
    vnline* line = nullptr;
    if (hsaVNLine_construct(&line, &a, &b) == HSA_SUCCESS) hsaVNLineList_append(lines, &line);
  }
  return lines;
}

int VNIfcExporter_setGuidFromListModel(vnidlist* ids, ListModel* rows) {
  if (!ids || !rows) return HSA_ERROR;
  // Every row of an instance carries its GUID; a data group of one property has no second row, and
  // its GUID is the first row's (as the IFC4 export takes it).
  const int row = hsaListModel_getRowCount(rows) == 1 ? 0 : 1;
  const wchar_t* cell = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, row, 6));
  if (!cell || !*cell) return HSA_ERROR;
  const std::optional<std::string> utf8 = VNIfcExporter_encodeText(cell, 65001);
  if (!utf8) return HSA_ERROR;  // never a GUID made of an error text
  std::string text = *utf8;
  if (text.size() > 1 && text[0] == '{') text = text.substr(1, text.size() - 2);
  GUID guid{};
  vnid* first = hsaVNIdList_getId(ids, 0);
  if (!first || hsaVNCharArray_setVNGUID(&guid, text.c_str()) != HSA_SUCCESS) return HSA_ERROR;
  return hsaVNId_setGuid(first, &guid) == HSA_SUCCESS ? 0 : HSA_ERROR;
}

std::optional<std::string> VNIfcExporter_encodeText(const wchar_t* text, unsigned codePage) {
  if (!text || codePage != 65001) return std::nullopt;
  for (const wchar_t* c = text; *c; ++c)
    if (static_cast<uint32_t>(*c) > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF)) return std::nullopt;
  return pw::ToUtf8(text);
}

void VNIfcExporter_storeElementId(KCElementDescr** descr, const vnidlist* ids) {
  if (!descr || !*descr || !ids) return;
  PlxModelRef* model = (*descr)->modelRef;
  const uint32_t position = (*descr)->filePos;
  if (model && hsaModelRef_getModelType(model) == 0 && !hsaModelRef_isReadOnly(model) &&
      !hsaModelRef_isReference(model) && position != 0)
    hsaVNId_storeOnElement(ids, *descr, model, position);
}

namespace {
// The active design's "0, name.ext, model" and its length in UTF-16 units.
struct OwnModelText {
  std::wstring file, modelName, text;
  size_t units = 0;
};

// Asked for every element: the text is made again only when the file or model name differs from
// the last one asked (the host and the split end each text they give).
const OwnModelText& OwnModelName(PlxModelRef* model) {
  wchar_t file[1024], modelName[1024];
  hsaModelRef_getFileName(model, file, 1024);
  hsaModelRef_getModelName(model, modelName, 1024);
  static OwnModelText last;
  if (last.text.empty() || last.file != file || last.modelName != modelName) {
    wchar_t name[1024], ext[1024];
    _wsplitpath_s(file, nullptr, 0, nullptr, 0, name, 1024, ext, 1024);
    last.text.assign(L"0, ")
        .append(name)
        .append(L".")
        .append(ext[0] == L'.' ? ext + 1 : ext)
        .append(L", ")
        .append(modelName);
    last.units = pw::Utf16Length(last.text);
    last.file = file;
    last.modelName = modelName;
  }
  return last;
}
}  // namespace

namespace {
// The name and extension of a path, without its device and folders.
std::wstring FileNameOf(const std::wstring& path) {
  constexpr size_t kUnits = 1024;
  wchar_t name[kUnits], extension[kUnits];
  if (_wsplitpath_s(path.c_str(), nullptr, 0, nullptr, 0, name, kUnits, extension, kUnits) != 0) return L"";
  return std::wstring(name) + extension;
}
}  // namespace

std::wstring VNIfcExporter_elementName(KCElementDescr* element) {
  if (!element) return L"";
  constexpr size_t kReferenceUnits = 1023, kNameUnits = 1033;
  // The identifier's digits widened here: appended from narrow ones, they went through a text of
  // their own.
  char digits[16];
  char* const end = std::to_chars(digits, digits + sizeof digits, static_cast<int>(element->el.id)).ptr;
  const auto digitCount = static_cast<size_t>(end - digits);
  wchar_t wideDigits[16];
  std::copy(digits, end, wideDigits);
  PlxModelRef* model = element->modelRef;
  if (model && !hsaModelRef_isReference(model)) {
    // Neither bound cuts the usual name: it is made in one block of its size.
    const OwnModelText& own = OwnModelName(model);
    if (own.units <= kReferenceUnits && own.units + 1 + digitCount <= kNameUnits) {
      std::wstring text;
      text.reserve(own.text.size() + 1 + digitCount);
      text.append(own.text).append(1, L':').append(wideDigits, digitCount);
      return text;
    }
  }
  std::wstring text = VNIfcExporter_referenceName(model, kReferenceUnits);
  text += L':';
  text.append(wideDigits, digitCount);
  VNIfcApp_bound(text, kNameUnits);
  return text;
}

std::wstring VNIfcExporter_referenceName(PlxModelRef* model, size_t units) {
  if (!model) return L"";
  std::wstring text;
  if (!hsaModelRef_isReference(model)) {
    text = OwnModelName(model).text;
  } else {
    // Outermost attachment first.
    std::vector<PlxModelRef*> chain;
    for (PlxModelRef* m = model; m && hsaModelRef_isReference(m); m = hsaModelRef_getParent(m)) chain.push_back(m);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const PlxAttachment* attachment = hsaRefFile_getInfo(*it);
      if (!text.empty()) text += L";";
      text += std::to_wstring(attachment ? attachment->GetReferenceNum() : 0);
      // The attached file's name: the folders of the machine it was attached on stay out of the file.
      const std::wstring file = attachment ? FileNameOf(attachment->GetAttachFullFileSpec(false)) : std::wstring();
      if (!file.empty()) text += L"," + file;
      wchar_t modelName[1024] = {};
      if (hsaModelRef_getModelName(*it, modelName, 1024) == HSA_SUCCESS && modelName[0])
        text += std::wstring(L",") + modelName;
    }
  }
  VNIfcApp_bound(text, units);
  return text;
}

vnwstringlist* VNIfcExporter_catalogItemList(const wchar_t* part, const wchar_t* family, ListModel* rows) {
  vnwstringlist* list = nullptr;
  const wchar_t* cell = rows && hsaListModel_getRowCount(rows) > 0
                            ? hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, 0, 1))
                            : nullptr;
  if (cell) {
    hsaVNWStringList_constructFromWideCharString(&list, cell);
  } else if (part && family && (*part || *family)) {
    thread_local std::wstring joined;  // room for the next element without a catalog cell
    joined.assign(family).append(L":").append(part);
    hsaVNWStringList_constructFromWideCharString(&list, joined.c_str());
  }
  return list;
}

bool VNIfcExporter_isDoorOrWindowForm(int, const vnlabel* label, const wchar_t* classText) {
  if (!label || !classText) return true;
  if (!hsaVNLabel_isFormType(label) && !hsaVNLabel_isCompoundForm(label)) return false;
  static const wchar_t* const kClasses[] = {L"IfcDoor", L"IfcWindow"};
  return VNTarquenModel_findIfcClassOf(classText, kClasses, 2) >= 0;
}
