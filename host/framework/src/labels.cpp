// Labels, element kinds, parts and families.
#include <hsa/core/list.h>

#include <algorithm>
#include <utility>

#include <hsa/framework/internal/objects.h>

using namespace hsa::fw;
using hsa::core::Data;
using hsa::core::Utf8;
using hsa::core::Wide;

namespace {
// A name member ("family" or "part") of a label record: taken only when it is a text.
void NameMember(const ojson& value, std::wstring& name) {
  // A non-text value leaves name as it was.
  if (value.is_string()) name = Wide(value.get_ref<const std::string&>());
}

bool LabelFromJson(const ojson& j, vnlabel& l) {
  if (!j.is_object()) return false;
  // The members in one pass (names are unique): a label is read several times per element.
  l = vnlabel();
  // Names are shared texts (EKeys): compared by address.
  const ElementKeys& k = EKeys();
  for (const auto& [key, value] : *j.get_ptr<const ojson::object_t*>()) {
    if (&key == &k.kind) {
      if (value.is_string()) l.kind = value.get_ref<const std::string&>();
    } else if (&key == &k.family || &key == &k.part) {
      NameMember(value, &key == &k.family ? l.family : l.part);
    } else if (&key == &k.type || &key == &k.externalType) {
      // An integer type or externalType is read. Any other type leaves the default.
      if (value.is_number_integer()) (&key == &k.type ? l.type : l.externalType) = value.get<int>();
    }
  }
  return true;
}

// Reuses the caller's label when *out is set, or allocates one otherwise. Out itself must not be
// null.
StatusInt GiveLabel(vnlabel** out, vnlabel&& l) {
  if (*out)
    **out = std::move(l);
  else
    *out = new vnlabel(std::move(l));
  return HSA_SUCCESS;
}

bool HasKind(const vnlabel* l, const char* kind) { return l && l->kind == kind; }

bool HasFlag(const KCElementDescr* d, const char* flag) {
  // True only when the element's flags record is an array holding that flag as text.
  const ojson* f = Record(d, EKeys().flags);
  if (!f || !f->is_array()) return false;
  for (const auto& e : *f)
    if (e.is_string() && e.get_ref<const std::string&>() == flag) return true;
  return false;
}

// Whether the element's label record is of that kind (its "kind" a text equal to it).
bool LabelKindIs(const KCElementDescr* d, const char* kind) {
  const ojson* l = Record(d, EKeys().label);
  const ojson* k = l ? NamedMember(*l, EKeys().kind) : nullptr;
  const std::string* s = k ? k->get_ptr<const std::string*>() : nullptr;
  return s && *s == kind;
}

// Looks a section up in the active file's other sections. With no active file the result is null.
const ojson* Section(const char* key) {
  const auto* f = hsa::core::H().active.get();
  if (!f) return nullptr;
  auto it = f->otherSections.find(key);
  return it == f->otherSections.end() ? nullptr : &*it;
}

StatusInt NameList(const std::wstring& s, vnwstringlist** out) {
  if (!out) return HSA_ERROR;
  auto l = std::make_unique<vnwstringlist>();
  l->items.push_back(s);
  *out = l.release();
  return HSA_SUCCESS;
}

// Element types counted as linear when hsaVNLabel_setOnElement picks the externalType.
bool IsLinearType(int t) { return t == 3 || t == 4 || t == 11 || t == 12 || t == 15 || t == 16 || t == 27; }
}  // namespace

StatusInt hsaVNLabel_getFromElement(vnlabel** label, const KCElementDescr* descr) {
  vnlabel l;
  const ojson* j = Record(descr, EKeys().label);
  if (!label || !j || !LabelFromJson(*j, l)) return HSA_ERROR;
  return GiveLabel(label, std::move(l));
}

// When the element has no readable label and is of type 2 with components, the first component's
// label is used.
StatusInt hsaVNLabel_getFromElement2(vnlabel** label, const KCElementDescr* descr) {
  if (hsaVNLabel_getFromElement(label, descr) == HSA_SUCCESS) return HSA_SUCCESS;
  if (descr && descr->el.type == 2 && descr->components) return hsaVNLabel_getFromElement(label, descr->components);
  return HSA_ERROR;
}

