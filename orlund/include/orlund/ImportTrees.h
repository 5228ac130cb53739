#pragma once
// The three balanced trees of an import run: shared elements and shared frames, so that products
// sharing one geometry in the file share it in the host, and the storeys, whose elements go into a
// work file each that is attached to the active model when the run ends. Each tree is held through
// a small owned cell (AvlTree**), so that freeing can null it.
#include <hsa/framework/types.h>
#include <tarquen/TarquenApi.h>

#include <cstdint>
#include <string>

struct AvlTree;
struct VNIfcImportSettings;
struct vnbrep;

// Element tree: the key is a boundary representation's second user-data value (the negated key
// of its first brep for a solid of several elements); records ascend by key.
struct VNIfcSharedElementRecord {
  int64_t key;
  KCElementDescr* elements;  // owned copy
  Transform placement;       // identity when none was given
};

// Frame tree: the key comes from the frame's name (VNIfcFrameTree_keyOfFrame).
struct VNIfcSharedFrameRecord {
  int32_t key;
  vnframelist* frame;  // owned copy
  Transform placement;
};

inline constexpr int kVNIfcStoreyPathUnits = 1024;
// Storey tree: ordered by storey name, then by the storey's instance number in the file, so that
// two storeys of one name keep a work file each.
struct VNIfcStoreyRecord {
  vnwstringlist* storeyName;    // owned copy
  int32_t storeyNumber;         // 0 when not known
  vnwstringlist* buildingName;  // owned copy
  PlxModelRef* model;           // the work file's model, or the active model; null once closed
  wchar_t workFilePath[kVNIfcStoreyPathUnits];
  int32_t state;  // 0 uses the active model, 1 a work file was created
  // The floor of the design the storey's work file goes to, when the design had floors already
  // (null otherwise: the floor of the storey's own name in its building).
  vnwstringlist* floorBuilding;  // owned copy
  vnwstringlist* floorName;      // owned copy
  // The id of the floor this storey goes to when it is known (a floor made for it, or one matched);
  // 0: the floor named as above. Two storeys of one name are told apart by it.
  uint64_t floorId;
};

// Element tree. Insert takes the record and nulls the caller's pointer: 0 when inserted, 32768
// when not (key already present, or no tree), the record then being freed. A lookup of key 0 finds
// nothing.
AvlTree** VNIfcElementTree_create();
int VNIfcElementTree_insert(AvlTree** tree, VNIfcSharedElementRecord** record);
VNIfcSharedElementRecord* VNIfcElementTree_find(AvlTree** tree, int64_t key);
VNIfcSharedElementRecord* VNIfcElementTree_findForBrep(AvlTree** tree, const vnbrep* brep);
// Copies the chain (may be null) and the transform (null: identity).
VNIfcSharedElementRecord* VNIfcElementTree_newRecord(int64_t key, const KCElementDescr* chain,
                                                     const Transform* transform);
void VNIfcElementTree_freeRecord(VNIfcSharedElementRecord** record);
void VNIfcElementTree_free(AvlTree*** tree);

// Frame tree, as the element tree.
AvlTree** VNIfcFrameTree_create();
int VNIfcFrameTree_insert(AvlTree** tree, VNIfcSharedFrameRecord** record);
VNIfcSharedFrameRecord* VNIfcFrameTree_find(AvlTree** tree, int32_t key);
VNIfcSharedFrameRecord* VNIfcFrameTree_findForFrame(AvlTree** tree, const vnframe* frame);
// The frame's name after its first 10 characters as a decimal number; 0 for a shorter name, no
// name, or a tail that is not a whole number of 32 bits.
int32_t VNIfcFrameTree_keyOfFrame(const vnframe* frame);
// Copies the frame; null when it cannot be copied.
VNIfcSharedFrameRecord* VNIfcFrameTree_newRecord(const vnframe* frame, const Transform* transform);
void VNIfcFrameTree_freeRecord(VNIfcSharedFrameRecord** record);
void VNIfcFrameTree_free(AvlTree*** tree);

