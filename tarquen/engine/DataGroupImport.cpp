// Import side of the data groups: the host catalog type of an IFC class, the
// import overrides applied to property rows or to the new instance, the typed
// values of the rows and the data group attached to the new element.
#include <array>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/core/output.h>
#include <hsa/datagroups/catalog.h>
#include <hsa/datagroups/instance.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <hsa/port/text.h>
#include <hsa/port/textutil.h>
#include <tarquen/TarquenApi.h>
#include <zephrin/LogMsg.h>

#include "engine/DataGroupExport.h"
#include "engine/DataGroupImport.h"
#include "engine/DataGroupListModel.h"
#include "engine/OverridesFile.h"
#include "engine/UnitConversion.h"

using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

// Upper bound, in characters, on each catalog type name read from the catalog when the catalog
// type list is built.
constexpr size_t kNameChars = 255;
// A catalog item name longer than this is cut before the instance defaults are set; an empty or
// missing item becomes "Default".
constexpr size_t kItemChars = 254;
// The first step of an XPath, cut to this length, names the definition whose schema file is looked
// up.
constexpr size_t kCatalogChars = 254;
// Length to which a found XPath's first step is cut before it is compared with the catalog XPath.
constexpr size_t kPrefixChars = 63;
// Value buffers hold this many characters plus a terminator. The unit conversion writes its result
// back into the same buffer, so every buffer passed as a value must have room for 512 wide
// characters.
constexpr size_t kValueChars = 511;
constexpr size_t kMessageChars = 1023;
// Written only when the instance has this item and the element's first space reports a positive
// height.
constexpr const wchar_t* kSpaceHeightPath = L"ArchSpace/@height";

// Catalog type names collected from the catalog. It stays null until the collection builds it and
// again after it is freed; while it is null the lookup by IFC class returns nothing.
vnwstringlist* g_catalogTypes = nullptr;

// Pairs an IFC class name with the catalog type name that is looked up in the collected list.
struct ClassCatalogType {
  const wchar_t* ifcClass;
  const wchar_t* catalogType;
};
// Searched in order with a case-insensitive compare, so the first matching entry wins. Both wall
// classes map to "Wall", and IfcFlowTerminal maps to "PlumbingFixtures".
constexpr ClassCatalogType kClassCatalogTypes[] = {
    {L"IfcSpace", L"Space"},
    {L"IfcDoor", L"Door"},
    {L"IfcWindow", L"Window"},
    {L"IfcCurtainWall", L"CurtainWall"},
    {L"IfcWall", L"Wall"},
    {L"IfcWallStandardCase", L"Wall"},
    {L"IfcBeam", L"Beam"},
    {L"IfcColumn", L"Column"},
    {L"IfcSlab", L"Slab"},
    {L"IfcStair", L"Stair"},
    {L"IfcRamp", L"Ramp"},
    {L"IfcRoof", L"Roof"},
    {L"IfcMember", L"Member"},
    {L"IfcPlate", L"Plate"},
    {L"IfcPile", L"Pile"},
    {L"IfcFooting", L"Footing"},
    {L"IfcFlowTerminal", L"PlumbingFixtures"},
};

