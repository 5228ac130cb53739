// The optimiser add-in's steps after a written model is closed
// (Publish_afterExport, declared with the save passes, decides).
#pragma once

// Loads the add-in when the host has no task of it.
void Publish_loadAddin();
void Publish_optimize(const wchar_t* ifcPath, bool withS);
void Publish_convertToSpreadsheet(const wchar_t* ifcPath, const wchar_t* spreadsheetPath, bool noOutputOption,
                                  bool sync);
