// Materials of exported elements: materials and material lists from the
// material text, shared by name; layer set usages of layered walls, one layer
// per leaf, shared when equal.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/recipegen.h>
#include <hostdata/WallClass.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>

#include "engine/ConfigSwitch.h"
#include "engine/CurrentModel.h"
#include "engine/DataGroupListModel.h"
#include "engine/Model.h"
#include "entities/MaterialSelects.h"
#include "ifc2x3/IfcMaterial.h"
#include "ifc2x3/IfcMaterialLayer.h"
#include "ifc2x3/IfcMaterialLayerSet.h"
#include "ifc2x3/IfcMaterialLayerSetUsage.h"
#include "ifc2x3/IfcMaterialList.h"
#include "ifc2x3/IfcMaterialSelect.h"

namespace {

using namespace ifc2x3;

constexpr size_t kSourceChars = 1022;
constexpr size_t kMaterialNameChars = 2046;
constexpr int kPartChars = 512;
// Offsets of two usages closer than this (in file units) are the same.
constexpr double kOffsetTolerance = 1e-9;

ConfigSwitch g_familyInName(L"IFC_EXP_MaterialUsesFamilyName", false);

// Strips leading and trailing whitespace as iswspace sees it. An all-blank text leaves the forward
// search at the end and the reverse one at the start, so `begin < end` fails and gives an empty
// string instead of a range that runs backwards.
std::wstring Trimmed(const std::wstring& text) {
  const auto blank = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
  const auto begin = std::find_if_not(text.begin(), text.end(), blank);
  const auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return begin < end ? std::wstring(begin, end) : std::wstring();
}

// A null recipe or a getter that returns nonzero gives an empty text. The last slot is forced to a
// terminator, so a text the getter fills to the brink still ends inside the buffer.
std::wstring PartText(vnformrecipe* recipe, StatusInt (*get)(const vnformrecipe*, wchar_t*, int)) {
  wchar_t text[kPartChars];  // the host writes the text with its end
  if (!recipe || get(recipe, text, kPartChars) != 0) return {};
  text[kPartChars - 1] = L'\0';
  return text;
}

// The current model's list pairing each source text with the member made from it. Without a model
// or design it is null: createFromNames then remembers nothing and findByKey finds nothing.
std::vector<std::pair<std::wstring, RoseObject*>>* MaterialKeys() {
  VNTarquenModel* model = CurrentModelContext_get()->model;
  return model && model->design ? &model->materialKeys : nullptr;
}

// Wraps an existing member in a new select of the design. A member of none of the three types
// leaves the select without a member; a failed Create is returned unset.
IfcMaterialSelect SelectOf(RoseDesign* design, RoseObject* member) {
  IfcMaterialSelect select = IfcMaterialSelect::Create(design);
  if (!select) return select;
  if (auto* material = rose_cast<IfcMaterial>(member))
    select._IfcMaterial(material);
  else if (auto* list = rose_cast<IfcMaterialList>(member))
    select._IfcMaterialList(list);
  else if (auto* usage = rose_cast<IfcMaterialLayerSetUsage>(member))
    select._IfcMaterialLayerSetUsage(usage);
  return select;
}

// Where the first leaf's right side lies off the base line, the wall's axis:
// by its offset type (-t, -t / 2 or 0), and by the base offset of a straight
// leaf whose body the host keeps apart from its base line; a curved leaf's side
// the layer set runs from.
double ReferenceOffset(vnformrecipe* first, bool positive) {
  // No first recipe means the layer set starts on the base line.
  if (!first) return 0.0;
  // A curved layer set starts where its first layer lies across the arc, on the side it runs from.
  if (double low = 0, high = 0; hostdata::ArcLayerAcrossAxis(first, &low, &high)) return positive ? low : high;
  // A thickness getter that fails leaves 0, so the offset type alone decides.
  double thickness = 0.0;
  hsaVNFormRecipe_getThickness(first, &thickness);
  const double byType = hostdata::RightFaceByOffsetType(hsaVNFormRecipe_getOffsetType(first), thickness);
  vnplane left{}, right{};
  DPoint3d start, end;
  // Recipes that are not linear, or whose faces or base line cannot be read, fall back to the
  // offset type.
  if (!hsaVNFormRecipe_isLinearRecipe(first) || hsaVNFormRecipeLinear_getLeftAndRightPlane(first, &left, &right) != 0 ||
      hsaVNFormRecipeLinear_getBaseLine(first, &start, &end) != 0)
    return byType;
  // Signed distance of the right face from the base line's start, measured along the left face's
  // normal. For example, start (0,0,0), right origin (0,-200,0) and left normal (0,1,0) give -200.
  const DVec3d fromBase{right.origin.x - start.x, right.origin.y - start.y, right.origin.z - start.z};
  return fromBase.x * left.normal.x + fromBase.y * left.normal.y + fromBase.z * left.normal.z;
}

// Thicknesses and offsets of host recipes are divided by this before they are written to the file.
double UorScale() { return CurrentModelContext_getScaleUORsToMeters(CurrentModelContext_get()); }

}  // namespace

