#pragma once
// Form features as boolean results on a form's swept solid: clip planes and
// infinite cuts as half-space clippings, cuts against the sweep as polygonal
// bounded half-spaces, voids, additions and intersections as boolean results
// with solids made of their tools. Also which features are openings of walls
// and slabs, and features applied as voids to a body.

#include <hsa/geomtypes.h>
#include <ifc4/IfcBooleanOperand.h>
#include <ifc4/IfcBooleanOperator.h>
#include <ifc4/fwd.h>
#include <velmora/geometry/SweepBody.h>

class IBodySource;
class RoseDomain;
struct vnfeature;
struct vnfeaturelist;
struct vnplane;
struct vnplanelist;
struct vnpoly;

// What the features of one form read of it; the form exporter gives it.
class IFeatureForm {
 public:
  virtual ~IFeatureForm() = default;
  // The form as an exporter: its gross body and sweep bodies.
  virtual IBodySource* FeatureExporter() = 0;
  // The planes that bound the form, owned by the caller (hsaVNPlaneList_free);
  // null for none.
  virtual vnplanelist* GetClipPlanes(bool* unusableEndPlane) = 0;
  // The features bound to a face of the form, in recipe order (not owned).
  virtual int GetFaceFeatureCount() = 0;
  virtual vnfeature* GetFaceFeature(int index) = 0;
};

// The features of one form, applied to its swept solid: every clip plane of
// the form, then every face feature. Owned by the sweep body it is given to.
class CFormFeatures : public IFeatures {
 public:
  explicit CFormFeatures(IFeatureForm* form) : m_form(form) {}
  ifc4::IfcRepresentationItem* Apply(ifc4::IfcRepresentationItem* item) override;

 private:
  IFeatureForm* m_form;  // not owned
};

// Under which one feature is written: the exporter, and the member of a form
// list (null for a single form and for features common to a form list).
struct FeatureContext {
  IBodySource* exporter = nullptr;
  IBodySource* member = nullptr;
  // The gross body of the member, else of the exporter (owned by it); null
  // when there is none.
  vnbreplist* GrossBody() const;
};

// Every function below answers the item unchanged when its host data, gross
// body, tool, plane, curve or operand cannot be made.

// One feature by its type id: skipped types, cuts along (-100015, -100012) or
// against (-100018, -100017) the sweep as bounded half-spaces, the rest by mode.
ifc4::IfcRepresentationItem* Feature_Apply(const FeatureContext& context, ifc4::IfcRepresentationItem* item,
                                           const vnfeature* feature);
// An infinite feature clips by the planes of its planar tool sheets; else by
// the feature's mode (1 adds, 2 and 4 cut, 3 and 6 intersect, 5 the closest
// result), with the member's gross body where a member is given (for 2 to 4
// without its own features; mode 3 then cuts the member's part outside the tool).
ifc4::IfcRepresentationItem* Feature_ApplyByMode(const FeatureContext& context, ifc4::IfcRepresentationItem* item,
                                                 const vnfeature* feature);
// The item combined with the feature's solid: its sweep body swept, else its
// tool's lumps (faceted unless advanced faces are allowed).
ifc4::IfcRepresentationItem* Feature_ToolBoolean(const FeatureContext& context, ifc4::IfcRepresentationItem* item,
                                                 const vnfeature* feature, ifc4::IfcBooleanOperator op);
// The solids of the feature's sweep body united; null when it has none or one
// fails (what was made goes to the trash).
ifc4::IfcRepresentationItem* Feature_SweepSolid(const vnfeature* feature);
// The closed bodies of the list as solids, united; null when none gives one.
ifc4::IfcRepresentationItem* BrepList_ToCsgSolid(vnbreplist* breps);
// A new IfcBooleanResult of the two; the first unchanged when either cannot
// be a boolean operand.
ifc4::IfcRepresentationItem* BooleanResult_Make(ifc4::IfcRepresentationItem* first, ifc4::IfcRepresentationItem* second,
                                                ifc4::IfcBooleanOperator op);
// The item as a boolean operand: a solid model, boolean result or closed
// tessellated face set; an empty operand (nothing made) for anything else.
ifc4::IfcBooleanOperand BooleanOperand_Of(ifc4::IfcRepresentationItem* item);
// Swept solids and clipping results can be clipped by a half-space alone.
bool Item_IsClippingOperand(const ifc4::IfcRepresentationItem* item);

// The item less the half-space behind the plane (AgreementFlag TRUE).
ifc4::IfcRepresentationItem* Feature_ClipByPlane(const FeatureContext& context, ifc4::IfcRepresentationItem* item,
                                                 const vnplane* plane);
// The item less the half-space: a clipping result where the item can be
// clipped, else a boolean result.
ifc4::IfcRepresentationItem* HalfSpace_Boolean(ifc4::IfcRepresentationItem* item, ifc4::IfcHalfSpaceSolid* halfSpace);
// Cuts along (withSweep) or against the exporter's single line sweep: one
// polygonal bounded half-space per polygon of a one-way swept facetted tool;
// otherwise by mode.
ifc4::IfcRepresentationItem* Feature_BoundedHalfSpaces(const FeatureContext& context, ifc4::IfcRepresentationItem* item,
                                                       const vnfeature* feature, bool withSweep);
// The item less the half-space bounded by the polygon (its outer loop as a
// closed polyline in a plane across d), holding the material in front of it.
ifc4::IfcRepresentationItem* Feature_PolygonalBoundedHalfSpace(const FeatureContext& context,
                                                               ifc4::IfcRepresentationItem* item, vnpoly* polygon,
                                                               const DVec3d& direction);

// The sweep body of a feature swept at least one way: its tool along its
// direction (both ways: from -d over 2d). The way is the feature's sweep, the
// one the host cuts the tool with, not the sweep mode it also stores (the two
// can differ). Null otherwise; owned by the caller.
CSweepBody* SweepBody_OfFeature(const vnfeature* feature);

// -100006 opens every class; -100010, -100009 and -100007 of mode 2 open
// walls and slabs (subtypes included).
bool Feature_IsOpeningFor(const vnfeature* feature, const RoseDomain* ifcClass);
// The exporter's gross body (without its features and openings) with copies
// of the features applied as voids (mode 3): the volume they cut from it,
// united into one when several B-reps result. Owned by the caller; null when
// the host gives nothing.
vnbreplist* FormFeatures_ApplyAsVoids(const vnfeaturelist* features, IBodySource* exporter);
