// The model block behind a VNTarquenModel handle: one IFC2x3 data set with
// its settings and the thirteen sub-objects that the engine's parts keep.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tarquen/TarquenApi.h>

struct ElementCall;
struct GlobalIdTree;
class BaseQuantityReaders;
class CProjectUnits;
class ClassificationCache;
class CrashRecoveryRecord;
class EntityAttributeOverrides;
class MechanicalConnections;
class PlacementContext;
class RepresentationContexts;
class ScriptMapping;
class SiteStoreyQuantities;
class SpatialStructureData;
class SystemGroups;
class ViewDefinitionOptions;
namespace ifc2x3 {
class IfcBuildingStorey;
class IfcSpatialStructureElement;
class IfcOwnerHistory;
class IfcProduct;
class IfcRoot;
class IfcLocalPlacement;
}  // namespace ifc2x3

inline constexpr int VNTarquenModel_PATH_CHARS = 1024;  // 1,023 characters used at most

struct VNTarquenParser {
  int word = 0;  // carries nothing
};

// Sub-objects by index; made and freed in the fixed orders of Model.cpp.
enum VNTarquenSubObject : int {
  kSpatialStructureData = 0,
  kViewDefinitionOptions = 1,
  kRepresentationContexts = 2,
  kClassificationCache = 3,
  kProjectUnits = 4,
  kSharedGeometryMap = 5,
  kScriptMapping = 6,
  kPlacementContext = 7,
  kSiteStoreyQuantities = 8,
  kCrashRecoveryRecord = 9,
  kMechanicalConnections = 10,
  kSystemGroups = 11,
  kEntityAttributeOverrides = 12,
  kSubObjectCount = 13
};

struct VNTarquenModel {
  int open = 0;
  VNTarquenParser* parser = nullptr;
  RoseDesign* design = nullptr;
  GlobalIdTree* globalIds = nullptr;
  bool forWrite = false;
  wchar_t directory[VNTarquenModel_PATH_CHARS] = {};
  wchar_t fileName[VNTarquenModel_PATH_CHARS] = {};
  char schemaName[16] = "Tarquen";
  double uorScale = -1.0;
  double angleScale = -1.0;
  bool noProxies = false;
  ifc2x3::IfcOwnerHistory* ownerHistory = nullptr;
  // The count of the last "Record <count>" GlobalId name given: names never repeat after instances
  // of the data set are deleted and the instance count falls.
  uint64_t lastRecordName = 0;
  // The material text each material select of the design was made from, with the select's member.
  std::vector<std::pair<std::wstring, RoseObject*>> materialKeys;
  // The storey, building or site of each product an import asked for (null: in none), found once
  // while the data set is open: the products of a chain of wholes share one walk up it.
  std::unordered_map<const ifc2x3::IfcProduct*, ifc2x3::IfcSpatialStructureElement*> productStoreys;

  SpatialStructureData* spatialStructure = nullptr;
  ViewDefinitionOptions* viewDefinition = nullptr;
  RepresentationContexts* representationContexts = nullptr;
  ClassificationCache* classificationCache = nullptr;
  // None until the export sets up the default objects (or a resumed export finds them).
  CProjectUnits* projectUnits = nullptr;
  SharedGeometryMap* sharedGeometry = nullptr;
  ScriptMapping* scriptMapping = nullptr;
  PlacementContext* placementContext = nullptr;
  SiteStoreyQuantities* siteStoreyQuantities = nullptr;
  CrashRecoveryRecord* crashRecovery = nullptr;
  MechanicalConnections* mechanicalConnections = nullptr;
  SystemGroups* systemGroups = nullptr;
  EntityAttributeOverrides* attributeOverrides = nullptr;
  BaseQuantityReaders* baseQuantityReaders = nullptr;

  // Operations shared by the engine's parts.
  static ifc2x3::IfcProduct* CreateProduct(VNTarquenModel* model, const wchar_t* className,
                                           const wchar_t* typeClassName, const wchar_t* predefinedType,
                                           bool wallAsIfcWall);
  static VNTarquenResult SetObjectPlacement(VNTarquenModel* model, ifc2x3::IfcProduct* product,
                                            const Transform* transform, ifc2x3::IfcProduct* relativeTo);
  static VNTarquenResult SetIdentityPlacement(VNTarquenModel* model, ifc2x3::IfcProduct* product,
                                              ifc2x3::IfcProduct* relativeTo);
  static VNTarquenResult AddRoot(VNTarquenModel* model, ifc2x3::IfcRoot* entity);
  // A frame exported as the bodies VNTarquenModel_addBreps takes, built from it (no source element).
  static VNTarquenResult AddFrameAsBreps(VNTarquenModel* model, vnframe* frame, const ElementCall& call);
  static int RegisterRoot(VNTarquenModel* model, ifc2x3::IfcRoot* entity, int attempt);
  static void RebuildGlobalIdTree(VNTarquenModel* model);
  static VNTarquenResult ClassOfElement(VNTarquenModel* model, KCElementDescr* element, ListModel* properties,
                                        wchar_t* family, wchar_t* part);
  static void ApplyGlobalOrigin(VNTarquenModel* model);
  static void ApplyGlobalOriginToPlacement(VNTarquenModel* model, ifc2x3::IfcLocalPlacement* placement,
                                           const double offset[3]);
  // Metres per project length unit of the design (message 158 when the unit
  // is no metre or cannot be read; 1.0 without one).
  static double LengthUnitToMeters(VNTarquenModel* model);
  // The current product of an import iteration, the cursor left where it
  // was; 32768 (and *out null) for a null model or iterator or at the end.
  static VNTarquenResult PeekCurrentObject(VNTarquenModel* model, ifc2x3::IfcRoot** out, void** iterator);
};

// Installs this library's classes as the makers of the IFC2x3 instances, once after each class
// set-up: called before a design of that schema is made or read, so that a process that never
// makes or reads one never loads the schema.
void VNTarquenParserClass_installClasses();

// Splits a class text beginning with "Ifc" (any case) into class, type class
// and predefined type (512 characters each); each is cleared first, and other
// texts leave them empty.
void ParseClassText(const vnwstring* text, wchar_t* className, wchar_t* typeClassName, wchar_t* predefinedType);

// The GlobalId tree: every IfcRoot of the design by its host id list, none twice.
GlobalIdTree* GlobalIdTree_create();
void GlobalIdTree_free(GlobalIdTree** tree);
int GlobalIdTree_getCount(const GlobalIdTree* tree);