vnlabel* hsaVNLabelList_construct() { return new vnlabel; }

vnlabel* hsaVNLabel_create(const wchar_t* family, const wchar_t* part, int externalType) {
  auto* l = new vnlabel;
  if (family) l->family = family;
  if (part) l->part = part;
  l->externalType = externalType;
  return l;
}

void hsaVNLabel_free(vnlabel** label) {
  if (!label) return;
  delete *label;
  *label = nullptr;
}

int hsaVNLabel_getType(const vnlabel* l) { return l ? l->type : 0; }
bool hsaVNLabel_isFormType(const vnlabel* l) { return HasKind(l, "form"); }
bool hsaVNLabel_isCompoundForm(const vnlabel* l) { return HasKind(l, "compoundForm"); }
bool hsaVNLabel_isFrameType(const vnlabel* l) { return HasKind(l, "frame"); }
bool hsaVNLabel_isAdfCellType(const vnlabel* l) { return HasKind(l, "adfCell"); }
bool hsaVNLabel_isEBrepType(const vnlabel* l) { return HasKind(l, "ebrep"); }
bool hsaVNLabel_isStairType(const vnlabel* l) { return HasKind(l, "stair"); }

StatusInt hsaVNLabel_getPartFamilyNameString(const vnlabel* l, vnwstringlist** out) {
  return l ? NameList(l->family, out) : HSA_ERROR;
}
StatusInt hsaVNLabel_getPartNameString(const vnlabel* l, vnwstringlist** out) {
  return l ? NameList(l->part, out) : HSA_ERROR;
}

const wchar_t* hsaVNLabel_getName(const vnlabel* l, bool family) {
  if (!l) return nullptr;
  return family ? l->family.c_str() : l->part.c_str();
}

StatusInt hsaVNLabel_getNameFromElement(const KCElementDescr* descr, bool family, std::wstring& name) {
  name.clear();
  const ojson* j = Record(descr, EKeys().label);
  if (!j || !j->is_object()) return HSA_ERROR;
  // A label without the member, or with a non-text member, still succeeds with an empty name. Only
  // a missing or non-object label record fails.
  if (const ojson* m = NamedMember(*j, family ? EKeys().family : EKeys().part)) NameMember(*m, name);
  return HSA_SUCCESS;
}

StatusInt hsaVNLabel_setOnElement(vnlabel* l, KCElementDescr* descr) {
  if (!l || !descr) return HSA_ERROR;
  // Overwrites the caller's label externalType from the element's type before writing, so the
  // passed externalType is not kept.
  l->externalType = IsLinearType(descr->el.type) ? 33 : 60;
  ojson j = ojson::object();
  // An empty kind is stored as null. LabelFromJson reads null back as an empty kind, so it
  // round-trips.
  j["kind"] = l->kind.empty() ? ojson(nullptr) : ojson(l->kind);
  j["family"] = Utf8(l->family);
  j["part"] = Utf8(l->part);
  if (l->type) j["type"] = l->type;
  j["externalType"] = l->externalType;
  // Replaces the whole label record, so members written earlier but not listed here are dropped.
  Data(descr)["label"] = std::move(j);
  return HSA_SUCCESS;
}

void hsaVNActiveLabel_getByPart(bool* colour, bool* style, bool* weight, bool* level) {
  const auto* f = hsa::core::H().active.get();
  const ojson* s = f && f->session.contains("activeLabelByPart") ? &f->session["activeLabelByPart"] : nullptr;
  // On unless the value says off (written as 0/1 by the design reader's rules; true/false accepted).
  auto get = [s](const char* k) {
    if (!s || !s->contains(k)) return true;
    const ojson& v = (*s)[k];
    // Any value other than a boolean or number counts as on.
    return v.is_boolean() ? v.get<bool>() : v.is_number() ? v.get<double>() != 0 : true;
  };
  if (colour) *colour = get("colour");
  if (style) *style = get("style");
  if (weight) *weight = get("weight");
  if (level) *level = get("level");
}