// The IFC measure and value types whose values a data group takes.
constexpr const wchar_t* kValueTypes[] = {
    L"IfcThermodynamicTemperatureMeasure",
    L"IfcPlaneAngleMeasure",
    L"IfcNumericMeasure",
    L"IfcPositiveLengthMeasure",
    L"IfcPositivePlaneAngleMeasure",
    L"IfcMassMeasure",
    L"IfcParameterValue",
    L"IfcLengthMeasure",
    L"IfcElectricCurrentMeasure",
    L"IfcSolidAngleMeasure",
    L"IfcPositiveRatioMeasure",
    L"IfcRatioMeasure",
    L"IfcVolumeMeasure",
    L"IfcTimeMeasure",
    L"IfcCountMeasure",
    L"IfcContextDependentMeasure",
    L"IfcAreaMeasure",
    L"IfcAmountOfSubstanceMeasure",
    L"IfcLuminousIntensityMeasure",
    L"IfcNormalisedRatioMeasure",
    L"IfcPowerMeasure",
    L"IfcVolumetricFlowRateMeasure",
    L"IfcHeatFluxDensityMeasure",
    L"IfcThermalTransmittanceMeasure",
    L"IfcThermalResistanceMeasure",
    L"IfcThermalAdmittanceMeasure",
    L"IfcPressureMeasure",
    L"IfcMassFlowRateMeasure",
    L"IfcMassDensityMeasure",
    L"IfcLinearVelocityMeasure",
    L"IfcKinematicViscosityMeasure",
    L"IfcFrequencyMeasure",
    L"IfcEnergyMeasure",
    L"IfcElectricVoltageMeasure",
    L"IfcDynamicViscosityMeasure",
    L"IfcAngularVelocityMeasure",
    L"IfcThermalConductivityMeasure",
    L"IfcMolecularWeightMeasure",
    L"IfcVaporPermeabilityMeasure",
    L"IfcMoistureDiffusivityMeasure",
    L"IfcIsothermalMoistureCapacityMeasure",
    L"IfcSpecificHeatCapacityMeasure",
    L"IfcMonetaryMeasure",
    L"IfcMagneticFluxDensityMeasure",
    L"IfcMagneticFluxMeasure",
    L"IfcLuminousFluxMeasure",
    L"IfcForceMeasure",
    L"IfcInductanceMeasure",
    L"IfcIlluminanceMeasure",
    L"IfcElectricResistanceMeasure",
    L"IfcElectricConductanceMeasure",
    L"IfcElectricChargeMeasure",
    L"IfcDoseEquivalentMeasure",
    L"IfcElectricCapacitanceMeasure",
    L"IfcAbsorbedDoseMeasure",
    L"IfcRadioActivityMeasure",
    L"IfcRotationalFrequencyMeasure",
    L"IfcTorqueMeasure",
    L"IfcAccelerationMeasure",
    L"IfcLinearForceMeasure",
    L"IfcLinearStiffnessMeasure",
    L"IfcModulusOfSubgradeReactionMeasure",
    L"IfcModulusOfElasticityMeasure",
    L"IfcMomentOfInertiaMeasure",
    L"IfcPlanarForceMeasure",
    L"IfcRotationalStiffnessMeasure",
    L"IfcShearModulusMeasure",
    L"IfcLinearMomentMeasure",
    L"IfcLuminousIntensityDistributionMeasure",
    L"IfcCurvatureMeasure",
    L"IfcMassPerLengthMeasure",
    L"IfcModulusOfLinearSubgradeReactionMeasure",
    L"IfcModulusOfRotationalSubgradeReactionMeasure",
    L"IfcRotationalMassMeasure",
    L"IfcSectionalAreaIntegralMeasure",
    L"IfcSectionModulusMeasure",
    L"IfcTemperatureGradientMeasure",
    L"IfcThermalExpansionCoefficientMeasure",
    L"IfcWarpingConstantMeasure",
    L"IfcWarpingMomentMeasure",
    L"IfcSoundPowerMeasure",
    L"IfcSoundPressureMeasure",
    L"IfcHeatingValueMeasure",
    L"IfcPHMeasure",
    L"IfcIonConcentrationMeasure",
    L"IfcReal",
    L"IfcTimeStamp",
    L"IfcInteger",
    L"IfcIntegerCountRateMeasure",
    L"IfcDescriptiveMeasure",
    L"IfcIdentifier",
    L"IfcLabel",
    L"IfcText",
    L"IfcBoolean",
};

// An exact, case-sensitive match against the table; a null name counts as not handled. The answer
// only decides whether a console line is printed, and parsing goes ahead either way.
bool IsHandledValueType(const wchar_t* name) {
  if (!name) return false;
  for (const wchar_t* known : kValueTypes)
    if (std::wcscmp(known, name) == 0) return true;
  return false;
}

