// Owner history and file header from the header-information list model.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>
#include <ifc4/IfcActorRole.h>
#include <ifc4/IfcApplication.h>
#include <ifc4/IfcOrganization.h>
#include <ifc4/IfcOwnerHistory.h>
#include <ifc4/IfcPerson.h>
#include <ifc4/IfcPersonAndOrganization.h>
#include <ifc4/IfcPostalAddress.h>
#include <ifc4/IfcTelecomAddress.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/export/OwnerHistory.h>
#include <velmora/testing/ExportFixture.h>
#include <stepkit/instances.h>
#include "ifccheck_gtest.h"

namespace {

using Fields = std::vector<std::pair<std::wstring, std::wstring>>;

// Collects each string of a list in order. A null list gives an empty vector, and a null entry
// gives an empty string, so an unset address list compares equal to no texts at all.
std::vector<std::string> Texts(RoseAggregate* list) {
  std::vector<std::string> texts;
  for (size_t i = 0; list && i < list->Size(); ++i) texts.push_back(list->GetString(i) ? list->GetString(i) : "");
  return texts;
}

// The postal address a case expects. The lines are its address lines, in the order the header rows
// gave them.
struct Postal {
  std::string country, town, region, postalCode;
  std::vector<std::string> lines;
};

// One header list and what the owner history and the file header should hold after an export
// begins with it. Every case shares the fixed application details checked further down.
struct HeaderCase {
  const char* what;
  Fields fields;
  std::string author;
  std::optional<int> role;  // IfcRoleEnum position; nullopt: no IfcActorRole
  std::string email, phone, organization;
  std::optional<Postal> postal;
  std::vector<std::string> descriptionsAfterView;  // after the filter file's two texts
  std::string system;
};

class OwnerHistoryTest : public vtest::DesignFixture {};

// For each case this builds the header list, begins an export and reads the design it started.
// Nothing is finished or written here, so only the in-memory header and owner history are checked.
TEST_F(OwnerHistoryTest, FromTheHeaderList) {
  const HeaderCase cases[] = {
      {"empty list", {}, " ", 0, "", "", "", std::nullopt, {"Comment [System: ]"}, ""},
      {"a role by its number",
       {{L"Role", L"4"}, {L"FirstName", L"Ada"}},
       "Ada ",
       4,
       "",
       "",
       "",
       std::nullopt,
       {"Comment [System: ]"},
       ""},
      {"a number naming no role",
       {{L"Role", L"99"}},
       " ",
       std::nullopt,
       "",
       "",
       "",
       std::nullopt,
       {"Comment [System: ]"},
       ""},
      {"the unset role", {{L"Role", L"-1"}}, " ", std::nullopt, "", "", "", std::nullopt, {"Comment [System: ]"}, ""},
      {"only the city",
       {{L"City", L"Gent"}},
       " ",
       0,
       "",
       "",
       "",
       Postal{"", "Gent", "", "", {""}},
       {"Comment [System: ]"},
       ""},
      {"names in any case, first row wins",
       {{L"e-mail", L"ada@example.org"},
        {L"E-MAIL", L"other@example.org"},
        {L"lastname", L"Lovelace"},
        {L"PHONE", L"+44 20"}},
       " Lovelace",
       0,
       "ada@example.org",
       "+44 20",
       "",
       std::nullopt,
       {"Comment [System: ]"},
       ""},
      {"every field",
       {{L"FirstName", L"Ada"},
        {L"LastName", L"Lovelace"},
        {L"Role", L"0"},
        {L"Organization", L"Analytical Engines \u00e9"},
        {L"Country", L"UK"},
        {L"City", L"London"},
        {L"State", L"Greater London"},
        {L"AddressLine1", L"12 St James's Square"},
        {L"AddressLine2", L"Floor 2"},
        {L"PostalCode", L"SW1Y 4LB"},
        {L"Comment", L"first try"},
        {L"System", L"Tallbrook 10"},
        {L"Authorization", L"Signed"}},
       "Ada Lovelace",
       0,
       "",
       "",
       "Analytical Engines \xC3\xA9",
       Postal{"UK", "London", "Greater London", "SW1Y 4LB", {"12 St James's Square", "Floor 2"}},
       {"Comment [first try]", "Comment [System: Tallbrook 10]"},
       "Tallbrook 10"},
  };
  // With a fixed clock, the history's creation date can be compared exactly in every case.
  hsa::Session::Get().SetClock(1700000000);
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    vtest::HeaderList header;
    // Rows are added in the case's order. The mixed-case case depends on this, since its first
    // e-mail row must be the one found.
    for (const auto& [field, value] : c.fields) header.Add(field, value);
    // A new context for each case means each design should hold exactly one owner history, as
    // asserted below.
    CExportContext context(nullptr);
    context.BeginExport(ScratchPathW("history.ifc").c_str(), header.Get());
    RoseDesign* design = context.Design();
    ASSERT_NE(design, nullptr);

    const auto histories = RoseInstancesOf<ifc4::IfcOwnerHistory>(design);
    ASSERT_EQ(histories.size(), 1u);
    ifc4::IfcOwnerHistory* history = histories[0];
    // The history in the design must be the same instance that the global-id generator hands out.
    EXPECT_EQ(context.GlobalIds()->OwnerHistory(), history);
    EXPECT_EQ(history->CreationDate(), 1700000000);
    auto* application = history->OwningApplication();
    ASSERT_NE(application, nullptr);
    EXPECT_STREQ(application->ApplicationFullName(), "Tallbrook Designer");
    EXPECT_STREQ(application->ApplicationIdentifier(), "KEM");
    EXPECT_STREQ(application->Version(), "10.12.00.45");
    EXPECT_STREQ(application->ApplicationDeveloper()->Name(), "Corvane Systems Inc.");

    ifc4::IfcPerson* person = history->OwningUser()->ThePerson();
    const auto roles = RoseInstancesOf<ifc4::IfcActorRole>(design);
    // In the expectations, an empty list still gives a role at position 0. A number naming no role
    // (99) or -1 gives no IfcActorRole at all, and leaves the person's roles unset.
    if (c.role) {
      ASSERT_EQ(roles.size(), 1u);
      EXPECT_EQ(roles[0]->Role(), static_cast<ifc4::IfcRoleEnum>(*c.role));
      EXPECT_TRUE(person->Roles().contains(roles[0]));
    } else {
      EXPECT_TRUE(roles.empty());
      EXPECT_FALSE(person->isset_Roles());
    }
    // Every case expects exactly one telecom address, holding one e-mail and one phone text. These
    // are empty strings when the rows are missing.
    const auto telecoms = RoseInstancesOf<ifc4::IfcTelecomAddress>(design);
    ASSERT_EQ(telecoms.size(), 1u);
    EXPECT_EQ(Texts(telecoms[0]->ElectronicMailAddresses().get()), std::vector<std::string>{c.email});
    EXPECT_EQ(Texts(telecoms[0]->TelephoneNumbers().get()), std::vector<std::string>{c.phone});

    ifc4::IfcOrganization* organization = history->OwningUser()->TheOrganization();
    EXPECT_EQ(organization->Name(), c.organization);
    const auto postals = RoseInstancesOf<ifc4::IfcPostalAddress>(design);
    // A postal address is expected only when an address row is given. With just a city, its
    // address lines hold one empty line.
    if (c.postal) {
      ASSERT_EQ(postals.size(), 1u);
      EXPECT_EQ(postals[0]->Country(), c.postal->country);
      EXPECT_EQ(postals[0]->Town(), c.postal->town);
      EXPECT_EQ(postals[0]->Region(), c.postal->region);
      EXPECT_EQ(postals[0]->PostalCode(), c.postal->postalCode);
      EXPECT_EQ(Texts(postals[0]->AddressLines().get()), c.postal->lines);
      EXPECT_TRUE(organization->Addresses().contains(postals[0]));
    } else {
      EXPECT_TRUE(postals.empty());
    }

    // The description always begins with the view definition and the option texts. The comment and
    // system lines follow, so the empty list ends with "Comment [System: ]".
    std::vector<std::string> descriptions = {"ViewDefinition [DesignTransferView_V1.0]",
                                             "Option [B-spline geometry: on]"};
    descriptions.insert(descriptions.end(), c.descriptionsAfterView.begin(), c.descriptionsAfterView.end());
    EXPECT_EQ(Texts(design->HeaderDescription()->GetAggregate("description")), descriptions);
    RoseObject* fileName = design->HeaderName();
    // The author is the first and last names joined by a space. It is " " with neither name and
    // "Ada " with only the first.
    EXPECT_EQ(Texts(fileName->GetAggregate("author")), std::vector<std::string>{c.author});
    EXPECT_EQ(Texts(fileName->GetAggregate("organization")), std::vector<std::string>{c.organization});
    EXPECT_STREQ(fileName->GetString("originating_system"), c.system.c_str());
  }
}

