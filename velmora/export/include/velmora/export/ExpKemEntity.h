#pragma once
// The element exporter: it stands between one host element (or one part of
// it) and the class writer that creates its IFC object, and knows the host
// side of the element. The export items make one per element through the
// factory `Create`.

#include <functional>
#include <memory>
#include <vector>

#include <hsa/geomtypes.h>
#include <hsa/port/wstring.h>
#include <ifc4/fwd.h>
#include <stepkit/rose.h>
#include <velmora/geometry/BodySource.h>
#include <velmora/geometry/SweepBody.h>

class CClassMapping;
class CExportAsIfcEntity;
class CExportItem;
class CExportItemList;
class CExportProps;
class CLocalPlacement;
struct VNJointAxis;
struct vncompoundform;
struct CMaterialNameList;
struct CShapeAspectRecord;
struct KCElementDescr;
struct vnbreplist;
struct vncompoundformlist;
struct vnidlist;
struct vnpartref;
struct vnspace;

namespace Corvane::Building::Elements {
class BuildingEditElemHandle;
}

class CExpKemEntity : public IBodySource {
 public:
  // The mapping is not owned; it outlives the exporter.
  explicit CExpKemEntity(CClassMapping* classMapping);
  ~CExpKemEntity() override;
  CExpKemEntity(const CExpKemEntity&) = delete;
  CExpKemEntity& operator=(const CExpKemEntity&) = delete;

  // The exporter of an export item, by the kind of its element; null when no
  // exporter takes it (the item then exports nothing). Owned by the caller.
  static CExpKemEntity* Create(CExportItem* item);

  // The host element of the export item; null for parts.
  Corvane::Building::Elements::BuildingEditElemHandle* GetExportItem() override { return nullptr; }
  // The property exporter of the element (owned by the exporter); none here.
  virtual CExportProps* GetPropertyExporter() { return nullptr; }
  // Appends the element's material names, from the first source that gives
  // any: the data-group property named by IFC_EXP_MaterialProperty
  // ("...::A+B"), the rendering materials of its part (unless
  // IFC_EXP_UseRenderingMaterial is 0), its part name.
  virtual void GetMaterialNames(CMaterialNameList& list);
  // Whether its forms are layers across an axis, of which a layer set usage is written.
  virtual bool GivesLayers() const { return false; }
  // The body's range in the exporter's own coordinates; 0, or 32768 without body.
  int GetBodyRange(DRange3d& range) override;
  // The range in world coordinates (host units); false without one. Here the
  // body's range through the placement's global transform.
  virtual bool GetWorldRange(DRange3d& range);
  // The overall width (along x) and height (along z) a door or window written from this exporter
  // has, in its own coordinates; false without them. Here what its profile spans.
  virtual bool GetOverallSize(double& width, double& height);
  // Moves the geometry the exporter holds by t and its placement by t and its inverse.
  virtual void Transform(const ::Transform& t, const ::Transform& inverse);
  // Links the placement (made first by the overrides) to the parent
  // exporter's placement when the exporter is placed under its parent.
  virtual void ComputePlacement();
  // Names, description, identity and the other attributes of the created
  // object; every concrete exporter has its own.
  virtual void SetIfcAttributes(RoseObject* /*object*/) {}
  // The name of the shared definition the element instantiates; false when none.
  bool GetSharedCellName(WString& /*name*/) override { return false; }
  // A body is expected (message 253 without one): not for an element with
  // members, nor for proxies and sites.
  bool IsBodyRequired() override;
  // Whether the element's body, when it has none of its own, is that of the parts its composition
  // writes: here an element with member items.
  virtual bool HasBodyInParts();
  // The B-reps without openings and features (owned by the caller).
  vnbreplist* GetGrossBreps(bool withFeatures, bool withOpenings) override;
  // The host compound forms the element belongs to, in world coordinates
  // (owned by the caller); none here.
  virtual vncompoundformlist* GetCompoundForms() { return nullptr; }
  // The joint axis of the first of those forms moved by `shift` after, as the
  // host's joint axis of that form moved so would be, to the bit; false
  // without a form. Exporters that can give it without the list do.
  virtual bool GetJointAxis(const ::Transform& shift, VNJointAxis& axis);
  // GetJointAxis asked when the axis is wanted, perhaps after this exporter is gone: here it is
  // read now and kept; an exporter whose axis does not come from what it holds reads it then.
  using JointAxisQuery = std::function<bool(VNJointAxis&)>;
  virtual JointAxisQuery GetJointAxisLater(const ::Transform& shift);
  // The axis B-reps (owned by the caller); none here.
  vnbreplist* GetAxisBreps() override { return nullptr; }
  // The member items as parts of the writer's object: shape aspects when
  // material constituents are allowed and every member has this exporter's
  // class, else objects of their own under the element decomposition.
  virtual void ExportComposition(CExportAsIfcEntity* writer);
  // The host id path of the exported element (owned by the caller); every
  // concrete exporter has its own.
  virtual vnidlist* CreateIdPath() { return nullptr; }
  // The body B-reps in the exporter's own coordinates (owned by the caller);
  // every concrete exporter has its own.
  virtual vnbreplist* CreateBreps() { return nullptr; }
  // Appends the bodies that can be written as sweeps; none here.
  virtual void CollectSweepBodies(SweepBodyList& /*bodies*/) {}
  // The host space record of a space exporter (not owned); null for others.
  virtual vnspace* GetHostSpace() { return nullptr; }
  // Frames and ADF cells cut the elements that host them.
  virtual bool IsPerforator() const { return false; }
  // The kind of an opening (IfcOpeningElementTypeEnum: 0 OPENING, 1 RECESS,
  // 3 NOTDEFINED); only openings tell.
  virtual int GetOpeningType() { return 3; }
  // The footprint curves and the profile B-reps (owned by the caller); none here.
  virtual KCElementDescr* GetFootprint() { return nullptr; }
  virtual vnbreplist* GetProfileBreps() { return nullptr; }