// Links an XML schema data type name to the value kind the typed value is stored as.
struct SchemaKind {
  const wchar_t* dataType;
  int kind;
};
// Matched exactly against the data type name of the schema item. A type missing here leaves the
// kind at -1, and the value is then rejected. "boolean" is stored as text.
constexpr SchemaKind kSchemaKinds[] = {
    {L"double", HSA_VALUE_DOUBLE},
    {L"decimal", HSA_VALUE_DOUBLE},
    {L"float", HSA_VALUE_DOUBLE},
    {L"bWorkingUnitsType", HSA_VALUE_DOUBLE},
    {L"bAreaUnitsType", HSA_VALUE_DOUBLE},
    {L"bVolumeUnitsType", HSA_VALUE_DOUBLE},
    {L"integer", HSA_VALUE_INTEGER},
    {L"negativeInteger", HSA_VALUE_INTEGER},
    {L"positiveInteger", HSA_VALUE_INTEGER},
    {L"byte", HSA_VALUE_INTEGER},
    {L"short", HSA_VALUE_INTEGER},
    {L"int", HSA_VALUE_INTEGER},
    {L"long", HSA_VALUE_INTEGER},
    {L"unsignedByte", HSA_VALUE_INTEGER},
    {L"unsignedShort", HSA_VALUE_INTEGER},
    {L"unsignedInt", HSA_VALUE_INTEGER},
    {L"unsignedLong", HSA_VALUE_INTEGER},
    {L"boolean", HSA_VALUE_TEXT},
    {L"string", HSA_VALUE_TEXT},
    {L"anyURI", HSA_VALUE_TEXT},
    {L"time", HSA_VALUE_TEXT},
    {L"bEnumLookupType", HSA_VALUE_TEXT},
};

// A null display text becomes an empty string, so callers can test emptiness and compare without
// null checks.
std::wstring Cell(ListModel* rows, int row, int column) {
  const wchar_t* text = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, row, column));
  return text ? text : L"";
}

// Keeps at most the first `chars` characters; for example, "ArchSpace" cut to 4 gives "Arch".
std::wstring Cut(const std::wstring& text, size_t chars) { return text.size() > chars ? text.substr(0, chars) : text; }

// The XPath named by the first "XPath" node of that display name; empty when none.
std::wstring FirstXPathOf(const std::wstring& displayName) {
  // Stays empty when the display name is empty or no node matches.
  std::wstring found;
  if (displayName.empty()) return found;
  // The callback keeps the node's "name" attribute, at most 511 characters. It then returns a
  // non-success status so the walk goes no further.
  quillstore_iterateXPathsByDisplayName(
      displayName.c_str(),
      [](XmlDomNodeP node, void* data) -> StatusInt {
        *static_cast<std::wstring*>(data) = DataGroupNode_attribute(node, L"name", kValueChars);
        return HSA_ERROR;  // the first one is enough
      },
      &found);
  return found;
}

// A property set's XPath from its display name, else the name itself.
std::wstring CatalogXPath(const std::wstring& propertySet) {
  std::wstring xpath = FirstXPathOf(propertySet);
  // Falls back to the text itself, so a rule or row may give the catalog XPath directly instead of
  // its display name.
  return xpath.empty() ? propertySet : xpath;
}

// The XPath of a property of that catalog XPath: the first of its display name under the
// catalog's first step, else "catalog/@name".
std::wstring PropertyXPath(const std::wstring& catalog, const std::wstring& name) {
  // The callback is a captureless lambda that reaches the catalog to match and the result only
  // through the data pointer, so both travel in this struct.
  struct Search {
    const std::wstring* catalog;
    std::wstring found;
  } search{&catalog, {}};
  if (!name.empty())
    quillstore_iterateXPathsByDisplayName(
        name.c_str(),
        [](XmlDomNodeP node, void* data) -> StatusInt {
          auto* s = static_cast<Search*>(data);
          const std::wstring xpath = DataGroupNode_attribute(node, L"name", kValueChars);
          // Compares the XPath's first step with the catalog, case-sensitively. For
          // "ArchDoor/Dimensions/@width" the first step is "ArchDoor". On a mismatch the callback
          // returns success so the walk moves to the next node.
          if (Cut(xpath.substr(0, xpath.find(L'/')), kPrefixChars) != *s->catalog) return HSA_SUCCESS;
          s->found = xpath;
          return HSA_ERROR;
        },
        &search);
  // Builds the XPath when no node matched, for example catalog "ArchSpace" and name "height" give
  // "ArchSpace/@height". An empty name yields an empty XPath, which callers treat as no property.
  if (search.found.empty() && !name.empty()) return pw::FormatW(L"%s/@%s", catalog.c_str(), name.c_str());
  return search.found;
}

