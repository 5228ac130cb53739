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

// The space data of a space element. The engine writes up to 511 characters of label (label and
// second label joined); the exporter takes the first 255 of each text.
struct VNIfcSpaceData {
  wchar_t number[256] = {};
  wchar_t label[512] = {};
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
// The area rows of a space: one row "Area", the area's kind ("GSA Design Gross Area" for kind 2,
// else "GSA Net Area"), an empty cell and the gross area ("%f", at most 49 characters).
ListModel* VNIfcExporter_buildAreaRows(const VNIfcSpaceData& space);
// The label a space is exported with (owned by the caller, replacing *label): family "IFC" and
// part "IfcSpace", except that a label of family "IFC" of a space of kind other than 0 is kept.
// A replaced space label or a space of kind 0 gets it written onto the element; another family
// and part go into the empty space number, else the empty space label, as "family--part".
void VNIfcExporter_labelSpace(vnlabel** label, KCElementDescr* element, bool replacedLabel, VNIfcSpaceData& space);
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
