/*
 * Answers level and colour queries for a model. It finds levels by id and name, creates levels,
 * checks level-name characters, converts between colour indices and RGB, and reads the active
 * level and symbology from the session. A colour index is looked up first in the model's overrides
 * and then in a built-in 256-entry table that is computed once. Converting RGB to an index picks
 * the nearest table entry.
 */
#include <hsa/core/level.h>

#include <algorithm>
#include <array>
#include <cwchar>

#include <hsa/core/internal/state.h>

using namespace hsa::core;

namespace {

// The host's default colour table: ten named colours, then a ramp of hues at three brightness
// steps, then greys. Fixed so that indices mean the same in every file.
RgbColorDef DefaultColour(int index) {
  static const unsigned char base[10][3] = {{255, 255, 255}, {0, 0, 255},    {0, 255, 0},   {255, 0, 0},
                                            {255, 255, 0},   {255, 0, 255},  {255, 127, 0}, {0, 255, 255},
                                            {64, 64, 64},    {192, 192, 192}};
  RgbColorDef c;
  if (index < 10) {
    c.red = base[index][0];
    c.green = base[index][1];
    c.blue = base[index][2];
    return c;
  }
  // 232 gives 8 and 255 gives 238, in steps of 10.
  if (index >= 232) {  // 24 greys
    const auto g = static_cast<unsigned char>(8 + (index - 232) * 10);
    c.red = c.green = c.blue = g;
    return c;
  }
  const int k = index - 10;  // 0..221
  const int hue = k % 74;    // 74 hues
  const int shade = k / 74;  // 3 brightness steps
  // Brightness is 1, 0.7 or 0.4 for the three blocks of 74 indices.
  const double v = 1.0 - 0.3 * shade;
  // h runs from 0 to under 6 across six sectors of the colour wheel, and f is the position within
  // a sector. Index 47 is hue 37, so h = 3.0, sector 3 and f = 0, giving (0, 255, 255).
  const double h = hue / 74.0 * 6.0;
  const int sector = static_cast<int>(h);
  const double f = h - sector;
  double r = 0, g = 0, b = 0;
  switch (sector) {
    case 0:
      r = 1;
      g = f;
      break;
    case 1:
      r = 1 - f;
      g = 1;
      break;
    case 2:
      g = 1;
      b = f;
      break;
    case 3:
      g = 1 - f;
      b = 1;
      break;
    case 4:
      r = f;
      b = 1;
      break;
    default:
      r = 1;
      b = 1 - f;
      break;
  }
  // Rounded to nearest: index 84 (hue 0, second block) gives red 0.7 * 255 + 0.5 = 179.
  c.red = static_cast<unsigned char>(r * v * 255 + 0.5);
  c.green = static_cast<unsigned char>(g * v * 255 + 0.5);
  c.blue = static_cast<unsigned char>(b * v * 255 + 0.5);
  return c;
}

// Worked out once: the nearest colour to an RGB value walks the whole table.
const std::array<RgbColorDef, 256>& DefaultTable() {
  static const std::array<RgbColorDef, 256> defaults = [] {
    std::array<RgbColorDef, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = DefaultColour(i);
    return t;
  }();
  return defaults;
}

// `index` 0 to 255, as the callers check.
RgbColorDef TableColour(const Model* m, int index) {
  if (m && !m->colourOverrides.empty()) {
    auto it = m->colourOverrides.find(index);
    if (it != m->colourOverrides.end()) return it->second;
  }
  // The uint8_t cast keeps the index within the table's 256 entries.
  return DefaultTable()[static_cast<uint8_t>(index)];
}

// Rejects control characters, DEL and the listed punctuation.
bool InvalidLevelChar(wchar_t c) { return c < 0x20 || c == 0x7f || std::wcschr(L"\\/:*?\"<>|,", c) != nullptr; }

// Returns a pointer into the active session's "active" object, or null when there is no session or
// no such key.
const hsa::core::ojson* Active() {
  auto& a = H().active;
  if (!a || !a->session.contains("active")) return nullptr;
  return &a->session["active"];
}

}  // namespace

StatusInt hsaLevel_getName(PlxModelRef* model, uint32_t level, wchar_t* buffer, int size) {
  const Model* m = AsModel(model);
  const Level* l = m ? m->FindLevel(level) : nullptr;
  if (!l) {
    // The buffer is emptied on failure when it has room.
    if (buffer && size > 0) buffer[0] = 0;
    return HSA_ERROR;
  }
  return CopyOut(buffer, size, l->name);
}

StatusInt hsaLevel_getDisplay(bool* displayed, PlxModelRef* model, uint32_t level) {
  const Model* m = AsModel(model);
  const Level* l = m ? m->FindLevel(level) : nullptr;
  if (!l || !displayed) return HSA_ERROR;
  *displayed = l->displayed;
  return HSA_SUCCESS;
}