// Storey tree.
AvlTree** VNIfcStoreyTree_create();
int VNIfcStoreyTree_insert(AvlTree** tree, VNIfcStoreyRecord** record);
VNIfcStoreyRecord* VNIfcStoreyTree_find(AvlTree** tree, const vnwstringlist* storeyName, int32_t storeyNumber = 0);
// The storey's record, made when missing: with makeFile its work file is created (null when that
// fails); without it the record keeps the names and no file, the caller setting its model.
VNIfcStoreyRecord* VNIfcImporter_getStoreyFile(AvlTree** tree, const vnwstringlist* storeyName,
                                               const vnwstringlist* buildingName, bool makeFile,
                                               int32_t storeyNumber = 0);
// The record's model; the active model for a null record or one without a model.
PlxModelRef* VNIfcStoreyTree_modelOf(const VNIfcStoreyRecord* record);
// Creates the storey's work file beside the active design file ("<active>_<storey>_<n>.plx", the
// number chosen so that the path did not exist, the storey's and then the design's part cut on a
// character to the length of a file name in the folder), detaching any attachment of that path
// first.
int VNIfcStoreyTree_createWorkFile(VNIfcStoreyRecord* record, const vnwstringlist* storeyName,
                                   const vnwstringlist* buildingName);
// Saves every work file created; 0, or 32768 when one could not be saved (the host says which).
int VNIfcStoreyTree_saveWorkFiles(AvlTree** tree);
// Closes every work file created without saving it and removes its file: nothing of it is
// attached. (A run that cannot keep all of them keeps none.)
void VNIfcStoreyTree_dropWorkFiles(AvlTree** tree);
// Saves and closes every work file that is neither the active model nor an attachment; 0, or
// 32768 when a file could not be saved (the host says which).
int VNIfcStoreyTree_closeWorkFiles(AvlTree** tree);
// Attaches every created work file to the active model as a coincident reference; 0 or 32768.
int VNIfcStoreyTree_attachWorkFiles(AvlTree** tree);
// The building a storey's floor goes to: its building's name, "AnonymousBuilding" for none.
const wchar_t* VNIfcStoreyTree_buildingName(const vnwstringlist* building);
// Assigns each attached work file to the floor of its storey (in the floor master's storey
// assignments), so that an export places its elements in that storey whatever their heights;
// work files whose storey is no floor of the design keep what they inherit. 0, or 32768 when the
// assignments could not be saved.
int VNIfcStoreyTree_assignFloors(AvlTree** tree);
// In a design with floors: the floor of the storey's name (in its building first, then in any),
// else the floor at the storey's elevation (master units), else a new floor of the storey's name
// in its building, becomes the record's floor. A floor another storey of the tree has taken is
// not matched again: each storey of the file keeps a floor of its own.
void VNIfcStoreyTree_matchFloor(AvlTree** tree, VNIfcStoreyRecord* record, double elevation);
// Into a design without floors: a new floor of the storey's name at its elevation (master units),
// made for the record, even when its building has one of that name.
void VNIfcStoreyTree_makeFloor(VNIfcStoreyRecord* record, double elevation);
void VNIfcStoreyTree_free(AvlTree*** tree);

// What holds the products a run imports into the active design, in no storey of the file, while
// it gives a design without a spatial structure the file's: the building of the first such product
// in a building, else the site when one lies in the site alone.
struct VNIfcOutsideStoreys {
  std::wstring building;
  bool site = false;
};
// Notes the holder of a product in no storey (a building of that name, or the site) and gives the
// design's spatial structure that building, or its project and site.
void VNIfcStoreyTree_keepHolder(VNIfcOutsideStoreys& outside, VNTarquenHolder holder, const std::wstring& building);
// Assigns the active model, unless it has an assignment of its own, to the building kept, else to
// the site kept, as it stands: an export puts its elements there, not in a storey. 0, or 32768
// when the assignments could not be saved.
int VNIfcStoreyTree_assignOutside(const VNIfcOutsideStoreys& outside);

// The numbers of work-file names: a pseudo-random non-negative number per call. Tests replace the
// source (null restores the process's own).
using VNIfcWorkFileNumberSource = int (*)();
void VNIfcStoreyTree_setNumberSource(VNIfcWorkFileNumberSource source);

// Turns a cell or frame named "#IFC#<key>", whose key the element tree holds, into an instance of
// the shared cell of that name, defining it in the model on first use; 0, or 32768 with the chain
// unchanged.
int VNIfcImporter_makeSharedCell(VNIfcImportSettings* settings, KCElementDescr** chain, PlxModelRef* model,
                                 const Transform* transform);
