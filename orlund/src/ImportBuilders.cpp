// Builders of elements drawn from boundary representations, lines and texts, and the writing of
// an element into the storey's model.
#include "ImportBuilders.h"

#include <string>

#include <hsa/core/cell.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/labels.h>
#include <hsa/geom/assemblies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/brepedit.h>
#include <hsa/geom/lines.h>
#include <orlund/ImportTrees.h>
#include <orlund/Messages.h>
#include <tarquen/TarquenApi.h>

using namespace importbuild;

namespace {

// Passed as the external type of the part label for solids, wires, profiles and texts; lines use
// kLabelLine instead.
constexpr int kLabelSolid = 60;
constexpr int kLabelLine = 33;
// Tolerance for hsaVNBrep_mergeFaces, which changes the boundary representation in place before
// any element is taken from it.
constexpr double kMergeTolerance = 1e-06;
constexpr int kWireBrep = 3;
// Prefix of the names of shared elements: SharedName(42) gives "#IFC#42", and a frame remembered
// under -42 gives "#IFC#-42".
constexpr wchar_t kSharedPrefix[] = L"#IFC#";

using Chain = hsa::Owned<hsaElmdscr_freeAll>;

// The first id of the list alone (its text form up to the first separator outside braces).
vnidlist* FirstIdOnly(const vnidlist* ids) {
  // The id list is turned into text, copied into a std::wstring and freed with
  // hsaVNIdClass_freeMem before parsing. A null list, a failed conversion or null text yields
  // null.
  wchar_t* text = nullptr;
  if (!ids || hsaVNIdList_getString(ids, &text) != HSA_SUCCESS || !text) return nullptr;
  std::wstring first = text;
  hsaVNIdClass_freeMem(text);
  // Brace depth keeps dashes inside braces from cutting: "{a-b}-{c}" becomes "{a-b}", and text
  // with no dash at depth zero is kept whole. A '}' without a matching '{' takes depth below zero,
  // and after that no dash cuts.
  int depth = 0;
  for (size_t k = 0; k < first.size(); ++k) {
    if (first[k] == L'{') ++depth;
    if (first[k] == L'}') --depth;
    if (first[k] == L'-' && depth == 0) {
      first.resize(k);
      break;
    }
  }
  // The caller owns the new list; null when the shortened text cannot be turned back into a list.
  vnidlist* out = nullptr;
  return hsaVNIdList_constructFromString(&out, first.c_str()) == HSA_SUCCESS ? out : nullptr;
}

// Walks to the last next pointer, so an empty chain takes the element as its head. The element
// keeps its own next, so a whole chain can be appended at once.
void AppendChain(KCElementDescr** chain, KCElementDescr* element) {
  while (*chain) chain = &(*chain)->next;
  *chain = element;
}

// A copy of the shared record's elements placed by transform x inverse(stored placement).
KCElementDescr* PlacedCopy(const VNIfcSharedElementRecord* record, const Transform* transform) {
  // Null when the stored placement has no inverse or the duplication fails. The relative transform
  // is transform × inverse(placement). For example, translations of 10 (stored) and 25 (new) along
  // x move the copy by 15. A null transform counts as identity, so the copy is moved only by the
  // inverse.
  Transform inverse;
  KCElementDescr* copy = nullptr;
  if (!inverse.InverseOf(record->placement) || hsaElmdscr_duplicate(&copy, record->elements) != HSA_SUCCESS)
    return nullptr;
  const Transform relative = (transform ? *transform : Transform::Identity()) * inverse;
  hsaElmdscr_transform(copy, &relative);
  return copy;
}

// The key is written in decimal after the prefix, with a minus sign for the negated keys of
// frames.
std::wstring SharedName(int64_t key) { return std::wstring(kSharedPrefix).append(std::to_wstring(key)); }

// The element of one boundary representation: its embedded element (solidFlag 0) or its surface
// in a cell "IFCSRF", labelled with the family and part. A wire (the curves of a product without a
// body, as an annotation's) has neither: it is drawn as its wire element, as a profile is.
KCElementDescr* BrepElement(vnbrep* brep, int solidFlag, const PartNames& names) {
  // Faces are merged first, so each branch below works on the merged representation.
  hsaVNBrep_mergeFaces(brep, kMergeTolerance);
  KCElementDescr* element = nullptr;
  // A wire is labelled and returned as its wire element; solidFlag plays no part here.
  if (hsaVNBrep_getType(brep) == kWireBrep) {
    if (hsaVNBrep_getElmdscrWire(brep, &element, 2, 0) != HSA_SUCCESS) return nullptr;
    VNIfcImporter_setPartLabel(element, names.family.c_str(), names.part.c_str(), kLabelSolid);
    return element;
  }
  // The embedded element is tried only when solidFlag is 0. The display-mode test decides one of
  // its arguments, and each element of the resulting chain has its linear elements linked before
  // labelling.
  if (solidFlag == 0 &&
      hsaVNBrep_getEmbeddedElmdscr(&element, brep, 0, hsaVNSystem_getFormDisplayMode() == 1, 4) == HSA_SUCCESS) {
    for (KCElementDescr* d = element; d; d = d->next) hsaVNElmdscr_linkLinairElms(d);
    VNIfcImporter_setPartLabel(element, names.family.c_str(), names.part.c_str(), kLabelSolid);
    return element;
  }
  // Whatever the embedded attempt left in element is freed before falling back to the surface.
  hsaElmdscr_freeAll(&element);
  KCElementDescr* surface = nullptr;
  if (hsaVNBrep_getElmdscrSurface(brep, &surface, 2, 0) != HSA_SUCCESS) return nullptr;
  KCElementDescr* cell = nullptr;
  // The surface goes into a cell named "IFCSRF", and the label goes on the cell, not on the
  // surface.
  if (hsaCell_create(&cell, L"IFCSRF", surface, nullptr) != HSA_SUCCESS) return nullptr;
  VNIfcImporter_setPartLabel(cell, names.family.c_str(), names.part.c_str(), kLabelSolid);
  return cell;
}

// Remembers a shared element under its key, named "#IFC#<key>".
void RememberShared(VNIfcImportSettings* settings, int64_t key, KCElementDescr* element, const Transform* transform) {
  // Key 0 marks a body that is not shared, and a null element has nothing to share. Either case
  // stores nothing.
  if (key == 0 || !element) return;
  hsaCell_setName(element, SharedName(key).c_str());
  VNIfcSharedElementRecord* record = VNIfcElementTree_newRecord(key, element, transform);
  VNIfcElementTree_insert(settings->elementTree, &record);
}

// Several elements become the 3D geometry of one framework frame, whose element replaces them.
int ChainToFrame(Chain& chain, const PartNames& names, int colour, int style, int weight, uint32_t level,
                 PlxModelRef* model) {
  // Negative colour and weight are clamped to 0 (colour -1 becomes 0); style and level pass
  // unchanged. On success the chain's contents are replaced by the single frame element; on
  // failure HSA_ERROR is returned.
  KCElementDescr* frameElement = nullptr;
  if (hsaVNFrame_createFrom3DElmdscr(&frameElement, chain.Address(), names.family.c_str(), names.part.c_str(),
                                     colour < 0 ? 0 : colour, style, weight < 0 ? 0 : weight, level,
                                     model) != HSA_SUCCESS)
    return HSA_ERROR;
  *chain.Out() = frameElement;
  return HSA_SUCCESS;
}

// Writes the chain with its rows, description and data groups; the result of the writing.
int WriteWithData(VNIfcImportSettings* settings, void** iterator, Chain& chain, vnidlist* ids, PlxModelRef* model,
                  bool sharedFlag, const Transform* transform, vnwstringlist* name, vnwstringlist* className,
                  Rows* rows, int openResult, bool dataGroups, bool withQuantities = true) {
  // A failed write is logged as an error, and its own code is returned without describing or
  // attaching anything. Describe and AttachDataGroups both rewrite at the chain's filePos, which
  // the write sets.
  const int written = VNIfcImporter_writeElement(settings, chain.Address(), ids, model, sharedFlag, transform);
  if (written != HSA_SUCCESS) {
    LogObject(settings, iterator, static_cast<int>(VNIfcPriority::Error), kVNIfcMsgElementNotWritten, 0);
    return written;
  }
  Describe(chain, name, model);
  if (dataGroups)
    AttachDataGroups(settings, iterator, chain.Address(), model, rows, className, openResult, withQuantities);
  return HSA_SUCCESS;
}

}  // namespace