// --- names ----------------------------------------------------------------------

void GetMaterialPropertyNames(ListModel* rows, std::vector<std::wstring>* out) {
  // Appends to *out without clearing it. It does nothing when there is no output list, the config
  // variable is unset or empty, or the property cannot be read.
  if (!out) return;
  std::wstring path;
  if (hsaSystem_getCfgVar(path, L"IFC_EXP_MaterialProperty") != 0 || path.empty()) return;
  // Backslashes become slashes before the path is looked up in the rows.
  std::replace(path.begin(), path.end(), L'\\', L'/');
  const wchar_t* value = nullptr;
  if (!rows || DataGroupListModel_getPropertyByPath(rows, path.c_str(), &value, nullptr, nullptr, nullptr) != 0 ||
      !value || !*value)
    return;
  const std::wstring text = value;
  const size_t marker = text.find(L"::");
  // A value without "::" gives no names.
  if (marker == std::wstring::npos) return;
  // Splits what follows "::" at each '+', keeping empty pieces: "Wall::Brick++Air" gives Brick,
  // "", Air, and "Wall::" gives one empty name.
  for (size_t begin = marker + 2;;) {
    const size_t plus = text.find(L'+', begin);
    out->push_back(text.substr(begin, plus == std::wstring::npos ? std::wstring::npos : plus - begin));
    if (plus == std::wstring::npos) return;
    begin = plus + 1;
  }
}

