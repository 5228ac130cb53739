// The form-recipe pass: compound-wall members and the forms of graphic groups collected during a
// model's scan and exported after it in groups, so that the pieces of one compound element, or the
// forms of one imported product, become one IFC product; and the property sets a form keeps as
// text in its extra data.
#include <orlund/FormRecipePass.h>

#include <cwchar>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/framework/props.h>
#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <orlund/ElementExport.h>
#include <orlund/Messages.h>
#include <orlund/ModelWalk.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/VnHelper.h>

// Holds the collected records in a host item list. Records are appended during a scan, and the
// list is rebuilt empty after each pass.
struct VNIfcFormRecipeCollector {
  vnitemlist* records = hsaVNItemList_construct();
};

namespace {

// The extra-data slot whose lines ExtraDataSet reads as a property set.
constexpr int kExtraDataPropertySets = 40;
// Value type codes passed to hsaVNPropertySet_addProperty. MeasureKindOf returns 0 for a measure
// it does not know.
constexpr int kTextValue = 1, kIntegerValue = 3, kDoubleValue = 4;

// One recipe as collected: the key it is grouped on, its height and thickness, and the id list and
// model needed to read it again during the pass.
struct CollectedRecipe {
  uint64_t group = 0;
  double height = 0.0;
  double thickness = 0.0;
  vnidlist* ids = nullptr;
  PlxModelRef* model = nullptr;
};

// The item-list destructor for a record: it frees the record's id list and then the record, and it
// ignores null.
void FreeCollectedRecipe(void* record) {
  auto* collected = static_cast<CollectedRecipe*>(record);
  if (!collected) return;
  hsaVNIdList_free(&collected->ids);
  delete collected;
}

using Descr = hsa::Owned<hsaElmdscr_freeAll>;
using Ids = hsa::Owned<hsaVNIdList_free>;
using Recipes = hsa::Owned<hsaVNFormRecipeList_free>;

// The compound form an element belongs to: the one it is a member of, or the one whose leaves
// its own record holds; 0 for none.
uint64_t CompoundIdOf(const KCElementDescr* element) {
  // Only a parent reported with kind 2 counts. Any other kind, a failed lookup, or a missing
  // element or reference gives 0.
  int kind = 0;
  uint64_t parent = 0;
  return element && element->elementRef &&
                 hsaVNElementRef_getFormOrCompoundFormParentId(element->elementRef, &kind, &parent) == HSA_SUCCESS &&
                 kind == 2
             ? parent
             : 0;
}

// Builds an element from the recipe's id list in the recipe's model and asks it for its compound.
// Any failure along the way gives 0.
uint64_t CompoundIdOf(vnformrecipe* recipe) {
  Ids ids;
  Descr element;
  if (hsaVNFormRecipe_getIdList(recipe, ids.Out()) != HSA_SUCCESS || !ids.get() ||
      hsaVNElmdscr_constructFromIdList(element.Out(), ids.get(), hsaVNFormRecipe_getModelRef(recipe)) != HSA_SUCCESS)
    return 0;
  return CompoundIdOf(element.get());
}

// Only linear, line-string and arc recipes report a thickness; every other type gives 0.
double RecipeThickness(const vnformrecipe* recipe) {
  double thickness = 0.0;
  switch (hsaVNFormRecipe_getType(recipe)) {
    case HSA_VN_FORM_LINEAR:
      hsaVNFormRecipeLinear_getThickness(recipe, &thickness);
      break;
    case HSA_VN_FORM_LINESTRING:
      hsaVNFormRecipeLineString_getThickness(recipe, &thickness);
      break;
    case HSA_VN_FORM_ARC:
      hsaVNFormRecipeArc_getThickness(recipe, &thickness);
      break;
    default:
      break;
  }
  return thickness;
}

// Looks only at the first id of the list; an empty list counts as having no GUID.
bool HasGuid(vnidlist* ids) {
  vnid* first = hsaVNIdList_getId(ids, 0);
  return first && hsaVNId_hasGuid(first);
}

// Appends the element's data-group rows to the list model, scaled by the given factor. A null
// element adds nothing.
void AddRows(VNIfcExportSettings* settings, ListModel* rows, KCElementDescr* element, double scale) {
  if (element) VNIfcDataGroup_buildListModelFromDataGroup(rows, element, settings->overrideDataGroups, scale, false);
}

// The typed value of a property line by its measure type: the value type and whether the
// measure type stays as the property's units.
struct MeasureKind {
  int type = 0;
  bool units = false;
};

// Compares without regard to case. The long list gives doubles that keep the measure as units.
// IfcReal and IfcInteger are typed without units. IfcIntegerCountRateMeasure and IfcTimeStamp are
// integers with units. The four text types are text without units. Anything else gives type 0 with
// units.
MeasureKind MeasureKindOf(const std::wstring& measure) {
  static const wchar_t* const kDoubles[] = {L"IfcAbsorbedDoseMeasure",
                                            L"IfcAccelerationMeasure",
                                            L"IfcAmountOfSubstanceMeasure",
                                            L"IfcAngularVelocityMeasure",
                                            L"IfcAreaMeasure",
                                            L"IfcContextDependentMeasure",
                                            L"IfcCountMeasure",
                                            L"IfcDoseEquivalentMeasure",
                                            L"IfcDynamicViscosityMeasure",
                                            L"IfcElectricCapacitanceMeasure",
                                            L"IfcElectricChargeMeasure",
                                            L"IfcElectricConductanceMeasure",
                                            L"IfcElectricCurrentMeasure",
                                            L"IfcElectricResistanceMeasure",
                                            L"IfcElectricVoltageMeasure",
                                            L"IfcEnergyMeasure",
                                            L"IfcForceMeasure",
                                            L"IfcFrequencyMeasure",
                                            L"IfcHeatFluxDensityMeasure",
                                            L"IfcIlluminanceMeasure",
                                            L"IfcInductanceMeasure",
                                            L"IfcIsothermalMoistureCapacityMeasure",
                                            L"IfcKinematicViscosityMeasure",
                                            L"IfcLengthMeasure",
                                            L"IfcLinearForceMeasure",
                                            L"IfcLinearMomentMeasure",
                                            L"IfcLinearStiffnessMeasure",
                                            L"IfcLinearVelocityMeasure",
                                            L"IfcLuminousFluxMeasure",
                                            L"IfcLuminousIntensityMeasure",
                                            L"IfcMagneticFluxDensityMeasure",
                                            L"IfcMagneticFluxMeasure",
                                            L"IfcMassDensityMeasure",
                                            L"IfcMassFlowRateMeasure",
                                            L"IfcMassMeasure",
                                            L"IfcModulusOfElasticityMeasure",
                                            L"IfcModulusOfSubgradeReactionMeasure",
                                            L"IfcMoistureDiffusivityMeasure",
                                            L"IfcMolecularWeightMeasure",
                                            L"IfcMomentOfInertiaMeasure",
                                            L"IfcMonetaryMeasure",
                                            L"IfcNormalisedRatioMeasure",
                                            L"IfcNumericMeasure",
                                            L"IfcParameterValue",
                                            L"IfcPlanarForceMeasure",
                                            L"IfcPlaneAngleMeasure",
                                            L"IfcPositiveLengthMeasure",
                                            L"IfcPositivePlaneAngleMeasure",
                                            L"IfcPositiveRatioMeasure",
                                            L"IfcPowerMeasure",
                                            L"IfcPressureMeasure",
                                            L"IfcRadioActivityMeasure",
                                            L"IfcRatioMeasure",
                                            L"IfcRotationalFrequencyMeasure",
                                            L"IfcRotationalStiffnessMeasure",
                                            L"IfcShearModulusMeasure",
                                            L"IfcSolidAngleMeasure",
                                            L"IfcSpecificHeatCapacityMeasure",
                                            L"IfcThermalAdmittanceMeasure",
                                            L"IfcThermalConductivityMeasure",
                                            L"IfcThermalResistanceMeasure",
                                            L"IfcThermalTransmittanceMeasure",
                                            L"IfcThermodynamicTemperatureMeasure",
                                            L"IfcTimeMeasure",
                                            L"IfcTorqueMeasure",
                                            L"IfcVaporPermeabilityMeasure",
                                            L"IfcVolumeMeasure",
                                            L"IfcVolumetricFlowRateMeasure"};
  auto is = [&measure](const wchar_t* name) { return _wcsicmp(measure.c_str(), name) == 0; };
  for (const wchar_t* name : kDoubles)
    if (is(name)) return {kDoubleValue, true};
  if (is(L"IfcReal")) return {kDoubleValue, false};
  if (is(L"IfcInteger")) return {kIntegerValue, false};
  if (is(L"IfcIntegerCountRateMeasure") || is(L"IfcTimeStamp")) return {kIntegerValue, true};
  if (is(L"IfcDescriptiveMeasure") || is(L"IfcIdentifier") || is(L"IfcLabel") || is(L"IfcText"))
    return {kTextValue, false};
  return {0, true};
}

// Splits on every comma with no trimming or quoting, so "a,,b" gives a, an empty field and b. A
// line without a comma, even an empty one, gives one field, so the result is never empty.
std::vector<std::wstring> SplitFields(const std::wstring& line) {
  std::vector<std::wstring> fields;
  size_t start = 0;
  for (size_t comma; (comma = line.find(L',', start)) != std::wstring::npos; start = comma + 1)
    fields.push_back(line.substr(start, comma - start));
  fields.push_back(line.substr(start));
  return fields;
}

}  // namespace