int hsaLevel_getElementColor(PlxModelRef* model, uint32_t level) {
  const Model* m = AsModel(model);
  const Level* l = m ? m->FindLevel(level) : nullptr;
  return l ? l->colour : 0;
}

StatusInt hsaLevel_getIdByName(PlxModelRef* model, const wchar_t* name, uint32_t* level) {
  const Model* m = AsModel(model);
  if (!m || !name || !level) return HSA_ERROR;
  for (const auto& l : m->levels)
    if (l.name == name) {
      *level = l.id;
      return HSA_SUCCESS;
    }
  return HSA_ERROR;
}

// Creation is refused for a missing or read-only model, a reference, a name with invalid
// characters, or a name already in use. The new id is one past the largest existing id and at
// least 1: ids 1 and 4 give 5.
StatusInt hsaLevel_create(PlxModelRef* model, const wchar_t* name, uint32_t* level) {
  Model* m = AsModel(model);
  uint32_t existing;
  if (!m || m->readOnly || hsaModelRef_isReference(model) || !hsaLevelName_hasValidCharacters(name) ||
      hsaLevel_getIdByName(model, name, &existing) == HSA_SUCCESS)
    return HSA_ERROR;
  uint32_t id = 1;
  for (const auto& l : m->levels) id = std::max(id, l.id + 1);
  Level l;
  l.id = id;
  l.name = name;
  m->levels.push_back(l);
  if (m->file) m->file->dirty = true;
  if (level) *level = id;
  return HSA_SUCCESS;
}

bool hsaLevelName_hasValidCharacters(const wchar_t* name) {
  if (!name || !*name) return false;
  for (const wchar_t* p = name; *p; ++p)
    if (InvalidLevelChar(*p)) return false;
  return true;
}

// Replaces each invalid character with '_' in place and returns how many were replaced.
int hsaLevelName_replaceInvalidCharacters(wchar_t* name) {
  if (!name) return 0;
  int n = 0;
  for (wchar_t* p = name; *p; ++p)
    if (InvalidLevelChar(*p)) {
      *p = L'_';
      ++n;
    }
  return n;
}

StatusInt hsaColor_elementColorToRGB(RgbColorDef* rgb, void*, PlxModelRef* model, int colour, int) {
  // Out-of-range indices fail here, before TableColour, which expects 0 to 255.
  if (!rgb || colour < 0 || colour > 255) return HSA_ERROR;
  *rgb = TableColour(AsModel(model), colour);
  return HSA_SUCCESS;
}

// Same conversion with the arguments in another order; the trailing flag is ignored.
StatusInt hsaColor_elementColorToRGB(int colour, PlxModelRef* model, RgbColorDef* rgb, void* palette, bool) {
  return hsaColor_elementColorToRGB(rgb, palette, model, colour, 0);
}

// Returns the index of the nearest colour by squared RGB distance. A tie keeps the lower index,
// and an exact match stops the search. (250, 250, 250) gives 0, the white entry, at distance 75.
int hsaColor_elementColorFromRGB(PlxModelRef* model, const RgbColorDef* rgb) {
  if (!rgb) return 0;
  const Model* m = AsModel(model);
  // The model's table read once, not entry by entry through its overrides.
  std::array<RgbColorDef, 256> own;
  const bool overridden = m && !m->colourOverrides.empty();
  // Overrides are merged into a local copy only when there are some; otherwise the shared table is
  // read directly.
  if (overridden)
    for (int i = 0; i < 256; ++i) own[static_cast<size_t>(i)] = TableColour(m, i);
  const std::array<RgbColorDef, 256>& table = overridden ? own : DefaultTable();
  int best = 0;
  // -1 means no candidate yet.
  long bestD = -1;
  for (int i = 0; i < 256; ++i) {
    const RgbColorDef& c = table[static_cast<size_t>(i)];
    const long dr = c.red - rgb->red, dg = c.green - rgb->green, db = c.blue - rgb->blue;
    const long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

int hsaColor_elementColorFromRGB(int red, int green, int blue, PlxModelRef* model) {
  RgbColorDef c;
  // Out-of-range components are clamped, so 300 counts as 255.
  c.red = static_cast<unsigned char>(std::clamp(red, 0, 255));
  c.green = static_cast<unsigned char>(std::clamp(green, 0, 255));
  c.blue = static_cast<unsigned char>(std::clamp(blue, 0, 255));
  return hsaColor_elementColorFromRGB(model, &c);
}

// Each active query reads its key from the session's "active" object and gives 0 when the object
// or key is missing.
uint32_t hsaActive_getLevel() {
  const auto* a = Active();
  return a ? a->value("level", 0u) : 0u;
}
int hsaActive_getColor() {
  const auto* a = Active();
  return a ? a->value("colour", 0) : 0;
}
int hsaActive_getStyle() {
  const auto* a = Active();
  return a ? a->value("style", 0) : 0;
}
int hsaActive_getWeight() {
  const auto* a = Active();
  return a ? a->value("weight", 0) : 0;
}
