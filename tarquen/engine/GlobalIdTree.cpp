// The GlobalId tree: one node per registered IfcRoot, found by a copy of the
// entity's host id list, so that a later change of the entity's cached list
// cannot disturb it. Its one question is whether an equal list is registered
// already: lists are kept by their hash in one open-addressed table, and only
// those of the same hash are compared. A registration comes once per element,
// far from the last one: one slot read in a flat array, where a node map read a
// bucket and a chain of nodes, each cold, and divided twice.
#include <cstdint>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/framework/ids.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "ifc2x3/IfcRoot.h"

namespace {

struct GlobalIdNode {
  uint64_t hash = 0;                  // hsaVNIdList_hash of the ids
  ifc2x3::IfcRoot* entity = nullptr;  // null: an empty slot
  vnidlist* ids = nullptr;            // owned copy (null for an entity without ids)
};

constexpr int DUPLICATE = HSA_AVL_DUPLICATE;  // the answer callers know for an equal list
constexpr int ATTEMPTS = 2;
constexpr size_t FIRST_SLOTS = 64;

}  // namespace

struct GlobalIdTree {
  std::vector<GlobalIdNode> slots;  // a power of two long, at most three quarters used
  size_t count = 0;
  GlobalIdTree() = default;
  GlobalIdTree(const GlobalIdTree&) = delete;
  GlobalIdTree& operator=(const GlobalIdTree&) = delete;
  // Releasing a node drops the entity's cached list too; entities stay.
  ~GlobalIdTree() {
    for (GlobalIdNode& node : slots) {
      if (!node.entity) continue;
      node.entity->SetHostIdList(nullptr, false);
      hsaVNIdList_free(&node.ids);
    }
  }
  // 0, or DUPLICATE when an equal list is registered (nothing added).
  int Insert(ifc2x3::IfcRoot* entity, const vnidlist* ids) {
    const uint64_t hash = hsaVNIdList_hash(ids);
    if ((count + 1) * 4 > slots.size() * 3) Grow();
    const size_t mask = slots.size() - 1;
    size_t at = hash & mask;
    for (; slots[at].entity; at = (at + 1) & mask)
      if (slots[at].hash == hash && hsaVNIdList_compare(slots[at].ids, ids) == 0) return DUPLICATE;
    GlobalIdNode& node = slots[at];
    hsaVNIdList_duplicate(&node.ids, ids);
    node.hash = hash;
    node.entity = entity;
    ++count;
    return 0;
  }

 private:
  void Grow() {
    std::vector<GlobalIdNode> old(slots.empty() ? FIRST_SLOTS : slots.size() * 2);
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (const GlobalIdNode& node : old) {
      if (!node.entity) continue;
      size_t at = node.hash & mask;
      while (slots[at].entity) at = (at + 1) & mask;
      slots[at] = node;
    }
  }
};

GlobalIdTree* GlobalIdTree_create() { return new GlobalIdTree; }

void GlobalIdTree_free(GlobalIdTree** tree) {
  if (!tree) return;
  delete *tree;
  *tree = nullptr;
}

int GlobalIdTree_getCount(const GlobalIdTree* tree) { return tree ? static_cast<int>(tree->count) : 0; }

int VNTarquenModel::RegisterRoot(VNTarquenModel* model, ifc2x3::IfcRoot* entity, int attempt) {
  if (!model || !model->globalIds) return VNTarquen_FAILURE;
  if (!entity) return VNTarquen_SUCCESS;
  const int result = model->globalIds->Insert(entity, entity->GetHostIdList());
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
