// Product shapes read back into the host: body solids as form recipes (depth,
// direction, clip planes), body breps with their openings cut out, range
// solids, placed profiles, body depth, and mapped items with their mapping.
#include <cmath>
#include <string>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/lines.h>
#include <hsa/geom/recipegen.h>
#include <hsa/testing/owned.h>

#include "engine/ImportRefusals.h"
#include "engine/SweepDescriptor.h"
#include "entities/FreeFunctions.h"
#include "ifc2x3/IfcBooleanClippingResult.h"
#include "ifc2x3/IfcBooleanOperand.h"
#include "ifc2x3/IfcCartesianTransformationOperator2D.h"
#include "ifc2x3/IfcCartesianTransformationOperator3D.h"
#include "ifc2x3/IfcExtrudedAreaSolid.h"
#include "ifc2x3/IfcHalfSpaceSolid.h"
#include "ifc2x3/IfcMappedItem.h"
#include "ifc2x3/IfcOpeningElement.h"
#include "ifc2x3/IfcPolyline.h"
#include "ifc2x3/IfcMaterialDefinitionRepresentation.h"
#include "ifc2x3/IfcProductDefinitionShape.h"
#include "ifc2x3/IfcProductRepresentation.h"
#include "ifc2x3/IfcRelVoidsElement.h"
#include "ifc2x3/IfcRepresentationMap.h"
#include "ifc2x3/IfcShapeRepresentation.h"
#include "ifc2x3/IfcShellBasedSurfaceModel.h"
#include "ifc2x3/IfcSlab.h"
#include "ifc2x3/IfcWall.h"
#include "testing/ModelFixture.h"
#include "testing/Shapes.h"
#include "testing/Translation.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::Block;
using tarquen::testing::BrepVolume;
using tarquen::testing::ModelFixture;
using tarquen::testing::Translation;

namespace {

// Every length the tests build is in units of resolution, kMetre of them to a metre; kScale passes
// that same factor to the readers, so a depth read back in file units comes out in metres (a 3 *
// kMetre block reads as 3.0).
constexpr double kMetre = tarquen::testing::UORS_PER_METRE;
constexpr double kScale = kMetre;

// Turns the recipes into host breps and measures them with BrepVolume; a failed conversion is
// recorded as a test failure but still returns, giving 0.0 when no list came back, so the volume
// check that follows fails too.
double RecipesVolume(vnformrecipelist* recipes) {
  BrepList bodies;
  EXPECT_EQ(hsaVNFormRecipeList_getBrepList(recipes, bodies.Out()), 0);
  return bodies ? BrepVolume(bodies) : 0.0;
}

// Each test starts on a freshly loaded design opened under the name "shapes"; every entity the
// helpers create goes into Design() and is read back through the product and item readers.
class ShapeImport : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // When the base fixture has skipped the test, no design is loaded or opened, and the test body
    // must not run against it.
    if (IsSkipped()) return;
    LoadDesign();
    OpenAsCurrent("shapes");
  }

  // A faceted brep of the range box.
  IfcRepresentationItem* FacetedBox(const DRange3d& range) {
    // Builds the box as a slab brep and has a throwaway shape representation turn it into a
    // faceted item at scale 1.0, so its coordinates stay in units of resolution; only the first
    // item is kept, nullptr if none was made.
    BrepList box;
    EXPECT_EQ(hsaVNBrepList_constructSlab(box.Out(), &range), 0);
    auto* holder = IfcShapeRepresentation::Create(Design());
    EXPECT_EQ(holder->SetBodyFromBreps(box, 1.0, 0.0, hsaModelRef_getActive()), 0);
    EXPECT_STREQ(holder->RepresentationType(), "Brep");
    return holder->Items().empty() ? nullptr : holder->Items()[0];
  }

  // Creates the representation with its list of items initialised first, then appends the items in
  // the order given; several tests rely on that order, as recipe order and the choice of a mapped
  // item's first extrusion follow it.
  IfcShapeRepresentation* Representation(const char* identifier, const char* type,
                                         const std::vector<IfcRepresentationItem*>& items) {
    auto* representation = IfcShapeRepresentation::Create(Design());
    representation->RepresentationIdentifier(identifier);
    representation->RepresentationType(type);
    representation->init_Items();
    for (IfcRepresentationItem* item : items) representation->Items().push_back(item);
    return representation;
  }

  // A product's representation holding the representations: a product shape, or another of the
  // classes the schema allows.
  template <class Shape = IfcProductDefinitionShape>
  IfcProductRepresentation* ShapeOf(const std::vector<IfcRepresentation*>& representations) {
    // The Shape argument picks which schema class holds the representations; each is created
    // afresh, its list initialised before the representations are appended in order.
    auto* shape = Shape::Create(Design());
    shape->init_Representations();
    for (IfcRepresentation* representation : representations) shape->Representations().push_back(representation);
    return shape;
  }

  // Hangs the representations on a product through the fixture; the tests expect that product to
  // read as an IfcBuildingElementProxy, both in recipe part names and in journal messages.
  IfcProduct* Product(const std::vector<IfcRepresentation*>& representations) {
    return ShowOnProduct(ShapeOf(representations));
  }

  // The common case: one "Body" representation of type "SweptSolid" holding the given items.
  IfcProduct* SweptBody(const std::vector<IfcRepresentationItem*>& items) {
    return Product({Representation("Body", "SweptSolid", items)});
  }

  // A mapped item placing the representation by the transform (UOR).
  IfcMappedItem* Mapped(IfcRepresentation* representation, const Transform& mapping) {
    // Each call makes its own representation map, so mapping one representation twice gives two
    // independent maps; the transform is turned into a 3D transformation operator as the mapping
    // target.
    auto* map = IfcRepresentationMap::Create(Design());
    map->MappedRepresentation(representation);
    auto* item = IfcMappedItem::Create(Design());
    item->MappingSource(map);
    item->MappingTarget(IfcCartesianTransformationOperator3D_createFromTransform(&mapping));
    return item;
  }

  // Builds the clipping result as the solid minus the half space on the given plane; the half
  // space must accept the plane (status 0) for the clip to mean anything.
  IfcBooleanResult* ClippedBy(IfcExtrudedAreaSolid* solid, const vnplane& plane) {
    auto* halfSpace = IfcHalfSpaceSolid::Create(Design());
    EXPECT_EQ(halfSpace->SetFromPlane(&plane), 0);
    auto* result = IfcBooleanClippingResult::Create(Design());
    result->Operator(IfcBooleanOperator_DIFFERENCE);
    IfcBooleanOperand first = IfcBooleanOperand::Create(Design());
    first._IfcSolidModel(solid);
    IfcBooleanOperand second = IfcBooleanOperand::Create(Design());
    second._IfcHalfSpaceSolid(halfSpace);
    result->FirstOperand(first);
    result->SecondOperand(second);
    return result;
  }

  // Starts from an empty range, so a failed read leaves an empty range rather than garbage for the
  // checks that follow.
  static DRange3d RecipesRange(vnformrecipelist* recipes) {
    DRange3d range = DRange3d::Empty();
    EXPECT_EQ(hsaVNFormRecipeList_getRange(recipes, &range), 0);
    return range;
  }
};