// Returns null when allocation fails. The functions below treat a null collector as having nothing
// to do.
VNIfcFormRecipeCollector* VNIfcExporter_createFormRecipeCollector() {
  return new (std::nothrow) VNIfcFormRecipeCollector;
}

// Frees the records and the collector, then nulls the caller's pointer, so a second call does
// nothing.
void VNIfcExporter_freeFormRecipeCollector(VNIfcFormRecipeCollector** collector) {
  if (!collector || !*collector) return;
  hsaVNItemList_free(&(*collector)->records);
  delete *collector;
  *collector = nullptr;
}

bool VNIfcExporter_isFormRecipeCollectorEmpty(const VNIfcFormRecipeCollector* collector) {
  // A null collector counts as empty; otherwise only the presence of a first record is checked.
  return !collector || !hsaVNItemList_getVal(collector->records, 0);
}

int VNIfcExporter_collectFormRecipe(vnformrecipe* recipe, VNIfcFormRecipeCollector* collector) {
  // A null recipe is an error. A null collector or a failed allocation returns 0, and the recipe
  // is then not collected.
  if (!recipe) return HSA_ERROR;
  if (!collector) return 0;
  auto* record = new (std::nothrow) CollectedRecipe;
  if (!record) return 0;
  hsaVNFormRecipe_getIdList(recipe, &record->ids);
  record->model = hsaVNFormRecipe_getModelRef(recipe);
  // A recipe without its own model will later be read from the model that is active now.
  if (!record->model) record->model = hsaModelRef_getActive();
  hsaVNFormRecipe_getHeight(recipe, &record->height);
  record->thickness = RecipeThickness(recipe);
  // The group key starts as the element's graphic group. It is replaced by the compound form's id
  // when there is one, so the members of a compound sort together even across graphic groups.
  Descr element;
  if (record->ids && hsaVNElmdscr_constructFromIdList(element.Out(), record->ids, record->model) == HSA_SUCCESS &&
      element.get()) {
    record->group = element.get()->el.graphicGroup;
    if (const uint64_t compound = CompoundIdOf(element.get())) record->group = compound;
  }
  // If the list cannot take the record, the record is freed here, since no list owns it.
  if (hsaVNItemList_append(collector->records, record, FreeCollectedRecipe) != HSA_SUCCESS) FreeCollectedRecipe(record);
  return 0;
}

