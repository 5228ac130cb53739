/*
 * Attaches IFC material definitions to exported elements through IfcRelAssociatesMaterial
 * relations. PerElement asks the written element for a material source, and Associate picks one
 * form for it: a constituent set when shape aspects are given, a layer set (with an optional
 * usage) for walls, a profile set for beams and columns with a single swept body, and otherwise
 * one material or a material list. Materials, material lists, layer sets, usages and constituent
 * sets are kept in maps keyed by text built from their content, so equal definitions share one
 * entity and one relation, and each later element is appended to that relation's related objects.
 * CreateRelation names each relation and, when the export has an id generator, derives its
 * GlobalId from that name.
 */
#include <velmora/export/MaterialAssociations.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include <hsa/port/format.h>

#include <ifc4/IfcBeam.h>
#include <ifc4/IfcColumn.h>
#include <ifc4/IfcDefinitionSelect.h>
#include <ifc4/IfcDirectionSenseEnum.h>
#include <ifc4/IfcElement.h>
#include <ifc4/IfcFeatureElementSubtraction.h>
#include <ifc4/IfcLayerSetDirectionEnum.h>
#include <ifc4/IfcMaterial.h>
#include <ifc4/IfcMaterialConstituent.h>
#include <ifc4/IfcMaterialConstituentSet.h>
#include <ifc4/IfcMaterialLayer.h>
#include <ifc4/IfcMaterialLayerSet.h>
#include <ifc4/IfcMaterialLayerSetUsage.h>
#include <ifc4/IfcMaterialList.h>
#include <ifc4/IfcMaterialProfile.h>
#include <ifc4/IfcMaterialProfileSet.h>
#include <ifc4/IfcMaterialSelect.h>
#include <ifc4/IfcPhysicalComplexQuantity.h>
#include <ifc4/IfcPhysicalSimpleQuantity.h>
#include <ifc4/IfcProductRepresentation.h>
#include <ifc4/IfcProfileDef.h>
#include <ifc4/IfcRelAssociatesMaterial.h>
#include <ifc4/IfcRepresentation.h>
#include <ifc4/IfcShapeAspect.h>
#include <ifc4/IfcSweptAreaSolid.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/ExportProps.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/PropertyValues.h>
#include <velmora/step/StepCodec.h>
#include <velmora/script/ProjectUnits.h>

namespace {

// Lengths, thicknesses and volumes below this count as absent.
constexpr double kTiny = 1e-7;
// Indexed by a layer set direction of 0 to 2 to start a usage key.
constexpr const char* kAxisNames[] = {"Axis1", "Axis2", "Axis3"};

// A number as the C library's "%g" writes it: the general style with six significant digits.
// Names of shared definitions hold it, so that equal numbers name one definition.
std::string_view Number(double x, char (&text)[32]) {
  // Only the first six significant digits survive: 1.0/3 gives "0.333333" and 0.25 gives "0.25".
  const char* end = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 6).ptr;
  return {text, static_cast<size_t>(end - text)};
}

bool IsAllowed(const RoseDomain* cls) { return CExportOptions::CurrentlyAllows(cls, true); }

// Scale of the current project units, or 1.0 when there is no export context or no units.
double LengthScale() {
  CExportContext* context = CExportContext::GetCurrent();
  const CProjectUnits* units = context ? context->Units() : nullptr;
  return units ? units->Scale() : 1.0;
}

// Names holding ";" or "," are cut at the first of them: the entry keeps the
// text before it, the trimmed rest becomes the next entry and is cut in turn.
void SplitNames(std::vector<CMaterialNameEntry>& entries) {
  // The size is read again on each pass, so an inserted entry is cut in its own turn: "Brick;
  // Mortar,Plaster" becomes "Brick", then "Mortar,Plaster", then "Mortar" and "Plaster". Only the
  // name moves to a new entry; its other fields keep their defaults. Text before a cut is not
  // trimmed, so "Brick ;Mortar" keeps "Brick ".
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t cut = entries[i].name.find_first_of(L";,");
    if (cut == WString::npos) continue;
    WString rest = entries[i].name.substr(cut + 1);
    entries[i].name.resize(cut);
    const size_t begin = rest.find_first_not_of(L" \t");
    const size_t end = rest.find_last_not_of(L" \t");
    // A rest of blanks only adds no entry, so "Brick;" leaves the single entry "Brick".
    if (begin == WString::npos) continue;
    CMaterialNameEntry next;
    next.name = rest.substr(begin, end - begin + 1);
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(next));
  }
}