// ---------------------------------------------------------------------------
// Form recipes.

TEST_F(ShapeImport, EveryBodySolidIsOneRecipeAndOtherItemsAreNot) {
  // A polyline is not a body solid, so it sits between the two blocks to show that other items
  // give no recipe.
  auto* curve = IfcPolyline::Create(Design());
  // Three items: a one-metre cube, the curve, then a block two metres deep at the origin; only the
  // two blocks should become recipes, in item order.
  IfcProduct* product = SweptBody({Block(kMetre, kMetre, kMetre), curve, Block(kMetre, kMetre, 2 * kMetre, {0, 0, 0})});
  RecipeList recipes;
  ASSERT_EQ(product->GetFormRecipes(recipes.Out(), kScale, 1.0), 0);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 2);
  // Recipe i has height (i + 1) metres: the first is the cube, the second the two-metre block, so
  // order follows the items, the curve skipped.
  for (int i = 0; i < 2; ++i) {
    vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, i);
    double height = 0.0;
    ASSERT_EQ(hsaVNFormRecipe_getHeight(recipe, &height), 0);
    EXPECT_DOUBLE_EQ(height, (i + 1) * kMetre);
    wchar_t part[64] = {};
    ASSERT_EQ(hsaVNFormRecipe_getPartName(recipe, part, 64), 0);
    EXPECT_STREQ(part, L"IfcBuildingElementProxy");
    Owned<hsaVNIdList_free> ids;
    EXPECT_EQ(hsaVNFormRecipe_getIdList(recipe, ids.Out()), 0);
    EXPECT_NE(ids.get(), nullptr);
  }
  // One cube plus two cubes: 3 cubic metres in all, within a millionth.
  EXPECT_NEAR(RecipesVolume(recipes), 3 * kMetre * kMetre * kMetre, 1e-6 * kMetre * kMetre * kMetre);

  // One at a time; past the last solid nothing, and no failure.
  RecipeList second, none;
  // Index 1 asks for one recipe only; index 2 is past the last solid and returns status 0 with the
  // list left null, and a null output list is also accepted without failure.
  ASSERT_EQ(product->GetFormRecipeAt(second.Out(), kScale, 1.0, 1), 0);
  EXPECT_EQ(hsaVNFormRecipeList_getCount(second), 1);
  EXPECT_EQ(product->GetFormRecipeAt(none.Out(), kScale, 1.0, 2), 0);
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_EQ(product->GetFormRecipes(nullptr, kScale, 1.0), 0);
}

// A solid is as thick as it is deep, however thin (a 2 mm shim, a 5 mm plate); a depth that is no
// length (zero, negative, infinite, not a number) sweeps no body, as recipe or as breps.
TEST_F(ShapeImport, ASolidIsAsThickAsItIsDeep) {
  // The depths run from 2 mm through two metres, plus two raw values near 10 units; each must come
  // back as the recipe's height and as its top.
  constexpr double kMillimetre = kMetre / 1000;
  for (const double depth : {2 * kMillimetre, 5 * kMillimetre, 9.99, 10.0, 2 * kMetre}) {
    SCOPED_TRACE(depth);
    IfcProduct* product = SweptBody({Block(kMetre, kMetre, depth)});
    RecipeList recipes;
    ASSERT_EQ(product->GetFormRecipes(recipes.Out(), kScale, 1.0), 0);
    ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 1);
    double height = 0.0;
    ASSERT_EQ(hsaVNFormRecipe_getHeight(hsaVNFormRecipeList_getFormRecipe(recipes, 0), &height), 0);
    // The relative tolerance of 1e-9 keeps even the 2 mm shim from being rounded to some minimum
    // thickness.
    EXPECT_NEAR(height, depth, 1e-9 * depth);
    // The block's base is at z = 0, so the top of the recipes' range must equal the depth.
    EXPECT_NEAR(RecipesRange(recipes).high.z, depth, 1e-9 * depth);
  }
  // Zero, negative, infinite and NaN depths are each set on an otherwise good one-metre cube.
  for (const double depth : {0.0, -5.0, HUGE_VAL, std::nan("")}) {
    SCOPED_TRACE(depth);
    // Drains the notes left by earlier iterations so that the take below sees only this solid's
    // refusal.
    ImportRefusal_take();  // what earlier readings noted
    IfcExtrudedAreaSolid* solid = Block(kMetre, kMetre, kMetre);
    solid->Depth(depth);
    IfcProduct* product = SweptBody({solid});
    RecipeList recipes;
    // Both the recipe reader and the solid's own brep reader return 32768 and leave their lists
    // null.
    EXPECT_EQ(product->GetFormRecipes(recipes.Out(), kScale, 1.0), 32768);
    EXPECT_EQ(recipes.get(), nullptr);
    BrepList breps;
    EXPECT_EQ(solid->GetBrepList(breps.Out(), kScale, 1.0), 32768);
    EXPECT_EQ(breps.get(), nullptr);
    // Its product is refused, the solid named.
    const std::vector<std::wstring> notes = ImportRefusal_take();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(L"IfcExtrudedAreaSolid: its depth "), std::wstring::npos);
    EXPECT_NE(notes[0].find(L" is no finite positive length"), std::wstring::npos);
  }
}