void hsaVNActiveLabel_setByPart(bool colour, bool style, bool weight, bool level) {
  auto* f = hsa::core::H().active.get();
  if (!f) return;
  // Written as 0/1, which the reader's number branch accepts, and the file is marked changed.
  f->session["activeLabelByPart"] = {
      {"colour", colour ? 1 : 0}, {"style", style ? 1 : 0}, {"weight", weight ? 1 : 0}, {"level", level ? 1 : 0}};
  f->dirty = true;
}

// Element kinds.
bool hsaVNElement_isRoof(const KCElementDescr* d) { return Record(d, EKeys().roof) || LabelKindIs(d, "roof"); }

bool hsaVNElement_isStairType(const KCElementDescr* d) { return Record(d, EKeys().stair) || LabelKindIs(d, "stair"); }

bool hsaVNElement_isCompoundFormMember(const KCElementDescr* d, uint64_t* compoundId) {
  // Needs the descriptor's model reference, because membership is looked up there by element id.
  if (!d || !d->modelRef) return false;
  return hsaVNModelRef_isCompoundFormMember(d->modelRef, d->el.id, compoundId);
}

// True when the element has a non-empty data-group instances array. The name argument is not
// consulted.
bool hsaVNElement_hasDGData(const KCElementDescr* d, const wchar_t*) {
  const ojson* g = Record(d, EKeys().dataGroups);
  const ojson* i = g ? NamedMember(*g, EKeys().instances) : nullptr;
  return i && i->is_array() && !i->empty();
}

bool hsaVNSpaceElmdscr_isSpace(int, const KCElementDescr* d) { return Record(d, EKeys().space) != nullptr; }

// A space label is a label of kind "space" on an element without the space record itself.
bool hsaVNSpaceElmdscr_isLabel(const KCElementDescr* d) { return LabelKindIs(d, "space") && !Record(d, EKeys().space); }

StatusInt hsaVNSpaceElmdscr_getCompentsFromFilePos(KCElementDescr** out, uint32_t position, PlxModelRef* model) {
  if (!out) return HSA_ERROR;
  KCElementDescr* d = nullptr;
  if (hsaElmdscr_read(&d, position, model) != HSA_SUCCESS) return HSA_ERROR;
  // The read descriptor is freed when it has no space record. On success the caller owns *out.
  if (!Record(d, "space")) {
    hsaElmdscr_freeAll(&d);
    return HSA_ERROR;
  }
  *out = d;
  return HSA_SUCCESS;
}

bool hsaVNElmdscr_isFeatureSolid(const KCElementDescr* d) { return HasFlag(d, "featureSolid"); }
bool hsaVNElmdscr_isGirderly(const KCElementDescr* d, int) { return HasFlag(d, "girderly"); }
bool hsaVNElmdscr_isSmartElement(const KCElementDescr* d) { return HasFlag(d, "smart"); }
bool hsaVNElmdscr_isShapeWithHoles(const KCElementDescr* d) {
  const ojson* h = Record(d, EKeys().holes);
  // Counts as holed by flag, or as a type 6 element with a non-empty holes array.
  return HasFlag(d, "shapeWithHoles") || (d && d->el.type == 6 && h && h->is_array() && !h->empty());
}

namespace {
// Recurses into components for every descriptor along the next chain. Descriptors without a
// payload are skipped, but their components are still visited.
void StripXattrs(KCElementDescr* d) {
  for (; d; d = d->next) {
    if (d->el.payload) {
      ojson& data = Data(d);
      for (const char* k : {"dataGroups", "label", "extraData", "xmlFragments"}) data.erase(k);
    }
    StripXattrs(d->components);
  }
}
}  // namespace

StatusInt hsaVNElmdscr_duplicateNoXattrs2(KCElementDescr** out, const KCElementDescr* d, int) {
  if (!out || !d) return HSA_ERROR;
  KCElementDescr* copy = hsa::core::CopyChain(d);
  if (!copy) return HSA_ERROR;
  // Strips the copy only, so the source chain keeps its records.
  StripXattrs(copy);
  *out = copy;
  return HSA_SUCCESS;
}