// The one item of the element's "Body" representation when it is a swept
// area solid with its area; null otherwise.
ifc4::IfcProfileDef* SweptBodyProfile(RoseObject* object) {
  // Objects that are not products, and products without a representation, give null.
  auto* product = rose_cast<ifc4::IfcProduct>(object);
  auto* shape = product ? product->Representation() : nullptr;
  if (!shape) return nullptr;
  for (size_t i = 0; i < shape->Representations().size(); ++i) {
    ifc4::IfcRepresentation* representation = shape->Representations()[i];
    if (!representation || !representation->isset_RepresentationIdentifier() ||
        std::strcmp(representation->RepresentationIdentifier(), "Body") != 0)
      continue;
    // Only the first "Body" representation is looked at; if it has more than one item, later ones
    // are not searched.
    if (representation->Items().size() != 1) return nullptr;
    auto* solid = rose_cast<ifc4::IfcSweptAreaSolid>(representation->Items()[0]);
    return solid ? solid->SweptArea() : nullptr;
  }
  return nullptr;
}

}  // namespace

CMaterialAssociations::CMaterialAssociations() = default;
CMaterialAssociations::~CMaterialAssociations() = default;

void CMaterialAssociations::PerElement(const WrittenObject& written) {
  // Without a callback, or when it returns false, the element gets no material.
  if (!written.materials) return;
  CMaterialSource source;
  if (written.materials(source)) Associate(written.object, std::move(source));
}

void CMaterialAssociations::Associate(RoseObject* object, CMaterialSource source) {
  // A void is made of nothing: an opening takes no material from the
  // element or part it was mapped from.
  if (!rose_isa(object, ifc4::IfcElement::Domain()) || rose_isa(object, ifc4::IfcFeatureElementSubtraction::Domain()))
    return;
  // Shape aspects win over names, and a wall, beam or column whose special form fails falls back
  // to AssociateDefault.
  if (!source.aspects.empty()) {
    AssociateConstituents(object, source);
    return;
  }
  if (source.names.entries.empty()) return;
  if (rose_isa(object, ifc4::IfcWall::Domain())) {
    if (AssociateLayers(object, source.names)) return;
  } else if (rose_isa(object, ifc4::IfcBeam::Domain()) || rose_isa(object, ifc4::IfcColumn::Domain())) {
    if (AssociateProfile(object, source.names)) return;
  }
  AssociateDefault(object, std::move(source.names));
}

void CMaterialAssociations::AssociateDefault(RoseObject* object, CMaterialNameList names) {
  // Only this fallback splits names; layer and profile forms keep each name whole.
  SplitNames(names.entries);
  // Without IfcMaterialList, several names are joined into one material: "Brick" and "Mortar"
  // become "Brick;Mortar".
  if (names.entries.size() > 1 && !IsAllowed(ifc4::IfcMaterialList::Domain())) {
    CMaterialNameEntry joined;
    for (const CMaterialNameEntry& entry : names.entries) {
      if (!joined.name.empty()) joined.name += L';';
      joined.name += entry.name;
    }
    names.entries.assign(1, joined);
  }
  std::vector<ifc4::IfcMaterial*> materials;
  for (const CMaterialNameEntry& entry : names.entries) materials.push_back(FindOrCreateMaterial(entry.name));
  if (materials.size() == 1) {
    // The relation for a single material is kept on the same map entry as the material, so every
    // element with that name joins one relation.
    Shared& shared = m_materials[names.entries[0].name];
    if (!shared.relation) shared.relation = CreateRelation(materials[0], wcs2ifc_Utf8(names.entries[0].name), nullptr);
    Relate(shared.relation, object);
    return;
  }
  // The key joins material names in order, so "Brick;Mortar" and "Mortar;Brick" make two lists,
  // while a repeated key reuses the list and its relation.
  std::string key;
  for (ifc4::IfcMaterial* material : materials)
    if (material && material->isset_Name()) key.append(key.empty() ? "" : ";").append(material->Name());
  auto [entry, made] = m_materialLists.try_emplace(key, nullptr);
  if (made) {
    auto* list = ifc4::IfcMaterialList::Create(RoseDesign::Current());
    if (list) {
      auto aggregate = list->init_Materials();
      for (ifc4::IfcMaterial* material : materials)
        if (material) aggregate.push_back(material);
    }
    entry->second = CreateRelation(list, key, nullptr);
  }
  Relate(entry->second, object);
}