TEST_F(ShapeImport, ClipPlanesBecomeClipElementFeaturesThatCut) {
  // A cube of one metre, clipped at a quarter of its height.
  const vnplane plane{{0, 0, 0.25 * kMetre}, {0, 0, 1}};
  IfcBooleanResult* clipped = ClippedBy(Block(kMetre, kMetre, kMetre), plane);
  IfcProduct* product = Product({Representation("Body", "Clipping", {clipped})});
  RecipeList recipes;
  ASSERT_EQ(product->GetFormRecipes(recipes.Out(), kScale, 1.0), 0);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 1);
  FeatureList features;
  ASSERT_EQ(hsaVNFormRecipe_getFeatureList(hsaVNFormRecipeList_getFormRecipe(recipes, 0), features.Out()), 0);
  vnfeature* clip = hsaVNFeatureList_getFeature(features, 0);
  ASSERT_NE(clip, nullptr);
  // Exactly one feature: the clip plane becomes a single infinite clip feature, with the name,
  // type id, mode and sweep the host expects.
  EXPECT_EQ(hsaVNFeatureList_getFeature(features, 1), nullptr);
  wchar_t name[64] = {};
  ASSERT_EQ(hsaVNFeature_getName(clip, name, 64), 0);
  EXPECT_STREQ(name, L"IfcClipElement");
  EXPECT_EQ(hsaVNFeature_getTypeId(clip), -100005);
  EXPECT_EQ(hsaVNFeature_getMode(clip), 2);
  EXPECT_EQ(hsaVNFeature_getSweep(clip), 1);
  EXPECT_TRUE(hsaVNFeature_getInfinite(clip));
  EXPECT_TRUE(hsaVNFeature_isClipPlane(clip));

  // The host keeps the side the read plane's normal points to.
  PlaneList planes;
  ASSERT_EQ(clipped->GetClipPlanes(planes.Out(), kScale), 0);
  ASSERT_EQ(hsaVNPlaneList_getCount(planes), 1);
  // Which side is kept depends on the plane the reader derives, so the test reads it back: a
  // normal pointing up keeps the upper 0.75 of the cube, otherwise the lower 0.25.
  const bool keepsAbove = hsaVNPlaneList_getPlane(planes, 0)->normal.z > 0;
  const double cube = kMetre * kMetre * kMetre;
  EXPECT_NEAR(RecipesVolume(recipes), keepsAbove ? 0.75 * cube : 0.25 * cube, 1e-6 * cube);
}

TEST_F(ShapeImport, ClipElementFeaturesJoinTheRecipesOwn) {
  RecipeList recipes;
  BrepList profile;
  // The recipe is built straight from a one-metre square swept one metre up, so its features come
  // only from what this test adds.
  ASSERT_EQ(hsaVNBrepList_constructRectangle(profile.Out(), kMetre, kMetre), 0);
  const DVec3d up{0, 0, 1};
  ASSERT_EQ(hsaVNFormRecipeSmoothList_constructFromBrep(recipes.Out(), profile, kMetre, &up), 0);
  vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  IfcProduct* product = SweptBody({});
  // A null recipe or a null plane list is a no-op that still returns 0.
  EXPECT_EQ(product->AddClipElementFeatures(nullptr, nullptr), 0);
  EXPECT_EQ(product->AddClipElementFeatures(recipe, nullptr), 0);
  PlaneList planes;
  ASSERT_EQ(hsaVNPlaneList_construct(planes.Out()), 0);
  *hsaVNPlaneList_getPlane(planes, 0) = vnplane{{0, 0, 0.5 * kMetre}, {0, 0, 1}};
  // Adding the same plane twice is accepted both times; the feature list then ends after its
  // second entry.
  ASSERT_EQ(product->AddClipElementFeatures(recipe, planes), 0);
  ASSERT_EQ(product->AddClipElementFeatures(recipe, planes), 0);
  FeatureList features;
  ASSERT_EQ(hsaVNFormRecipe_getFeatureList(recipe, features.Out()), 0);
  EXPECT_NE(hsaVNFeatureList_getFeature(features, 1), nullptr);
  EXPECT_EQ(hsaVNFeatureList_getFeature(features, 2), nullptr);
}

// A product with no representation at all gives 32768 and no list.
TEST_F(ShapeImport, WithoutShapeOrBodyThereIsNoRecipe) {
  auto* bare = IfcBuildingElementProxy::Create(Design());
  RecipeList recipes;
  EXPECT_EQ(bare->GetFormRecipes(recipes.Out(), kScale, 1.0), 32768);
  EXPECT_EQ(recipes.get(), nullptr);
  // Only a faceted body: no body solid to read.
  IfcProduct* faceted = Product({Representation("Body", "Brep", {FacetedBox({{0, 0, 0}, {kMetre, kMetre, kMetre}})})});
  EXPECT_EQ(faceted->GetFormRecipes(recipes.Out(), kScale, 1.0), 32768);
  EXPECT_EQ(recipes.get(), nullptr);
}

