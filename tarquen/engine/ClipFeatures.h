// The clips of a form: features, planes and roof polygons that cut its swept
// body, gathered from its recipes in the order the body applies them. Each
// clip makes its own half-space for the boolean chain of the body.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <hsa/framework/types.h>
#include <tarquen/EntityTypes.h>

#include "ifc2x3/IfcBooleanOperand.h"

class ExportClipFeatures {
 public:
  // One clip; it owns its host data.
  class Clip {
   public:
    enum Kind { kFeature, kPlane, kRoof };
    explicit Clip(Kind k) : kind(k) {}
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    // A new operand in the current design holding the clip's half-space, or
    // an empty one when the half-space cannot be made (it goes to the trash).
    virtual ifc2x3::IfcBooleanOperand CreateHalfSpace(const SweepDescriptor& sweep) const = 0;
    virtual ~Clip() = default;

    const Kind kind;
  };

  // A host clip feature, bounded by its tool.
  class IfcFeature : public Clip {
   public:
    // Takes the feature over into a list of its own.
    explicit IfcFeature(vnfeature* duplicate);
    ~IfcFeature() override;
    ifc2x3::IfcBooleanOperand CreateHalfSpace(const SweepDescriptor& sweep) const override;
    vnfeaturelist* features = nullptr;  // one feature
  };

  // An unbounded plane; the body keeps the side its normal points to.
  class VNClipPlane : public Clip {
   public:
    explicit VNClipPlane(const vnplane* from);
    ifc2x3::IfcBooleanOperand CreateHalfSpace(const SweepDescriptor& sweep) const override;
    vnplane plane{};
  };

  // Roof polygons bounding a half-space along the sweep (alongSweep) or
  // against it.
  class VNClipRoof : public Clip {
   public:
    // Takes the polygons over.
    VNClipRoof(vnpolylist* polygons, bool alongSweep);
    ~VNClipRoof() override;
    ifc2x3::IfcBooleanOperand CreateHalfSpace(const SweepDescriptor& sweep) const override;
    vnpolylist* polygons = nullptr;
    bool alongSweep = false;
  };

  // Appends the clips of one recipe: feature clips, clip planes, the planes of features that clip
  // by a plane of their own, end planes of an extrusion that are set and not vertical, form tops and
  // roofs.
  // 32768 when a form top's tool cannot be read (the clips so far stay). `features`: the recipe's
  // features as the caller read them from the recipe as it is; null reads them here.
  static VNTarquenResult CollectFromRecipe(ClipList& clips, vnformrecipe* recipe, vnfeaturelist* features = nullptr);
  // The clips of the first recipe and the roofs of all; a recipe lower than
  // the clip height is clipped by its own top. 32768 for no list or a failed step.
  static VNTarquenResult CollectFromRecipeList(ClipList& clips, vnformrecipelist* recipes, double clipHeight);
  // A recipe lower than the clip height gets its top polygons as roof clips;
  // false when it has none.
  static bool AddHeightClip(ClipList& clips, vnformrecipe* recipe, double clipHeight);
  // The top face polygons of the recipe's clipped base raised by its height;
  // the caller frees them. Null when there are none.
  static vnpolylist* GetTopPolygons(vnformrecipe* recipe);
  // Takes the polygons over: one roof clip per polygon, or one for the list.
  static void AddRoofClips(ClipList& clips, vnpolylist** polygons, bool alongSweep);
  // Roof clips against the sweep.
  static void AddRoofPolygons(ClipList& clips, vnpolylist** polygons);
  static void Clear(ClipList& clips);

  static bool IsClipFeature(vnfeature* feature);
  static bool IsFormTopFeature(vnfeature* feature);
  static bool IsClipElementFeature(vnfeature* feature);
};

// The clips of one element export, in the order of the boolean chain.
class ClipList {
 public:
  bool empty() const { return m_clips.empty(); }
  size_t size() const { return m_clips.size(); }
  const ExportClipFeatures::Clip& operator[](size_t i) const { return *m_clips[i]; }
  ExportClipFeatures::Clip* At(size_t i) const { return i < m_clips.size() ? m_clips[i].get() : nullptr; }
  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto clip = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *clip;
    m_clips.push_back(std::move(clip));
    return added;
  }
  void clear() { m_clips.clear(); }

 private:
  std::vector<std::unique_ptr<ExportClipFeatures::Clip>> m_clips;
};

// Walks a clip list from its first clip.
class ClipFeatureIterator {
 public:
  explicit ClipFeatureIterator(ClipList& clips) : m_clips(clips) {}
  // The clip at the position; null past the end.
  ExportClipFeatures::Clip* Current() const { return m_clips.At(m_position); }
  // Moves on; false when no clip follows.
  bool Next() {
    if (m_position < m_clips.size()) ++m_position;
    return m_position < m_clips.size();
  }

 private:
  ClipList& m_clips;
  size_t m_position = 0;
};