bool CMaterialAssociations::AssociateLayers(RoseObject* object, const CMaterialNameList& names) {
  Shared* layerSet = FindOrCreateLayerSet(names);
  if (!layerSet) return false;
  auto* set = static_cast<ifc4::IfcMaterialLayerSet*>(layerSet->definition);
  // A usage needs a direction of 0 to 2 and a sense of 0 or 1; anything else relates the bare
  // layer set.
  const bool usageGiven = names.direction >= 0 && names.direction <= 2 && (names.sense == 0 || names.sense == 1);
  if (usageGiven && IsAllowed(ifc4::IfcMaterialLayerSetUsage::Domain())) {
    char number[32];
    // With direction 2, sense 0 and offset 0.5 the key starts "Axis3+0.5:" and ends with the layer
    // set name, so each distinct placement of one set gets its own usage.
    m_usageKey.assign(kAxisNames[names.direction])
        .append(names.sense == 0 ? "+" : "-")
        .append(Number(names.offset, number))
        .append(":")
        .append(set->LayerSetName());
    auto [entry, made] = m_usages.try_emplace(m_usageKey, nullptr);
    // The name refers to the key stored in the map, not to the reused m_usageKey buffer.
    const std::string& name = entry->first;
    if (made) {
      auto* usage = ifc4::IfcMaterialLayerSetUsage::Create(RoseDesign::Current());
      if (usage) {
        usage->ForLayerSet(set);
        usage->LayerSetDirection(static_cast<ifc4::IfcLayerSetDirectionEnum>(names.direction));
        usage->DirectionSense(static_cast<ifc4::IfcDirectionSenseEnum>(names.sense));
        usage->OffsetFromReferenceLine(names.offset);
      }
      // Named by the usage name alone, so that equal usages keep their GlobalId.
      entry->second = CreateRelation(usage, name, nullptr, false);
    }
    Relate(entry->second, object);
    // A false result makes Associate fall back to a plain material.
    return entry->second != nullptr;
  }
  // Without a usage, all walls with this set share one relation kept on the set's entry.
  if (!layerSet->relation) layerSet->relation = CreateRelation(set, set->LayerSetName(), nullptr);
  if (!layerSet->relation) return false;
  Relate(layerSet->relation, object);
  return true;
}

CMaterialAssociations::Shared* CMaterialAssociations::FindOrCreateLayerSet(const CMaterialNameList& names) {
  if (!IsAllowed(ifc4::IfcMaterialLayerSet::Domain()) || !IsAllowed(ifc4::IfcMaterialLayer::Domain()) ||
      names.entries.empty())
    return nullptr;
  WString& key = m_layerSetKey;
  key.clear();
  for (const CMaterialNameEntry& entry : names.entries) {
    // Any negative thickness rejects the whole set, and the wall falls back to a plain material.
    if (entry.thickness < 0.0) return nullptr;
    wchar_t thickness[pw::kGeneralChars];
    const std::size_t length = pw::FormatGeneral(thickness, entry.thickness, 6);
    // The key lists each name and its thickness as name:thickness with ", " between them; the same
    // names with the same formatted thicknesses find the existing set.
    if (!key.empty()) key += L", ";
    key.append(entry.name).append(L":").append(thickness, length);
  }
  auto [found, made] = m_layerSets.try_emplace(key);
  const WString& name = found->first;
  if (made) {
    RoseDesign* design = RoseDesign::Current();
    auto* set = ifc4::IfcMaterialLayerSet::Create(design);
    if (!set) {
      // The empty entry is removed so a later call does not find a set without a definition.
      m_layerSets.erase(found);
      return nullptr;
    }
    // The key doubles as the set name, and AssociateLayers builds its usage key from this name.
    set->LayerSetName(wcs2ifc_Utf8(name));
    auto layers = set->init_MaterialLayers();
    for (const CMaterialNameEntry& entry : names.entries) {
      auto* layer = ifc4::IfcMaterialLayer::Create(design);
      layer->Material(FindOrCreateMaterial(entry.name));
      layer->LayerThickness(entry.thickness);
      layer->IsVentilated(entry.ventilated ? ROSE_TRUE : ROSE_FALSE);
      layers.push_back(layer);
    }
    // Stored only after the layers are added, so a found entry always has a complete set.
    found->second.definition = set;
  }
  return &found->second;
}