// Whichever of the schema's classes holds a product's representations (the supertype itself, as
// some writers give every product's), its shape reads alike: its recipes with its openings cut, its
// range, depth and body, an opening's features; a material's definition holds no shape, even one
// holding a shape representation, and gives nothing.
TEST_F(ShapeImport, TheSupertypeIsReadAsTheShapeAndAMaterialsDefinitionAsNone) {
  const double cube = kMetre * kMetre * kMetre;
  // Each case holds a pointer to the ShapeOf instantiation to use and whether the product should
  // have a shape at all.
  const struct {
    const char* label;
    IfcProductRepresentation* (ShapeImport::*shapeOf)(const std::vector<IfcRepresentation*>&);
    bool shape;
  } cases[] = {{"product shape", &ShapeImport::ShapeOf<IfcProductDefinitionShape>, true},
               {"supertype", &ShapeImport::ShapeOf<IfcProductRepresentation>, true},
               {"material's definition", &ShapeImport::ShapeOf<IfcMaterialDefinitionRepresentation>, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Wraps a solid in a "Body" representation held by the case's class, used for both host and
    // opening.
    const auto body = [&](IfcExtrudedAreaSolid* solid) {
      return (this->*c.shapeOf)({Representation("Body", "SweptSolid", {solid})});
    };
    // The host is a 4 x 1 x 3 metre block, 12 cubic metres.
    IfcProduct* host = ShowOnProduct(body(Block(4 * kMetre, kMetre, 3 * kMetre)));
    // An opening of one cubic metre through the host.
    auto* opening = IfcOpeningElement::Create(Design());
    opening->InitGlobalIdAndOwner();
    ASSERT_EQ(VNTarquenModel::SetIdentityPlacement(m_model, opening, nullptr), 0);
    // The opening is 1 x 3 x 1 metres from (1, -1, 1), so it spans y from -1 to 2 and passes right
    // through the host's y of 0 to 1, cutting exactly one cubic metre.
    opening->Representation(body(Block(kMetre, 3 * kMetre, kMetre, {kMetre, -kMetre, kMetre})));
    auto* voids = IfcRelVoidsElement::Create(Design());
    voids->InitGlobalIdAndOwner();
    voids->RelatingBuildingElement(rose_cast<IfcElement>(host));
    voids->RelatedOpeningElement(opening);

    // Only the product-shape and supertype holders give a shape; the material's definition gives
    // none.
    EXPECT_EQ(host->GetShape() != nullptr, c.shape);
    RecipeList recipes;
    PolyList range;
    BrepList breps;
    FeatureList features;
    // With no shape every reader refuses: 32768 from recipes, range and host features, a depth of
    // 1.0 as for a product with no shape, and no body breps.
    if (!c.shape) {
      EXPECT_EQ(host->GetFormRecipes(recipes.Out(), kScale, 1.0), 32768);
      EXPECT_EQ(host->GetRangeSolid(range.Out(), kScale, 1.0), 32768);
      EXPECT_EQ(host->GetBodyDepth(), 1.0);
      host->GetBodyBrepList(breps.Out(), kScale, 1.0, false, nullptr, nullptr);
      EXPECT_EQ(breps.get(), nullptr);
      EXPECT_EQ(opening->GetHostFeatures(features.Out(), kScale, 1.0), 32768);
      continue;
    }
    ASSERT_EQ(host->GetFormRecipes(recipes.Out(), kScale, 1.0), 0);
    // The recipes carry the opening: 12 cubic metres less the one-metre hole is 11.
    EXPECT_NEAR(RecipesVolume(recipes), 12 * cube - cube, 1e-6 * cube);
    ASSERT_EQ(host->GetRangeSolid(range.Out(), kScale, 1.0), 0);
    // Body depth is in file units: the 3 * kMetre block reads as 3.0.
    EXPECT_DOUBLE_EQ(host->GetBodyDepth(), 3.0);
    // Openings are not applied here (false), so the body breps keep the full 12 cubic metres.
    ASSERT_EQ(host->GetBodyBrepList(breps.Out(), kScale, 1.0, false, nullptr, nullptr), 0);
    EXPECT_NEAR(BrepVolume(breps), 12 * cube, 1e-6 * cube);
    // The opening yields exactly one host feature.
    ASSERT_EQ(opening->GetHostFeatures(features.Out(), kScale, 1.0), 0);
    EXPECT_NE(hsaVNFeatureList_getFeature(features, 0), nullptr);
    EXPECT_EQ(hsaVNFeatureList_getFeature(features, 1), nullptr);
  }
}

// ---------------------------------------------------------------------------
// Body breps.

TEST_F(ShapeImport, BodyBrepsReadTheBodyTypesOnlyWhenThereAreAny) {
  const double cube = kMetre * kMetre * kMetre;
  // The first representation is always "Body" with a one-metre cube; the second holds a two-metre
  // block, so its volume tells whether it was read too.
  struct Case {
    const char* firstType;
    const char* secondIdentifier;
    const char* secondType;
    double volume;
  } cases[] = {
      {"SweptSolid", "FootPrint", "FootPrint", cube},        // the footprint's solid is not read
      {"GeometricSet", "FootPrint", "FootPrint", 3 * cube},  // no body drawn: both read
      {"sweptsolid", "Body", "Brep", 3 * cube},              // types compare without case
      {"SweptSolid", "FootPrint", "Brep", cube},             // a footprint draws no body, whatever its type
  };
  // Only representations that draw a body are read when any exist; the footprint is skipped, the
  // geometric set lets both through (3 cubic metres), and a lowercase "sweptsolid" still counts as
  // a body type.
  for (const Case& c : cases) {
    IfcProduct* product =
        Product({Representation("Body", c.firstType, {Block(kMetre, kMetre, kMetre)}),
                 Representation(c.secondIdentifier, c.secondType, {Block(kMetre, kMetre, 2 * kMetre)})});
    BrepList breps;
    // Starts true so the check below proves the reader sets it false for a body that is not
    // mapped.
    bool shared = true;
    ASSERT_EQ(product->GetBodyBrepList(breps.Out(), kScale, 1.0, true, &shared, nullptr), 0) << c.firstType;
    ASSERT_NE(breps.get(), nullptr) << c.firstType;
    EXPECT_NEAR(BrepVolume(breps), c.volume, 1e-6 * cube) << c.firstType;
    EXPECT_FALSE(shared) << c.firstType;
  }
}

TEST_F(ShapeImport, AnOpeningWithoutFeaturesIsCutAsBreps) {
  // The host is 4 x 1 x 3 metres, 12 cubic metres.
  IfcProduct* host = SweptBody({Block(4 * kMetre, kMetre, 3 * kMetre)});
  // A faceted opening body through the host, one metre by one metre wide.
  auto* opening = IfcOpeningElement::Create(Design());
  opening->InitGlobalIdAndOwner();
  ASSERT_EQ(VNTarquenModel::SetIdentityPlacement(m_model, opening, nullptr), 0);
  auto* openingShape = IfcProductDefinitionShape::Create(Design());
  openingShape->init_Representations();
  openingShape->Representations().push_back(
      Representation("Body", "Brep", {FacetedBox({{kMetre, -kMetre, kMetre}, {2 * kMetre, 2 * kMetre, 2 * kMetre}})}));
  opening->Representation(openingShape);
  auto* voids = IfcRelVoidsElement::Create(Design());
  voids->InitGlobalIdAndOwner();
  voids->RelatingBuildingElement(rose_cast<IfcElement>(host));
  voids->RelatedOpeningElement(opening);

  const double full = 12 * kMetre * kMetre * kMetre, hole = kMetre * kMetre * kMetre;
  // Without openings the breps keep 12 cubic metres; with them, 12 - 1 = 11.
  for (bool applyOpenings : {false, true}) {
    BrepList breps;
    ASSERT_EQ(host->GetBodyBrepList(breps.Out(), kScale, 1.0, applyOpenings, nullptr, nullptr), 0);
    ASSERT_NE(breps.get(), nullptr);
    EXPECT_NEAR(BrepVolume(breps), applyOpenings ? full - hole : full, 1e-6 * full) << applyOpenings;
  }
  // The recipes take the faceted body as the opening's tool: it cuts them as it cuts the breps.
  RecipeList recipes;
  // The recipes get the same 11 cubic metres, the faceted opening serving as the cutting tool.
  ASSERT_EQ(host->GetFormRecipes(recipes.Out(), kScale, 1.0), 0);
  EXPECT_NEAR(RecipesVolume(recipes), full - hole, 1e-6 * full);
}

// A body of faces (a surface of 4 m x 3 m) carries no opening: each is cut into it and named once
// its cut is made; a cut the kernel cannot make (a surface cut by a box of faces turned about z) or
// an opening of no shape to cut by leaves its hole out, named as an error; the other holes are cut.
TEST_F(ShapeImport, AnOpeningIsNamedOnceItIsCutIntoABodyOfFacesAndOneThatCannotBeIsAnError) {
  // A flat 4 x 3 metre face at z = 0, 12 square metres.
  const DPoint3d corners[] = {{0, 0, 0}, {4 * kMetre, 0, 0}, {4 * kMetre, 3 * kMetre, 0}, {0, 3 * kMetre, 0}};
  PolyList face;
  ASSERT_EQ(hsaVNPolyList_construct(face.Out(), corners, 4), 0);
  auto* surface = IfcShellBasedSurfaceModel::Create(Design());
  ASSERT_EQ(surface->SetFromPolyList(face.Address()), 0);
  IfcProduct* host = Product({Representation("Body", "SurfaceModel", {surface})});
  // Makes an opening with identity placement voiding the host; a null item leaves it with no
  // representation at all.
  const auto opening = [&](IfcRepresentationItem* item, const char* type) {
    auto* made = IfcOpeningElement::Create(Design());
    made->InitGlobalIdAndOwner();
    EXPECT_EQ(VNTarquenModel::SetIdentityPlacement(m_model, made, nullptr), 0);
    if (item) {
      auto* shape = IfcProductDefinitionShape::Create(Design());
      shape->init_Representations().push_back(Representation("Body", type, {item}));
      made->Representation(shape);
    }
    auto* voids = IfcRelVoidsElement::Create(Design());
    voids->InitGlobalIdAndOwner();
    voids->RelatingBuildingElement(rose_cast<IfcElement>(host));
    voids->RelatedOpeningElement(made);
    return made;
  };
  // A metre square through it; a box of faces turned by 0.5 about z; an opening of no shape.
  IfcOpeningElement* cut = opening(Block(kMetre, kMetre, kMetre, {kMetre, kMetre, -kMetre / 2}), "SweptSolid");
  BrepList box;
  // A box half a metre square and one metre tall, centred on the origin, then turned 0.5 radians
  // about z and moved to (3, 2, 0); the kernel cannot cut the sheet with it.
  const DRange3d range{{-kMetre / 4, -kMetre / 4, -kMetre / 2}, {kMetre / 4, kMetre / 4, kMetre / 2}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(box.Out(), &range), 0);
  Transform turn;
  turn.InitFromOriginAndVectors(DPoint3d{3 * kMetre, 2 * kMetre, 0}, DVec3d{std::cos(0.5), std::sin(0.5), 0},
                                DVec3d{-std::sin(0.5), std::cos(0.5), 0}, DVec3d{0, 0, 1});
  hsaVNBrepList_transform(box, &turn);
  auto* holder = IfcShapeRepresentation::Create(Design());
  ASSERT_EQ(holder->SetBodyFromBreps(box, 1.0, 0.0, hsaModelRef_getActive()), 0);
  IfcOpeningElement* turned = opening(holder->Items()[0], "Brep");
  IfcOpeningElement* shapeless = opening(nullptr, nullptr);

  // Clears the journal so the messages checked below come only from this read.
  hsa::TheJournal().Clear();
  BrepList breps;
  ASSERT_EQ(host->GetBodyBrepList(breps.Out(), kScale, 1.0, true, nullptr, nullptr), 0);
  ASSERT_NE(breps.get(), nullptr);
  // A sheet measures its area: the metre square's hole alone.
  EXPECT_NEAR(BrepVolume(breps), 11 * kMetre * kMetre, 1e-6 * kMetre * kMetre);
  // Builds the name the journal uses: the opening's entity id and class, then its host's id and
  // class.
  const auto named = [&](IfcOpeningElement* o) {
    return "Opening #" + std::to_string(o->EntityId()) + " IfcOpeningElement of #" + std::to_string(host->EntityId()) +
           " IfcBuildingElementProxy";
  };
  const std::string notCut =
      " could not be cut into the body of the element it voids, which comes in as boundary representations: the "
      "element comes in without that hole";
  // The shapeless and turned openings each get the not-cut message with prefix 10, the cube its
  // cut message with prefix 11; the expected order puts the shapeless one first, not in creation
  // order.
  EXPECT_EQ(tarquen::testing::Messages(),
            (std::vector<std::string>{
                "10: " + named(shapeless) + notCut,
                "11: " + named(cut) +
                    " is cut into the body of the element it voids, which comes in as boundary representations: no "
                    "export writes the opening, and what fills it fills none",
                "10: " + named(turned) + notCut}));
}

// The openings of a wall are read as the wall reader's kinds of opening; those of any other
// product (a slab's skylight) as openings of any product, which the export writes as openings
// whatever their host, so that the window filling one still fills it.
TEST_F(ShapeImport, OpeningsOfOtherProductsThanWallsAreOpeningsOfAnyProduct) {
  // Adds a one-metre cube opening at x = 1 metre to the host, related through its own voids
  // relationship.
  const auto openingIn = [&](IfcProduct* host) {
    auto* opening = IfcOpeningElement::Create(Design());
    opening->InitGlobalIdAndOwner();
    EXPECT_EQ(VNTarquenModel::SetIdentityPlacement(m_model, opening, nullptr), 0);
    auto* shape = IfcProductDefinitionShape::Create(Design());
    shape->init_Representations().push_back(
        Representation("Body", "SweptSolid", {Block(kMetre, kMetre, kMetre, {kMetre, 0, 0})}));
    opening->Representation(shape);
    auto* voids = IfcRelVoidsElement::Create(Design());
    voids->InitGlobalIdAndOwner();
    voids->RelatingBuildingElement(rose_cast<IfcElement>(host));
    voids->RelatedOpeningElement(opening);
  };
  // Gives an unplaced product its identity, placement and a 4 x 1 x 3 metre body, so wall and slab
  // can be built directly rather than through the fixture's product.
  const auto shaped = [&](IfcProduct* product) {
    auto* shape = IfcProductDefinitionShape::Create(Design());
    shape->init_Representations().push_back(
        Representation("Body", "SweptSolid", {Block(4 * kMetre, kMetre, 3 * kMetre)}));
    product->InitGlobalIdAndOwner();
    EXPECT_EQ(VNTarquenModel::SetIdentityPlacement(m_model, product, nullptr), 0);
    product->Representation(shape);
    return product;
  };
  // The wall's opening is expected to carry one type id; the slab and the proxy share another.
  const struct {
    IfcProduct* host;
    int type;
  } cases[] = {{shaped(IfcWall::Create(Design())), -100009},
               {shaped(IfcSlab::Create(Design())), -100006},
               {SweptBody({Block(4 * kMetre, kMetre, 3 * kMetre)}), -100006}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host->RoseObject::Domain()->Name());
    openingIn(c.host);
    RecipeList recipes;
    ASSERT_EQ(c.host->GetFormRecipes(recipes.Out(), kScale, 1.0), 0);
    FeatureList features;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(hsaVNFormRecipeList_getFormRecipe(recipes, 0), features.Out()), 0);
    vnfeature* opening = hsaVNFeatureList_getFeature(features, 0);
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(hsaVNFeature_getTypeId(opening), c.type);
    // IsOpeningFeature must accept the feature for its host under either type.
    EXPECT_TRUE(IfcOpeningElement::IsOpeningFeature(opening, c.host));
  }
}

