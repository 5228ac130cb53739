#pragma once
// Classifications of one IFC4 export: an element classified by an item code
// of a host classification system is related to that item's
// IfcClassificationReference. One IfcClassification per classification table
// and one reference with its IfcRelAssociatesClassification per item code are
// made on first use and shared by every element with that code. One per
// export, owned by the export context.

#include <map>

#include <hsa/port/wstring.h>
#include <ifc4/fwd.h>

class RoseObject;

namespace Corvane::Classification {
class AbstractOmniClassTreeNode;
class ClassificationCacheContext;
}  // namespace Corvane::Classification

class CClassificationExport {
 public:
  CClassificationExport();
  ~CClassificationExport();
  CClassificationExport(const CClassificationExport&) = delete;
  CClassificationExport& operator=(const CClassificationExport&) = delete;

  // Adds the object to the relationship of the item's reference; true when
  // it was added. An unknown code gives message 154 and false.
  bool AssociateItem(RoseObject* object, const wchar_t* systemName, const wchar_t* itemCode);

 private:
  using Node = Corvane::Classification::AbstractOmniClassTreeNode;
  struct TableEntry {
    ifc4::IfcClassification* classification = nullptr;
    std::map<WString, ifc4::IfcRelAssociatesClassification*> relations;
  };

  TableEntry& GetTableEntry(const Node& node);
  ifc4::IfcRelAssociatesClassification* GetRelation(const Node& node);
  static ifc4::IfcClassification* MakeClassification(const Node& node);
  static ifc4::IfcRelAssociatesClassification* MakeReference(ifc4::IfcClassification* classification, const Node& node);
  // The folder and file of KQ_CLASSIFICATIONSYSTEM_PATH and _FILE when both
  // are given, else the empty context.
  static Corvane::Classification::ClassificationCacheContext GetCacheContext();

  std::map<WString, TableEntry> m_tables;
};