// Null settings give HSA_ERROR. An empty chain gives HSA_SUCCESS and writes nothing. With
// sharedFlag the chain's head may be replaced by the shared cell before it is put on a level and
// written.
int VNIfcImporter_writeElement(VNIfcImportSettings* settings, KCElementDescr** chain, vnidlist* elementIds,
                               PlxModelRef* model, bool sharedFlag, const Transform* transform) {
  if (!settings) return HSA_ERROR;
  if (!chain || !*chain) return HSA_SUCCESS;
  if (sharedFlag) VNIfcImporter_makeSharedCell(settings, chain, model, transform);
  // Runs before the add, so no element is written on level 0 when the model has or can make
  // "Default".
  OntoALevel(*chain, model);
  // The id goes on the descriptor before the add, so the stored element carries it.
  if (hsa::Owned<hsaVNIdList_free> first(FirstIdOnly(elementIds)); first) hsaVNId_setOnDescr(first, *chain);
  uint32_t position = 0;
  // The file position is kept on the chain with its model, so later rewrites by Describe and
  // AttachDataGroups land on the same element.
  if (hsaElmdscr_add(*chain, model, nullptr, &position) != HSA_SUCCESS) return HSA_ERROR;
  (*chain)->filePos = position;
  (*chain)->modelRef = model;
  hsa::Owned<hsaElmdscr_freeAll> stored;
  hsa::Owned<hsaVNIdList_free> writtenIds, first;
  // The stored element is read back, and the first of its ids is set on the chain again. If the
  // read or the list construction fails, the id set before the add stays.
  if (hsaElmdscr_read(stored.Out(), position, model) == HSA_SUCCESS &&
      hsaVNIdList_constructFromElmdscr(writtenIds.Out(), stored) == HSA_SUCCESS) {
    *first.Out() = FirstIdOnly(writtenIds);
    if (first) hsaVNId_setOnDescr(first, *chain);
  }
  // Any failure status of the rewrite is folded into HSA_ERROR.
  return hsaElmdscr_rewriteByModelRef(*chain, nullptr, model, position) == HSA_SUCCESS ? HSA_SUCCESS : HSA_ERROR;
}