TEST_F(ShapeImport, SharedBodiesTellTheirMappingAfterThePlacement) {
  // The mapping lifts the body four metres.
  const Transform mapping = Translation(0, 0, 4 * kMetre);
  IfcRepresentation* inner = Representation("Body", "SweptSolid", {Block(kMetre, kMetre, kMetre)});
  IfcProduct* product = Product({Representation("Body", "MappedRepresentation", {Mapped(inner, mapping)})});
  BrepList breps;
  bool shared = false;
  // Starts as identity so the check below proves the mapping was written out.
  Transform told = Transform::Identity();
  ASSERT_EQ(product->GetBodyBrepList(breps.Out(), kScale, 1.0, true, &shared, &told), 0);
  // A mapped body reports shared, with the mapping's four-metre lift in the z translation.
  EXPECT_TRUE(shared);
  EXPECT_NEAR(told.form3d[2][3], 4 * kMetre, 1e-6);
  DRange3d range;
  ASSERT_EQ(hsaVNBrepList_getRange(breps, &range), 0);
  // The returned breps already stand where the mapping puts them, their base at four metres.
  EXPECT_NEAR(range.low.z, 4 * kMetre, 1e-6);
}

// ---------------------------------------------------------------------------
// Range solids, placed profiles and depth.

TEST_F(ShapeImport, RangeSolidsFollowTheSolidOrTheBreps) {
  // Both cases describe the same box, x 1 to 3, y 0 to 1 and z 0 to 2 metres: once as an
  // extrusion, once as a faceted brep.
  const DRange3d box{{kMetre, 0, 0}, {3 * kMetre, kMetre, 2 * kMetre}};
  struct Case {
    const char* label;
    IfcProduct* product;
  } cases[] = {
      {"extrusion", SweptBody({Block(2 * kMetre, kMetre, 2 * kMetre, {kMetre, 0, 0})})},
      {"faceted", Product({Representation("Body", "Brep", {FacetedBox(box)})})},
  };
  for (const Case& c : cases) {
    PolyList polygons;
    ASSERT_EQ(c.product->GetRangeSolid(polygons.Out(), kScale, 1.0), 0) << c.label;
    DRange3d range;
    ASSERT_EQ(hsaVNPolyList_getRange(polygons, &range), 0) << c.label;
    // Only the low x and the high x, y and z are compared.
    EXPECT_NEAR(range.low.x, box.low.x, 1e-6) << c.label;
    EXPECT_NEAR(range.high.x, box.high.x, 1e-6) << c.label;
    EXPECT_NEAR(range.high.y, box.high.y, 1e-6) << c.label;
    EXPECT_NEAR(range.high.z, box.high.z, 1e-6) << c.label;
  }
  PolyList none;
  // A product with no shape has no range solid: 32768.
  EXPECT_EQ(IfcBuildingElementProxy::Create(Design())->GetRangeSolid(none.Out(), kScale, 1.0), 32768);
}

