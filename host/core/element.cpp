/*
 * Keeps element descriptors (singly linked chains whose nodes may own nested component chains and
 * a shared JSON payload) and the per-model element store built from them. Descriptors are made in
 * small blocks, deep-copied and freed as whole chains, and their payloads are read and moved by
 * fixed JSON keys plus any registered range extenders and payload transformers. Public calls hand
 * callers private copies read by file position and write back copies. Stored records keep an
 * ascending position list and an id index. Each stored range is reused until the element's
 * revision or a global epoch changes.
 */
#include <hsa/core/internal/elements.h>

#include <algorithm>
#include <cmath>
#include <new>

#include <hsa/core/internal/state.h>

using namespace hsa::core;

namespace hsa::core {

namespace {
// Both registries are function-local statics built on first use, so a registration made from
// another static initialiser finds them already constructed.
std::vector<RangeExtender>& Extenders() {
  static std::vector<RangeExtender> v;
  return v;
}
std::vector<PayloadTransformer>& Transformers() {
  static std::vector<PayloadTransformer> v;
  return v;
}
}  // namespace

// Extenders run after the built-in range logic of ElementRange, and transformers after
// TransformPayload's built-in keys, each in the order registered.
void RegisterRangeExtender(RangeExtender fn) { Extenders().push_back(std::move(fn)); }
void RegisterPayloadTransformer(PayloadTransformer fn) { Transformers().push_back(std::move(fn)); }

namespace {
// A design holds a descriptor per element: from the small blocks, 96 bytes where malloc took 112.
KCElementDescr* AllocateDescr() { return static_cast<KCElementDescr*>(AllocateSmallBlock(sizeof(KCElementDescr))); }
// Descriptors are made by placement new in small blocks, so they must be destroyed explicitly and
// given back with the same size, never by delete.
void FreeDescr(KCElementDescr* d) noexcept {
  d->~KCElementDescr();
  FreeSmallBlock(d, sizeof(KCElementDescr));
}
}  // namespace

// The result starts with no next, no components and no payload; callers free it through FreeChain
// or hsaElmdscr_freeAll.
KCElementDescr* NewDescr(int type) {
  auto* d = new (AllocateDescr()) KCElementDescr;
  d->el.type = static_cast<uint16_t>(type);
  d->el.properties = HSA_PROP_GRAPHIC;
  return d;
}

// Copies one node with its whole component tree but not its siblings: next is cleared after the
// member-wise copy, which would otherwise share the source's pointers.
KCElementDescr* CopyOne(const KCElementDescr* s) {
  if (!s) return nullptr;
  auto* d = new (AllocateDescr()) KCElementDescr(*s);
  d->next = nullptr;
  d->components = CopyChain(s->components);
  // A new payload object is made, but its json pointer may still be shared with the source until
  // Data() separates them on the first write.
  if (s->el.payload) d->el.payload = new ElementPayload(*s->el.payload);
  return d;
}

// tail always points at the link to fill next, so the head needs no special case; an empty source
// gives nullptr.
KCElementDescr* CopyChain(const KCElementDescr* s) {
  KCElementDescr* head = nullptr;
  KCElementDescr** tail = &head;
  for (; s; s = s->next) {
    *tail = CopyOne(s);
    tail = &(*tail)->next;
  }
  return head;
}

void FreeChain(KCElementDescr* d) {
  while (d) {
    // next is saved first because FreeDescr destroys the node that holds it.
    KCElementDescr* next = d->next;
    FreeChain(d->components);
    delete d->el.payload;
    FreeDescr(d);
    d = next;
  }
}

// Gives a writable payload, creating an empty object when there is none.
ojson& Data(KCElementDescr* d) {
  // Made empty directly: the library's empty-object expression builds it through a list of none.
  if (!d->el.payload) d->el.payload = new ElementPayload{SharedJson(ojson(ojson::value_t::object))};
  std::shared_ptr<ojson>& data = d->el.payload->data;
  // When another holder shares the json (use count above one), it is cloned first, so writes
  // through the returned reference reach only this element.
  if (data.use_count() > 1) data = SharedJson(*data);
  return *data;
}

// Read-only access never creates or separates a payload; elements without one give nullptr.
const ojson* Data(const KCElement& el) { return el.payload ? el.payload->data.get() : nullptr; }

// Read in place: every wall's geometry reads its points many times over.
bool ReadPoint(const ojson& j, DPoint3d& p) {
  const auto* items = j.get_ptr<const ojson::array_t*>();
  // Two numbers are taken as a flat point, so [1, 2] reads as (1, 2, 0).
  if (!items || (items->size() != 3 && items->size() != 2)) return false;
  const ojson* v = items->data();
  double x = 0.0, y = 0.0, z = 0.0;
  if (!TryNumberValue(v[0], x) || !TryNumberValue(v[1], y) || (items->size() == 3 && !TryNumberValue(v[2], z)))
    return false;
  p = DPoint3d{x, y, z};
  return true;
}

ojson PointJson(const DPoint3d& p) { return ojson::array({p.x, p.y, p.z}); }

// On failure out keeps the points read before the bad item, so callers must check the result
// before using it.
bool ReadPoints(const ojson& j, std::vector<DPoint3d>& out) {
  out.clear();
  const auto* items = j.get_ptr<const ojson::array_t*>();
  if (!items) return false;
  out.reserve(items->size());
  for (const ojson& v : *items) {
    DPoint3d p;
    if (!ReadPoint(v, p)) return false;
    out.push_back(p);
  }
  return true;
}

namespace {
void ExtendPoints(const ojson& data, const char* key, DRange3d& r) {
  auto it = data.find(key);
  if (it == data.end()) return;
  std::vector<DPoint3d> pts;
  if (ReadPoints(*it, pts))
    for (const auto& p : pts) r.Extend(p);
}

// Row-major: item i lands in row i / 3, column i % 3, so item 5 is row 1, column 2; a non-number
// returns false with the earlier cells already written.
bool ReadMatrix(const ojson& j, RotMatrix& m) {
  if (!j.is_array() || j.size() != 9) return false;
  for (int i = 0; i < 9; ++i) {
    if (!j[i].is_number()) return false;
    m.form3d[i / 3][i % 3] = j[i].get<double>();
  }
  return true;
}

ojson MatrixJson(const RotMatrix& m) {
  ojson a = ojson::array();
  for (int i = 0; i < 9; ++i) a.push_back(m.form3d[i / 3][i % 3]);
  return a;
}
}  // namespace

// Gathers every point key the payload holds, then adds the component chain's ranges and the
// extenders' changes; a null descriptor or one without a payload or points gives the default
// DRange3d.
DRange3d ElementRange(const KCElementDescr* d) {
  DRange3d r;
  if (!d) return r;
  if (const ojson* data = Data(d->el)) {
    ExtendPoints(*data, "vertices", r);
    // A B-spline curve or surface lies in the hull of its poles.
    if (d->el.type == 27 || d->el.type == 24) ExtendPoints(*data, "poles", r);
    // Each hole is a separate point list; a hole that fails to read is skipped while the others
    // still count.
    auto holes = data->find("holes");
    if (holes != data->end() && holes->is_array())
      for (const auto& h : *holes) {
        std::vector<DPoint3d> pts;
        if (ReadPoints(h, pts))
          for (const auto& p : pts) r.Extend(p);
      }
    const int type = d->el.type;
    DPoint3d c;
    // contains is checked first because reading a missing key through a const json is not allowed.
    if ((type == 15 || type == 16) && data->contains("centre") && ReadPoint((*data)["centre"], c)) {
      // The full ellipse's box: conservative and cheap.
      const double a = std::fabs(data->value("axis1", 0.0)), b = std::fabs(data->value("axis2", 0.0));
      // The larger absolute axis bounds every direction: centre (0,0,0) with axes 3 and -5 gives m
      // = 5 and the box from (-5,-5,-5) to (5,5,5).
      const double m = std::max(a, b);
      r.Extend(DPoint3d{c.x - m, c.y - m, c.z - m});
      r.Extend(DPoint3d{c.x + m, c.y + m, c.z + m});
    } else if ((type == 17 || type == 35) && data->contains("origin") && ReadPoint((*data)["origin"], c)) {
      r.Extend(c);
    }
  }
  // Components add their whole range recursively, so a nested chain counts at every depth.
  for (const KCElementDescr* c = d->components; c; c = c->next) r.Extend(ElementRange(c));
  for (const auto& fn : Extenders()) fn(d, r);
  return r;
}

namespace {
// Bumped by DropStoredElementRanges to make every stored range stale at once without visiting the
// elements.
uint64_t g_rangeEpoch = 1;
}  // namespace

// The record is made on first use; the range is recomputed only when the element's revision or the
// global epoch differs from what was stored.
const DRange3d& StoredElementRange(ElementRefBase& e) {
  if (!e.range) e.range = std::make_unique<StoredRange>();
  StoredRange& kept = *e.range;
  if (kept.epoch != g_rangeEpoch || kept.revision != e.revision) {
    kept.range = ElementRange(e.descr);
    kept.revision = e.revision;
    kept.epoch = g_rangeEpoch;
  }
  return kept.range;
}

void DropStoredElementRanges() { ++g_rangeEpoch; }

namespace {
// Takes the length of the transformed x unit vector as the scale; the other axes are not measured.
double UniformScale(const Transform& t) {
  const DVec3d x = t.MultiplyVector(DVec3d{1, 0, 0});
  return x.Magnitude();
}

// A point moved: a point of three numbers takes the moved values in place (as numbers with a
// fraction, as PointJson writes them), without a new array; one of two numbers becomes three.
void MovePoint(ojson& v, const Transform& t) {
  DPoint3d p;
  if (!ReadPoint(v, p)) return;
  p = t.Multiply(p);
  auto& items = *v.get_ptr<ojson::array_t*>();
  // A two-number point is replaced by a fresh three-number array; anything that fails ReadPoint is
  // left unchanged.
  if (items.size() != 3) {
    v = PointJson(p);
    return;
  }
  const double xyz[3] = {p.x, p.y, p.z};
  // Float items are overwritten in place; integer items are replaced by double values, so every
  // coordinate ends up a number with a fraction.
  for (size_t k = 0; k < 3; ++k) {
    if (auto* d = items[k].get_ptr<ojson::number_float_t*>())
      *d = xyz[k];
    else
      items[k] = xyz[k];
  }
}

void TransformPointKey(ojson& data, const char* key, const Transform& t) {
  auto it = data.find(key);
  if (it != data.end()) MovePoint(*it, t);
}

void TransformPointsKey(ojson& data, const char* key, const Transform& t) {
  auto it = data.find(key);
  if (it == data.end() || !it->is_array()) return;
  for (auto& v : *it) MovePoint(v, t);
}

// Only the transform's 3 by 3 part is applied, left-multiplied onto the stored matrix; translation
// does not touch a matrix, and a key that fails ReadMatrix stays as it was.
void TransformMatrixKey(ojson& data, const char* key, const Transform& t) {
  auto it = data.find(key);
  RotMatrix m;
  if (it == data.end() || !ReadMatrix(*it, m)) return;
  RotMatrix tm;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) tm.form3d[i][j] = t.form3d[i][j];
  RotMatrix r;
  r.multiply(tm, m);
  *it = MatrixJson(r);
}
}  // namespace