using Rules = std::vector<std::array<std::wstring, 3>>;

// The attribute value of objectInfo named by the part after the first "." of the reference.
bool ObjectInfoValue(ListModel* objectInfo, const std::wstring& reference, std::wstring* value) {
  // A reference such as "Door.OverallWidth" names the attribute "OverallWidth". Anything before
  // the first dot is ignored.
  const size_t dot = reference.find(L'.');
  if (!objectInfo || dot == std::wstring::npos) return false;
  const std::wstring attribute = reference.substr(dot + 1);
  // Column 0 holds the attribute name, matched without case; column 2 holds its value. The first
  // matching row wins.
  for (int r = 0; r < hsaListModel_getRowCount(objectInfo); ++r)
    if (pw::EqualNoCase(Cell(objectInfo, r, 0), attribute)) {
      *value = Cell(objectInfo, r, 2);
      return true;
    }
  return false;
}

// Each rule is set, property and object-info reference. The result stays failure unless a write
// happens, and then it is the status of the last write.
StatusInt ApplyOverridesToInstance(CInstanceData& instance, ListModel* objectInfo, double scale) {
  Rules rules;
  StatusInt status = VNTarquen_FAILURE;
  if (!OverridesFile_readLines(Corvane::IFC::CSetFilePath::ImportOverrides, rules)) return status;
  for (const auto& rule : rules) {
    const std::wstring catalog = CatalogXPath(rule[0]);
    const std::wstring xpath = PropertyXPath(catalog, rule[1]);
    std::wstring value;
    if (xpath.empty() || !ObjectInfoValue(objectInfo, rule[2], &value)) continue;
    // Copies the value into a fixed 512-character buffer, cutting longer values to 511 characters.
    // The conversion may rewrite the converted number into this same buffer.
    std::vector<wchar_t> text(value.begin(), value.end());
    text.resize(kValueChars + 1, L'\0');
    text[kValueChars] = L'\0';
    valuedescr typed;
    // The IFC type passed is always IfcLabel; the stored kind comes from the schema item at the
    // XPath. A text result points into `text`, which lives until the end of this iteration, after
    // the update has run.
    if (DataGroup_parseTypedValue(&typed, text.data(), L"IfcLabel", xpath.c_str(), scale) != 0) continue;
    // Skips XPaths the instance has no item for instead of writing them.
    if (instance.IsValidItemXPath(xpath.c_str())) status = instance.UpdateValueByXPath(xpath.c_str(), typed);
  }
  return status;
}

// Writes without checking the XPath first. The write status is reported only when the caller asks
// for it.
void WriteDouble(CInstanceData& instance, const wchar_t* xpath, double value, StatusInt* status) {
  valuedescr typed;
  typed.formatType = HSA_VALUE_DOUBLE;
  typed.value.valDouble = value;
  const StatusInt written = instance.UpdateValueByXPath(xpath, typed);
  if (status) *status = written;
}

