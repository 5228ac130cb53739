#pragma once
// The state of one IFC4 export: the STEP design being written and every
// per-export component. While it exists it is the process's current context,
// through which the script, the geometry and the export reach the components.
// One export runs at a time, on the host's thread.

#include <memory>
#include <string>

#include <hsa/geomtypes.h>
#include <stepkit/rose.h>
#include <velmora/VelmoraAPI.h>

class PlxModelRef;

class CClassificationExport;
class CExportOptions;
class CGeometryCache;
class CGlobalIdGenerator;
class CMapScript;
class CModelCollector;
class CProjectUnits;
class CRepContexts;
class CRelationshipCollector;
class CRepMapCache;
class CSpatialStructure;
class CStyleCache;
class CTypeObjectRegistry;

// Starts the toolkit (error reporter at detail level 3) and its IFC4 classes on
// the first call in the process; later calls do nothing. False when the IFC4
// classes cannot be started (the toolkit has reported why).
bool IfcExp_StartToolkit();

class CExportContext {
 public:
  // Becomes the current context. The geometry cache is the caller's.
  explicit CExportContext(CGeometryCache* geometryCache);
  ~CExportContext();
  CExportContext(const CExportContext&) = delete;
  CExportContext& operator=(const CExportContext&) = delete;

  // Null outside an export or transformation.
  static CExportContext* GetCurrent();

  // One whole export in its fixed order: models and elements collected, the
  // three passes, the save; message 261 with the counts when the file was
  // saved (161 when not). True when it was saved.
  bool Export(const wchar_t* outputFile, HeaderInfoListModel* header);
  // The design named by the output file becomes the toolkit's current design;
  // then the components in their order, owner history, header and project.
  void BeginExport(const wchar_t* outputFile, HeaderInfoListModel* header);
  // Collected relationships, the script's last procedure, the save. True
  // when the file was written; otherwise the reason in `error` when asked.
  bool FinishExport(std::string* error = nullptr);
  // Deletes the components in their order, empties the collector and
  // discards the design; safe on components never made and when called twice.
  void CleanUp();
  // With IFC_EXP_RELOCATE_ORIGIN: moves the export origin to the low corner of
  // the collected models' range when they lie far from the origin (message 194).
  void CheckFarFromOrigin();

  // The model being collected or exported at this moment, and its range; null
  // outside those loops.
  PlxModelRef* GetActiveModelRef() const;
  const DRange3d* GetActiveModelRange() const;

  // Moves the top-level placements by the active model's global origin when
  // it is 1 host unit or more from the origin.
  void ShiftToGlobalOrigin();
  // Reads an IFC4 file into a design that becomes current, with the units of
  // the file; message 162 and false when it cannot be read.
  bool OpenIfcFile(const wchar_t* path);
  // Writes a copy of an IFC4 file with its top-level placements multiplied by
  // the transform (message 158 for each that cannot be), then cleans up.
  // Nothing is written when the input cannot be read.
  void TransformIfcFile(const wchar_t* input, const wchar_t* output, const Transform& transform);

  RoseDesign* Design() const { return m_design; }
  // The output file in UTF-8, as the design is named.
  const std::string& OutputPath() const { return m_outputPath; }
  // The components; null outside BeginExport ... CleanUp.
  CGeometryCache* GeometryCache() const { return m_geometryCache; }
  CExportOptions* Options() const { return m_options.get(); }
  CProjectUnits* Units() const { return m_units.get(); }
  CRepContexts* RepContexts() const { return m_repContexts.get(); }
  CStyleCache* Styles() const { return m_styles.get(); }
  CRepMapCache* RepMaps() const { return m_repMaps.get(); }
  CMapScript* Script() const { return m_script.get(); }
  CGlobalIdGenerator* GlobalIds() const { return m_globalIds.get(); }
  CSpatialStructure* Spatial() const { return m_spatial.get(); }
  CRelationshipCollector* Relationships() const { return m_relationships.get(); }
  CTypeObjectRegistry* TypeObjects() const { return m_typeObjects.get(); }
  // Made with the context, emptied by CleanUp.
  CModelCollector* Collector() const { return m_collector.get(); }
  CClassificationExport* Classifications() const { return m_classifications.get(); }
  // Centre of the collected models' range and the export origin offset (host
  // storage units); zero unless the far-from-origin check moved the origin.
  const DPoint3d& Centre() const { return m_centre; }
  const DPoint3d& RelocationOrigin() const { return m_relocationOrigin; }
  // Set by the far-from-origin check when it moves the export's origin.
  void SetRelocationOrigin(const DPoint3d& origin) { m_relocationOrigin = origin; }

 private:
  RoseDesign* m_design = nullptr;
  std::unique_ptr<CModelCollector> m_collector;
  std::string m_outputPath;
  DPoint3d m_centre{};
  DPoint3d m_relocationOrigin{};
  CGeometryCache* m_geometryCache;
  std::unique_ptr<CExportOptions> m_options;
  std::unique_ptr<CProjectUnits> m_units;
  std::unique_ptr<CRepContexts> m_repContexts;
  std::unique_ptr<CStyleCache> m_styles;
  std::unique_ptr<CRepMapCache> m_repMaps;
  std::unique_ptr<CMapScript> m_script;
  std::unique_ptr<CGlobalIdGenerator> m_globalIds;
  std::unique_ptr<CSpatialStructure> m_spatial;
  std::unique_ptr<CRelationshipCollector> m_relationships;
  std::unique_ptr<CTypeObjectRegistry> m_typeObjects;
  std::unique_ptr<CClassificationExport> m_classifications;
};
