// The GlobalId tree: one node per registered IfcRoot, found by a copy of the
// entity's host id list, so that a later change of the entity's cached list
// cannot disturb it. Its one question is whether an equal list is registered
// already: lists are kept by their hash in one open-addressed table, and only
// those of the same hash are compared. A registration comes once per element,
// far from the last one: one slot read in a flat array, where a node map read a
// bucket and a chain of nodes, each cold, and divided twice.
// Most roots of a file read are known by their GlobalId alone: their node holds
// its GUID in place of a list, and the entity keeps none until it is asked for
// one (a file's relationships and property sets never are).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/framework/ids.h>
#include <hsa/port/guid.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "engine/ReadNotices.h"
#include "ifc2x3/IfcRoot.h"

namespace {

struct GlobalIdNode {
  uint64_t hash = 0;                  // hsaVNIdList_hash of the ids
  ifc2x3::IfcRoot* entity = nullptr;  // never null
  vnidlist* ids = nullptr;            // owned copy (null for an entity without ids, or a GUID alone)
  GUID guid{};                        // the one id's GUID where `guidAlone`
  bool guidAlone = false;
};

// A slot of the table: the node's position plus one (0: empty) and the low half of its hash, so
// that a probe reads the node only where the hashes agree there.
struct GlobalIdSlot {
  uint32_t node = 0;
  uint32_t hash = 0;
};

constexpr int DUPLICATE = HSA_AVL_DUPLICATE;  // the answer callers know for an equal list
constexpr int ATTEMPTS = 2;
constexpr size_t FIRST_SLOTS = 64;

// The GUID of the ids GetHostIdList makes of the entity's GlobalId (one id, of that GUID alone)
// where it has no list yet; false where its GlobalId is no GUID's text.
bool GuidOfGlobalId(const ifc2x3::IfcRoot* entity, GUID* guid) {
  const char* id = entity->GlobalId();
  return id && pw::Ifc22ToGuid(std::string_view(id), guid);
}

}  // namespace

struct GlobalIdTree {
  // In registration order, which is the entities' order of creation: the release at save walks
  // them (and their lists, made with them) in the order they lie in memory, not in hash order.
  std::vector<GlobalIdNode> nodes;
  std::vector<GlobalIdSlot> slots;  // a power of two long, at most three quarters used
  GlobalIdTree() = default;
  GlobalIdTree(const GlobalIdTree&) = delete;
  GlobalIdTree& operator=(const GlobalIdTree&) = delete;
  // Releasing a node drops the entity's cached list too; entities stay.
  ~GlobalIdTree() {
    for (GlobalIdNode& node : nodes) {
      node.entity->SetHostIdList(nullptr, false);
      hsaVNIdList_free(&node.ids);
    }
    hsaVNIdList_free(&m_guidList);
  }
  // 0, or DUPLICATE when an equal list is registered (nothing added).
  int Insert(ifc2x3::IfcRoot* entity, const vnidlist* ids) { return Insert(entity, ids, nullptr); }
  // The same for the list of one id of `guid` alone, which the node keeps as the GUID.
  int InsertGuid(ifc2x3::IfcRoot* entity, const GUID& guid) {
    const vnidlist* ids = GuidList(guid);
    return ids ? Insert(entity, ids, &guid) : Insert(entity, entity->GetHostIdList(), nullptr);
  }

 private:
  int Insert(ifc2x3::IfcRoot* entity, const vnidlist* ids, const GUID* guidAlone) {
    const uint64_t hash = hsaVNIdList_hash(ids);
    if ((nodes.size() + 1) * 4 > slots.size() * 3) Grow();
    const size_t mask = slots.size() - 1;
    size_t at = hash & mask;
    for (; slots[at].node; at = (at + 1) & mask) {
      if (slots[at].hash != static_cast<uint32_t>(hash)) continue;
      const GlobalIdNode& node = nodes[slots[at].node - 1];
      if (node.hash == hash && Equal(node, ids, guidAlone)) return DUPLICATE;
    }
    GlobalIdNode& node = nodes.emplace_back();
    if (guidAlone) {
      node.guid = *guidAlone;
      node.guidAlone = true;
    } else {
      hsaVNIdList_duplicate(&node.ids, ids);
    }
    node.hash = hash;
    node.entity = entity;
    slots[at] = {static_cast<uint32_t>(nodes.size()), static_cast<uint32_t>(hash)};
    return 0;
  }

