#pragma once
// The exporter the export driver calls once per run: one call into the IFC4 engine for the IFC4
// view definitions, the IFC2x3 engine driven step by step (model walk, header, owner history,
// relationships, rounding, save) for the others.
#include <orlund/ExportContext.h>

struct ListModel;
using HeaderInfoListModel = ListModel;

// The sum of the engine's results; 32768 for null settings. Whether the output file was written
// whole is in settings->outputWritten (failing elements add to the sum, yet the file is written).
int VNIfcExporter_export(VNIfcExportSettings* settings, HeaderInfoListModel* header, wchar_t* spreadsheetPath,
                         bool option1, bool option2, bool* zip, bool managed);
// The model walk of an IFC2x3 export (structure level 2): default objects, every visible model,
// the engine's finish.
int VNIfcExporter_exportModels(VNIfcExportSettings* settings, VNTarquenModel* refModel, int structureLevel);
// The progress function of the relationship inference: the open completion bar's text and percent.
void VNIfcExport_relationshipProgress(double percent, int messageNumber, int current, int total);
