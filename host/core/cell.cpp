/*
 * Builds cell elements and converts between their forms. A normal cell (type 2) holds a chain of
 * components. A shared cell instance (type 35) holds only a name, origin, matrix and scale, and
 * refers to a definition stored as JSON in its model's extra "sharedCellDefinitions" array. Expand
 * walks a descriptor chain and turns each instance into a normal cell: it rebuilds the
 * definition's components through the registered design format, places them with the instance's
 * transform and expands nested instances recursively. A text block collects text across calls and
 * then becomes one type-17 element, or a type-7 node with one such element per line.
 */
#include <hsa/core/cell.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>

#include <cmath>
#include <sstream>

#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>
#include <hsa/core/internal/designformat.h>
#include <hsa/port/text.h>

using namespace hsa::core;

// Filled once by hsaTextBlock_create, extended by hsaTextBlock_appendText and read by
// hsaTextBlock_toElement. The caller owns it and releases it with hsaTextBlock_free.
struct HsaTextBlock {
  // Copied into the modelRef of every descriptor that hsaTextBlock_toElement produces.
  PlxModelRef* model = nullptr;
  TextParamWide params;
  TextSizeParam size;
  DPoint3d origin;
  // May hold '\n' separators; each separated line becomes its own element.
  std::wstring text;
};

namespace {
// Stored as 9 numbers in row-major order, the same layout that hsaVNSharedCell_create fills from
// form3d.
ojson IdentityMatrix() { return ojson::array({1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}); }

// Rotation about Z by `a` radians. For example, a = π/2 gives c = 0 and s = 1, so the result is
// [0,-1,0, 1,0,0, 0,0,1], which turns the x axis into the y axis.
ojson RotationZ(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return ojson::array({c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0});
}

// Linear search that returns the first object entry whose "name" matches, skipping entries that
// are not objects. `index` is written only on a match. The returned pointer points into m->extra
// and stays valid only until that array changes. A null model, or a model without the key, yields
// nullptr.
const ojson* FindDefinition(Model* m, const std::string& name, size_t* index = nullptr) {
  if (!m || !m->extra.contains("sharedCellDefinitions")) return nullptr;
  const ojson& defs = m->extra["sharedCellDefinitions"];
  for (size_t k = 0; k < defs.size(); ++k)
    if (defs[k].is_object() && defs[k].value("name", "") == name) {
      if (index) *index = k;
      return &defs[k];
    }
  return nullptr;
}

// Returns an empty string when the element has no data or its "name" is missing or not a string.
std::string NameOf(const KCElementDescr* d) {
  const ojson* data = Data(d->el);
  return data && data->contains("name") && (*data)["name"].is_string() ? (*data)["name"].get<std::string>() : "";
}

// Walks `d` through its next links and converts each type-35 descriptor in place. Other
// descriptors that have components are searched only among their children. The first failure
// returns HSA_ERROR at once, and instances converted before it stay converted.
StatusInt Expand(KCElementDescr* d, PlxModelRef* model) {
  for (; d; d = d->next) {
    if (d->el.type == 35) {
      // A model set on the instance takes precedence over the one passed in, for the definition
      // lookup.
      Model* m = AsModel(d->modelRef ? d->modelRef : model);
      const ojson* def = FindDefinition(m, NameOf(d));
      if (!def) return HSA_ERROR;
      Transform t;
      // Read before the instance's data is rewritten below, so it reflects the instance as
      // created.
      if (hsaElmdscr_extractCellTMatrix(&t, d) != HSA_SUCCESS) return HSA_ERROR;
      KCElementDescr* comps = nullptr;
      // Tail pointer, so that components are appended in definition order without walking the
      // chain each time.
      KCElementDescr** tail = &comps;
      for (const auto& cj : def->value("components", ojson::array())) {
        std::string error;
        KCElementDescr* c = TheDesignFormat().elementFromJson(cj, error);
        if (!c) {
          // Frees the partly built chain so that nothing leaks when one component cannot be read.
          FreeChain(comps);
          return HSA_ERROR;
        }
        *tail = c;
        tail = &c->next;
      }
      // Places the definition's components with the instance's transform before any instances
      // among them are expanded.
      TransformDescr(comps, t);
      // Nested instances are resolved against `model`, unless they carry their own modelRef.
      if (Expand(comps, model) != HSA_SUCCESS) {
        FreeChain(comps);
        return HSA_ERROR;
      }
      // The instance becomes a normal cell (type 2) with name, origin and matrix.
      ojson& data = Data(d);
      // Folds the uniform scale into the matrix. For example, scale 2 on an identity matrix gives
      // a diagonal of 2. The key is then erased, so the resulting normal cell carries no scale to
      // apply again.
      const double scale = data.value("scale", 1.0);
      data.erase("scale");
      if (data.contains("matrix") && data["matrix"].is_array())
        for (auto& v : data["matrix"])
          if (v.is_number()) v = v.get<double>() * scale;
      // The old component list, if any, is freed and replaced by the expanded one, which the
      // descriptor now owns.
      d->el.type = 2;
      FreeChain(d->components);
      d->components = comps;
    } else if (d->components) {
      // Descriptors that are not instances are kept as they are; only their children are searched.
      if (Expand(d->components, model) != HSA_SUCCESS) return HSA_ERROR;
    }
  }
  return HSA_SUCCESS;
}
}  // namespace