  // Whether the node's list equals `ids` (its GUID alone where `guidAlone`), as hsaVNIdList_compare
  // finds it: two lists of a GUID alone are equal where their GUIDs are.
  bool Equal(const GlobalIdNode& node, const vnidlist* ids, const GUID* guidAlone) {
    if (node.guidAlone && guidAlone) return std::memcmp(&node.guid, guidAlone, sizeof(GUID)) == 0;
    // `ids` is no list of GUIDs here: the one list may be set to the node's GUID.
    if (node.guidAlone) return hsaVNIdList_compare(GuidList(node.guid), ids) == 0;
    return hsaVNIdList_compare(node.ids, ids) == 0;
  }

  // One list of one id of `guid` alone, made once and set again for each GUID (null when it cannot
  // be made).
  const vnidlist* GuidList(const GUID& guid) {
    if (!m_guidList && hsaVNIdList_construct(&m_guidList, 0) != 0) return nullptr;
    if (hsaVNId_setGuid(hsaVNIdList_getId(m_guidList, 0), &guid) != 0) return nullptr;
    return m_guidList;
  }

  void Grow() {
    slots.assign(slots.empty() ? FIRST_SLOTS : slots.size() * 2, GlobalIdSlot{});
    const size_t mask = slots.size() - 1;
    for (size_t i = 0; i < nodes.size(); ++i) {
      size_t at = nodes[i].hash & mask;
      while (slots[at].node) at = (at + 1) & mask;
      slots[at] = {static_cast<uint32_t>(i + 1), static_cast<uint32_t>(nodes[i].hash)};
    }
  }

  vnidlist* m_guidList = nullptr;
};

GlobalIdTree* GlobalIdTree_create() { return new GlobalIdTree; }

void GlobalIdTree_free(GlobalIdTree** tree) {
  if (!tree) return;
  delete *tree;
  *tree = nullptr;
}

int GlobalIdTree_getCount(const GlobalIdTree* tree) { return tree ? static_cast<int>(tree->nodes.size()) : 0; }

int VNTarquenModel::RegisterRoot(VNTarquenModel* model, ifc2x3::IfcRoot* entity, int attempt) {
  if (!model || !model->globalIds) return VNTarquen_FAILURE;
  if (!entity) return VNTarquen_SUCCESS;
  GUID guid{};
  int result = 0;
  if (attempt == 0 && !model->forWrite && !entity->m_hostIds) {
    // A root of the file read: known by its GlobalId, or given a fresh one where it has none a GUID
    // stands for.
    if (GuidOfGlobalId(entity, &guid)) {
      result = model->globalIds->InsertGuid(entity, guid);
    } else {
      const std::string given = entity->GlobalId() ? entity->GlobalId() : "";
      result = model->globalIds->Insert(entity, entity->GetHostIdList());
      GlobalIdReplaced_show(entity, given.c_str(), entity->GlobalId());
    }
  } else {
    result = model->globalIds->Insert(entity, entity->GetHostIdList());
  }
  if (result == 0) return result;
  if (result != DUPLICATE || attempt > ATTEMPTS) return result;
  if (attempt == ATTEMPTS) {
    // The fresh identity of the last retry is named after the instance count,
    // which two repairs without a creation between them share: a random one
    // keeps two entities of the file from ever sharing a GlobalId.
    vnidlist* unique = nullptr;
    if (hsaVNIdList_constructGloballyUnique(&unique) != 0) return result;
    entity->SetHostIdList(unique, false);
    hsaVNIdList_free(&unique);
    return RegisterRoot(model, entity, ATTEMPTS + 1);
  }
  const CurrentModelContext* context = CurrentModelContext_get();
  if (attempt == 0 && context->element) {
    entity->SetGlobalIdFromElement(context->element);
    return RegisterRoot(model, entity, 1);
  }
  entity->SetHostIdList(nullptr, false);
  entity->unset_GlobalId();
  entity->InitGlobalIdAndOwner();
  return RegisterRoot(model, entity, ATTEMPTS);
}

void VNTarquenModel::RebuildGlobalIdTree(VNTarquenModel* model) {
  if (!model) return;
  GlobalIdTree_free(&model->globalIds);
  model->globalIds = GlobalIdTree_create();
  if (!model->design) return;
  RoseCursor roots(model->design, ifc2x3::IfcRoot::Domain());
  while (RoseObject* object = roots.Next())
    if (auto* root = rose_cast<ifc2x3::IfcRoot>(object)) RegisterRoot(model, root, 0);
}
