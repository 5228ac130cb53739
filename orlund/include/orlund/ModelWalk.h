#pragma once
// The IFC2x3 model walk: the active model and its visible references, each model's drawn elements
// scanned, filtered by kind and handed to the element exporter (its loggers in orlund/ElementLog.h).
#include <cstdint>
#include <string>

#include <orlund/ElementLog.h>
#include <orlund/ExportContext.h>

struct KCElementDescr;
class PlxModelRef;
struct vnidlist;

// Compound-wall members and forms of graphic groups gathered during a model's scan for the
// form-recipe pass.
struct VNIfcFormRecipeCollector;

// The structure level at which the engine's current model and element are set.
inline constexpr int kVNIfcStructureLevel = 2;

int VNIfcExporter_exportPlxModels(VNIfcExportSettings* settings, VNTarquenModel* refModel, int level);
int VNIfcExporter_exportPlxModelsTree(VNIfcExportSettings* settings, VNTarquenModel* refModel, int level,
                                      PlxModelRef* model, int* modelIndex);
int VNIfcExporter_exportModel(VNIfcExportSettings* settings, VNTarquenModel* refModel, PlxModelRef* model, int level);
// The number of models the progress text announces.
int VNIfcExporter_countVisibleModels();

// Reads the element at a position for export (stairs and other elements converted from their
// reference, feature solids in master coordinates); non-zero when it is to be considered.
// `justRead`: the descriptor is the element as just read at that position, converted in place.
int VNIfcExporter_readElement(KCElementDescr** descr, uint32_t filePos, PlxModelRef* model, uint32_t* readPos,
                              bool justRead = false);
// Whether a scanned element is handed to the element exporter.
bool VNIfcExporter_isElementToExport(const KCElementDescr* element);
// 0 for an element to export, else the message that says why the walk leaves it out.
int VNIfcExporter_whyLeftOut(const KCElementDescr* element);
// An element of the chain or its components that is graphic and of the primary class.
bool VNIfcExporter_hasPrimaryGraphic(const KCElementDescr* element);

// The element exporter (element export by kind): 0 exported, a failure, or the engine's
// VNTarquen_NO_PRODUCT where it makes no product and nothing failed: the engine makes none of the
// mapped class, or the export leaves the element out on purpose (a text, which no IFC export writes;
// one not visible, or that the view leaves out; a compound form written through its leaves; an outline
// taken as a spatial element's shape). The walk neither counts that as exported nor adds it to its
// result, which adds up real failures alone.
int VNIfcExporter_exportElement(VNIfcExportSettings* settings, VNTarquenModel* refModel, KCElementDescr** descr,
                                VNIfcFormRecipeCollector* collector, int level);
// The form-recipe pass over the collected members; the collector is emptied.
int VNIfcExporter_runFormRecipePass(VNIfcExportSettings* settings, VNTarquenModel* refModel,
                                    VNIfcFormRecipeCollector* collector, int level);
VNIfcFormRecipeCollector* VNIfcExporter_createFormRecipeCollector();
void VNIfcExporter_freeFormRecipeCollector(VNIfcFormRecipeCollector** collector);
bool VNIfcExporter_isFormRecipeCollectorEmpty(const VNIfcFormRecipeCollector* collector);