double VNIfcExporter_recipeThicknessKey(const void* record) {
  // The thickness is negated so that ascending order on this key puts thicker recipes first: 0.2
  // gives -0.2, which comes before the -0.1 of 0.1.
  return record ? -static_cast<const CollectedRecipe*>(record)->thickness : 0.0;
}

double VNIfcExporter_recipeGroupKey(const void* record) {
  // The group id as a double, used as the sort key that brings the records of one group together.
  return record ? static_cast<double>(static_cast<const CollectedRecipe*>(record)->group) : 0.0;
}

int VNIfcExporter_runFormRecipePass(VNIfcExportSettings* settings, VNTarquenModel* refModel,
                                    VNIfcFormRecipeCollector* collector, int level) {
  // Sorts by thickness and then by group, so the group sort decides the final order. After export
  // the records are freed and the list is rebuilt, so the collector starts empty for the next
  // model.
  if (!collector) return 0;
  hsaVNItemList_sortOnDoubleVal(collector->records, VNIfcExporter_recipeThicknessKey);
  hsaVNItemList_sortOnDoubleVal(collector->records, VNIfcExporter_recipeGroupKey);
  const int result = VNIfcExporter_exportFormRecipePass(settings, refModel, collector, level);
  hsaVNItemList_free(&collector->records);
  collector->records = hsaVNItemList_construct();
  return result;
}

