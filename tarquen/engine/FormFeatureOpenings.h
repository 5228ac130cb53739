// The openings of one element's form recipes. Leaves stacked across a wall
// (linear recipes whose side faces touch) are followed slice by slice, so
// that a hole through every leaf becomes one opening: the features that go
// straight across become sheet profiles, sliced at every leaf face and feature
// end, merged where they clash, and chained into columns through touching
// leaves; the other features become bodies, merged where they clash.
// Otherwise each opening feature of the first recipe becomes one opening.
// The features taken stay suppressed on their recipes while the object lives.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <hsa/geomtypes.h>
#include <tarquen/EntityTypes.h>

namespace ifc2x3 {
class IfcOpeningElement;
class IfcProduct;
}  // namespace ifc2x3

class FormFeatureOpenings {
 public:
  // Neither the recipes nor the element are owned.
  FormFeatureOpenings(vnformrecipelist* recipes, double tolerance, double maxFacetLength, ifc2x3::IfcProduct* element);
  ~FormFeatureOpenings();
  FormFeatureOpenings(const FormFeatureOpenings&) = delete;
  FormFeatureOpenings& operator=(const FormFeatureOpenings&) = delete;

  // Makes the openings and relates them to the element.
  void Run();
  // IFC_EXP_UseFirstFormFeatures: the first recipe's features only.
  static bool UseFirstFormFeatures();

  // The right and left faces of a leaf across the wall (local y, right <= left).
  struct LeafSpan {
    vnformrecipe* recipe;
    int index;  // in the recipe list
    double right;
    double left;
  };
  // A piece of a feature that is an extrusion across the wall: a planar sheet
  // in y = 0 swept from low to high.
  struct FeatureCut {
    FeatureCut() = default;
    ~FeatureCut();
    FeatureCut(const FeatureCut&) = delete;
    FeatureCut& operator=(const FeatureCut&) = delete;
    // Takes the profile over; the range and area follow it.
    void SetProfile(vnbreplist* profile);
    // A copy over [low, high] with a copy of the profile; null when it cannot be copied.
    std::unique_ptr<FeatureCut> Copy(double low, double high) const;

    double low = 0.0;
    double high = 0.0;
    std::wstring name;
    vnbreplist* profile = nullptr;
    DRange2d range;      // x-z, enlarged by the point tolerance
    double area = -1.0;  // -1 when the host cannot measure it
  };
  // A feature that cannot be cut: its body is the part of its recipe it removes.
  struct FeatureBody {
    FeatureBody(vnformrecipe* leaf, vnfeature* taken) : recipe(leaf), feature(taken) {}
    ~FeatureBody();
    FeatureBody(const FeatureBody&) = delete;
    FeatureBody& operator=(const FeatureBody&) = delete;
    // Once; false without a body.
    bool MakeBody();
    void SetBody(vnbreplist* taken);

    vnformrecipe* recipe;
    vnfeature* feature;
    vnbreplist* body = nullptr;
    DRange3d range;
    bool made = false;
  };
  // One opening assembled across the leaves.
  struct OpeningColumn {
    std::unique_ptr<FeatureCut> last;  // the shared profile, from the column's start to its end
    std::vector<std::unique_ptr<FeatureCut>> extra;
    bool extended = true;
  };

  // For tests: what Run found and built.
  const std::vector<LeafSpan>& Leaves() const { return m_leaves; }
  const std::vector<std::unique_ptr<OpeningColumn>>& Columns() const { return m_finished; }
  const std::vector<std::unique_ptr<FeatureBody>>& Bodies() const { return m_bodies; }

 private:
  using Cuts = std::vector<std::unique_ptr<FeatureCut>>;

  bool AnalyseLeaves();
  void MakeSimpleOpenings();
  void OpeningFromFeature(vnfeature* feature);
  void FinishOpening(ifc2x3::IfcOpeningElement* opening, bool ok);
  ifc2x3::IfcOpeningElement* NewOpening(bool fromFeature);
  void SliceLeaves();
  void CollectLeafCuts(const LeafSpan& leaf, Cuts* cuts, std::vector<double>* slices);
  std::unique_ptr<FeatureCut> CutFromFeature(vnfeature* feature, const LeafSpan& leaf) const;
  static Cuts SplitCuts(Cuts* cuts, double y0, double y1);
  static void MergeClashingCuts(Cuts* pieces);
  void AssignPieces(Cuts* pieces, double y0);
  static vnbreplist* Overlap(const FeatureCut& a, const FeatureCut& b);
  static void ExtendColumn(OpeningColumn* column, std::unique_ptr<FeatureCut> piece, vnbreplist* overlap);
  void MakeOpenings();
  void MergeFeatureBodies();
  static bool MergeInto(FeatureBody* a, vnbreplist* body, const DRange3d& range);
  bool IsRecess(double low, double high) const;
  void OpeningFromFeatureBody(FeatureBody* body);
  void OpeningFromColumn(OpeningColumn* column);
  // The features of a recipe as this object reads them (its own copy).
  vnfeaturelist* FeaturesOf(int recipe);
  // Suppresses the feature on its recipe and remembers it.
  void Suppress(int recipe, int feature);

  vnformrecipelist* m_recipes;
  double m_tolerance;
  double m_maxFacetLength;
  ifc2x3::IfcProduct* m_element;
  std::vector<LeafSpan> m_leaves;
  std::vector<std::unique_ptr<OpeningColumn>> m_open;
  std::vector<std::unique_ptr<OpeningColumn>> m_finished;
  std::vector<std::unique_ptr<FeatureBody>> m_bodies;
  // (recipe index, feature index) of every feature suppressed here.
  std::vector<std::pair<int, int>> m_suppressed;
  std::vector<vnfeaturelist*> m_features;  // owned copies, by recipe index
};
