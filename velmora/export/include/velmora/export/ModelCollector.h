#pragma once
// The models that take part in an export (the active model and its visible
// reference attachments) with the export items of their elements, and the
// three export passes over those items: spaces, ordinary elements, then ADF
// cells and frames. One per export context.

#include <list>
#include <memory>
#include <optional>

#include <hsa/geomtypes.h>
#include <hsa/port/wstring.h>
#include <velmora/export/ExportItem.h>

class PlxModelRef;
struct HsaCompletionBar;
struct vnspacelist;

// One collected model: its items and its range (empty when the host gives none).
struct CModelRecord {
  PlxModelRef* model = nullptr;
  CExportItemList items;
  // Asked of the host when first needed: the host measures every element's body for it, and most
  // exports never need it.
  const DRange3d& Range() const;
  // For messages and completion bars.
  WString fileName;  // full path
  WString baseName;  // without folder and extension
  WString modelName;

 private:
  mutable std::optional<DRange3d> m_range;
};

class CModelCollector {
 public:
  CModelCollector();
  ~CModelCollector();
  CModelCollector(const CModelCollector&) = delete;
  CModelCollector& operator=(const CModelCollector&) = delete;

  // The active model, with its visible reference attachments unless
  // IFC_EXP_EXCLUDE_REFERENCES is on.
  void CollectModels();
  CModelRecord& AddModel(PlxModelRef* model);
  // Skips an invisible attachment with everything below it; message 252 for
  // each model added.
  void AddModelTree(PlxModelRef* model);

  // The spaces with boundaries (space-boundary level 2), then the drawn
  // elements of each model, with message 218 and a completion bar per model.
  void CollectElements();
  void CollectSpacesWithBoundaries();
  void ScanModel(CModelRecord& record, HsaCompletionBar* bar);

  // The items of one pass over all models, with messages 254, 251 or 255 and
  // a completion bar per model; the number of objects written.
  int ExportPass(int pass);
  // The named groups of each model, before the passes.
  void ExportNamedGroups();

  // Union of the models' ranges.
  DRange3d GetRange() const;
  // The first record of a model; null when it was not collected.
  CModelRecord* FindRecord(const PlxModelRef* model);
  // The record being collected or exported; null between the loops.
  CModelRecord* Current() const;
  const std::list<std::unique_ptr<CModelRecord>>& Records() const { return m_models; }
  int Count() const { return m_count; }
  // The texts the passes left out: no export writes text.
  void NoteTextLeftOut() { ++m_textsLeftOut; }
  int TextsLeftOut() const { return m_textsLeftOut; }
  // Deletes every record with its items, then the spaces.
  void Clear();

 private:
  using RecordList = std::list<std::unique_ptr<CModelRecord>>;

  RecordList m_models;
  int m_count = 0;
  int m_textsLeftOut = 0;
  RecordList::iterator m_current;
  vnspacelist* m_spaces = nullptr;
};

// The file name of a model (at most 256 characters), its base name (without
// folder and extension) and the model's name; all empty without a model.
void ModelRef_GetNames(PlxModelRef* model, WString& fileName, WString& baseName, WString& modelName);
// The same names, as the current export's record of the model keeps them (asked of the host once
// per model); asked of the host when the export has no record of it.
void ModelRef_GetKeptNames(PlxModelRef* model, WString& fileName, WString& baseName, WString& modelName);
// The current export's record of the model, whose names those are; null when it has none.
const CModelRecord* ModelRef_KeptRecord(PlxModelRef* model);

// The host's spaces of the active model with their boundaries, through its
// space-boundary steps in their order; the host's status (the list may be
// filled also on failure).
int ComputeSpacesWithBoundaries(vnspacelist** spaces);
