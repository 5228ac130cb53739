#include <gtest/gtest.h>

#include <string>

#include <hostdata/Identity.h>
#include <hsa/core/element.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/ids.h>
#include <hsa/testing/owned.h>
#include <hsa/port/guid.h>
#include <hsa/port/text.h>

#include "DesignFixture.h"

namespace {

GUID Parse(const wchar_t* text) {
  GUID guid{};
  EXPECT_TRUE(pw::GuidFromString(text, &guid)) << pw::ToUtf8(text);
  return guid;
}

// An element's GUID: its first id's, else (an element of a reference) its own id's, else its catalog
// instance's, else one made from its id list's text.
TEST(Identity, TheElementGuidTakesTheFirstSourceThatGivesOne) {
  const std::wstring own = L"{0B6A2F10-6A4E-4C59-9D1A-3F0F2C1B7A01}", catalog = L"5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f10";
  const struct {
    const char* what;
    std::wstring ids;      // text form of the id list
    std::wstring catalog;  // the data group's GUID text
    GUID expected;
  } cases[] = {
      {"first id", L"1102" + own, L"{" + catalog + L"}", Parse(own.c_str())},
      {"own id of a reference", L"7-1102" + own, catalog, Parse(own.c_str())},
      {"catalog, braces", L"1102", L"{" + catalog + L"}", Parse(catalog.c_str())},
      {"catalog", L"7-1102", catalog, Parse(catalog.c_str())},
      {"malformed catalog", L"1102", L"{5d1c9a7e}", SkyrnUtil_GUIDfromName("1102")},
      {"none", L"7-1102", L"", SkyrnUtil_GUIDfromName("7-1102")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vnidlist* ids = nullptr;
    ASSERT_EQ(hsaVNIdList_constructFromString(&ids, c.ids.c_str()), HSA_SUCCESS);
    EXPECT_EQ(hostdata::ElementGuid(ids, c.catalog), c.expected);
    EXPECT_EQ(hostdata::NameGuid(ids), SkyrnUtil_GUIDfromName(pw::ToUtf8(c.ids).c_str()));
    hsaVNIdList_free(&ids);
  }
}

// Forms whose recipes keep a part's GUID or lines that are none.
constexpr const char* kPartForms = R"({"format": "hsa-design/1", "models": [{"name": "M", "elements": [
  {"id": 5, "pos": 1, "type": 2, "form": {"recipes": [
    {"kind": "linear", "base": {"start": [0, 0, 0], "end": [1000, 0, 0]}, "thickness": 100, "height": 100},
    {"kind": "linear", "base": {"start": [0, 0, 0], "end": [1000, 0, 0]}, "thickness": 100, "height": 100,
     "extraData": {"41": ["not a GUID"]}},
    {"kind": "linear", "base": {"start": [0, 0, 0], "end": [1000, 0, 0]}, "thickness": 100, "height": 100,
     "extraData": {"41": ["2fdLorOyT886gqjyHSUoP7", "1pl_xbK32sPO5CXtUKp_Uq"]}}]}}]}]})";

class PartForms : public hostdata::testing::DesignFixture {
 protected:
  PartForms() : DesignFixture(kPartForms) {}
};

// A recipe keeps the GUID put on it, in the IFC text of 22 characters; one that keeps none, a line that
// is no GUID or more than one line gives none.
TEST_F(PartForms, ARecipeKeepsItsPartsGuid) {
  hsa::testing::Owned<hsaElmdscr_freeAll> element;
  ASSERT_EQ(hsaElmdscr_read(element.Out(), 1, hsaModelRef_getActive()), HSA_SUCCESS);
  hsa::testing::Owned<hsaVNFormRecipeList_free> recipes;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), element), HSA_SUCCESS);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(hostdata::PartGuid(hsaVNFormRecipeList_getFormRecipe(recipes, k)), std::nullopt) << k;
  EXPECT_EQ(hostdata::PartGuid(nullptr), std::nullopt);
  const GUID part = Parse(L"{0B6A2F10-6A4E-4C59-9D1A-3F0F2C1B7A01}");
  vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  ASSERT_TRUE(hostdata::SetPartGuid(first, part));
  EXPECT_EQ(hostdata::PartGuid(first), part);
  StringList* lines = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getExtraData(first, hostdata::kPartGuidExtraData, &lines), HSA_SUCCESS);
  EXPECT_EQ(pw::ToUtf8(hsaStringList_getMember(lines, 0)), pw::ToUtf8(pw::GuidToIfc22(part)));
  hsaStringList_destroy(lines);
  EXPECT_FALSE(hostdata::SetPartGuid(nullptr, part));
}

}  // namespace
