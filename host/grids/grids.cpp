/*
 * Validates the active model's `grids` JSON records and turns them into the grid-system interfaces
 * declared in grids.h. gridSystem_Create runs CheckGrids through Check. On failure it reports the
 * full path in the message centre; otherwise it copies each record into GridData and AxisData with
 * wide strings. GridSystemList and AxisList hold those copies, and each Get builds a new heap
 * object that holds its own copy of one entry plus the model pointer captured at creation. Axis
 * builds its line element only when GetGeometry is called.
 */
#include <hsa/grids/grids.h>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>

#include <array>
#include <cmath>
#include <cwctype>
#include <set>
#include <vector>

#include <hsa/core/internal/state.h>
#include <hsa/design/recordcheck.h>
#include <hsa/design/schema.h>

IGridAxis::~IGridAxis() = default;
IGridAxisList::~IGridAxisList() = default;
IGridSystem::~IGridSystem() = default;
IGridSystemList::~IGridSystemList() = default;

namespace {
using hsa::core::JsonPath;
using hsa::core::ojson;
using Bad = hsa::core::RecordError;
using hsa::core::Sub;

// Accepts an array of at most `most` strings, and an empty array passes. For example, with most 3,
// ["a","b","c","d"] fails on its size before any element is looked at.
void CheckTexts(const ojson& v, const JsonPath& p, size_t most) {
  if (!v.is_array() || v.size() > most) throw Bad{p, "must be at most " + std::to_string(most) + " texts"};
  for (size_t i = 0; i < v.size(); ++i)
    if (!v[i].is_string()) throw Bad{Sub(p, i), "must be a text"};
}

// "8-4-4-4-12" hexadecimal, optionally in braces.
bool IsGuidText(std::string s) {
  // The braced form is 38 characters, and stripping both braces leaves the 36 that the dash
  // positions below assume. The braces are only stripped for this check, so the stored text keeps
  // them.
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    // Dashes at 8, 13, 18 and 23 split the 36 characters into groups of 8, 4, 4, 4 and 12.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // The cast to unsigned char keeps isxdigit defined for bytes above 127. isxdigit accepts both
    // letter cases, so uppercase GUIDs pass.
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

void CheckAxis(const ojson& a, const JsonPath& p) {
  if (!a.is_object()) throw Bad{p, "must be an object"};
  // Unknown keys are checked first, so an object with a stray key reports that key even when
  // required keys are also missing.
  for (auto it = a.begin(); it != a.end(); ++it)
    if (it.key() != "tag" && it.key() != "kind" && it.key() != "line") throw Bad{Sub(p, it.key()), "unknown key"};
  for (const char* need : {"tag", "kind", "line"})
    if (!a.contains(need)) throw Bad{p, std::string("needs ") + need};
  if (!a["tag"].is_string()) throw Bad{Sub(p, "tag"), "must be a text"};
  // is_number_integer rejects floats and strings such as "U". The bound of 1000000 keeps the later
  // get<int> in gridSystem_Create in range. For example, 9223372036854775808 is an integer but
  // fails on magnitude.
  if (!a["kind"].is_number_integer() || std::fabs(a["kind"].get<double>()) > 1000000)
    throw Bad{Sub(p, "kind"), "must be an integer"};
  const ojson& line = a["line"];
  const JsonPath lp = Sub(p, "line");
  if (!line.is_array() || line.size() != 2) throw Bad{lp, "must be two points"};
  for (size_t i = 0; i < 2; ++i) {
    if (!line[i].is_array() || line[i].size() != 3) throw Bad{Sub(lp, i), "must be [x, y, z]"};
    for (size_t k = 0; k < 3; ++k)
      if (!line[i][k].is_number() || !std::isfinite(line[i][k].get<double>()))
        throw Bad{Sub(Sub(lp, i), k), "must be a number"};
  }
  // Whole-point JSON equality refuses a zero-length axis such as [[1,2,3],[1,2,3]].
  if (line[0] == line[1]) throw Bad{lp, "the two points must differ"};
}

// Paths start at the record index, so a failure in record 0's guid is reported as [0, "guid"], and
// the caller adds the model prefix. Only guid is required; the other keys are optional.
void CheckGrids(const ojson& grids) {
  if (!grids.is_array()) throw Bad{{}, "must be an array"};
  static const std::set<std::string> keys = {"guid", "name", "descriptions", "container", "axes"};
  for (size_t g = 0; g < grids.size(); ++g) {
    const ojson& r = grids[g];
    const JsonPath p{g};
    if (!r.is_object()) throw Bad{p, "must be an object"};
    for (auto it = r.begin(); it != r.end(); ++it)
      if (!keys.count(it.key())) throw Bad{Sub(p, it.key()), "unknown key"};
    if (!r.contains("guid")) throw Bad{p, "needs guid"};
    if (!r["guid"].is_string() || !IsGuidText(r["guid"].get<std::string>()))
      throw Bad{Sub(p, "guid"), "must be a GUID \"8-4-4-4-12\""};
    if (r.contains("name") && !r["name"].is_string()) throw Bad{Sub(p, "name"), "must be a text"};
    if (r.contains("descriptions")) CheckTexts(r["descriptions"], Sub(p, "descriptions"), 2);
    if (r.contains("container")) CheckTexts(r["container"], Sub(p, "container"), 3);
    if (r.contains("axes")) {
      if (!r["axes"].is_array()) throw Bad{Sub(p, "axes"), "must be an array"};
      for (size_t a = 0; a < r["axes"].size(); ++a) CheckAxis(r["axes"][a], Sub(Sub(p, "axes"), a));
    }
  }
}

// gridSystem_Create reads where and message only after a false result.
bool Check(const ojson& grids, JsonPath& where, std::string& message) {
  return hsa::core::RunRecordCheck([&] { CheckGrids(grids); }, where, message);
}

// Offered to the loader for the model key; gridSystem_Create checks again, as the loader may keep
// the key unread.
const bool kRegistered = (hsa::core::RegisterRecordChecker("grids", &Check), true);

struct AxisData {
  std::wstring tag;
  int kind = 0;
  // The line's two end points, in the order the file gives them.
  DPoint3d p, q;
};

struct GridData {
  std::wstring guid, name;
  // These fixed-size arrays have one slot per allowed text; slots the file leaves out stay empty
  // strings and are returned as is.
  std::array<std::wstring, 2> descriptions;
  std::array<std::wstring, 3> container;
  std::vector<AxisData> axes;
};

class Axis final : public IGridAxis {
 public:
  Axis(AxisData d, PlxModelRef* model) : d_(std::move(d)), model_(model) {}
  void GetTag(std::wstring& tag) const override { tag = d_.tag; }
  int GetKind() const override { return d_.kind; }
  // Each call creates a fresh element from the two end points, or returns null if creation fails;
  // the caller frees the element.
  KCElementDescr* GetGeometry() const override {
    const DPoint3d points[2] = {d_.p, d_.q};
    KCElementDescr* line = nullptr;
    if (hsaElmdscr_createFromVertices(&line, points, 2, false, nullptr) != HSA_SUCCESS) return nullptr;
    // Ties the element to the model that was active when gridSystem_Create ran.
    line->modelRef = model_;
    return line;
  }

 private:
  AxisData d_;
  PlxModelRef* model_;
};

class AxisList final : public IGridAxisList {
 public:
  AxisList(std::vector<AxisData> axes, PlxModelRef* model) : axes_(std::move(axes)), model_(model) {}
  int Count() const override { return static_cast<int>(axes_.size()); }
  IGridAxis* Get(int i) const override {
    // A negative or too-large index yields null; the index is converted to size_t only after the
    // bounds check.
    return i < 0 || i >= Count() ? nullptr : new Axis(axes_[static_cast<size_t>(i)], model_);
  }

 private:
  std::vector<AxisData> axes_;
  PlxModelRef* model_;
};

class GridSystem final : public IGridSystem {
 public:
  GridSystem(GridData d, PlxModelRef* model) : d_(std::move(d)), model_(model) {}
  StatusInt Prepare() override { return HSA_SUCCESS; }
  void GetIdentifier(std::wstring& guid) const override { guid = d_.guid; }
  void GetName(std::wstring& name) const override { name = d_.name; }
  void GetDescription1(std::wstring& text) const override { text = d_.descriptions[0]; }
  void GetDescription2(std::wstring& text) const override { text = d_.descriptions[1]; }
  void GetContainerInfo(std::wstring& a, std::wstring& b, std::wstring& c) const override {
    a = d_.container[0];
    b = d_.container[1];
    c = d_.container[2];
  }
  // Each call returns a new AxisList with its own copy of the axes, for the caller to delete.
  IGridAxisList* GetAxes() const override { return new AxisList(d_.axes, model_); }

 private:
  GridData d_;
  PlxModelRef* model_;
};

class GridSystemList final : public IGridSystemList {
 public:
  GridSystemList(std::vector<GridData> grids, PlxModelRef* model) : grids_(std::move(grids)), model_(model) {}
  int Count() const override { return static_cast<int>(grids_.size()); }
  IGridSystem* Get(int i) const override {
    return i < 0 || i >= Count() ? nullptr : new GridSystem(grids_[static_cast<size_t>(i)], model_);
  }

 private:
  std::vector<GridData> grids_;
  PlxModelRef* model_;
};

// Relies on CheckAxis having verified three finite numbers, so the unchecked indexing here stays
// in bounds.
DPoint3d Point(const ojson& p) { return {p[0].get<double>(), p[1].get<double>(), p[2].get<double>()}; }
}  // namespace

IGridSystemList* gridSystem_Create() {
  PlxModelRef* active = hsaModelRef_getActive();
  hsa::core::Model* m = active ? hsa::core::AsModel(active) : nullptr;
  // There is no list at all without an active model or a Model behind it.
  if (!m) return nullptr;
  std::vector<GridData> grids;
  // A model without a `grids` key skips straight to an empty list.
  auto found = m->extra.find("grids");
  if (found != m->extra.end()) {
    JsonPath where;
    std::string message;
    if (!Check(*found, where, message)) {
      // Prefixes the checker's path. With model id 0 and where [0, "guid"], the text reads
      // models[0].grids[0].guid.
      JsonPath full{std::string("models"), static_cast<size_t>(m->id), std::string("grids")};
      full.insert(full.end(), where.begin(), where.end());
      const std::wstring details = hsa::core::Wide(hsa::core::PathText(full) + ": " + message);
      hsaOutput_messageCenter(10, L"Grid systems of the design file are invalid", details.c_str());
      return nullptr;
    }
    // The records are known valid here, so the unchecked accessors below cannot meet a wrong type.
    for (const ojson& r : *found) {
      GridData d;
      d.guid = hsa::core::Wide(r["guid"].get<std::string>());
      d.name = hsa::core::Wide(r.value("name", std::string()));
      // CheckTexts capped descriptions at 2 and container at 3, so i stays inside the fixed
      // arrays.
      if (r.contains("descriptions"))
        for (size_t i = 0; i < r["descriptions"].size(); ++i)
          d.descriptions[i] = hsa::core::Wide(r["descriptions"][i].get<std::string>());
      if (r.contains("container"))
        for (size_t i = 0; i < r["container"].size(); ++i)
          d.container[i] = hsa::core::Wide(r["container"][i].get<std::string>());
      if (r.contains("axes"))
        for (const ojson& a : r["axes"])
          d.axes.push_back({hsa::core::Wide(a["tag"].get<std::string>()), a["kind"].get<int>(), Point(a["line"][0]),
                            Point(a["line"][1])});
      grids.push_back(std::move(d));
    }
  }
  // The list owns the copied records; the caller owns the list.
  return new GridSystemList(std::move(grids), active);
}
