/*
 * Validates the `materials` section of a design and answers lookups by name over it, building a
 * Material copy for each match. CheckMaterial is registered at static initialisation as the
 * checker for that section, so Build can read keys without type checks. A section the checker
 * never saw can still throw, and the lookup turns that into HSA_ERROR. A lookup walks the section
 * twice: records of the model's palettes first, then library records. Each library path is
 * resolved against the design file's folder.
 */
#include <hsa/materials/materials.h>

#include <cmath>
#include <filesystem>
#include <set>

#include <hsa/core/internal/state.h>
#include <hsa/design/recordcheck.h>
#include <hsa/design/schema.h>

namespace {
using hsa::core::JsonPath;
using hsa::core::ojson;
using Bad = hsa::core::RecordError;
using hsa::core::Sub;

double Number(const ojson& j, const JsonPath& p) { return hsa::core::CheckNumber(j, p); }

void Text(const ojson& j, const JsonPath& p) {
  if (!j.is_string()) throw Bad{p, "must be a text"};
}

// Throws a RecordError at the first offending key met while iterating, so the required name and
// baseColour are checked only after every key present has passed.
void CheckMaterial(const ojson& m, JsonPath p) {
  static const std::set<std::string> keys = {"name", "palette", "source", "library", "baseColour", "maps"};
  if (!m.is_object()) throw Bad{p, "must be an object"};
  for (auto it = m.begin(); it != m.end(); ++it) {
    JsonPath q = p;
    q.emplace_back(it.key());
    const ojson& v = it.value();
    if (!keys.count(it.key())) throw Bad{q, "unknown key"};
    if (it.key() == "source") {
      // An absent source counts as "model", here and in Build and the lookup.
      if (!v.is_string() || (v != "model" && v != "library")) throw Bad{q, "must be \"model\" or \"library\""};
    } else if (it.key() == "baseColour") {
      if (!v.is_array() || v.size() != 3) throw Bad{q, "must be [r, g, b]"};
      for (size_t i = 0; i < 3; ++i) {
        JsonPath r = q;
        r.emplace_back(i);
        const double c = Number(v[i], r);
        if (c < 0 || c > 1) throw Bad{r, "must be between 0 and 1"};
      }
    } else if (it.key() == "maps") {
      if (!v.is_array()) throw Bad{q, "must be an array"};
      for (size_t i = 0; i < v.size(); ++i) {
        JsonPath r = q;
        r.emplace_back(i);
        const ojson& map = v[i];
        if (!map.is_object()) throw Bad{r, "must be an object"};
        for (auto k = map.begin(); k != map.end(); ++k) {
          JsonPath s = r;
          s.emplace_back(k.key());
          if (k.key() == "type") {
            // enabled may be omitted; Build then reads it as true.
            if (!k->is_number_integer() || k->get<long long>() < 0 || k->get<long long>() > 1000)
              throw Bad{s, "must be an integer between 0 and 1000"};
          } else if (k.key() == "enabled") {
            if (!k->is_boolean()) throw Bad{s, "must be true or false"};
          } else if (k.key() == "value") {
            Number(*k, s);
          } else {
            throw Bad{s, "unknown key"};
          }
        }
        // Checked after the key loop, so an unknown or ill-typed key is reported before a missing
        // one.
        for (const char* need : {"type", "value"})
          if (!map.contains(need)) throw Bad{r, std::string("needs ") + need};
      }
    } else {
      // The remaining allowed keys (name, palette, library) must each be a text.
      Text(v, q);
    }
  }
  if (!m.contains("name")) throw Bad{p, "needs name"};
  if (!m.contains("baseColour")) throw Bad{p, "needs baseColour"};
  if (m.value("source", std::string("model")) == "library" && !m.contains("library"))
    throw Bad{p, "a material from a library needs library"};
}

// The lambda runs while kRegistered is initialised; each array element is checked with its index
// as the start of its path.
const bool kRegistered = [] {
  hsa::core::RegisterRecordChecker("materials", [](const ojson& record, JsonPath& where, std::string& message) {
    return hsa::core::RunRecordCheck(
        [&] {
          for (size_t i = 0; i < record.size(); ++i) CheckMaterial(record[i], {i});
        },
        where, message);
  });
  return true;
}();

// Library files are named relative to the design file's folder, or absolute.
PlxBaseMoniker LibraryMoniker(const hsa::core::DesignFile& file, const std::string& library) {
  namespace fs = std::filesystem;
  fs::path p(library);
  // For example, "lib/../lib/standard.pal" beside "/project/house.plx" becomes
  // "/project/lib/standard.pal" after lexically_normal; an absolute path is kept as written.
  if (p.is_relative()) p = fs::path(hsa::core::Utf8(file.path)).parent_path() / p;
  return PlxBaseMoniker(hsa::core::Wide(p.lexically_normal().string()));
}

// Expects a record that passed CheckMaterial; the get calls throw on anything else.
Material Build(const hsa::core::DesignFile& file, const ojson& m) {
  Material out;
  out.m_name = hsa::core::Wide(m["name"].get<std::string>());
  out.m_palette.m_name = hsa::core::Wide(m.value("palette", std::string()));
  if (m.contains("library")) out.m_palette.m_library = LibraryMoniker(file, m["library"].get<std::string>());
  // A library material's source is the library moniker itself; a model material's source is the
  // design file's moniker, and stays empty when the file has none.
  if (m.value("source", std::string("model")) == "library")
    out.m_palette.m_source = out.m_palette.m_library;
  else if (file.moniker)
    out.m_palette.m_source = *file.moniker;
  const ojson& c = m["baseColour"];
  out.m_settings.m_baseColor = {c[0].get<double>(), c[1].get<double>(), c[2].get<double>()};
  if (m.contains("maps"))
    for (const ojson& map : m["maps"])
      out.m_settings.m_maps.emplace_back(map["type"].get<int>(), map.value("enabled", true),
                                         map["value"].get<double>());
  return out;
}
}  // namespace

MaterialManager& MaterialManager::GetManager() {
  static MaterialManager manager;
  return manager;
}

StatusInt MaterialManager::FindMaterialByNameFromAnySource(const PaletteInfo* palette, MaterialList& out,
                                                           const wchar_t* name, PlxModelRef* model, bool) const {
  // Null name or model fails before the list is touched.
  hsa::core::Model* m = model && name ? hsa::core::AsModel(model) : nullptr;
  if (!m || !m->file) return HSA_ERROR;
  const ojson& sections = m->file->otherSections;
  auto found = sections.find("materials");
  if (found == sections.end() || !found->is_array()) return HSA_ERROR;
  const std::string wanted = hsa::core::Utf8(name);
  const std::size_t before = out.size();
  try {
    // The two passes give the documented order however the file interleaves the records: every
    // model match in file order, then every library match.
    for (const bool fromLibrary : {false, true})
      for (const ojson& rec : *found) {
        if (rec.value("name", std::string()) != wanted) continue;
        if ((rec.value("source", std::string("model")) == "library") != fromLibrary) continue;
        // The palette filter compares names only, exactly.
        if (palette && hsa::core::Wide(rec.value("palette", std::string())) != palette->GetName()) continue;
        out.push_back(Build(*m->file, rec));
      }
  } catch (const std::exception&) {  // a section not checked by the loader
    // Drops only what this call appended; out is never cleared, so the caller's entries survive.
    out.resize(before);
    return HSA_ERROR;
  }
  // Success only when this call appended at least one material.
  return out.size() > before ? HSA_SUCCESS : HSA_ERROR;
}