// Points (vertices, holes, origin, centre) take the full transform, matrices only its linear part,
// and for types 15 and 16 the axis lengths are multiplied by UniformScale; registered transformers
// then see the already moved data.
void TransformPayload(ojson& data, int type, const Transform& t) {
  TransformPointsKey(data, "vertices", t);
  auto holes = data.find("holes");
  if (holes != data.end() && holes->is_array())
    for (auto& h : *holes)
      if (h.is_array())
        for (auto& v : h) MovePoint(v, t);
  TransformPointKey(data, "origin", t);
  TransformPointKey(data, "centre", t);
  TransformMatrixKey(data, "matrix", t);
  TransformMatrixKey(data, "rotation", t);
  if (type == 15 || type == 16) {
    const double s = UniformScale(t);
    for (const char* k : {"axis1", "axis2"}) {
      auto it = data.find(k);
      if (it != data.end() && it->is_number()) *it = it->get<double>() * s;
    }
  }
  for (const auto& fn : Transformers()) fn(data, t);
}

// Walks siblings and components alike; nodes without a payload are skipped rather than given an
// empty one.
void TransformDescr(KCElementDescr* d, const Transform& t) {
  for (; d; d = d->next) {
    if (d->el.payload) TransformPayload(Data(d), d->el.type, t);
    TransformDescr(d->components, t);
  }
}