// A null argument leaves that member default-constructed.
HsaTextBlock* hsaTextBlock_create(PlxModelRef* model, const TextParamWide* params, const TextSizeParam* size,
                                  const DPoint3d* origin) {
  auto* b = new HsaTextBlock;
  b->model = model;
  if (params) b->params = *params;
  if (size) b->size = *size;
  if (origin) b->origin = *origin;
  return b;
}

// Appends without any separator; callers add '\n' themselves to start a new line.
StatusInt hsaTextBlock_appendText(HsaTextBlock* block, const wchar_t* text) {
  if (!block || !text) return HSA_ERROR;
  block->text += text;
  return HSA_SUCCESS;
}

StatusInt hsaTextBlock_toElement(KCElementDescr** out, const HsaTextBlock* block) {
  // An empty block is refused rather than producing an element with no text.
  if (!out || !block || block->text.empty()) return HSA_ERROR;
  std::vector<std::wstring> lines;
  std::wstringstream in(block->text);
  std::wstring line;
  while (std::getline(in, line, L'\n')) lines.push_back(line);
  // Every line gets the block's rotation, size, font (stored as a string) and justification; only
  // its text and origin differ.
  auto makeText = [&](const std::wstring& t, const DPoint3d& at) {
    KCElementDescr* d = NewDescr(17);
    d->modelRef = block->model;
    ojson& data = Data(d);
    data["text"] = Utf8(t);
    data["origin"] = PointJson(at);
    data["matrix"] = RotationZ(block->params.rotation);
    data["size"] = {{"width", block->size.width}, {"height", block->size.height}};
    data["font"] = std::to_string(block->params.font);
    data["justification"] = block->params.justification;
    return d;
  };
  // A single line becomes a bare element, with no enclosing node.
  if (lines.size() == 1) {
    *out = makeText(lines[0], block->origin);
    return HSA_SUCCESS;
  }
  // For several lines, the node carries the block origin and rotation, and the lines form its
  // component chain in order.
  KCElementDescr* node = NewDescr(7);
  node->modelRef = block->model;
  Data(node)["origin"] = PointJson(block->origin);
  Data(node)["matrix"] = RotationZ(block->params.rotation);
  KCElementDescr** tail = &node->components;
  // Line spacing is 1.5 times the text height; for example, height 2 gives a step of 3.
  const double step = block->size.height * 1.5;
  for (size_t k = 0; k < lines.size(); ++k) {
    DPoint3d at = block->origin;
    // Moves each line down the rotated y axis. With rotation 0 and step 3, line k sits at y − 3k.
    // With rotation π/2, line k sits at x + 3k.
    at.x += std::sin(block->params.rotation) * step * static_cast<double>(k);
    at.y -= std::cos(block->params.rotation) * step * static_cast<double>(k);
    *tail = makeText(lines[k], at);
    tail = &(*tail)->next;
  }
  *out = node;
  return HSA_SUCCESS;
}

void hsaTextBlock_free(HsaTextBlock* block) { delete block; }

// Takes ownership of `components`, and frees them even when `out` is null. A null name becomes an
// empty name, a null origin becomes the default point, and the matrix is identity.
StatusInt hsaCell_create(KCElementDescr** out, const wchar_t* name, KCElementDescr* components,
                         const DPoint3d* origin) {
  if (!out) {
    FreeChain(components);
    return HSA_ERROR;
  }
  KCElementDescr* d = NewDescr(2);
  ojson& data = Data(d);
  data["name"] = name ? Utf8(name) : std::string();
  data["origin"] = PointJson(origin ? *origin : DPoint3d{});
  data["matrix"] = IdentityMatrix();
  d->components = components;
  *out = d;
  return HSA_SUCCESS;
}

// Accepts only normal cells (type 2). The name is truncated to fit `size` wide characters.
StatusInt hsaCell_getName(const KCElementDescr* descr, wchar_t* buffer, int size) {
  if (!descr || !buffer || size <= 0 || descr->el.type != 2) return HSA_ERROR;
  pw::CopyTruncUtf16(buffer, static_cast<size_t>(size), Wide(NameOf(descr)).c_str());
  return HSA_SUCCESS;
}

StatusInt hsaCell_setName(KCElementDescr* descr, const wchar_t* name) {
  if (!descr || !name || descr->el.type != 2) return HSA_ERROR;
  Data(descr)["name"] = Utf8(name);
  return HSA_SUCCESS;
}