// Each body is either a placed copy of a shared record or a new element remembered under its key;
// bodies that yield no element are skipped. One element is written as it is, several become one
// frame. Quantity rows are read before the symbology choice, and property and object-information
// rows after it.
int VNIfcImporter_createSolids(VNIfcImportSettings* settings, void** iterator, vnbreplist* breps,
                               vnwstringlist* className, vnwstringlist* storey, vnwstringlist* building, vnidlist* ids,
                               bool sharedFlag, int solidFlag, vnwstringlist* name, const Transform* transform,
                               int openResult) {
  const std::optional<Prologue> p = Begin(settings, iterator, storey, building, className, true);
  if (!p) return HSA_ERROR;
  PlxModelRef* model = p->model;
  const PartNames& names = p->material;
  Chain chain;
  int64_t firstKey = 0;
  uint32_t firstLevel = 0;
  // An empty list leaves the chain empty. The write then succeeds with nothing written, and the
  // description and data groups return early.
  for (int k = 0; k < hsaVNBrepList_getCount(breps); ++k) {
    vnbrep* brep = hsaVNBrepList_getBrep(breps, k);
    // The brep's second user datum serves as the sharing key; 0 means not shared.
    const auto key = static_cast<int64_t>(hsaVNBrep_getUserData2(brep));
    if (k == 0) {
      firstKey = key;
      hsaVNBrep_getSymbology(brep, nullptr, nullptr, nullptr, &firstLevel);
    }
    KCElementDescr* element = nullptr;
    const VNIfcSharedElementRecord* record = VNIfcElementTree_findForBrep(settings->elementTree, brep);
    if (record && record->elements) {
      // The body is shared, not the class: the copy carries this product's.
      element = PlacedCopy(record, transform);
      if (element) VNIfcImporter_setPartLabel(element, p->ifc.family.c_str(), p->ifc.part.c_str(), kLabelSolid);
    } else {
      element = BrepElement(brep, solidFlag, p->ifc);
      RememberShared(settings, key, element, transform);
    }
    if (element) AppendChain(chain.Address(), element);
  }
  // The part's symbology comes from the IFC family and class, while setPart below uses the
  // material rule's names.
  Symbology symbology(VNIfcImporter_getPartSymbology(p->ifc.family.c_str(), p->ifc.part.c_str(), model, false));
  vnsymbology* s = hsaVNSymbologyList_getSymbology(symbology, 0);
  // With part-family symbology off, the level name follows the first body's level id in the active
  // model.
  if (!settings->partFamilySymbology) SetLevelNameOfId(s, firstLevel);
  Rows rows;
  ReadQuantityRows(settings, iterator, &rows);
  const bool keepFile = KeepsFileSymbology(settings, iterator, openResult);
  if (keepFile) CarryLevels(chain, model);
  // A single element takes the part symbology unless it keeps the file's. The part is set only
  // when the material rule supplied the names.
  if (chain && !chain->next) {
    if (!keepFile) {
      VNIfcImporter_applyLevel(symbology, model);
      ApplySymbology(chain, s);
    }
    if (names.fromMaterial) hsaVNElmdscr_setPart(chain, names.family.c_str(), names.part.c_str());
  } else if (chain) {
    // Several elements are drawn with the part's symbology, or with the first element's own
    // colour, style, weight and level when they keep the file's.
    int colour = 0, style = 0, weight = 0;
    uint32_t level = 0;
    if (!keepFile) VNIfcImporter_applyLevel(symbology, model);
    hsaVNSymbology_getAll(s, &colour, &style, &weight, &level);
    if (keepFile) {
      // hsaElement_getSymbology takes colour, weight, style in that order, unlike
      // hsaVNSymbology_getAll.
      hsaElement_getSymbology(&colour, &weight, &style, &chain->el);
      level = chain->el.level;
    }
    if (ChainToFrame(chain, names, colour, style, weight, level, model) != HSA_SUCCESS) {
      LogObject(settings, iterator, static_cast<int>(VNIfcPriority::Error), kVNIfcMsgElementNotWritten, openResult);
      return HSA_ERROR;
    }
    // The frame is remembered under the negated first key, so it does not collide with the first
    // body's own record; a first key of 0 stores nothing.
    if (sharedFlag) RememberShared(settings, -firstKey, chain, transform);
  }
  ReadPropertyRows(settings, iterator, &rows);
  ReadObjectInfoRows(settings, iterator, &rows);
  return WriteWithData(settings, iterator, chain, ids, model, sharedFlag, transform, name, className, &rows, openResult,
                       true);
}

