// Rendering materials of B-rep faces: where they come from and which operations keep them.
#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/brep.h>
#include <hsa/testhost.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Material names of the faces of every B-rep of the list, in face order ("" for none).
std::vector<std::wstring> Materials(const vnbreplist* list) {
  // Collects the faces of all B-reps in the list as one flat sequence, so indexes run across
  // B-reps in list order. If the face list can't be fetched, the result is empty, and any
  // comparison against an expected vector fails instead of crashing.
  std::vector<std::wstring> out;
  vnbrepfacelist* faces = nullptr;
  if (hsaVNBrepList_getFaces(list, &faces) != 0) return out;
  for (int i = 0; i < hsaVNBrepFaceList_getCount(faces); ++i) {
    vnwstringlist* names = nullptr;
    EXPECT_EQ(hsaVNBrepFace_getRenderingMaterialName(hsaVNBrepFaceList_getFace(faces, i), &names), 0);
    // A face carries at most one material name, so the first name is the whole answer.
    EXPECT_LE(hsaVNEntityList_getCount(names), 1);
    const wchar_t* first = hsaVNWStringList_getFirst(names);
    // A face without a material maps to the empty string, so expected vectors can spell "none" as
    // L"".
    out.push_back(first ? first : L"");
    hsaVNWStringList_free(&names);
  }
  hsaVNBrepFaceList_free(&faces);
  return out;
}

// Builds a one-B-rep slab over the given range. When a material is given it goes through face
// number 0, which the expectations below show sets every face at once.
vnbreplist* Box(const DPoint3d& low, const DPoint3d& high, const wchar_t* material) {
  DRange3d r;
  r.low = low;
  r.high = high;
  vnbreplist* l = nullptr;
  EXPECT_EQ(hsaVNBrepList_constructSlab(&l, &r), 0);
  if (l && material) {
    EXPECT_EQ(hsaVNBrep_setRenderingMaterialName(hsaVNBrepList_getBrep(l, 0), 0, material), 0);
  }
  return l;
}

TEST(FaceMaterials, AssignedMaterialsSurviveCopiesTransformsAndFaceSheets) {
  vnbreplist* box = Box({0, 0, 0}, {100, 100, 100}, L"Oak");
  // Face numbers count from 1 here: face 2 comes back at index 1 of the face list, and face 3 at
  // index 2.
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(hsaVNBrepList_getBrep(box, 0), 2, L"Glass"), 0);
  // A null name clears the material of face 3 only, leaving the other Oak faces as they were.
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(hsaVNBrepList_getBrep(box, 0), 3, nullptr), 0);  // none
  const std::vector<std::wstring> expected{L"Oak", L"Glass", L"", L"Oak", L"Oak", L"Oak"};
  ASSERT_EQ(Materials(box), expected);
  // The slab has six faces, so face 7 is rejected, and so is a null B-rep.
  EXPECT_NE(hsaVNBrep_setRenderingMaterialName(hsaVNBrepList_getBrep(box, 0), 7, L"X"), 0);
  EXPECT_NE(hsaVNBrep_setRenderingMaterialName(nullptr, 0, L"X"), 0);

  vnbreplist* copy = nullptr;
  ASSERT_EQ(hsaVNBrepList_duplicate(&copy, box), 0);
  EXPECT_EQ(Materials(copy), expected) << "list copy";
  hsaVNBrepList_free(&copy);
  // The pointer is reused for a single-B-rep duplicate, which is then handled as a list for the
  // transform and for freeing.
  ASSERT_EQ(hsaVNBrep_duplicate(&copy, hsaVNBrepList_getBrep(box, 0)), 0);
  Transform mirror = Transform::Identity();
  mirror.form3d[0][0] = -1;  // faces are turned round, their order kept
  // The y shift of 500 comes on top of the x mirror, so the check covers both mirroring and
  // translation.
  mirror.form3d[1][3] = 500;
  ASSERT_EQ(hsaVNBrepList_transform(copy, &mirror), 0);
  EXPECT_EQ(Materials(copy), expected) << "mirrored";
  hsaVNBrepList_free(&copy);

  vnbrepfacelist* faces = nullptr;
  ASSERT_EQ(hsaVNBrepList_getFaces(box, &faces), 0);
  vnbreplist* sheets = nullptr;
  // One sheet B-rep per face, in face order, so the flattened materials match the box's own order.
  ASSERT_EQ(hsaVNBrepFaceList_constructSheetBreps(faces, &sheets), 0);
  EXPECT_EQ(Materials(sheets), expected) << "one sheet per face";
  hsaVNBrepList_free(&sheets);
  // Face index 1 is the Glass face, so its lone sheet reads back just that name.
  ASSERT_EQ(hsaVNBrepFace_constructSheetBreps(hsaVNBrepFaceList_getFace(faces, 1), &sheets), 0);
  EXPECT_EQ(Materials(sheets), std::vector<std::wstring>{L"Glass"});
  hsaVNBrepList_free(&sheets);
  hsaVNBrepFaceList_free(&faces);
  hsaVNBrepList_free(&box);
}

