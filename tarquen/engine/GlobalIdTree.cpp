// The GlobalId tree: one node per registered IfcRoot, found by a copy of the
// entity's host id list, so that a later change of the entity's cached list
// cannot disturb it. Its one question is whether an equal list is registered
// already: lists are kept by their hash, and only those of the same hash are
// compared (an ordered tree compared about a dozen lists per insert).
#include <cstdint>
#include <unordered_map>

#include <hsa/core/list.h>
#include <hsa/framework/ids.h>

#include "engine/CurrentModel.h"
#include "engine/Model.h"
#include "ifc2x3/IfcRoot.h"

namespace {

struct GlobalIdNode {
  ifc2x3::IfcRoot* entity;
  vnidlist* ids;  // owned copy
};

constexpr int DUPLICATE = HSA_AVL_DUPLICATE;  // the answer callers know for an equal list
constexpr int ATTEMPTS = 2;

}  // namespace

struct GlobalIdTree {
  std::unordered_multimap<uint64_t, GlobalIdNode> nodes;  // by hsaVNIdList_hash of the ids
  GlobalIdTree() = default;
  GlobalIdTree(const GlobalIdTree&) = delete;
  GlobalIdTree& operator=(const GlobalIdTree&) = delete;
  // Releasing a node drops the entity's cached list too; entities stay.
  ~GlobalIdTree() {
    for (auto& [hash, node] : nodes) {
      if (node.entity) node.entity->SetHostIdList(nullptr, false);
      hsaVNIdList_free(&node.ids);
    }
  }
  // 0, or DUPLICATE when an equal list is registered (nothing added).
  int Insert(ifc2x3::IfcRoot* entity, const vnidlist* ids) {
    const uint64_t hash = hsaVNIdList_hash(ids);
    for (auto [at, end] = nodes.equal_range(hash); at != end; ++at)
      if (hsaVNIdList_compare(at->second.ids, ids) == 0) return DUPLICATE;
    GlobalIdNode node{entity, nullptr};
    hsaVNIdList_duplicate(&node.ids, ids);
    nodes.emplace(hash, node);
    return 0;
  }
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