// A host space keeps its own height in its data group: the export sweeps the space by the data
// group's height (raised to the next floor), and without one by the next floor's alone.
void WriteSpaceHeight(CInstanceData& instance, const KCElementDescr* element) {
  // The list is freed on every path, including when building it failed.
  vnspacelist* spaces = nullptr;
  double height = 0.0;
  // Only the first space of the element is read, and only a positive height whose item exists is
  // written.
  if (hsaVNSpaceList_constructFromElmdscr(&spaces, element) == HSA_SUCCESS &&
      hsaVNSpace_getHeight(hsaVNSpaceList_getSpace(spaces, 0), &height) == HSA_SUCCESS && height > 0.0 &&
      instance.IsValidItemXPath(kSpaceHeightPath))
    WriteDouble(instance, kSpaceHeightPath, height, nullptr);
  hsaVNSpaceList_free(&spaces);
}

}  // namespace

// The old list is freed first, so a second call rebuilds the list instead of appending duplicates.
// The first name creates the list and later names are appended. The callback returns success so
// that every catalog type is visited.
void VNIfcDataGroup_initialDataGroupCatalogTypes() {
  hsaVNWStringList_free(&g_catalogTypes);
  quillstore_iterateAllCatalogTypes(
      [](XmlDomNodeP node, void*) -> StatusInt {
        const std::wstring name = DataGroupNode_attribute(node, L"name", kNameChars);
        if (!g_catalogTypes)
          hsaVNWStringList_constructFromWideCharString(&g_catalogTypes, name.c_str());
        else
          hsaVNWStringList_append(g_catalogTypes, name.c_str());
        return HSA_SUCCESS;
      },
      nullptr);
}

// After this call the lookup by IFC class returns null until the list is built again.
void VNIfcDataGroup_freeDataGroupCatalogTypesString() { hsaVNWStringList_free(&g_catalogTypes); }

// Returns null when hsaSystem_getCfgVar returns 0 for ORLUND_NO_DATAGROUP. Only the first class
// name in the list is used. For example, "ifcwallstandardcase" matches without case and returns
// the list node for "Wall".
const wchar_t* VNIfcDataGroup_getCatalogTypesFromIfcObject(vnwstringlist* className) {
  std::wstring unused;
  if (hsaSystem_getCfgVar(unused, L"ORLUND_NO_DATAGROUP") == 0) return nullptr;
  const wchar_t* ifcClass = hsaVNWStringList_getFirst(className);
  if (!ifcClass || !g_catalogTypes) return nullptr;
  for (const ClassCatalogType& entry : kClassCatalogTypes)
    if (pw::EqualNoCase(entry.ifcClass, ifcClass))
      return hsaVNWStringList_getNodeByWideCharString(g_catalogTypes, entry.catalogType);
  return nullptr;
}

// Rewrites the value cell of the rows in place from the import overrides: rule fields are set,
// property and new value. Set and property are matched without case, the set through its catalog
// XPath.
VNTarquenResult VNIfcDataGroup_OverrideListModelOnImport(ListModel* rows) {
  Rules rules;
  if (!OverridesFile_readLines(Corvane::IFC::CSetFilePath::ImportOverrides, rules) || rules.empty())
    return VNTarquen_FAILURE;
  // Null rows give a count of 0, so no rule can match and the result is failure.
  const int count = rows ? hsaListModel_getRowCount(rows) : 0;
  // Each row's set key is looked up once, not once per rule.
  std::vector<std::wstring> setKeys(static_cast<size_t>(count));
  std::vector<bool> known(static_cast<size_t>(count), false);
  VNTarquenResult result = VNTarquen_FAILURE;
  for (const auto& rule : rules) {
    // Reset for each rule, so the returned result is that of the last rule only.
    result = VNTarquen_FAILURE;
    // A rule with any empty field changes nothing.
    if (rule[0].empty() || rule[1].empty() || rule[2].empty()) continue;
    for (int r = 0; r < count; ++r) {
      const std::wstring set = Cell(rows, r, DG_PROPERTY_SET), name = Cell(rows, r, DG_PROPERTY);
      // Rows lacking a set or property name are never overridden, and their set key is never
      // computed.
      if (set.empty() || name.empty()) continue;
      if (!known[static_cast<size_t>(r)]) {
        setKeys[static_cast<size_t>(r)] = CatalogXPath(set);
        known[static_cast<size_t>(r)] = true;
      }
      if (!pw::EqualNoCase(rule[0], setKeys[static_cast<size_t>(r)]) || !pw::EqualNoCase(rule[1], name)) continue;
      hsaListCell_setDisplayText(hsaListModel_getCellAtIndexes(rows, r, DG_VALUE), rule[2].c_str());
      result = VNTarquen_SUCCESS;
      // Only the first matching row takes the rule's value; later rows with the same set and
      // property keep theirs.
      break;
    }
  }
  return result;
}