TEST_F(ShapeImport, PlacedProfilesCarryTheirProductAndDepth) {
  IfcProduct* product = SweptBody({Block(kMetre, kMetre, 3 * kMetre)});
  BrepList profile;
  double depth = 0.0;
  // The depth comes back in units of resolution (3 * kMetre), unlike GetBodyDepth's file units.
  ASSERT_EQ(product->GetPlacedBrepList(profile.Out(), kScale, 1.0, true, &depth), 0);
  ASSERT_NE(profile.get(), nullptr);
  EXPECT_DOUBLE_EQ(depth, 3 * kMetre);
  // The profile's second user value carries the product's address, so a profile can be traced back
  // to its product.
  EXPECT_EQ(hsaVNBrep_getUserData2(hsaVNBrepList_getBrep(profile, 0)), reinterpret_cast<uint64_t>(product));
  // Depth alone.
  depth = 0.0;
  // With no output list and false, only the depth is read.
  ASSERT_EQ(product->GetPlacedBrepList(nullptr, kScale, 1.0, false, &depth), 0);
  EXPECT_DOUBLE_EQ(depth, 3 * kMetre);
  // A product with no shape returns 32768 and the profile held from before ends null.
  EXPECT_EQ(IfcBuildingElementProxy::Create(Design())->GetPlacedBrepList(profile.Out(), kScale, 1.0, true, nullptr),
            32768);
  EXPECT_EQ(profile.get(), nullptr);
}