int VNIfcExporter_exportFormRecipePass(VNIfcExportSettings* settings, VNTarquenModel* refModel,
                                       VNIfcFormRecipeCollector* collector, int level) {
  if (!settings) return HSA_ERROR;
  // Walks the sorted records and reads each one's recipes from its model into one accumulated
  // list. That list is exported whenever the group changes after a nonzero group, and once more at
  // the end for what is left.
  if (VNIfcExporter_isFormRecipeCollectorEmpty(collector)) return 0;
  int result = 0;
  bool haveGroup = false;
  uint64_t group = 0;
  Recipes accumulated{hsaVNFormRecipeList_construct()};
  for (int k = 0;; ++k) {
    const auto* record = static_cast<const CollectedRecipe*>(hsaVNItemList_getVal(collector->records, k));
    if (!record) break;
    // For records with groups 5, 5 and 8, the two group-5 records' recipes are exported together
    // before the group-8 record's recipes are read.
    if (haveGroup && group != 0 && record->group != group) {
      result = VNIfcExporter_exportCompoundForms(settings, refModel, accumulated.Address(), level);
      *accumulated.Out() = hsaVNFormRecipeList_construct();
    }
    // A record whose recipes cannot be read adds nothing, but its group still becomes the current
    // one.
    Recipes read;
    if (hsaVNModelRef_readFormRecipeListByIdList(record->model, record->ids, read.Out()) == HSA_SUCCESS && read.get())
      hsaVNFormRecipeList_insertList(accumulated.get(), read.Address());
    group = record->group;
    haveGroup = true;
  }
  if (hsaVNFormRecipeList_getCount(accumulated.get()) > 0)
    result = VNIfcExporter_exportCompoundForms(settings, refModel, accumulated.Address(), level);
  return result;
}

int VNIfcExporter_exportCompoundForms(VNIfcExportSettings* settings, VNTarquenModel* refModel,
                                      vnformrecipelist** recipes, int level) {
  // An absent or empty list exports nothing and returns 0.
  if (!recipes || hsaVNFormRecipeList_getCount(*recipes) == 0) return 0;
  int result = 0;
  // The host list cannot unlink a recipe: each step copies the members of one compound form,
  // identity kept, into a list of their own and the rest into the list that goes on.
  for (;;) {
    // Each round takes the first nonzero compound id it meets as the round's compound. Recipes
    // with that id go to split; all others, including those in no compound, go to rest.
    uint64_t compound = 0;
    Recipes split{hsaVNFormRecipeList_construct()}, rest{hsaVNFormRecipeList_construct()};
    for (vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(*recipes, 0); r;
         r = hsaVNFormRecipeList_getNext(*recipes, r)) {
      const uint64_t id = CompoundIdOf(r);
      if (compound == 0 && id != 0) compound = id;
      vnformrecipe* copy = nullptr;
      // Each recipe is copied with its id kept; a recipe whose copy fails is left out of both
      // lists.
      if (hsaVNFormRecipe_duplicateId(&copy, r) == HSA_SUCCESS && copy)
        hsaVNFormRecipeList_append(id != 0 && id == compound ? split.get() : rest.get(), copy);
    }
    // With no compound left, the caller's list is kept as it is and now holds only recipes outside
    // any compound.
    if (compound == 0) break;
    // The rest replaces the caller's list, then the compound's members are exported as one
    // product. For compound ids 5, 0, 5 and 7, the rounds export the two 5s and then the 7, and
    // the recipe with id 0 is exported after the loop.
    hsaVNFormRecipeList_free(recipes);
    *recipes = rest.Release();
    result += VNIfcExporter_exportFormRecipeList(settings, refModel, split.Address(), level);
  }
  result += VNIfcExporter_exportFormRecipeList(settings, refModel, recipes, level);
  return result;
}

