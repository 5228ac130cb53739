#include <gtest/gtest.h>

#include <string>

#include <hostdata/Identity.h>
#include <hsa/framework/ids.h>
#include <hsa/port/guid.h>
#include <hsa/port/text.h>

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

}  // namespace
