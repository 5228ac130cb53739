#pragma once
// The features of a form list (a layered wall written as one swept solid):
// what every member shares (a clip plane, a void cutting the same hole) is
// written once on the list's solid, the rest with its member; layers lower or
// higher than the others add polygons (bounded half-spaces) and swept parts.

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <hsa/geomtypes.h>
#include <velmora/geometry/FormFeatures.h>
#include <velmora/geometry/SweepBody.h>

struct vnpolylist;

// What the features of a form list read of it; the form-list exporter gives it.
class IFeatureFormList {
 public:
  virtual ~IFeatureFormList() = default;
  // The list as an exporter: its gross body and its sweep.
  virtual IBodySource* FeatureExporter() = 0;
  virtual int GetMemberCount() = 0;
  virtual IFeatureForm* GetMember(int index) = 0;
};

// Bodies of single features applied as voids to the list's gross body, made
// once per swept tool (owned here).
class VoidBodies {
 public:
  explicit VoidBodies(IFeatureFormList* list) : m_list(list) {}
  ~VoidBodies();
  VoidBodies(const VoidBodies&) = delete;
  VoidBodies& operator=(const VoidBodies&) = delete;
  // Null when the host gives nothing.
  vnbreplist* Of(const vnfeature* feature);

 private:
  IFeatureFormList* m_list;
  std::map<const vnfeature*, vnbreplist*> m_bodies;  // features of one swept tool share a body
  std::vector<vnbreplist*> m_owned;
};

class CFormListFeatures : public IFeatures {
 public:
  explicit CFormListFeatures(IFeatureFormList* list) : m_list(list) {}
  ~CFormListFeatures() override;
  CFormListFeatures(const CFormListFeatures&) = delete;
  CFormListFeatures& operator=(const CFormListFeatures&) = delete;

  // A copy of the B-reps, moved along d to the z offset (when above the
  // point tolerance), swept along d to the z depth; both transformed when
  // a transform is given. `op` is the IfcBooleanOperator it is combined by.
  void AddSweptBreps(const vnbreplist* breps, const DVec3d& direction, double offset, double depth,
                     const Transform* transform, int op);
  // A copy of the polygons, moved and then transformed when given; up tells
  // the side of each one's bounded half-space.
  void AddPolyList(const vnpolylist* polygons, bool up, const Transform* transform, const DVec3d* move);

  // Common clip planes, member clip planes, common features, polygons, swept
  // parts, member features; each step on the result of the one before.
  ifc4::IfcRepresentationItem* Apply(ifc4::IfcRepresentationItem* item) override;

  size_t PolygonCount() const { return m_polygonUp.size(); }
  size_t SweptPartCount() const { return m_sweptParts.size(); }

 private:
  struct SweptPart {
    SweepBodyList bodies;
    int op = 2;
  };
  using PlaneLists = std::vector<vnplanelist*>;

  ifc4::IfcRepresentationItem* ApplyCommonClipPlanes(ifc4::IfcRepresentationItem* item, const PlaneLists& planes);
  ifc4::IfcRepresentationItem* ApplyMemberClipPlanes(ifc4::IfcRepresentationItem* item, const PlaneLists& planes);
  ifc4::IfcRepresentationItem* ApplyCommonFeatures(ifc4::IfcRepresentationItem* item);
  ifc4::IfcRepresentationItem* ApplyPolygons(ifc4::IfcRepresentationItem* item);
  ifc4::IfcRepresentationItem* ApplySweptParts(ifc4::IfcRepresentationItem* item);
  ifc4::IfcRepresentationItem* ApplyMemberFeatures(ifc4::IfcRepresentationItem* item);
  // Every member has a plane equal to it; the matching planes are recorded.
  bool ClipPlaneInAllMembers(const vnplane* plane, const PlaneLists& planes);
  bool IsHandledPlane(const vnplane* plane) const;
  FeatureContext ListContext() const { return {m_list->FeatureExporter(), nullptr}; }

  IFeatureFormList* m_list;  // not owned
  std::set<const vnfeature*> m_handledFeatures;
  std::vector<const vnplane*> m_handledPlanes;  // valid while Apply runs
  vnpolylist* m_polygons = nullptr;
  std::vector<bool> m_polygonUp;
  std::vector<SweptPart> m_sweptParts;
};

// The face features of the first member found in every member (their
// matches in all members added to `handled`), in the first member's order.
std::vector<vnfeature*> FormList_CommonFeatures(IFeatureFormList* list, std::set<const vnfeature*>& handled,
                                                VoidBodies* voids = nullptr);
// Every member has a face feature cutting the same void; the matches are appended.
bool Feature_InAllMembers(IFeatureFormList* list, const vnfeature* feature, std::vector<const vnfeature*>& matched,
                          VoidBodies* voids = nullptr);
// The same feature, or two whose voids in the list's gross body are the same body; two whose voids are
// empty (each misses the body) are the same where their tools are.
bool Features_SameVoid(IFeatureFormList* list, const vnfeature* a, const vnfeature* b, VoidBodies* voids = nullptr);
// Same type, range (point tolerance), mass properties, and their union and
// intersection have A's mass properties. Two null lists are the same.
bool BrepList_IsSameBody(const vnbreplist* a, const vnbreplist* b);
// Each value within its sum x 1e-14, points within the point tolerance per
// coordinate.
bool MassPropertiesEqual(double a1, double b1, double a2, double b2, const DPoint3d& pa, const DPoint3d& pb);