// This begins and finishes a real export, including a role number naming no role, and then checks
// the written file as IFC4.
TEST_F(OwnerHistoryTest, WrittenHeaderAndHistoryAreValid) {
  vtest::HeaderList header{{L"FirstName", L"Ada"}, {L"Organization", L"Engines"}, {L"City", L"London"},
                           {L"Role", L"99"},       {L"System", L"Tallbrook"},     {L"Authorization", L"none"}};
  const std::string path = ScratchPath("history.ifc");
  {
    CExportContext context(nullptr);
    context.BeginExport(pw::FromUtf8(path).c_str(), header.Get());
    ASSERT_TRUE(context.FinishExport());
  }
  hsa::testing::ExpectValidIfcFile(path, "IFC4");
}

// Going by the calls, an empty value reads back as empty, and an empty name finds the row whose
// name is empty. A null list or an absent name also yields an empty string.
TEST(OwnerHistoryValue, RowsWithoutTextNeverMatch) {
  vtest::HeaderList header{{L"", L"x"}, {L"City", L""}};
  EXPECT_EQ(OwnerHistory_GetUserValue(header.Get(), L"City"), L"");
  EXPECT_EQ(OwnerHistory_GetUserValue(header.Get(), L""), L"x");
  EXPECT_EQ(OwnerHistory_GetUserValue(nullptr, L"City"), L"");
  EXPECT_EQ(OwnerHistory_GetUserValue(header.Get(), L"Town"), L"");
}

}  // namespace