void TransformElementJson(ojson& element, const Transform& t) {
  if (!element.is_object()) return;
  // The payload's keys lie beside the header's in an element's text form, and none has a header
  // key's name: the payload is moved where it lies.
  const auto type = element.find("type");
  // A missing or non-integer type counts as 0, so no type-specific step such as the axis scaling
  // runs.
  TransformPayload(element, type != element.end() && type->is_number_integer() ? type->get<int>() : 0, t);
  const auto components = element.find("components");
  if (components != element.end() && components->is_array())
    for (auto& c : *components) TransformElementJson(c, t);
}

// Copies the chain's first node, with its components, into the model at its end-of-file position
// and indexes it by id; returns the stored record, or nullptr on missing model or file or when no
// id fits.
ElementRefBase* StoreNew(Model* model, const KCElementDescr* chain) {
  if (!model || !chain || !model->file) return nullptr;
  DesignFile* f = model->file;
  auto ref = std::make_unique<ElementRefBase>();
  ref->model = model;
  ref->pos = model->Eof();
  uint64_t id = chain->el.id;
  // The caller's id is kept when it is non-zero and unused; otherwise ids are tried upward from
  // nextElementId: with nextElementId 10 and ids 10 and 11 taken, 12 is used and nextElementId
  // becomes 13.
  if (id == 0 || model->byId.Contains(id)) {
    id = f->nextElementId;
    while (model->byId.Contains(id)) ++id;
  }
  // A design must save with a next id that it reloads.
  if (id > kMaxElementId) return nullptr;
  if (id >= f->nextElementId) f->nextElementId = id + 1;
  ref->id = id;
  // The stored copy takes the new id and position and points back at its model and record, so
  // later reads can rebuild those links.
  ref->descr = CopyOne(chain);
  ref->descr->el.id = id;
  ref->descr->filePos = ref->pos;
  ref->descr->modelRef = model;
  ref->descr->elementRef = ref.get();
  ElementRefBase* raw = ref.get();
  model->byId.Set(id, raw);
  model->elements.push_back(std::move(ref));
  f->dirty = true;
  return raw;
}

}  // namespace hsa::core