TEST_F(ShapeImport, BodyDepthInFileUnits) {
  struct Case {
    const char* label;
    IfcProduct* product;
    double depth;
  } cases[] = {
      {"extrusion", SweptBody({Block(kMetre, kMetre, 3 * kMetre)}), 3.0},
      {"faceted brep only",
       Product({Representation("Body", "Brep", {FacetedBox({{0, 0, 0}, {kMetre, kMetre, kMetre}})})}), 0.0},
      {"no shape", IfcBuildingElementProxy::Create(Design()), 1.0},
  };
  // An extrusion reads 3.0, a faceted brep alone 0.0, and no shape 1.0.
  for (const Case& c : cases) EXPECT_NEAR(c.product->GetBodyDepth(), c.depth, 1e-12) << c.label;
}

// ---------------------------------------------------------------------------
// Mapped items.

TEST_F(ShapeImport, AMappedItemUsesItsFirstExtrusionAndComposesItsMapping) {
  // The faceted box comes first; the first extrusion is the second item, a 1 x 1 x 2 metre block
  // at x = 1.
  IfcRepresentation* inner = Representation(
      "Body", "SweptSolid",
      {FacetedBox({{0, 0, 0}, {kMetre, kMetre, kMetre}}), Block(kMetre, kMetre, 2 * kMetre, {kMetre, 0, 0})});
  IfcMappedItem* item = Mapped(inner, Translation(0, 0, 4 * kMetre));
  double depth = 0.0;
  // The caller's transform moves ten metres along x before the mapping is applied.
  Transform transform = Translation(10 * kMetre, 0, 0);
  BrepList profile;
  DVec3d direction{0, 0, 0};
  ASSERT_EQ(item->GetBodySolid(&depth, &transform, profile.Out(), &direction, kScale, 1.0, nullptr, nullptr, 0), 0);
  // The depth and direction come from that block: two metres, straight up.
  EXPECT_DOUBLE_EQ(depth, 2 * kMetre);
  EXPECT_NEAR(direction.z, 1.0, 1e-12);
  // The mapping applies after the caller's transform.
  EXPECT_NEAR(transform.form3d[0][3], 10 * kMetre, 1e-6);
  EXPECT_NEAR(transform.form3d[2][3], 4 * kMetre, 1e-6);
  DRange3d range;
  ASSERT_EQ(hsaVNBrepList_getRange(profile, &range), 0);
  // The profile itself is unmapped, in the inner representation's coordinates, so it starts at the
  // block's x = 1.
  EXPECT_NEAR(range.low.x, kMetre, 1e-6);

  // Through the product: the recipe stands where the mapping puts it.
  IfcProduct* product = Product({Representation("Body", "MappedRepresentation", {item})});
  RecipeList recipes;
  ASSERT_EQ(product->GetFormRecipes(recipes.Out(), kScale, 1.0), 0);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 1);
  const DRange3d recipeRange = RecipesRange(recipes);
  // Through the product the recipe starts at x = 1 and runs from z = 4 to 4 + 2 = 6.
  EXPECT_NEAR(recipeRange.low.x, kMetre, 1e-6);
  EXPECT_NEAR(recipeRange.low.z, 4 * kMetre, 1e-6);
  EXPECT_NEAR(recipeRange.high.z, 6 * kMetre, 1e-6);
  // Without a transform asked for, the profile comes mapped too.
  BrepList placed;
  // Asking for the profile placed gives it already mapped: low z at four metres, low x at one.
  ASSERT_EQ(product->GetPlacedBrepList(placed.Out(), kScale, 1.0, true, &depth), 0);
  ASSERT_EQ(hsaVNBrepList_getRange(placed, &range), 0);
  EXPECT_NEAR(range.low.z, 4 * kMetre, 1e-6);
  EXPECT_NEAR(range.low.x, kMetre, 1e-6);
}

// A mapped representation of two extrusions (a counter and its top) gives two recipes, each
// where the mapping puts it.
TEST_F(ShapeImport, EveryExtrusionOfAMappedRepresentationIsABodySolid) {
  IfcRepresentation* inner = Representation(
      "Body", "SweptSolid", {Block(kMetre, kMetre, kMetre), Block(2 * kMetre, kMetre, kMetre / 10, {0, 0, kMetre})});
  IfcProduct* product =
      Product({Representation("Body", "MappedRepresentation", {Mapped(inner, Translation(0, 0, 4 * kMetre))})});
  RecipeList recipes;
  ASSERT_EQ(product->GetFormRecipes(recipes.Out(), kScale, 1.0), 0);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 2);
  const DRange3d range = RecipesRange(recipes);
  // With the four-metre lift the pair spans z 4 to 4 + 1 + 0.1 = 5.1 and reaches x = 2.
  EXPECT_NEAR(range.high.x, 2 * kMetre, 1e-6);
  EXPECT_NEAR(range.low.z, 4 * kMetre, 1e-6);
  EXPECT_NEAR(range.high.z, 5.1 * kMetre, 1e-6);
}