// Finds the value kind and length facets of the schema item at an attribute XPath. When a value
// buffer is given, it also converts unit-typed numbers in place into host units.
int DataGroup_getSchemaValueKind(int* kind, int* minLength, int* maxLength, const wchar_t* xpath, wchar_t* value,
                                 double scale) {
  // Set before any check, so every failure leaves the kind at -1.
  if (kind) *kind = -1;
  // Only attribute XPaths, which contain "@", are looked up.
  if (!kind || !xpath || !std::wcschr(xpath, L'@')) return VNTarquen_FAILURE;
  const std::wstring path = xpath;
  const std::wstring definition = Cut(path.substr(0, path.find(L'/')), kCatalogChars);
  wchar_t schemaFile[512] = {};
  XmlSchemaCacheP cache = nullptr;
  XmlSchemaP schema = nullptr;
  XmlSchemaItemP item = nullptr;
  // A missing schema file, cache, schema or item each returns failure with the kind still at -1.
  if (quillstore_findSchemaFile(definition.c_str(), schemaFile, 512) != HSA_SUCCESS ||
      quillstore_getSchemaCacheRef(schemaFile, &cache) != HSA_SUCCESS || !cache ||
      hsaXMLSchemaCache_getSchema(cache, &schema) != HSA_SUCCESS || !schema ||
      hsaXMLSchemaCache_getSchemaItemByXPath(schema, xpath, &item) != HSA_SUCCESS || !item)
    return VNTarquen_FAILURE;
  WString dataType;
  hsaXMLSchemaItem_getDataTypeName(item, &dataType);
  int low = -1, high = -1;
  hsaXMLSchemaItem_getLengthFacets(item, &low, &high);
  // Both facets are preset to -1, and a -1 is passed on if the schema call leaves them unset.
  if (minLength) *minLength = low;
  if (maxLength) *maxLength = high;
  for (const SchemaKind& entry : kSchemaKinds)
    if (dataType == entry.dataType) *kind = entry.kind;
  // Without a value buffer, only the kind and facets are reported.
  if (!value) return 0;
  // Lengths arrive in metres, areas and volumes in square and cubic metres; the data group keeps
  // host units (a volume kept as written would change by the cube of the units per metre).
  double converted = 0.0;
  // Working units are scaled by the caller's factor. For example, "2.5" with a scale of 1000
  // becomes 2500.
  if (dataType == L"bWorkingUnitsType")
    converted = std::wcstod(value, nullptr) * scale;
  else if (dataType == L"bAreaUnitsType")
    converted = Corvane::Building::MetricToUors<Corvane::Building::AreaUnits>(std::wcstod(value, nullptr));
  else if (dataType == L"bVolumeUnitsType")
    converted = Corvane::Building::MetricToUors<Corvane::Building::VolumeUnits>(std::wcstod(value, nullptr));
  else
    return 0;
  // Formats with "%lf", so 2500 is written back as "2500.000000", cut to 511 characters.
  pw::CopyTruncUtf16(value, kValueChars + 1, pw::FormatW(L"%lf", converted).c_str());
  return 0;
}