namespace ifc2x3 {

// Without a design there is nothing to search or create in. Names are matched after UTF-8 encoding
// against every material of the design, and the first equal one is reused, so one text always maps
// to one material. A null name counts as empty.
IfcMaterial* IfcMaterial::FindOrCreate(const vnwstring* family, const wchar_t* name) {
  RoseDesign* design = CurrentModelContext_getDesign();
  if (!design) return nullptr;
  std::wstring text = name ? name : L"";
  if (g_familyInName.On()) {
    // With the switch on, family "Wall" and name "Brick" become "Wall:-:Brick", so one part name
    // under two families gives two materials.
    text = std::wstring(family ? family : L"").append(L":-:").append(text);
    if (text.size() > kMaterialNameChars) text.resize(kMaterialNameChars);
  }
  const std::string utf8 = wcs2ifc_Encode(text.c_str(), CP_UTF8);
  RoseCursor materials(design, Domain());
  while (RoseObject* object = materials.Next()) {
    auto* material = rose_cast<IfcMaterial>(object);
    const char* stored = material && material->isset_Name() ? material->Name() : nullptr;
    if (stored && utf8 == stored) return material;
  }
  // A failed Create returns null, and callers skip the material.
  IfcMaterial* material = Create(design);
  if (material) material->Name(utf8);
  return material;
}

// The family always comes from the recipe; the part name does too, unless a name is passed.
IfcMaterial* IfcMaterial::FindOrCreateForFormRecipe(vnformrecipe* recipe, const wchar_t* name) {
  const std::wstring family = PartText(recipe, hsaVNFormRecipe_getPartFamilyName);
  const std::wstring part = name ? std::wstring(name) : PartText(recipe, hsaVNFormRecipe_getPartName);
  return FindOrCreate(family.c_str(), part.c_str());
}

// A list matches only when it holds the same material pointers in the same order: {Brick, Air} and
// {Air, Brick} are two lists. Duplicates are kept, so "Brick;Brick" gives a list of two equal
// entries.
IfcMaterialList* IfcMaterialList::FindOrCreate(const std::vector<IfcMaterial*>& materials) {
  RoseDesign* design = CurrentModelContext_getDesign();
  if (!design) return nullptr;
  RoseCursor lists(design, Domain());
  while (RoseObject* object = lists.Next()) {
    auto* list = rose_cast<IfcMaterialList>(object);
    // A non-list object yields an empty aggregate, and the next line skips it.
    const auto held = list ? list->Materials() : decltype(list->Materials())();
    if (!list || held.size() != materials.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < materials.size(); ++i) same = held[i] == materials[i];
    if (same) return list;
  }
  IfcMaterialList* list = Create(design);
  if (!list) return nullptr;
  auto held = list->init_Materials();
  for (IfcMaterial* material : materials) held.push_back(material);
  return list;
}

// --- layers -----------------------------------------------------------------------

VNTarquenResult IfcMaterialLayer::SetFromFormRecipe(vnformrecipe* recipe, const wchar_t* name) {
  double thickness = 0.0;
  // Fails before anything is set when there is no recipe or its thickness cannot be read.
  if (!recipe || hsaVNFormRecipe_getThickness(recipe, &thickness) != 0) return VNTarquen_FAILURE;
  if (IfcMaterial* material = IfcMaterial::FindOrCreateForFormRecipe(recipe, name)) Material(material);
  LayerThickness(thickness / UorScale());
  return VNTarquen_SUCCESS;
}

// Thickness is compared exactly and the material by pointer. Because materials are shared by name,
// layers with equal names and thickness count as the same.
bool IfcMaterialLayer::Differs(IfcMaterialLayer* other) {
  return !other || LayerThickness() != other->LayerThickness() || Material() != other->Material();
}

VNTarquenResult IfcMaterialLayerSet::SetFromFormRecipes(vnformrecipelist* recipes, ListModel* rows,
                                                        std::vector<RoseObject*>* created, bool* positive) {
  // *positive stays true on every failure path.
  if (positive) *positive = true;
  if (!recipes) return VNTarquen_FAILURE;
  std::vector<std::wstring> names;
  GetMaterialPropertyNames(rows, &names);
  const int count = hsaVNFormRecipeList_getCount(recipes);
  // Property names are used only when there is exactly one per recipe. For example, three names
  // for two recipes are dropped, and each layer then takes its part name from its recipe.
  if (names.size() != static_cast<size_t>(count)) names.clear();
  // Where each layer lies across the wall: a straight layer's range centre, a curved layer's faces
  // across its arc (its range bends round the centre).
  std::vector<double> across;
  std::vector<IfcMaterialLayer*> layers;
  for (int i = 0; i < count; ++i) {
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i);
    DPoint3d centre{0.0, 0.0, 0.0};
    if (double low = 0, high = 0; hostdata::ArcLayerAcrossAxis(recipe, &low, &high)) {
      across.push_back((low + high) / 2);
    } else {
      hsaVNFormRecipe_getRangeCenter(recipe, &centre);
      across.push_back(centre.y);
    }
    IfcMaterialLayer* layer = IfcMaterialLayer::Create(Design());
    // On failure, layers made so far stay in *created, but the set gets no layers.
    if (!layer) return VNTarquen_FAILURE;
    if (created) created->push_back(layer);
    // The layer's own result is ignored: a layer whose thickness cannot be read stays in the set
    // with neither thickness nor material.
    layer->SetFromFormRecipe(recipe, names.empty() ? nullptr : names[i].c_str());
    layers.push_back(layer);
  }
  auto list = init_MaterialLayers();
  for (IfcMaterialLayer* layer : layers) list.push_back(layer);
  // The sense is negative only when at least two layers exist and the first lies further across
  // than the last. For example, across {0.3, 0.1} gives negative, while {0.1, 0.3} or a single
  // layer gives positive.
  if (positive) *positive = !(across.size() >= 2 && across.front() > across.back());
  return VNTarquen_SUCCESS;
}

// Layers are compared pairwise in order. A null own layer counts as a difference, and two empty
// sets are equal.
bool IfcMaterialLayerSet::Differs(IfcMaterialLayerSet* other) {
  if (!other) return true;
  const auto mine = MaterialLayers();
  const auto theirs = other->MaterialLayers();
  if (mine.size() != theirs.size()) return true;
  for (size_t i = 0; i < mine.size(); ++i)
    if (!mine[i] || mine[i]->Differs(theirs[i])) return true;
  return false;
}