// The record owns its descriptor chain, so a copy handed out by a read stays valid after the
// record goes, but a peeked pointer does not.
ElementRefBase::~ElementRefBase() { FreeChain(descr); }

// Asked for every element read. Positions ascend strictly and are most often one apart (a design
// written without gaps): the element as far from the first as its position is, when it has that
// position, is the only one; else it is found by halves.
ElementRefBase* Model::FindPos(uint32_t pos) const {
  if (elements.empty()) return nullptr;
  ElementRefBase* found = nullptr;
  // Example: first position 100 and pos 105 give guess 5; if elements[5] holds 105 the search is
  // skipped. The pos check first keeps the unsigned difference from wrapping into a huge guess.
  if (const size_t guess = static_cast<size_t>(pos) - elements.front()->pos;
      pos >= elements.front()->pos && guess < elements.size() && elements[guess]->pos == pos) {
    found = elements[guess].get();
  } else {
    auto it = std::lower_bound(elements.begin(), elements.end(), pos,
                               [](const std::unique_ptr<ElementRefBase>& e, uint32_t p) { return e->pos < p; });
    if (it == elements.end() || (*it)->pos != pos) return nullptr;
    found = it->get();
  }
  // A deleted record keeps its slot so that positions stay sorted, but reads as not found.
  return found->deleted ? nullptr : found;
}

static bool IdBelow(const std::pair<uint64_t, ElementRefBase*>& e, uint64_t id) { return e.first < id; }

// Stays a sorted vector while ids arrive in ascending order, as a design loaded in id order does;
// the first id that would need an insert in the middle moves every entry into the hash map for
// good.
void ElementIdIndex::Set(uint64_t id, ElementRefBase* ref) {
  if (!m_isHashed) {
    // Appending only when the id exceeds the last keeps the vector sorted without shifting
    // entries.
    if (m_sorted.empty() || id > m_sorted.back().first) {
      m_sorted.emplace_back(id, ref);
      return;
    }
    // An id already present is only rebound, which needs no change of form.
    auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), id, IdBelow);
    if (it != m_sorted.end() && it->first == id) {
      it->second = ref;
      return;
    }
    m_hashed.reserve(m_sorted.size() + 1);
    m_hashed.insert(m_sorted.begin(), m_sorted.end());
    m_sorted = {};
    m_isHashed = true;
  }
  m_hashed[id] = ref;
}

// Uses whichever form Set left; the sorted form is searched by halves.
ElementRefBase* ElementIdIndex::Find(uint64_t id) const {
  if (m_isHashed) {
    auto it = m_hashed.find(id);
    return it == m_hashed.end() ? nullptr : it->second;
  }
  auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), id, IdBelow);
  return it != m_sorted.end() && it->first == id ? it->second : nullptr;
}

// Linear scan; with duplicate ids the first level listed wins.
const Level* Model::FindLevel(uint32_t levelId) const {
  for (const auto& l : levels)
    if (l.id == levelId) return &l;
  return nullptr;
}

// ---- public operations ----

namespace {
// Only modelRef is reset here, on siblings and every nested component.
void SetRefs(KCElementDescr* d, PlxModelRef* model) {
  for (; d; d = d->next) {
    d->modelRef = model;
    SetRefs(d->components, model);
  }
}
}  // namespace

