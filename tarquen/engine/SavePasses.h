// Passes that VNTarquenModel_save runs before the file is written, and the
// publishing step after a written model is closed.
#pragma once

struct VNTarquenModel;

void SavePass_uniqueNames(VNTarquenModel* model);
void SavePass_filterTypes(VNTarquenModel* model);
void SavePass_idNames(VNTarquenModel* model);
void Publish_afterExport(const wchar_t* path, wchar_t* spreadsheetPath, bool flagA, bool flagB, bool* flagC,
                         bool flagD);