// Turns row text into a typed value whose kind comes from the schema item at the XPath, not from
// the IFC type name.
int DataGroup_parseTypedValue(valuedescr* out, wchar_t* text, const wchar_t* ifcTypeName, const wchar_t* xpath,
                              double scale) {
  if (!out || !text) return VNTarquen_FAILURE;
  if (!IsHandledValueType(ifcTypeName))
    Corvane::CvConsole::Printf("UnitType %s is not handled\n", pw::ToUtf8(ifcTypeName ? ifcTypeName : L"").c_str());
  int kind = -1;
  // A failed schema lookup is returned as it is, and `out` is left untouched.
  if (const int status = DataGroup_getSchemaValueKind(&kind, nullptr, nullptr, xpath, text, scale); status != 0)
    return status;
  switch (kind) {
    // The schema item exists, but its data type is not in the kind table.
    case -1:
      return VNTarquen_FAILURE;
    case HSA_VALUE_INTEGER:
      out->formatType = HSA_VALUE_INTEGER;
      // Base-10 parse; text that does not start with a number gives 0.
      out->value.valLong = std::wcstol(text, nullptr, 10);
      return 0;
    case HSA_VALUE_DOUBLE:
      out->formatType = HSA_VALUE_DOUBLE;
      out->value.valDouble = std::wcstod(text, nullptr);
      return 0;
    default:
      out->formatType = HSA_VALUE_TEXT;
      // Stores the caller's buffer pointer rather than a copy, so the buffer must outlive every
      // use of `out`.
      out->value.valText = text;
      return 0;
  }
}