VNTarquenResult IfcMaterialLayerSetUsage::SetFromFormRecipes(vnformrecipelist* recipes, ListModel* rows,
                                                             std::vector<RoseObject*>* created) {
  if (!recipes) return VNTarquen_FAILURE;
  IfcMaterialLayerSet* set = IfcMaterialLayerSet::Create(Design());
  if (!set) return VNTarquen_FAILURE;
  // The set is listed before its layers, so a caller can trash everything made even if the layers
  // fail.
  if (created) created->push_back(set);
  bool positive = true;
  if (const VNTarquenResult layers = set->SetFromFormRecipes(recipes, rows, created, &positive);
      layers != VNTarquen_SUCCESS)
    return layers;
  ForLayerSet(set);
  LayerSetDirection(IfcLayerSetDirectionEnum_AXIS2);
  DirectionSense(positive ? IfcDirectionSenseEnum_POSITIVE : IfcDirectionSenseEnum_NEGATIVE);
  // The offset uses the sense just found, so a reversed layer order also takes the other arc side.
  OffsetFromReferenceLine(ReferenceOffset(hsaVNFormRecipeList_getFormRecipe(recipes, 0), positive) / UorScale());
  return VNTarquen_SUCCESS;
}

// The offset counts: the same layers placed apart are no equal usages.
bool IfcMaterialLayerSetUsage::Differs(IfcMaterialLayerSetUsage* other) {
  // A usage without a layer set never equals another, not even one that also lacks a set.
  if (!other || !ForLayerSet() || !other->ForLayerSet()) return true;
  return ForLayerSet()->Differs(other->ForLayerSet()) || LayerSetDirection() != other->LayerSetDirection() ||
         DirectionSense() != other->DirectionSense() ||
         std::fabs(OffsetFromReferenceLine() - other->OffsetFromReferenceLine()) > kOffsetTolerance;
}

}  // namespace ifc2x3

// --- selects ------------------------------------------------------------------------

IfcMaterialSelect IfcMaterialSelect_findByKey(const wchar_t* key) {
  // Returns the first entry whose text equals the key and whose member is not trashed. Trashed
  // entries stay in the list and are skipped. Each hit builds a new select entity.
  auto* keys = MaterialKeys();
  if (!keys || !key || !*key) return IfcMaterialSelect();
  for (const auto& [text, member] : *keys)
    if (text == key && !member->IsTrashed()) return SelectOf(CurrentModelContext_getDesign(), member);
  return IfcMaterialSelect();
}

IfcMaterialSelect IfcMaterialSelect_createFromNames(const vnwstring* family, const vnwstring* material,
                                                    ListModel* rows) {
  std::vector<std::wstring> names;
  GetMaterialPropertyNames(rows, &names);
  // The property's first name outranks the material text. An empty first name gives no select,
  // even when a material text is given.
  std::wstring source = !names.empty() ? names.front() : material ? std::wstring(material) : std::wstring();
  if (source.empty()) return IfcMaterialSelect();
  if (IfcMaterialSelect found = IfcMaterialSelect_findByKey(source.c_str())) return found;

  std::vector<IfcMaterial*> materials;
  // Only the pieces are cut to kSourceChars; the key remembered below keeps the full source.
  const std::wstring pieces = source.substr(0, kSourceChars);
  // The `<=` bound lets the text after the last separator be read. For example, "Brick; Air,"
  // gives "Brick", "Air" and an empty piece, which is skipped.
  for (size_t begin = 0; begin <= pieces.size();) {
    const size_t end = std::min(pieces.find_first_of(L";,", begin), pieces.size());
    const std::wstring piece = Trimmed(pieces.substr(begin, end - begin));
    if (!piece.empty())
      if (IfcMaterial* made = IfcMaterial::FindOrCreate(family, piece.c_str())) materials.push_back(made);
    begin = end + 1;
  }
  if (materials.empty()) return IfcMaterialSelect();
  // One material is held directly; two or more go into a shared list.
  RoseObject* member = materials.size() == 1 ? static_cast<RoseObject*>(materials.front())
                                             : static_cast<RoseObject*>(IfcMaterialList::FindOrCreate(materials));
  if (!member) return IfcMaterialSelect();
  if (auto* keys = MaterialKeys()) keys->emplace_back(source, member);
  return SelectOf(CurrentModelContext_getDesign(), member);
}

