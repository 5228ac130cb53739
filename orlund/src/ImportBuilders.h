#pragma once
// Steps the import's element builders share: the storey's model, the part names of the material
// rule, the symbology rules, property rows, descriptions and data groups.
#include <optional>
#include <string>

#include <hsa/core/owned.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/props.h>
#include <orlund/ImportContext.h>
#include <orlund/ImportDispatch.h>
#include <orlund/ImportFlow.h>

struct ListModel;

namespace importbuild {

using Names = hsa::Owned<hsaVNWStringList_free>;
using Symbology = hsa::Owned<hsaVNSymbologyList_free>;

// The model of the storey's record (made with a work file when missing), else the active model.
// A record made while the import makes floors gives the design a floor of the storey at the
// storey's elevation, in its building.
PlxModelRef* StoreyModel(VNIfcImportSettings* settings, void** iterator, vnwstringlist* storey,
                         vnwstringlist* building);

// Family and part of the material rule: the material's class and name when material for part
// family is set and the file names both; otherwise "IFC" and the class name.
struct PartNames {
  std::wstring family, part;
  bool fromMaterial = false;
};
PartNames MaterialRule(VNIfcImportSettings* settings, void** iterator, const vnwstringlist* className);

// What every builder starts from: the storey's model, family "IFC" with the class as part, and
// the names of the material rule (the same names unless asked for).
struct Prologue {
  PlxModelRef* model = nullptr;
  PartNames ifc, material;
};
// Nothing for null settings.
std::optional<Prologue> Begin(VNIfcImportSettings* settings, void** iterator, vnwstringlist* storey,
                              vnwstringlist* building, const vnwstringlist* className, bool materialRule);

// True when the element keeps the symbology the engine derived from the file: part-family
// symbology off, the file read as IFC2x3 and the product's representation styled.
bool KeepsFileSymbology(VNIfcImportSettings* settings, void** iterator, int openResult);

// The symbology's level name becomes the active model's name of that level id, made valid.
void SetLevelNameOfId(vnsymbology* symbology, uint32_t level);
// Colour, style, weight and level on every element of the chain and its components.
void ApplySymbology(KCElementDescr* chain, const vnsymbology* symbology);
// The engine makes the file's layers levels of the active model: the level of the same name in
// `model` (made there when missing) for a level id of the active model; the id itself when
// `model` is the active model or the level has no name.
uint32_t LevelIn(PlxModelRef* model, uint32_t activeLevel);
// The model's level "Default", found or made; 0 when it can be neither.
uint32_t DefaultLevel(PlxModelRef* model);
// Puts each element of the chain that holds no components and is on no level (the file gave it no
// layer, its part and the active settings no level) on DefaultLevel.
void OntoALevel(KCElementDescr* chain, PlxModelRef* model);
// LevelIn on every element of the chain and its components, for elements that keep the file's
// symbology and go to a storey's work file.
void CarryLevels(KCElementDescr* chain, PlxModelRef* model);

// Property rows (with the IFC override steps), quantity rows and object-information rows.
struct Rows {
  ListModel* properties = nullptr;
  ListModel* quantities = nullptr;
  ListModel* objectInfo = nullptr;
  Rows() = default;
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  ~Rows();
};
void ReadPropertyRows(VNIfcImportSettings* settings, void** iterator, Rows* rows);
void ReadObjectInfoRows(VNIfcImportSettings* settings, void** iterator, Rows* rows);
void ReadQuantityRows(VNIfcImportSettings* settings, void** iterator, Rows* rows);

// The written element's description becomes the name, rewritten in place.
void Describe(KCElementDescr* written, const vnwstringlist* name, PlxModelRef* model);
// Attaches the rows as the data group of the class's catalog type, when it has one; a failure is
// logged as a warning and changes no result.
void AttachDataGroups(VNIfcImportSettings* settings, void** iterator, KCElementDescr** element, PlxModelRef* model,
                      Rows* rows, vnwstringlist* className, int openResult, bool withQuantities = true);

// A site keeps its geographic reference: a design without one takes the site's latitude,
// longitude and elevation as the position of its origin (a design's own stays).
void KeepSiteReference(VNIfcImportSettings* settings, void** iterator);

// Logs the object of the iterator (brief message, detail 13 and the lines of `more`); answers the
// log's result.
int LogObject(VNIfcImportSettings* settings, void** iterator, int priority, int brief, int openResult,
              const std::wstring& more = {});

}  // namespace importbuild