// Builds a data group instance for the catalog type from the property rows, space quantities, door
// and window sizes and optional import overrides, then links it to the element and rewrites the
// element at `position`.
int VNIfcDataGroup_attachToElmdscr(KCElementDescr** element, PlxModelRef* model, unsigned long position,
                                   ListModel* rows, ListModel* spaceRows, const wchar_t* catalogType, const wchar_t*,
                                   const wchar_t* catalogItem, bool applyImportOverrides, ListModel* objectInfo,
                                   double scale) {
  // Computed before the argument checks; a null or empty item becomes "Default".
  const std::wstring item = catalogItem && *catalogItem ? Cut(catalogItem, kItemChars) : L"Default";
  if (!rows || !catalogType || !element || !*element) return VNTarquen_FAILURE;
  CInstanceData instance;
  instance.Initialize(catalogType, false);
  instance.UpdateInstanceDataDefaults(catalogType, item.c_str(), L"USER");

  // Each row is resolved to an XPath through its set and property, and its value is copied into a
  // 512-character buffer. The value is written only when parsing succeeds, and the write status is
  // not checked.
  for (int r = 0; r < hsaListModel_getRowCount(rows); ++r) {
    const std::wstring name = Cell(rows, r, DG_PROPERTY), valueType = Cell(rows, r, DG_VALUE_TYPE);
    const std::wstring catalog = CatalogXPath(Cell(rows, r, DG_PROPERTY_SET));
    const std::wstring xpath = PropertyXPath(catalog, name);
    std::vector<wchar_t> value(kValueChars + 1, L'\0');
    pw::CopyTruncUtf16(value.data(), value.size(), Cell(rows, r, DG_VALUE).c_str());
    valuedescr typed;
    if (DataGroup_parseTypedValue(&typed, value.data(), valueType.c_str(), xpath.c_str(), scale) == 0)
      instance.UpdateValueByXPath(xpath.c_str(), typed);
  }

  // Written after the rows, so the space's own height replaces any row value at that XPath.
  if (pw::EqualNoCase(catalogType, L"Space")) WriteSpaceHeight(instance, *element);
  if (pw::EqualNoCase(catalogType, L"Space") && spaceRows) {
    StatusInt written = HSA_SUCCESS;
    bool wrote = false;
    // Columns are 0 for the group, 1 for the quantity name and 3 for the value. Net and design
    // gross area both go to the same item, so the last such row wins.
    for (int r = 0; r < hsaListModel_getRowCount(spaceRows); ++r) {
      const std::wstring group = Cell(spaceRows, r, 0), quantity = Cell(spaceRows, r, 1);
      if (!pw::EqualNoCase(group, L"Area") ||
          !(pw::EqualNoCase(quantity, L"GSA Net Area") || pw::EqualNoCase(quantity, L"GSA Design Gross Area")))
        continue;
      // The quantity is in square metres; the data group keeps host units.
      WriteDouble(instance, L"ArchSpace/Area/@actualGross",
                  Corvane::Building::MetricToUors<Corvane::Building::AreaUnits>(
                      std::wcstod(Cell(spaceRows, r, 3).c_str(), nullptr)),
                  &written);
      wrote = true;
    }
    // `written` holds the status of the last write only; a warning is logged when that write
    // failed.
    if (wrote && written != HSA_SUCCESS) {
      const wchar_t* error = instance.GetLastErrorText();
      if (error && *error) {
        const std::wstring category = pw::FormatW(L"Warning: DataGroup Error : %s", error);
        LogMsg_Add(Priority::Warning, category.c_str(), 0, category.c_str(), nullptr, nullptr);
      } else {
        LogMsg_Add(Priority::Warning, L"Warning: Unknown DataGroup attachment error", 0,
                   L"Warning: Unknown DataGroup attachment error", nullptr, nullptr);
      }
    }
  }

  // The dimension path follows each row's IFC class, not the catalog type. For example, class
  // IfcDoor with OverallWidth "0.9" and a scale of 1000 writes 900 to
  // "ArchDoor/Dimensions/@width".
  const bool door = pw::EqualNoCase(catalogType, L"Door"), window = pw::EqualNoCase(catalogType, L"Window");
  if ((door || window) && objectInfo) {
    for (int r = 0; r < hsaListModel_getRowCount(objectInfo); ++r) {
      const std::wstring attribute = Cell(objectInfo, r, 0), ifcClass = Cell(objectInfo, r, 1);
      const wchar_t* dimensions = pw::EqualNoCase(ifcClass, L"IfcDoor")     ? L"ArchDoor/Dimensions/@"
                                  : pw::EqualNoCase(ifcClass, L"IfcWindow") ? L"ArchWindow/Dimensions/@"
                                                                            : nullptr;
      const wchar_t* size = attribute == L"OverallWidth"    ? L"width"
                            : attribute == L"OverallHeight" ? L"height"
                                                            : nullptr;
      if (!dimensions || !size) continue;
      WriteDouble(instance, (std::wstring(dimensions) + size).c_str(),
                  std::wcstod(Cell(objectInfo, r, 2).c_str(), nullptr) * scale, nullptr);
    }
  }

  // Applied last, so an override is the final write to its XPath. Its status is ignored.
  if (applyImportOverrides) ApplyOverridesToInstance(instance, objectInfo, scale);

  // An element that already has data groups gets this one appended; otherwise the instance is
  // attached as new.
  const bool hadGroups = instance.HasDataGroupData(*element);
  const StatusInt attached =
      hadGroups ? instance.AppendInternalDOMLinkages(*element) : instance.AttachInternalDOMLinkages(*element, false);
  if (attached == HSA_SUCCESS) {
    // The element is rewritten only after a successful attachment, and success returns 0.
    hsaVNElmdscr_rewrite(*element, *element, model, static_cast<uint32_t>(position), 0);
    return 0;
  }
  // The message is cut to 1023 characters.
  const std::wstring category =
      Cut(pw::FormatW(L"Unable to attach Catalog Type='%s' , Catalog Item='Default'", catalogType), kMessageChars);
  const wchar_t* error = instance.GetLastErrorText();
  // The details are left out of the log entry when the instance has no error text.
  const std::wstring details = error && *error ? pw::FormatW(L"DataGroup Error : %s", error) : std::wstring();
  LogMsg_Add(Priority::Warning, category.c_str(), 0, category.c_str(), details.empty() ? nullptr : details.c_str(),
             nullptr);
  // A failed attachment is a failure even when the clean-up succeeds; the groups an element had
  // before are its own and stay.
  const StatusInt removed = hadGroups ? HSA_SUCCESS : instance.DeleteLinkages(*element, true);
  // When the clean-up itself fails, its status is returned in place of VNTarquen_FAILURE.
  return removed != HSA_SUCCESS ? removed : VNTarquen_FAILURE;
}