TEST(FaceMaterials, UniformityOfFaceLists) {
  vnbreplist* oak = Box({0, 0, 0}, {10, 10, 10}, L"Oak");
  vnbreplist* bare = Box({0, 0, 0}, {10, 10, 10}, nullptr);
  vnbreplist* mixed = Box({0, 0, 0}, {10, 10, 10}, L"Oak");
  // Only face 6 gets the lowercase name, so the box holds two names that differ only in case.
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(hsaVNBrepList_getBrep(mixed, 0), 6, L"oak"), 0);  // case counts
  vnbreplist* wire = nullptr;
  const DPoint3d pts[] = {{0, 0, 0}, {10, 0, 0}};
  // A two-point line string gives a B-rep with no faces, which counts as uniform with zero names.
  ASSERT_EQ(hsaVNBrepList_constructFromLineStringList(&wire, pts, 2), 0);
  struct Case {
    const char* name;
    vnbreplist* list;
    bool uniform;
    int names;
    const wchar_t* first;
  };
  const Case cases[] = {
      {"one material", oak, true, 1, L"Oak"},
      {"no material anywhere", bare, true, 0, nullptr},
      {"two materials", mixed, false, 0, nullptr},
      {"no faces", wire, true, 0, nullptr},
  };
  for (const Case& c : cases) {
    vnbrepfacelist* faces = nullptr;
    ASSERT_EQ(hsaVNBrep_getFaces(hsaVNBrepList_getBrep(c.list, 0), &faces), 0) << c.name;
    // The out-parameter starts non-null on purpose, so the checks below prove the call writes it
    // in every case: a list when uniform, null when not.
    vnwstringlist* names = reinterpret_cast<vnwstringlist*>(&faces);  // overwritten
    EXPECT_EQ(hsaVNBrepFaceList_hasUniformRenderingMaterial(faces, &names), c.uniform) << c.name;
    if (c.uniform) {
      ASSERT_NE(names, nullptr) << c.name;
      // A uniform result holds either one name or none at all, when no face has a material.
      EXPECT_EQ(hsaVNEntityList_getCount(names), c.names) << c.name;
      if (c.first) {
        EXPECT_STREQ(hsaVNWStringList_getFirst(names), c.first) << c.name;
      }
    } else {
      EXPECT_EQ(names, nullptr) << c.name;
    }
    // The B-rep's own answer, without a face list, is the face list's.
    vnwstringlist* brepNames = reinterpret_cast<vnwstringlist*>(&faces);  // overwritten
    EXPECT_EQ(hsaVNBrep_hasUniformRenderingMaterial(hsaVNBrepList_getBrep(c.list, 0), &brepNames), c.uniform) << c.name;
    EXPECT_EQ(hsaVNEntityList_getCount(brepNames), hsaVNEntityList_getCount(names)) << c.name;
    const wchar_t* first = brepNames ? hsaVNWStringList_getFirst(brepNames) : nullptr;
    const wchar_t* expected = names ? hsaVNWStringList_getFirst(names) : nullptr;
    // A "-" stands in for a null pointer on both sides, so the two answers can still be compared
    // as strings.
    EXPECT_EQ(std::wstring(first ? first : L"-"), std::wstring(expected ? expected : L"-")) << c.name;
    EXPECT_EQ(brepNames == nullptr, names == nullptr) << c.name;
    hsaVNWStringList_free(&brepNames);
    hsaVNWStringList_free(&names);
    hsaVNBrepFaceList_free(&faces);
  }
  // Null input reports non-uniform rather than failing in some other way.
  EXPECT_FALSE(hsaVNBrepFaceList_hasUniformRenderingMaterial(nullptr, nullptr));
  EXPECT_FALSE(hsaVNBrep_hasUniformRenderingMaterial(nullptr, nullptr));
  for (vnbreplist* l : {oak, bare, mixed, wire}) hsaVNBrepList_free(&l);
}