StatusInt hsaVNElmdscr_linkLinairElms(KCElementDescr* descr) {
  if (!descr) return HSA_ERROR;
  // Only component types 3 and 4 are joined.
  auto isLinear = [](const KCElementDescr* c) { return c->el.type == 3 || c->el.type == 4; };
  auto points = [](const KCElementDescr* c, std::vector<DPoint3d>& pts) {
    const ojson* v = Record(c, "vertices");
    return v && hsa::core::ReadPoints(*v, pts) && pts.size() >= 2;
  };
  for (KCElementDescr* c = descr->components; c; c = c->next) {
    std::vector<DPoint3d> a;
    if (!isLinear(c) || !points(c, a)) continue;
    bool joined = false;
    while (c->next && isLinear(c->next)) {
      std::vector<DPoint3d> b;
      // A run stops at a component with fewer than two points, or whose start lies more than 1e-9
      // from the current end.
      if (!points(c->next, b) || a.back().Distance(b.front()) > 1e-9) break;
      // Drops the next component's first point, which repeats the junction. For example,
      // (0,0)-(1,0) joined to (1,0)-(2,0) gives (0,0),(1,0),(2,0).
      a.insert(a.end(), b.begin() + 1, b.end());
      // Unlinks the absorbed component before freeing it, so freeAll does not also free the rest
      // of the chain.
      KCElementDescr* gone = c->next;
      c->next = gone->next;
      gone->next = nullptr;
      hsaElmdscr_freeAll(&gone);
      joined = true;
    }
    if (joined) {
      ojson v = ojson::array();
      for (const auto& p : a) v.push_back(hsa::core::PointJson(p));
      // A joined run becomes type 4 carrying all the points. An unjoined component is left as it
      // was.
      c->el.type = 4;
      Data(c)["vertices"] = std::move(v);
    }
  }
  return HSA_SUCCESS;
}

StatusInt hsaVNElmdscr_rewrite(KCElementDescr* d, KCElementDescr* old, PlxModelRef* model, uint32_t position, int) {
  return hsaElmdscr_rewriteByModelRef(d, old, model, position);
}

StatusInt hsaVNElementRef_getFormOrCompoundFormParentId(ElementRefBase* ref, int* kind, uint64_t* id) {
  if (!ref || ref->deleted || !ref->descr) return HSA_ERROR;
  uint64_t cid = 0;
  // The ref is what its model's index gives for its id (ids are unique in a model, and a deleted
  // element keeps its entry): its record is read where the ref holds it, not looked up again.
  if (ref->model && ModelOf(ref->model) && CompoundIdOfMember(ref->descr, &cid)) {
    if (kind) *kind = 2;
    if (id) *id = cid;
    return HSA_SUCCESS;
  }
  if (Record(ref->descr, EKeys().compoundForm)) {
    if (kind) *kind = 2;
    if (id) *id = ref->id;
    return HSA_SUCCESS;
  }
  if (Record(ref->descr, EKeys().form)) {
    if (kind) *kind = 1;
    if (id) *id = ref->id;
    return HSA_SUCCESS;
  }
  return HSA_ERROR;
}

// Parts.
struct vnpart {
  std::wstring family, part, renderMaterial, palette;
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  // Set only when the part entry has a symbology object. hsaVNPart_getSymbology refuses parts
  // without it.
  bool hasSymbology = false;
};

StatusInt hsaVNElmdscr_getPartRef(const KCElementDescr* d, vnpartref** out) {
  const ojson* p = Record(d, "part");
  if (!out || !p || !p->is_object()) return HSA_ERROR;
  *out = new vnpartref{WText(*p, "family"), WText(*p, "part")};
  return HSA_SUCCESS;
}

StatusInt hsaVNElmdscr_setPart(KCElementDescr* d, const wchar_t* family, const wchar_t* part) {
  if (!d || !family || !part) return HSA_ERROR;
  // Replaces the whole part record.
  Data(d)["part"] = {{"family", Utf8(family)}, {"part", Utf8(part)}};
  return HSA_SUCCESS;
}

StatusInt hsaVNPartRef_getPartName(const vnpartref* ref, wchar_t* buffer, int size) {
  return ref && !ref->part.empty() ? CopyText(buffer, size, ref->part) : HSA_ERROR;
}

void hsaVNPartRef_free(vnpartref** ref) {
  if (!ref) return;
  delete *ref;
  *ref = nullptr;
}

