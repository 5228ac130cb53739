// The GlobalId tree: one node per registered IfcRoot, ordered by a copy of
// the entity's host id list, so that a later change of the entity's cached
// list cannot disturb the order.
#include <cstddef>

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

int CompareIds(const void* a, const void* b) {
  return hsaVNIdList_compare(*static_cast<vnidlist* const*>(a), *static_cast<vnidlist* const*>(b));
}

void FreeNode(GlobalIdNode* node) {
  hsaVNIdList_free(&node->ids);
  delete node;
}

// Releasing a node drops the entity's cached list too; entities stay.
void ReleaseNode(void* record) {
  auto* node = static_cast<GlobalIdNode*>(record);
  if (node->entity) node->entity->SetHostIdList(nullptr, false);
  FreeNode(node);
}

constexpr int DUPLICATE = HSA_AVL_DUPLICATE;
constexpr int ATTEMPTS = 2;

}  // namespace

AvlTree* GlobalIdTree_create() {
  AvlTree* tree = nullptr;
  hsaAvlTree_initExtended(&tree, 7, offsetof(GlobalIdNode, ids), CompareIds, ReleaseNode);
  return tree;
}

void GlobalIdTree_free(AvlTree** tree) {
  if (tree && *tree) hsaAvlTree_free(tree);
}

int VNTarquenModel::RegisterRoot(VNTarquenModel* model, ifc2x3::IfcRoot* entity, int attempt) {
  if (!model || !model->globalIds) return VNTarquen_FAILURE;
  if (!entity) return VNTarquen_SUCCESS;
  auto* node = new GlobalIdNode{entity, nullptr};
  hsaVNIdList_duplicate(&node->ids, entity->GetHostIdList());
  const int result = hsaAvlTree_insert(model->globalIds, node);
  if (result == 0) return result;
  FreeNode(node);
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