TEST_F(ShapeImport, AMappedClippedExtrusionMapsItsClipsToo) {
  const vnplane plane{{0, 0, 0.25 * kMetre}, {0, 0, 1}};
  IfcBooleanResult* clipped = ClippedBy(Block(kMetre, kMetre, kMetre), plane);
  IfcRepresentation* inner = Representation("Body", "Clipping", {clipped});
  IfcProduct* product =
      Product({Representation("Body", "MappedRepresentation", {Mapped(inner, Translation(0, 0, 4 * kMetre))})});
  RecipeList recipes;
  ASSERT_EQ(product->GetFormRecipes(recipes.Out(), kScale, 1.0), 0);
  PlaneList planes;
  ASSERT_EQ(clipped->GetClipPlanes(planes.Out(), kScale), 0);
  const bool keepsAbove = hsaVNPlaneList_getPlane(planes, 0)->normal.z > 0;
  const double cube = kMetre * kMetre * kMetre;
  // The clip keeps the same share of the cube as unmapped, 0.75 or 0.25 by the plane's side.
  EXPECT_NEAR(RecipesVolume(recipes), keepsAbove ? 0.75 * cube : 0.25 * cube, 1e-6 * cube);
  const DRange3d range = RecipesRange(recipes);
  // The cut face lands at 4 + 0.25 = 4.25 metres: the bottom if the top is kept, the top
  // otherwise.
  EXPECT_NEAR(keepsAbove ? range.low.z : range.high.z, 4.25 * kMetre, 1e-6);
}

TEST_F(ShapeImport, MappedItemsThatGiveNoSolid) {
  const Transform caller = Translation(10 * kMetre, 0, 0);
  // An operator without its origin: nothing, and the caller's transform untouched.
  IfcMappedItem* flat = Mapped(Representation("Body", "SweptSolid", {Block(kMetre, kMetre, kMetre)}), caller);
  // Replaces the target with a bare 2D operator that has no origin set.
  flat->MappingTarget(IfcCartesianTransformationOperator2D::Create(Design()));
  Transform transform = caller;
  BrepList profile;
  // It fails with 32768, leaving the caller's transform as it was and the profile null.
  EXPECT_EQ(flat->GetBodySolid(nullptr, &transform, profile.Out(), nullptr, kScale, 1.0, nullptr, nullptr, 0), 32768);
  EXPECT_EQ(transform, caller);
  EXPECT_EQ(profile.get(), nullptr);

  // No extrusion among the items: nothing, but the mapping is composed still.
  IfcMappedItem* faceted = Mapped(Representation("Body", "Brep", {FacetedBox({{0, 0, 0}, {kMetre, kMetre, kMetre}})}),
                                  Translation(0, 0, kMetre));
  transform = caller;
  // A faceted-only representation has no extrusion and fails, yet the transform already carries
  // the mapping: x 10 from the caller, z 1 from the mapping.
  EXPECT_EQ(faceted->GetBodySolid(nullptr, &transform, profile.Out(), nullptr, kScale, 1.0, nullptr, nullptr, 0),
            32768);
  EXPECT_NEAR(transform.form3d[0][3], 10 * kMetre, 1e-6);
  EXPECT_NEAR(transform.form3d[2][3], kMetre, 1e-6);

  // A mapped representation that maps itself.
  IfcShapeRepresentation* cyclic = Representation("Body", "MappedRepresentation", {});
  IfcMappedItem* self = Mapped(cyclic, Transform::Identity());
  // Appending the item to the very representation it maps closes the cycle.
  cyclic->Items().push_back(self);
  // The item's own readers and the product's recipes refuse with 32768 rather than recurse without
  // end.
  EXPECT_EQ(self->GetBodySolid(nullptr, nullptr, profile.Out(), nullptr, kScale, 1.0, nullptr, nullptr, 0), 32768);
  BrepList breps;
  EXPECT_EQ(self->GetBrepList(breps.Out(), kScale, 1.0), 32768);
  IfcProduct* product = Product({cyclic});
  RecipeList recipes;
  EXPECT_EQ(product->GetFormRecipes(recipes.Out(), kScale, 1.0), 32768);
  // The product's body breps return 0 but yield no list.
  EXPECT_EQ(product->GetBodyBrepList(breps.Out(), kScale, 1.0, true, nullptr, nullptr), 0);
  EXPECT_EQ(breps.get(), nullptr);
}

TEST_F(ShapeImport, MappingChainsStopAtTheDepthLimit) {
  struct Case {
    int depth;
    bool read;
  } cases[] = {{1, true}, {31, true}, {40, false}};
  for (const Case& c : cases) {
    IfcRepresentation* representation = Representation("Body", "SweptSolid", {Block(kMetre, kMetre, kMetre)});
    IfcMappedItem* top = nullptr;
    // Each pass wraps the previous representation in a new mapped item lifting it one more metre,
    // so top is the outermost item (every case has depth of at least 1).
    for (int i = 0; i < c.depth; ++i) {
      top = Mapped(representation, Translation(0, 0, kMetre));
      representation = Representation("Body", "MappedRepresentation", {top});
    }
    BrepList breps;
    EXPECT_EQ(top->GetBrepList(breps.Out(), kScale, 1.0), c.read ? 0 : 32768) << c.depth;
    if (!c.read) continue;
    DRange3d range;
    ASSERT_EQ(hsaVNBrepList_getRange(breps, &range), 0) << c.depth;
    // After depth lifts of one metre each, the cube's base stands at depth metres.
    EXPECT_NEAR(range.low.z, c.depth * kMetre, 1e-6) << c.depth;
  }
}

}  // namespace