// A face's material after a boolean: that of the operand face it lies in.
TEST(FaceMaterials, BooleanResultFacesTakeTheMaterialOfTheFaceTheyLieIn) {
  vnbreplist* block = Box({0, 0, 0}, {100, 100, 100}, L"Brick");
  // The block spans 0..100 on each axis. The tool spans x 50..150, y -50..150 and z 50..150, so it
  // covers the block's whole y range and takes the x ≥ 50, z ≥ 50 corner along it.
  vnbreplist* tool = Box({50, -50, 50}, {150, 150, 150}, L"Glass");  // cuts a step off one edge
  struct Case {
    // The op codes follow the comment below: 2 is difference, 0 union, 1 intersection.
    int op;
    int glassFaces;  // faces lying in the tool's faces; every other face is brick
  };
  // Difference: the step's two faces lie in the tool's x = 50 and z = 50 faces. Union: the tool's
  // four outer faces and what is left of its x = 50 and z = 50 faces. Intersection: again the
  // tool's x = 50 and z = 50 faces; the other four lie in the block's faces.
  for (const Case& c : {Case{2, 2}, Case{0, 6}, Case{1, 2}}) {
    vnbreplist* out = nullptr;
    ASSERT_EQ(hsaVNBrepList_boolean(&out, block, tool, c.op), 0) << c.op;
    const auto materials = Materials(out);
    int glass = 0;
    for (const auto& m : materials) {
      EXPECT_TRUE(m == L"Brick" || m == L"Glass") << c.op;
      glass += m == L"Glass";
    }
    // The face count is printed so that a failure shows how the faces were split.
    EXPECT_EQ(glass, c.glassFaces) << c.op << " faces " << materials.size();
    hsaVNBrepList_free(&out);
  }
  hsaVNBrepList_free(&block);
  hsaVNBrepList_free(&tool);
}

// Coplanar sheets: a result face lies in the face of the first operand that holds it, else the second's.
TEST(FaceMaterials, SheetBooleanResultsTakeTheMaterialOfTheFaceTheyLieIn) {
  vnbreplist* oak = nullptr;   // x 0..100
  vnbreplist* bare = nullptr;  // x 50..150, no material
  // Both rectangles are 100 by 100; the shift below moves the bare one to x 50..150, so the two
  // overlap on x 50..100.
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&oak, 100, 100), 0);
  ASSERT_EQ(hsaVNBrepList_constructRectangle(&bare, 100, 100), 0);
  ASSERT_EQ(hsaVNBrep_setRenderingMaterialName(hsaVNBrepList_getBrep(oak, 0), 0, L"Oak"), 0);
  Transform shift = Transform::Identity();
  shift.form3d[0][3] = 50;
  ASSERT_EQ(hsaVNBrepList_transform(bare, &shift), 0);
  struct Case {
    const char* name;
    vnbreplist* a;
    vnbreplist* b;
    int op;
    const wchar_t* material;
  };
  // Each result is a single face. Bare minus oak keeps x 100..150, which lies only in the bare
  // sheet, so it reads "". In the common part the face lies in both operands, and the first
  // operand's material wins.
  const Case cases[] = {
      {"oak minus bare", oak, bare, 2, L"Oak"},
      {"bare minus oak", bare, oak, 2, L""},
      {"common part, oak first", oak, bare, 1, L"Oak"},
      {"common part, bare first", bare, oak, 1, L""},
  };
  for (const Case& c : cases) {
    vnbreplist* out = nullptr;
    ASSERT_EQ(hsaVNBrepList_sheetBoolean(&out, c.a, c.b, c.op), 0) << c.name;
    EXPECT_EQ(Materials(out), std::vector<std::wstring>{c.material}) << c.name;
    hsaVNBrepList_free(&out);
  }
  hsaVNBrepList_free(&oak);
  hsaVNBrepList_free(&bare);
}