// Each body becomes a wire with its own symbology and the IFC label; bodies whose wire cannot be
// taken are skipped. Several wires become one frame, and no quantity rows are read.
int VNIfcImporter_createProfiles(VNIfcImportSettings* settings, void** iterator, vnbreplist* breps,
                                 vnwstringlist* className, vnwstringlist* storey, vnwstringlist* building,
                                 vnidlist* ids, bool sharedFlag, vnwstringlist* name, const Transform* transform,
                                 int openResult) {
  const std::optional<Prologue> p = Begin(settings, iterator, storey, building, className, false);
  if (!p) return HSA_ERROR;
  PlxModelRef* model = p->model;
  Chain chain;
  for (int k = 0; k < hsaVNBrepList_getCount(breps); ++k) {
    vnbrep* brep = hsaVNBrepList_getBrep(breps, k);
    hsaVNBrep_mergeFaces(brep, kMergeTolerance);
    KCElementDescr* wire = nullptr;
    if (hsaVNBrep_getElmdscrWire(brep, &wire, 2, 0) != HSA_SUCCESS) continue;
    int colour = 0, style = 0, weight = 0;
    uint32_t level = 0;
    Symbology own;
    // If the brep's symbology cannot be read or the list cannot be built, the wire keeps the
    // symbology it came with.
    if (hsaVNBrep_getSymbology(brep, &colour, &style, &weight, &level) == HSA_SUCCESS &&
        hsaVNSymbologyList_construct(own.Out()) == HSA_SUCCESS) {
      hsaVNSymbology_setAll2(hsaVNSymbologyList_getSymbology(own, 0), colour, style, weight, level);
      VNIfcImporter_applyLevel(own, model);
      ApplySymbology(wire, hsaVNSymbologyList_getSymbology(own, 0));
    }
    VNIfcImporter_setPartLabel(wire, p->ifc.family.c_str(), p->ifc.part.c_str(), kLabelSolid);
    AppendChain(chain.Address(), wire);
  }
  // Several wires are one frame, as several solids are, drawn as the first wire.
  if (chain && chain->next) {
    int colour = 0, style = 0, weight = 0;
    hsaElement_getSymbology(&colour, &weight, &style, &chain->el);
    if (ChainToFrame(chain, p->ifc, colour, style, weight, chain->el.level, model) != HSA_SUCCESS) {
      LogObject(settings, iterator, static_cast<int>(VNIfcPriority::Error), kVNIfcMsgElementNotWritten, openResult);
      return HSA_ERROR;
    }
  }
  Rows rows;
  ReadPropertyRows(settings, iterator, &rows);
  ReadObjectInfoRows(settings, iterator, &rows);
  return WriteWithData(settings, iterator, chain, ids, model, sharedFlag, transform, name, className, &rows, openResult,
                       true);
}

