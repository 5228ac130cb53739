#pragma once
// The parts of the export driver the start-up and the commands use: the default output path and
// folder, and the entries of the export run.
#include <cstddef>

// The output path of the export record as loaded at start-up (the output-file dialog's fallback).
extern wchar_t g_startupOutputPath[1024];

// With an active model: default folder (or the active file's folder) + the active file's name
// + ".ifc" into the export record's output path.
void VNIfcExport_setDefaultOutputPath();
// The value of `variable` (may be null), else of VNDIR_IFC, mapped to the working directory in a
// managed workspace; false (out unchanged) when both are empty.
bool VNIfcExport_getDefaultFolder(wchar_t* out, size_t units, const wchar_t* variable);

void VNIfcExport_parseKeyinArguments(const wchar_t* keyin);
bool VNIfcExport_checkOutputFolder(const wchar_t* path);
bool VNIfcExport_checkExcelNotRunning();
void VNIfcExport_run(int fromKeyin);