int VNIfcExporter_exportFormRecipeList(VNIfcExportSettings* settings, VNTarquenModel* refModel,
                                       vnformrecipelist** recipes, int level) {
  // Returns 0 without doing anything when settings or the list are missing, or the list is empty.
  if (!settings || !recipes || hsaVNFormRecipeList_getCount(*recipes) == 0) return 0;
  VNTarquenModel* model = settings->model;
  // Collects data-group rows from the compound element or from each member. The rows feed the
  // GUID, the catalog item and the engine call, and are destroyed at the end.
  ListModel* rows = hsaListModel_create(7);
  const double scale = VNTarquenModel_getScaleUORsToMeters(model);
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(*recipes, 0);

  // The compound element of the group, when its members belong to one.
  Descr compound, element;
  Ids identity;
  {
    PlxModelRef* recipeModel = hsaVNFormRecipe_getModelRef(first);
    // The parent is taken from the first recipe only. It is accepted as the compound element only
    // when a compound form list can be built from it; otherwise the group is handled as separate
    // members.
    if (const uint64_t parent = CompoundIdOf(first)) {
      HsaAssociation association;
      association.elementId = parent;
      Descr candidate;
      vncompoundformlist* forms = nullptr;
      if (hsaAssoc_getElementDescr(candidate.Out(), &association, recipeModel) == HSA_SUCCESS && candidate.get() &&
          hsaVNCompoundFormList_constructFromElmdscr(&forms, candidate.get()) == HSA_SUCCESS && forms) {
        *compound.Out() = candidate.Release();
        hsaVNIdList_constructFromElmdscr(identity.Out(), compound.get());
        AddRows(settings, rows, compound.get(), scale);
      }
      hsaVNCompoundFormList_free(&forms);
    }
    // The compound element's list leads with its attachments' ids in a reference; the GUID of a
    // member's identity (an imported product's layers keep the product's) is its identity then.
    if (compound.get() && !(identity.get() && HasGuid(identity.get())))
      for (vnformrecipe* r = first; r; r = hsaVNFormRecipeList_getNext(*recipes, r)) {
        Ids ids;
        // The first member whose id list starts with a GUID replaces the compound's identity; if
        // no member has one, the compound's own list stays.
        if (hsaVNFormRecipe_getIdList(r, ids.Out()) != HSA_SUCCESS || !ids.get() || !HasGuid(ids.get())) continue;
        *identity.Out() = ids.Release();
        break;
      }
  }
  // Without a compound, every member's element adds its rows. The first member whose ids carry a
  // GUID gives both the owner element and the identity; when none does, the first recipe gives
  // both.
  if (!compound.get()) {
    vnformrecipe* chosen = nullptr;
    for (vnformrecipe* r = first; r; r = hsaVNFormRecipeList_getNext(*recipes, r)) {
      Ids ids;
      hsaVNFormRecipe_getIdList(r, ids.Out());
      Descr owner;
      if (ids.get()) hsaVNElmdscr_constructFromIdList(owner.Out(), ids.get(), hsaVNFormRecipe_getModelRef(r));
      AddRows(settings, rows, owner.get(), scale);
      if (!chosen && ids.get() && HasGuid(ids.get())) {
        chosen = r;
        *element.Out() = owner.Release();
      }
    }
    if (!chosen) {
      chosen = first;
      Ids ids;
      hsaVNFormRecipe_getIdList(first, ids.Out());
      if (ids.get()) hsaVNElmdscr_constructFromIdList(element.Out(), ids.get(), hsaVNFormRecipe_getModelRef(first));
    }
    hsaVNFormRecipe_getIdList(chosen, identity.Out());
  }
  // The owner is the compound element when one was found, otherwise the chosen member's element.
  // It can be null when no element could be built.
  KCElementDescr* owner = compound.get() ? compound.get() : element.get();

  vnpropertysetlist* propertySets = VNIfcExporter_formPropertySets(owner, first);
  // Recorded before a data-group GUID may be set, so the identity is stored back on the owner
  // below only when it had no GUID of its own.
  const bool hadNoGuid = identity.get() && !HasGuid(identity.get());
  if (settings->useDataGroupGuid && hadNoGuid) VNIfcExporter_setGuidFromListModel(identity.get(), rows);
  std::wstring name = owner ? VNIfcExporter_elementName(owner) : L"";
  hsa::Owned<hsaVNLabel_free> label;
  if (owner) hsaVNLabel_getFromElement(label.Out(), owner);
  std::wstring part = vnhelper_LabelPartName(label, false), family = vnhelper_LabelPartName(label, true);
  // Part and family names go to the engine only for a compound. firstText always joins them as
  // family, two dashes, part; for example, family Wall and part Brick give Wall--Brick.
  wchar_t* const partText = compound.get() ? part.data() : nullptr;
  wchar_t* const familyText = compound.get() ? family.data() : nullptr;
  std::wstring firstText = family + L"--" + part;

  // At the structure level the engine is told where the owner element starts and, after the call,
  // where it ends.
  if (level == kVNIfcStructureLevel) VNTarquenModel_elementStartEnd(model, owner);
  vnwstringlist* catalogItem = VNIfcExporter_catalogItemList(part.c_str(), family.c_str(), rows);
  int result =
      VNTarquenModel_addFormRecipes(model, nullptr, recipes, partText, familyText, owner, nullptr, settings->tolerance,
                                    settings->maxFacetLength, propertySets, firstText.data(), name.data(), rows,
                                    catalogItem, nullptr, identity.get(), settings->useDataGroupGuid);
  if (level == kVNIfcStructureLevel) VNTarquenModel_elementStartEnd(model, nullptr);
  (void)refModel;  // none: the stored reference model is not read (Exporter.cpp)

  // On success the identity is stored back on the owner only when it had no GUID before the call.
  if (result == 0) {
    if (hadNoGuid && owner)
      VNIfcExporter_storeElementId(compound ? compound.Address() : element.Address(), identity.get());
  } else {
    // On failure, if the settings ask for it, the compound is logged as a problem, or else each
    // member element that can be built. Then HSA_ERROR is added to the engine's code.
    if (settings->logProblemElements) {
      if (compound.get()) {
        VNIfcExporter_logProblemElement(settings, compound.get());
      } else {
        for (vnformrecipe* r = first; r; r = hsaVNFormRecipeList_getNext(*recipes, r)) {
          Ids ids;
          Descr member;
          hsaVNFormRecipe_getIdList(r, ids.Out());
          if (ids.get() &&
              hsaVNElmdscr_constructFromIdList(member.Out(), ids.get(), hsaVNFormRecipe_getModelRef(r)) == HSA_SUCCESS)
            VNIfcExporter_logProblemElement(settings, member.get());
        }
      }
    }
    // Named whether the log is verbose or not: the group's elements are not in the file.
    VNIfcExporter_logElementError(settings, nullptr, identity.get(), kVNIfcMsgFormsNotExported);
    result += HSA_ERROR;
  }
  hsaVNWStringList_free(&catalogItem);
  hsaVNPropertySetList_free(&propertySets);
  hsaListModel_destroy(rows, true);
  return result;
}

