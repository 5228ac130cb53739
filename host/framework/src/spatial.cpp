// Spatial structure from the active design's `spatial` section.
#include <hsa/framework/internal/objects.h>

using namespace hsa::fw;

// A node of the spatial tree, made by Make from one object of the spatial section. j is a copy of
// that object, so every accessor reads the section as it stood when the tree was built. ids holds
// what IdsFromJson parsed from its ids member. children heads the linked list one level down, and
// is null when nothing lies below.
struct vnloadableentity {
  int kind = 0;  // 0 project, 1 site, 2 building, 3 floor
  ojson j;
  vnidlist ids;
  vnloadableentitylist* children = nullptr;  // site list, building list, floor list, sub-floor list
};

// A singly linked list node; its entity and the node itself are owned by the Tree, never by the
// list. Count walks from this node to the end, so a middle node counts only the rest: a building
// list of three nodes counted from its second node answers 2.
struct vnloadableentitylist : ListBase {
  vnloadableentity* entity = nullptr;
  vnloadableentitylist* next = nullptr;
  int Count() const override {
    int n = 0;
    for (const vnloadableentitylist* l = this; l; l = l->next) ++n;
    return n;
  }
};

namespace {
// Everything Root hands out lives here. design and source record which design object and which
// copy of its spatial section the tree was built from, so a later call can tell whether a rebuild
// is due. entities and nodes own every object through unique_ptr. Raw pointers stay valid while
// the vectors grow, since only the unique_ptrs move, and all of them are freed together when the
// Tree is replaced.
struct Tree {
  const hsa::core::DesignFile* design = nullptr;
  ojson source;
  std::vector<std::unique_ptr<vnloadableentity>> entities;
  std::vector<std::unique_ptr<vnloadableentitylist>> nodes;
  vnloadableentitylist* root = nullptr;
};

// A function-local static made on first use, shared by every accessor in this file.
Tree& T() {
  static Tree t;
  return t;
}

// Registers, during static initialisation, a hook that swaps in an empty Tree, freeing every
// entity and list node. Handles taken before a session reset must not be used after it. The bool
// exists only so the call runs.
const bool kResetRegistered = (hsa::core::RegisterResetHook([] { T() = Tree(); }), true);

// Makes an entity owned by t and returns a raw pointer into it. Ids are parsed only when the
// object has an ids member; without one the list stays empty, and Ids then answers null.
vnloadableentity* Make(Tree& t, int kind, const ojson& j) {
  auto e = std::make_unique<vnloadableentity>();
  e->kind = kind;
  e->j = j;
  if (j.contains("ids")) IdsFromJson(j["ids"], e->ids);
  t.entities.push_back(std::move(e));
  return t.entities.back().get();
}

// Wraps an entity in a new node owned by t, with next left null for the caller to link.
vnloadableentitylist* Node(Tree& t, vnloadableentity* e) {
  auto n = std::make_unique<vnloadableentitylist>();
  n->entity = e;
  t.nodes.push_back(std::move(n));
  return t.nodes.back().get();
}

// Builds one array's floor list in array order. It appends through tail, a pointer to the last
// next field, so no second pass is needed. Each floor's subFloors recurse through this same
// function, so sub-floors are kind 3 at every depth and the floor accessors work on them. A value
// that is not an array, or an empty array, gives null.
vnloadableentitylist* Floors(Tree& t, const ojson& arr) {
  vnloadableentitylist* head = nullptr;
  vnloadableentitylist** tail = &head;
  if (!arr.is_array()) return nullptr;
  for (const auto& f : arr) {
    vnloadableentity* e = Make(t, 3, f);
    if (f.contains("subFloors")) e->children = Floors(t, f["subFloors"]);
    *tail = Node(t, e);
    tail = &(*tail)->next;
  }
  return head;
}

// Rebuilt when the active design or its section changes; handles stay valid until then.
vnloadableentitylist* Root() {
  Tree& t = T();
  const auto* f = hsa::core::H().active.get();
  const ojson* spatial = nullptr;
  if (f) {
    auto it = f->otherSections.find("spatial");
    if (it != f->otherSections.end()) spatial = &*it;
  }
  // No design, no spatial section or no project member answers null, and the cached tree is left
  // in place.
  if (!spatial || !spatial->contains("project")) return nullptr;
  // Reuse needs the same design object and an equal section. The test is a deep JSON comparison on
  // every call, so any edit to the section, even a renamed building, rebuilds the whole tree.
  if (t.root && t.design == f && t.source == *spatial) return t.root;
  // The new tree is built apart and moved in only at the end, so the old one stays whole until
  // then.
  Tree fresh;
  fresh.design = f;
  fresh.source = *spatial;
  const ojson& pj = (*spatial)["project"];
  vnloadableentity* project = Make(fresh, 0, pj);
  // A site that is not an object is skipped, and the project then has no children. When present,
  // the site is the single node of the project's site list.
  if (pj.contains("site") && pj["site"].is_object()) {
    const ojson& sj = pj["site"];
    vnloadableentity* site = Make(fresh, 1, sj);
    project->children = Node(fresh, site);
    // Buildings are appended to the site's list in array order; a missing or non-array buildings
    // member leaves the list null.
    vnloadableentitylist** tail = &site->children;
    if (sj.contains("buildings") && sj["buildings"].is_array())
      for (const auto& bj : sj["buildings"]) {
        vnloadableentity* b = Make(fresh, 2, bj);
        if (bj.contains("floors")) b->children = Floors(fresh, bj["floors"]);
        *tail = Node(fresh, b);
        tail = &(*tail)->next;
      }
  }
  fresh.root = Node(fresh, project);
  // The move destroys the previous tree, so every handle from an earlier call now dangles.
  t = std::move(fresh);
  return t.root;
}

// A null-safe kind test used by every public accessor. A handle of the wrong kind gets null or 0
// instead of having another kind's members read.
bool Is(const vnloadableentity* e, int kind) { return e && e->kind == kind; }

// Returns a new list that the caller owns and frees; the tests pass it to a helper that does so. A
// string member gives one item. An array gives its strings in order and skips the rest: ["Ground",
// 3, "Floor"] gives two items. Any other kind gives an empty list, while a missing key gives null.
vnwstringlist* Names(const vnloadableentity* e, const char* key) {
  if (!e || !e->j.contains(key)) return nullptr;
  auto l = std::make_unique<vnwstringlist>();
  const ojson& n = e->j[key];
  if (n.is_string()) {
    l->items.push_back(hsa::core::Wide(n.get<std::string>()));
  } else if (n.is_array()) {
    for (const auto& s : n)
      if (s.is_string()) l->items.push_back(hsa::core::Wide(s.get<std::string>()));
  }
  return l.release();
}

// scale is set to 1.0 before any check, so a failed call also leaves it at 1.0, and out is cleared
// once both pointers are known. The element is found in the active model by the entity's unsigned
// elementId. A missing, signed, fractional or deleted one fails. On success the descriptor comes
// from hsaElmdscr_read at the element's position.
StatusInt ElmDscr(const vnloadableentity* e, KCElementDescr** out, double* scale) {
  if (scale) *scale = 1.0;
  if (!e || !out) return HSA_ERROR;
  *out = nullptr;
  if (!e->j.contains("elementId") || !e->j["elementId"].is_number_unsigned()) return HSA_ERROR;
  hsa::core::Model* m = hsa::core::AsModel(hsaModelRef_getActive());
  ElementRefBase* ref = m ? m->FindId(e->j["elementId"].get<uint64_t>()) : nullptr;
  if (!ref || ref->deleted) return HSA_ERROR;
  return hsaElmdscr_read(out, ref->pos, m);
}

// Answers a pointer into the entity, not a copy: the caller must not free it, and it lives only as
// long as the tree. An empty list answers null.
vnidlist* Ids(vnloadableentity* e) { return e && !e->ids.ids.empty() ? &e->ids : nullptr; }

// A missing or non-numeric member answers 0.0, the same as a stored 0, so callers cannot tell the
// two apart.
double Number(const vnloadableentity* e, const char* key) {
  return e && e->j.contains(key) && e->j[key].is_number() ? e->j[key].get<double>() : 0.0;
}
}  // namespace