// Every line is written as its own two-point element, with the same ids and the same rows, and
// data groups without quantities. Any failure makes the result HSA_ERROR, but later lines are
// still tried, and one error is logged at the end.
int VNIfcImporter_createLines(VNIfcImportSettings* settings, void** iterator, vnlinelist* lines,
                              vnwstringlist* className, vnwstringlist* storey, vnwstringlist* building, vnidlist* ids,
                              int openResult) {
  const std::optional<Prologue> p = Begin(settings, iterator, storey, building, className, true);
  if (!p) return HSA_ERROR;
  PlxModelRef* model = p->model;
  Symbology symbology(VNIfcImporter_getPartSymbology(p->ifc.family.c_str(), p->ifc.part.c_str(), model, false));
  // When the file's symbology is kept, the line list's single symbology overwrites the part's, and
  // no level is resolved in the model.
  if (KeepsFileSymbology(settings, iterator, openResult)) {
    hsaVNLineList_getSymbologySingle(lines, hsaVNSymbologyList_getSymbology(symbology, 0));
  } else {
    VNIfcImporter_applyLevel(symbology, model);
  }
  Rows rows;
  ReadPropertyRows(settings, iterator, &rows);
  ReadObjectInfoRows(settings, iterator, &rows);
  int result = HSA_SUCCESS;
  // Passing nullptr starts the walk; each call then takes the previous line.
  for (vnline* line = hsaVNLineList_getNext(lines, nullptr); line; line = hsaVNLineList_getNext(lines, line)) {
    DPoint3d points[2];
    Chain element;
    if (hsaVNLine_getPoints(line, &points[0], &points[1]) != HSA_SUCCESS ||
        hsaElmdscr_createFromVertices(element.Out(), points, 2, false, nullptr) != HSA_SUCCESS) {
      result = HSA_ERROR;
      continue;
    }
    VNIfcImporter_setPartLabel(element, p->material.family.c_str(), p->material.part.c_str(), kLabelLine);
    ApplySymbology(element, hsaVNSymbologyList_getSymbology(symbology, 0));
    // A line that fails fails the call; the lines after it are still written.
    if (VNIfcImporter_writeElement(settings, element.Address(), ids, model, false, nullptr) != HSA_SUCCESS) {
      result = HSA_ERROR;
      continue;
    }
    AttachDataGroups(settings, iterator, element.Address(), model, &rows, className, openResult, false);
  }
  if (result != HSA_SUCCESS)
    LogObject(settings, iterator, static_cast<int>(VNIfcPriority::Error), kVNIfcMsgElementNotWritten, openResult);
  return result;
}

