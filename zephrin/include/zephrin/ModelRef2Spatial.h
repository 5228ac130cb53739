#pragma once
// Which spatial structure element each model of the active design file is
// placed on, inherited from the parent model where a model has none of its
// own; kept per design file and model in "SpatialAssignment.floors" beside the
// file named by KQ_FLOORMASTER_PLX.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct vnidlist;
class PlxModelRef;

namespace Corvane::IFC {

class CFloorServices;

class CModelRef2Spatial {
 public:
  enum HowToUse : int {
    AsAssigned = 0,         // the assigned element itself
    BestFitPerModel = 1,    // the best-fitting storey of the building for the whole model
    BestFitPerElement = 2,  // the best-fitting storey per element
  };

  CModelRef2Spatial();
  // Checks the file in again after Load(1) in a managed workspace.
  ~CModelRef2Spatial();
  CModelRef2Spatial(const CModelRef2Spatial&) = delete;
  CModelRef2Spatial& operator=(const CModelRef2Spatial&) = delete;

  // Adds the active design file's section; without one the default
  // assignment. False only when a managed check-out failed. What it found wrong with the file (none,
  // unreadable, no section of the design, a line not read) it keeps for ReportLoadProblems.
  bool Load(int checkOut);
  // Shows, once, each problem Load found as a warning naming the file (and the line): an export,
  // whose storeys the default assignment changes, calls it; an import writes the file anew. Not
  // shown where they change nothing (`matter` false: no storey to be placed on); never afterwards.
  void ReportLoadProblems(bool matter = true);
  bool HasUnreportedLoadProblems() const;
  // Replaces the active design file's section (moving it to the end). False,
  // with a message, when the file could not be written or, in a managed
  // workspace, is not checked out to this user; nothing is written then.
  bool Save();
  // Drops the sections of design files that no longer exist.
  void Compact();

  // The id list is copied. recursive: the whole subtree inherits; otherwise
  // direct attachments without their own entry take it over.
  void SetAssignment(PlxModelRef* model, vnidlist* spatialId, HowToUse how, int recursive);
  // 1 with the own or inherited assignment (the list stays owned here);
  // 0 with a null list when there is none.
  int GetAssignment(PlxModelRef* model, vnidlist*& spatialId, HowToUse& how);
  // The first building of the site, or the site; null without either.
  static vnidlist* GetDefaultAssignment(CFloorServices& services);
  // 1 when the model has attachments and none has an entry of its own.
  int Inherits(PlxModelRef* model);
  // "<ref>:<name>.<ext><model><description><logical name>", at most 254 characters.
  static void GetModelDisplayName(PlxModelRef* model, wchar_t out[256]);

 private:
  using Key = std::vector<std::uint64_t>;
  struct Record {
    vnidlist* ids = nullptr;
    HowToUse how = AsAssigned;
  };

  static Key KeyOf(PlxModelRef* model);
  // The same into a key whose room is kept: 0, then the attachment ids from the top model down.
  static void FillKey(PlxModelRef* model, Key& key);
  void Store(const Key& key, vnidlist* ids, HowToUse how);
  void Remove(const Key& key);
  void InitNew();
  // ids when they name an element of the spatial structure; else, with message 151 naming the id
  // text and what it was read for, the default assignment (ids when there is none).
  static vnidlist* KnownOrDefault(vnidlist* ids, const std::wstring& text, const std::wstring& what,
                                  CFloorServices& services);
  // The active design file's path and base name and the active model's name.
  void ActiveNames(std::wstring& path, std::wstring& baseName, std::wstring& modelName) const;
  std::wstring SectionText() const;
  // Notes a problem of the file Load reads (a line number of 0 names none).
  void NoteLoadProblem(const std::wstring& file, std::size_t line, const std::wstring& what);

  bool m_managed = false;
  int m_checkOut = 0;
  int m_checkOutStatus = 0;
  std::map<Key, Record> m_assignments;
  std::vector<std::pair<int, std::wstring>> m_loadProblems;  // message number and its argument
  bool m_loadProblemsReported = false;
};

}  // namespace Corvane::IFC