bool CMaterialAssociations::AssociateProfile(RoseObject* object, const CMaterialNameList& names) {
  // A profile set holds one material, so only a single name qualifies.
  if (names.entries.size() != 1) return false;
  ifc4::IfcProfileDef* profile = SweptBodyProfile(object);
  if (!profile || !IsAllowed(ifc4::IfcMaterialProfileSet::Domain()) || !IsAllowed(ifc4::IfcMaterialProfile::Domain()))
    return false;
  ifc4::IfcMaterial* material = FindOrCreateMaterial(names.entries[0].name);
  if (!material) return false;
  const std::string name = material->isset_Name() ? material->Name() : "";
  RoseDesign* design = RoseDesign::Current();
  auto* materialProfile = ifc4::IfcMaterialProfile::Create(design);
  auto* set = ifc4::IfcMaterialProfileSet::Create(design);
  if (!materialProfile || !set) return false;
  materialProfile->Name(name);
  materialProfile->Material(material);
  materialProfile->Profile(profile);
  materialProfile->Priority(50);
  materialProfile->Category("LoadBearing");
  set->Name(name);
  set->init_MaterialProfiles().push_back(materialProfile);
  // Every beam or column has its own profile: nothing here is shared.
  ifc4::IfcRelAssociatesMaterial* relation = CreateRelation(set, name, object);
  if (!relation) return false;
  Relate(relation, object);
  return true;
}

void CMaterialAssociations::AssociateConstituents(RoseObject* object, CMaterialSource& source) {
  std::vector<CShapeAspectRecord>& aspects = source.aspects;
  const std::vector<CMaterialNameEntry>& entries = source.names.entries;
  const double scale = LengthScale();
  // Thicknesses become aspect lengths only when there is one name per aspect, the first thickness
  // is positive and each pair's names match; they are divided by the unit scale here and
  // multiplied back for the Width quantity.
  if (entries.size() == aspects.size() && entries[0].thickness >= kTiny)
    for (size_t i = 0; i < aspects.size(); ++i)
      if (aspects[i].name == entries[i].name) aspects[i].length = entries[i].thickness / scale;

  // Width quantities are added only when every aspect has a length and the source has a property
  // holder.
  double lengthSum = 0.0;
  bool allLengths = true;
  for (const CShapeAspectRecord& aspect : aspects) {
    allLengths = allLengths && aspect.length >= kTiny;
    lengthSum += aspect.length;
  }
  if (allLengths && lengthSum > kTiny && source.properties)
    for (const CShapeAspectRecord& aspect : aspects) {
      if (aspect.length <= kTiny) continue;
      auto* complex = ifc4::IfcPhysicalComplexQuantity::Create(RoseDesign::Current());
      if (!complex) continue;
      complex->Name(aspect.aspect && aspect.aspect->isset_Name() ? aspect.aspect->Name() : "");
      complex->Discrimination("ShapeAspect");
      if (auto* width = IfcExp_CreatePhysicalQuantity(L"Width", L"IfcLengthMeasure", aspect.length * scale))
        complex->init_HasQuantities().push_back(width);
      source.properties->AddBaseQuantity(complex);
    }

  // A missing volume sets total to -1, so no constituent gets a fraction. Otherwise volumes 2 and
  // 6 give total 8, a name "Brick:0.25;Mortar:0.75" and fractions 0.25 and 0.75.
  double total = 0.0;
  for (const CShapeAspectRecord& aspect : aspects) {
    if (aspect.volume < kTiny) {
      total = -1.0;
      break;
    }
    total += aspect.volume;
  }
  std::string name;
  char number[32];
  for (const CShapeAspectRecord& aspect : aspects)
    name.append(name.empty() ? "" : ";")
        .append(wcs2ifc_Utf8(aspect.name))
        .append(":")
        .append(Number(total == 0.0 ? -1.0 : aspect.volume / total, number));

  // Aspects with equal names and equal ratios share one constituent set and relation.
  auto [entry, made] = m_constituentSets.try_emplace(name, nullptr);
  if (made) {
    RoseDesign* design = RoseDesign::Current();
    auto* set = ifc4::IfcMaterialConstituentSet::Create(design);
    if (set) {
      set->Name(name);
      auto constituents = set->init_MaterialConstituents();
      for (const CShapeAspectRecord& aspect : aspects) {
        auto* constituent = ifc4::IfcMaterialConstituent::Create(design);
        if (aspect.aspect && aspect.aspect->isset_Name()) constituent->Name(aspect.aspect->Name());
        constituent->Material(FindOrCreateMaterial(aspect.name));
        if (total > kTiny) constituent->Fraction(aspect.volume / total);
        constituents.push_back(constituent);
      }
    }
    entry->second = CreateRelation(set, name, nullptr);
  }
  Relate(entry->second, object);
}