// Gives the caller a private deep copy that must be freed with hsaElmdscr_freeAll; the int
// argument is not used, and a deleted or unknown position fails.
StatusInt hsaElmdscr_read(KCElementDescr** out, uint32_t position, PlxModelRef* model, int, uint32_t* readPos) {
  if (!out) return HSA_ERROR;
  Model* m = AsModel(model);
  if (!m) return HSA_ERROR;
  ElementRefBase* ref = m->FindPos(position);
  if (!ref) return HSA_ERROR;
  // Only the top copy gets the record and position; SetRefs gives the model to the whole tree.
  KCElementDescr* d = CopyOne(ref->descr);
  SetRefs(d, model);
  d->elementRef = ref;
  d->filePos = ref->pos;
  *out = d;
  if (readPos) *readPos = ref->pos;
  return HSA_SUCCESS;
}

// Returns the stored descriptor itself, not a copy: it must not be changed or freed, and
// hsaElmdscr_rewriteByModelRef frees it.
const KCElementDescr* hsaElmdscr_peek(uint32_t position, PlxModelRef* model) {
  Model* m = AsModel(model);
  const ElementRefBase* ref = m ? m->FindPos(position) : nullptr;
  return ref ? ref->descr : nullptr;
}

// Reads a copy, then moves it into the parent's coordinates; an identity transform is skipped to
// save the walk.
StatusInt hsaVNElmdscr_readAndTransformToMaster(KCElementDescr** out, uint32_t position, PlxModelRef* model) {
  if (hsaElmdscr_read(out, position, model) != HSA_SUCCESS) return HSA_ERROR;
  Transform t;
  if (Corvane::hsaRefFile_getTransformToParent(&t, model) != HSA_SUCCESS) {
    // The copy is freed and *out set to null, so a failure never leaves an untransformed result
    // behind.
    hsaElmdscr_freeAll(out);
    return HSA_ERROR;
  }
  if (!t.IsIdentity(0)) TransformDescr(*out, t);
  return HSA_SUCCESS;
}

StatusInt VNElmdscr_readToMasterGirderlySafe(KCElementDescr** out, uint32_t position, PlxModelRef* model) {
  return hsaVNElmdscr_readAndTransformToMaster(out, position, model);
}

// Moves a caller-owned chain into parent coordinates; clearing the id makes StoreNew pick a fresh
// one when the chain is later added.
StatusInt hsaElmdscr_convertFromReference(KCElementDescr* descr, PlxModelRef* model, bool keepId, int) {
  if (!descr) return HSA_ERROR;
  Transform t;
  if (Corvane::hsaRefFile_getTransformToParent(&t, model) != HSA_SUCCESS) return HSA_ERROR;
  if (!t.IsIdentity(0)) TransformDescr(descr, t);
  if (!keepId) descr->el.id = 0;
  return HSA_SUCCESS;
}

// Frees the whole chain with its components and clears the caller's pointer, so a second call is
// harmless.
void hsaElmdscr_freeAll(KCElementDescr** descr) {
  if (!descr) return;
  FreeChain(*descr);
  *descr = nullptr;
}

StatusInt hsaElmdscr_duplicate(KCElementDescr** out, const KCElementDescr* source) {
  if (!out || !source) return HSA_ERROR;
  *out = CopyChain(source);
  return HSA_SUCCESS;
}

StatusInt hsaElmdscr_transform(KCElementDescr* descr, const Transform* transform) {
  if (!descr || !transform) return HSA_ERROR;
  TransformDescr(descr, *transform);
  return HSA_SUCCESS;
}

// Only types 2 and 35 are accepted; a missing payload gives a default-constructed Transform.
StatusInt hsaElmdscr_extractCellTMatrix(Transform* transform, const KCElementDescr* descr) {
  if (!transform || !descr || (descr->el.type != 2 && descr->el.type != 35)) return HSA_ERROR;
  const ojson* data = Data(descr->el);
  Transform t;
  if (data) {
    DPoint3d o;
    // The origin becomes the translation column.
    if (data->contains("origin") && ReadPoint((*data)["origin"], o)) {
      t.form3d[0][3] = o.x;
      t.form3d[1][3] = o.y;
      t.form3d[2][3] = o.z;
    }
    double scale = 1;
    auto s = data->find("scale");
    if (s != data->end() && s->is_number()) scale = s->get<double>();
    auto m = data->find("matrix");
    // Every matrix cell is multiplied by scale, and non-number cells keep their default; with no
    // matrix and scale 2 the linear part is 2 on the diagonal.
    if (m != data->end() && m->is_array() && m->size() == 9) {
      for (int i = 0; i < 9; ++i)
        if ((*m)[i].is_number()) t.form3d[i / 3][i % 3] = (*m)[i].get<double>() * scale;
    } else {
      // A scaled instance without a rotation is the scaled identity.
      for (int i = 0; i < 3; ++i) t.form3d[i][i] = scale;
    }
  }
  *transform = t;
  return HSA_SUCCESS;
}

