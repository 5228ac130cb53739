#pragma once
// Sweep bodies: one body of an element that can be written as a swept solid
// instead of as facets: its planar profile B-reps, the path they are swept
// along (a line, a circular or elliptic arc, or a framework B-rep wire) and
// the features that cut it. The element exporters make them from host form
// recipes and edges; the sweep builders (SweptSolids.h) write them.

#include <vector>

#include <hsa/geomtypes.h>
#include <hsa/port/cstring.h>
#include <ifc4/fwd.h>

struct vnbrepedge;
struct vnbreplist;
struct vnformrecipe;

// What cuts a swept solid: the features of a form, written as boolean results
// on the solid.
class IFeatures {
 public:
  virtual ~IFeatures() = default;
  // The item with the features applied; the item itself when nothing applies.
  virtual ifc4::IfcRepresentationItem* Apply(ifc4::IfcRepresentationItem* item) = 0;
};

class CSweepBodyPath {
 public:
  virtual ~CSweepBodyPath() = default;
  // Takes the other path into this one when both sweep the same way; false
  // when they cannot be one path.
  virtual bool Merge(const CSweepBodyPath& /*other*/) { return false; }
  virtual void Transform(const ::Transform& t) = 0;
};

// A straight sweep: direction (as given, not necessarily a unit vector) and length (host units).
class CSweepBodyPathLine : public CSweepBodyPath {
 public:
  CSweepBodyPathLine() = default;
  CSweepBodyPathLine(const DVec3d& direction, double length) : direction(direction), length(length) {}
  // A recipe's sweep: a negative height sweeps the other way.
  static CSweepBodyPathLine* OfHeight(const DVec3d& direction, double height);
  // Lines of one direction (within the point tolerance): equal lengths merge
  // as they are; different ones into the longer only where clippings are
  // allowed, which cut the longer back.
  bool Merge(const CSweepBodyPath& other) override;
  // The direction turned by the transform's linear part; neither
  // renormalised nor the length changed.
  void Transform(const ::Transform& t) override;

  DVec3d direction{0, 0, 1};
  double length = 0;
};

// A revolution along the arc frame * (radius cos a, radius sin a, 0), a from startAngle to endAngle (radians).
class CSweepBodyPathArc : public CSweepBodyPath {
 public:
  CSweepBodyPathArc() = default;
  CSweepBodyPathArc(const ::Transform& arcTransform, double radius, double startAngle, double endAngle)
      : arcTransform(arcTransform), radius(radius), startAngle(startAngle), endAngle(endAngle) {}
  // arcTransform := arcTransform x t.
  void Transform(const ::Transform& t) override;

  ::Transform arcTransform;
  double radius = 0;
  double startAngle = 0;
  double endAngle = 0;
};

// An elliptic arc: frame * (radius cos a, secondRadius sin a, 0).
class CSweepBodyPathElliArc : public CSweepBodyPathArc {
 public:
  CSweepBodyPathElliArc(const ::Transform& arcTransform, double radius, double secondRadius, double startAngle,
                        double endAngle)
      : CSweepBodyPathArc(arcTransform, radius, startAngle, endAngle), secondRadius(secondRadius) {}

  double secondRadius = 0;
};

// A sweep along a framework B-rep wire. The path refers to the recipe's list,
// which it never changes: the first transform works on a copy of its own.
// With takeOver the path also frees the recipe's list (a list the host made
// for the caller).
class CSweepBodyPathBrep : public CSweepBodyPath {
 public:
  explicit CSweepBodyPathBrep(vnbreplist* recipePath, bool takeOver = false)
      : m_path(recipePath), m_source(takeOver ? recipePath : nullptr) {}
  ~CSweepBodyPathBrep() override;
  CSweepBodyPathBrep(const CSweepBodyPathBrep&) = delete;
  CSweepBodyPathBrep& operator=(const CSweepBodyPathBrep&) = delete;

  void Transform(const ::Transform& t) override;
  // The recipe's list until the first transform, the copy after it.
  vnbreplist* Path() const { return m_path; }
  bool HasCopy() const { return m_copy != nullptr; }

 private:
  vnbreplist* m_path;
  vnbreplist* m_source;  // owned when taken over
  vnbreplist* m_copy = nullptr;
};

class CSweepBody {
 public:
  // Takes the B-rep list over (the caller's pointer is cleared); the name is
  // copied (empty when null). No path and no features yet.
  CSweepBody(vnbreplist*& breps, const wchar_t* name);
  ~CSweepBody();  // as Release
  CSweepBody(const CSweepBody&) = delete;
  CSweepBody& operator=(const CSweepBody&) = delete;

  // Replace (and delete) the path or the features; the body owns the new ones.
  void SetPath(CSweepBodyPath* path);
  void SetFeatures(IFeatures* features);
  // The profile B-reps and the path (when there is one) transformed; the
  // features are not.
  void Transform(const ::Transform& t);
  // Frees the B-reps, deletes features and path, empties the name.
  void Release();

  vnbreplist* Breps() const { return m_breps; }
  const CString& Name() const { return m_name; }
  CSweepBodyPath* Path() const { return m_path; }
  IFeatures* Features() const { return m_features; }

 private:
  vnbreplist* m_breps;
  CString m_name;
  CSweepBodyPath* m_path = nullptr;
  IFeatures* m_features = nullptr;
};

// An element's sweep bodies, owned through the list's functions below.
using SweepBodyList = std::vector<CSweepBody*>;

void SweepBodyList_Transform(SweepBodyList& list, const ::Transform& t);
// Every body released and deleted; the list emptied.
void SweepBodyList_DeleteBodies(SweepBodyList& list);
// The bodies deleted, then the list itself; the pointer cleared.
void SweepBodyList_Clear(SweepBodyList*& list);

// The path of a host form recipe: the path of a path recipe (a line or arc of
// one edge, else the path's B-rep wire), the sweep direction and height of any
// other (a negative height sweeps the other way). Null when the host cannot
// give the data. Owned by the caller.
CSweepBodyPath* SweepBodyPath_FromFormRecipe(const vnformrecipe* recipe);
CSweepBodyPath* SweepBodyPath_FromSweepRecipe(const vnformrecipe* recipe);
CSweepBodyPath* SweepBodyPath_FromPathRecipe(const vnformrecipe* recipe);
// A line or an arc (elliptic when its radii differ by the point tolerance or more); null otherwise.
CSweepBodyPath* SweepBodyPath_FromEdge(const vnbrepedge* edge);
CSweepBodyPath* SweepBodyPath_MakeArc(const ::Transform& arcTransform, double radius, double secondRadius,
                                      double startAngle, double endAngle);
// Along the vector: unit direction, its length; null when the length is
// within the point tolerance.
CSweepBodyPathLine* SweepBodyPath_MakeLine(const DVec3d& vector);
