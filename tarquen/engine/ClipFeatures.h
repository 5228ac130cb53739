// The clips of a form: features, planes and roof polygons that cut its swept
// body, gathered from its recipes in the order the body applies them.
#pragma once

#include <memory>
#include <vector>

#include <hsa/framework/types.h>
#include <tarquen/EntityTypes.h>

class ExportClipFeatures {
 public:
  // One clip; it owns its host data.
  struct Clip {
    enum Kind { kFeature, kPlane, kRoof };
    Kind kind = kPlane;
    vnfeaturelist* feature = nullptr;  // kFeature: a list of one duplicate
    vnplane plane{};                   // kPlane
    vnpolylist* roof = nullptr;        // kRoof
    bool alongSweep = false;           // kRoof
    Clip() = default;
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    ~Clip();
  };

  // Appends the clips of one recipe: feature clips, clip planes, end planes
  // of an extrusion that are set and not vertical, form tops and roofs.
  // 32768 when a form top's tool cannot be read (the clips so far stay).
  static VNTarquenResult CollectFromRecipe(ClipList& clips, vnformrecipe* recipe);
  // Takes the polygons over: one roof clip per polygon, or one for the list.
  static void AddRoofClips(ClipList& clips, vnpolylist** polygons, bool alongSweep);
  static void Clear(ClipList& clips);

  static bool IsClipFeature(vnfeature* feature);
  static bool IsFormTopFeature(vnfeature* feature);
  static bool IsClipElementFeature(vnfeature* feature);
};

class ClipList {
 public:
  bool empty() const { return m_clips.empty(); }
  size_t size() const { return m_clips.size(); }
  const ExportClipFeatures::Clip& operator[](size_t i) const { return *m_clips[i]; }
  ExportClipFeatures::Clip& Add(ExportClipFeatures::Clip::Kind kind) {
    m_clips.push_back(std::make_unique<ExportClipFeatures::Clip>());
    m_clips.back()->kind = kind;
    return *m_clips.back();
  }
  void clear() { m_clips.clear(); }

 private:
  std::vector<std::unique_ptr<ExportClipFeatures::Clip>> m_clips;
};