// Accepts only shared cell instances (type 35).
StatusInt hsaVNSharedCell_getNameWString(const KCElementDescr* descr, WString* name) {
  if (!descr || !name || descr->el.type != 35) return HSA_ERROR;
  *name = Wide(NameOf(descr));
  return HSA_SUCCESS;
}

// An empty name is refused. Only scale->x is stored, as a single uniform scale; Expand later folds
// it into the matrix.
StatusInt hsaVNSharedCell_create(KCElementDescr** out, const wchar_t* name, const DPoint3d* origin,
                                 const RotMatrix* rotation, const DPoint3d* scale, PlxModelRef* model) {
  if (!out || !name || !*name) return HSA_ERROR;
  KCElementDescr* d = NewDescr(35);
  d->modelRef = model;
  ojson& data = Data(d);
  data["name"] = Utf8(name);
  data["origin"] = PointJson(origin ? *origin : DPoint3d{});
  ojson m = IdentityMatrix();
  if (rotation)
    for (int i = 0; i < 9; ++i) m[static_cast<size_t>(i)] = rotation->form3d[i / 3][i % 3];
  data["matrix"] = m;
  data["scale"] = scale ? scale->x : 1.0;
  *out = d;
  return HSA_SUCCESS;
}

// Splits the cell transform into two parts. The translation part keeps only column 3 of a default
// Transform. The rotation part keeps the full 3x3 block, including any scale folded into it, with
// column 3 zeroed. Either output may be null.
StatusInt hsaVNCell_buildMatrices(const KCElementDescr* descr, Transform* translation, Transform* rotation) {
  Transform t;
  if (hsaElmdscr_extractCellTMatrix(&t, descr) != HSA_SUCCESS) return HSA_ERROR;
  if (translation) {
    *translation = Transform{};
    for (int r = 0; r < 3; ++r) translation->form3d[r][3] = t.form3d[r][3];
  }
  if (rotation) {
    *rotation = t;
    for (int r = 0; r < 3; ++r) rotation->form3d[r][3] = 0;
  }
  return HSA_SUCCESS;
}

StatusInt hsaVNCell_setDescriptionByWString2(KCElementDescr* descr, const wchar_t* text) {
  if (!descr || !text) return HSA_ERROR;
  Data(descr)["description"] = Utf8(text);
  return HSA_SUCCESS;
}

// Returns the definition's position plus one, so that 0 can mean "not found" or "null name".
uint64_t hsaSharedCell_findDefinition(PlxModelRef* model, const wchar_t* name) {
  size_t index = 0;
  if (!name || !FindDefinition(AsModel(model), Utf8(name), &index)) return 0;
  return index + 1;  // the definition's number in the model
}

// Uses the active model when `model` is null. It refuses an empty name, a read-only model or a
// name already defined, and frees `components` on refusal. The components are serialized into the
// new definition, and the same chain then becomes the returned normal cell.
StatusInt hsaSharedCell_createDefinition(KCElementDescr** out, const wchar_t* name, KCElementDescr* components,
                                         const wchar_t* label, PlxModelRef* model) {
  Model* m = AsModel(model ? model : hsaModelRef_getActive());
  if (!out || !name || !*name || !m || m->readOnly || FindDefinition(m, Utf8(name))) {
    FreeChain(components);
    return HSA_ERROR;
  }
  ojson def = {{"name", Utf8(name)}, {"label", label ? Utf8(label) : std::string()}, {"components", ojson::array()}};
  for (const KCElementDescr* c = components; c; c = c->next)
    def["components"].push_back(TheDesignFormat().elementToJson(c));
  if (!m->extra.contains("sharedCellDefinitions")) m->extra["sharedCellDefinitions"] = ojson::array();
  m->extra["sharedCellDefinitions"].push_back(std::move(def));
  // Marks the owning file as changed, since the definitions live in the model's data.
  if (m->file) m->file->dirty = true;
  // The label is kept only in the stored definition, not on the returned cell.
  return hsaCell_create(out, name, components, nullptr);
}

// Cuts the next link around the call so that Expand converts only this descriptor and not its
// siblings, then restores the link.
StatusInt hsaVNElmdscr_sharedCellToNormalCell(KCElementDescr* descr) {
  if (!descr || descr->el.type != 35) return HSA_ERROR;
  KCElementDescr* next = descr->next;
  descr->next = nullptr;
  const StatusInt rc = Expand(descr, descr->modelRef ? descr->modelRef : hsaModelRef_getActive());
  descr->next = next;
  return rc;
}

// Expands only the children; `descr` itself is left as it is, even if it is an instance.
StatusInt hsaVNElmdscr_expandSharedChildren(KCElementDescr* descr) {
  if (!descr) return HSA_ERROR;
  return Expand(descr->components, descr->modelRef ? descr->modelRef : hsaModelRef_getActive());
}