// Null settings, strings or output give HSA_SUCCESS with nothing made, so callers also check the
// output. The block is made in the active model at the origin.
int VNIfcImporter_buildTextBlock(VNIfcImportSettings* settings, KCElementDescr** out, vnwstringlist* textStrings,
                                 const Transform*, const TextSizeParam* textSize, const TextParamWide* textParams) {
  if (!settings || !textStrings || !out) return HSA_SUCCESS;
  const DPoint3d origin{0, 0, 0};
  HsaTextBlock* block = hsaTextBlock_create(hsaModelRef_getActive(), textParams, textSize, &origin);
  if (!block) return HSA_ERROR;
  wchar_t* joined = nullptr;
  // Strings are joined with newlines, so ["A", "B"] becomes "A\nB". If joining fails, the empty
  // block is still converted.
  if (hsaVNWStringList_getWideCharString(textStrings, L"\n", &joined) == HSA_SUCCESS && joined) {
    hsaTextBlock_appendText(block, joined);
    hsaVNWStringClass_freeMem(joined);
  }
  // The block is freed whether or not the conversion succeeded.
  const StatusInt made = hsaTextBlock_toElement(out, block);
  hsaTextBlock_free(block);
  return made == HSA_SUCCESS ? HSA_SUCCESS : HSA_ERROR;
}

// Text parameters are read from the engine only for files opened as IFC2x3; otherwise the
// default-constructed ones are used. The text is written with empty rows and no data groups.
int VNIfcImporter_createText(VNIfcImportSettings* settings, void** iterator, vnwstringlist* textStrings,
                             vnwstringlist* className, vnwstringlist* storey, vnwstringlist* building, vnidlist* ids,
                             bool sharedFlag, vnwstringlist* name, const Transform* transform,
                             vnsymbologylist* symbology, int openResult) {
  const std::optional<Prologue> p = Begin(settings, iterator, storey, building, className, false);
  if (!p) return HSA_ERROR;
  PlxModelRef* model = p->model;
  TextSizeParam size;
  TextParamWide params;
  if (openResult == kVNIfcOpenedAsIfc2x3) VNTarquenModel_getTextParams(settings->model, iterator, &size, &params);
  Chain chain;
  if (VNIfcImporter_buildTextBlock(settings, chain.Out(), textStrings, transform, &size, &params) == HSA_SUCCESS &&
      chain) {
    // Only a given symbology list with a first entry is applied, its level resolved in the
    // storey's model.
    if (vnsymbology* s = symbology ? hsaVNSymbologyList_getSymbology(symbology, 0) : nullptr) {
      VNIfcImporter_applyLevel(symbology, model);
      ApplySymbology(chain, s);
    }
    VNIfcImporter_setPartLabel(chain, p->ifc.family.c_str(), p->ifc.part.c_str(), kLabelSolid);
    // The transform moves the text here and is also passed on to the write for sharing.
    if (transform) hsaElmdscr_transform(chain, transform);
  }
  Rows rows;
  return WriteWithData(settings, iterator, chain, ids, model, sharedFlag, transform, name, className, &rows, openResult,
                       false);
}