  // The body, made once by CreateBreps and cleaned: solids and sheets, or the
  // wires when there are neither; faceted with the export's tolerances unless
  // advanced faces are allowed (message 239 and no body when that fails).
  // Null for no body; owned by the exporter.
  vnbreplist* GetBody() override;
  // The gross body, made once by GetGrossBreps(true, true), not cleaned.
  vnbreplist* GetGrossBody() override;
  // Cleans the list and takes it over (*breps becomes null), replacing the
  // body or appended to it; the gross body becomes a copy of the body.
  void SetBody(vnbreplist** breps, bool append);
  // Hands the body over to the caller; the next GetBody makes it again.
  vnbreplist* TakeBody();
  // The sweep bodies, collected once.
  const SweepBodyList& GetSweepBodies() override;
  // The footprint and profile, each asked once and kept.
  KCElementDescr* Footprint() override;
  vnbreplist* ProfileBreps() override;
  // The text of the property "StructuralFramingCommon/@sectionname", else empty.
  void GetSectionName(WString& out);
  // A new shape aspect "Part <n>.<material>" of this element's parts; the
  // record is the exporter's and stays valid until the next call.
  CShapeAspectRecord* AddShapeAspect(const WString& materialName);
  std::vector<CShapeAspectRecord>& GetShapeAspects() { return m_shapeAspects; }
  // Both IfcBSplineSurface and IfcAdvancedFace allowed by the export's filter.
  static bool AdvancedFacesAllowed();
  // The export's point tolerance: the project's precision in host units; 0 without an export.
  static double PointTolerance();
  // Appends the rendering material of the referenced part, unless switched
  // off by IFC_EXP_UseRenderingMaterial.
  static void AppendRenderingMaterial(const vnpartref* reference, CMaterialNameList& list);