// Two points open make type 3, more open make type 4, and a closed shape (three or more points)
// makes type 6.
StatusInt hsaElmdscr_createFromVertices(KCElementDescr** out, const DPoint3d* points, int n, bool closed,
                                        const KCElementDescr* templ) {
  if (!out || !points || n < 2) return HSA_ERROR;
  const int type = closed ? 6 : (n == 2 ? 3 : 4);
  if (closed && n < 3) return HSA_ERROR;
  KCElementDescr* d = NewDescr(type);
  // The template's header is copied but its id and payload are dropped, so the new element neither
  // shares nor later frees the template's data.
  if (templ) {
    KCElement h = templ->el;
    h.type = static_cast<uint16_t>(type);
    h.id = 0;
    h.payload = nullptr;
    d->el = h;
    d->modelRef = templ->modelRef;
  }
  ojson verts = ojson::array();
  for (int i = 0; i < n; ++i) verts.push_back(PointJson(points[i]));
  Data(d)["vertices"] = std::move(verts);
  *out = d;
  return HSA_SUCCESS;
}

// Depth first: each element is visited before its components, and those before the next sibling;
// only HSA_ERROR stops the walk and is returned, and other callback values carry on.
static StatusInt Visit(KCElementDescr* d, HsaElmdscrOperationFunc fn, void* data) {
  for (; d; d = d->next) {
    const int r = fn(&d->el, data);
    if (r == HSA_ERROR) return r;
    if (d->components) {
      const int rc = Visit(d->components, fn, data);
      if (rc == HSA_ERROR) return rc;
    }
  }
  return HSA_SUCCESS;
}

StatusInt hsaElmdscr_operation(KCElementDescr* descr, HsaElmdscrOperationFunc callback, void* data, int) {
  if (!descr || !callback) return HSA_ERROR;
  return Visit(descr, callback, data);
}

// Replaces the stored descriptor at position with a copy of newDescr, keeping the record's id and
// position; the second descriptor argument is not used.
StatusInt hsaElmdscr_rewriteByModelRef(KCElementDescr* newDescr, KCElementDescr*, PlxModelRef* model,
                                       uint32_t position) {
  Model* m = AsModel(model);
  if (!newDescr || !m || m->readOnly || hsaModelRef_isReference(model) || (m->file && m->file->readOnly))
    return HSA_ERROR;
  ElementRefBase* ref = m->FindPos(position);
  if (!ref) return HSA_ERROR;
  KCElementDescr* copy = CopyOne(newDescr);
  copy->el.id = ref->id;
  copy->filePos = ref->pos;
  copy->modelRef = m;
  copy->elementRef = ref;
  // The old chain is freed here, so any pointer got from hsaElmdscr_peek for this element must not
  // be used after the call.
  FreeChain(ref->descr);
  ref->descr = copy;
  ref->Changed();
  m->file->dirty = true;
  // One per element an export writes back: the record is made once per thread, its numbers set each time.
  thread_local hsa::JournalRecord rewrite =
      hsa::JournalRecord("design").Text("action", "rewrite").Num("elementId", 0).Num("pos", 0);
  // Fields 1 and 2 are elementId and pos, in the order the record was built above; field 0 keeps
  // the action text.
  rewrite.entry.fields[1].number = static_cast<long long>(ref->id);
  rewrite.entry.fields[2].number = ref->pos;
  hsa::TheJournal().Add(rewrite);
  return HSA_SUCCESS;
}

// Adds a copy of the first node with its components; the caller keeps and still owns descr, and
// receives the new id and position when it asks.
StatusInt hsaElmdscr_add(KCElementDescr* descr, PlxModelRef* model, uint64_t* id, uint32_t* position) {
  Model* m = AsModel(model);
  if (!descr || !m || m->readOnly || hsaModelRef_isReference(model) || (m->file && m->file->readOnly)) return HSA_ERROR;
  ElementRefBase* ref = StoreNew(m, descr);
  if (!ref) return HSA_ERROR;
  if (id) *id = ref->id;
  if (position) *position = ref->pos;
  hsa::TheJournal().Add(hsa::JournalRecord("design")
                            .Text("action", "write")
                            .Num("elementId", static_cast<long long>(ref->id))
                            .Num("pos", ref->pos));
  return HSA_SUCCESS;
}

// A flag counts only as a string item of a "flags" array; other items are ignored.
static bool HasFlag(const KCElement& el, const char* flag) {
  const ojson* data = Data(el);
  if (!data) return false;
  auto it = data->find("flags");
  if (it == data->end() || !it->is_array()) return false;
  for (const auto& f : *it)
    if (f.is_string() && f.get<std::string>() == flag) return true;
  return false;
}

