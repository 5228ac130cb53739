/*
 * Tests CIFCMappedValueProvider, which answers host value queries for a type, item and property
 * path from the mapping tables read out of folder a. SetUp writes two override tables for Wall,
 * one per file suffix, and the provider's answers, descriptions and formatted texts are checked
 * against them, along with buffer cutting, caching per type and item pair, and registration with
 * the host's value broker.
 */
#include <zephrin/MappedValueProvider.h>

#include <string>

#include <hsa/testhost.h>

#include "MappingFixture.h"

using Corvane::IFC::CIFCMappedValueProvider;
using Corvane::IFC::CMapping;

namespace {

class MappedValueProviderTest : public ztest::MappingTest {
 protected:
  void SetUp() override {
    ztest::MappingTest::SetUp();
    // Velmora table: FireRating from Wall/@fr4, plus a class member and a type property set.
    Write("a/IFC_Mapping_overrides.Velmora.set",
          "TYPE Wall -> IfcWall\n"
          "  PROPERTY_SET Pset_WallCommon\n"
          "    FireRating = Wall/@fr4\n"
          "  CLASS_MEMBERS\n"
          "    Name = Wall/@name\n"
          "  END_CLASS_MEMBERS\n"
          "  TYPE_PROPERTY_SET Pset_WallType\n"
          "    Status = Wall/@status\n");
    // Tarquen table: a competing FireRating and an evaluated Reference whose text after ";"
    // becomes its description.
    Write("a/IFC_Mapping_overrides.Tarquen.set",
          "TYPE Wall -> IfcWall\n"
          "  PROPERTY_SET Pset_WallCommon\n"
          "    FireRating = Wall/@fr2\n"
          "    Reference = EVALUATE \"x\"; Wall reference\n");
    UseFolders({"a"});
  }
  CIFCMappedValueProvider m_provider;
};

TEST_F(MappedValueProviderTest, AnswersComeFromIfc4BeforeIfc2x3) {
  struct Case {
    const wchar_t* type;
    const wchar_t* property;
    bool has;
    const wchar_t* described;
  };
  // FireRating comes from the Velmora table, not Wall/@fr2; Reference exists only in the Tarquen
  // one. Class members (*) and type sets (^) are refused, as is an empty or null type.
  const Case cases[] = {
      {L"Wall", L"Pset_WallCommon/@FireRating", true, L"IFC value is defined by Wall/@fr4"},
      {L"Wall", L"Pset_WallCommon/@Reference", true, L"IFC value is defined by Wall reference"},
      // Class-member pseudo sets are never answered.
      {L"Wall", L"*/@Name", false, nullptr},
      {L"Wall", L"^Pset_WallType/@Status", false, nullptr},
      {L"Wall", L"Pset_WallCommon/@Other", false, nullptr},
      {L"", L"Pset_WallCommon/@FireRating", false, nullptr},
      {nullptr, L"Pset_WallCommon/@FireRating", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ztest::U8(c.property));
    EXPECT_EQ(m_provider.HasValue(c.type, nullptr, c.property), c.has);
    EXPECT_EQ(m_provider.IsProvided(c.type, nullptr, nullptr, nullptr, c.property), c.has);
    // Prefilled, so a false answer can be seen to leave the buffer as it was.
    wchar_t out[64] = L"untouched";
    EXPECT_EQ(m_provider.DescribeValue(out, 64, c.type, nullptr, nullptr, nullptr, c.property), c.has);
    EXPECT_STREQ(out, c.described ? c.described : L"untouched");
    // All four query methods give the same truth value.
    EXPECT_EQ(m_provider.FormatValue(out, 64, c.type, nullptr, nullptr, nullptr, c.property, L"L"), c.has);
  }
  EXPECT_STREQ(m_provider.GetName(), L"IFCMappedValueProvider");
}

TEST_F(MappedValueProviderTest, FormattedTextsAreCutToTheBuffer) {
  struct Case {
    size_t size;
    const wchar_t* formatted;
    const wchar_t* described;
  };
  // Size 8 cuts the description to 7 characters but the formatted text to "Fire ="; size 1 leaves
  // only the terminator.
  const Case cases[] = {
      {64, L"Fire =Wall/@fr4", L"IFC value is defined by Wall/@fr4"},
      {8, L"Fire =", L"IFC val"},
      {1, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    wchar_t out[64];
    EXPECT_TRUE(m_provider.FormatValue(out, c.size, L"Wall", nullptr, nullptr, nullptr, L"Pset_WallCommon/@FireRating",
                                       L"Fire"));
    EXPECT_STREQ(out, c.formatted);
    EXPECT_TRUE(
        m_provider.DescribeValue(out, c.size, L"Wall", nullptr, nullptr, nullptr, L"Pset_WallCommon/@FireRating"));
    EXPECT_STREQ(out, c.described);
  }
  // A null buffer of size 0 still answers true.
  EXPECT_TRUE(
      m_provider.FormatValue(nullptr, 0, L"Wall", nullptr, nullptr, nullptr, L"Pset_WallCommon/@FireRating", L"Fire"));
}

TEST_F(MappedValueProviderTest, AnswersAreCachedUntilThePairChangesOrRefresh) {
  EXPECT_TRUE(m_provider.HasValue(L"Wall", nullptr, L"Pset_WallCommon/@FireRating"));
  Write("a/IFC_Mapping_overrides.Velmora.set", "TYPE Slab -> IfcSlab\n");
  Write("a/IFC_Mapping_overrides.Tarquen.set", "TYPE Slab -> IfcSlab\n");
  // CMapping::Refresh alone does not drop the provider's cached answers.
  CMapping::Refresh();
  // The same pair: the cached answers, without reading the tables again.
  EXPECT_TRUE(m_provider.HasValue(L"Wall", nullptr, L"Pset_WallCommon/@FireRating"));
  // Another pair reads the changed tables.
  EXPECT_FALSE(m_provider.HasValue(L"Wall", L"Item", L"Pset_WallCommon/@FireRating"));
  Write("a/IFC_Mapping_overrides.Velmora.set",
        "TYPE Wall\n  PROPERTY_SET Pset_WallCommon\n    FireRating = Wall/@again\n");
  // The provider's own Refresh drops its cache, so the rewritten table is read; the formatted text
  // is the label, " =" and the expression.
  m_provider.Refresh();
  wchar_t out[64];
  EXPECT_TRUE(
      m_provider.FormatValue(out, 64, L"Wall", nullptr, nullptr, nullptr, L"Pset_WallCommon/@FireRating", L"F"));
  EXPECT_STREQ(out, L"F =Wall/@again");
}

TEST_F(MappedValueProviderTest, RegisterHandsAProviderToTheHost) {
  using Corvane::Building::Quillstore::Valuebroker;
  // Reset before registering gives an empty registry, and the reset after it keeps the provider
  // from reaching later tests.
  hsa::Session::Get().Reset();  // an empty registry
  UseFolders({"a"});
  // 0 means success here; the provider is then found under the name GetName returns.
  EXPECT_EQ(IFCMappedValueProviderRegister(), 0);
  auto* provider = Valuebroker::Find(L"IFCMappedValueProvider");
  ASSERT_NE(provider, nullptr);
  EXPECT_TRUE(provider->HasValue(L"Wall", nullptr, L"Pset_WallCommon/@FireRating"));
  hsa::Session::Get().Reset();
}

}  // namespace
