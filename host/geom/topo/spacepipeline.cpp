// The space-boundary pipeline on the framework's space objects: boundaries from the geometry,
// mates across the spaces, each call journalled with its status.
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/framework/spaceboundaries.h>
#include <hsa/geom/spaces.h>
#include <hsa/journal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <hsa/framework/internal/objects.h>
#include "topo/spaceboundary.h"

using namespace hsa::geom::space;

// Holds the adjacency answer as pairs of space element ids. findAdjacencies writes each pair
// smaller id first, and the C functions below create, read and free it.
struct vnadjacencygraphlist {
  std::vector<std::pair<uint64_t, uint64_t>> pairs;
};

namespace {

// Pipeline steps recorded on the lists.
enum Step { kNone = 0, kRead, kAdjacencyMade, kShells, kAdjacent, kSealed, kFragmented, kTransferred, kMarked, kDone };

// The call, its status, the numbers it was given ("sense=300 gap=10") and the spaces it answers.
StatusInt Log(const char* call, StatusInt status, const vnspacelist* list = nullptr, const std::string& args = {}) {
  // Every call writes one journal record under "space", whether it succeeded or failed, so a
  // failing step can be found with the arguments it was given.
  hsa::JournalRecord r("space");
  r.Text("call", call).Num("status", status);
  if (!args.empty()) r.Text("arguments", args);
  // The space count is added only when a list is passed; callers pass one on success and on
  // failures that happen after the list was accepted.
  if (list) r.Num("spaces", list->Count());
  hsa::TheJournal().Add(std::move(r));
  // Handing the status back lets every exit be written as "return Log(...)".
  return status;
}

// Lets a shared owner free a boundary list through the library's own free function.
struct ListDeleter {
  void operator()(vnspaceboundarylist* l) const { hsaVNSpaceBoundaryList_free(&l); }
};

// A space record read through t into the coordinates of the read (the active model's).
std::unique_ptr<vnspace> SpaceOf(const KCElementDescr* d, PlxModelRef* model, const Transform& t) {
  // An element without a "space" record is not a space, and the callers skip it.
  const hsa::fw::ojson* rec = hsa::fw::Record(d, "space");
  if (!rec) return nullptr;
  auto s = std::make_unique<vnspace>();
  // The record is assigned into the space, so transforming it below leaves the element's own
  // record as it was.
  s->j = *rec;
  // An identity transform is skipped, so spaces of the active model keep their record exactly as
  // read.
  if (!t.IsIdentity(0)) hsa::fw::TransformRecord(s->j, t);
  s->origin = hsa::fw::OriginOf(d);
  // The origin's model becomes the source reference; transferBoundaries and SpaceModelRef compare
  // on it.
  s->origin.model = model;
  return s;
}

// A space type outside 1..30 gives no bit, so it never passes any mask.
bool TypeIn(const vnspace& s, int typeMask) { return (SpaceTypeBit(hsaVNSpace_getType(&s)) & typeMask) != 0; }

// The model and its visible attachments (nested, depth first), each with its transform to the
// active model; attachments whose file did not load are left out.
struct Source {
  PlxModelRef* ref;
  hsa::core::Model* model;
  Transform toMaster;
};
// The order of the result is the iterator's order, and the bounding elements are collected in that
// same order.
std::vector<Source> SourcesOf(PlxModelRef* root) {
  std::vector<Source> out;
  HsaModelRefIterator* it = nullptr;
  // If the iterator cannot be created, the list comes back empty; the readers then find no spaces
  // and fail.
  if (hsaModelRefIterator_create(&it, root, HSA_MODELREF_ITERATE_ROOT_AND_REFS, -1) != HSA_SUCCESS) return out;
  while (PlxModelRef* ref = hsaModelRefIterator_getNext(it)) {
    hsa::core::Model* m = hsa::core::AsModel(ref);
    Transform t;
    // A source is dropped without notice when its model did not load, when it is hidden, or when
    // its transform cannot be read.
    if (!m || !hsaVNModelRef_isReferenceVisible(ref) ||
        Corvane::hsaRefFile_getTransformToParent(&t, ref) != HSA_SUCCESS)
      continue;
    out.push_back({ref, m, t});
  }
  hsaModelRefIterator_free(&it);
  return out;
}

// Stops at the first source that fails, so one unreadable model fails the whole read.
bool CollectAll(const std::vector<Source>& sources, int kindMask, std::vector<hsa::geom::space::Bounding>& out) {
  for (const Source& src : sources)
    if (!CollectBounding(src.ref, src.toMaster, kindMask, out)) return false;
  return true;
}

// Any non-zero result from ComputeBoundaries is a failure. On success the space takes the new
// list, which ListDeleter frees when its last owner lets go.
bool Compute(vnspace& s, const std::vector<hsa::geom::space::Bounding>& elements, double sense) {
  vnspaceboundarylist* b = nullptr;
  if (ComputeBoundaries(&s, elements, sense, &b) != 0) return false;
  s.boundaries.reset(b, ListDeleter());
  return true;
}

// The shell's range: the footprint's from its lowest point up by the height.
bool ShellRange(const vnspace& s, DRange3d& r) {
  int n = 0;
  double h = 0;
  // The first call only asks for the point count; the second fills the buffer sized from it.
  hsaVNSpace_getFootprint(&s, nullptr, &n);
  if (n < 1 || hsaVNSpace_getHeight(&s, &h) != 0) return false;
  std::vector<DPoint3d> pts(static_cast<size_t>(n));
  if (hsaVNSpace_getFootprint(&s, pts.data(), &n) != 0) return false;
  // Starts empty so that the first Extend sets the range.
  r = DRange3d::Empty();
  for (const DPoint3d& p : pts) {
    r.Extend(p);
    // Each footprint point is added at its own z and again raised by h. A footprint at z 3 with
    // height 2.8 spans z 3 to 5.8.
    r.Extend(DPoint3d{p.x, p.y, p.z + h});
  }
  return true;
}

// Spaces without a boundary list are skipped, so the result can be shorter than the space list.
std::vector<vnspaceboundarylist*> Lists(const vnspacelist& l) {
  std::vector<vnspaceboundarylist*> out;
  for (const auto& s : l.items)
    if (s->boundaries) out.push_back(s->boundaries.get());
  return out;
}

// Rejects NaN, infinities and negatives; zero passes.
bool Valid(double v) { return std::isfinite(v) && v >= 0; }

std::string Num(double v) {
  char text[32];
  // 17 significant digits write a double so that reading it back gives the same value; 32
  // characters are enough for that.
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

}  // namespace

// A null out gets an error. The caller frees the list with hsaVNAdjacencyGraphList_free.
StatusInt hsaVNAdjacencyGraphList_construct(vnadjacencygraphlist** out) {
  if (!out) return HSA_ERROR;
  *out = new vnadjacencygraphlist;
  return HSA_SUCCESS;
}
void hsaVNAdjacencyGraphList_free(vnadjacencygraphlist** list) {
  if (!list) return;
  delete *list;
  *list = nullptr;
}
int hsaVNAdjacencyGraphList_getCount(const vnadjacencygraphlist* list) {
  return list ? static_cast<int>(list->pairs.size()) : 0;
}
StatusInt hsaVNAdjacencyGraphList_getPair(const vnadjacencygraphlist* list, int index, uint64_t* a, uint64_t* b) {
  // The index must lie in 0..count-1. Either a or b may be null to skip that half.
  if (!list || index < 0 || index >= hsaVNAdjacencyGraphList_getCount(list)) return HSA_ERROR;
  if (a) *a = list->pairs[index].first;
  if (b) *b = list->pairs[index].second;
  return HSA_SUCCESS;
}

// Reads every space of the model and its attachments and computes each one's boundaries against
// the bounding elements of all sources, so a wall in an attachment bounds a room of the active
// model. The two trailing ints are not read.
StatusInt hsaVNModelRef_readSpacesWithBoundaries(PlxModelRef* model, int kindMask, int typeMask, vnspacelist** out,
                                                 vnadjacencygraphlist* graph, double sense, int, int) {
  const std::string args =
      "sense=" + Num(sense) + " kinds=" + std::to_string(kindMask) + " types=" + std::to_string(typeMask);
  constexpr const char* kCall = "readSpacesWithBoundaries";
  hsa::core::Model* m = hsa::fw::ModelOf(model);
  if (!out || !m || !Valid(sense)) return Log(kCall, HSA_ERROR, nullptr, args);
  const std::vector<Source> sources = SourcesOf(model ? model : m);
  std::vector<hsa::geom::space::Bounding> elements;
  // The bounding elements are collected once and shared by every space computed below.
  if (!CollectAll(sources, kindMask, elements)) return Log(kCall, HSA_ERROR, nullptr, args);
  auto l = std::make_unique<vnspacelist>();
  for (const Source& src : sources)
    for (const auto& e : src.model->elements) {
      if (e->deleted || !e->descr) continue;
      auto s = SpaceOf(e->descr, src.ref, src.toMaster);
      if (!s || !TypeIn(*s, typeMask)) continue;
      // If one space's boundaries fail, the whole read fails, and the unique_ptr frees the list
      // built so far.
      if (!Compute(*s, elements, sense)) return Log(kCall, HSA_ERROR, nullptr, args);
      l->items.push_back(std::move(s));
    }
  // A model with no matching space is an error, not an empty list.
  if (l->items.empty()) return Log(kCall, HSA_ERROR, nullptr, args);
  // The graph is only emptied here. findAdjacencies fills it once populateShellGeometryOnSpaces
  // has stored it on the adjacency list.
  if (graph) graph->pairs.clear();
  // kRead is the only step that setIsSealable and getAdjacenciesAsSpaces accept.
  l->step = kRead;
  *out = l.release();
  return Log(kCall, HSA_SUCCESS, *out, args);
}

// Runs the whole pipeline for one space, with only the nearby spaces as mate candidates, and
// returns a one-space list that is already at kDone. The unnamed ints are not read.
StatusInt hsaVNModelRef_readSpaceWithBoundaries2(PlxModelRef* model, const KCElementDescr* element, vnspacelist** out,
                                                 int, int kindMask, int typeMask, int, double sense, int, int) {
  const std::string args =
      "sense=" + Num(sense) + " kinds=" + std::to_string(kindMask) + " types=" + std::to_string(typeMask);
  constexpr const char* kCall = "readSpaceWithBoundaries2";
  hsa::core::Model* m = hsa::fw::ModelOf(model);
  if (!out || !element || !m || !Valid(sense)) return Log(kCall, HSA_ERROR, nullptr, args);
  PlxModelRef* root = model ? model : m;
  const std::vector<Source> sources = SourcesOf(root);
  Transform toMaster;
  // The space itself is read through the root's transform to its parent.
  Corvane::hsaRefFile_getTransformToParent(&toMaster, root);
  auto own = SpaceOf(element, root, toMaster);
  std::vector<hsa::geom::space::Bounding> elements;
  // Any of these failing, from reading the space to computing its boundaries, ends the call with
  // an error.
  if (!own || !TypeIn(*own, typeMask) || !CollectAll(sources, kindMask, elements) || !Compute(*own, elements, sense))
    return Log(kCall, HSA_ERROR, nullptr, args);
  // The neighbours only serve to find the mates of this space's boundaries; they are sealed as the
  // pipeline seals them, so both reads cut the same pieces.
  std::vector<std::unique_ptr<vnspace>> others;
  // The space's own list goes first among the lists that FragmentBoundaries cuts together.
  std::vector<vnspaceboundarylist*> lists{own->boundaries.get()};
  const double reach = hsaVNCfg_getAsmMateReach(), gap = hsaVNCfg_getSpaceGapTolerance();
  DRange3d near;
  if (!ShellRange(*own, near)) return Log(kCall, HSA_ERROR, nullptr, args);
  // The search box grows by reach plus sense on every side. With reach 0.5 and sense 0.3, the
  // shell range widens by 0.8 in x, y and z.
  const double margin = reach + sense;
  near.low = DPoint3d{near.low.x - margin, near.low.y - margin, near.low.z - margin};
  near.high = DPoint3d{near.high.x + margin, near.high.y + margin, near.high.z + margin};
  for (const Source& src : sources)
    for (const auto& e : src.model->elements) {
      // The space's own element is skipped only in the root model, because element ids repeat
      // across attachment files.
      if (e->deleted || !e->descr || (src.ref == root && e->id == element->el.id)) continue;
      auto s = SpaceOf(e->descr, src.ref, src.toMaster);
      DRange3d r;
      // Only spaces within reach can hold a mate: the others are not computed (a read per space
      // of a storey would otherwise cost the square of the spaces).
      if (!s || !TypeIn(*s, typeMask) || !ShellRange(*s, r) || !r.IntersectsWith(near)) continue;
      // Each neighbour must compute and seal with the same gap as the space itself, or the whole
      // call fails.
      if (!Compute(*s, elements, sense) || !SealBoundaries(*s, gap)) return Log(kCall, HSA_ERROR, nullptr, args);
      lists.push_back(s->boundaries.get());
      others.push_back(std::move(s));
    }
  // Only the space's own list is optimised. The neighbours and their lists are freed with others
  // when the call returns.
  if (!SealBoundaries(*own, gap) || !FragmentBoundaries(lists, reach) || !OptimizeBoundaries(*own->boundaries))
    return Log(kCall, HSA_ERROR, nullptr, args);
  auto l = std::make_unique<vnspacelist>();
  l->items.push_back(std::move(own));
  // No pipeline step accepts kDone, so this list is only for reading.
  l->step = kDone;
  *out = l.release();
  return Log(kCall, HSA_SUCCESS, *out, args);
}

StatusInt hsaVNSpaceList_setIsSealable(vnspacelist* spaces, bool sealable) {
  // The flag can be set only at kRead, and getAdjacenciesAsSpaces requires it to be true.
  if (!spaces || spaces->step != kRead) return Log("setIsSealable", HSA_ERROR);
  spaces->sealable = sealable;
  return Log("setIsSealable", HSA_SUCCESS, spaces);
}

StatusInt hsaVNSpaceList_getAdjacenciesAsSpaces(vnspacelist* spaces, int mask, vnspacelist** out) {
  const std::string args = "mask=" + std::to_string(mask);
  constexpr const char* kCall = "getAdjacenciesAsSpaces";
  if (!spaces || !out || spaces->step != kRead || !spaces->sealable) return Log(kCall, HSA_ERROR, nullptr, args);
  // Spaces of the types outside the mask take no part in the adjacencies: theirs stay exterior.
  auto l = std::make_unique<vnspacelist>();
  for (const auto& s : spaces->items)
    if (TypeIn(*s, mask)) l->items.push_back(std::make_unique<vnspace>(*s));
  l->step = kAdjacencyMade;
  // Both lists move to kAdjacencyMade. The source list now waits for transferBoundaries or
  // markBoundariesExterior, while the copy goes on to shells.
  spaces->step = kAdjacencyMade;
  *out = l.release();
  return Log(kCall, HSA_SUCCESS, *out, args);
}

StatusInt hsaVNModelRef_populateShellGeometryOnSpaces(PlxModelRef*, vnspacelist* adjacency, vnadjacencygraphlist* graph,
                                                      int) {
  constexpr const char* kCall = "populateShellGeometryOnSpaces";
  if (!adjacency || adjacency->step != kAdjacencyMade) return Log(kCall, HSA_ERROR);
  for (const auto& s : adjacency->items) {
    vnbreplist* shell = nullptr;
    // The shell is built only to check that it can be built, and is freed at once. The first
    // failure stops the call, leaving the step unchanged.
    const StatusInt st = hsaVNSpace_getShellBrepList(s.get(), &shell);
    hsaVNBrepList_free(&shell);
    if (st != 0) return Log(kCall, HSA_ERROR, adjacency);
  }
  // The list keeps only the pointer, so the graph must stay alive until findAdjacencies has run. A
  // null graph means no pairs are written.
  adjacency->graph = graph;
  adjacency->step = kShells;
  return Log(kCall, HSA_SUCCESS, adjacency);
}

StatusInt hsaVNSpaceList_findAdjacencies(vnspacelist* adjacency, double sense, double gap) {
  const std::string args = "sense=" + Num(sense) + " gap=" + Num(gap);
  constexpr const char* kCall = "findAdjacencies";
  if (!adjacency || adjacency->step != kShells || !Valid(sense) || !Valid(gap))
    return Log(kCall, HSA_ERROR, nullptr, args);
  // For each space, the set of (model, element id) of the elements that bound it.
  std::vector<std::set<std::pair<PlxModelRef*, uint64_t>>> bounding;
  for (const auto& s : adjacency->items) {
    std::set<std::pair<PlxModelRef*, uint64_t>> ids;
    if (s->boundaries)
      for (const auto& b : s->boundaries->items) ids.emplace(b->elementModel, b->elementId);
    bounding.push_back(std::move(ids));
  }
  if (adjacency->graph) {
    auto& pairs = adjacency->graph->pairs;
    pairs.clear();
    // Each unordered pair is checked once, and two spaces are adjacent when they share any
    // bounding element. If spaces 40 and 12 are both bounded by wall 7, the pair (12, 40) is
    // written whatever their order in the list.
    for (size_t i = 0; i < bounding.size(); ++i)
      for (size_t k = i + 1; k < bounding.size(); ++k)
        if (std::any_of(bounding[i].begin(), bounding[i].end(),
                        [&](const auto& id) { return bounding[k].count(id); })) {
          const uint64_t a = adjacency->items[i]->origin.elementId, b = adjacency->items[k]->origin.elementId;
          pairs.emplace_back(std::min(a, b), std::max(a, b));
        }
  }
  // The step advances even when there is no graph to fill.
  adjacency->step = kAdjacent;
  return Log(kCall, HSA_SUCCESS, adjacency, args);
}

StatusInt hsaVNSpaceList_seal(vnspacelist* adjacency, double gap, bool) {
  const std::string args = "gap=" + Num(gap);
  if (!adjacency || adjacency->step != kAdjacent || !Valid(gap)) return Log("seal", HSA_ERROR, nullptr, args);
  for (const auto& s : adjacency->items)
    if (!SealBoundaries(*s, gap)) return Log("seal", HSA_ERROR, adjacency, args);
  adjacency->step = kSealed;
  return Log("seal", HSA_SUCCESS, adjacency, args);
}

StatusInt hsaVNSpaceList_fragmentBoundaries(vnspacelist* adjacency, double reach) {
  const std::string args = "reach=" + Num(reach);
  constexpr const char* kCall = "fragmentBoundaries";
  if (!adjacency || adjacency->step != kSealed || !Valid(reach)) return Log(kCall, HSA_ERROR, nullptr, args);
  // All boundary lists are cut together, so a boundary and its mate are cut at the same places.
  if (!FragmentBoundaries(Lists(*adjacency), reach)) return Log(kCall, HSA_ERROR, adjacency, args);
  adjacency->step = kFragmented;
  return Log(kCall, HSA_SUCCESS, adjacency, args);
}

// The unnamed int is not read.
StatusInt hsaVNSpaceList_transferBoundaries(vnspacelist* adjacency, vnspacelist* spaces, int) {
  constexpr const char* kCall = "transferBoundaries";
  if (!adjacency || !spaces || adjacency->step != kFragmented || spaces->step != kAdjacencyMade)
    return Log(kCall, HSA_ERROR);
  for (auto& s : spaces->items)
    for (const auto& a : adjacency->items)
      if (a->origin.model == s->origin.model && a->origin.elementId == s->origin.elementId)
        s->boundaries = a->boundaries;
  adjacency->step = kTransferred;
  spaces->step = kTransferred;
  return Log(kCall, HSA_SUCCESS, spaces);
}

StatusInt hsaVNSpaceList_markBoundariesExterior(vnspacelist* spaces, vnspacelist* adjacency) {
  constexpr const char* kCall = "markBoundariesExterior";
  // Accepts spaces after transferBoundaries, or straight after getAdjacenciesAsSpaces, which skips
  // the adjacency steps. adjacency is only checked for null.
  if (!spaces || !adjacency || (spaces->step != kTransferred && spaces->step != kAdjacencyMade))
    return Log(kCall, HSA_ERROR);
  if (spaces->step == kAdjacencyMade)
    // No mates were transferred: matching each list against itself alone finds none.
    for (vnspaceboundarylist* l : Lists(*spaces)) hsaVNSpaceBoundaryList_findMates(&l, 1, 0);
  spaces->step = kMarked;
  return Log(kCall, HSA_SUCCESS, spaces);
}

StatusInt hsaVNSpaceList_optimizeBoundaries(vnspacelist* spaces) {
  // Accepted only at kMarked. The first list that fails to optimise stops the call, leaving the
  // step unchanged.
  if (!spaces || spaces->step != kMarked) return Log("optimizeBoundaries", HSA_ERROR);
  for (vnspaceboundarylist* l : Lists(*spaces))
    if (!OptimizeBoundaries(*l)) return Log("optimizeBoundaries", HSA_ERROR, spaces);
  spaces->step = kDone;
  return Log("optimizeBoundaries", HSA_SUCCESS, spaces);
}

StatusInt hsaVNSpace_getBoundaries(const vnspace* space, vnspaceboundarylist** out) {
  if (!space || !out || !space->boundaries) return HSA_ERROR;
  *out = space->boundaries.get();
  return HSA_SUCCESS;
}

// Finds the boundaries of the wall that hosts the frame behind boundary, on the same shell face.
StatusInt hsaVNSpace_findParentBoundaries(const vnspace* space, const vnspaceboundary* boundary,
                                          vnspaceboundary** parents, int* n) {
  if (!space || !boundary || !n || !space->boundaries) return HSA_ERROR;
  // The frame and its host wall belong to one model.
  hsa::core::Model* m = hsa::fw::ModelOf(boundary->elementModel);
  const ElementRefBase* e = m ? m->FindId(boundary->elementId) : nullptr;
  const hsa::fw::ojson* frame = e && !e->deleted ? hsa::fw::Record(e->descr, "frame") : nullptr;
  // The frame record must carry an unsigned "host" id; anything else is an error.
  if (!frame || !frame->contains("host") || !(*frame)["host"].is_number_unsigned()) return HSA_ERROR;
  const uint64_t host = (*frame)["host"].get<uint64_t>();
  std::vector<vnspaceboundary*> found;
  vnspaceboundarylist* l = space->boundaries.get();
  for (int i = 0, c = hsaVNSpaceBoundaryList_getCount(l); i < c; ++i) {
    vnspaceboundary* b = hsaVNSpaceBoundaryList_getBoundary(l, i);
    // A parent must match the frame's model, carry the host id and lie on the same shell face
    // index.
    if (b->elementModel == boundary->elementModel && b->elementId == host && b->face == boundary->face)
      found.push_back(b);
  }
  if (found.empty()) return HSA_ERROR;
  const int need = static_cast<int>(found.size());
  // Uses a two-call size protocol. With two host pieces and *n of 1, the call sets *n to 2 and
  // fails; a second call with room for 2 fills parents.
  if (!parents || *n < need) {
    *n = need;
    return HSA_ERROR;
  }
  std::copy(found.begin(), found.end(), parents);
  *n = need;
  return HSA_SUCCESS;
}

// The unnamed int is not read.
StatusInt hsaVNModelRef_readSpaceListToMaster(PlxModelRef* model, uint64_t elementId, int, vnspacelist** out) {
  hsa::core::Model* m = hsa::fw::ModelOf(model);
  const ElementRefBase* e = m ? m->FindId(elementId) : nullptr;
  if (!out || !e || e->deleted || !hsa::fw::Record(e->descr, "space")) return HSA_ERROR;
  KCElementDescr* d = nullptr;
  if (hsaVNElmdscr_readAndTransformToMaster(&d, e->pos, model ? model : m) != HSA_SUCCESS) return HSA_ERROR;
  const StatusInt status = hsaVNSpaceList_constructFromElmdscr(out, d);
  // The descriptor, read and transformed to master, is freed once the list is built from it,
  // whatever the status.
  hsaElmdscr_freeAll(&d);
  return status;
}

bool hsaVNElemHandle_isSpace(const Corvane::PlxPlatform::ElementHandle& element) {
  vnlabel* label = nullptr;
  const bool space =
      hsaVNLabel_getFromElement(&label, element.GetElementDescrCP()) == HSA_SUCCESS && label->kind == "space";
  // The label is freed on both outcomes.
  hsaVNLabel_free(&label);
  return space;
}