// The argument is ignored: there is one tree, for the active design. This call is what rebuilds
// the tree after the design or its section changes.
vnloadableentitylist* hsaVNApplication_getProject(vnapplication*) { return Root(); }

vnloadableentity* hsaVNLoadableProjectList_getLoadableProject(vnloadableentitylist* l) {
  return l && Is(l->entity, 0) ? l->entity : nullptr;
}
vnloadableentitylist* hsaVNLoadableProject_getSite(vnloadableentity* p) { return Is(p, 0) ? p->children : nullptr; }
vnwstringlist* hsaVNLoadableProject_getName(vnloadableentity* p) { return Is(p, 0) ? Names(p, "name") : nullptr; }
StatusInt hsaVNLoadableProject_getElmDscr(vnloadableentity* p, KCElementDescr** out, double* scale) {
  return ElmDscr(Is(p, 0) ? p : nullptr, out, scale);
}
vnidlist* hsaVNLoadableProject_getIdList(vnloadableentity* p) { return Is(p, 0) ? Ids(p) : nullptr; }

vnloadableentity* hsaVNLoadableSiteList_getLoadableSite(vnloadableentitylist* l) {
  return l && Is(l->entity, 1) ? l->entity : nullptr;
}
vnloadableentitylist* hsaVNLoadableSite_getBuildingList(vnloadableentity* s) {
  return Is(s, 1) ? s->children : nullptr;
}
vnwstringlist* hsaVNLoadableSite_getName(vnloadableentity* s) { return Is(s, 1) ? Names(s, "name") : nullptr; }
StatusInt hsaVNLoadableSite_getElmDscr(vnloadableentity* s, KCElementDescr** out, double* scale) {
  return ElmDscr(Is(s, 1) ? s : nullptr, out, scale);
}
vnidlist* hsaVNLoadableSite_getIdList(vnloadableentity* s) { return Is(s, 1) ? Ids(s) : nullptr; }

