#pragma once
// The exporter of one host building-framework form (a wall, slab, column or
// beam body described by a form recipe): body B-reps, the sweep body that
// lets it be written as an extruded solid with its features as booleans, its
// placement, material names and id path, and its opening features written as
// openings of their own. Every form is a member of a form list.

#include <vector>

#include <velmora/export/ExpKemElement.h>
#include <velmora/geometry/FormFeatures.h>

class CExpKemFormList;
struct vnfeature;
struct vnfeaturelist;
struct vnformrecipe;
struct vnplanelist;

class CExpKemForm : public CExpKemElement, public IFeatureForm {
 public:
  // The recipe belongs to the list (or the host list it was read from); the
  // recipe's features are sorted here, opening features suppressed in the
  // recipe where clippings are allowed.
  CExpKemForm(vnformrecipe* recipe, CClassMapping* classMapping,
              Corvane::Building::Elements::BuildingEditElemHandle* exportItem, CExpKemFormList* parentList,
              bool isAirCavity);
  ~CExpKemForm() override;

  // The recipe's material property, else the parts' rendering materials,
  // else the recipe's part name (ventilated for an air cavity).
  void GetMaterialNames(CMaterialNameList& list) override;
  // The recipe moved into its own local coordinates when it has them; then
  // the element's placement.
  void ComputePlacement() override;
  vnbreplist* GetGrossBreps(bool withFeatures, bool withOpenings) override;
  // The axis of the recipe's compound form in world coordinates.
  bool GetJointAxis(const ::Transform& shift, VNJointAxis& axis) override;
  // The form list supplies the axis.
  vnbreplist* GetAxisBreps() override { return nullptr; }
  // The form list decides what is written as parts.
  void ExportComposition(CExportAsIfcEntity* /*writer*/) override {}
  // An air-cavity layer gets -1 in front of the element's id path.
  vnidlist* CreateIdPath() override;
  // The recipe's body; the element's body (message 193) when the recipe gives none.
  vnbreplist* CreateBreps() override;
  // The sweep profile along the sweep path with the form's features.
  void CollectSweepBodies(SweepBodyList& bodies) override;

  // The planes that bound the form: the usable end planes of an extrusion,
  // then the clip planes. *unusableEndPlane tells of a sloped end plane along
  // the sweep of a linear form. Owned by the caller (hsaVNPlaneList_free).
  vnplanelist* GetClipPlanes(bool* unusableEndPlane) override;
  // What the form's features are written on.
  CExpKemEntity* FeatureExporter() override { return this; }
  int GetFaceFeatureCount() override { return static_cast<int>(m_faceFeatures.size()); }
  vnfeature* GetFaceFeature(int index) override { return m_faceFeatures.at(static_cast<size_t>(index)); }
  // The form's extent across its layer direction, low <= high; false when
  // the host cannot tell.
  bool GetLayerOffsets(double& low, double& high);
  // The sheet that, swept along the path, gives the body. Owned by the caller.
  vnbreplist* GetSweepProfile();
  // The path of the profile; null when the form is written as a B-rep. Owned by the caller.
  CSweepBodyPath* GetSweepPath();
  // Writes the opening features as openings of the writer's object.
  void ExportFeatureOpenings(CExportAsIfcEntity* writer);
  // The features moved with the recipe (the recipe keeps its own copy).
  void TransformFeatures(const ::Transform& t);
  // One of the form's features (as read with the recipe) is of that type and not suppressed.
  bool HasActiveFeature(int typeId) const;
  // The recipe and the features moved together (what they share is moved once).
  void MoveWithFeatures(const ::Transform& t);
  // In a copy of this form's recipe, the opening features active again
  // (suppressed in the recipe for the body of this form only).
  void RestoreOpeningFeatures(vnformrecipe* copy) const;

  vnformrecipe* GetRecipe() const { return m_recipe; }
  CExpKemFormList* GetParentList() const { return m_parentList; }
  bool IsAirCavity() const { return m_isAirCavity; }
  // The recipe's features written as openings, and those bound to a face of
  // the form, which cut the swept body; both point into the form's copy of
  // the recipe's features.
  const std::vector<vnfeature*>& GetOpeningFeatures() const { return m_openingFeatures; }
  const std::vector<vnfeature*>& GetFaceFeatures() const { return m_faceFeatures; }

  // The export's filter allows IfcBooleanClippingResult (true outside an export).
  static bool ClippingResultsAllowed();
  // Opening features are written as opening objects, so the body is made
  // without them: the filter allows clipping results and IfcOpeningElement.
  static bool OpeningObjectsWritten();

 private:
  void SortFeatures();
  // What cuts the swept body: the form's clip planes, then its face features.
  IFeatures* MakeFeatures();
  // Clip planes or face features.
  bool HasCuts();

  vnformrecipe* m_recipe;
  CExpKemFormList* m_parentList;
  bool m_isAirCavity;
  vnfeaturelist* m_features = nullptr;
  std::vector<vnfeature*> m_openingFeatures;
  std::vector<vnfeature*> m_faceFeatures;
  // Active features that are neither openings nor bound to a face.
  int m_unsortedFeatures = 0;
  // Bounded clips on no face, among the face features.
  int m_clipsOnNoFace = 0;
};