ifc4::IfcMaterial* CMaterialAssociations::FindOrCreateMaterial(const WString& name) {
  // The entry is created on first lookup; if creating the material fails, the definition stays
  // null and the next call tries again.
  Shared& shared = m_materials[name];
  if (!shared.definition) {
    auto* material = ifc4::IfcMaterial::Create(RoseDesign::Current());
    if (material) material->Name(wcs2ifc_Utf8(name));
    shared.definition = material;
  }
  return static_cast<ifc4::IfcMaterial*>(shared.definition);
}

ifc4::IfcRelAssociatesMaterial* CMaterialAssociations::CreateRelation(RoseObject* definition, const std::string& name,
                                                                      RoseObject* owner, bool prefixEntityName) {
  if (!definition) return nullptr;
  RoseDesign* design = RoseDesign::Current();
  auto* relation = ifc4::IfcRelAssociatesMaterial::Create(design);
  if (!relation) return nullptr;
  auto relating = ifc4::IfcMaterialSelect::Create(design);
  // A list, a usage or any other material definition fills its own branch of the select.
  if (rose_isa(definition, ifc4::IfcMaterialList::Domain()))
    relating._IfcMaterialList(static_cast<ifc4::IfcMaterialList*>(definition));
  else if (auto* usage = rose_cast<ifc4::IfcMaterialUsageDefinition>(definition))
    relating._IfcMaterialUsageDefinition(usage);
  else
    relating._IfcMaterialDefinition(rose_cast<ifc4::IfcMaterialDefinition>(definition));
  relation->RelatingMaterial(relating);
  relation->Name(name);
  // Without an id generator no GlobalId is assigned here; otherwise the text is, by default, the
  // definition's entity type name, a dot and the relation name, so equal content keeps its id
  // between exports.
  if (CGlobalIdGenerator* ids = GlobalIds_OfCurrentExport()) {
    const std::string text =
        prefixEntityName ? std::string(definition->Domain()->Name()).append(".").append(name) : name;
    ids->AssignFromName(relation, text.c_str(), rose_cast<ifc4::IfcRoot>(owner));
  }
  return relation;
}

void CMaterialAssociations::Relate(ifc4::IfcRelAssociatesMaterial* relation, RoseObject* object) {
  auto* definition = rose_cast<ifc4::IfcObjectDefinition>(object);
  // A null relation or an object that is not an object definition adds nothing.
  if (!relation || !definition) return;
  auto related = ifc4::IfcDefinitionSelect::Create(relation->Design());
  related._IfcObjectDefinition(definition);
  relation->init_RelatedObjects().push_back(related);
}