  // The id path, made once; a fallback naming the element's id when the host
  // gives none. Its text form, made once.
  const vnidlist* GetIdList();
  const wchar_t* GetIdPathText();

  // Set by the writer's constructor; not owned.
  void SetWriter(CExportAsIfcEntity* writer) { m_writer = writer; }
  CExportAsIfcEntity* GetWriter() const { return m_writer; }
  // Null before ComputePlacement.
  CLocalPlacement* GetPlacement() const override { return m_placement.get(); }
  // Replaces the placement; the body, when made afterwards, is relative to it.
  void SetPlacement(std::unique_ptr<CLocalPlacement> placement);
  // The aggregation of the parts under the writer's object ("element
  // decomposition"), made once; null when the object is no IfcObject.
  ifc4::IfcRelAggregates* GetDecompositionRel(CExportAsIfcEntity* writer);

  CClassMapping* GetClassMapping() const { return m_classMapping; }
  // The class of the mapping; null without one.
  const RoseDomain* BodyClass() const override;
  // Set by the parent exporter for its parts: the parent's writer and the
  // aggregation the written object joins.
  void SetParent(CExportAsIfcEntity* parentWriter, ifc4::IfcRelAggregates* parentRelation, bool placeUnderParent,
                 bool asShapeAspect) {
    m_parentWriter = parentWriter;
    m_parentRelation = parentRelation;
    m_placeUnderParent = placeUnderParent;
    m_asShapeAspect = asShapeAspect;
  }
  CExportAsIfcEntity* GetParentWriter() const { return m_parentWriter; }
  ifc4::IfcRelAggregates* GetParentRelation() const { return m_parentRelation; }
  bool PlaceUnderParent() const { return m_placeUnderParent; }
  bool IsShapeAspect() const { return m_asShapeAspect; }
  // Host elements grouped under this one, written as its parts (not owned).
  void SetMemberItems(CExportItemList* members) { m_memberItems = members; }
  CExportItemList* GetMemberItems() const { return m_memberItems; }

 protected:
  // The first sources of GetMaterialNames, while the list is empty: the
  // material property, then (withRendering) the rendering materials of the parts.
  void AppendElementMaterials(CMaterialNameList& list, bool withRendering = true);
  // The last source, while the list is empty: the part name of the mapping.
  void AppendPartNameMaterial(CMaterialNameList& list);
  // The moves a joint axis takes: into world coordinates by the placement's
  // global transform when `placed` (and there is a placement), then by
  // `shift`; the two, not their product, each rounding as a transform of the
  // form itself would.
  std::vector<::Transform> JointAxisMoves(bool placed, const ::Transform& shift) const;
  // The joint axis of `form` moved so.
  bool MovedJointAxis(const vncompoundform* form, bool placed, const ::Transform& shift, VNJointAxis& axis) const;

  CClassMapping* m_classMapping;
  std::unique_ptr<CLocalPlacement> m_placement;
  CExportAsIfcEntity* m_writer = nullptr;
  ifc4::IfcRelAggregates* m_decompositionRel = nullptr;
  vnidlist* m_idList = nullptr;
  bool m_idListMade = false;
  WString m_idPathText;
  bool m_idPathTextMade = false;
  CExportAsIfcEntity* m_parentWriter = nullptr;
  ifc4::IfcRelAggregates* m_parentRelation = nullptr;
  bool m_placeUnderParent = false;
  bool m_asShapeAspect = false;
  CExportItemList* m_memberItems = nullptr;
  std::vector<CShapeAspectRecord> m_shapeAspects;
  vnbreplist* m_body = nullptr;
  vnbreplist* m_grossBody = nullptr;
  bool m_bodyMade = false;
  bool m_grossBodyMade = false;
  SweepBodyList m_sweepBodies;
  bool m_sweepBodiesMade = false;
  KCElementDescr* m_footprint = nullptr;
  bool m_footprintMade = false;
  vnbreplist* m_profileBreps = nullptr;
  bool m_profileMade = false;
};