IfcMaterialSelect IfcMaterialSelect_createFromFormRecipe(vnformrecipe* recipe, ListModel* rows) {
  if (!recipe) return IfcMaterialSelect();
  const std::wstring family = PartText(recipe, hsaVNFormRecipe_getPartFamilyName);
  const std::wstring part = PartText(recipe, hsaVNFormRecipe_getPartName);
  return IfcMaterialSelect_createFromNames(family.c_str(), part.c_str(), rows);
}

VNTarquenResult IfcMaterialSelect_setLayerSetUsage(IfcMaterialSelect& select, vnformrecipelist* recipes,
                                                   ListModel* rows, std::vector<RoseObject*>* created) {
  // The select must already exist.
  if (!select || !recipes) return VNTarquen_FAILURE;
  IfcMaterialLayerSetUsage* usage = IfcMaterialLayerSetUsage::Create(CurrentModelContext_getDesign());
  if (!usage) return VNTarquen_FAILURE;
  if (created) created->push_back(usage);
  if (const VNTarquenResult result = usage->SetFromFormRecipes(recipes, rows, created); result != VNTarquen_SUCCESS)
    return result;
  // The select's member is replaced only on success.
  select._IfcMaterialLayerSetUsage(usage);
  return VNTarquen_SUCCESS;
}

// When either side lacks a usage, they differ if exactly one has a usage or their material or list
// pointers differ. Two usages compare by content.
bool IfcMaterialSelect_differs(const IfcMaterialSelect& a, const IfcMaterialSelect& b) {
  IfcMaterialLayerSetUsage* first = a._IfcMaterialLayerSetUsage();
  IfcMaterialLayerSetUsage* second = b._IfcMaterialLayerSetUsage();
  if (!first || !second)
    return first || second || a._IfcMaterial() != b._IfcMaterial() || a._IfcMaterialList() != b._IfcMaterialList();
  return first->Differs(second);
}

IfcMaterialSelect IfcMaterialSelect_share(const IfcMaterialSelect& select, RoseDesign* design,
                                          std::vector<RoseObject*>* made) {
  IfcMaterialLayerSetUsage* usage = select._IfcMaterialLayerSetUsage();
  // Nothing is shared when there is no usage or no list of made entities.
  if (!usage || !made) return select;
  if (IfcMaterialSelect equal = IfcMaterialSelect_findEqual(select, design)) {
    // Everything made is trashed, including the new usage, its set and its layers; the shared
    // materials are not in the list.
    for (RoseObject* object : *made) object->MoveToTrash();
    made->clear();
    return equal;
  }
  // Usages placed apart may still share their layers.
  IfcMaterialLayerSet* own = usage->ForLayerSet();
  RoseCursor sets(design, IfcMaterialLayerSet::Domain());
  while (RoseObject* object = sets.Next()) {
    auto* set = rose_cast<IfcMaterialLayerSet>(object);
    // Only a set other than the usage's own, and equal to it, is taken; the first match wins.
    if (!set || set == own || !own || own->Differs(set)) continue;
    usage->ForLayerSet(set);
    // The usage is kept, but the own set and its layers, now unused, are trashed. When no set
    // matches, *made is left as it was.
    for (RoseObject* entity : *made)
      if (entity != usage) entity->MoveToTrash();
    made->clear();
    break;
  }
  return select;
}

IfcMaterialSelect IfcMaterialSelect_findEqual(const IfcMaterialSelect& select, RoseDesign* design) {
  IfcMaterialLayerSetUsage* own = select._IfcMaterialLayerSetUsage();
  if (!design || !own) return IfcMaterialSelect();
  RoseCursor usages(design, IfcMaterialLayerSetUsage::Domain());
  while (RoseObject* object = usages.Next()) {
    auto* usage = rose_cast<IfcMaterialLayerSetUsage>(object);
    // The first other usage with equal layers, direction, sense and offset is wrapped in a new
    // select.
    if (usage && usage != own && !own->Differs(usage)) return SelectOf(design, usage);
  }
  return IfcMaterialSelect();
}
