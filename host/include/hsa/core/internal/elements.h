#pragma once
// Host-private helpers on element descriptors and payloads.
#include <hsa/core/element.h>

#include <functional>
#include <optional>
#include <vector>

#include <hsa/core/internal/state.h>

namespace hsa::core {

KCElementDescr* NewDescr(int type);
// Deep copy of one descriptor with its components (not its `next`).
KCElementDescr* CopyOne(const KCElementDescr* d);
KCElementDescr* CopyChain(const KCElementDescr* d);
void FreeChain(KCElementDescr* d);

ojson& Data(KCElementDescr* d);          // creates the payload when missing
const ojson* Data(const KCElement& el);  // null when none

bool ReadPoint(const ojson& j, DPoint3d& p);
ojson PointJson(const DPoint3d& p);
bool ReadPoints(const ojson& j, std::vector<DPoint3d>& out);

// Range of the element's own geometry and its components (empty when it has none the host knows).
DRange3d ElementRange(const KCElementDescr* d);
// ElementRange of a stored element, computed once per revision of the element.
const DRange3d& StoredElementRange(ElementRefBase& e);
// Forgets every stored element's range (computed bodies were dropped).
void DropStoredElementRanges();
void TransformDescr(KCElementDescr* d, const Transform& t);
// Moves an element in its text form (ElementToJson's) as TransformDescr moves the element.
void TransformElementJson(ojson& element, const Transform& t);

// Modules that add element kinds (framework records) extend ranges and transforms.
using RangeExtender = std::function<void(const KCElementDescr*, DRange3d&)>;
using PayloadTransformer = std::function<void(ojson& payload, const Transform&)>;
void RegisterRangeExtender(RangeExtender fn);
void RegisterPayloadTransformer(PayloadTransformer fn);

// Stores a copy of `chain` (its first descriptor with components) at a new position with a new
// id (or the header's id when free); answers the stored element.
ElementRefBase* StoreNew(Model* model, const KCElementDescr* chain);

}  // namespace hsa::core
