#pragma once
// Element export by kind: what one host element is (space, labelled framework element, form,
// frame, cell, line, plain graphics), its IFC class, its geometry and the engine call that takes
// it; and its identity (name, identifier list, data-group GUID, identifier written back).
#include <optional>
#include <string>

#include <orlund/ModelWalk.h>

struct KCElementDescr;
struct ListModel;
struct vnbreplist;
struct vnidlist;
struct vnlabel;
struct vnlinelist;
struct vnwstringlist;

// The space data of a space element.
struct VNIfcSpaceData {
  wchar_t number[256] = {};
  wchar_t label[256] = {};
  double height = 0.0, perimeter = 0.0, programArea = 0.0, grossArea = 0.0;
  int kind = 0;
};

int VNIfcExporter_exportElementByKind(VNIfcExportSettings* settings, VNTarquenModel* refModel, KCElementDescr** descr,
                                      vnlabel* label, VNIfcFormRecipeCollector* collector,
                                      vnwstringlist* sharedCellName, ListModel* rows, int level,
                                      const wchar_t* firstText, const wchar_t* name, ListModel* areaRows);
int VNIfcExporter_exportAsSmoothForms(VNIfcExportSettings* settings, VNTarquenModel* refModel, KCElementDescr** descr,
                                      vnlabel* label, VNIfcFormRecipeCollector* collector,
                                      vnwstringlist* sharedCellName, ListModel* rows, int level,
                                      const VNIfcSpaceData& space, ListModel* areaRows);
// The element's name: its model's reference name and its identifier ("%s:%d").
std::wstring VNIfcExporter_elementName(KCElementDescr* element);

// The first body list any of the host's builders gives, or null.
vnbreplist* VNIfcExporter_buildBrepList(KCElementDescr* element);
// Lines (type 3) and line strings (4): one line per pair of consecutive points further apart
// than 0.0001; null for other types.
vnlinelist* VNIfcExporter_buildLineList(KCElementDescr* element);
// The data group's instance GUID (row 1, column 6) on the first identifier; 32768 without one.
int VNIfcExporter_setGuidFromListModel(vnidlist* ids, ListModel* rows);
// The text in UTF-8 (code page 65001); nothing when it holds a character that has no encoding.
std::optional<std::string> VNIfcExporter_encodeText(const wchar_t* text, unsigned codePage);
// The identifiers written onto the element in its design file (writable design models only) and
// onto the descriptor.
void VNIfcExporter_storeElementId(KCElementDescr** descr, const vnidlist* ids);
// The attachment chain of a reference ("1,walls.plx,Default;2,...") or "0, name.ext, model".
std::wstring VNIfcExporter_referenceName(PlxModelRef* model, size_t units);
// Cell (0, 1) of the rows, else "family:part"; null when neither.
vnwstringlist* VNIfcExporter_catalogItemList(const wchar_t* part, const wchar_t* family, ListModel* rows);
bool VNIfcExporter_isDoorOrWindowForm(int type, const vnlabel* label, const wchar_t* classText);
