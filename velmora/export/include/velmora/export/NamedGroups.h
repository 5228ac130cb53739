#pragma once
// The host's named groups in an export. Before a model's elements are
// exported its groups are read: a group becomes an IfcGroup relating its
// written members, or is folded into one member (an assembly, a single stair
// or ramp, a labelled element) whose parts the other members become. Members
// are collected while they are written; the groups are written at the end.
// Part of the relationship collector.

#include <list>
#include <map>
#include <memory>
#include <vector>

#include <hsa/core/owned.h>
#include <hsa/framework/ids.h>
#include <hsa/port/wstring.h>
#include <ifc4/fwd.h>
#include <velmora/export/RelationshipCollector.h>

class CExportItem;
class CExportItemList;
struct KCElementDescr;

using OwnedIdPath = hsa::Owned<hsaVNIdList_free>;

struct CNamedGroupRecord {
  WString name;
  WString description;
  OwnedIdPath idPath;
  std::vector<CExportItem*> members;
  // A new IfcGroup, or the object of a member written as one.
  ifc4::IfcGroup* group = nullptr;
  // Made with the first member written.
  ifc4::IfcRelAssignsToGroup* relation = nullptr;
};

class CNamedGroups : public CRelationshipPart {
 public:
  CNamedGroups();
  ~CNamedGroups() override;

  void PerModel(PlxModelRef* model) override { ExportNamedGroups(model); }
  // A written member joins its groups' relationships; a member written as an
  // IfcGroup becomes its group's object.
  void PerElement(const WrittenObject& written) override;
  // The kept groups that have a written member, in the order read.
  void Finish() override;

  // Reads the model's groups (flag 32 and "Quickset1" ignored), folding or keeping each.
  void ExportNamedGroups(PlxModelRef* model);

  const std::list<std::unique_ptr<CNamedGroupRecord>>& Records() const { return m_records; }

 private:
  struct PathLess {
    bool operator()(const vnidlist* a, const vnidlist* b) const;
  };
  void ReadGroup(const KCElementDescr* groupElement);
  // Moves a member into the member it folds into, with the other forms of its product (the group
  // holds the form that carries the product's identity).
  void Fold(CExportItem* into, CExportItem* member);
  void KeepGroup(std::unique_ptr<CNamedGroupRecord> record, CExportItem* groupObject);
  void WriteGroup(CNamedGroupRecord& record);

  std::list<std::unique_ptr<CNamedGroupRecord>> m_records;
  // Keys owned by m_paths.
  std::map<const vnidlist*, std::vector<CNamedGroupRecord*>, PathLess> m_members;
  std::map<const vnidlist*, CNamedGroupRecord*, PathLess> m_groupObjects;
  std::list<OwnedIdPath> m_paths;
  // Per item list met in a fold, its forms of products of several forms, by graphic group.
  std::map<const CExportItemList*, std::multimap<uint32_t, CExportItem*>> m_productForms;
};