bool hsaElmdscr_isGroupedHole(const KCElementDescr* descr) { return descr && HasFlag(descr->el, "groupedHole"); }
bool hsaElement_isEmbeddedBRepAttached(const KCElement* el) { return el && HasFlag(*el, "embeddedBrep"); }
bool hsaSolid_isModelerElement(const KCElementDescr* descr) { return descr && HasFlag(descr->el, "modelerSolid"); }

int hsaElement_getType(const KCElement* el) { return el ? el->type : 0; }
bool hsaElement_isGraphic(const KCElement* el) { return el && (el->properties & HSA_PROP_GRAPHIC); }
// Only the low four bits of elementClass hold the class.
int hsaElement_getClass(const KCElement* el) { return el ? (el->elementClass & 0x0f) : 0; }

StatusInt hsaElement_getProperties(uint32_t* level, uint32_t* graphicGroup, int* elementClass, bool* locked,
                                   bool* newFlag, bool* modified, bool* viewIndependent, bool* solidHole,
                                   const KCElement* el) {
  if (!el) return HSA_ERROR;
  if (level) *level = el->level;
  if (graphicGroup) *graphicGroup = el->graphicGroup;
  if (elementClass) *elementClass = el->elementClass & 0x0f;
  if (locked) *locked = false;
  if (newFlag) *newFlag = false;
  if (modified) *modified = false;
  if (viewIndependent) *viewIndependent = false;
  if (solidHole) *solidHole = false;
  return HSA_SUCCESS;
}

// A by-level colour or weight is reported as -1 instead of the stored value.
StatusInt hsaElement_getSymbology(int* colour, int* weight, int* style, const KCElement* el) {
  if (!el) return HSA_ERROR;
  if (colour) *colour = (el->symbologyFlags & HSA_SYMB_COLOUR_BYLEVEL) ? -1 : el->colour;
  if (weight) *weight = (el->symbologyFlags & HSA_SYMB_WEIGHT_BYLEVEL) ? -1 : el->weight;
  if (style) *style = el->style;
  return HSA_SUCCESS;
}

// *n is the caller's capacity on entry and the count written on return.
StatusInt hsaLinear_extract(DPoint3d* points, int* n, const KCElement* el, PlxModelRef*) {
  if (!points || !n || !el || *n < 1) return HSA_ERROR;
  switch (el->type) {
    case 3:
    case 4:
    case 6:
    case 11:
    case 13:
    case 21:
    case 22:
    case 36:
      break;
    default:
      return HSA_ERROR;
  }
  const ojson* data = Data(*el);
  std::vector<DPoint3d> pts;
  if (!data || !data->contains("vertices") || !ReadPoints((*data)["vertices"], pts)) {
    *n = 0;
    return HSA_ERROR;
  }
  const int cap = *n;
  const int count = static_cast<int>(std::min<size_t>(pts.size(), static_cast<size_t>(cap)));
  std::copy(pts.begin(), pts.begin() + count, points);
  *n = count;
  // Too many points still fills the buffer: 5 points with capacity 3 copy the first 3, set *n to 3
  // and return HSA_ERROR.
  return pts.size() > static_cast<size_t>(cap) ? HSA_ERROR : HSA_SUCCESS;
}

// Any output pointer may be null; a present but malformed rotation fails the whole call.
StatusInt hsaArc_extract(DPoint3d* startEnd, double* start, double* sweep, double* axis1, double* axis2,
                         RotMatrix* rotation, DPoint3d* centre, DPoint3d* startPoint, DPoint3d* endPoint,
                         const KCElement* el) {
  if (!el || (el->type != 15 && el->type != 16)) return HSA_ERROR;
  const ojson* data = Data(*el);
  if (!data) return HSA_ERROR;
  DPoint3d c;
  RotMatrix m;
  if (!data->contains("centre") || !ReadPoint((*data)["centre"], c)) return HSA_ERROR;
  if (data->contains("rotation") && !ReadMatrix((*data)["rotation"], m)) return HSA_ERROR;
  const double a = data->value("axis1", 0.0), b = data->value("axis2", 0.0);
  const double s = data->value("start", 0.0);
  // A missing sweep means the full turn for type 15 and none for type 16.
  const double sw = data->value("sweep", el->type == 15 ? 2 * M_PI : 0.0);
  // Maps an angle to the ellipse in its local plane, rotates it by the stored matrix, then offsets
  // by the centre.
  auto at = [&](double angle) {
    DPoint3d p{a * std::cos(angle), b * std::sin(angle), 0};
    m.multiply(p);
    return DPoint3d{p.x + c.x, p.y + c.y, p.z + c.z};
  };
  const DPoint3d p0 = at(s), p1 = at(s + sw);
  if (startEnd) {
    startEnd[0] = p0;
    startEnd[1] = p1;
  }
  if (start) *start = s;
  if (sweep) *sweep = sw;
  if (axis1) *axis1 = a;
  if (axis2) *axis2 = b;
  if (rotation) *rotation = m;
  if (centre) *centre = c;
  if (startPoint) *startPoint = p0;
  if (endPoint) *endPoint = p1;
  return HSA_SUCCESS;
}