// Element 2 names a part that has no entry under "parts". Element 4 matches element 3 except for
// "class": 1.
const char* kDesign = R"({"format": "hsa-design/1", "nextElementId": 100,
  "parts": [{"family": "Wall", "part": "Brick", "renderMaterial": "Brick"},
            {"family": "Deco", "part": "Panel", "renderMaterial": "Plaster"}],
  "models": [{"id": 0, "name": "M", "is3d": true, "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
    "levels": [{"id": 1, "name": "A"}],
    "elements": [
      {"id": 1, "pos": 1, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"},
       "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]},
         "thickness": 200, "height": 2800, "partFamily": "Wall", "partName": "Brick"}]}},
      {"id": 2, "pos": 2, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "W"},
       "form": {"recipes": [{"kind": "linear", "base": {"start": [0, 0, 0], "end": [5000, 0, 0]},
         "thickness": 200, "height": 2800, "partFamily": "Wall", "partName": "Unknown"}]}},
      {"id": 3, "pos": 3, "type": 6, "level": 1, "part": {"family": "Deco", "part": "Panel"},
       "vertices": [[0, 0, 0], [100, 0, 0], [100, 100, 0], [0, 100, 0]]},
      {"id": 4, "pos": 4, "type": 6, "level": 1, "class": 1, "part": {"family": "Deco", "part": "Panel"},
       "vertices": [[0, 0, 0], [100, 0, 0], [100, 100, 0], [0, 100, 0]]}
    ]}]})";

TEST(FaceMaterials, ElementBodiesCarryTheMaterialsOfTheirParts) {
  // Resetting before loading keeps state from earlier tests out of this one. The reset at the end
  // leaves a clean session for the tests that follow.
  hsa::Session::Get().Reset();
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "facematerials.plx", &error)) << error;
  struct Case {
    uint32_t pos;
    const wchar_t* material;
  };
  // Element 1's Brick part gives "Brick", and the unknown part gives no material. Both Deco panels
  // expect Plaster, so the class of element 4 does not change the part's material.
  for (const Case& c : {Case{1, L"Brick"}, Case{2, L""}, Case{3, L"Plaster"}, Case{4, L"Plaster"}}) {
    KCElementDescr* d = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&d, c.pos, hsaModelRef_getActive()), HSA_SUCCESS) << c.pos;
    vnbreplist* body = nullptr;  // the "2" form keeps construction elements
    ASSERT_EQ(hsaVNBrepList_constructFromElmdscr2(&body, d, hsaModelRef_getActive(), 1), 0) << c.pos;
    const auto materials = Materials(body);
    // Requiring at least one face keeps the loop below from passing on an empty body.
    ASSERT_FALSE(materials.empty()) << c.pos;
    for (const auto& m : materials) EXPECT_EQ(m, c.material) << c.pos;
    hsaVNBrepList_free(&body);
    hsaElmdscr_freeAll(&d);
  }
  hsa::Session::Get().Reset();
}

}  // namespace