// Returns 1 or 0, not a status. The first entry whose family and part match exactly, case
// included, is copied. Missing symbology members read as 0.
int hsaVNPartMgr_findPart(const wchar_t* family, const wchar_t* part, vnpart** out) {
  const ojson* parts = Section("parts");
  if (!family || !part || !out || !parts || !parts->is_array()) return 0;
  for (const auto& p : *parts) {
    if (!p.is_object() || WText(p, "family") != family || WText(p, "part") != part) continue;
    auto r = std::make_unique<vnpart>();
    r->family = family;
    r->part = part;
    r->renderMaterial = WText(p, "renderMaterial");
    r->palette = WText(p, "palette");
    if (p.contains("symbology") && p["symbology"].is_object()) {
      const ojson& s = p["symbology"];
      r->hasSymbology = true;
      r->colour = s.value("colour", 0);
      r->style = s.value("style", 0);
      r->weight = s.value("weight", 0);
      r->level = s.value("level", 0u);
    }
    *out = r.release();
    return 1;
  }
  return 0;
}

StatusInt hsaVNPartRef_getPart(const vnpartref* ref, vnpart** out) {
  if (!ref) return HSA_ERROR;
  return hsaVNPartMgr_findPart(ref->family.c_str(), ref->part.c_str(), out) == 1 ? HSA_SUCCESS : HSA_ERROR;
}

StatusInt hsaVNPart_getRenderMaterialAndPalette(const vnpart* p, wchar_t* material, int materialSize, wchar_t* palette,
                                                int paletteSize) {
  if (!p) return HSA_ERROR;
  // Null buffers are skipped. A failed material copy returns before the palette is tried.
  if (material && CopyText(material, materialSize, p->renderMaterial) != HSA_SUCCESS) return HSA_ERROR;
  if (palette && CopyText(palette, paletteSize, p->palette) != HSA_SUCCESS) return HSA_ERROR;
  return HSA_SUCCESS;
}

StatusInt hsaVNPart_getSymbology(const vnpart* p, int* colour, int* style, int* weight, uint32_t* level) {
  if (!p || !p->hasSymbology) return HSA_ERROR;
  if (colour) *colour = p->colour;
  if (style) *style = p->style;
  if (weight) *weight = p->weight;
  if (level) *level = p->level;
  return HSA_SUCCESS;
}

void hsaVNPart_free(vnpart** p) {
  if (!p) return;
  delete *p;
  *p = nullptr;
}

StatusInt hsaVNFamilyMgr_getFamilyStrList(StringList** out, int) {
  if (!out) return HSA_ERROR;
  const ojson* fams = Section("families");
  // Each object entry in the families section adds four members: a running number from 1, then
  // name, description and kind. For example, two families give eight members, starting "1". No
  // section gives an empty list and success.
  StringList* l = hsaStringList_create(0, 4);
  if (!l) return HSA_ERROR;
  int id = 1;
  if (fams && fams->is_array())
    for (const auto& f : *fams) {
      if (!f.is_object()) continue;
      // The number counts only object entries, so skipped non-object entries leave no gap.
      const std::wstring idText = std::to_wstring(id++);
      for (const std::wstring& s : {idText, WText(f, "name"), WText(f, "description"), WText(f, "kind")})
        hsaStringList_insertMember(l, s.c_str(), -1);
    }
  *out = l;
  return HSA_SUCCESS;
}

StatusInt hsaVNData_getPartNames(const wchar_t* family, StringList** out) {
  if (!family || !out) return HSA_ERROR;
  const ojson* parts = Section("parts");
  StringList* l = hsaStringList_create(0, 1);
  if (!l) return HSA_ERROR;
  // Families match ignoring ASCII case. Part names are compared exactly, and each is kept once, in
  // first-seen order.
  const std::wstring want = hsa::core::LowerAscii(family);
  std::vector<std::wstring> seen;
  if (parts && parts->is_array())
    for (const auto& p : *parts) {
      if (!p.is_object() || hsa::core::LowerAscii(WText(p, "family")) != want) continue;
      const std::wstring name = WText(p, "part");
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      hsaStringList_insertMember(l, name.c_str(), -1);
    }
  *out = l;
  return HSA_SUCCESS;
}