namespace {

// The set of a recipe's extra data 40, or null.
vnpropertyset* ExtraDataSet(vnformrecipe* recipe) {
  // Reads the lines in the recipe's extra-data slot. A missing recipe, a failed read or no lines
  // gives null.
  StringList* lines = nullptr;
  if (!recipe || hsaVNFormRecipe_getExtraData(recipe, kExtraDataPropertySets, &lines) != HSA_SUCCESS || !lines)
    return nullptr;
  std::wstring setName;
  struct Property {
    std::wstring name, measure, value;
  };
  std::vector<Property> properties;
  for (int k = 0; k < hsaStringList_getCount(lines); ++k) {
    // A line is read whole, however long: a cut one would lose its later fields.
    const wchar_t* text = hsaStringList_getMember(lines, k);
    const std::vector<std::wstring> fields = SplitFields(text ? text : L"");
    // A PROPERTYNAME line sets the set name, "-" when it has no second field, and the last such
    // line wins. A PROPERTY line is read as measure, name and value, as in
    // PROPERTY,IfcLengthMeasure,Width,0.25. Other lines are ignored.
    if (fields[0] == L"PROPERTYNAME") {
      setName = fields.size() > 1 ? fields[1] : L"-";
    } else if (fields[0] == L"PROPERTY") {
      // Missing fields default to an empty name or measure, and to a value of one space.
      properties.push_back({fields.size() > 2 ? fields[2] : L"", fields.size() > 1 ? fields[1] : L"",
                            fields.size() > 3 ? fields[3] : L" "});
    }
  }
  hsaStringList_destroy(lines);
  // The set is created even when no PROPERTY line was found.
  vnpropertyset* set = hsaVNPropertySet_create(setName.c_str());
  for (const Property& p : properties) {
    const MeasureKind kind = MeasureKindOf(p.measure);
    const wchar_t* units = kind.units ? p.measure.c_str() : nullptr;
    // Doubles are parsed and written back with 17 significant digits, so 0.25 stays 0.25 and
    // unparsable text gives 0. Integers are truncated, so 12.7 gives 12. Unknown measures are
    // added as text with no value.
    if (kind.type == kDoubleValue)
      hsaVNPropertySet_addProperty(set, p.name.c_str(), units, kDoubleValue,
                                   pw::FormatW(L"%.17g", _wtof(p.value.c_str())).c_str());
    else if (kind.type == kIntegerValue)
      hsaVNPropertySet_addProperty(set, p.name.c_str(), units, kIntegerValue,
                                   std::to_wstring(_wtoi(p.value.c_str())).c_str());
    else if (kind.type == kTextValue)
      hsaVNPropertySet_addProperty(set, p.name.c_str(), units, kTextValue, p.value.c_str());
    else
      hsaVNPropertySet_addProperty(set, p.name.c_str(), units, kTextValue, nullptr);
  }
  return set;
}

}  // namespace

// Wraps the extra-data set in a new one-item list, or returns null when the recipe has no such
// set.
vnpropertysetlist* VNIfcExporter_addPropertySetsFromExtraData(vnformrecipe* recipe) {
  vnpropertyset* set = ExtraDataSet(recipe);
  if (!set) return nullptr;
  vnpropertysetlist* list = hsaVNPropertySetList_create();
  hsaVNPropertySetList_append(list, set);
  return list;
}

vnpropertysetlist* VNIfcExporter_formPropertySets(const KCElementDescr* element, vnformrecipe* recipe) {
  // Starts from the element's own property sets, or from an empty list when there is no element or
  // its sets cannot be read, then appends the extra-data set. A list that ends up with no set is
  // freed.
  vnpropertysetlist* sets = nullptr;
  if (!element || hsaVNPropertySetList_constructFromElmdscr(&sets, element) != HSA_SUCCESS || !sets)
    sets = hsaVNPropertySetList_create();
  if (vnpropertyset* extra = ExtraDataSet(recipe)) hsaVNPropertySetList_append(sets, extra);
  if (!hsaVNPropertySetList_getPropertySet(sets, 0)) hsaVNPropertySetList_free(&sets);
  return sets;
}
