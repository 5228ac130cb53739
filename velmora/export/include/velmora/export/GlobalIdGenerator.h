#pragma once
// GlobalIds of one IFC4 export: name-based where the object's defining text is
// stable between exports, the host catalog instance's own GUID where it has
// one, random otherwise. Every GlobalId handed out is remembered and
// collisions are resolved, so that each is unique in the file; every object
// identified also receives the export's owner history.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <hsa/port/guid.h>
#include <ifc4/fwd.h>

struct vnidlist;

namespace Corvane::Building::Elements {
class BuildingEditElemHandle;
}

class CGlobalIdGenerator {
 public:
  CGlobalIdGenerator() = default;
  CGlobalIdGenerator(const CGlobalIdGenerator&) = delete;
  CGlobalIdGenerator& operator=(const CGlobalIdGenerator&) = delete;

  void SetOwnerHistory(ifc4::IfcOwnerHistory* ownerHistory) { m_ownerHistory = ownerHistory; }
  ifc4::IfcOwnerHistory* OwnerHistory() const { return m_ownerHistory; }

  // From the name-based GUID of "<class>.<name>.<owner's GlobalId>" (UTF-8,
  // at most 511 bytes); a null name stands for the byte 0xF5.
  void AssignFromName(ifc4::IfcRoot* root, const char* name, ifc4::IfcRoot* owner);
  // The catalog instance's GUID of the element when it has one, else from the
  // root's Description.
  void AssignForCatalogItem(ifc4::IfcRoot* root, Corvane::Building::Elements::BuildingEditElemHandle& element);
  // The product of the host element itself (ids: the element's id list): the GUID the IFC2x3
  // export gives the same element (hostdata::ElementGuid).
  void AssignForHostElement(ifc4::IfcRoot* root, const vnidlist* ids,
                            Corvane::Building::Elements::BuildingEditElemHandle& element);
  // A GUID text, with or without braces; a malformed one gives a random GUID.
  void AssignFromString(ifc4::IfcRoot* root, const wchar_t* text);
  // A GlobalId already handed out is replaced by one derived from the root's
  // Description ("~" appended per further collision), else by a random one.
  void Assign(ifc4::IfcRoot* root, const GUID& guid);
  // A random GUID; sets no owner history.
  void AssignNew(ifc4::IfcRoot* root);

  // The published 22-character IFC form of a GUID.
  static std::string Compress(const GUID& guid);

 private:
  // The GUIDs handed out (a GlobalId is its GUID's text, one for one): open addressing, no
  // allocation per GlobalId; the nil GUID is m_nil.
  class IssuedGuids {
   public:
    bool Insert(const GUID& guid);  // false when it was there

   private:
    using Key = std::array<uint64_t, 2>;
    // The slots are read once per GlobalId, far apart: 8 bytes each, the GUIDs themselves in the order
    // handed out, read where a tag matches.
    struct Slot {
      uint32_t tag;  // 0: empty
      uint32_t index;
    };
    static uint64_t Hash(const Key& key);
    void Grow();
    std::vector<Slot> m_slots;
    std::vector<Key> m_guids;
    bool m_nil = false;
  };
  // Sets the GlobalId; false when it was handed out before.
  bool Register(ifc4::IfcRoot* root, const GUID& guid);
  void AssignFromDescription(ifc4::IfcRoot* root, const std::string& description);

  IssuedGuids m_issued;
  // Per "<class>.<description>", the tildes of the next retry: lower counts
  // are known to collide, since the issued set only grows.
  std::unordered_map<std::string, size_t> m_retries;
  uint64_t m_fallbackCount = 0;
  std::string m_nameText;  // the name hashed last, its buffer kept for the next
  ifc4::IfcOwnerHistory* m_ownerHistory = nullptr;
};

// The generator of the export in progress; null outside an export.
CGlobalIdGenerator* GlobalIds_OfCurrentExport();
