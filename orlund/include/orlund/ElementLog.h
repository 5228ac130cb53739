#pragma once
// The element loggers the element exporters use: the problem-element work file when the settings
// ask for it, the log (failures always, the walk's rules when verbose).
#include <string>

#include <orlund/ExportContext.h>
#include <orlund/Messages.h>

struct KCElementDescr;
struct vnidlist;

// An element that could not be written is an error, named whether the log is verbose or not: with
// its type (message 37), or with the reason (message `number` with the identifier list's text, else
// the element's identifier). Plain graphics that make no body are left out by the walk before.
void VNIfcExporter_logFailedElement(VNIfcExportSettings* settings, KCElementDescr* descr);
void VNIfcExporter_logElementError(VNIfcExportSettings* settings, KCElementDescr* descr, const vnidlist* ids,
                                   int messageNumber);
void VNIfcExporter_logElementWarning(VNIfcExportSettings* settings, KCElementDescr* descr, const vnidlist* ids,
                                     int messageNumber);
int VNIfcExporter_logProblemElement(VNIfcExportSettings* settings, KCElementDescr* descr);
// An element the walk leaves out without a failure of its own, named with the reason (message
// `number`, formatted with its identifier and `detail`) when the log is verbose.
void VNIfcExporter_logLeftOut(const KCElementDescr* descr, int number, const std::wstring& detail = std::wstring());
// Message `number` formatted with the element's identifier and `detail`, tagged with the element.
void VNIfcExporter_logElementText(const KCElementDescr* descr, VNIfcPriority priority, int number,
                                  const std::wstring& detail = std::wstring());
// An element that could not be written for a reason of its own (message `number` as above), named
// whether the log is verbose or not, as an error.
void VNIfcExporter_logNotWritten(const KCElementDescr* descr, int number, const std::wstring& detail = std::wstring());
// IFC_LOG_VERBOSE greater than 0, read once per process.
bool VNIfcExporter_isVerboseLog();
// Closes the problem-element work file at the end of an export.
void VNIfcExporter_closeProblemFile(VNIfcExportSettings* settings);