// next is not kind-checked, so this and the floor variant walk any list node alike.
vnloadableentitylist* hsaVNLoadableBuildingList_getNext(vnloadableentitylist* n) { return n ? n->next : nullptr; }
vnloadableentity* hsaVNLoadableBuildingList_getLoadableBuilding(vnloadableentitylist* n) {
  return n && Is(n->entity, 2) ? n->entity : nullptr;
}
vnloadableentitylist* hsaVNLoadableBuilding_getFloorList(vnloadableentity* b) {
  return Is(b, 2) ? b->children : nullptr;
}
vnwstringlist* hsaVNLoadableBuilding_getName(vnloadableentity* b) { return Is(b, 2) ? Names(b, "name") : nullptr; }
StatusInt hsaVNLoadableBuilding_getElmDscr(vnloadableentity* b, KCElementDescr** out, double* scale) {
  return ElmDscr(Is(b, 2) ? b : nullptr, out, scale);
}
vnidlist* hsaVNLoadableBuilding_getIdList(vnloadableentity* b) { return Is(b, 2) ? Ids(b) : nullptr; }
double hsaVNLoadableBuilding_getBaseElevation(vnloadableentity* b) { return Is(b, 2) ? Number(b, "baseElevation") : 0; }

vnloadableentity* hsaVNLoadableFloorList_getLoadableFloor(vnloadableentitylist* n) {
  return n && Is(n->entity, 3) ? n->entity : nullptr;
}
vnloadableentitylist* hsaVNLoadableFloorList_getNext(vnloadableentitylist* n) { return n ? n->next : nullptr; }
// Only an integer floorType counts. A missing one, one stored as text, or a fraction answers 0,
// just as a handle of another kind does.
int hsaVNLoadableFloor_getFloorType(vnloadableentity* f) {
  return Is(f, 3) && f->j.contains("floorType") && f->j["floorType"].is_number_integer() ? f->j["floorType"].get<int>()
                                                                                         : 0;
}
vnloadableentitylist* hsaVNLoadableFloor_getSubFloorList(vnloadableentity* f) {
  return Is(f, 3) ? f->children : nullptr;
}
vnwstringlist* hsaVNLoadableFloor_getName(vnloadableentity* f) { return Is(f, 3) ? Names(f, "name") : nullptr; }
vnwstringlist* hsaVNLoadableFloor_getDescription(vnloadableentity* f) {
  return Is(f, 3) ? Names(f, "description") : nullptr;
}
StatusInt hsaVNLoadableFloor_getElmDscr(vnloadableentity* f, KCElementDescr** out, double* scale) {
  return ElmDscr(Is(f, 3) ? f : nullptr, out, scale);
}
vnidlist* hsaVNLoadableFloor_getIdList(vnloadableentity* f) { return Is(f, 3) ? Ids(f) : nullptr; }
double hsaVNLoadableFloor_getElevation(vnloadableentity* f) { return Is(f, 3) ? Number(f, "elevation") : 0; }
double hsaVNLoadableFloor_getBaseElevation(vnloadableentity* f) { return Is(f, 3) ? Number(f, "baseElevation") : 0; }

namespace {
// Matches a plain string name, or the first string of an array name, which is the form NewEntry
// writes. Non-objects never match, and the comparison is byte-exact, so case matters.
bool Named(const ojson& entry, const std::string& name) {
  if (!entry.is_object() || !entry.contains("name")) return false;
  const ojson& n = entry["name"];
  if (n.is_string()) return n.get<std::string>() == name;
  return n.is_array() && !n.empty() && n[0].is_string() && n[0].get<std::string>() == name;
}

// An entry of the section with its name and a fresh id.
ojson NewEntry(hsa::core::DesignFile& design, const std::string& name) {
  // Each call spends one id by post-incrementing nextElementId: with the counter at 40 the entry
  // gets 40 and the counter becomes 41.
  return ojson{{"name", ojson::array({name})}, {"ids", ojson::array({ojson{{"value", design.nextElementId++}}})}};
}
}  // namespace

