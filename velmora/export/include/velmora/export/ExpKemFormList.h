#pragma once
// The exporter of a group of forms written as one element: a plain wall or
// slab (one form), a layered wall (one form per layer) or a compound form
// (one per leaf). It owns one form exporter per recipe, orders them across
// the element, gives the group one placement and decides whether the group's
// body is its single member's or its members are written as parts.

#include <memory>
#include <vector>

#include <velmora/export/ExpKemElement.h>
#include <velmora/geometry/FormListFeatures.h>

class CExpKemForm;
struct vncompoundformlist;
struct vnformrecipe;
struct vnformrecipelist;

// The process-wide mapping of members without a class of their own to IfcBuildingElementPart.
CClassMapping* FormMemberClassMapping();

class CExpKemFormList : public CExpKemElement, public IFeatureFormList {
 public:
  CExpKemFormList(CClassMapping* classMapping, Corvane::Building::Elements::BuildingEditElemHandle* exportItem);
  ~CExpKemFormList() override;

  // Nothing when the members are written as parts; else the element's
  // material property, then one layer per member with its thickness, along
  // "Axis2", with the sense of the members' order and the offset of the
  // first member's reference line.
  void GetMaterialNames(CMaterialNameList& list) override;
  // Every member a leaf of a thickness along an axis, swept upright, whose base its trim features
  // trim (an axis and layers beyond the body are none).
  bool GivesLayers() const override;
  // The body's range, else the members' ranges.
  int GetBodyRange(DRange3d& range) override;
  // Floor types 72 and 73 at the low corner of the world range, else the
  // first member's local coordinates; the sources moved into them, the
  // members ordered across the element.
  void ComputePlacement() override;
  bool IsBodyRequired() override;
  // Several forms without a body of their own are written as parts.
  bool HasBodyInParts() override;
  // The first member's axis.
  vnbreplist* GetAxisBreps() override;
  // The gross body (made here when openings or parts follow), the openings
  // through the layers (column openings), the members as parts when the
  // written object has no "Body".
  void ExportComposition(CExportAsIfcEntity* writer) override;
  // A single member's body.
  vnbreplist* CreateBreps() override;
  // A single member's sweep bodies; a wall list's layered sweep body.
  void CollectSweepBodies(SweepBodyList& bodies) override;
  // Moves the source forms and the members' features by the inverse of the placement.
  virtual void TransformSource(const ::Transform& inverse) = 0;

  // Appends a member; without a mapping it is a building element part,
  // without an item it gets a handle of the recipe's own element.
  void AddMember(vnformrecipe* recipe, CClassMapping* classMapping,
                 Corvane::Building::Elements::BuildingEditElemHandle* exportItem);
  // The exporter's class is IfcWall or a subtype.
  bool IsWallList() const;
  // Two members or more, and the written object got no "Body".
  bool WantsParts() const;
  const std::vector<std::unique_ptr<CExpKemForm>>& Members() const { return m_members; }

  // The members' profiles united into one sweep body along their common
  // path; what a layer lacks below or above the others, and the members' own
  // clip planes and features, cut it. Nothing with several members unless
  // the filter allows IfcMaterialLayer, nor when a profile is not a
  // horizontal planar sheet in the first profile's frame, nor where the
  // united profiles make no one body (hostdata::IsOneBody): such leaves are
  // written as parts, as they came (the air cavities between them dropped).
  void CollectLayeredSweepBody(SweepBodyList& bodies);
  // The first member's sweep path when every other member's path merges into
  // it; null otherwise, and with several members unless the filter allows
  // IfcMaterialLayerSet. Owned by the caller.
  CSweepBodyPath* GetCommonSweepPath();
  // Between consecutive layers (stopping at the first without offsets), each
  // gap closed as hostdata::FillOfLayerGap says for layers.
  void CloseLayerGaps();

  // What the list's features read of it.
  CExpKemEntity* FeatureExporter() override { return this; }
  int GetMemberCount() override { return static_cast<int>(m_members.size()); }
  IFeatureForm* GetMember(int index) override;

 protected:
  // Orders the members across the element.
  void SortMembers();
  // The members, in order.
  std::vector<CExpKemForm*> MemberForms() const;
  // Moves every recipe of the list by t, each with the features of its member among `rest`,
  // which then leaves `rest`.
  void MoveRecipes(vnformrecipelist* recipes, const ::Transform& t, std::vector<CExpKemForm*>& rest);
  // MovedJointAxis of a compound form as it is made again from its leaves
  // alone, which gives it a mitre corner; false without leaves.
  bool LeavesJointAxis(const vncompoundform* form, bool placed, const ::Transform& shift, VNJointAxis& axis) const;

  std::vector<std::unique_ptr<CExpKemForm>> m_members;
  std::vector<std::unique_ptr<Corvane::Building::Elements::BuildingEditElemHandle>> m_memberHandles;
  // Recipes the list made itself (air-cavity layers).
  vnformrecipelist* m_ownRecipes = nullptr;
  // A base its trim features could not trim (TransformSource).
  bool m_untrimmed = false;

 private:
  // The previous layer widened by the gap, kept where it started.
  void ThickenLayer(CExpKemForm& previous, double low, double high, double gap);
  // An air-cavity layer filling the gap after the member at `previous`,
  // inserted after it; false when none was made.
  bool InsertAirCavity(size_t previous, double low, double high, double nextLow);
};

// The forms of host compound forms, one member per leaf.
class CExpKemCompoundForm : public CExpKemFormList {
 public:
  // Takes the compound-form list over.
  CExpKemCompoundForm(vncompoundformlist* compoundForms, CClassMapping* classMapping,
                      Corvane::Building::Elements::BuildingEditElemHandle* exportItem);
  ~CExpKemCompoundForm() override;

  vnbreplist* GetGrossBreps(bool withFeatures, bool withOpenings) override;
  // The axis of the first compound form in world coordinates.
  bool GetJointAxis(const ::Transform& shift, VNJointAxis& axis) override;
  void TransformSource(const ::Transform& inverse) override;

 private:
  vncompoundformlist* m_compoundForms;
  // The leaves the members were made of, one list per compound form.
  std::vector<vnformrecipelist*> m_leaves;
};

// The forms of one host element's form-recipe list.
class CExpKemVNFormList : public CExpKemFormList {
 public:
  // Takes the recipe list over. A single recipe is the element itself.
  CExpKemVNFormList(vnformrecipelist* recipes, CClassMapping* classMapping,
                    Corvane::Building::Elements::BuildingEditElemHandle* exportItem);
  ~CExpKemVNFormList() override;

  vnbreplist* GetGrossBreps(bool withFeatures, bool withOpenings) override;
  // The axis of the element's compound-form parent, or of the compound form of its form parent's first recipe.
  bool GetJointAxis(const ::Transform& shift, VNJointAxis& axis) override;
  // That axis read from the design by the parent's id when asked: nothing this exporter holds.
  JointAxisQuery GetJointAxisLater(const ::Transform& shift) override;
  void TransformSource(const ::Transform& inverse) override;

 private:
  vnformrecipelist* m_recipes;
};
