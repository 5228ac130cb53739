// GlobalIds: the compression, name-based ids, collisions, catalog GUIDs and the
// random source.
#include <dlfcn.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/model.h>
#include <hsa/datagroups/instance.h>
#include <hsa/port/text.h>
#include <ifc4/IfcDoor.h>
#include <ifc4/IfcOwnerHistory.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/testing/ExportFixture.h>
#include <zephrin/VnHelper.h>

namespace {

// While set, the system's random GUIDs fail (see CoCreateGuid below).
bool g_randomGuidsFail = false;

}  // namespace

// The program's own definition comes before the port's for every library of
// the process, so a test can make random GUIDs fail without any hook in the
// library; otherwise the port's answers.
HRESULT CoCreateGuid(GUID* guid) {
  if (g_randomGuidsFail) return E_FAIL;
  using Source = HRESULT (*)(GUID*);
  static const auto next = reinterpret_cast<Source>(dlsym(RTLD_NEXT, "_Z12CoCreateGuidP4GUID"));
  return next ? next(guid) : E_FAIL;
}

namespace {

GUID Guid(const wchar_t* text) {
  GUID guid{};
  EXPECT_EQ(UuidFromStringW(text, &guid), RPC_S_OK) << pw::ToUtf8(text);
  return guid;
}

std::string NameBased(const char* text) { return CGlobalIdGenerator::Compress(SkyrnUtil_GUIDfromName(text)); }

bool IsIfcText(const std::string& id) {
  static const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
  return id.size() == 22 && id.find_first_not_of(alphabet) == std::string::npos && id[0] <= '3';
}

TEST(GlobalIdCompress, KnownPairsInvertedByTheHelper) {
  struct Pair {
    const wchar_t* guid;
    const char* ifc;
  };
  const Pair pairs[] = {
      {L"00000000-0000-0000-0000-000000000000", "0000000000000000000000"},
      {L"ffffffff-ffff-ffff-ffff-ffffffffffff", "3$$$$$$$$$$$$$$$$$$$$$"},
      {L"3f2504e0-4f89-11d3-9a0c-0305e82c3301", "0$9GJWJuaHqveC0mNeB3C1"},
      {L"5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f10", "1T79f_ApHF3fnX2ej_FIyG"},
      {L"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", "0A6omzJbzWSOAJfBN6r_Zv"},
  };
  for (const Pair& p : pairs) {
    const GUID guid = Guid(p.guid);
    EXPECT_EQ(CGlobalIdGenerator::Compress(guid), p.ifc) << pw::ToUtf8(p.guid);
    char back[40] = {};
    ASSERT_TRUE(vnhelper_IFC2GUID(p.ifc, back)) << p.ifc;
    EXPECT_EQ(pw::FromUtf8(back), pw::GuidToString(guid, true).substr(1, 36)) << p.ifc;
  }
}

class GlobalIds : public vtest::ExportContextFixture {
 protected:
  ifc4::IfcWall* Wall(const char* description = nullptr) {
    auto* wall = ifc4::IfcWall::Create(Design());
    if (description) wall->Description(description);
    return wall;
  }
  void TearDown() override {
    g_randomGuidsFail = false;
    ExportContextFixture::TearDown();
  }
};

TEST_F(GlobalIds, NameBasedIdsRepeatInEveryExport) {
  std::string first[3];
  for (int exportRun = 0; exportRun < 2; ++exportRun) {
    CGlobalIdGenerator ids;
    auto* history = ifc4::IfcOwnerHistory::Create(Design());
    ids.SetOwnerHistory(history);
    ifc4::IfcWall* owner = Wall();
    ids.AssignFromName(owner, "Owner", nullptr);
    ifc4::IfcWall* part = Wall();
    ids.AssignFromName(part, "Part", owner);
    ifc4::IfcWall* unnamed = Wall();
    ids.AssignFromName(unnamed, nullptr, nullptr);
    EXPECT_EQ(owner->GlobalId(), NameBased("IfcWall.Owner."));
    EXPECT_EQ(part->GlobalId(), NameBased((std::string("IfcWall.Part.") + owner->GlobalId()).c_str()));
    EXPECT_EQ(unnamed->GlobalId(), NameBased("IfcWall.\xF5."));
    EXPECT_EQ(part->OwnerHistory(), history);
    const std::string now[3] = {owner->GlobalId(), part->GlobalId(), unnamed->GlobalId()};
    for (int i = 0; i < 3; ++i) {
      if (exportRun == 0)
        first[i] = now[i];
      else
        EXPECT_EQ(now[i], first[i]);
    }
  }
}

// The text hashed: an owner without a GlobalId counts as none; a text beyond 511 bytes is cut there
// (with the owner's 22 characters, at names of 481 bytes and more).
TEST_F(GlobalIds, NameTextsOfOwnersWithoutIdAndOfLongNames) {
  CGlobalIdGenerator ids;
  ifc4::IfcWall* part = Wall();
  ids.AssignFromName(part, "Part", Wall());
  EXPECT_EQ(part->GlobalId(), NameBased("IfcWall.Part."));
  for (size_t length : {480, 481, 482, 600}) {
    const std::string name(length, static_cast<char>('a' + length % 26));
    ifc4::IfcWall* wall = Wall();
    ids.AssignFromName(wall, name.c_str(), part);
    EXPECT_EQ(wall->GlobalId(), NameBased(("IfcWall." + name + "." + part->GlobalId()).substr(0, 511).c_str()))
        << length;
  }
}

TEST_F(GlobalIds, CollisionsTakeTheDescriptionWithTildes) {
  CGlobalIdGenerator ids;
  ifc4::IfcWall* walls[4] = {Wall("D"), Wall("D"), Wall("D"), Wall()};
  for (ifc4::IfcWall* wall : walls) ids.AssignFromName(wall, "Same", nullptr);
  EXPECT_EQ(walls[0]->GlobalId(), NameBased("IfcWall.Same."));
  EXPECT_EQ(walls[1]->GlobalId(), NameBased("IfcWall.D."));
  EXPECT_EQ(walls[2]->GlobalId(), NameBased("IfcWall.D~."));
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(walls[i]->Description(), "D");
  // Without a Description the second of a name gets a random GlobalId.
  std::set<std::string> seen;
  for (ifc4::IfcWall* wall : walls) {
    EXPECT_TRUE(IsIfcText(wall->GlobalId())) << wall->GlobalId();
    seen.insert(wall->GlobalId());
  }
  EXPECT_EQ(seen.size(), 4u);
  // The same name and Description once more continue where the tildes ended.
  ifc4::IfcWall* fifth = Wall("D");
  ids.AssignFromName(fifth, "D", nullptr);
  EXPECT_EQ(fifth->GlobalId(), NameBased("IfcWall.D~~."));
}

// Two thousand GUIDs, handed out across the growth of the set of issued ones: GUIDs that differ in one
// byte of either half, the nil and the all-ones GUID. The first of each keeps its GUID; the second is
// known as a collision.
TEST_F(GlobalIds, EveryGuidHandedOutIsKnownAgainAndNoOtherIs) {
  std::vector<GUID> guids = {GUID{}, Guid(L"ffffffff-ffff-ffff-ffff-ffffffffffff")};
  for (int i = 1; i <= 700; ++i) {
    GUID catalog = Guid(L"00000000-0000-4000-8000-000000000000");
    catalog.Data4[7] = static_cast<uint8_t>(i);
    catalog.Data4[6] = static_cast<uint8_t>(i >> 8);
    guids.push_back(catalog);
    GUID front{};
    front.Data1 = static_cast<uint32_t>(i) << 20;
    guids.push_back(front);
    guids.push_back(SkyrnUtil_GUIDfromName(std::to_string(i).c_str()));
  }
  CGlobalIdGenerator ids;
  std::vector<ifc4::IfcWall*> first;
  for (const GUID& guid : guids) {
    first.push_back(Wall());
    ids.Assign(first.back(), guid);
    ASSERT_EQ(first.back()->GlobalId(), CGlobalIdGenerator::Compress(guid)) << first.size();
  }
  for (size_t i = 0; i < guids.size(); ++i) {
    ifc4::IfcWall* again = Wall();
    ids.Assign(again, guids[i]);
    ASSERT_NE(std::string(again->GlobalId()), first[i]->GlobalId()) << i;
  }
}

TEST_F(GlobalIds, OverlongDescriptionStillGetsAUniqueId) {
  CGlobalIdGenerator ids;
  const std::string description(600, 'x');
  std::set<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    ifc4::IfcWall* wall = Wall(description.c_str());
    ids.AssignFromName(wall, description.c_str(), nullptr);
    EXPECT_TRUE(IsIfcText(wall->GlobalId()));
    seen.insert(wall->GlobalId());
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(GlobalIds, GuidTextsWithOrWithoutBraces) {
  std::string texts[3];
  const wchar_t* forms[3] = {L"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", L"3f2504e0-4f89-11d3-9a0c-0305e82c3301",
                             L"{3f2504e0-4f89-11d3-9a0c-0305e82c3301"};
  for (int i = 0; i < 3; ++i) {
    CGlobalIdGenerator ids;
    ifc4::IfcWall* wall = Wall();
    ids.AssignFromString(wall, forms[i]);
    texts[i] = wall->GlobalId();
  }
  EXPECT_EQ(texts[0], "0$9GJWJuaHqveC0mNeB3C1");
  EXPECT_EQ(texts[1], texts[0]);
  EXPECT_EQ(texts[2], texts[0]);
  // A malformed text gives a random GlobalId and no owner history.
  CGlobalIdGenerator ids;
  ids.SetOwnerHistory(ifc4::IfcOwnerHistory::Create(Design()));
  ifc4::IfcWall* wall = Wall();
  ids.AssignFromString(wall, L"{not a guid}");
  EXPECT_TRUE(IsIfcText(wall->GlobalId()));
  EXPECT_EQ(wall->OwnerHistory(), nullptr);
}

TEST_F(GlobalIds, CatalogInstanceGuidOrDescription) {
  CGlobalIdGenerator ids;
  Corvane::Building::Elements::BuildingEditElemHandle withGuid(101, hsaModelRef_getActive());
  ifc4::IfcWall* wall = Wall();
  ids.AssignForCatalogItem(wall, withGuid);
  EXPECT_EQ(wall->GlobalId(), CGlobalIdGenerator::Compress(Guid(L"5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f10")));
  Corvane::Building::Elements::BuildingEditElemHandle withoutGuid(102, hsaModelRef_getActive());
  ifc4::IfcWall* slab = Wall("Floor slab");
  ids.AssignForCatalogItem(slab, withoutGuid);
  EXPECT_EQ(slab->GlobalId(), NameBased("IfcWall.Floor slab."));
}

TEST_F(GlobalIds, FailingRandomSourceStillGivesUniqueIds) {
  GUID probe{};
  ASSERT_EQ(CoCreateGuid(&probe), S_OK);
  g_randomGuidsFail = true;
  std::set<std::string> seen;
  CGlobalIdGenerator ids;
  for (int i = 0; i < 50; ++i) {
    auto* door = ifc4::IfcDoor::Create(Design());
    ids.AssignNew(door);
    EXPECT_TRUE(IsIfcText(door->GlobalId())) << door->GlobalId();
    seen.insert(door->GlobalId());
  }
  EXPECT_EQ(seen.size(), 50u);
  // Counted name-based GUIDs of this export took their place.
  EXPECT_EQ(seen.count(NameBased("AssignNew.IfcDoor.1")), 1u);
  // Collisions resolved by a random GlobalId take the same way.
  ifc4::IfcWall* a = Wall();
  ifc4::IfcWall* b = Wall();
  ids.AssignFromName(a, "x", nullptr);
  ids.AssignFromName(b, "x", nullptr);
  EXPECT_TRUE(IsIfcText(b->GlobalId()));
  EXPECT_NE(std::string(a->GlobalId()), b->GlobalId());
}

}  // namespace