// Makes a type 16 element; the middle point only sets the turning sense through the normal.
StatusInt hsaArc_createByPoints(KCElementDescr** out, const DPoint3d* p0, const DPoint3d* p1, const DPoint3d* p2,
                                const KCElementDescr* templ) {
  if (!out || !p0 || !p1 || !p2) return HSA_ERROR;
  // Circle through three points in their plane.
  const DVec3d u{p1->x - p0->x, p1->y - p0->y, p1->z - p0->z};
  const DVec3d v{p2->x - p0->x, p2->y - p0->y, p2->z - p0->z};
  const DVec3d w{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double ww = w.x * w.x + w.y * w.y + w.z * w.z;
  const double uu = u.x * u.x + u.y * u.y + u.z * u.z, vv = v.x * v.x + v.y * v.y + v.z * v.z;
  // Fails for a repeated point or near-collinear points, judged relative to the side lengths so
  // that the test does not depend on scale.
  if (ww <= 1e-24 * uu * vv || uu == 0 || vv == 0) return HSA_ERROR;
  // centre = p0 + (uu (v x w) + vv (w x u)) / (2 ww)
  const DVec3d vxw{v.y * w.z - v.z * w.y, v.z * w.x - v.x * w.z, v.x * w.y - v.y * w.x};
  const DVec3d wxu{w.y * u.z - w.z * u.y, w.z * u.x - w.x * u.z, w.x * u.y - w.y * u.x};
  const DPoint3d c{p0->x + (uu * vxw.x + vv * wxu.x) / (2 * ww), p0->y + (uu * vxw.y + vv * wxu.y) / (2 * ww),
                   p0->z + (uu * vxw.z + vv * wxu.z) / (2 * ww)};
  // Example: (1,0,0), (0,1,0), (-1,0,0) give w = (0,0,2), centre (0,0,0), radius 1, x = (1,0,0), y
  // = (0,1,0) and a sweep of pi.
  const double r = c.Distance(*p0);
  // Local frame: x towards the start point, z along the normal (counter-clockwise from start through
  // middle to end).
  DVec3d x{p0->x - c.x, p0->y - c.y, p0->z - c.z};
  x.Normalize();
  DVec3d z = w;
  z.Normalize();
  const DVec3d y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
  auto angleOf = [&](const DPoint3d& p) {
    const DVec3d d{p.x - c.x, p.y - c.y, p.z - c.z};
    double a = std::atan2(d.x * y.x + d.y * y.y + d.z * y.z, d.x * x.x + d.y * x.y + d.z * x.z);
    if (a < 0) a += 2 * M_PI;
    return a;
  };
  // atan2 is folded into [0, 2 pi), so the sweep runs from the start point to the end point always
  // counter-clockwise about z.
  const double sweep = angleOf(*p2);
  KCElementDescr* d = NewDescr(16);
  if (templ) {
    d->el = templ->el;
    d->el.type = 16;
    d->el.id = 0;
    d->el.payload = nullptr;
    d->modelRef = templ->modelRef;
  }
  ojson& data = Data(d);
  data["centre"] = PointJson(c);
  data["axis1"] = r;
  data["axis2"] = r;
  // Written row by row, so the columns of the stored matrix are the frame axes x, y and z.
  data["rotation"] = ojson::array({x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z});
  data["start"] = 0.0;
  data["sweep"] = sweep;
  *out = d;
  return HSA_SUCCESS;
}

// Only adds a journal record and always succeeds.
StatusInt hsaDependency_processAffected() {
  hsa::TheJournal().Add(hsa::JournalRecord("dependency").Text("action", "processAffected"));
  return HSA_SUCCESS;
}

// A null record gives 0 for both position and id.
uint32_t elementRef_getFilePos(ElementRefBase* ref) { return ref ? ref->pos : 0; }
uint64_t elementRef_getElementId(ElementRefBase* ref) { return ref ? ref->id : 0; }
