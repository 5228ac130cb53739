#pragma once
// The element loggers the element exporters use: the problem-element work file when the settings
// ask for it, the log when verbose.
#include <string>

#include <orlund/ExportContext.h>

struct KCElementDescr;
struct vnidlist;

void VNIfcExporter_logFailedElement(VNIfcExportSettings* settings, KCElementDescr* descr);
void VNIfcExporter_logElementError(VNIfcExportSettings* settings, KCElementDescr* descr, const vnidlist* ids,
                                   int messageNumber);
void VNIfcExporter_logElementWarning(VNIfcExportSettings* settings, KCElementDescr* descr, const vnidlist* ids,
                                     int messageNumber);
int VNIfcExporter_logProblemElement(VNIfcExportSettings* settings, KCElementDescr* descr);
// An element the walk leaves out without a failure of its own, named with the reason (message
// `number`, formatted with its identifier and `detail`) when the log is verbose.
void VNIfcExporter_logLeftOut(const KCElementDescr* descr, int number, const std::wstring& detail = std::wstring());
// IFC_LOG_VERBOSE greater than 0, read once per process.
bool VNIfcExporter_isVerboseLog();
// Closes the problem-element work file at the end of an export.
void VNIfcExporter_closeProblemFile(VNIfcExportSettings* settings);