namespace {
// The site of the design's spatial section, with the project, made when missing.
ojson& SiteOf(hsa::core::DesignFile& design) {
  // operator[] creates the section when it is missing. A spatial value, project or site of the
  // wrong kind is replaced by a fresh object, and each fresh entry takes the next element id. On
  // an empty design the first call therefore spends two ids, project first and then site.
  ojson& spatial = design.otherSections["spatial"];
  if (!spatial.is_object()) spatial = ojson::object();
  if (!spatial.contains("project") || !spatial["project"].is_object()) spatial["project"] = NewEntry(design, "Project");
  ojson& project = spatial["project"];
  if (!project.contains("site") || !project["site"].is_object()) project["site"] = NewEntry(design, "Site");
  return project["site"];
}

// The site's building of that name, made (without floors) when missing.
ojson& BuildingOf(hsa::core::DesignFile& design, const std::string& name) {
  ojson& site = SiteOf(design);
  if (!site.contains("buildings") || !site["buildings"].is_array()) site["buildings"] = ojson::array();
  // The first building with a matching name is returned as it is, floors or not; only a missing
  // one is appended. The returned reference points into the site's array and is good until that
  // array changes.
  for (ojson& b : site["buildings"])
    if (Named(b, name)) return b;
  ojson made = NewEntry(design, name);
  made["baseElevation"] = 0;
  made["floors"] = ojson::array();
  site["buildings"].push_back(std::move(made));
  return site["buildings"].back();
}

// Shared body of addFloor and addNewFloor. These inputs fail before anything is created: no
// design, a read-only design, a null or empty name, or a NaN or infinite elevation. With anew
// false, an existing floor of that name ends the call with success and keeps its elevation and id.
// With anew true, a floor is always appended, duplicates included.
StatusInt AddFloor(const wchar_t* building, const wchar_t* floor, double elevation, bool anew, uint64_t* floorId) {
  hsa::core::DesignFile* design = hsa::core::H().active.get();
  if (!design || design->readOnly || !building || !*building || !floor || !*floor || !std::isfinite(elevation))
    return HSA_ERROR;
  const std::string buildingName = hsa::core::Utf8(building), floorName = hsa::core::Utf8(floor);
  ojson* target = &BuildingOf(*design, buildingName);
  if (!target->contains("floors") || !(*target)["floors"].is_array()) (*target)["floors"] = ojson::array();
  if (!anew)
    for (const ojson& f : (*target)["floors"])
      if (Named(f, floorName)) return HSA_SUCCESS;
  // floorId receives the counter just before NewEntry spends it, which is the id the new floor
  // gets.
  if (floorId) *floorId = design->nextElementId;
  ojson made = NewEntry(*design, floorName);
  // A new floor has type 1, its elevation repeated as baseElevation, and an empty sub-floor list.
  made["floorType"] = 1;
  made["elevation"] = elevation;
  made["baseElevation"] = elevation;
  made["subFloors"] = ojson::array();
  (*target)["floors"].push_back(std::move(made));
  // The design is marked dirty only here; the early success for an existing floor leaves the flag
  // alone.
  design->dirty = true;
  return HSA_SUCCESS;
}
}  // namespace

// With a name, finds or adds that building; with null or an empty name, only makes sure the
// project and site exist. The section is copied before and compared after, so the design turns
// dirty only when something was added. A second call for the same building changes nothing.
StatusInt hsaVNSpatial_addBuilding(const wchar_t* building) {
  hsa::core::DesignFile* design = hsa::core::H().active.get();
  if (!design || design->readOnly) return HSA_ERROR;
  // count avoids creating the key before the snapshot. A missing section snapshots as JSON null,
  // so creating it always counts as a change.
  const ojson before = design->otherSections.count("spatial") ? design->otherSections["spatial"] : ojson();
  if (building && *building)
    BuildingOf(*design, hsa::core::Utf8(building));
  else
    SiteOf(*design);
  if (design->otherSections["spatial"] != before) design->dirty = true;
  return HSA_SUCCESS;
}

StatusInt hsaVNSpatial_addFloor(const wchar_t* building, const wchar_t* floor, double elevation) {
  return AddFloor(building, floor, elevation, false, nullptr);
}

StatusInt hsaVNSpatial_addNewFloor(const wchar_t* building, const wchar_t* floor, double elevation, uint64_t* floorId) {
  return AddFloor(building, floor, elevation, true, floorId);
}
