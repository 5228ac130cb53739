/*
 * Exercises the framework's C-style API end to end with GoogleTest, from identifier lists and
 * string lists through recipes, features, frames and spaces to the spatial structure. The
 * Framework fixture resets the process-wide session before and after each test and gives each test
 * its own temporary directory, so designs loaded by one test never reach the next. A typical test
 * loads the house fixture or an inline design text, reads elements by id through Read, calls the
 * API, and often saves and reloads to show a change reaches the file. Handed-out objects go back
 * through their matching free call or an Owned wrapper. Several tests compare saved JSON text to
 * show that only the intended members changed.
 */
#include <gtest/gtest.h>
#include <hsa/core/level.h>
#include <hsa/core/list.h>
#include <hsa/core/model.h>
#include <hsa/design/design.h>
#include <hsa/framework/bodycache.h>
#include <hsa/framework/curtainwall.h>
#include <hsa/framework/forms.h>
#include <hsa/framework/frames.h>
#include <hsa/framework/handles.h>
#include <hsa/framework/ids.h>
#include <hsa/framework/labels.h>
#include <hsa/framework/props.h>
#include <hsa/framework/spatial.h>
#include <hsa/geom/brep.h>
#include <hsa/geom/features.h>
#include <hsa/platform.h>
#include <hsa/testhost.h>
#include <hsa/testing/owned.h>

#include <hsa/core/internal/elements.h>
#include <hsa/framework/internal/objects.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
using hsa::testing::Owned;
using json = nlohmann::ordered_json;

// Reads a whole file in binary mode, so saved text compares byte for byte, UTF-8 sequences
// included. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Path of the house fixture in the source tree, built from HSA_SOURCE_DIR. Most tests load it and
// refer to its elements by id, such as the walls 1101 and 1102 or the stair 1601.
const std::string kHouse = std::string(HSA_SOURCE_DIR) + "/host/framework/tests/data/house.plx";

// Fixture for tests that use the session. Each test starts and ends with a reset session and gets
// its own temporary directory, which is removed afterwards together with everything written into
// it.
class Framework : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX of the template in place and creates the directory, so the
  // string's buffer must be writable. The unique name keeps concurrent test processes apart.
  void SetUp() override {
    hsa::Session::Get().Reset();
    std::string tmpl = (std::filesystem::temp_directory_path() / "hsafw-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  // The session is reset before the directory is removed. The error_code overload keeps a failed
  // removal from throwing during teardown.
  void TearDown() override {
    hsa::Session::Get().Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Loads the fixture from its text and associates it with house.plx in the test directory.
  void LoadHouse() {
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(ReadAll(kHouse), File("house.plx"), &error)) << error;
  }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }

  // The stored element with this id in the active model (read as a copy the test frees).
  KCElementDescr* Read(uint64_t id) {
    PlxModelRef* m = hsaModelRef_getActive();
    // Positions run from 1 to one before the end of file; position 0 is never read. A position
    // that fails to read is skipped, and each descriptor that is not the one sought is freed
    // before the next read. The scan is linear, so every call reads the elements in front of the
    // match again.
    for (uint32_t pos = 1; pos < hsaModelRef_getEof(m); ++pos) {
      KCElementDescr* d = nullptr;
      if (hsaElmdscr_read(&d, pos, m) != HSA_SUCCESS) continue;
      if (d->el.id == id) return d;
      hsaElmdscr_freeAll(&d);
    }
    return nullptr;
  }

  std::string dir_;
};

// Text form of an id list, or <error> so that a failed conversion shows in the assertion message.
// The buffer getString allocates goes back through hsaVNIdClass_freeMem; the list stays with the
// caller.
std::wstring IdText(const vnidlist* l) {
  wchar_t* t = nullptr;
  if (hsaVNIdList_getString(l, &t) != HSA_SUCCESS) return L"<error>";
  std::wstring s = t;
  hsaVNIdClass_freeMem(t);
  return s;
}

// Joins a string list with sep and then frees the list. It must therefore get a list the caller
// owns and needs no more, such as a fresh name list from the spatial accessors. The joined buffer
// goes back through hsaVNWStringClass_freeMem.
std::wstring Joined(vnwstringlist* l, const wchar_t* sep = L".") {
  wchar_t* t = nullptr;
  if (hsaVNWStringList_getWideCharString(l, sep, &t) != HSA_SUCCESS) return L"<error>";
  std::wstring s = t;
  hsaVNWStringClass_freeMem(t);
  hsaVNWStringList_free(&l);
  return s;
}

// ---- Identities -------------------------------------------------------------------------------

TEST(IdLists, TextFormRoundTrips) {
  // Each text is parsed, printed back unchanged, and appended unchanged after earlier text. The
  // cases cover a single value, a two-step path, 0, the largest 64-bit value, a GUID in the middle
  // of a path, and a GUID on the last step.
  const std::vector<std::wstring> texts = {L"1101",
                                           L"7-1101",
                                           L"0",
                                           L"18446744073709551615",
                                           L"5{0B6A2F10-6A4E-4C59-9D1A-3F0F2C1B7A01}-12",
                                           L"3-4{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"};
  for (const auto& text : texts) {
    vnidlist* l = nullptr;
    ASSERT_EQ(hsaVNIdList_constructFromString(&l, text.c_str()), HSA_SUCCESS) << std::string(text.begin(), text.end());
    EXPECT_EQ(IdText(l), text);
    std::wstring appended = L"pre:";  // the same text after what the caller has
    ASSERT_EQ(hsaVNIdList_appendString(l, appended), HSA_SUCCESS);
    EXPECT_EQ(appended, L"pre:" + text);
    // free takes the address and sets the caller's pointer to null, which the next check relies
    // on.
    hsaVNIdList_free(&l);
    EXPECT_EQ(l, nullptr);
  }
  std::wstring untouched = L"pre:";
  // A null list refuses to append and leaves the caller's text exactly as it was.
  EXPECT_EQ(hsaVNIdList_appendString(nullptr, untouched), HSA_ERROR);
  EXPECT_EQ(untouched, L"pre:");
}

TEST(IdLists, MalformedTextIsRefused) {
  // The refused texts are empty text, stray or doubled dashes, a space, letters, empty, short or
  // non-hex braces, a value one past the largest 64-bit number, a stray closing brace, a leading
  // plus, and trailing letters.
  const std::vector<std::wstring> bad = {
      L"",   L"-",  L"1-",  L"-1", L"1--2", L"1 2", L"x", L"1{}", L"1{0b6a}", L"1{zz}-2", L"18446744073709551616",
      L"1}", L"+1", L"1-2x"};
  for (const auto& text : bad) {
    // A sentinel that is never dereferenced shows whether a failed parse wrote to the out
    // parameter.
    vnidlist* l = reinterpret_cast<vnidlist*>(0x1);
    EXPECT_EQ(hsaVNIdList_constructFromString(&l, text.c_str()), HSA_ERROR) << std::string(text.begin(), text.end());
    EXPECT_EQ(l, reinterpret_cast<vnidlist*>(0x1));  // untouched on failure
  }
  vnidlist* l = nullptr;
  // A null text and a null out parameter are refused as well.
  EXPECT_EQ(hsaVNIdList_constructFromString(&l, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNIdList_constructFromString(nullptr, L"1"), HSA_ERROR);
}

// A globally unique id carries a GUID and no value association. Its GUID text is 22 characters and
// needs a buffer of 23 for the terminator, so a buffer of 22 is refused. Parsing that text back
// gives a list that compares equal.
TEST(IdLists, GuidsInTheIfcFormRoundTrip) {
  vnidlist* unique = nullptr;
  ASSERT_EQ(hsaVNIdList_constructGloballyUnique(&unique), HSA_SUCCESS);
  vnid* id = hsaVNIdList_getId(unique, 0);
  ASSERT_TRUE(hsaVNId_hasGuid(id));
  uint64_t value = 1;
  EXPECT_EQ(hsaVNId_getValueAssoc(id, &value), HSA_ERROR);  // a virtual id
  wchar_t text[23];
  ASSERT_EQ(hsaVNId_getGuidString(id, text, 23), HSA_SUCCESS);
  EXPECT_EQ(std::wcslen(text), 22u);
  wchar_t small[22];
  EXPECT_EQ(hsaVNId_getGuidString(id, small, 22), HSA_ERROR);

  vnidlist* back = nullptr;
  ASSERT_EQ(hsaVNIdList_constructFromGuidString(&back, text), HSA_SUCCESS);
  EXPECT_EQ(hsaVNIdList_compare(unique, back), 0);

  // Wrong lengths (0, 23 and 21), 22 characters that still do not parse, and text with a space all
  // fail. The text's length goes into the failure message to tell the cases apart.
  for (const wchar_t* bad : {L"", L"0123456789012345678901x", L"012345678901234567890", L"4zzzzzzzzzzzzzzzzzzzzz",
                             L"0123456789012345678 01"}) {
    vnidlist* l = nullptr;
    EXPECT_EQ(hsaVNIdList_constructFromGuidString(&l, bad), HSA_ERROR) << std::wstring(bad).size();
  }
  // A plain id has no GUID text.
  vnidlist* plain = nullptr;
  // A plain id answers its value and has no GUID; id index 1 of a one-id list answers null.
  ASSERT_EQ(hsaVNIdList_construct(&plain, 42), HSA_SUCCESS);
  EXPECT_FALSE(hsaVNId_hasGuid(hsaVNIdList_getId(plain, 0)));
  EXPECT_EQ(hsaVNId_getGuidString(hsaVNIdList_getId(plain, 0), text, 23), HSA_ERROR);
  ASSERT_EQ(hsaVNId_getValueAssoc(hsaVNIdList_getId(plain, 0), &value), HSA_SUCCESS);
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(hsaVNIdList_getId(plain, 1), nullptr);
  // Setting a GUID from its text, braces optional.
  GUID g{};
  // The narrow and the wide setter both accept lower-case GUID text, with or without braces; a
  // truncated GUID is refused.
  EXPECT_EQ(hsaVNCharArray_setVNGUID(&g, "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"), HSA_SUCCESS);
  EXPECT_EQ(hsaVNWString_setVNGUID(&g, L"3f2504e0-4f89-11d3-9a0c-0305e82c3301"), HSA_SUCCESS);
  EXPECT_EQ(hsaVNWString_setVNGUID(&g, L"3f2504e0-4f89-11d3-9a0c"), HSA_ERROR);
  ASSERT_EQ(hsaVNId_setGuid(hsaVNIdList_getId(plain, 0), &g), HSA_SUCCESS);
  // Once set on the id, the GUID prints after the value, in upper case.
  EXPECT_EQ(IdText(plain), L"42{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
  // Each list is freed through a copy of its pointer, so the null written back lands only in the
  // loop variable.
  for (vnidlist* l : {unique, back, plain}) hsaVNIdList_free(&l);
}

// A table indexes by the low bits of the hash: lists that differ in a few bits anywhere (a tool
// numbering its GlobalIds at the end or the start, plain numbers) must spread over them as random
// ones do (4096 into 4096 slots fill about 2590).
TEST(IdLists, HashesOfNumberedIdsSpreadOverTheLowBits) {
  // Sixty-four characters, used six bits at a time; the array also holds the terminator.
  static const wchar_t kAlphabet[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
  struct Case {
    const char* name;
    std::function<StatusInt(vnidlist**, int)> make;
  };
  const Case cases[] = {
      {"GlobalIds numbered at the end",
       [](vnidlist** l, int n) {
         std::wstring text(22, L'0');
         // n below 4096 has 12 bits, so only positions 21 and 20 vary, and the other four
         // characters written stay '0'. For n = 65, '1' goes to 21 and '1' to 20.
         for (int i = 21; i > 15; --i, n >>= 6) text[static_cast<size_t>(i)] = kAlphabet[n & 63];
         return hsaVNIdList_constructFromGuidString(l, text.c_str());
       }},
      {"GlobalIds numbered at the start",
       [](vnidlist** l, int n) {
         std::wstring text(22, L'0');
         // Here positions 1 and 2 vary with n, and position 3 stays '0'.
         for (int i = 1; i < 4; ++i, n >>= 6) text[static_cast<size_t>(i)] = kAlphabet[n & 63];
         return hsaVNIdList_constructFromGuidString(l, text.c_str());
       }},
      {"plain numbers", [](vnidlist** l, int n) { return hsaVNIdList_construct(l, static_cast<uint64_t>(n) << 20); }},
  };
  for (const Case& c : cases) {
    std::set<uint64_t> slots;
    for (int n = 0; n < 4096; ++n) {
      vnidlist* l = nullptr;
      ASSERT_EQ(c.make(&l, n), HSA_SUCCESS) << c.name;
      // Masking with 4095 keeps the low 12 bits, the slot a table of 4096 entries would use.
      slots.insert(hsaVNIdList_hash(l) & 4095);
      hsaVNIdList_free(&l);
    }
    EXPECT_GT(slots.size(), 2400u) << c.name;
  }
}

// order is the sign compare must give, and assoc the sign of compareAssoc, which leaves GUIDs out.
// Values decide first, step by step, even ahead of length, so 2 sorts after 1-9. A path that is a
// prefix of another sorts first, so 1-2 comes before 1-2-0.
TEST(IdLists, OrdersCompareValuesThenGuidsThenLength) {
  struct Case {
    const wchar_t *a, *b;
    int order, assoc;
  };
  const Case cases[] = {
      {L"1-2", L"1-2", 0, 0},
      {L"1-2", L"1-3", -1, -1},
      {L"2", L"1-9", 1, 1},
      {L"1-2", L"1-2-0", -1, -1},
      {L"5", L"5{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", -1, 0},  // GUID counts only for the total order
      {L"5{3F2504E0-4F89-11D3-9A0C-0305E82C3302}", L"5{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", 1, 0},
      // GUIDs order as their text reads: each field by value, the last eight bytes unsigned and in turn.
      {L"5{00000002-0000-0000-0000-000000000000}", L"5{00000100-0000-0000-0000-000000000000}", -1, 0},
      {L"5{00000000-0001-FFFF-0000-000000000000}", L"5{00000000-0002-0000-0000-000000000000}", -1, 0},
      {L"5{00000000-0000-0002-0000-000000000000}", L"5{00000000-0000-0100-0000-000000000000}", -1, 0},
      {L"5{00000000-0000-0000-0100-000000000000}", L"5{00000000-0000-0000-0000-000000000002}", 1, 0},
      {L"5{00000000-0000-0000-8000-000000000000}", L"5{00000000-0000-0000-7F00-000000000000}", 1, 0},
      {L"5{FFFFFFFF-0000-0000-0000-000000000000}", L"5{00000001-0000-0000-0000-000000000000}", 1, 0},
  };
  for (const auto& c : cases) {
    vnidlist *a = nullptr, *b = nullptr;
    ASSERT_EQ(hsaVNIdList_constructFromString(&a, c.a), HSA_SUCCESS);
    ASSERT_EQ(hsaVNIdList_constructFromString(&b, c.b), HSA_SUCCESS);
    // compare may return any magnitude, so only its sign is checked, and swapping the arguments
    // must flip it.
    const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    EXPECT_EQ(sign(hsaVNIdList_compare(a, b)), c.order) << std::wstring(c.a).size();
    EXPECT_EQ(sign(hsaVNIdList_compare(b, a)), -c.order);
    EXPECT_EQ(sign(hsaVNIdList_compareAssoc(a, b)), c.assoc);
    hsaVNIdList_free(&a);
    hsaVNIdList_free(&b);
  }
}

TEST(IdLists, OrderNamedIdsByName) {
  // A named id (value 0) against a plain 0 and against other names; null builds the plain 0.
  struct Case {
    const wchar_t *a, *b;
    int order;
  };
  // A named id sorts after the plain 0. Names compare as text, with a prefix first, so ab comes
  // after a. Unlike a GUID, a name counts for compareAssoc as well.
  const Case cases[] = {{L"a", nullptr, 1}, {L"a", L"b", -1}, {L"ab", L"a", 1}, {L"a", L"a", 0}};
  for (const auto& c : cases) {
    vnidlist *a = nullptr, *b = nullptr;
    ASSERT_EQ(hsaVNIdList_constructFromName(&a, c.a), HSA_SUCCESS);
    // A null c.b builds a plain id of value 0 rather than a name.
    ASSERT_EQ(c.b ? hsaVNIdList_constructFromName(&b, c.b) : hsaVNIdList_construct(&b, 0), HSA_SUCCESS);
    const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    EXPECT_EQ(sign(hsaVNIdList_compare(a, b)), c.order) << std::wstring(c.a);
    EXPECT_EQ(sign(hsaVNIdList_compare(b, a)), -c.order) << std::wstring(c.a);
    EXPECT_EQ(sign(hsaVNIdList_compareAssoc(a, b)), c.order) << std::wstring(c.a);
    hsaVNIdList_free(&a);
    hsaVNIdList_free(&b);
  }
}

// Appending a list to itself doubles it once, 7-1101 becoming 7-1101-7-1101, rather than looping.
// The duplicate is deep: reversing c leaves a as it was.
TEST(IdLists, AppendReverseDuplicate) {
  vnidlist *a = nullptr, *b = nullptr, *c = nullptr;
  hsaVNIdList_construct(&a, 7);
  hsaVNIdList_construct(&b, 1101);
  ASSERT_EQ(hsaVNIdList_append(a, b), HSA_SUCCESS);
  ASSERT_EQ(hsaVNIdList_append(a, a), HSA_SUCCESS);  // with itself
  EXPECT_EQ(IdText(a), L"7-1101-7-1101");
  ASSERT_EQ(hsaVNIdList_duplicate(&c, a), HSA_SUCCESS);
  ASSERT_EQ(hsaVNIdList_reverse(c), HSA_SUCCESS);
  EXPECT_EQ(IdText(c), L"1101-7-1101-7");
  EXPECT_EQ(IdText(a), L"7-1101-7-1101");
  // A null list counts as 0.
  EXPECT_EQ(hsaVNEntityList_getCount(c), 4);
  EXPECT_EQ(hsaVNEntityList_getCount(nullptr), 0);
  for (vnidlist* l : {a, b, c}) hsaVNIdList_free(&l);
}

// Element 1101 stores ids with a GUID, so its list shows that GUID; 1102 stores none, so its
// element id stands in.
TEST_F(Framework, ElementIdsAndWriteBack) {
  LoadHouse();
  KCElementDescr* wall = Read(1101);
  ASSERT_NE(wall, nullptr);
  vnidlist* ids = nullptr;
  ASSERT_EQ(hsaVNIdList_constructFromElmdscr(&ids, wall), HSA_SUCCESS);
  EXPECT_EQ(IdText(ids), L"1101{0B6A2F10-6A4E-4C59-9D1A-3F0F2C1B7A01}");
  // Without `ids` the element's id answers.
  KCElementDescr* other = Read(1102);
  vnidlist* plain = nullptr;
  ASSERT_EQ(hsaVNIdList_constructFromElmdscr(&plain, other), HSA_SUCCESS);
  EXPECT_EQ(IdText(plain), L"1102");
  // Appended without the list: the same text, after what the caller has; none for no ids.
  for (const auto& [element, list] : {std::pair{wall, ids}, std::pair{other, plain}}) {
    // appendElmdscrString gives the same text the built list prints, without making a list.
    std::wstring text = L"pre:";
    ASSERT_EQ(hsaVNIdList_appendElmdscrString(element, text), HSA_SUCCESS);
    EXPECT_EQ(text, L"pre:" + IdText(list));
  }
  // A default-constructed descriptor has no record and id 0. Both it and null are refused, and the
  // text is kept.
  KCElementDescr bare;  // no record, element id 0
  std::wstring untouched = L"pre:";
  EXPECT_EQ(hsaVNIdList_appendElmdscrString(&bare, untouched), HSA_ERROR);
  EXPECT_EQ(hsaVNIdList_appendElmdscrString(nullptr, untouched), HSA_ERROR);
  EXPECT_EQ(untouched, L"pre:");
  // The path resolves back to the element.
  KCElementDescr* found = nullptr;
  // The path of 1102 leads back to that element. 424242 names no element, and 99-1102 asks for an
  // attachment the design does not have.
  ASSERT_EQ(hsaVNElmdscr_constructFromIdList(&found, plain, nullptr), HSA_SUCCESS);
  EXPECT_EQ(found->el.id, 1102u);
  hsaElmdscr_freeAll(&found);
  vnidlist* missing = nullptr;
  hsaVNIdList_constructFromString(&missing, L"424242");
  EXPECT_EQ(hsaVNElmdscr_constructFromIdList(&found, missing, nullptr), HSA_ERROR);
  hsaVNIdList_free(&missing);
  hsaVNIdList_constructFromString(&missing, L"99-1102");  // no attachment 99
  EXPECT_EQ(hsaVNElmdscr_constructFromIdList(&found, missing, nullptr), HSA_ERROR);

  // Identifier write-back reaches the file when the session saves.
  vnidlist* fresh = nullptr;
  // setOnDescr changes only the descriptor. rewriteByModelRef puts it into the model, and the save
  // writes the file. Reloading and comparing the reread list with fresh shows the GUID survived
  // the round trip.
  ASSERT_EQ(hsaVNIdList_construct(&fresh, 1102), HSA_SUCCESS);
  GUID guid{};
  ASSERT_EQ(hsaVNWString_setVNGUID(&guid, L"{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"), HSA_SUCCESS);
  ASSERT_EQ(hsaVNId_setGuid(hsaVNIdList_getId(fresh, 0), &guid), HSA_SUCCESS);
  ASSERT_EQ(hsaVNId_setOnDescr(fresh, other), HSA_SUCCESS);
  ASSERT_EQ(hsaElmdscr_rewriteByModelRef(other, nullptr, hsaModelRef_getActive(), other->filePos), HSA_SUCCESS);
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(File("saved.plx"), &error)) << error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(File("saved.plx"), &error)) << error;
  KCElementDescr* again = Read(1102);
  vnidlist* reread = nullptr;
  ASSERT_EQ(hsaVNIdList_constructFromElmdscr(&reread, again), HSA_SUCCESS);
  EXPECT_EQ(hsaVNIdList_compare(reread, fresh), 0);
  // missing holds the second parse; the first was freed before the pointer was reused.
  for (vnidlist* l : {ids, plain, missing, fresh, reread}) hsaVNIdList_free(&l);
  for (KCElementDescr* d : {wall, other, again}) hsaElmdscr_freeAll(&d);
}

// Identifiers stored on an element and its descriptor in one call leave the model and the
// descriptor as a fresh read given them, rewritten, and the descriptor given them leave them:
// for a descriptor as read, one whose data someone else also holds, and one with its own changes.
TEST_F(Framework, IdentifiersStoredInOneCallAreWhatStoringThemStepByStepGives) {
  // Three elements with different starting members: 801 has a level, 802 already has ids, and 803
  // has a colour.
  const std::string design =
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "elements": [
        {"id": 801, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]], "level": 1},
        {"id": 802, "type": 3, "vertices": [[0, 0, 0], [0, 1000, 0]], "ids": [{"value": 9}]},
        {"id": 803, "type": 3, "vertices": [[0, 0, 0], [0, 0, 1000]], "colour": 3}]}]})";
  // AsRead: only d holds the element's data. AlsoByAnother: a second read is kept open next to d.
  // ChangedSinceRead: d carries ids set after it was read.
  enum class Held { AsRead, AlsoByAnother, ChangedSinceRead };
  const struct {
    uint64_t id;
    Held held;
  } cases[] = {{801, Held::AsRead},
               {802, Held::AsRead},
               {803, Held::AsRead},
               {801, Held::AlsoByAnother},
               {803, Held::ChangedSinceRead}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(static_cast<int>(c.held)));
    std::string saved[2];
    std::wstring descriptor[2];
    // Each case runs twice from a fresh load of the same text: pass 0 takes the steps one by one,
    // and pass 1 makes the single call. Saving each pass and comparing the files shows the single
    // call writes what the steps write.
    for (int oneCall = 0; oneCall < 2; ++oneCall) {
      std::string error;
      ASSERT_TRUE(hsa::Session::Get().LoadDesignText(design, File("ids.plx"), &error)) << error;
      KCElementDescr* d = Read(c.id);
      KCElementDescr* another = c.held == Held::AlsoByAnother ? Read(c.id) : nullptr;
      vnidlist* changed = nullptr;
      // The ChangedSinceRead descriptor gets id 77 before the real store, so the store must
      // replace that change rather than keep it.
      if (c.held == Held::ChangedSinceRead) {
        ASSERT_EQ(hsaVNIdList_construct(&changed, 77), HSA_SUCCESS);
        ASSERT_EQ(hsaVNId_setOnDescr(changed, d), HSA_SUCCESS);
      }
      vnidlist* l = nullptr;
      ASSERT_EQ(hsaVNIdList_construct(&l, c.id + 1), HSA_SUCCESS);
      PlxModelRef* model = hsaModelRef_getActive();
      if (oneCall) {
        ASSERT_EQ(hsaVNId_storeOnElement(l, d, model, d->filePos), HSA_SUCCESS);
      } else {
        // Step by step: read a fresh copy, put the ids on it, rewrite the element with d given as
        // the descriptor being replaced, free the copy, and then put the ids on d itself.
        KCElementDescr* stored = nullptr;
        ASSERT_EQ(hsaElmdscr_read(&stored, d->filePos, model), HSA_SUCCESS);
        ASSERT_EQ(hsaVNId_setOnDescr(l, stored), HSA_SUCCESS);
        ASSERT_EQ(hsaElmdscr_rewriteByModelRef(stored, d, model, d->filePos), HSA_SUCCESS);
        hsaElmdscr_freeAll(&stored);
        ASSERT_EQ(hsaVNId_setOnDescr(l, d), HSA_SUCCESS);
      }
      // The other holder read the element before the store and must still show what it read.
      if (another) {
        vnidlist* untouched = nullptr;
        ASSERT_EQ(hsaVNIdList_constructFromElmdscr(&untouched, another), HSA_SUCCESS);
        EXPECT_NE(hsaVNIdList_compare(untouched, l), 0) << "another holder keeps what it read";
        hsaVNIdList_free(&untouched);
      }
      vnidlist* own = nullptr;
      ASSERT_EQ(hsaVNIdList_constructFromElmdscr(&own, d), HSA_SUCCESS);
      EXPECT_EQ(hsaVNIdList_compare(own, l), 0);
      wchar_t* text = nullptr;
      ASSERT_EQ(hsaVNIdList_getString(own, &text), HSA_SUCCESS);
      descriptor[oneCall] = text;
      hsaVNIdClass_freeMem(text);
      ASSERT_TRUE(hsa::Session::Get().SaveDesign(File("ids-saved.plx"), &error)) << error;
      saved[oneCall] = ReadAll(File("ids-saved.plx"));
      for (vnidlist* x : {l, own, changed}) hsaVNIdList_free(&x);
      for (KCElementDescr* x : {d, another}) hsaElmdscr_freeAll(&x);
    }
    // Both passes must leave byte-equal files and equal descriptor text, and the saved file must
    // hold the new value c.id + 1.
    EXPECT_EQ(saved[1], saved[0]);
    EXPECT_EQ(descriptor[1], descriptor[0]);
    EXPECT_NE(saved[1].find(R"("value": )" + std::to_string(c.id + 1)), std::string::npos) << saved[1];
  }

  // A read-only model keeps the element as it is; the descriptor takes the identifiers.
  std::string error;
  // In a read-only model the store fails and the stored element keeps its old ids, while d still
  // takes the new ones.
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "readOnly": true, "elements": [
        {"id": 801, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]]}]}]})",
      File("ro.plx"), &error))
      << error;
  KCElementDescr* d = Read(801);
  vnidlist* l = nullptr;
  ASSERT_EQ(hsaVNIdList_construct(&l, 5), HSA_SUCCESS);
  EXPECT_NE(hsaVNId_storeOnElement(l, d, hsaModelRef_getActive(), d->filePos), HSA_SUCCESS);
  KCElementDescr* again = Read(801);
  vnidlist* stored = nullptr;
  vnidlist* own = nullptr;
  ASSERT_EQ(hsaVNIdList_constructFromElmdscr(&stored, again), HSA_SUCCESS);
  ASSERT_EQ(hsaVNIdList_constructFromElmdscr(&own, d), HSA_SUCCESS);
  EXPECT_NE(hsaVNIdList_compare(stored, l), 0);
  EXPECT_EQ(hsaVNIdList_compare(own, l), 0);
  for (vnidlist* x : {l, stored, own}) hsaVNIdList_free(&x);
  for (KCElementDescr* x : {d, again}) hsaElmdscr_freeAll(&x);
}

// Stored identifiers replace the ones an element has or are added to it; every other member keeps
// its value, whatever the number of members.
TEST_F(Framework, IdentifiersStoredOnAnElementLeaveItsOtherMembersAsTheyWere) {
  // Builds elements 600 to 606, where element 600 + n carries the first n extras in order; 603,
  // for example, has a level, a colour and a label. Element 700 starts with ids and a level, so
  // replacing is tested as well as adding.
  std::string elements;
  const char* extras[] = {R"("level": 1)",
                          R"("colour": 3)",
                          R"("label": {"kind": "form", "part": "W"})",
                          R"("dataGroups": {"values": {"A/@b": "c"}})",
                          R"("weight": 2)",
                          R"("style": 1)"};
  for (int n = 0; n <= 6; ++n) {
    elements += std::string(n ? ", " : "") + R"({"id": )" + std::to_string(600 + n) +
                R"(, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]])";
    for (int k = 0; k < n; ++k) elements += std::string(", ") + extras[k];
    elements += "}";
  }
  elements += R"(, {"id": 700, "type": 3, "ids": [{"value": 5}], "vertices": [[0, 0, 0], [1, 0, 0]], "level": 1})";
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "elements": [)" + elements + "]}]}",
      File("before.plx"), &error))
      << error;
  // The loaded design is saved once as it is. Before and after are then both written by the same
  // code and differ only where the store changed something.
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(File("before.plx"), &error)) << error;
  std::vector<uint64_t> ids;
  for (uint64_t id = 600; id <= 606; ++id) ids.push_back(id);
  ids.push_back(700);
  for (uint64_t id : ids) {
    KCElementDescr* d = Read(id);
    ASSERT_NE(d, nullptr) << id;
    vnidlist* l = nullptr;
    ASSERT_EQ(hsaVNIdList_construct(&l, id + 1), HSA_SUCCESS);
    ASSERT_EQ(hsaVNId_setOnDescr(l, d), HSA_SUCCESS);
    // Setting the same list twice must still leave a single ids entry.
    ASSERT_EQ(hsaVNId_setOnDescr(l, d), HSA_SUCCESS) << "set twice, stored once";
    ASSERT_EQ(hsaElmdscr_rewriteByModelRef(d, nullptr, hsaModelRef_getActive(), d->filePos), HSA_SUCCESS);
    hsaVNIdList_free(&l);
    hsaElmdscr_freeAll(&d);
  }
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(File("after.plx"), &error)) << error;
  const json before = json::parse(ReadAll(File("before.plx")))["models"][0]["elements"];
  const json after = json::parse(ReadAll(File("after.plx")))["models"][0]["elements"];
  ASSERT_EQ(before.size(), after.size());
  // For each element, ids must be exactly one entry of value id + 1, and with ids taken out of
  // both sides the element must dump identically. Ordered JSON keeps member order, so a member
  // that moved would fail too.
  for (size_t i = 0; i < before.size(); ++i) {
    const uint64_t id = before[i]["id"].get<uint64_t>();
    json others = after[i], unchanged = before[i];
    EXPECT_EQ(others["ids"].dump(), json::array({json{{"value", id + 1}}}).dump()) << id;
    others.erase("ids");
    unchanged.erase("ids");
    EXPECT_EQ(others.dump(), unchanged.dump()) << id;
  }
}

TEST_F(Framework, IdPathsLeadThroughAttachments) {
  // Writes the attached design to disk. The temporary stream is flushed and closed at the end of
  // the statement, before the main design refers to it. Its element 500 ends at x = 1000.
  std::ofstream(File("structure.plx")) << R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "Default",
      "elements": [{"id": 500, "type": 3, "vertices": [[0, 0, 0], [1000, 0, 0]]}]}]})";
  std::string error;
  // The main design has its own element 500, ending at (0, 5, 0). It attaches the file under
  // attachment id 7 with an identity transform and no children.
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M",
          "elements": [{"id": 500, "type": 3, "vertices": [[0, 0, 0], [0, 5, 0]]}]}],
          "references": [{"attachmentId": 7, "number": 1, "file": "structure.plx", "model": "Default",
                          "transform": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0], "children": []}]})",
      File("main.plx"), &error))
      << error;
  struct Case {
    const wchar_t* path;
    bool found;
    double endX;  // tells which element 500 answered
  };
  // 7-500 reaches the attached 500, and 500 the main one. 8-500 names no attachment, 7-501 names
  // no element, and 7-7-500 a nested attachment that does not exist.
  for (const Case& c : {Case{L"7-500", true, 1000}, Case{L"500", true, 0}, Case{L"8-500", false, 0},
                        Case{L"7-501", false, 0}, Case{L"7-7-500", false, 0}}) {
    vnidlist* ids = nullptr;
    ASSERT_EQ(hsaVNIdList_constructFromString(&ids, c.path), HSA_SUCCESS);
    KCElementDescr* d = nullptr;
    PlxModelRef* where = nullptr;
    EXPECT_EQ(hsaVNIdList_getModelData2(ids, nullptr, &d, &where) == HSA_SUCCESS, c.found)
        << std::string(c.path, c.path + std::wcslen(c.path));
    if (c.found && d) {
      DPoint3d pts[2];
      int n = 2;
      ASSERT_EQ(hsaLinear_extract(pts, &n, &d->el, where), HSA_SUCCESS);
      // The end x tells the answers apart: 1000 for the attached element and 0 for the main one.
      // That is also why endX != 0 predicts a reference model.
      EXPECT_EQ(pts[1].x, c.endX);
      EXPECT_EQ(hsaModelRef_isReference(where), c.endX != 0);
      // The element's own id list leads back along the same path.
      vnidlist* back = nullptr;
      // Whether built from the descriptor or from the element ref and its model, the id list must
      // print the path that found it.
      ASSERT_EQ(hsaVNIdList_constructFromElmdscr(&back, d), HSA_SUCCESS);
      EXPECT_EQ(IdText(back), c.path);
      hsaVNIdList_free(&back);
      ASSERT_EQ(hsaVNIdList_constructFromElement(&back, d->elementRef, where), HSA_SUCCESS);
      EXPECT_EQ(IdText(back), c.path);
      hsaVNIdList_free(&back);
    }
    // d stays null for the cases that are not found.
    hsaElmdscr_freeAll(&d);
    hsaVNIdList_free(&ids);
  }
}

// ---- Wide strings, item lists, hashes, streams -------------------------------------------------

// Members read by their shared text answer what reading them by name answers: value() with a
// flag, a whole number or a number as fallback (or the same exception), FiniteNum and the flag
// test, for members absent, of the fallback's kind, of another kind, and in values that are no
// object.
TEST(RecordMembers, ReadByTheSharedTextAsByName) {
  using hsa::core::ojson;
  // The member name as shared text; the readers tested below find members only by this string.
  const std::string& key = hsa::core::MemberName("m");
  std::vector<ojson> values;
  for (const char* text : {R"({"m": true})", R"({"m": 2})", R"({"m": -3})", R"({"m": 2.75})", R"({"m": 1e300})",
                           R"({"m": "x"})", R"({"m": null})", R"({"n": 1})", "[1]", "4", "null"})
    values.push_back(ojson::parse(text));
  // Turns a read into comparable text: the value as JSON, or "threw" plus the exception message.
  // Two routes that throw the same way therefore compare equal too.
  auto answer = [](auto read) {
    try {
      return ojson(read()).dump();
    } catch (const std::exception& e) {
      return std::string("threw ") + e.what();
    }
  };
  for (const ojson& j : values) {
    // Compares MemberOr with nlohmann's value() for one fallback; the fallback's type picks the
    // kind of reading on both sides.
    auto same = [&](auto fallback) {
      EXPECT_EQ(answer([&] { return hsa::fw::MemberOr(j, key, fallback); }),
                answer([&] { return j.value("m", fallback); }))
          << j.dump() << " " << ojson(fallback).dump();
    };
    const auto named = j.find("m");
    same(false);
    // A float beyond int's range has no int reading by either route (the cast itself is undefined).
    if (!(named != j.end() && named->is_number_float() && std::fabs(named->get<double>()) > 1e9)) same(7);
    same(1.5);
    double byName = -1, byText = -1;
    // FiniteMember and FiniteNum must agree on the answer and on what they leave in the out value.
    // Both start at -1, so an untouched output shows.
    EXPECT_EQ(hsa::fw::FiniteMember(j, key, byText), hsa::fw::FiniteNum(j, "m", byName)) << j.dump();
    EXPECT_EQ(ojson(byText).dump(), ojson(byName).dump()) << j.dump();
    // FlagOf is true only for a member holding boolean true; 2, "x" and null all read false.
    EXPECT_EQ(hsa::fw::FlagOf(j, key), named != j.end() && named->is_boolean() && named->get<bool>()) << j.dump();
  }
}

// A name that is not the shared text (a literal, a temporary string) would never find its member:
// none of the readers by shared text takes one (NamedMember, FlagOf, FiniteMember, MemberOr).
template <class Name>
constexpr std::array<bool, 4> kTakes = {
    (requires(const hsa::core::ojson& j) { hsa::fw::NamedMember(j, std::declval<Name>()); }),
    (requires(const hsa::core::ojson& j) { hsa::fw::FlagOf(j, std::declval<Name>()); }),
    (requires(const hsa::core::ojson& j, double& v) { hsa::fw::FiniteMember(j, std::declval<Name>(), v); }),
    (requires(const hsa::core::ojson& j) { hsa::fw::MemberOr(j, std::declval<Name>(), 0); })};
// Checked at compile time, so a reader that starts taking a literal or a temporary breaks the
// build, not a test run.
static_assert(kTakes<const std::string&> == std::array{true, true, true, true});
static_assert(kTakes<const char*> == std::array{false, false, false, false});
static_assert(kTakes<std::string> == std::array{false, false, false, false});

TEST(WideStrings, JoinCompareAndConvert) {
  vnwstringlist* l = nullptr;
  // Narrow input is taken as UTF-8: the two bytes C3 BC become the single character ü.
  ASSERT_EQ(hsaVNWStringList_constructFromCharString(&l, "Gr\xc3\xbcn"), HSA_SUCCESS);  // UTF-8
  hsaVNWStringList_append(l, L"Floor");
  EXPECT_STREQ(hsaVNWStringList_getFirst(l), L"Gr\u00fcn");
  // Finding a node by text is exact, so Floor is found and floor is not.
  EXPECT_NE(hsaVNWStringList_getNodeByWideCharString(l, L"Floor"), nullptr);
  EXPECT_EQ(hsaVNWStringList_getNodeByWideCharString(l, L"floor"), nullptr);
  char* utf8 = nullptr;
  // Converting back gives the same UTF-8 bytes; the buffer is freed through the string class.
  ASSERT_EQ(hsaVNWString_getCharString(hsaVNWStringList_getFirst(l), &utf8), HSA_SUCCESS);
  EXPECT_STREQ(utf8, "Gr\xc3\xbcn");
  hsaVNWStringClass_freeMem(utf8);

  // Another list's members moved to the end; nothing to move; not a list onto itself.
  vnwstringlist* more = nullptr;
  hsaVNWStringList_constructFromWideCharString(&more, L"Roof");
  hsaVNWStringList_append(more, L"Wall");
  vnwstringlist* whole = nullptr;
  hsaVNWStringList_constructFromWideCharString(&whole, L"Floor");
  // appendList moves Roof and Wall to the end of whole and nulls more. A second call, with more
  // already null, has nothing to move and still succeeds, while a list appended onto itself is
  // refused.
  ASSERT_EQ(hsaVNWStringList_appendList(whole, &more), HSA_SUCCESS);
  EXPECT_EQ(more, nullptr);
  EXPECT_EQ(hsaVNWStringList_appendList(whole, &more), HSA_SUCCESS);
  vnwstringlist* self = whole;
  EXPECT_NE(hsaVNWStringList_appendList(whole, &self), HSA_SUCCESS);
  EXPECT_EQ(Joined(whole, L"|"), L"Floor|Roof|Wall");

  vnwstringlist* shorter = nullptr;
  hsaVNWStringList_constructFromWideCharString(&shorter, L"Gr\u00fcn");
  vnwstringlist* astral = nullptr;  // U+1F600 sorts after U+FFFD in UTF-16 order only by its surrogates
  hsaVNWStringList_constructFromWideCharString(&astral, L"\U0001F600");
  vnwstringlist* bmp = nullptr;
  hsaVNWStringList_constructFromWideCharString(&bmp, L"\uFFFD");
  // l holds Grün then Floor, and shorter holds only Grün: a list that extends another sorts after
  // it.
  EXPECT_GT(hsaVNWStringList_compare(l, shorter), 0);
  EXPECT_LT(hsaVNWStringList_compare(shorter, l), 0);
  EXPECT_LT(hsaVNWStringList_compare(astral, bmp), 0);
  // Joined freed whole above and frees l here, so the loop frees only the three lists left.
  EXPECT_EQ(Joined(l, L"#"), L"Gr\u00fcn#Floor");
  for (vnwstringlist* x : {shorter, astral, bmp}) hsaVNWStringList_free(&x);
}

TEST(ItemLists, StableSortAndFree) {
  // The free callback is a captureless lambda passed as a function pointer, so the count it bumps
  // must be static rather than a captured local. It is set to 0 again so a rerun counts afresh.
  static int freed = 0;
  freed = 0;
  struct Rec {
    double key;
    int order;
  };
  vnitemlist* l = hsaVNItemList_construct();
  const double keys[] = {3, 1, 2, 1, 3};
  for (int i = 0; i < 5; ++i)
    hsaVNItemList_append(l, new Rec{keys[i], i}, [](void* r) {
      delete static_cast<Rec*>(r);
      ++freed;
    });
  ASSERT_EQ(hsaVNItemList_sortOnDoubleVal(l, [](const void* r) { return static_cast<const Rec*>(r)->key; }),
            HSA_SUCCESS);
  // Keys 3, 1, 2, 1, 3 sorted stably: both 1s keep their order (records 1 then 3), then the 2
  // (record 2), then both 3s (records 0 then 4).
  const int expected[] = {1, 3, 2, 0, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<Rec*>(hsaVNItemList_getVal(l, i))->order, expected[i]);
  // Index 5 is past the end and answers null.
  EXPECT_EQ(hsaVNItemList_getVal(l, 5), nullptr);
  // Freeing the list calls each record's own free function, five in all, and nulls the pointer.
  hsaVNItemList_free(&l);
  EXPECT_EQ(freed, 5);
  EXPECT_EQ(l, nullptr);
}

TEST(Hash, FirstSixteenBytesOfSha256) {
  // Inputs of 3 bytes, 0 bytes, 56 bytes (which need a second padding block) and 1000 bytes (16
  // blocks).
  const struct {
    std::string text;
    const char* hex;
  } cases[] = {{"abc", "ba7816bf8f01cfea414140de5dae2223"},
               {"", "e3b0c44298fc1c149afbf4c8996fb924"},
               {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039"},
               {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c"}};
  for (const auto& c : cases) {
    uint8_t h[16];
    hsaVNMath_hashMem(c.text.data(), c.text.size(), h);
    char hex[33];
    // Two hex digits per byte; size 3 leaves room for the terminator each call writes, and the
    // last one lands in hex[32].
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", h[i]);
    EXPECT_STREQ(hex, c.hex) << c.text.size();
  }
}

TEST_F(Framework, StreamOfACellIsWrittenAsUtf8) {
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "elements": [
          {"id": 5, "type": 2, "name": "_IFC1", "stream": "ISO-10303-21;\nDATA;\u00e9\nEND-ISO-10303-21;\n"}]}]})",
      File("s.plx"), &error))
      << error;
  KCElementDescr* cell = Read(5);
  vnstreamlist* streams = nullptr;
  ASSERT_EQ(hsaVNStreamList_constructFromCell(&streams, cell), HSA_SUCCESS);
  vnstream* s = hsaVNStreamList_getStream(streams);
  ASSERT_NE(s, nullptr);
  // After setEncoding(s, 1), the file written must hold é as the UTF-8 bytes C3 A9.
  EXPECT_EQ(hsaVNStream_setEncoding(s, 1), HSA_SUCCESS);
  const std::string out = File("ref.ifc");
  ASSERT_EQ(hsaVNStream_toFile2(s, std::wstring(out.begin(), out.end()).c_str(), L"w"), HSA_SUCCESS);
  EXPECT_EQ(ReadAll(out), "ISO-10303-21;\nDATA;\xc3\xa9\nEND-ISO-10303-21;\n");
  // A path inside a directory that does not exist is refused.
  EXPECT_EQ(hsaVNStream_toFile2(s, L"/nonexistent-hsa-dir/x.ifc", L"w"), HSA_ERROR);
  // Nothing but the target is left behind.
  int files = 0;
  // Only ref.ifc may be found: loading text under s.plx wrote no file there, and the refused write
  // left nothing behind.
  for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  hsaVNStreamList_free(&streams);
  hsaElmdscr_freeAll(&cell);
}

// ---- System and entity classes -----------------------------------------------------------------

TEST_F(Framework, SystemValuesComeFromTheDesign) {
  // Before any design is loaded, the version text and the loaded flag are the built-in defaults.
  wchar_t v[32];
  ASSERT_EQ(hsaVNSystem_getVNVersionString(v, 32), HSA_SUCCESS);
  EXPECT_STREQ(v, L"10.12.00.45");  // no design: the default
  EXPECT_TRUE(hsaVNSystem_getIsVerticalLoaded());
  std::string error;
  // The session section overrides the version, the loaded flag and the display mode. The framework
  // section sets asmMateReach, and the model's units set the scale for the defaults.
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "session": {"frameworkVersion": "11.0", "frameworkLoaded": false, "formDisplayMode": 2},
          "framework": {"asmMateReach": 42},
          "models": [{"id": 0, "name": "M", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 10000}}]})",
      File("s.plx"), &error))
      << error;
  ASSERT_EQ(hsaVNSystem_getVNVersionString(v, 32), HSA_SUCCESS);
  EXPECT_STREQ(v, L"11.0");
  // A buffer of size 0 is refused.
  EXPECT_EQ(hsaVNSystem_getVNVersionString(v, 0), HSA_ERROR);
  EXPECT_FALSE(hsaVNSystem_getIsVerticalLoaded());
  EXPECT_EQ(hsaVNSystem_getFormDisplayMode(), 2);
  // A value from the framework section comes back as stored, with no unit scaling.
  EXPECT_DOUBLE_EQ(hsaVNCfg_getAsmMateReach(), 42);
  // Defaults are millimetres: 10 UOR per millimetre here.
  EXPECT_DOUBLE_EQ(hsaVNCfg_getSpaceSenseDistance(), 3000);
  // The default of 10 scales the same way, to 100.
  EXPECT_DOUBLE_EQ(hsaVNCfg_getSpaceGapTolerance(), 100);
}

TEST(BodyCaches, ClearingHandlerCachesEmptiesRegisteredCaches) {
  static int cleared = 0;
  cleared = 0;
  // The registration lasts for the process. The counter is static because the lambda must be
  // captureless to pass as a plain function pointer, and it is reset so only this test's call
  // counts.
  hsa::framework::RegisterBodyCacheClearer([] { ++cleared; });
  VNHandlerRegistry_clearHandlerCaches(0);
  EXPECT_EQ(cleared, 1);
}

// The descriptor lives on this test's stack, and the registry keys by its address, so it is
// unregistered before the test returns.
TEST(EntityClasses, PoolsLimitRecordsAndTheScrapYardReusesThem) {
  vnclassdescr cls;
  // At most two records in use, 64 bytes each, and a scrap yard of one.
  cls.poolSize = 2;
  cls.recordSize = 64;
  cls.emptyCount = 1;
  cls.active = 1;
  ASSERT_EQ(hsaVNClassRegistry_registerClass(&cls), HSA_SUCCESS);
  EXPECT_EQ(hsaVNClassRegistry_registerClass(&cls), HSA_ERROR);  // twice
  void* a = hsaVNEntityClass_newRecord(&cls);
  void* b = hsaVNEntityClass_newRecord(&cls);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both records are live, so a third is refused.
  EXPECT_EQ(hsaVNEntityClass_newRecord(&cls), nullptr);  // pool in use
  // a is filled with a pattern so that its reuse later shows zeroing.
  std::memset(a, 0xAB, 64);
  ASSERT_EQ(hsaVNEntityClass_addToScrapYard(&cls, a), HSA_SUCCESS);
  EXPECT_EQ(hsaVNEntityClass_addToScrapYard(&cls, a), HSA_ERROR);  // not in use any more
  EXPECT_EQ(hsaVNEntityClass_addToScrapYard(&cls, b), HSA_ERROR);  // the yard is full: the caller frees
  // b is freed outright. With a idle and nothing live, the pool has room again.
  hsaVNEntityClass_freeMem(b);
  void* c = hsaVNEntityClass_newRecord(&cls);  // reuses the idle record, zeroed
  ASSERT_EQ(c, a);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(static_cast<unsigned char*>(c)[i], 0);
  // Only c is live, so d is a fresh allocation.
  void* d = hsaVNEntityClass_newRecord(&cls);
  EXPECT_NE(d, nullptr);
  int local = 0;
  hsaVNEntityClass_freeMem(&local);  // not a record: ignored
  hsaVNEntityClass_freeMem(c);
  hsaVNEntityClass_freeMem(d);
  // compress on an empty yard does nothing. Unregistering with no live records frees nothing, and
  // afterwards both newRecord and a second unregister find the class unknown.
  hsaVNEntityClass_compress(&cls);
  EXPECT_EQ(hsaVNClassRegistry_unRegisterClass(&cls), HSA_SUCCESS);
  EXPECT_EQ(hsaVNEntityClass_newRecord(&cls), nullptr);
  EXPECT_EQ(hsaVNClassRegistry_unRegisterClass(&cls), HSA_ERROR);
  vnclassdescr bad;  // pool size 0
  EXPECT_EQ(hsaVNClassRegistry_registerClass(&bad), HSA_ERROR);
  EXPECT_EQ(hsaVNClassRegistry_registerClass(nullptr), HSA_ERROR);
}

// ---- Labels and parts --------------------------------------------------------------------------

TEST_F(Framework, LabelsTellTheElementKinds) {
  // Each case gives every label predicate's expected answer, plus the family and part names, for
  // one fixture element. The stair test is asked of both the label and the element.
  LoadHouse();
  struct Case {
    uint64_t id;
    bool form, compound, frame, adf, stair;
    const wchar_t *family, *part;
  };
  const Case cases[] = {
      {1101, true, false, false, false, false, L"Wall", L"Brick 200"},
      {1103, false, true, false, false, false, L"Wall", L"Cavity 365"},
      {1201, false, false, true, false, false, L"Door", L"Single 900"},
      {1601, false, false, false, false, true, L"Stair", L"Straight 1000"},
      {1901, false, false, false, true, false, L"Opening", L"Shaft"},
      {1801, false, false, false, false, false, L"Curtain wall", L"Glazing"},
  };
  for (const auto& c : cases) {
    KCElementDescr* d = Read(c.id);
    ASSERT_NE(d, nullptr);
    // The label is made first and then filled in place by getFromElement.
    vnlabel* l = hsaVNLabelList_construct();
    ASSERT_EQ(hsaVNLabel_getFromElement(&l, d), HSA_SUCCESS) << c.id;
    EXPECT_EQ(hsaVNLabel_isFormType(l), c.form) << c.id;
    EXPECT_EQ(hsaVNLabel_isCompoundForm(l), c.compound) << c.id;
    EXPECT_EQ(hsaVNLabel_isFrameType(l), c.frame) << c.id;
    EXPECT_EQ(hsaVNLabel_isAdfCellType(l), c.adf) << c.id;
    EXPECT_EQ(hsaVNLabel_isStairType(l), c.stair) << c.id;
    EXPECT_EQ(hsaVNElement_isStairType(d), c.stair) << c.id;
    vnwstringlist* fam = nullptr;
    ASSERT_EQ(hsaVNLabel_getPartFamilyNameString(l, &fam), HSA_SUCCESS);
    EXPECT_STREQ(hsaVNWStringList_getFirst(fam), c.family);
    vnwstringlist* part = nullptr;
    ASSERT_EQ(hsaVNLabel_getPartNameString(l, &part), HSA_SUCCESS);
    EXPECT_STREQ(hsaVNWStringList_getFirst(part), c.part);
    hsaVNWStringList_free(&fam);
    hsaVNWStringList_free(&part);
    hsaVNLabel_free(&l);
    hsaElmdscr_freeAll(&d);
  }
  // 1701 reads as a roof; 1501 is a space, and 1701 is not.
  KCElementDescr* roof = Read(1701);
  EXPECT_TRUE(hsaVNElement_isRoof(roof));
  KCElementDescr* space = Read(1501);
  EXPECT_TRUE(hsaVNSpaceElmdscr_isSpace(0, space));
  EXPECT_FALSE(hsaVNSpaceElmdscr_isSpace(0, roof));
  hsaElmdscr_freeAll(&roof);
  hsaElmdscr_freeAll(&space);
}

// Each member read as written; a member of the wrong kind reads as absent.
TEST_F(Framework, LabelMembersAsStored) {
  // Element 1 has every member of the right kind. Element 2 has kind and family as numbers and
  // type as text, all of which read as absent. Element 3 has an empty label, element 4 non-ASCII
  // names, and element 5 no label.
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "elements": [
          {"id": 1, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]],
           "label": {"part": "P1", "type": 7, "externalType": 33, "kind": "stair", "family": "F1"}},
          {"id": 2, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]],
           "label": {"kind": 5, "family": 1, "part": "P2", "type": "7"}},
          {"id": 3, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]], "label": {}},
          {"id": 4, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]], "label": {"family": "Fé 1", "part": "P\u4e2d"}},
          {"id": 5, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]}]}]})",
      File("m.plx"), &error))
      << error;
  struct Case {
    uint64_t id;
    bool stair;
    int type;
    const wchar_t *family, *part;  // null: no label
  };
  // Case 2 shows the wrong kinds reading as absent: not a stair, type 0, an empty family, while
  // its text part P2 still reads. A null c.part marks the element without a label.
  for (const Case& c : {Case{1, true, 7, L"F1", L"P1"}, Case{2, false, 0, L"", L"P2"}, Case{3, false, 0, L"", L""},
                        Case{4, false, 0, L"F\u00e9 1", L"P\u4e2d"}, Case{5, false, 0, nullptr, nullptr}}) {
    KCElementDescr* d = Read(c.id);
    // A name read alone from the element is the one of the label read whole.
    for (const bool ofFamily : {true, false}) {
      // getNameFromElement reads one name without building a label, and on failure it clears the
      // name, so "old" never survives.
      std::wstring name = L"old";
      EXPECT_EQ(hsaVNLabel_getNameFromElement(d, ofFamily, name), c.part ? HSA_SUCCESS : HSA_ERROR) << c.id;
      EXPECT_EQ(name, c.part ? (ofFamily ? c.family : c.part) : L"") << c.id;
    }
    vnlabel* l = hsaVNLabel_create(L"old", L"old", 60);  // filled in place: nothing of it stays
    // Without a label the in-place fill fails. The label is freed and the pointer nulled, and a
    // null label has no name.
    if (!c.part) {
      EXPECT_EQ(hsaVNLabel_getFromElement(&l, d), HSA_ERROR);
      hsaVNLabel_free(&l);
      EXPECT_EQ(hsaVNLabel_getName(l, true), nullptr);
      hsaElmdscr_freeAll(&d);
      continue;
    }
    ASSERT_EQ(hsaVNLabel_getFromElement(&l, d), HSA_SUCCESS) << c.id;
    EXPECT_EQ(hsaVNLabel_isStairType(l), c.stair) << c.id;
    EXPECT_EQ(hsaVNLabel_getType(l), c.type) << c.id;
    vnwstringlist* family = nullptr;
    vnwstringlist* part = nullptr;
    // Family and part come back both as string lists and as plain names, and all four answers must
    // agree.
    hsaVNLabel_getPartFamilyNameString(l, &family);
    hsaVNLabel_getPartNameString(l, &part);
    EXPECT_STREQ(hsaVNWStringList_getFirst(family), c.family) << c.id;
    EXPECT_STREQ(hsaVNWStringList_getFirst(part), c.part) << c.id;
    EXPECT_STREQ(hsaVNLabel_getName(l, true), c.family) << c.id;
    EXPECT_STREQ(hsaVNLabel_getName(l, false), c.part) << c.id;
    hsaVNWStringList_free(&family);
    hsaVNWStringList_free(&part);
    hsaVNLabel_free(&l);
    hsaElmdscr_freeAll(&d);
  }
}

// Elements 1 and 2 have no label, and element 3 is a cell whose first component carries one.
TEST_F(Framework, LabelsAreWrittenWithTheExternalTypeOfTheElement) {
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "elements": [
          {"id": 1, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]},
          {"id": 2, "type": 19, "profile": {"type": 6, "vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0]]}, "extrude": [0, 0, 1]},
          {"id": 3, "type": 2, "components": [{"type": 3, "vertices": [[0, 0, 0], [1, 0, 0]],
                                              "label": {"kind": "form", "family": "A", "part": "B"}}]}]}]})",
      File("l.plx"), &error))
      << error;
  struct Case {
    uint64_t id;
    int externalType;
  };
  for (const Case& c : {Case{1, 33}, Case{2, 60}}) {
    KCElementDescr* d = Read(c.id);
    vnlabel* none = nullptr;
    EXPECT_EQ(hsaVNLabel_getFromElement(&none, d), HSA_ERROR);
    // The same label is set on each element, written back, and read again from a fresh descriptor.
    vnlabel* l = hsaVNLabel_create(L"IFC", L"IfcSpace", 0);
    ASSERT_EQ(hsaVNLabel_setOnElement(l, d), HSA_SUCCESS);
    ASSERT_EQ(hsaElmdscr_rewriteByModelRef(d, nullptr, hsaModelRef_getActive(), d->filePos), HSA_SUCCESS);
    hsaVNLabel_free(&l);
    hsaElmdscr_freeAll(&d);
    d = Read(c.id);
    vnlabel* back = nullptr;
    ASSERT_EQ(hsaVNLabel_getFromElement(&back, d), HSA_SUCCESS);
    vnwstringlist* part = nullptr;
    hsaVNLabel_getPartNameString(back, &part);
    EXPECT_STREQ(hsaVNWStringList_getFirst(part), L"IfcSpace");
    hsaVNWStringList_free(&part);
    hsaVNLabel_free(&back);
    hsaElmdscr_freeAll(&d);
  }
  // The external type follows the element: 33 for lines, 60 for solids.
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(File("labels.plx"), &error)) << error;
  const json saved = json::parse(ReadAll(File("labels.plx")));
  EXPECT_EQ(saved["models"][0]["elements"][0]["label"]["externalType"], 33);
  EXPECT_EQ(saved["models"][0]["elements"][1]["label"]["externalType"], 60);
  // The second form looks into a cell's first component.
  KCElementDescr* cell = Read(3);
  vnlabel* l = nullptr;
  EXPECT_EQ(hsaVNLabel_getFromElement(&l, cell), HSA_ERROR);
  ASSERT_EQ(hsaVNLabel_getFromElement2(&l, cell), HSA_SUCCESS);
  EXPECT_TRUE(hsaVNLabel_isFormType(l));
  hsaVNLabel_free(&l);
  hsaElmdscr_freeAll(&cell);
}

// findPart answers 1 when the part exists and 0 when it does not, rather than a status code.
TEST_F(Framework, PartsAndFamilies) {
  LoadHouse();
  vnpart* part = nullptr;
  ASSERT_EQ(hsaVNPartMgr_findPart(L"Wall", L"Brick 200", &part), 1);
  wchar_t material[32], palette[32];
  ASSERT_EQ(hsaVNPart_getRenderMaterialAndPalette(part, material, 32, palette, 32), HSA_SUCCESS);
  EXPECT_STREQ(material, L"Brick");
  EXPECT_STREQ(palette, L"Masonry");
  int colour = -1, style = -1, weight = -1;
  uint32_t level = 0;
  ASSERT_EQ(hsaVNPart_getSymbology(part, &colour, &style, &weight, &level), HSA_SUCCESS);
  EXPECT_EQ(colour, 3);
  EXPECT_EQ(weight, 2);
  EXPECT_EQ(level, 1u);
  hsaVNPart_free(&part);
  EXPECT_EQ(hsaVNPartMgr_findPart(L"Wall", L"Unknown", &part), 0);

  KCElementDescr* wall = Read(1102);
  vnpartref* ref = nullptr;
  // 1102 has no part until setPart gives it one. The ref then leads to a part, which is freed
  // before the ref.
  EXPECT_EQ(hsaVNElmdscr_getPartRef(wall, &ref), HSA_ERROR);
  ASSERT_EQ(hsaVNElmdscr_setPart(wall, L"Wall", L"Brick 200"), HSA_SUCCESS);
  ASSERT_EQ(hsaVNElmdscr_getPartRef(wall, &ref), HSA_SUCCESS);
  ASSERT_EQ(hsaVNPartRef_getPart(ref, &part), HSA_SUCCESS);
  hsaVNPart_free(&part);
  hsaVNPartRef_free(&ref);
  hsaElmdscr_freeAll(&wall);

  StringList* families = nullptr;
  ASSERT_EQ(hsaVNFamilyMgr_getFamilyStrList(&families, 1), HSA_SUCCESS);
  ASSERT_EQ(hsaStringList_getCount(families), 8);  // four members per family
  EXPECT_STREQ(hsaStringList_getMember(families, 1), L"Wall");
  EXPECT_STREQ(hsaStringList_getMember(families, 5), L"IFC");
  EXPECT_STREQ(hsaStringList_getMember(families, 7), L"ifc");
  hsaStringList_destroy(families);
  StringList* names = nullptr;
  ASSERT_EQ(hsaVNData_getPartNames(L"ifc", &names), HSA_SUCCESS);  // any case
  ASSERT_EQ(hsaStringList_getCount(names), 2);
  EXPECT_STREQ(hsaStringList_getMember(names, 0), L"IfcWall");
  hsaStringList_destroy(names);

  // s starts true and the others false, so each flag shows it was written.
  bool c = false, s = true, w = false, lv = false;
  hsaVNActiveLabel_getByPart(&c, &s, &w, &lv);
  EXPECT_TRUE(c);
  EXPECT_FALSE(s);
  EXPECT_TRUE(w);
  EXPECT_TRUE(lv);
}

// The copy made without its extra records has no label and no extra data of kind 40, while the
// wall it came from keeps both.
TEST_F(Framework, DuplicateWithoutXattrsAndLinkedLines) {
  LoadHouse();
  KCElementDescr* wall = Read(1101);
  KCElementDescr* copy = nullptr;
  ASSERT_EQ(hsaVNElmdscr_duplicateNoXattrs2(&copy, wall, 1), HSA_SUCCESS);
  vnlabel* l = nullptr;
  EXPECT_EQ(hsaVNLabel_getFromElement(&l, copy), HSA_ERROR);
  StringList* extra = nullptr;
  EXPECT_EQ(hsaVNForm_getExtraData(copy, 40, &extra), HSA_ERROR);
  ASSERT_EQ(hsaVNForm_getExtraData(wall, 40, &extra), HSA_SUCCESS);  // the original keeps them
  hsaStringList_destroy(extra);
  vnformrecipelist* recipes = nullptr;
  EXPECT_EQ(hsaVNFormRecipeList_constructFromElmdscr(&recipes, copy), HSA_SUCCESS);  // not the form record
  hsaVNFormRecipeList_free(&recipes);
  hsaElmdscr_freeAll(&copy);
  hsaElmdscr_freeAll(&wall);

  std::string error;
  // A cell of four pieces: a line to (1, 0, 0) and a line string from there, then two lines that
  // meet each other at (6, 5, 0) but not the first pair.
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "elements": [
          {"id": 1, "type": 2, "components": [
            {"type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]},
            {"type": 4, "vertices": [[1, 0, 0], [1, 1, 0], [2, 1, 0]]},
            {"type": 3, "vertices": [[5, 5, 0], [6, 5, 0]]},
            {"type": 3, "vertices": [[6, 5, 0], [6, 6, 0]]}]}]}]})",
      File("k.plx"), &error))
      << error;
  KCElementDescr* cell = Read(1);
  // Linking joins pieces whose ends meet. The first pair becomes one string of 4 points, (0, 0),
  // (1, 0), (1, 1), (2, 1); the second pair becomes one of 3 points. Each result has type 4.
  ASSERT_EQ(hsaVNElmdscr_linkLinairElms(cell), HSA_SUCCESS);
  std::vector<int> counts;
  for (KCElementDescr* c = cell->components; c; c = c->next) {
    DPoint3d pts[10];
    int n = 10;
    ASSERT_EQ(hsaLinear_extract(pts, &n, &c->el, nullptr), HSA_SUCCESS);
    counts.push_back(n);
    EXPECT_EQ(c->el.type, 4);
  }
  EXPECT_EQ(counts, (std::vector<int>{4, 3}));
  hsaElmdscr_freeAll(&cell);
}

TEST_F(Framework, FlagsAndCompoundMembership) {
  std::string error;
  // Elements 1 and 2 carry flags and 3 is a shape with a hole. 4 is a compound form with id 40 and
  // 5 a member of it. 6 has data-group instances and 7 is a plain form.
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "elements": [
          {"id": 1, "type": 2, "flags": ["featureSolid", "girderly"]},
          {"id": 2, "type": 2, "flags": ["smart"]},
          {"id": 3, "type": 6, "vertices": [[0, 0, 0], [9, 0, 0], [9, 9, 0]], "holes": [[[1, 1, 0], [2, 1, 0], [2, 2, 0]]]},
          {"id": 4, "type": 2, "compoundForm": {"id": 40, "leaves": [{"kind": "free"}]}},
          {"id": 5, "type": 2, "form": {"compoundId": 40, "recipes": [{"kind": "free"}]}},
          {"id": 6, "type": 2, "dataGroups": {"instances": [{"catalogType": "Wall", "catalogItem": "Default"}]}},
          {"id": 7, "type": 2, "form": {"recipes": [{"kind": "free"}]}}]}]})",
      File("f.plx"), &error))
      << error;
  // kind and parent are what the element ref answers about its form or compound-form parent. A
  // compound form and a plain form answer their own element id (4 and 7), while the member answers
  // the compound's id 40. Elements with neither leave both at 0 and fail.
  struct Case {
    uint64_t id;
    bool featureSolid, girderly, smart, holes, member, dataGroups;
    int kind;  // of the form or compound form parent; 0: none
    uint64_t parent;
  };
  const Case cases[] = {
      {1, true, true, false, false, false, false, 0, 0},   {2, false, false, true, false, false, false, 0, 0},
      {3, false, false, false, true, false, false, 0, 0},  {4, false, false, false, false, false, false, 2, 4},
      {5, false, false, false, false, true, false, 2, 40}, {6, false, false, false, false, false, true, 0, 0},
      {7, false, false, false, false, false, false, 1, 7}};
  for (const auto& c : cases) {
    KCElementDescr* d = Read(c.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(hsaVNElmdscr_isFeatureSolid(d), c.featureSolid) << c.id;
    EXPECT_EQ(hsaVNElmdscr_isGirderly(d, 1), c.girderly) << c.id;
    EXPECT_EQ(hsaVNElmdscr_isSmartElement(d), c.smart) << c.id;
    EXPECT_EQ(hsaVNElmdscr_isShapeWithHoles(d), c.holes) << c.id;
    EXPECT_EQ(hsaVNElement_hasDGData(d, L"DataGroupInstances"), c.dataGroups) << c.id;
    uint64_t compound = 0;
    EXPECT_EQ(hsaVNElement_isCompoundFormMember(d, &compound), c.member) << c.id;
    // The element's ref answers as its model's member question does.
    int kind = 0;
    uint64_t parent = 0;
    EXPECT_EQ(hsaVNElementRef_getFormOrCompoundFormParentId(d->elementRef, &kind, &parent),
              c.kind ? HSA_SUCCESS : HSA_ERROR)
        << c.id;
    EXPECT_EQ(kind, c.kind) << c.id;
    EXPECT_EQ(parent, c.parent) << c.id;
    // For the member, the compound id also comes back through its first recipe's compound form
    // list.
    if (c.member) {
      EXPECT_EQ(compound, 40u);
      vncompoundformlist* list = nullptr;
      vnformrecipelist* recipes = nullptr;
      ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(&recipes, d), HSA_SUCCESS);
      ASSERT_EQ(hsaVNCompoundFormList_constructFromFormRecipe(&list, hsaVNFormRecipeList_getFormRecipe(recipes, 0)),
                HSA_SUCCESS);
      EXPECT_EQ(hsaVNCompoundForm_getId(hsaVNCompoundFormList_getCompoundForm(list, 0)), 40u);
      hsaVNCompoundFormList_free(&list);
      hsaVNFormRecipeList_free(&recipes);
    }
    hsaElmdscr_freeAll(&d);
  }
}

// An element is a stair or roof by its label's kind too, which counts only as that very text; a
// space label is a label only without a space record (records of each: the house's elements).
TEST_F(Framework, ElementKindsByRecordOrLabelKind) {
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "elements": [
          {"id": 1, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]], "label": {"family": "F", "kind": "stair"}},
          {"id": 2, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]], "label": {"kind": "roof"}},
          {"id": 3, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]], "label": {"kind": "space"}},
          {"id": 4, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]], "label": {"kind": "space"},
           "space": {"height": 1, "footprint": [[0, 0, 0], [1, 0, 0], [1, 1, 0]]}},
          {"id": 5, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]], "label": {"kind": "Stair", "stairs": 1}},
          {"id": 6, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]], "label": {"kind": 5, "roof": "roof"}},
          {"id": 7, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]], "label": {"kinds": "stair"}},
          {"id": 8, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]], "label": {"kind": "stai"}},
          {"id": 9, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0]], "label": null}]}]})",
      File("k.plx"), &error))
      << error;
  struct Case {
    uint64_t id;
    bool stair, roof, space, spaceLabel;
  };
  const Case cases[] = {
      {1, true, false, false, false},  {2, false, true, false, false},  {3, false, false, false, true},
      {4, false, false, true, false},  {5, false, false, false, false}, {6, false, false, false, false},
      {7, false, false, false, false}, {8, false, false, false, false}, {9, false, false, false, false}};
  // Owned converts to the descriptor pointer where each predicate takes one. It frees the
  // descriptor at the end of the iteration, and also when an ASSERT ends the test.
  for (const auto& c : cases) {
    Owned<hsaElmdscr_freeAll> d(Read(c.id));
    ASSERT_NE(d.get(), nullptr) << c.id;
    EXPECT_EQ(hsaVNElement_isStairType(d), c.stair) << c.id;
    EXPECT_EQ(hsaVNElement_isRoof(d), c.roof) << c.id;
    EXPECT_EQ(hsaVNSpaceElmdscr_isSpace(0, d), c.space) << c.id;
    EXPECT_EQ(hsaVNSpaceElmdscr_isLabel(d), c.spaceLabel) << c.id;
  }
}

// ---- Form recipes ------------------------------------------------------------------------------

// A slab is swept by its thickness, which is what it answers as its height.
TEST_F(Framework, SlabRecipeHeightIsItsThickness) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> slab(Read(1301));
  Owned<hsaVNFormRecipeList_free> list;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(list.Out(), slab), HSA_SUCCESS);
  double h = 0;
  ASSERT_EQ(hsaVNFormRecipe_getHeight(hsaVNFormRecipeList_getFormRecipe(list, 0), &h), HSA_SUCCESS);
  EXPECT_EQ(h, 200);
}

// The expected values come from wall 1101 in the fixture: a recipe 200 thick and 2800 high, with
// identity local coordinates and a sweep straight up.
TEST_F(Framework, LinearRecipeAnswersItsParameters) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> wall(Read(1101));
  Owned<hsaVNFormRecipeList_free> list;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(list.Out(), wall), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(list), 1);
  vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
  EXPECT_EQ(hsaVNFormRecipe_getType(r), 32);
  EXPECT_TRUE(hsaVNFormRecipe_isLinearRecipe(r));
  EXPECT_FALSE(hsaVNFormRecipe_isArcRecipe(r));
  EXPECT_EQ(hsaVNFormRecipe_getFloorType(r), 50);
  double t = 0, h = 0;
  ASSERT_EQ(hsaVNFormRecipeLinear_getThickness(r, &t), HSA_SUCCESS);
  EXPECT_EQ(t, 200);
  EXPECT_EQ(hsaVNFormRecipeArc_getThickness(r, &t), HSA_ERROR);
  ASSERT_EQ(hsaVNFormRecipe_getHeight(r, &h), HSA_SUCCESS);
  EXPECT_EQ(h, 2800);
  EXPECT_EQ(hsaVNFormRecipe_getOffsetType(r), 2);
  EXPECT_EQ(hsaVNFormRecipe_getLevel(r), 1u);
  // A recipe read from the active model answers that model.
  EXPECT_EQ(hsaVNFormRecipe_getModelRef(r), hsaModelRef_getActive());
  EXPECT_EQ(hsaVNFormRecipe_getUniqueId(r), 1u);
  DVec3d sweep;
  ASSERT_EQ(hsaVNFormRecipe_getSweepDir(r, &sweep), HSA_SUCCESS);
  EXPECT_EQ(sweep, (DVec3d{0, 0, 1}));
  Transform lc;
  ASSERT_EQ(hsaVNFormRecipe_getLocalCoords(r, &lc), HSA_SUCCESS);
  // Identity local coordinates map a point to itself.
  EXPECT_EQ(lc.Multiply(DPoint3d{1, 2, 3}), (DPoint3d{1, 2, 3}));
}

// A recipe's frame without a kept one: at its first base point, x along its base (flat), z up.
TEST_F(Framework, RecipeFrameFollowsItsBase) {
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"name": "M", "elements": [)"
      R"({"id": 1, "pos": 1, "type": 2, "form": {"recipes": [{"kind": "linear", "thickness": 100, "height": 100,)"
      R"( "base": {"start": [100, 200, 50], "end": [100, -800, 70]}}]}},)"
      R"({"id": 2, "pos": 2, "type": 2, "form": {"recipes": [{"thickness": 100, "height": 100,)"
      R"( "base": {"points": [[5, 5, 0], [8, 9, 0], [0, 9, 0]]}}]}},)"
      R"({"id": 3, "pos": 3, "type": 2, "form": {"recipes": [{"kind": "linear", "thickness": 100, "height": 100,)"
      R"( "base": {"start": [100, 200, 0], "end": [100, 200, 900]}}]}}]}]})"));
  // framed is false where no frame can be derived; origin and x are the expected frame origin and
  // x axis.
  struct Case {
    uint32_t position;
    int type;
    bool framed;
    DPoint3d origin;
    DVec3d x;
  };
  // Case 2's x is the first base edge, (3, 4), divided by its length 5.
  const Case cases[] = {
      {1, HSA_VN_FORM_LINEAR, true, {100, 200, 50}, {0, -1, 0}},  // a rise of the base is left out of x
      {2, HSA_VN_FORM_FREE, true, {5, 5, 0}, {0.6, 0.8, 0}},      // no kind is a free recipe
      {3, HSA_VN_FORM_LINEAR, false, {}, {}},                     // a base without length in plan
  };
  // Elements are read by position here, so the pos members of the design text decide which element
  // each case gets.
  for (const Case& c : cases) {
    KCElementDescr* element = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&element, c.position, hsaModelRef_getActive()), HSA_SUCCESS) << c.position;
    Owned<hsaElmdscr_freeAll> owned(element);
    Owned<hsaVNFormRecipeList_free> list;
    ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(list.Out(), element), HSA_SUCCESS) << c.position;
    vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
    EXPECT_EQ(hsaVNFormRecipe_getType(r), c.type) << c.position;
    Transform lc;
    ASSERT_EQ(hsaVNFormRecipe_getLocalCoords(r, &lc), c.framed ? HSA_SUCCESS : HSA_ERROR) << c.position;
    if (!c.framed) continue;
    // y is x turned a quarter turn in plan. For case 1, x = (0, -1, 0) and y = (1, 0, 0), so the
    // probe (10, 20, 30) lands at (120, 190, 80).
    const DVec3d y{-c.x.y, c.x.x, 0};
    const DPoint3d probe = lc.Multiply(DPoint3d{10, 20, 30});
    EXPECT_NEAR(probe.x, c.origin.x + 10 * c.x.x + 20 * y.x, 1e-9) << c.position;
    EXPECT_NEAR(probe.y, c.origin.y + 10 * c.x.y + 20 * y.y, 1e-9) << c.position;
    EXPECT_NEAR(probe.z, c.origin.z + 30, 1e-9) << c.position;
  }
}

// A recipe's parameters read the same however its record was made: read from the design, edited,
// moved (numbers written again) and with its frame kept in the record.
TEST_F(Framework, RecipeParametersReadAlikeHoweverTheRecordWasMade) {
  // Element 1 has a linear recipe with sweepDirection (0, 0, 2); element 2 has a free recipe with
  // no sweep direction.
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"name": "M", "elements": [)"
      R"({"id": 1, "pos": 1, "type": 2, "form": {"recipes": [{"kind": "linear", "thickness": 100, "height": 250.5,)"
      R"( "floorType": 5, "sweepDirection": [0, 0, 2], "base": {"start": [100, 200, 50], "end": [1100, 200, 50]}}]}},)"
      R"({"id": 2, "pos": 2, "type": 2, "form": {"recipes": [{"thickness": 30, "height": 100, "floorType": 72,)"
      R"( "base": {"points": [[5, 5, 0], [8, 9, 0], [0, 9, 0]]}}]}}]}]})"));
  // Each recipe of its own read of the element (at that position).
  Owned<hsaVNFormRecipeList_free> lists[5];
  // Each call reads its own copy of the element and keeps the list in lists[n]. The element is
  // freed when the lambda returns, so the recipe must stand without the descriptor it came from.
  // Read looks up by id, and in this design ids and positions agree.
  auto recipe = [&](int n, uint32_t position) -> vnformrecipe* {
    Owned<hsaElmdscr_freeAll> element(Read(position));
    if (!element || hsaVNFormRecipeList_constructFromElmdscr(lists[n].Out(), element) != HSA_SUCCESS) return nullptr;
    return hsaVNFormRecipeList_getFormRecipe(lists[n], 0);
  };
  vnformrecipe* read[2] = {recipe(0, 1), recipe(1, 2)};
  vnformrecipe* edited = recipe(2, 1);
  ASSERT_EQ(hsaVNFormRecipe_setThicknessAbsolute(edited, 120), HSA_SUCCESS);
  vnformrecipe* moved = recipe(3, 1);
  Transform shift = Transform::Identity();
  shift.form3d[2][3] = 10;
  // Moved 10 up, the frame origin's z goes from 50 to 60.
  ASSERT_EQ(hsaVNFormRecipe_transform(moved, &shift), HSA_SUCCESS);
  vnformrecipe* kept = recipe(4, 1);
  // initLocalCoords stores the derived frame in the record, and that must change no answer.
  ASSERT_EQ(hsaVNFormRecipe_initLocalCoords(kept), HSA_SUCCESS);
  const struct {
    const char* name;
    vnformrecipe* recipe;
    bool linear;
    double thickness, height;
    int floorType;
    bool swept;
    double originZ;
  } cases[] = {{"read", read[0], true, 100, 250.5, 5, true, 50},
               {"never swept, free", read[1], false, 30, 100, 72, false, 0},
               {"edited", edited, true, 120, 250.5, 5, true, 50},
               {"moved", moved, true, 100, 250.5, 5, true, 60},
               {"its frame kept", kept, true, 100, 250.5, 5, true, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.recipe, nullptr);
    EXPECT_EQ(hsaVNFormRecipe_isLinearRecipe(c.recipe), c.linear);
    double thickness = 0, height = 0;
    ASSERT_EQ(hsaVNFormRecipe_getThickness(c.recipe, &thickness), HSA_SUCCESS);
    ASSERT_EQ(hsaVNFormRecipe_getHeight(c.recipe, &height), HSA_SUCCESS);
    EXPECT_EQ(thickness, c.thickness);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(hsaVNFormRecipe_getFloorType(c.recipe), c.floorType);
    DVec3d sweep;
    // The free recipe has no sweep direction. The stored (0, 0, 2) comes back as stored, not
    // normalised.
    ASSERT_EQ(hsaVNFormRecipe_getSweepDir(c.recipe, &sweep), c.swept ? HSA_SUCCESS : HSA_ERROR);
    if (c.swept) {
      EXPECT_EQ(sweep.z, 2.0);
    }
    Transform frame;
    ASSERT_EQ(hsaVNFormRecipe_getLocalCoords(c.recipe, &frame), HSA_SUCCESS);
    EXPECT_EQ(frame.form3d[2][3], c.originZ);
    if (c.linear) {
      // A linear recipe's frame starts at its base start, at x = 100.
      EXPECT_EQ(frame.form3d[0][3], 100.0);
    }
  }
}

TEST_F(Framework, LinearRecipeAnswersItsPlanes) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> wall(Read(1101));
  Owned<hsaVNFormRecipeList_free> list;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(list.Out(), wall), HSA_SUCCESS);
  vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
  // Side faces of a centred 200 mm wall along +x: left at y = 100 facing +y, right at y = -100.
  vnplane left, right;
  ASSERT_EQ(hsaVNFormRecipeLinear_getLeftAndRightPlane(r, &left, &right), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(left.origin.y, 100);
  EXPECT_DOUBLE_EQ(left.normal.y, 1);
  EXPECT_DOUBLE_EQ(right.origin.y, -100);
  EXPECT_DOUBLE_EQ(right.normal.y, -1);
  // The wall has a Q plane at x = 6000 but no P plane.
  EXPECT_EQ(hsaVNFormRecipe_getPPlane(r), nullptr);
  ASSERT_NE(hsaVNFormRecipe_getQPlane(r), nullptr);
  EXPECT_DOUBLE_EQ(hsaVNFormRecipe_getQPlane(r)->origin.x, 6000);
  Owned<hsaVNPlaneList_free> clips;
  // Out frees the list clips held before handing out its address, so each query replaces the last.
  // One clip plane answers under 0x70 and none under 0x0F.
  ASSERT_EQ(hsaVNFormRecipe_getClipPlanes(r, 0x70, clips.Out()), HSA_SUCCESS);
  EXPECT_EQ(hsaVNPlaneList_getCount(clips), 1);
  ASSERT_EQ(hsaVNFormRecipe_getClipPlanes(r, 0x0F, clips.Out()), HSA_SUCCESS);
  EXPECT_EQ(hsaVNPlaneList_getCount(clips), 0);

  // Planes added keep their kind and come after the record's own.
  Owned<hsaVNPlaneList_free> own;
  ASSERT_EQ(hsaVNFormRecipe_getClipPlanes(r, 0x70, own.Out()), HSA_SUCCESS);
  // Adding that one plane under 0x01 puts a copy where 0x0F finds it, with the same origin and
  // normal; 0x7F then finds both.
  ASSERT_EQ(hsaVNFormRecipe_addClipPlanes(r, own, 0x01), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipe_getClipPlanes(r, 0x0F, clips.Out()), HSA_SUCCESS);
  ASSERT_EQ(hsaVNPlaneList_getCount(clips), 1);
  EXPECT_EQ(hsaVNPlaneList_getPlane(clips, 0)->origin, hsaVNPlaneList_getPlane(own, 0)->origin);
  EXPECT_EQ(hsaVNPlaneList_getPlane(clips, 0)->normal, hsaVNPlaneList_getPlane(own, 0)->normal);
  ASSERT_EQ(hsaVNFormRecipe_getClipPlanes(r, 0x7F, clips.Out()), HSA_SUCCESS);
  EXPECT_EQ(hsaVNPlaneList_getCount(clips), 2);
  // A null list to add is refused.
  EXPECT_EQ(hsaVNFormRecipe_addClipPlanes(r, nullptr, 0x01), HSA_ERROR);
}

// A new alignment moves the base line, not the body; a thickness set after
// it grows the body about the new line.
TEST_F(Framework, AlignmentKeepsTheBodyAndThicknessGrowsAboutIt) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> wall(Read(1101));
  // After the alignment changes, the faces stay at y = 100 and -100; thickness 300 then grows the
  // body away from what the alignment fixes. Alignment 1 keeps the left face at 100 and moves the
  // right to -200. Alignment 2 grows both sides to ±150. Alignment 3 keeps the right face at -100
  // and moves the left to 200.
  struct Case {
    int alignment;
    double right, left;  // after the thickness is set to 300
  };
  for (const Case& c : {Case{1, -200, 100}, Case{2, -150, 150}, Case{3, -100, 200}}) {
    // A fresh recipe list is read from the same descriptor for each case, so the changes do not
    // carry over.
    Owned<hsaVNFormRecipeList_free> list;
    ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(list.Out(), wall), HSA_SUCCESS);
    vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
    ASSERT_EQ(hsaVNFormRecipe_changeAlignment(r, c.alignment), HSA_SUCCESS);
    vnplane left, right;
    ASSERT_EQ(hsaVNFormRecipeLinear_getLeftAndRightPlane(r, &left, &right), HSA_SUCCESS);
    EXPECT_DOUBLE_EQ(left.origin.y, 100) << c.alignment;
    EXPECT_DOUBLE_EQ(right.origin.y, -100) << c.alignment;
    EXPECT_EQ(hsaVNFormRecipe_getOffsetType(r), c.alignment);
    ASSERT_EQ(hsaVNFormRecipe_setThicknessAbsolute(r, 300), HSA_SUCCESS);
    ASSERT_EQ(hsaVNFormRecipeLinear_getLeftAndRightPlane(r, &left, &right), HSA_SUCCESS);
    EXPECT_DOUBLE_EQ(left.origin.y, c.left) << c.alignment;
    EXPECT_DOUBLE_EQ(right.origin.y, c.right) << c.alignment;
  }
}

// Values come from the fixture's wall 1101: one property, its element's ids, and one feature.
TEST_F(Framework, RecipeAnswersItsPropertiesIdsAndFeatures) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> wall(Read(1101));
  Owned<hsaVNFormRecipeList_free> list;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(list.Out(), wall), HSA_SUCCESS);
  vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
  Owned<hsaVNRecipePropertyList_free> props;
  ASSERT_EQ(hsaVNFormRecipe_getPropertyList(r, props.Out()), HSA_SUCCESS);
  vnrecipeproperty* p = hsaVNRecipePropertyList_getProperty(props, 0);
  EXPECT_STREQ(hsaVNRecipeProperty_getName(p), L"FireRating");
  EXPECT_EQ(hsaVNRecipeProperty_getUnitType(p), 7);
  EXPECT_STREQ(hsaVNRecipeProperty_getValue(p, 0), L"F90");
  // Value index 1 of a property with one value answers null.
  EXPECT_EQ(hsaVNRecipeProperty_getValue(p, 1), nullptr);
  Owned<hsaVNIdList_free> ids;
  ASSERT_EQ(hsaVNFormRecipe_getIdList(r, ids.Out()), HSA_SUCCESS);
  EXPECT_EQ(IdText(ids), L"1101{0B6A2F10-6A4E-4C59-9D1A-3F0F2C1B7A01}");  // its element's
  Owned<hsaVNFeatureList_free> features;
  ASSERT_EQ(hsaVNFormRecipe_getFeatureList(r, features.Out()), HSA_SUCCESS);
  vnfeature* f = hsaVNFeatureList_getFeature(features, 0);
  EXPECT_EQ(hsaVNFeature_getTypeId(f), -100009);
  EXPECT_TRUE(hsaVNFeature_hasMatchingTypeId(f, -100009));
  EXPECT_EQ(hsaVNFeature_getMode(f), 2);
  EXPECT_EQ(hsaVNFeature_getSweep(f), 3);
  DVec3d dir;
  ASSERT_EQ(hsaVNFeature_getDirection(f, &dir), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(dir.Magnitude(), 150);  // the depth
  wchar_t name[32];
  ASSERT_EQ(hsaVNFeature_getName(f, name, 32), HSA_SUCCESS);
  EXPECT_STREQ(name, L"Opening 1");
}

// A feature's numbers, flags and direction read the same however its record was made: set one by
// one, read from the design, copied and moved, stored in a recipe and read back.
TEST_F(Framework, FeatureFieldsReadAlikeHoweverTheRecordWasMade) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> wall(Read(1101));
  Owned<hsaVNFormRecipeList_free> list;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(list.Out(), wall), HSA_SUCCESS);
  vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
  Owned<hsaVNFeatureList_free> read;
  ASSERT_EQ(hsaVNFormRecipe_getFeatureList(r, read.Out()), HSA_SUCCESS);
  // Built with every field set away from its default, so a field lost while copying or storing
  // shows up.
  Owned<hsaVNFeature_free> made(hsaVNFeature_construct(-100006));
  ASSERT_EQ(hsaVNFeature_setMode(made, 4), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFeature_setSweep(made, 1), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFeature_setSuppressed(made, true), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFeature_setInfinite(made, true), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFeature_setClipPlane(made, true), HSA_SUCCESS);
  // A direction of length 75 along y; its length is the depth checked below.
  const DVec3d across{0, 75, 0};
  ASSERT_EQ(hsaVNFeature_setDirection(made, &across), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFeature_setName(made, L"Niche \u00e9 1"), HSA_SUCCESS);
  Owned<hsaVNFeature_free> moved;
  ASSERT_EQ(hsaVNFeature_duplicate(moved.Out(), made), HSA_SUCCESS);
  Transform t = Transform::Identity();
  t.form3d[0][3] = 12.5;
  // A shift of 12.5 along x leaves the direction, and so the depth, unchanged.
  ASSERT_EQ(hsaVNFeature_transform(moved, &t), HSA_SUCCESS);
  Owned<hsaVNFeatureList_free> stored(hsaVNFeatureList_construct());
  Owned<hsaVNFeature_free> copy;
  ASSERT_EQ(hsaVNFeature_duplicate(copy.Out(), made), HSA_SUCCESS);
  // Release hands the copy to the list, and setFeatureList then stores the recipe's own copy of
  // it.
  hsaVNFeatureList_append(stored, copy.Release());
  ASSERT_EQ(hsaVNFormRecipe_setFeatureList(r, stored), HSA_SUCCESS);
  Owned<hsaVNFeatureList_free> back;
  ASSERT_EQ(hsaVNFormRecipe_getFeatureList(r, back.Out()), HSA_SUCCESS);
  const struct {
    const char* name;
    vnfeature* feature;
    int typeId, mode, sweep;
    bool flags;
    double depth;
    const wchar_t* featureName;
  } cases[] = {
      {"read from the design", hsaVNFeatureList_getFeature(read, 0), -100009, 2, 3, false, 150, L"Opening 1"},
      {"set one by one", made, -100006, 4, 1, true, 75, L"Niche \u00e9 1"},
      {"copied and moved", moved, -100006, 4, 1, true, 75, L"Niche \u00e9 1"},
      {"stored and read back", hsaVNFeatureList_getFeature(back, 0), -100006, 4, 1, true, 75, L"Niche \u00e9 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.feature, nullptr);
    EXPECT_EQ(hsaVNFeature_getTypeId(c.feature), c.typeId);
    EXPECT_EQ(hsaVNFeature_getMode(c.feature), c.mode);
    EXPECT_EQ(hsaVNFeature_getSweep(c.feature), c.sweep);
    EXPECT_EQ(hsaVNFeature_getSuppressed(c.feature), c.flags);
    EXPECT_EQ(hsaVNFeature_getInfinite(c.feature), c.flags);
    EXPECT_EQ(hsaVNFeature_isClipPlane(c.feature), c.flags);
    DVec3d direction;
    ASSERT_EQ(hsaVNFeature_getDirection(c.feature, &direction), HSA_SUCCESS);
    EXPECT_DOUBLE_EQ(direction.Magnitude(), c.depth);
    // The buffer is pre-filled so that a name not fully written shows.
    wchar_t name[32] = L"left over";
    ASSERT_EQ(hsaVNFeature_getName(c.feature, name, 32), HSA_SUCCESS);
    EXPECT_STREQ(name, c.featureName);
  }
}

TEST_F(Framework, RecipeKindsAnswerTheirTypes) {
  LoadHouse();
  struct Kind {
    uint64_t id;
    int type;
    bool arc, path, extrusion, structural, sweepable;
  };
  // The types and kind flags of four fixture elements; sweepable says whether getSweepDir
  // succeeds.
  const Kind kinds[] = {{1104, 44, true, false, false, false, true},
                        {1301, 42, false, false, false, false, true},
                        {1401, 31, false, false, true, true, true},
                        {1402, 31, false, true, false, true, false}};
  for (const auto& k : kinds) {
    Owned<hsaElmdscr_freeAll> d(Read(k.id));
    Owned<hsaVNFormRecipeList_free> l;
    ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(l.Out(), d), HSA_SUCCESS) << k.id;
    vnformrecipe* x = hsaVNFormRecipeList_getFormRecipe(l, 0);
    EXPECT_EQ(hsaVNFormRecipe_getType(x), k.type) << k.id;
    EXPECT_EQ(hsaVNFormRecipe_isArcRecipe(x), k.arc) << k.id;
    EXPECT_EQ(hsaVNFormRecipe_isPathRecipe(x), k.path) << k.id;
    EXPECT_EQ(hsaVNFormRecipe_isExtrusionRecipe(x), k.extrusion) << k.id;
    EXPECT_EQ(hsaVNFormRecipe_isStructural(x), k.structural) << k.id;
    DVec3d s;
    EXPECT_EQ(hsaVNFormRecipe_getSweepDir(x, &s) == HSA_SUCCESS, k.sweepable) << k.id;
  }
  Owned<hsaElmdscr_freeAll> space(Read(1501));
  Owned<hsaVNFormRecipeList_free> none;
  // The space has no recipes, so no list is made.
  EXPECT_EQ(hsaVNFormRecipeList_constructFromElmdscr(none.Out(), space), HSA_ERROR);
}

TEST_F(Framework, ArcAndColumnRecipesAnswerTheirShapes) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> arc(Read(1104));
  Owned<hsaVNFormRecipeList_free> l;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(l.Out(), arc), HSA_SUCCESS);
  double inner = 0, outer = 0, radius = 0, sw = 0;
  DPoint3d centre;
  // This form of isArcRecipe also answers the centre, radius and sweep.
  ASSERT_TRUE(hsaVNFormRecipe_isArcRecipe(hsaVNFormRecipeList_getFormRecipe(l, 0), &centre, &radius, &sw));
  EXPECT_EQ(centre, (DPoint3d{0, 2000, 0}));
  EXPECT_DOUBLE_EQ(radius, 2000);
  ASSERT_EQ(hsaVNFormRecipeArc_getLeftAndRightCylinder(hsaVNFormRecipeList_getFormRecipe(l, 0), &inner, &outer),
            HSA_SUCCESS);
  // The two side cylinders lie 100 either side of the 2000 radius.
  EXPECT_DOUBLE_EQ(inner, 1900);
  EXPECT_DOUBLE_EQ(outer, 2100);
  Owned<hsaElmdscr_freeAll> column(Read(1401));
  // Out frees the arc's list before the column's list is read into l.
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(l.Out(), column), HSA_SUCCESS);
  wchar_t name[32];
  ASSERT_EQ(hsaVNFormRecipe_getSectionName(hsaVNFormRecipeList_getFormRecipe(l, 0), name, 32), HSA_SUCCESS);
  EXPECT_STREQ(name, L"300x300");
}

// Each setter starts with a cleared stale flag and its own generation. A call must mark the body
// stale and raise the generation exactly when it succeeds, and a refused call must leave both
// alone.
TEST_F(Framework, SettersChangeParametersAndMarkBodiesStale) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> wall(Read(1101));
  Owned<hsaVNFormRecipeList_free> list;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(list.Out(), wall), HSA_SUCCESS);
  vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
  EXPECT_FALSE(hsa::framework::BodyStale(r));
  const DPoint3d a{0, 0, 0}, b{0, 5000, 0};
  struct Setter {
    const char* what;
    std::function<StatusInt(vnformrecipe*)> set;
    bool ok;
  };
  // Refused: thickness 0, a NaN height, offset type 4, and a base line of zero length. The setters
  // run in order on one recipe, so their effects add up.
  const Setter setters[] = {
      {"thickness", [](vnformrecipe* x) { return hsaVNFormRecipe_setThicknessAbsolute(x, 300); }, true},
      {"zero thickness", [](vnformrecipe* x) { return hsaVNFormRecipe_setThicknessAbsolute(x, 0); }, false},
      {"nan height", [](vnformrecipe* x) { return hsaVNFormRecipe_setTopFixedHeight(x, std::nan("")); }, false},
      {"height", [](vnformrecipe* x) { return hsaVNFormRecipe_setTopFixedHeight(x, 3000); }, true},
      {"offset type", [](vnformrecipe* x) { return hsaVNFormRecipe_setOffsetType(x, 1); }, true},
      {"offset type 4", [](vnformrecipe* x) { return hsaVNFormRecipe_setOffsetType(x, 4); }, false},
      {"base offset", [](vnformrecipe* x) { return hsaVNFormRecipe_offsetBase(x, 50); }, true},
      {"alignment", [](vnformrecipe* x) { return hsaVNFormRecipe_changeAlignment(x, 2); }, true},
      {"baseline", [&](vnformrecipe* x) { return hsaVNFormRecipeLinear_setBaseLine(x, &a, &b); }, true},
      {"zero baseline", [&](vnformrecipe* x) { return hsaVNFormRecipeLinear_setBaseLine(x, &a, &a); }, false},
      {"P plane",
       [](vnformrecipe* x) {
         // The P plane's normal (-2, 0, 0) is stored at unit length.
         const vnplane p{{0, 0, 0}, {-2, 0, 0}};
         return hsaVNFormRecipe_setPPlane(x, &p);
       },
       true},
      {"features", [](vnformrecipe* x) { return hsaVNFormRecipe_stripFeaturesByTypeId(x, -100009); }, true},
  };
  for (const auto& s : setters) {
    const uint64_t before = hsa::framework::ParameterGeneration(r);
    hsa::framework::ClearBodyStale(r);
    EXPECT_EQ(s.set(r) == HSA_SUCCESS, s.ok) << s.what;
    EXPECT_EQ(hsa::framework::BodyStale(r), s.ok) << s.what;
    EXPECT_EQ(hsa::framework::ParameterGeneration(r) > before, s.ok) << s.what;
  }
  double t = 0, h = 0;
  hsaVNFormRecipe_getThickness(r, &t);
  hsaVNFormRecipe_getHeight(r, &h);
  EXPECT_EQ(t, 300);
  EXPECT_EQ(h, 3000);
  // Alignment 2 put the base on the centre line after offset type 1 was set.
  EXPECT_EQ(hsaVNFormRecipe_getOffsetType(r), 2);
  DPoint3d s, e;
  ASSERT_EQ(hsaVNFormRecipeLinear_getEndPoints(r, &s, &e), HSA_SUCCESS);
  // The base line now ends at b = (0, 5000, 0).
  EXPECT_EQ(e, b);
  ASSERT_NE(hsaVNFormRecipe_getPPlane(r), nullptr);
  EXPECT_DOUBLE_EQ(hsaVNFormRecipe_getPPlane(r)->normal.x, -1);  // normalised
  Owned<hsaVNFeatureList_free> features;
  hsaVNFormRecipe_getFeatureList(r, features.Out());
  EXPECT_EQ(hsaVNEntityList_getCount(features), 0);
  // Offset type 1 (body at -t) shifted by 50: the body spans local y from -250 to 50; along +y the
  // local y axis is world -x, so the left face lies at x = -50 and the right one at x = 250.
  vnplane left, right;
  ASSERT_EQ(hsaVNFormRecipeLinear_getLeftAndRightPlane(r, &left, &right), HSA_SUCCESS);
  EXPECT_DOUBLE_EQ(left.origin.x, -50);
  EXPECT_DOUBLE_EQ(left.normal.x, -1);
  EXPECT_DOUBLE_EQ(right.origin.x, 250);
  // The stored element is untouched until written back.
  Owned<hsaVNFormRecipeList_free> stored;
  // Reading 1101 again from the model gives the old thickness of 200: the setters changed only the
  // recipe's copy.
  ASSERT_EQ(hsaVNModelRef_readFormRecipeListById(hsaModelRef_getActive(), 1101, stored.Out(), 63), HSA_SUCCESS);
  hsaVNFormRecipe_getThickness(hsaVNFormRecipeList_getFormRecipe(stored, 0), &t);
  EXPECT_EQ(t, 200);
}

TEST_F(Framework, FeatureListsAreCopies) {
  vnfeaturelist* list = hsaVNFeatureList_construct();
  vnfeature* clip = hsaVNFeature_construct(-100015);
  // Type -100015 accepts mode 2 but not mode 7, and sweep 0 is refused.
  ASSERT_EQ(hsaVNFeature_setMode(clip, 7), HSA_ERROR);
  ASSERT_EQ(hsaVNFeature_setMode(clip, 2), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFeature_setSweep(clip, 0), HSA_ERROR);
  ASSERT_EQ(hsaVNFeature_setClipPlane(clip, true), HSA_SUCCESS);
  hsaVNFeatureList_append(list, clip);
  vnfeature* opening = hsaVNFeature_construct(-100009);
  const DVec3d d{0, 100, 0};
  hsaVNFeature_setDirection(opening, &d);
  hsaVNFeature_setSuppressed(opening, true);
  // prepend puts opening ahead of clip, which is now second.
  hsaVNFeatureList_prepend(list, opening);
  EXPECT_EQ(hsaVNFeatureList_getFeature(list, 0), opening);

  vnformrecipelist* recipes = nullptr;
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(ReadAll(kHouse), File("h.plx"), &error)) << error;
  ASSERT_EQ(hsaVNModelRef_readFormRecipeListById(nullptr, 1102, &recipes), HSA_SUCCESS);
  vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  // setFeatureList copies the list: renaming opening afterwards leaves the stored copy unnamed,
  // and the clip flag survives the copy.
  ASSERT_EQ(hsaVNFormRecipe_setFeatureList(r, list), HSA_SUCCESS);
  hsaVNFeature_setName(opening, L"changed later");  // the recipe holds a copy
  vnfeaturelist* back = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getFeatureList(r, &back), HSA_SUCCESS);
  ASSERT_EQ(hsaVNEntityList_getCount(back), 2);
  wchar_t name[32];
  hsaVNFeature_getName(hsaVNFeatureList_getFeature(back, 0), name, 32);
  EXPECT_STREQ(name, L"");
  EXPECT_TRUE(hsaVNFeature_isClipPlane(hsaVNFeatureList_getFeature(back, 1)));
  hsaVNFeatureList_free(&back);
  ASSERT_EQ(hsaVNFormRecipe_freeUnusedFeatures(r), HSA_SUCCESS);  // drops the suppressed one
  hsaVNFormRecipe_getFeatureList(r, &back);
  ASSERT_EQ(hsaVNEntityList_getCount(back), 1);
  EXPECT_EQ(hsaVNFeature_getTypeId(hsaVNFeatureList_getFeature(back, 0)), -100015);
  hsaVNFeatureList_free(&back);

  // unlink takes opening out of the original list and hands it back; the caller then owns and
  // frees it.
  vnfeature* gone = hsaVNFeatureList_unlink(list, opening);
  EXPECT_EQ(gone, opening);
  EXPECT_EQ(hsaVNEntityList_getCount(list), 1);
  const DVec3d up{0, 0, 10};
  // Moving a feature translates positions only.
  hsaVNFeature_move(gone, &up);
  DVec3d after;
  hsaVNFeature_getDirection(gone, &after);
  EXPECT_EQ(after, d);  // a direction does not move
  hsaVNFeature_free(&gone);
  hsaVNFeatureList_free(&list);
  hsaVNFormRecipeList_free(&recipes);
}

// A clip by a plane gives its plane back, moved with the feature, its normal of unit length; a
// feature that clips by no plane of its own gives none.
TEST_F(Framework, AClipByAPlaneGivesItsPlaneBack) {
  const vnplane top{{0, 0, 2500}, {0, 0, -4}};
  // top lies 2500 up, with a normal of length 4 facing down.
  Owned<hsaVNFeature_free> clip(hsaVNFeature_construct(-100005));
  ASSERT_EQ(hsaVNFeature_setClipPlane(clip, &top), HSA_SUCCESS);
  Transform t = Transform::Identity();
  t.form3d[2][3] = 500;
  ASSERT_EQ(hsaVNFeature_transform(clip, &t), HSA_SUCCESS);
  vnplane back{};
  // After a shift of 500 up, the plane comes back at 3000 with normal (0, 0, -1).
  ASSERT_EQ(hsaVNFeature_getClipPlane(clip, &back), HSA_SUCCESS);
  EXPECT_EQ(back.origin, (DPoint3d{0, 0, 3000}));
  EXPECT_EQ(back.normal, (DVec3d{0, 0, -1}));
  EXPECT_EQ(hsaVNFeature_getClipPlane(clip, nullptr), HSA_ERROR);
  // A clip flagged by setClipPlane(true) has no plane of its own, and setClipPlane(false) takes
  // the plane away again.
  Owned<hsaVNFeature_free> flagged(hsaVNFeature_construct(-100005));
  ASSERT_EQ(hsaVNFeature_setClipPlane(flagged, true), HSA_SUCCESS);
  EXPECT_EQ(hsaVNFeature_getClipPlane(flagged, &back), HSA_ERROR);
  ASSERT_EQ(hsaVNFeature_setClipPlane(clip, false), HSA_SUCCESS);
  EXPECT_EQ(hsaVNFeature_getClipPlane(clip, &back), HSA_ERROR);
  EXPECT_EQ(hsaVNFeature_getClipPlane(nullptr, &back), HSA_ERROR);
}

TEST_F(Framework, RecipesTransformWithTheirPlanesAndFeatures) {
  LoadHouse();
  vnformrecipelist* list = nullptr;
  ASSERT_EQ(hsaVNModelRef_readFormRecipeListById(nullptr, 1101, &list), HSA_SUCCESS);
  Transform t;  // a quarter turn about z, then 1000 along x
  // The transform maps a point (x, y, z) to (1000 - y, x, z) and a direction (x, y, z) to (-y, x,
  // z).
  t.InitFromOriginAndVectors(DPoint3d{1000, 0, 0}, DVec3d{0, 1, 0}, DVec3d{-1, 0, 0}, DVec3d{0, 0, 1});
  ASSERT_EQ(hsaVNFormRecipeList_transform(list, &t), HSA_SUCCESS);
  vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(list, 0);
  DPoint3d s, e;
  hsaVNFormRecipeLinear_getBaseLine(r, &s, &e);
  // The base start goes to x = 1000 and its end, at x = 6000, to y = 6000; the Q plane's normal
  // ends along -y.
  EXPECT_NEAR(s.x, 1000, 1e-9);
  EXPECT_NEAR(e.y, 6000, 1e-9);
  EXPECT_NEAR(hsaVNFormRecipe_getQPlane(r)->normal.y, -1, 1e-12);
  vnfeaturelist* f = nullptr;
  hsaVNFormRecipe_getFeatureList(r, &f);
  DVec3d dir;
  hsaVNFeature_getDirection(hsaVNFeatureList_getFeature(f, 0), &dir);
  EXPECT_NEAR(dir.x, -150, 1e-9);  // directions turn, never move
  EXPECT_NEAR(dir.y, 0, 1e-9);
  double thickness = 0;
  hsaVNFormRecipe_getThickness(r, &thickness);
  // Thickness is a size and does not change.
  EXPECT_EQ(thickness, 200);
  hsaVNFeatureList_free(&f);
  hsaVNFormRecipeList_free(&list);
}

// A record copied to be written takes the blocks of the record freed last where its shape allows:
// the copy is the record all the same, whatever was kept (kinds of numbers, -0, names, lengths).
TEST(RecordCopies, AreTheRecordWhateverRecordLentItsBlocks) {
  using hsa::fw::ojson;
  struct Case {
    const char *kept, *record;
  };
  // kept is the record freed last and record the one being copied. The cases cover the same shape
  // with new values, integers against floats, -0.0, shorter and longer arrays, and a longer
  // string. They also cover other, reordered or extra keys, other kinds, no kept record at all,
  // and larger values.
  const Case cases[] = {
      {R"({"a": [1.5, 2.5], "s": "abc", "f": true})", R"({"a": [3.5, 4.5], "s": "de", "f": false})"},
      {R"({"p": [1.0, 2.0, 3.0]})", R"({"p": [1, 2, 3]})"},
      {R"({"p": [1, 2, 0]})", R"({"p": [1.5, -2, -0.0]})"},
      {R"({"p": [1, 2]})", R"({"p": [1, 2, 3]})"},
      {R"({"p": [1, 2, 3]})", R"({"p": [1, 2]})"},
      {R"({"k": "a"})", R"({"k": "a text longer than the room the kept one had"})"},
      {R"({"a": 1, "b": 2})", R"({"a": 1, "c": 2})"},
      {R"({"a": 1, "b": 2})", R"({"b": 2, "a": 1})"},
      {R"({"a": 1})", R"({"a": 1, "b": [2]})"},
      {R"({"x": [1], "u": 1, "n": null})", R"({"x": {"y": 1}, "u": -1, "n": true})"},
      {R"(null)", R"({"base": {"start": [0, 0, 0]}, "features": [{"tool": {"profile": [[1, 2, 3]]}}]})"},
      {R"({"base": {"start": [0.5, 0, 0]}, "features": [{"tool": {"profile": [[1, 2, 3]]}}]})",
       R"({"base": {"start": [25000, 0, 0]}, "features": [{"tool": {"profile": [[26000, 0, 2100]]}}]})"},
  };
  for (const Case& c : cases) {
    const ojson record = ojson::parse(c.record);
    // The kept record is handed over right before each copy, so each case sees only its own.
    hsa::fw::KeepFreedRecord(hsa::core::SharedJson(ojson::parse(c.kept)));
    const std::shared_ptr<ojson> copy = hsa::fw::CopyRecord(record);
    // Both SameJson and the dump are checked: 1 and 1.0 compare equal in nlohmann's JSON yet print
    // differently, and the copy must match on both.
    EXPECT_TRUE(hsa::fw::SameJson(*copy, record)) << c.kept << " -> " << c.record;
    EXPECT_EQ(copy->dump(), record.dump()) << c.kept << " -> " << c.record;
  }
  // Nothing is left kept for the tests that follow.
  hsa::fw::KeepFreedRecord(nullptr);
}

// A recipe freed as its thread ends, after the record kept for the thread's next copy went (the
// thread's values are freed in the reverse order of their making), frees its own record.
TEST(RecordCopies, ARecipeFreedAsItsThreadEndsFreesItsRecord) {
  // No expectation is written: the test passes when the thread ends without a crash.
  std::thread([] {
    thread_local std::unique_ptr<vnformrecipe> last;  // made first, so freed last
    last = std::make_unique<vnformrecipe>();
    last->Edit() = hsa::fw::ojson::parse(R"({"base": {"start": [0, 0, 0]}})");
    auto first = std::make_unique<vnformrecipe>();
    first->Edit() = hsa::fw::ojson::parse(R"({"base": {"start": [1, 0, 0]}})");
    first.reset();  // its record kept for the thread's next copy, which is made after `last`
  }).join();
}

// A recipe freed while its features still read its record lends nothing: the features keep it.
// One freed alone lends its blocks, and a recipe moved in them reads as moved in fresh ones.
TEST_F(Framework, RecipesFreedLendTheirRecordOnlyWhenNothingElseHoldsIt) {
  LoadHouse();
  Transform t;
  t.InitFromOriginAndVectors(DPoint3d{1000, 0, 0}, DVec3d{0, 1, 0}, DVec3d{-1, 0, 0}, DVec3d{0, 0, 1});
  // Reads a recipe list by id and turns it, so each call builds and moves a new record.
  auto moved = [&](uint64_t id) {
    vnformrecipelist* list = nullptr;
    EXPECT_EQ(hsaVNModelRef_readFormRecipeListById(nullptr, id, &list), HSA_SUCCESS);
    EXPECT_EQ(hsaVNFormRecipeList_transform(list, &t), HSA_SUCCESS);
    return list;
  };
  vnformrecipelist* wall = moved(1102);
  // The text of 1102's moved record; every later read of 1102 must match it.
  const std::string first = hsaVNFormRecipeList_getFormRecipe(wall, 0)->Record().dump();
  vnfeaturelist* features = nullptr;
  ASSERT_EQ(hsaVNFormRecipe_getFeatureList(hsaVNFormRecipeList_getFormRecipe(wall, 0), &features), HSA_SUCCESS);
  ASSERT_EQ(hsaVNEntityList_getCount(features), 1);
  const vnfeature* feature = hsaVNFeatureList_getFeature(features, 0);
  const std::string tool = feature->J().dump();
  // The list is freed while features still holds the recipe's record.
  hsaVNFormRecipeList_free(&wall);
  // Reads of other elements between the reads of 1102 change which blocks are free, and each read
  // of 1102 must still print the same.
  for (uint64_t id : {1102, 1101, 1102, 1104, 1102}) {
    vnformrecipelist* other = moved(id);
    if (id == 1102) {
      EXPECT_EQ(hsaVNFormRecipeList_getFormRecipe(other, 0)->Record().dump(), first);
    }
    hsaVNFormRecipeList_free(&other);
  }
  // The feature and its host record keep what they had when the list was freed.
  EXPECT_EQ(feature->J().dump(), tool);
  EXPECT_EQ(feature->Host()->Record().dump(), first);
  hsaVNFeatureList_free(&features);
}

// A record moves by its keys: a list of three numbers is a position that moves, or under a
// direction's key a vector that only turns (a normal stays of length 1); lists inside lists take
// their holder's key; a key that only resembles one of those is a position's; anything else stays.
TEST_F(Framework, RecordsMoveByTheirKeys) {
  Transform t;  // a quarter turn about z, then 1000 along x: (x, y, z) to (1000 - y, x, z)
  t.InitFromOriginAndVectors(DPoint3d{1000, 0, 0}, DVec3d{0, 1, 0}, DVec3d{-1, 0, 0}, DVec3d{0, 0, 1});
  // Examples: start (1, 2, 3) moves to (998, 1, 3), while a direction (1, 2, 3) only turns, to
  // (-2, 1, 3). normal (0, 3, 4) turns to (-3, 0, 4) and is scaled to (-0.6, 0, 0.8). A
  // twelve-number localCoords turns its axes and moves its origin (5, 6, 7) to (994, 5, 7), while
  // eleven numbers stay. An arc's start angle turns by a quarter turn and its sweep stays. A box
  // under tool keeps sorted corners, low (998, 0, 0) and high (1000, 1, 3); under tools its
  // corners move as plain positions.
  const struct {
    const char* record;
    const char* moved;
  } cases[] = {
      {R"({"start": [1, 2, 3], "thickness": 200, "name": "a"})",
       R"({"start":[998.0,1.0,3.0],"thickness":200,"name":"a"})"},
      {R"({"direction": [1, 2, 3], "sweepDirection": [1, 2, 3], "uAxis": [1, 2, 3], "vAxis": [1, 2, 3]})",
       R"({"direction":[-2.0,1.0,3.0],"sweepDirection":[-2.0,1.0,3.0],"uAxis":[-2.0,1.0,3.0],"vAxis":[-2.0,1.0,3.0]})"},
      {R"({"extrude": [1, 2, 3], "axis": [1.5, 2, 3], "normal": [0, 3, 4]})",
       R"({"extrude":[-2.0,1.0,3.0],"axis":[-2.0,1.5,3.0],"normal":[-0.6,0.0,0.8]})"},
      {R"({"directions": [1, 2, 3], "Normal": [1, 2, 3], "axi": [1, 2, 3]})",
       R"({"directions":[998.0,1.0,3.0],"Normal":[998.0,1.0,3.0],"axi":[998.0,1.0,3.0]})"},
      {R"({"profile": [[1, 2, 3], [4, 5, 6]], "direction": [[1, 2, 3]], "x": {"normal": [[0, 2, 0]]}})",
       R"({"profile":[[998.0,1.0,3.0],[995.0,4.0,6.0]],"direction":[[-2.0,1.0,3.0]],"x":{"normal":[[-1.0,0.0,0.0]]}})"},
      {R"({"a": [1, "2", 3], "b": [1, 2], "c": [1, 2, 3, 4], "d": [1, true, 3], "e": [null, 2, 3]})",
       R"({"a":[1,"2",3],"b":[1,2],"c":[1,2,3,4],"d":[1,true,3],"e":[null,2,3]})"},
      {R"({"localCoords": [1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7]})",
       R"({"localCoords":[0.0,-1.0,0.0,994.0,1.0,0.0,0.0,5.0,0.0,0.0,1.0,7.0]})"},
      {R"({"localCoords": [1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1]})", R"({"localCoords":[1,0,0,5,0,1,0,6,0,0,1]})"},
      {R"({"kind": "arc", "base": {"centre": [0, 0, 0], "start": 0, "sweep": 1}})",
       R"({"kind":"arc","base":{"centre":[1000.0,0.0,0.0],"start":1.5707963267948966,"sweep":1}})"},
      {R"({"kind": "line", "base": {"start": 0}, "x": {"kind": "arc", "base": {"start": 0}}})",
       R"({"kind":"line","base":{"start":0},"x":{"kind":"arc","base":{"start":1.5707963267948966}}})"},
      {R"({"tool": {"box": {"low": [0, 0, 0], "high": [1, 2, 3]}}})",
       R"({"tool":{"box":{"low":[998.0,0.0,0.0],"high":[1000.0,1.0,3.0]}}})"},
      {R"({"tools": {"box": {"low": [0, 0, 0], "high": [1, 2, 3]}}})",
       R"({"tools":{"box":{"low":[1000.0,0.0,0.0],"high":[998.0,1.0,3.0]}}})"},
      {R"({"tool": {"box": {"low": [0, 0, 0]}, "profile": [[1, 2, 3]]}})",
       R"({"tool":{"box":{"low":[1000.0,0.0,0.0]},"profile":[[998.0,1.0,3.0]]}})"},
  };
  // Values left alone keep their integer form, while moved ones are written as floats.
  for (const auto& c : cases) {
    hsa::core::ojson record = hsa::core::ojson::parse(c.record);
    hsa::fw::TransformRecord(record, t);
    EXPECT_EQ(record.dump(), c.moved) << c.record;
  }
}

// An element's record or key is found by its whole key: no longer or shorter key that begins alike,
// and a null value is no record.
TEST_F(Framework, RecordsAreFoundByTheirWholeKey) {
  // A bare descriptor whose record holds keys that begin alike, a null label, and an empty key.
  KCElementDescr* d = hsa::core::NewDescr(2);
  hsa::core::Data(d) = hsa::core::ojson::parse(
      R"({"form": {"recipes": []}, "formX": 1, "fo": 2, "flags": ["smart"], "label": null, "": 3})");
  const struct {
    const char* key;
    const char* found;  // its value's text, or null for none
  } cases[] = {
      {"form", R"({"recipes":[]})"},
      {"formX", "1"},
      {"fo", "2"},
      {"flags", R"(["smart"])"},
      {"", "3"},
      {"f", nullptr},
      {"forms", nullptr},
      {"formXY", nullptr},
      {"flag", nullptr},
      {"label", nullptr},
      {"Form", nullptr},
      {"ids", nullptr},
  };
  for (const auto& c : cases) {
    const hsa::core::ojson* r = hsa::fw::Record(d, c.key);
    // Looking up by the shared text must give the very same pointer.
    EXPECT_EQ(hsa::fw::Record(d, hsa::core::MemberName(c.key)), r) << c.key;  // by the shared text alike
    if (c.found) {
      ASSERT_NE(r, nullptr) << c.key;
      EXPECT_EQ(r->dump(), c.found) << c.key;
    } else {
      EXPECT_EQ(r, nullptr) << c.key;
    }
  }
  // A null descriptor gives null by either kind of key.
  EXPECT_EQ(hsa::fw::Record(nullptr, "form"), nullptr);
  EXPECT_EQ(hsa::fw::Record(nullptr, hsa::fw::EKeys().form), nullptr);
  // FreeChain frees the descriptor made by NewDescr.
  hsa::core::FreeChain(d);
}

TEST_F(Framework, ExtraDataOfKind40IsReplacedAsAWhole) {
  LoadHouse();
  KCElementDescr* wall = Read(1101);
  StringList* lines = nullptr;
  ASSERT_EQ(hsaVNForm_getExtraData(wall, 40, &lines), HSA_SUCCESS);
  ASSERT_EQ(hsaStringList_getCount(lines), 2);
  // Kind 40 holds two lines on the fixture wall; kind 41 holds none.
  EXPECT_STREQ(hsaStringList_getMember(lines, 0), L"PROPERTYNAME,Pset_WallCommon");
  hsaStringList_destroy(lines);
  StringList* other = nullptr;
  EXPECT_EQ(hsaVNForm_getExtraData(wall, 41, &other), HSA_ERROR);

  StringList* set = hsaStringList_create(0, 1);
  hsaStringList_insertMember(set, L"PROPERTYNAME,Custom", -1);
  hsaStringList_insertMember(set, L"PROPERTY,IfcReal,Ratio,0.5", -1);
  // Three lines, the last with non-ASCII text, replace the two lines entirely rather than being
  // merged with them.
  hsaStringList_insertMember(set, L"PROPERTY,IfcLabel,Note,\u00e9t\u00e9", -1);
  ASSERT_EQ(hsaVNForm_setExtraData(wall, 40, set), HSA_SUCCESS);
  hsaStringList_destroy(set);
  // Written back, saved and loaded again, all three lines come back in order, é included.
  ASSERT_EQ(hsaElmdscr_rewriteByModelRef(wall, nullptr, hsaModelRef_getActive(), wall->filePos), HSA_SUCCESS);
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(File("x.plx"), &error)) << error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(File("x.plx"), &error)) << error;
  KCElementDescr* again = Read(1101);
  ASSERT_EQ(hsaVNForm_getExtraData(again, 40, &lines), HSA_SUCCESS);
  ASSERT_EQ(hsaStringList_getCount(lines), 3);
  EXPECT_STREQ(hsaStringList_getMember(lines, 2), L"PROPERTY,IfcLabel,Note,\u00e9t\u00e9");
  hsaStringList_destroy(lines);
  ASSERT_EQ(hsaVNForm_setExtraData(again, 40, nullptr), HSA_SUCCESS);  // removes it
  EXPECT_EQ(hsaVNForm_getExtraData(again, 40, &lines), HSA_ERROR);
  hsaElmdscr_freeAll(&again);
  hsaElmdscr_freeAll(&wall);
}

// What the element carries is its recipes' extra data, unless a recipe has its own of that kind; copies
// keep it.
TEST_F(Framework, RecipesOfAFormCarryItsExtraData) {
  LoadHouse();
  KCElementDescr* wall = Read(1101);
  hsa::Owned<hsaVNFormRecipeList_free> recipes;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), wall), HSA_SUCCESS);
  vnformrecipe* copy = nullptr;
  // duplicateId copies the recipe and keeps its id. Once appended, the copy must answer the same
  // extra data as the original.
  ASSERT_EQ(hsaVNFormRecipe_duplicateId(&copy, hsaVNFormRecipeList_getFormRecipe(recipes, 0)), HSA_SUCCESS);
  hsaVNFormRecipeList_append(recipes, copy);
  for (int k : {0, 1}) {
    StringList* lines = nullptr;
    ASSERT_EQ(hsaVNFormRecipe_getExtraData(hsaVNFormRecipeList_getFormRecipe(recipes, k), 40, &lines), HSA_SUCCESS);
    ASSERT_EQ(hsaStringList_getCount(lines), 2);
    EXPECT_STREQ(hsaStringList_getMember(lines, 1), L"PROPERTY,IfcLabel,Reference,W-01");
    hsaStringList_destroy(lines);
  }
  hsaElmdscr_freeAll(&wall);
  // A recipe's own lines stand; an element without extra data gives its recipes none.
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"name": "M", "elements": [)"
      R"({"id": 5, "pos": 1, "type": 2, "extraData": {"40": ["PROPERTYNAME,Element"]}, "form": {"recipes": [)"
      R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [1000, 0, 0]}, "thickness": 100, "height": 100,)"
      R"( "extraData": {"40": ["PROPERTYNAME,Recipe"]}}]}},)"
      R"({"id": 6, "pos": 2, "type": 2, "form": {"recipes": [)"
      R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [1000, 0, 0]}, "thickness": 100, "height": 100}]}}]}]})"));
  // Element 5's recipe answers its own line rather than the element's; element 6 and its recipe
  // have none.
  for (const auto& [position, expected] :
       {std::pair<uint32_t, const wchar_t*>{1, L"PROPERTYNAME,Recipe"}, {2, nullptr}}) {
    KCElementDescr* element = nullptr;
    ASSERT_EQ(hsaElmdscr_read(&element, position, hsaModelRef_getActive()), HSA_SUCCESS);
    hsa::Owned<hsaVNFormRecipeList_free> list;
    ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(list.Out(), element), HSA_SUCCESS);
    StringList* lines = nullptr;
    const StatusInt found = hsaVNFormRecipe_getExtraData(hsaVNFormRecipeList_getFormRecipe(list, 0), 40, &lines);
    if (expected) {
      ASSERT_EQ(found, HSA_SUCCESS);
      EXPECT_STREQ(hsaStringList_getMember(lines, 0), expected);
    } else {
      EXPECT_EQ(found, HSA_ERROR);
    }
    // lines is destroyed on both paths, null included.
    hsaStringList_destroy(lines);
    hsaElmdscr_freeAll(&element);
  }
}

// A recipe's own extra data of a kind is set on its record and saved with it; for the kinds it has
// none of, its element's are answered.
TEST_F(Framework, ARecipesOwnExtraDataIsSavedWithItBesideItsElements) {
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"name": "M", "elements": [)"
      R"({"id": 5, "pos": 1, "type": 2, "extraData": {"40": ["PROPERTYNAME,Element"]}, "form": {"recipes": [)"
      R"({"kind": "linear", "base": {"start": [0, 0, 0], "end": [1000, 0, 0]}, "thickness": 100, "height": 100}]}}]}]})"));
  PlxModelRef* model = hsaModelRef_getActive();
  Owned<hsaElmdscr_freeAll> element;
  ASSERT_EQ(hsaElmdscr_read(element.Out(), 1, model), HSA_SUCCESS);
  Owned<hsaVNFormRecipeList_free> recipes;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), element), HSA_SUCCESS);
  vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  StringList* set = hsaStringList_create(0, 1);
  hsaStringList_insertMember(set, L"Own", -1);
  // Kind 41 is set on the recipe's own record; a null recipe and a negative kind are refused.
  ASSERT_EQ(hsaVNFormRecipe_setExtraData(recipe, 41, set), HSA_SUCCESS);
  hsaStringList_destroy(set);
  EXPECT_EQ(hsaVNFormRecipe_setExtraData(nullptr, 41, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNFormRecipe_setExtraData(recipe, -1, nullptr), HSA_ERROR);
  const auto first = [](const vnformrecipe* r, int kind) {
    StringList* lines = nullptr;
    if (hsaVNFormRecipe_getExtraData(r, kind, &lines) != HSA_SUCCESS) return std::wstring(L"(none)");
    std::wstring text = hsaStringList_getMember(lines, 0);
    hsaStringList_destroy(lines);
    return text;
  };
  EXPECT_EQ(first(recipe, 41), L"Own");
  EXPECT_EQ(first(recipe, 40), L"PROPERTYNAME,Element");
  // Saved as an element of its own, which has no extra data of its own: the recipe's stays.
  const uint32_t position = hsaModelRef_getEof(model);
  // The new element goes at the end of file read just before, so its position is known ahead of
  // the save.
  ASSERT_TRUE(hsaVNModelRef_saveFormRecipeList(model, recipes));
  Owned<hsaElmdscr_freeAll> written;
  ASSERT_EQ(hsaElmdscr_read(written.Out(), position, model), HSA_SUCCESS);
  Owned<hsaVNFormRecipeList_free> again;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(again.Out(), written), HSA_SUCCESS);
  EXPECT_EQ(first(hsaVNFormRecipeList_getFormRecipe(again, 0), 41), L"Own");
  // The element written from the recipe has no kind 40 of its own, so the original element's line
  // is no longer answered.
  EXPECT_EQ(first(hsaVNFormRecipeList_getFormRecipe(again, 0), 40), L"(none)");
  // Set to nothing, the kind goes.
  ASSERT_EQ(hsaVNFormRecipe_setExtraData(recipe, 41, nullptr), HSA_SUCCESS);
  // Setting null removes kind 41 again.
  EXPECT_EQ(first(recipe, 41), L"(none)");
}

TEST_F(Framework, CompoundFormsHoldTheirLeaves) {
  LoadHouse();
  // 1103 is the fixture's compound wall. Its compound form has the element's id and three leaves
  // whose thicknesses add up to 365.
  KCElementDescr* wall = Read(1103);
  vncompoundformlist* list = nullptr;
  ASSERT_EQ(hsaVNCompoundFormList_constructFromElmdscr(&list, wall), HSA_SUCCESS);
  vncompoundform* cf = hsaVNCompoundFormList_getCompoundForm(list, 0);
  EXPECT_EQ(hsaVNCompoundForm_getId(cf), 1103u);
  vnformrecipelist* leaves = nullptr;
  ASSERT_EQ(hsaVNCompoundForm_getLeaves(cf, &leaves), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(leaves), 3);
  double total = 0;
  for (vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(leaves, 0); r; r = hsaVNFormRecipeList_getNext(leaves, r)) {
    double t = 0;
    ASSERT_EQ(hsaVNFormRecipeLinear_getThickness(r, &t), HSA_SUCCESS);
    total += t;
  }
  EXPECT_EQ(total, 365);
  int kind = 0;
  uint64_t id = 0;
  // The element ref reports kind 2 with its own id for the compound, and kind 1 for the plain form
  // 1101.
  ASSERT_EQ(hsaVNElementRef_getFormOrCompoundFormParentId(wall->elementRef, &kind, &id), HSA_SUCCESS);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(id, 1103u);
  KCElementDescr* single = Read(1101);
  ASSERT_EQ(hsaVNElementRef_getFormOrCompoundFormParentId(single->elementRef, &kind, &id), HSA_SUCCESS);
  EXPECT_EQ(kind, 1);
  vncompoundform* byId = nullptr;
  ASSERT_EQ(hsaVNModelRef_readCompoundFormById(nullptr, 1103, &byId), HSA_SUCCESS);
  // 1101 is no compound form, so reading it as one fails; byId still holds the compound read
  // before and is freed once.
  EXPECT_EQ(hsaVNModelRef_readCompoundFormById(nullptr, 1101, &byId), HSA_ERROR);
  hsaVNCompoundForm_free(&byId);
  vncompoundformlist* none = nullptr;
  EXPECT_EQ(hsaVNCompoundFormList_constructFromElmdscr(&none, single), HSA_ERROR);
  hsaVNFormRecipeList_free(&leaves);
  hsaVNCompoundFormList_free(&list);
  hsaElmdscr_freeAll(&wall);
  hsaElmdscr_freeAll(&single);
}

// A list taken over lands after the recipe named, or at the end; a recipe not in the list
// refuses it and leaves both lists as they were.
TEST_F(Framework, InsertedListFollowsTheRecipeNamed) {
  LoadHouse();
  Owned<hsaVNFormRecipeList_free> list;
  vncompoundform* cf = nullptr;
  // The leaves of 1103 are the source, and their unique ids give the order the target must keep.
  ASSERT_EQ(hsaVNModelRef_readCompoundFormById(nullptr, 1103, &cf), HSA_SUCCESS);
  ASSERT_EQ(hsaVNCompoundForm_getLeaves(cf, list.Out()), HSA_SUCCESS);
  hsaVNCompoundForm_free(&cf);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(list), 3);
  std::vector<uint64_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(hsaVNFormRecipe_getUniqueId(hsaVNFormRecipeList_getFormRecipe(list, i)));
  struct Case {
    int after;  // -1: none, 3: a recipe of another list
    StatusInt status;
    int at;  // where the inserted recipe lands
  } cases[] = {{0, HSA_SUCCESS, 1}, {1, HSA_SUCCESS, 2}, {2, HSA_SUCCESS, 3}, {-1, HSA_SUCCESS, 3}, {3, HSA_ERROR, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    Owned<hsaVNFormRecipeList_free> copy;
    // duplicate gives a one-recipe list to insert.
    ASSERT_EQ(hsaVNFormRecipe_duplicate(copy.Out(), hsaVNFormRecipeList_getFormRecipe(list, 0)), HSA_SUCCESS);
    const uint64_t inserted = hsaVNFormRecipe_getUniqueId(hsaVNFormRecipeList_getFormRecipe(copy, 0));
    Owned<hsaVNFormRecipeList_free> target(hsaVNFormRecipeList_construct());
    // duplicateId keeps each leaf's unique id, so the target's ids can be compared with ids.
    for (int i = 0; i < 3; ++i) {
      vnformrecipe* r = nullptr;
      ASSERT_EQ(hsaVNFormRecipe_duplicateId(&r, hsaVNFormRecipeList_getFormRecipe(list, i)), HSA_SUCCESS);
      hsaVNFormRecipeList_append(target, r);
    }
    const vnformrecipe* after = c.after < 0   ? nullptr
                                : c.after < 3 ? hsaVNFormRecipeList_getFormRecipe(target, c.after)
                                              : hsaVNFormRecipeList_getFormRecipe(list, 0);
    // On success the list is taken over and copy nulled; on error copy keeps it. For after = 1 the
    // expected order is ids[0], ids[1], the inserted id, ids[2].
    EXPECT_EQ(hsaVNFormRecipeList_insertList(target, copy.Address(), after), c.status);
    EXPECT_EQ(copy.get() == nullptr, c.status == HSA_SUCCESS);
    std::vector<uint64_t> expected = ids;
    if (c.at >= 0) expected.insert(expected.begin() + c.at, inserted);
    std::vector<uint64_t> got;
    for (int i = 0; i < hsaVNFormRecipeList_getCount(target); ++i)
      got.push_back(hsaVNFormRecipe_getUniqueId(hsaVNFormRecipeList_getFormRecipe(target, i)));
    EXPECT_EQ(got, expected);
  }
}

// ---- Creation as import does it, and the design round trip -------------------------------------

// Import writes: each kind of object written into the model survives a save and a reload.
class ImportWrites : public Framework {
 protected:
  // Loads the house and records the end of file, so each test counts the elements it writes from
  // eof_.
  void SetUp() override {
    Framework::SetUp();
    LoadHouse();
    eof_ = hsaModelRef_getEof(hsaModelRef_getActive());
  }
  // Two recipes taken from stored walls, moved up one storey, saved as new forms.
  void SaveWallsUpAStorey(Owned<hsaVNFormRecipeList_free>& recipes) {
    // Reads walls 1101 and 1102, moves 1102's recipes into the first list, raises both by 3000,
    // relabels them, and saves them as two new elements.
    PlxModelRef* model = hsaModelRef_getActive();
    ASSERT_EQ(hsaVNModelRef_readFormRecipeListById(model, 1101, recipes.Out()), HSA_SUCCESS);
    Owned<hsaVNFormRecipeList_free> more;
    ASSERT_EQ(hsaVNModelRef_readFormRecipeListById(model, 1102, more.Out()), HSA_SUCCESS);
    ASSERT_EQ(hsaVNFormRecipeList_insertList(recipes, more.Address()), HSA_SUCCESS);
    EXPECT_EQ(more.get(), nullptr);
    Transform up = Transform::Identity();
    up.form3d[2][3] = 3000;
    hsaVNFormRecipeList_transform(recipes, &up);
    for (int i = 0; i < 2; ++i) {
      vnformrecipe* r = hsaVNFormRecipeList_getFormRecipe(recipes, i);
      hsaVNFormRecipe_setPartFamilyName(r, L"IFC");
      hsaVNFormRecipe_setPartNameCharString(r, "IfcWallStandardCase");
    }
    ASSERT_TRUE(hsaVNModelRef_saveFormRecipeList(model, recipes));
    // Two elements were appended, one per recipe.
    EXPECT_EQ(hsaModelRef_getEof(model), eof_ + 2);
  }
  // A compound form of those two walls' recipes, as the import builds multi-layer walls, added.
  void AddCompoundOfWallsUpAStorey(Owned<hsaVNCompoundFormList_free>& compound) {
    // Saves the walls, builds one compound form of their recipes, and adds it to the model. The
    // symbology a leaf reads after reload (level 1, colour 2, weight 3) follows the numbers passed
    // here.
    Owned<hsaVNFormRecipeList_free> recipes;
    ASSERT_NO_FATAL_FAILURE(SaveWallsUpAStorey(recipes));
    ASSERT_EQ(
        hsaVNCompoundFormList_constructFromForms(compound.Out(), recipes, 1, 2, 0, 3, L"IFC", L"IfcWall", L"Layered"),
        HSA_SUCCESS);
    ASSERT_EQ(hsaVNModelRef_addCompoundFormList(hsaModelRef_getActive(), compound, 1), HSA_SUCCESS);
  }
  // Saves the design under another name and loads it back.
  void SaveAndReload() {
    // The reload replaces the model, so callers fetch hsaModelRef_getActive again afterwards.
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().SaveDesign(File("imported.plx"), &error)) << error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesign(File("imported.plx"), &error)) << error;
  }

  uint32_t eof_ = 0;
};

TEST_F(ImportWrites, FormsSurviveASave) {
  Owned<hsaVNFormRecipeList_free> recipes;
  ASSERT_NO_FATAL_FAILURE(SaveWallsUpAStorey(recipes));
  // After the round trip the first new element is at eof_, with its base raised to z = 3000 and
  // the label given before saving.
  ASSERT_NO_FATAL_FAILURE(SaveAndReload());
  PlxModelRef* model = hsaModelRef_getActive();
  EXPECT_EQ(hsaModelRef_getEof(model), eof_ + 2);
  Owned<hsaElmdscr_freeAll> d;
  ASSERT_EQ(hsaElmdscr_read(d.Out(), eof_, model), HSA_SUCCESS);
  Owned<hsaVNFormRecipeList_free> back;
  ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(back.Out(), d), HSA_SUCCESS);
  DPoint3d s, e;
  hsaVNFormRecipeLinear_getBaseLine(hsaVNFormRecipeList_getFormRecipe(back, 0), &s, &e);
  EXPECT_EQ(s, (DPoint3d{0, 0, 3000}));
  Owned<hsaVNLabel_free> label;
  ASSERT_EQ(hsaVNLabel_getFromElement(label.Out(), d), HSA_SUCCESS);
  EXPECT_TRUE(hsaVNLabel_isFormType(label));
  Owned<hsaVNWStringList_free> part;
  hsaVNLabel_getPartNameString(label, part.Out());
  EXPECT_STREQ(hsaVNWStringList_getFirst(part), L"IfcWallStandardCase");
  Owned<hsaElmdscr_freeAll> form;
  EXPECT_EQ(hsaVNSpaceElmdscr_getCompentsFromFilePos(form.Out(), eof_, model), HSA_ERROR);  // a form, not a space
}

TEST_F(ImportWrites, CompoundFormsSurviveASave) {
  // A compound form from the recipes, as the import builds multi-layer walls.
  Owned<hsaVNCompoundFormList_free> compound;
  ASSERT_NO_FATAL_FAILURE(AddCompoundOfWallsUpAStorey(compound));
  PlxModelRef* model = hsaModelRef_getActive();
  // Adding the compound gave it a non-zero id, which finds it again after the reload.
  const uint64_t compoundId = hsaVNCompoundForm_getId(hsaVNCompoundFormList_getCompoundForm(compound, 0));
  EXPECT_NE(compoundId, 0u);
  ASSERT_NO_FATAL_FAILURE(SaveAndReload());
  model = hsaModelRef_getActive();
  // Two walls and the compound element make three new elements.
  EXPECT_EQ(hsaModelRef_getEof(model), eof_ + 3);
  Owned<hsaVNCompoundForm_free> cf;
  ASSERT_EQ(hsaVNModelRef_readCompoundFormById(model, compoundId, cf.Out()), HSA_SUCCESS);
  Owned<hsaVNFormRecipeList_free> leaves;
  hsaVNCompoundForm_getLeaves(cf, leaves.Out());
  EXPECT_EQ(hsaVNFormRecipeList_getCount(leaves), 2);
  uint32_t level = 0;
  int colour = 0, style = 0, weight = 0;
  hsaVNFormRecipe_getSymbology(hsaVNFormRecipeList_getFormRecipe(leaves, 0), &colour, &style, &weight, &level);
  EXPECT_EQ(level, 1u);
  EXPECT_EQ(colour, 2);
  EXPECT_EQ(weight, 3);
}

TEST_F(ImportWrites, BoxToolsTurnWithTheirRecipesAndSurviveASave) {
  // A recipe turned about z with a box tool (as a clip read from a file before its wall is
  // placed): square to the axes the box keeps sorted corners, at another angle it becomes the
  // solid it is; either way the tool covers the turned box and the design reloads.
  const struct {
    double degrees;
    const char* tool;
  } cases[] = {{180, "box"}, {90, "box"}, {-90, "box"}, {30, "element"}};
  // Quarter and half turns keep the tool a box, and 30 degrees turns it into an element.
  const DRange3d range{{1000, -50, 0}, {2000, 250, 2100}};
  PlxModelRef* model = hsaModelRef_getActive();
  std::vector<DRange3d> expected;
  for (const auto& c : cases) {
    Owned<hsaVNFormRecipeList_free> recipes;
    ASSERT_EQ(hsaVNModelRef_readFormRecipeListById(model, 1101, recipes.Out()), HSA_SUCCESS);
    Owned<hsaVNBrepList_free> box;
    // The range becomes a box tool on a clip feature of the first recipe.
    ASSERT_EQ(hsaVNBrepList_constructSlab(box.Out(), &range), 0);
    vnfeature* clip = hsaVNFeature_construct(-100015);
    hsaVNFeature_setMode(clip, 2);
    ASSERT_EQ(hsaVNFeature_setToolGeom(clip, box), 0);
    Owned<hsaVNFeatureList_free> features(hsaVNFeatureList_construct());
    hsaVNFeatureList_append(features, clip);
    ASSERT_EQ(hsaVNFormRecipe_setFeatureList(hsaVNFormRecipeList_getFormRecipe(recipes, 0), features), HSA_SUCCESS);
    const double a = c.degrees * M_PI / 180.0;
    Transform turn;
    turn.InitFromOriginAndVectors(DPoint3d{500, 0, 0}, DVec3d{std::cos(a), std::sin(a), 0},
                                  DVec3d{-std::sin(a), std::cos(a), 0}, DVec3d{0, 0, 1});
    ASSERT_EQ(hsaVNFormRecipeList_transform(recipes, &turn), HSA_SUCCESS);
    DRange3d turned = DRange3d::Empty();
    // The eight corners, low or high on each axis by bits 0, 1 and 2 of i, are turned and
    // enclosed, giving the tool's expected range.
    for (int i = 0; i < 8; ++i)
      turned.Extend(turn.Multiply(DPoint3d{i & 1 ? range.high.x : range.low.x, i & 2 ? range.high.y : range.low.y,
                                           i & 4 ? range.high.z : range.low.z}));
    expected.push_back(turned);
    // Each case saves one new element, so case i ends up at eof_ + i.
    ASSERT_TRUE(hsaVNModelRef_saveFormRecipeList(model, recipes));
  }
  ASSERT_NO_FATAL_FAILURE(SaveAndReload());
  const json saved = json::parse(ReadAll(File("imported.plx")));
  std::vector<std::string> tools;
  for (const auto& element : saved["models"][0]["elements"])
    if (element.contains("form"))
      for (const auto& recipe : element["form"]["recipes"])
        for (const auto& feature : recipe.value("features", json::array()))
          if (feature.value("typeId", 0) == -100015) tools.push_back(feature["tool"].begin().key());
  std::vector<std::string> kinds;
  for (const auto& c : cases) kinds.push_back(c.tool);
  EXPECT_EQ(tools, kinds);
  model = hsaModelRef_getActive();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].degrees);
    Owned<hsaElmdscr_freeAll> d;
    ASSERT_EQ(hsaElmdscr_read(d.Out(), eof_ + static_cast<uint32_t>(i), model), HSA_SUCCESS);
    Owned<hsaVNFormRecipeList_free> back;
    ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(back.Out(), d), HSA_SUCCESS);
    Owned<hsaVNFeatureList_free> features;
    ASSERT_EQ(hsaVNFormRecipe_getFeatureList(hsaVNFormRecipeList_getFormRecipe(back, 0), features.Out()), HSA_SUCCESS);
    Owned<hsaVNBrepList_free> tool;
    ASSERT_EQ(hsaVNFeature_getToolGeom(hsaVNFeatureList_getFeature(features, 0), tool.Out()), 0);
    DRange3d got;
    ASSERT_EQ(hsaVNBrepList_getRange(tool, &got), 0);
    // Each case's tool range must match its turned box to 1e-6.
    for (const auto& [g, e] : {std::pair{got.low, expected[i].low}, std::pair{got.high, expected[i].high}}) {
      EXPECT_NEAR(g.x, e.x, 1e-6);
      EXPECT_NEAR(g.y, e.y, 1e-6);
      EXPECT_NEAR(g.z, e.z, 1e-6);
    }
  }
}

TEST_F(ImportWrites, FramesSurviveASave) {
  // A window frame, free-standing, and a shared frame instance.
  PlxModelRef* model = hsaModelRef_getActive();
  // A frame of type 54 placed by a transform, with symbology, a sense distance, a four-point
  // perforator 200 deep along +y, and an id list with value 0 and a GUID.
  Owned<hsaVNFrame_free> frame(hsaVNFrame_construct(54));
  Transform place;
  place.InitFromOriginAndVectors(DPoint3d{2000, -100, 3900}, DVec3d{1, 0, 0}, DVec3d{0, 1, 0}, DVec3d{0, 0, 1});
  ASSERT_EQ(hsaVNFrame_setLocalCoords(frame, &place), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFrame_setSymbology(frame, 4, 0, 1, 2), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFrame_setSenseDistance2(frame, 250), HSA_SUCCESS);
  const DPoint3d hole[] = {{2000, -100, 3900}, {3200, -100, 3900}, {3200, -100, 5100}, {2000, -100, 5100}};
  const DVec3d into{0, 1, 0};
  Owned<hsaVNPerforatorList_free> perf;
  ASSERT_EQ(hsaVNPerforatorList_construct(perf.Out(), hole, 4, &into, 200), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFrame_setPerforatorList(frame, perf), HSA_SUCCESS);
  Owned<hsaVNIdList_free> frameIds;
  ASSERT_EQ(hsaVNIdList_constructFromString(frameIds.Out(), L"0{3F2504E0-4F89-11D3-9A0C-0305E82C3399}"), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFrame_setIdList(frame, frameIds), HSA_SUCCESS);
  ASSERT_EQ(hsaVNModelRef_saveFrame(model, frame), HSA_SUCCESS);
  Owned<hsaVNFrame_free> shared(hsaVNFrame_construct(52));
  // addFrameInstance names the shared frame itself, as IfcShared#1.
  ASSERT_EQ(hsaVNModelRef_addFrameInstance(model, shared), HSA_SUCCESS);
  wchar_t name[32];
  hsaVNFrame_getName(shared, name, 32);
  EXPECT_STREQ(name, L"IfcShared#1");
  ASSERT_NO_FATAL_FAILURE(SaveAndReload());
  model = hsaModelRef_getActive();
  // The saved frame and the shared instance are the two new elements.
  EXPECT_EQ(hsaModelRef_getEof(model), eof_ + 2);

  Owned<hsaElmdscr_freeAll> d;
  ASSERT_EQ(hsaElmdscr_read(d.Out(), eof_, model), HSA_SUCCESS);
  Owned<hsaVNFrameList_free> frames;
  ASSERT_EQ(hsaVNFrameList_constructFromElmdscr(frames.Out(), d), HSA_SUCCESS);
  vnframe* f = hsaVNFrameList_getFrame(frames, 0);
  EXPECT_EQ(hsaVNFrame_getType(f), 54);
  Owned<hsaVNIdList_free> readIds;
  ASSERT_EQ(hsaVNFrame_getIdList(f, readIds.Out()), HSA_SUCCESS);
  // Value 0 has become the written element's id, and the GUID stays.
  EXPECT_EQ(IdText(readIds), std::to_wstring(d->el.id) + L"{3F2504E0-4F89-11D3-9A0C-0305E82C3399}");
  Transform lc;
  ASSERT_EQ(hsaVNFrame_getLocalCoords(f, &lc), HSA_SUCCESS);
  EXPECT_EQ(lc, place);
  Owned<hsaVNPerforatorList_free> perfs;
  ASSERT_EQ(hsaVNFrame_getPerforatorList(f, perfs.Out()), HSA_SUCCESS);
  DPoint3d pts[8];
  int n = 8;
  double depth = 0;
  ASSERT_EQ(hsaVNPerforator_getProfilePoints(perfs, 0, pts, &n, nullptr, &depth), HSA_SUCCESS);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(pts[2], hole[2]);
  EXPECT_EQ(depth, 200);
}

TEST_F(ImportWrites, AFrameCopyIsItsOwn) {
  // A frame of type 52 is added as an instance and then duplicated, and the copy is moved 3000 up.
  Owned<hsaVNFrame_free> frame(hsaVNFrame_construct(52));
  Transform place;
  place.InitFromOriginAndVectors(DPoint3d{2000, -100, 0}, DVec3d{1, 0, 0}, DVec3d{0, 1, 0}, DVec3d{0, 0, 1});
  ASSERT_EQ(hsaVNFrame_setLocalCoords(frame, &place), HSA_SUCCESS);
  ASSERT_EQ(hsaVNModelRef_addFrameInstance(hsaModelRef_getActive(), frame), HSA_SUCCESS);
  Owned<hsaVNFrameList_free> copy;
  ASSERT_EQ(hsaVNFrame_duplicate(copy.Out(), frame), HSA_SUCCESS);
  ASSERT_EQ(hsaVNEntityList_getCount(copy), 1);
  vnframe* c = hsaVNFrameList_getFrame(copy, 0);
  Transform up = Transform::Identity();
  up.form3d[2][3] = 3000;
  ASSERT_EQ(hsaVNFrame_transform(c, &up), HSA_SUCCESS);
  Transform original, moved;
  ASSERT_EQ(hsaVNFrame_getLocalCoords(frame, &original), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFrame_getLocalCoords(c, &moved), HSA_SUCCESS);
  // The original keeps its placement; only the copy moved, and the copy keeps the name and type.
  EXPECT_EQ(original, place);
  EXPECT_EQ(moved.form3d[2][3], 3000);
  wchar_t name[32];
  hsaVNFrame_getName(c, name, 32);
  EXPECT_STREQ(name, L"IfcShared#1");
  EXPECT_EQ(hsaVNFrame_getType(c), 52);
  Owned<hsaVNFrameList_free> none;  // not `copy`: its Out() would free the frame read below
  EXPECT_EQ(hsaVNFrame_duplicate(none.Out(), nullptr), HSA_ERROR);
  // Part and symbology of the copy are its own.
  ASSERT_EQ(hsaVNFrame_setPart(c, L"IFC", L"IfcDoor"), HSA_SUCCESS);
  // Part and symbology are set on the copy, and the original's part name stays empty.
  ASSERT_EQ(hsaVNFrame_setSymbology(c, 3, 1, 2, 7), HSA_SUCCESS);
  int colour = 0, style = 0, weight = 0;
  uint32_t level = 0;
  ASSERT_EQ(hsaVNFrame_getSymbology(c, &colour, &style, &weight, &level), HSA_SUCCESS);
  EXPECT_EQ(std::vector<int>({colour, style, weight, static_cast<int>(level)}), std::vector<int>({3, 1, 2, 7}));
  wchar_t part[32];
  ASSERT_EQ(hsaVNFrame_getPartName(c, part, 32), HSA_SUCCESS);
  EXPECT_STREQ(part, L"IfcDoor");
  ASSERT_EQ(hsaVNFrame_getPartName(frame, part, 32), HSA_SUCCESS);
  EXPECT_STREQ(part, L"");
}

// A frame's name is set and removed; perforators move with their depth along the moved direction;
// every element of a projection moves with the frame, once.
TEST_F(ImportWrites, FrameNamesAndMovedPerforatorsAndProjections) {
  Owned<hsaVNFrame_free> frame(hsaVNFrame_construct(52));
  wchar_t name[32];
  // A name given before addFrameInstance is kept instead of a generated one, and setName with null
  // clears it.
  ASSERT_EQ(hsaVNFrame_setName(frame, L"IfcShared#17"), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFrame_getName(frame, name, 32), HSA_SUCCESS);
  EXPECT_STREQ(name, L"IfcShared#17");
  ASSERT_EQ(hsaVNModelRef_addFrameInstance(hsaModelRef_getActive(), frame), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFrame_getName(frame, name, 32), HSA_SUCCESS);
  EXPECT_STREQ(name, L"IfcShared#17") << "a given name is kept";
  ASSERT_EQ(hsaVNFrame_setName(frame, nullptr), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFrame_getName(frame, name, 32), HSA_SUCCESS);
  EXPECT_STREQ(name, L"");
  EXPECT_EQ(hsaVNFrame_setName(nullptr, L"x"), HSA_ERROR);

  const DPoint3d hole[] = {{0, 0, 0}, {900, 0, 0}, {900, 0, 2100}, {0, 0, 2100}};
  const DVec3d into{0, 1, 0};
  Owned<hsaVNPerforatorList_free> perf;
  ASSERT_EQ(hsaVNPerforatorList_construct(perf.Out(), hole, 4, &into, 200), HSA_SUCCESS);
  // The transform maps (x, y, z) to (1000, 0, 0) + x (0, 2, 0) + y (-2, 0, 0) + z (0, 0, 1),
  // doubling lengths in plan.
  Transform turnAndStretch;
  turnAndStretch.InitFromOriginAndVectors(DPoint3d{1000, 0, 0}, DVec3d{0, 2, 0}, DVec3d{-2, 0, 0}, DVec3d{0, 0, 1});
  ASSERT_EQ(hsaVNPerforatorList_transform(perf, &turnAndStretch), HSA_SUCCESS);
  DPoint3d pts[4];
  int n = 4;
  double depth = 0;
  DVec3d direction;
  ASSERT_EQ(hsaVNPerforator_getProfilePoints(perf, 0, pts, &n, &direction, &depth), HSA_SUCCESS);
  // Corner (900, 0, 0) goes to (1000, 1800, 0). The direction (0, 1, 0) becomes (-2, 0, 0), stored
  // as (-1, 0, 0), and the depth of 200 doubles to 400.
  EXPECT_EQ(pts[1], (DPoint3d{1000, 1800, 0}));
  EXPECT_EQ(direction, (DVec3d{-1, 0, 0}));
  EXPECT_EQ(depth, 400);
  Transform flat = Transform::Identity();
  flat.form3d[1][1] = 0;
  // A transform that flattens y is refused.
  EXPECT_EQ(hsaVNPerforatorList_transform(perf, &flat), HSA_ERROR);

  Owned<hsaElmdscr_freeAll> chain, second;
  const DPoint3d first[] = {{0, 0, 0}, {100, 0, 0}}, next[] = {{0, 50, 0}, {100, 50, 0}};
  ASSERT_EQ(hsaElmdscr_createFromVertices(chain.Out(), first, 2, false, nullptr), HSA_SUCCESS);
  ASSERT_EQ(hsaElmdscr_createFromVertices(second.Out(), next, 2, false, nullptr), HSA_SUCCESS);
  // second is handed to chain as its next element.
  chain->next = second.Release();
  ASSERT_EQ(hsaVNFrame_setProjectionList(frame, hsaVNProjectionList_create(chain, L"IfcBaseArc", -100001, true)),
            HSA_SUCCESS);
  const Transform up = [] {
    Transform t = Transform::Identity();
    t.form3d[2][3] = 3000;
    return t;
  }();
  // The frame and its projection of two lines are raised 3000. Every line of the created element
  // must start at 3000, which a line moved twice would not.
  ASSERT_EQ(hsaVNFrame_transform(frame, &up), HSA_SUCCESS);
  Owned<hsaElmdscr_freeAll> element;
  ASSERT_EQ(hsaVNFrame_create(element.Out(), frame, hsaModelRef_getActive()), HSA_SUCCESS);
  int lines = 0;
  for (const KCElementDescr* c = element->components; c; c = c->next, ++lines) {
    DPoint3d ends[2];
    int n = 2;
    ASSERT_EQ(hsaLinear_extract(ends, &n, &c->el, c->modelRef), HSA_SUCCESS);
    EXPECT_EQ(ends[0].z, 3000) << "line " << lines;
  }
  EXPECT_EQ(lines, 2);
}

TEST_F(ImportWrites, SpacesSurviveASave) {
  PlxModelRef* model = hsaModelRef_getActive();
  const DPoint3d foot[] = {{0, 0, 3000}, {3000, 0, 3000}, {3000, 2000, 3000}};
  // Type 2 over three footprint points, 2500 high; two points or a negative height give no space.
  Owned<hsaVNSpace_free> space(hsaVNSpace_construct(2, foot, 3, 2500));
  ASSERT_NE(space.get(), nullptr);
  EXPECT_EQ(hsaVNSpace_construct(1, foot, 2, 2500), nullptr);
  EXPECT_EQ(hsaVNSpace_construct(1, foot, 3, -1), nullptr);
  ASSERT_EQ(hsaVNModelRef_addSpace(model, space), HSA_SUCCESS);
  // The id from the space's path is the element id it was written as.
  const uint64_t spaceId = hsaVNSpace_getElementIdFromPath(space);
  ASSERT_NO_FATAL_FAILURE(SaveAndReload());
  model = hsaModelRef_getActive();
  EXPECT_EQ(hsaModelRef_getEof(model), eof_ + 1);
  Owned<hsaElmdscr_freeAll> d;
  // After the reload, the space is read back from eof_ with the same id and type.
  ASSERT_EQ(hsaVNSpaceElmdscr_getCompentsFromFilePos(d.Out(), eof_, model), HSA_SUCCESS);
  EXPECT_EQ(d->el.id, spaceId);
  Owned<hsaVNSpaceList_free> spaces;
  ASSERT_EQ(hsaVNSpaceList_constructFromElmdscr(spaces.Out(), d), HSA_SUCCESS);
  EXPECT_EQ(hsaVNSpace_getType(hsaVNSpaceList_getSpace(spaces, 0)), 2);
}

// The export leaves out elements of the framework's own handlers (109, 22272); what the import
// writes through these calls is building elements and must not carry them.
TEST_F(ImportWrites, WrittenElementsCarryNoFrameworkHandler) {
  Owned<hsaVNCompoundFormList_free> compound;
  ASSERT_NO_FATAL_FAILURE(AddCompoundOfWallsUpAStorey(compound));
  PlxModelRef* model = hsaModelRef_getActive();
  Owned<hsaVNFrame_free> window(hsaVNFrame_construct(54));
  ASSERT_EQ(hsaVNModelRef_saveFrame(model, window), HSA_SUCCESS);
  Owned<hsaVNFrame_free> door(hsaVNFrame_construct(52));
  ASSERT_EQ(hsaVNModelRef_addFrameInstance(model, door), HSA_SUCCESS);
  const DPoint3d foot[] = {{0, 0, 3000}, {3000, 0, 3000}, {3000, 2000, 3000}};
  Owned<hsaVNSpace_free> space(hsaVNSpace_construct(2, foot, 3, 2500));
  ASSERT_EQ(hsaVNModelRef_addSpace(model, space), HSA_SUCCESS);
  ASSERT_NO_FATAL_FAILURE(SaveAndReload());
  model = hsaModelRef_getActive();
  // At least five new elements: the two walls, the compound, the frames and the space.
  ASSERT_GE(hsaModelRef_getEof(model), eof_ + 5);
  for (uint32_t pos = eof_; pos < hsaModelRef_getEof(model); ++pos) {
    Owned<hsaElmdscr_freeAll> d;
    if (hsaElmdscr_read(d.Out(), pos, model) != HSA_SUCCESS) continue;
    // The major id is the top 16 bits of the handler id the manager reports.
    const uint32_t major =
        Corvane::PlxPlatform::ElementHandlerManager::GetHandlerId(Corvane::PlxPlatform::ElementHandle(d.get())) >> 16;
    EXPECT_NE(major, 109u) << "element at " << pos;
    EXPECT_NE(major, 22272u) << "element at " << pos;
  }
}

// The import gives what it writes the product's identity: a GUID with the value 0, which names no
// element. Written, the value becomes the element's id and the GUID stays, on the element and on
// what is read back from it (a form's recipe, a compound form's leaves, a frame); an id that
// names an element stays as it is.
TEST_F(ImportWrites, IdentitiesOfNoElementTakeTheWrittenElementsIdAndKeepTheirGuid) {
  PlxModelRef* model = hsaModelRef_getActive();
  // Parses an id text, and records a parse failure as a test failure.
  const auto product = [](const wchar_t* text) {
    vnidlist* ids = nullptr;
    EXPECT_EQ(hsaVNIdList_constructFromString(&ids, text), HSA_SUCCESS);
    return ids;
  };
  // guid has value 0 and names no element; named has value 77.
  Owned<hsaVNIdList_free> guid(product(L"0{3F2504E0-4F89-11D3-9A0C-0305E82C3310}"));
  Owned<hsaVNIdList_free> named(product(L"77{3F2504E0-4F89-11D3-9A0C-0305E82C3311}"));
  Owned<hsaVNFormRecipeList_free> walls;
  ASSERT_EQ(hsaVNModelRef_readFormRecipeListById(model, 1101, walls.Out()), HSA_SUCCESS);
  // The wall recipe, the compound's leaves and the door all take guid, and the window takes named.
  ASSERT_EQ(hsaVNFormRecipe_setIdList(hsaVNFormRecipeList_getFormRecipe(walls, 0), guid), HSA_SUCCESS);
  ASSERT_TRUE(hsaVNModelRef_saveFormRecipeList(model, walls));
  Owned<hsaVNFormRecipeList_free> layers;
  ASSERT_EQ(hsaVNModelRef_readFormRecipeListById(model, 1102, layers.Out()), HSA_SUCCESS);
  for (int k = 0; k < hsaVNFormRecipeList_getCount(layers); ++k)
    ASSERT_EQ(hsaVNFormRecipe_setIdList(hsaVNFormRecipeList_getFormRecipe(layers, k), guid), HSA_SUCCESS);
  Owned<hsaVNCompoundFormList_free> compound;
  ASSERT_EQ(hsaVNCompoundFormList_constructFromForms(compound.Out(), layers, 1, 2, 0, 3, L"IFC", L"IfcSlab", L"S"),
            HSA_SUCCESS);
  ASSERT_EQ(hsaVNModelRef_addCompoundFormList(model, compound, 1), HSA_SUCCESS);
  Owned<hsaVNFrame_free> door(hsaVNFrame_construct(52));
  ASSERT_EQ(hsaVNFrame_setIdList(door, guid), HSA_SUCCESS);
  ASSERT_EQ(hsaVNModelRef_saveFrame(model, door), HSA_SUCCESS);
  Owned<hsaVNFrame_free> window(hsaVNFrame_construct(54));
  ASSERT_EQ(hsaVNFrame_setIdList(window, named), HSA_SUCCESS);
  ASSERT_EQ(hsaVNModelRef_saveFrame(model, window), HSA_SUCCESS);
  ASSERT_NO_FATAL_FAILURE(SaveAndReload());
  model = hsaModelRef_getActive();

  std::vector<std::wstring> seen;
  for (uint32_t pos = eof_; pos < hsaModelRef_getEof(model); ++pos) {
    Owned<hsaElmdscr_freeAll> d;
    ASSERT_EQ(hsaElmdscr_read(d.Out(), pos, model), HSA_SUCCESS);
    const std::wstring self = std::to_wstring(d->el.id);
    Owned<hsaVNIdList_free> element;
    ASSERT_EQ(hsaVNIdList_constructFromElmdscr(element.Out(), d), HSA_SUCCESS);
    // An element's line starts with "element" when its id list is its own id with guid's GUID.
    // Each recipe or frame read back that way adds "recipe" or "frame"; anything else is printed
    // in full.
    std::wstring line =
        IdText(element) == self + L"{3F2504E0-4F89-11D3-9A0C-0305E82C3310}" ? L"element" : IdText(element);
    Owned<hsaVNFormRecipeList_free> recipes;
    if (hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), d) == HSA_SUCCESS)
      for (int k = 0; k < hsaVNFormRecipeList_getCount(recipes); ++k) {
        Owned<hsaVNIdList_free> ids;
        ASSERT_EQ(hsaVNFormRecipe_getIdList(hsaVNFormRecipeList_getFormRecipe(recipes, k), ids.Out()), HSA_SUCCESS);
        line += IdText(ids) == self + L"{3F2504E0-4F89-11D3-9A0C-0305E82C3310}" ? L" recipe" : L" " + IdText(ids);
      }
    Owned<hsaVNFrameList_free> frames;
    if (hsaVNFrameList_constructFromElmdscr(frames.Out(), d) == HSA_SUCCESS) {
      Owned<hsaVNIdList_free> ids;
      ASSERT_EQ(hsaVNFrame_getIdList(hsaVNFrameList_getFrame(frames, 0), ids.Out()), HSA_SUCCESS);
      line += IdText(ids) == self + L"{3F2504E0-4F89-11D3-9A0C-0305E82C3310}" ? L" frame" : L" " + IdText(ids);
    }
    seen.push_back(line);
  }
  const size_t leaves = static_cast<size_t>(hsaVNFormRecipeList_getCount(layers));
  std::wstring compoundLine = L"element";
  for (size_t k = 0; k < leaves; ++k) compoundLine += L" recipe";
  // The wall gives element and its recipe, and the compound gives element and one recipe per leaf.
  // The door gives element and frame, and the window's 77 stays on both its element and its frame.
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"element recipe", compoundLine, L"element frame",
                                             L"77{3F2504E0-4F89-11D3-9A0C-0305E82C3311} "
                                             L"77{3F2504E0-4F89-11D3-9A0C-0305E82C3311}"}));
}

TEST_F(ImportWrites, ASavedRecipeNamesTheElementItWasWrittenAs) {
  PlxModelRef* model = hsaModelRef_getActive();
  Owned<hsaVNFormRecipeList_free> read;
  ASSERT_EQ(hsaVNModelRef_readFormRecipeListById(model, 1101, read.Out()), HSA_SUCCESS);
  Owned<hsaVNFormRecipeList_free> copy;
  ASSERT_EQ(hsaVNFormRecipe_duplicate(copy.Out(), hsaVNFormRecipeList_getFormRecipe(read, 0)), HSA_SUCCESS);
  // A recipe read from 1101 names that element, and a duplicate names nothing until it is written.
  EXPECT_EQ(hsaVNFormRecipe_getElementId(hsaVNFormRecipeList_getFormRecipe(read, 0)), 1101u);
  EXPECT_EQ(hsaVNFormRecipe_getElementId(hsaVNFormRecipeList_getFormRecipe(copy, 0)), 0u);  // not written yet
  EXPECT_EQ(hsaVNFormRecipe_getElementId(nullptr), 0u);
  // Saved, each names its new element, whether it was read from one or not.
  for (vnformrecipelist* list : {copy.get(), read.get()}) {
    // The copy is saved and then the original. Each must then name the element at the position it
    // was written to, never 1101.
    const uint32_t position = hsaModelRef_getEof(model);
    ASSERT_TRUE(hsaVNModelRef_saveFormRecipeList(model, list));
    Owned<hsaElmdscr_freeAll> written;
    ASSERT_EQ(hsaElmdscr_read(written.Out(), position, model), HSA_SUCCESS);
    EXPECT_EQ(hsaVNFormRecipe_getElementId(hsaVNFormRecipeList_getFormRecipe(list, 0)), written->el.id);
    EXPECT_NE(written->el.id, 1101u);
  }
}

TEST_F(Framework, ReadOnlyModelsRefuseImportWrites) {
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "readOnly": true}]})", File("r.plx"), &error))
      << error;
  vnformrecipelist* list = hsaVNFormRecipeList_construct();
  EXPECT_FALSE(hsaVNModelRef_saveFormRecipeList(hsaModelRef_getActive(), list));  // empty
  vnframe* f = hsaVNFrame_construct(52);
  EXPECT_EQ(hsaVNModelRef_saveFrame(hsaModelRef_getActive(), f), HSA_ERROR);
  hsaVNFrame_free(&f);
  hsaVNFormRecipeList_free(&list);
}

TEST_F(Framework, DesignRoundTripKeepsEveryObjectKind) {
  LoadHouse();
  std::string error;
  // Save, load and save again must give byte-identical files.
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(File("one.plx"), &error)) << error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(File("one.plx"), &error)) << error;
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(File("two.plx"), &error)) << error;
  const std::string one = ReadAll(File("one.plx"));
  EXPECT_EQ(one, ReadAll(File("two.plx")));
  // Every record of the fixture is in the saved text as it was.
  const json original = json::parse(ReadAll(kHouse));
  const json saved = json::parse(one);
  const auto& a = original["models"][0]["elements"];
  const auto& b = saved["models"][0]["elements"];
  ASSERT_EQ(a.size(), b.size());
  // Elements are compared by index, so the writer must keep their order; only the listed record
  // keys are compared.
  for (size_t i = 0; i < a.size(); ++i)
    for (const char* key : {"form", "compoundForm", "frame", "space", "stair", "roof", "adfCell", "curtainWall",
                            "label", "ids", "extraData"}) {
      if (a[i].contains(key)) {
        EXPECT_EQ(a[i][key], b[i][key]) << i << " " << key;
      }
    }
  // The top-level sections must come back unchanged.
  for (const char* key : {"spatial", "parts", "families", "cellLibraries"}) {
    EXPECT_EQ(original[key], saved[key]) << key;
  }
}

TEST_F(Framework, BadRecordsAreRefusedWithTheirPath) {
  const json house = json::parse(ReadAll(kHouse));
  // pointer names the value to replace, and expected is a part of the message the load must
  // produce.
  struct Case {
    std::string pointer;  // JSON pointer of the value to replace
    json value;
    std::string expected;  // in the message
  };
  const Case cases[] = {
      {"/models/0/elements/0/form/recipes/0/thickness", -1,
       "models[0].elements[0].form.recipes[0].thickness: must be a positive number"},
      {"/models/0/elements/0/form/recipes/0/kind", "spiral", "form.recipes[0].kind: unknown value \"spiral\""},
      {"/models/0/elements/0/form/recipes/0/base", json::object({{"start", {0, 0, 0}}}),
       "form.recipes[0].base: needs end"},
      {"/models/0/elements/0/form/recipes/0/base/end/1", "1", "form.recipes[0].base.end[1]: must be a number"},
      {"/models/0/elements/0/form/recipes/0/base/end", {0, 0}, "form.recipes[0].base.end: must be a point [x, y, z]"},
      {"/models/0/elements/0/form/recipes/0/base", json::object({{"end", {0, 0, 0}}}),
       "form.recipes[0].base: needs start"},
      {"/models/0/elements/0/form", json::object(), "models[0].elements[0].form: needs recipes"},
      {"/models/0/elements/0/form/compoundIds", 1, "models[0].elements[0].form.compoundIds: unknown key"},
      {"/models/0/elements/0/form/recipes/0/base/mid", {0, 0, 0}, "form.recipes[0].base.mid: unknown key"},
      {"/models/0/elements/6/form/recipes/0/base", json::object({{"holes", json::array()}}),
       "form.recipes[0].base: needs outline"},
      {"/models/0/elements/6/form/recipes/0/base/hole", json::array(), "recipes[0].base.hole: unknown key"},
      {"/models/0/elements/6/form/recipes/0/base/holes/0/1", "x", "recipes[0].base.holes[0][1]: must be a point"},
      {"/models/0/elements/0/form/recipes/0/features/0/tool/hole", json::array(), "features[0].tool.hole: unknown key"},
      {"/models/0/elements/0/form/recipes/0/thicknes", 200, "form.recipes[0].thicknes: unknown key"},
      {"/models/0/elements/0/form/recipes/0/features/0/modes", 2, "recipes[0].features[0].modes: unknown key"},
      {"/models/0/elements/0/form/recipes/0/features/0/mode", 9, "features[0].mode: must be between 1 and 6"},
      {"/models/0/elements/0/form/recipes/0/features/0/tool/profile/1",
       {0, 0},
       "features[0].tool.profile[1]: must be a point [x, y, z]"},
      {"/models/0/elements/0/form/recipes/0/features/0/tool/profile/2/1", "0",
       "features[0].tool.profile[2][1]: must be a number"},
      {"/models/0/elements/0/form/recipes/0/features/0/tool", json::object(), "features[0].tool: needs profile"},
      {"/models/0/elements/0/form/recipes/0/qPlane/normal", {0, 0, 0}, "qPlane.normal: must not be a zero vector"},
      {"/models/0/elements/3/form/recipes/0/base/sweep", 1e12,
       "recipes[0].base.sweep: must be more than 0 and at most a full turn (2 pi) either way"},
      {"/models/0/elements/0/form/recipes/0/ids", json::array({json::object({{"value", 1}, {"guid", "nope"}})}),
       "recipes[0].ids[0].guid: must be a GUID"},
      {"/models/0/elements/0/form/recipes", json::array(), "form.recipes: must not be empty"},
      {"/models/0/elements/2/compoundForm/corner", "round", "compoundForm.corner: unknown value"},
      {"/models/0/elements/4/frame/frameType", 99, "frame.frameType: must be 36, 51, 52, 53, 54, 57 or 58"},
      {"/models/0/elements/4/frame/localCoords",
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
       "localCoords: must not be singular"},
      {"/models/0/elements/4/frame/colour", 3, "frame.colour: unknown key"},
      {"/models/0/elements/10/space/footprint", {{0, 0, 0}, {1, 0, 0}}, "space.footprint: needs at least 3 points"},
      {"/models/0/elements/10/space/footprint/2/2", nullptr, "space.footprint[2][2]: must be a number"},
      {"/models/0/elements/12/stair/flights/0/risers", 0, "flights[0].risers: must be between 1 and 1000"},
      {"/models/0/elements/13/roof/slopes", {0.5}, "roof.slopes: needs one slope per outline edge"},
      {"/models/0/elements/14/curtainWall/panels", json::object({{"7", json::object()}}),
       "curtainWall.panels.7: id must be a number from 1 to 6"},
      {"/models/0/elements/15/adfCell/perforators/0/depth", 0, "perforators[0].depth: must be a positive number"},
      {"/spatial/project/site/buildings/0/floors/0/floorType", "storey", "floors[0].floorType: must be an integer"},
      {"/parts/0/family", 5, "parts[0].family: must be a text"},
      {"/cellLibraries/0/frames/0/frame/width", -900, "frames[0].frame.width: must be a positive number"},
      {"/models/0/elements/1/propertySets/0/properties/1/type", json::array({json::array()}),
       "models[0].elements[1].propertySets[0].properties[1].type: must be an integer"},
      {"/models/0/elements/1/propertySets/0/properties/0/value", json::object(),
       "properties[0].value: must be a text or a number"},
      {"/models/0/elements/1/propertySets/0/name", 7, "propertySets[0].name: must be a text"},
  };
  for (const auto& c : cases) {
    json doc = house;
    // operator[] with a JSON pointer creates the member when it is missing, which is how the
    // unknown keys get added.
    doc[json::json_pointer(c.pointer)] = c.value;
    std::string error;
    EXPECT_FALSE(hsa::Session::Get().LoadDesignText(doc.dump(), File("bad.plx"), &error)) << c.pointer;
    // The message is matched as a substring, so a case may give only the tail of the path.
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.pointer << "\n" << error;
  }
}

// ---- Spatial structure -------------------------------------------------------------------------

TEST_F(Framework, SpatialWalkVisitsFloorsDepthFirst) {
  // Without a design there is no project.
  EXPECT_EQ(hsaVNApplication_getProject(hsaVNApplicationClass_getSingleTon()), nullptr);  // no design
  LoadHouse();
  vnloadableentitylist* projects = hsaVNApplication_getProject(hsaVNApplicationClass_getSingleTon());
  ASSERT_NE(projects, nullptr);
  vnloadableentity* project = hsaVNLoadableProjectList_getLoadableProject(projects);
  EXPECT_EQ(Joined(hsaVNLoadableProject_getName(project)), L"Sample.House");
  EXPECT_EQ(IdText(hsaVNLoadableProject_getIdList(project)), L"9001{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
  KCElementDescr* shape = nullptr;
  double scale = 0;
  // The project has no shape element, and the call still sets scale to 1.0.
  EXPECT_EQ(hsaVNLoadableProject_getElmDscr(project, &shape, &scale), HSA_ERROR);  // no shape element
  EXPECT_EQ(scale, 1.0);
  vnloadableentity* site = hsaVNLoadableSiteList_getLoadableSite(hsaVNLoadableProject_getSite(project));
  EXPECT_EQ(Joined(hsaVNLoadableSite_getName(site)), L"Site");
  vnloadableentitylist* buildings = hsaVNLoadableSite_getBuildingList(site);
  ASSERT_NE(buildings, nullptr);
  // The fixture's site has a single building.
  EXPECT_EQ(hsaVNLoadableBuildingList_getNext(buildings), nullptr);
  vnloadableentity* building = hsaVNLoadableBuildingList_getLoadableBuilding(buildings);
  EXPECT_EQ(IdText(hsaVNLoadableBuilding_getIdList(building)), L"9003");

  // The walk a caller does: every floor, sub-floors right after their parent.
  std::vector<std::wstring> seen;
  // A recursive lambda needs std::function to call itself. Each floor is recorded as
  // name/type/elevation, and its sub-floors are walked before the next sibling.
  std::function<void(vnloadableentitylist*)> walk = [&](vnloadableentitylist* node) {
    for (; node; node = hsaVNLoadableFloorList_getNext(node)) {
      vnloadableentity* floor = hsaVNLoadableFloorList_getLoadableFloor(node);
      seen.push_back(Joined(hsaVNLoadableFloor_getName(floor)) + L"/" +
                     std::to_wstring(hsaVNLoadableFloor_getFloorType(floor)) + L"/" +
                     std::to_wstring(static_cast<int>(hsaVNLoadableFloor_getElevation(floor))));
      walk(hsaVNLoadableFloor_getSubFloorList(floor));
    }
  };
  walk(hsaVNLoadableBuilding_getFloorList(building));
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"Ground Floor/1/0", L"Mezzanine/4/1600", L"First Floor/1/3000",
                                             L"Roof space/2/5900"}));
  vnloadableentity* ground = hsaVNLoadableFloorList_getLoadableFloor(hsaVNLoadableBuilding_getFloorList(building));
  EXPECT_EQ(Joined(hsaVNLoadableFloor_getDescription(ground)), L"GF");
  // Kinds are not mixed up.
  EXPECT_EQ(hsaVNLoadableFloor_getFloorType(building), 0);
  EXPECT_EQ(hsaVNLoadableBuilding_getFloorList(ground), nullptr);
  // The same handles answer while the design is unchanged.
  EXPECT_EQ(hsaVNApplication_getProject(hsaVNApplicationClass_getSingleTon()), projects);
}

TEST_F(Framework, FloorsAddedToADesignWithoutSpatialStructureAreWalkedAndSaved) {
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "nextElementId": 40, "models": [{"id": 0, "name": "M"}]})", File("empty.plx"),
      &error))
      << error;
  EXPECT_EQ(hsaVNApplication_getProject(hsaVNApplicationClass_getSingleTon()), nullptr);
  // Duplex gets Level 2 and then Level 1, and Garage gets Level 1. The second Level 2 is kept at
  // 3100, not 9999. An empty floor name, a null building and a NaN elevation are refused.
  ASSERT_EQ(hsaVNSpatial_addFloor(L"Duplex", L"Level 2", 3100), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpatial_addFloor(L"Duplex", L"Level 1", -50), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpatial_addFloor(L"Duplex", L"Level 2", 9999), HSA_SUCCESS);  // there already: kept
  ASSERT_EQ(hsaVNSpatial_addFloor(L"Garage", L"Level 1", 0), HSA_SUCCESS);     // same name, another building
  EXPECT_EQ(hsaVNSpatial_addFloor(L"Duplex", L"", 0), HSA_ERROR);
  EXPECT_EQ(hsaVNSpatial_addFloor(nullptr, L"Level 3", 0), HSA_ERROR);
  EXPECT_EQ(hsaVNSpatial_addFloor(L"Duplex", L"Level 3", std::nan("")), HSA_ERROR);
  std::string saved = File("saved.plx");
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(saved, &error)) << error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(saved, &error)) << error;

  // The ids run: project 40, site 41, Duplex 42 with floors 43 and 44, Garage 45 with floor 46.
  // The repeated Level 2 spent none.
  std::vector<std::wstring> seen, ids;
  vnloadableentity* project =
      hsaVNLoadableProjectList_getLoadableProject(hsaVNApplication_getProject(hsaVNApplicationClass_getSingleTon()));
  ASSERT_NE(project, nullptr);
  ids.push_back(IdText(hsaVNLoadableProject_getIdList(project)));
  vnloadableentity* site = hsaVNLoadableSiteList_getLoadableSite(hsaVNLoadableProject_getSite(project));
  ids.push_back(IdText(hsaVNLoadableSite_getIdList(site)));
  for (vnloadableentitylist* b = hsaVNLoadableSite_getBuildingList(site); b; b = hsaVNLoadableBuildingList_getNext(b)) {
    vnloadableentity* building = hsaVNLoadableBuildingList_getLoadableBuilding(b);
    ids.push_back(IdText(hsaVNLoadableBuilding_getIdList(building)));
    for (vnloadableentitylist* f = hsaVNLoadableBuilding_getFloorList(building); f;
         f = hsaVNLoadableFloorList_getNext(f)) {
      vnloadableentity* floor = hsaVNLoadableFloorList_getLoadableFloor(f);
      ids.push_back(IdText(hsaVNLoadableFloor_getIdList(floor)));
      seen.push_back(Joined(hsaVNLoadableBuilding_getName(building)) + L"/" +
                     Joined(hsaVNLoadableFloor_getName(floor)) + L"/" +
                     std::to_wstring(hsaVNLoadableFloor_getFloorType(floor)) + L"/" +
                     std::to_wstring(static_cast<int>(hsaVNLoadableFloor_getElevation(floor))));
    }
  }
  EXPECT_EQ(seen,
            (std::vector<std::wstring>{L"Duplex/Level 2/1/3100", L"Duplex/Level 1/1/-50", L"Garage/Level 1/1/0"}));
  // Each entry has an id of its own, from the design's next element id on.
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"40", L"41", L"42", L"43", L"44", L"45", L"46"}));
}

TEST_F(Framework, ABuildingWithoutFloorsOrTheSiteAloneIsAddedOnce) {
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "nextElementId": 40, "models": [{"id": 0, "name": "M"}]})", File("empty.plx"),
      &error))
      << error;
  // The buildings of the site, each with its floors' names.
  const auto walk = [] {
    std::vector<std::wstring> out;
    vnloadableentity* project =
        hsaVNLoadableProjectList_getLoadableProject(hsaVNApplication_getProject(hsaVNApplicationClass_getSingleTon()));
    vnloadableentity* site =
        project ? hsaVNLoadableSiteList_getLoadableSite(hsaVNLoadableProject_getSite(project)) : nullptr;
    // Without a project or site, the walk reports that instead of buildings.
    if (!site) return std::vector<std::wstring>{L"(no site)"};
    for (vnloadableentitylist* b = hsaVNLoadableSite_getBuildingList(site); b;
         b = hsaVNLoadableBuildingList_getNext(b)) {
      vnloadableentity* building = hsaVNLoadableBuildingList_getLoadableBuilding(b);
      std::wstring text = Joined(hsaVNLoadableBuilding_getName(building)) + L":";
      for (vnloadableentitylist* f = hsaVNLoadableBuilding_getFloorList(building); f;
           f = hsaVNLoadableFloorList_getNext(f))
        text += L" " + Joined(hsaVNLoadableFloor_getName(hsaVNLoadableFloorList_getLoadableFloor(f)));
      out.push_back(text);
    }
    return out;
  };
  // A null name makes only the project and site, so the site exists with no buildings; an empty
  // name does the same.
  ASSERT_EQ(hsaVNSpatial_addBuilding(nullptr), HSA_SUCCESS);
  EXPECT_EQ(walk(), std::vector<std::wstring>{});
  ASSERT_EQ(hsaVNSpatial_addBuilding(L"House B"), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpatial_addBuilding(L"House B"), HSA_SUCCESS);  // there already: kept
  ASSERT_EQ(hsaVNSpatial_addBuilding(L""), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSpatial_addFloor(L"House B", L"Level 1", 0), HSA_SUCCESS);
  const std::string saved = File("saved.plx");
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(saved, &error)) << error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(saved, &error)) << error;
  // After the reload there is one House B, with its one floor.
  EXPECT_EQ(walk(), std::vector<std::wstring>{L"House B: Level 1"});
}

// ---- Frames, spaces, stairs, roofs, ADF cells --------------------------------------------------

TEST_F(Framework, FramesOfTheExample) {
  LoadHouse();
  struct Case {
    uint64_t id;
    int type;
    const wchar_t* name;
    uint64_t host;
    double width, height, depth;
    DPoint3d firstCorner;
  };
  // The fixture's frames 1201 and 1202: type, name, host element, size, and first perforator
  // corner.
  const Case cases[] = {{1201, 52, L"D01", 1101, 900, 2100, 200, {1000, -100, 0}},
                        {1202, 54, L"W01", 1102, 1200, 1200, 200, {6100, 1500, 900}}};
  for (const auto& c : cases) {
    Owned<hsaElmdscr_freeAll> d(Read(c.id));
    Owned<hsaVNFrameList_free> frames;
    ASSERT_EQ(hsaVNFrameList_constructFromElmdscr(frames.Out(), d), HSA_SUCCESS);
    vnframe* f = hsaVNFrameList_getFrame(frames, 0);
    EXPECT_EQ(hsaVNFrame_getType(f), c.type);
    wchar_t name[16];
    hsaVNFrame_getName(f, name, 16);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(hsaVNFrame_getHostId(f), c.host);
    double w = 0, h = 0, dep = 0;
    hsaVNFrame_getSize(f, &w, &h, &dep);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(dep, c.depth);
    Owned<hsaVNPerforatorList_free> perf;
    ASSERT_EQ(hsaVNFrame_getPerforatorList(f, perf.Out()), HSA_SUCCESS);
    DPoint3d pts[4];
    int n = 2;
    // A buffer of 2 points is too small, so the call fails and sets n to the 4 needed, and the
    // retry fits.
    EXPECT_EQ(hsaVNPerforator_getProfilePoints(perf, 0, pts, &n, nullptr, nullptr), HSA_ERROR);  // too small
    EXPECT_EQ(n, 4);
    ASSERT_EQ(hsaVNPerforator_getProfilePoints(perf, 0, pts, &n, nullptr, nullptr), HSA_SUCCESS);
    EXPECT_EQ(pts[0], c.firstCorner);
  }
}

TEST_F(Framework, TransformingAFrameMovesItsParts) {
  // The door's parts are recipes; transforming the frame moves them with it.
  LoadHouse();
  Owned<hsaElmdscr_freeAll> door(Read(1201));
  Owned<hsaVNFrameList_free> frames;
  ASSERT_EQ(hsaVNFrameList_constructFromElmdscr(frames.Out(), door), HSA_SUCCESS);
  Transform shift = Transform::Identity();
  // 500 along x moves the frame's origin from 1000 to 1500.
  shift.form3d[0][3] = 500;
  ASSERT_EQ(hsaVNFrameList_transform(frames, &shift), HSA_SUCCESS);
  Owned<hsaVNFormRecipeList_free> parts;
  ASSERT_EQ(hsaVNFrame_getFormRecipeList(hsaVNFrameList_getFrame(frames, 0), parts.Out()), HSA_SUCCESS);
  Transform lc;
  hsaVNFrame_getLocalCoords(hsaVNFrameList_getFrame(frames, 0), &lc);
  EXPECT_EQ(lc.form3d[0][3], 1500);
  EXPECT_TRUE(hsaVNFormRecipe_isExtrusionRecipe(hsaVNFormRecipeList_getFormRecipe(parts, 0)));
}

TEST_F(Framework, FramesFromALibraryAndFrom3DElements) {
  LoadHouse();
  Owned<hsaVNFrameList_free> lib;
  // Single 900 is in IFC_doors; Double is not, and IFC_windows has no Single 900.
  ASSERT_EQ(hsaVNCellLibrary_loadFrameListSingle(L"IFC_doors", L"Single 900", 0x1fbf, 1e6, lib.Out()), HSA_SUCCESS);
  EXPECT_EQ(hsaVNFrame_getType(hsaVNFrameList_getFrame(lib, 0)), 52);
  EXPECT_EQ(hsaVNCellLibrary_loadFrameListSingle(L"IFC_doors", L"Double", 0x1fbf, 1e6, lib.Out()), HSA_ERROR);
  EXPECT_EQ(hsaVNCellLibrary_loadFrameListSingle(L"IFC_windows", L"Single 900", 0x1fbf, 1e6, lib.Out()), HSA_ERROR);
  Owned<hsaElmdscr_freeAll> chain(Read(1101));
  // Two walls chained together; Owned frees the whole chain.
  chain->next = Read(1102);
  Owned<hsaVNFrameList_free> made;
  ASSERT_EQ(hsaVNFrame_constructFrom3DElmdscr(made.Out(), chain, L"IFC", L"IfcFurnishingElement", 3, 0, 1, 2),
            HSA_SUCCESS);
  Owned<hsaElmdscr_freeAll> element;
  ASSERT_EQ(hsaVNFrame_create(element.Out(), hsaVNFrameList_getFrame(made, 0), nullptr), HSA_SUCCESS);
  // The created element takes level 2 and colour 3 from the numbers passed above.
  EXPECT_EQ(element->el.level, 2u);
  EXPECT_EQ(element->el.colour, 3);
}

// A frame of 3D elements (an imported door) keeps an overall size without a depth: the host makes
// no opening of it, and the element it makes holds it; a depth makes the width by height opening.
// A negative or not finite size is refused and changes nothing; a 0 leaves its size out.
TEST_F(Framework, AFrameOfElementsKeepsASizeWithoutAnOpening) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> chain(Read(1101));
  Owned<hsaVNFrameList_free> made;
  ASSERT_EQ(hsaVNFrame_constructFrom3DElmdscr(made.Out(), chain, L"IFC", L"IfcDoor", 3, 0, 1, 2), HSA_SUCCESS);
  vnframe* frame = hsaVNFrameList_getFrame(made, 0);
  // Depth 0 gives a size but no perforator.
  ASSERT_EQ(hsaVNFrame_setSize(frame, 900, 2100, 0), HSA_SUCCESS);
  const auto size = [&](const vnframe* f) {
    std::array<double, 3> s{-1, -1, -1};
    EXPECT_EQ(hsaVNFrame_getSize(f, &s[0], &s[1], &s[2]), HSA_SUCCESS);
    return s;
  };
  EXPECT_EQ(size(frame), (std::array<double, 3>{900, 2100, 0}));
  Owned<hsaVNPerforatorList_free> none;
  EXPECT_EQ(hsaVNFrame_getPerforatorList(frame, none.Out()), HSA_ERROR);
  Owned<hsaElmdscr_freeAll> element;
  ASSERT_EQ(hsaVNFrame_create(element.Out(), frame, nullptr), HSA_SUCCESS);
  Owned<hsaVNFrameList_free> read;
  ASSERT_EQ(hsaVNFrameList_constructFromElmdscr(read.Out(), element), HSA_SUCCESS);
  EXPECT_EQ(size(hsaVNFrameList_getFrame(read, 0)), (std::array<double, 3>{900, 2100, 0}));

  // Negative, NaN and infinite heights are refused, and the size stays 900 by 2100.
  for (const double bad : {-1.0, std::numeric_limits<double>::quiet_NaN(), HUGE_VAL}) {
    EXPECT_EQ(hsaVNFrame_setSize(frame, 1000, bad, 0), HSA_ERROR);
    EXPECT_EQ(size(frame), (std::array<double, 3>{900, 2100, 0}));
  }
  EXPECT_EQ(hsaVNFrame_setSize(nullptr, 900, 2100, 0), HSA_ERROR);
  // Height 0 is accepted and stored as 0.
  ASSERT_EQ(hsaVNFrame_setSize(frame, 1000, 0, 0), HSA_SUCCESS);
  EXPECT_EQ(size(frame), (std::array<double, 3>{1000, 0, 0}));
  // With depth 200 the frame gets one perforator.
  ASSERT_EQ(hsaVNFrame_setSize(frame, 1000, 2000, 200), HSA_SUCCESS);
  Owned<hsaVNPerforatorList_free> opening;
  ASSERT_EQ(hsaVNFrame_getPerforatorList(frame, opening.Out()), HSA_SUCCESS);
  EXPECT_EQ(hsaVNPerforatorList_getCount(opening), 1);
}

TEST_F(Framework, AFrameTakingOverAChainIsTheFrameMadeFromACopyOfIt) {
  LoadHouse();
  struct Case {
    const char* name;
    std::vector<uint64_t> ids;
    bool ownPayloads;  // the taken chain's payloads held by it alone (moved), else shared with another chain's
  };
  // In the shared cases, the taken chain is a CopyChain of source that shares its payloads. In the
  // own cases, it is a second read whose payloads only it holds.
  const Case cases[] = {{"one, shared", {1101}, false},
                        {"one, own", {1101}, true},
                        {"two, shared", {1101, 1102}, false},
                        {"two, own", {1101, 1102}, true}};
  // Reads the ids in reverse and prepends each, so the chain runs in id order.
  auto readChain = [&](const Case& c) {
    KCElementDescr* head = nullptr;
    for (auto it = c.ids.rbegin(); it != c.ids.rend(); ++it) {
      KCElementDescr* d = Read(*it);
      d->next = head;
      head = d;
    }
    return head;
  };
  auto chainJson = [](const KCElementDescr* d) {
    std::vector<std::string> texts;
    for (; d; d = d->next) texts.push_back(hsa::core::ElementToJson(d).dump());
    return texts;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<hsaElmdscr_freeAll> source(readChain(c));
    Owned<hsaVNFrameList_free> frames;
    ASSERT_EQ(hsaVNFrame_constructFrom3DElmdscr(frames.Out(), source, L"IFC", L"IfcFurnishingElement", 3, 0, 1, 2),
              HSA_SUCCESS);
    // The reference: the element made from a frame built out of source without taking it over.
    Owned<hsaElmdscr_freeAll> copied;
    ASSERT_EQ(hsaVNFrame_create(copied.Out(), hsaVNFrameList_getFrame(frames, 0), nullptr), HSA_SUCCESS);

    const std::vector<std::string> before = chainJson(source);
    Owned<hsaElmdscr_freeAll> taken(c.ownPayloads ? readChain(c) : hsa::core::CopyChain(source));
    if (c.ownPayloads)
      for (KCElementDescr* d = taken; d; d = d->next) hsa::core::Data(d);
    // Out of range: refused, the chain left to its holder.
    KCElementDescr* made = nullptr;
    // 300 is out of range, so the call is refused and taken keeps the chain unchanged.
    EXPECT_EQ(
        hsaVNFrame_createFrom3DElmdscr(&made, taken.Address(), L"IFC", L"IfcFurnishingElement", 300, 0, 1, 2, nullptr),
        HSA_ERROR);
    ASSERT_NE(taken.get(), nullptr);
    EXPECT_EQ(chainJson(taken), before);
    ASSERT_EQ(
        hsaVNFrame_createFrom3DElmdscr(&made, taken.Address(), L"IFC", L"IfcFurnishingElement", 3, 0, 1, 2, nullptr),
        HSA_SUCCESS);
    Owned<hsaElmdscr_freeAll> element(made);
    // On success the chain is taken over: the element equals the reference, and source is as it
    // was before.
    EXPECT_EQ(taken.get(), nullptr);
    EXPECT_EQ(chainJson(element), chainJson(copied));
    // A payload another chain shares is copied, not moved away from it.
    EXPECT_EQ(chainJson(source), before);
  }
}

TEST_F(Framework, SpacesAnswerTheirShapeAndNode) {
  LoadHouse();
  // Space 1502: height 2700, its element's id, the active model, and four footprint points.
  Owned<hsaElmdscr_freeAll> d(Read(1502));
  Owned<hsaVNSpaceList_free> spaces;
  ASSERT_EQ(hsaVNSpaceList_constructFromElmdscr(spaces.Out(), d), HSA_SUCCESS);
  vnspace* s = hsaVNSpaceList_getSpace(spaces, 0);
  double h = 0;
  ASSERT_EQ(hsaVNSpace_getHeight(s, &h), HSA_SUCCESS);
  EXPECT_EQ(h, 2700);
  EXPECT_EQ(hsaVNSpace_getElementIdFromPath(s), 1502u);
  EXPECT_EQ(hsaVNSpace_getModelRef(s), hsaModelRef_getActive());
  DPoint3d pts[8];
  int n = 8;
  ASSERT_EQ(hsaVNSpace_getFootprint(s, pts, &n), HSA_SUCCESS);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(pts[2], (DPoint3d{5900, 3900, 3000}));
  int colour = 0;
  uint32_t level = 0;
  // Null outputs are skipped.
  hsaVNSpace_getSymbology(s, &colour, nullptr, nullptr, &level);
  EXPECT_EQ(colour, 6);
  EXPECT_EQ(level, 4u);
  Owned<hsaVNSpaceList_free> node;
  // The space node read through the element handle has type 1.
  ASSERT_EQ(hsaVNElemHandle_getSpaceNode(Corvane::PlxPlatform::ElementHandle(d), node.Out()), HSA_SUCCESS);
  EXPECT_EQ(hsaVNSpace_getType(hsaVNSpaceList_getSpace(node, 0)), 1);
  EXPECT_EQ(hsaVNSpace_setAnnotOrigin(s, nullptr), HSA_SUCCESS);
  EXPECT_EQ(hsaVNSpace_setAssociation(s, nullptr), HSA_SUCCESS);
}

TEST_F(Framework, StairsAnswerFlightsAndLandingsAndTransform) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> d(Read(1601));
  Owned<hsaVNStairCaseList_free> stairs;
  ASSERT_EQ(hsaVNStairCaseList_constructFromElmdscr(stairs.Out(), d), HSA_SUCCESS);
  vnstaircase* stair = hsaVNStairCaseList_getStairCase(stairs, 0);
  // The fixture stair has 9 risers over 8 treads, each riser 177.5 high (1597.5 in all).
  vnflight* flight = hsaVNFlightList_getFlight(hsaVNStairCase_getFlightList(stair), 0);
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(hsaVNFlight_getRiserCount(flight), 9);
  EXPECT_EQ(hsaVNFlight_getTreadCount(flight), 8);
  EXPECT_DOUBLE_EQ(hsaVNRiser_getActualHeight(hsaVNFlight_getTemplateRiser(flight)) * hsaVNFlight_getRiserCount(flight),
                   1597.5);
  EXPECT_DOUBLE_EQ(hsaVNFlight_getLength(flight), 1200);
  EXPECT_EQ(hsaVNFlight_getTreadDepth(flight), 150);
  EXPECT_EQ(hsaVNFlight_getNosingDistance(flight), 20);
  EXPECT_EQ(hsaVNFlight_getCarriageDepth(flight), 200);
  int colour = 0;
  uint32_t level = 0;
  hsaVNFlight_getSymbology(flight, &colour, nullptr, nullptr, &level);
  EXPECT_EQ(level, 7u);
  vnlanding* landing = hsaVNLandingList_getLanding(hsaVNStairCase_getLandingList(stair), 0);
  EXPECT_EQ(hsaVNLanding_getThickness(landing), 200);
  Owned<hsaVNFormRecipeList_free> slab;
  ASSERT_EQ(hsaVNLanding_getFormRecipeList(landing, slab.Out()), HSA_SUCCESS);
  vnformrecipe* lr = hsaVNFormRecipeList_getFormRecipe(slab, 0);
  EXPECT_EQ(hsaVNFormRecipe_getType(lr), 42);
  double lt = 0;
  hsaVNFormRecipe_getThickness(lr, &lt);
  EXPECT_EQ(lt, 200);
  EXPECT_EQ(hsaVNFormRecipe_getLevel(lr), 7u);
  Owned<hsaVNPartRef_free> part;
  // The landing has a part ref, but the design has no part of that name.
  ASSERT_EQ(hsaVNStairCase_getLandingPartRef(stair, part.Out()), HSA_SUCCESS);
  Owned<hsaVNPart_free> missing;
  EXPECT_EQ(hsaVNPartRef_getPart(part, missing.Out()), HSA_ERROR);  // not among the design's parts
  Transform up = Transform::Identity();
  up.form3d[2][3] = 100;
  // Raising the stair by 100 moves the flight's second point to z = 1700.
  ASSERT_EQ(hsaVNStairCaseList_transform(stairs, &up), HSA_SUCCESS);
  DPoint3d p1, p2;
  flight = hsaVNFlightList_getFlight(hsaVNStairCase_getFlightList(hsaVNStairCaseList_getStairCase(stairs, 0)), 0);
  hsaVNFlight_getPoints(flight, &p1, &p2);
  EXPECT_EQ(p2.z, 1700);
}

// A flight is modelled by its parameters or by forms; a recipe takes a part's symbology and part.
TEST_F(Framework, FlightRecipesAndRecipePartsAndSymbology) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> d(Read(1601));
  Owned<hsaVNStairCaseList_free> stairs;
  ASSERT_EQ(hsaVNStairCaseList_constructFromElmdscr(stairs.Out(), d), HSA_SUCCESS);
  vnstaircase* stair = hsaVNStairCaseList_getStairCase(stairs, 0);
  vnflight* flight = hsaVNFlightList_getFlight(hsaVNStairCase_getFlightList(stair), 0);
  Owned<hsaVNFormRecipeList_free> none;
  // The flight is modelled by parameters, so it has no recipes, and none stays null.
  EXPECT_EQ(hsaVNFlight_getFormRecipeList(flight, none.Out()), HSA_ERROR);
  EXPECT_EQ(none.get(), nullptr);

  // The flight is given one recipe in the JSON, and the design is reloaded.
  json house = json::parse(ReadAll(kHouse));
  for (json& element : house["models"][0]["elements"])
    if (element["id"] == 1601)
      element["stair"]["flights"][0]["recipes"] = json::parse(
          R"([{"kind": "linear", "floorType": 50, "base": {"start": [0, 0, 0], "end": [1000, 0, 0]},
               "thickness": 200, "height": 1000}])");
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(house.dump(), File("formed.plx"), &error)) << error;
  Owned<hsaElmdscr_freeAll> formed(Read(1601));
  ASSERT_EQ(hsaVNStairCaseList_constructFromElmdscr(stairs.Out(), formed), HSA_SUCCESS);
  stair = hsaVNStairCaseList_getStairCase(stairs, 0);
  flight = hsaVNFlightList_getFlight(hsaVNStairCase_getFlightList(stair), 0);
  Owned<hsaVNFormRecipeList_free> recipes;
  ASSERT_EQ(hsaVNFlight_getFormRecipeList(flight, recipes.Out()), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipeList_getCount(recipes), 1);
  vnformrecipe* recipe = hsaVNFormRecipeList_getFormRecipe(recipes, 0);
  EXPECT_EQ(hsaVNFormRecipe_getLevel(recipe), 7u);  // the stair's

  // getSymbology2 with every output null is refused.
  EXPECT_EQ(hsaVNFormRecipe_getSymbology2(recipe, nullptr, nullptr, nullptr, nullptr), HSA_ERROR);
  ASSERT_EQ(hsaVNFormRecipe_setSymbology2(recipe, 3, 1, 2, 9), HSA_SUCCESS);
  int colour = 0;
  uint32_t level = 0;
  ASSERT_EQ(hsaVNFormRecipe_getSymbology2(recipe, &colour, nullptr, nullptr, &level), HSA_SUCCESS);
  EXPECT_EQ(colour, 3);
  EXPECT_EQ(level, 9u);

  // The stair's part ref names Flight, and an empty ref has no name. Set on the recipe, the ref
  // gives part Flight of family Stair.
  Owned<hsaVNPartRef_free> part;
  ASSERT_EQ(hsaVNStairCase_getPartRef(stair, part.Out()), HSA_SUCCESS);
  wchar_t name[16] = {};
  ASSERT_EQ(hsaVNPartRef_getPartName(part, name, 16), HSA_SUCCESS);
  EXPECT_STREQ(name, L"Flight");
  Owned<hsaVNPartRef_free> nameless;
  EXPECT_EQ(hsaVNPartRef_getPartName(nameless, name, 16), HSA_ERROR);
  ASSERT_EQ(hsaVNFormRecipe_setPartRef(recipe, part), HSA_SUCCESS);
  ASSERT_EQ(hsaVNFormRecipe_getPartName(recipe, name, 16), HSA_SUCCESS);
  EXPECT_STREQ(name, L"Flight");
  ASSERT_EQ(hsaVNFormRecipe_getPartFamilyName(recipe, name, 16), HSA_SUCCESS);
  EXPECT_STREQ(name, L"Stair");
}

TEST_F(Framework, RoofsAndAdfCellsAnswerTheirRecords) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> d(Read(1701));
  Owned<hsaVNRoofList_free> roofs;
  ASSERT_EQ(hsaVNRoofList_constructFromElmdscr(roofs.Out(), d), HSA_SUCCESS);
  vnroof* roof = hsaVNRoofList_getRoof(roofs, 0);
  // Slope 0 is 0.6; index 4 is past the slopes and answers 0.
  EXPECT_DOUBLE_EQ(hsaVNRoof_getSlope(roof, 0), 0.6);
  EXPECT_EQ(hsaVNRoof_getSlope(roof, 4), 0);
  EXPECT_EQ(hsaVNRoof_getThickness(roof), 250);

  Owned<hsaElmdscr_freeAll> cell(Read(1901));
  Owned<hsaVNAdfCellList_free> cells;
  ASSERT_EQ(hsaVNAdfCellList_constructFromElmdscr(cells.Out(), cell), HSA_SUCCESS);
  Owned<hsaVNPerforatorList_free> perf;
  ASSERT_EQ(hsaVNAdfCell_getPerforatorList(hsaVNAdfCellList_getAdfCell(cells, 0), perf.Out()), HSA_SUCCESS);
  // The ADF cell 1901 has one perforator.
  EXPECT_EQ(hsaVNPerforatorList_getCount(perf), 1);
}

TEST_F(Framework, AWallIsNoSpaceStairRoofOrAdfCell) {
  LoadHouse();
  // A wall answers none of the four record kinds.
  Owned<hsaElmdscr_freeAll> d(Read(1101));
  Owned<hsaVNStairCaseList_free> stairs;
  Owned<hsaVNRoofList_free> roofs;
  Owned<hsaVNSpaceList_free> spaces;
  Owned<hsaVNAdfCellList_free> cells;
  EXPECT_EQ(hsaVNStairCaseList_constructFromElmdscr(stairs.Out(), d), HSA_ERROR);
  EXPECT_EQ(hsaVNRoofList_constructFromElmdscr(roofs.Out(), d), HSA_ERROR);
  EXPECT_EQ(hsaVNSpaceList_constructFromElmdscr(spaces.Out(), d), HSA_ERROR);
  EXPECT_EQ(hsaVNAdfCellList_constructFromElmdscr(cells.Out(), d), HSA_ERROR);
}

// ---- Property sets and symbology -------------------------------------------------------------

TEST_F(Framework, HostPropertySetsReadAndWriteBack) {
  LoadHouse();
  Owned<hsaElmdscr_freeAll> wall(Read(1102));
  Owned<hsaVNPropertySetList_free> sets;
  ASSERT_EQ(hsaVNPropertySetList_constructFromElmdscr(sets.Out(), wall), HSA_SUCCESS);
  vnpropertyset* set = hsaVNPropertySetList_getPropertySet(sets, 0);
  EXPECT_STREQ(hsaVNPropertySet_getName(set), "Pset_WallCommon");
  struct Expect {
    const wchar_t* name;
    int type;  // 0: no value
    double number;
    const wchar_t* text;
    const wchar_t* units;
  };
  const Expect expected[] = {{L"IsExternal", 2, 1, nullptr, nullptr},
                             {L"ThermalTransmittance", 4, 0.24, nullptr, L"IfcThermalTransmittanceMeasure"},
                             {L"Reference", 1, 0, L"W-02", nullptr},
                             {L"Comment", 0, 0, nullptr, nullptr}};
  // Walks the properties in order, checks each against expected, and requires the list to end
  // after the fourth. Type 0 means no value; type 1 is read as text, type 2 as an int16, and the
  // rest as doubles.
  auto check = [&](vnpropertyset* s) {
    vnpropertylist* node = hsaVNPropertySet_getProperties(s);
    for (const auto& e : expected) {
      ASSERT_NE(node, nullptr);
      vnproperty* p = hsaVNPropertyList_getProperty(node);
      EXPECT_STREQ(hsaVNProperty_getName(p), e.name);
      vnpropertyvalue* v = hsaVNProperty_getValue(p);
      if (e.type == 0) {
        EXPECT_EQ(v, nullptr);
      } else {
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(hsaVNPropertyValue_getType(v), e.type);
        if (e.type == 1) {
          EXPECT_STREQ(hsaVNPropertyValue_getStringValue(v), e.text);
        } else if (e.type == 2) {
          EXPECT_EQ(hsaVNPropertyValue_getInt16Value(v), e.number);
        } else {
          EXPECT_DOUBLE_EQ(hsaVNPropertyValue_getDoubleValue(v), e.number);
        }
        if (e.units) {
          EXPECT_STREQ(hsaVNPropertyValue_getUnits(v), e.units);
        } else {
          EXPECT_EQ(hsaVNPropertyValue_getUnits(v), nullptr);
        }
      }
      node = hsaVNPropertyList_getNext(node);
    }
    EXPECT_EQ(node, nullptr);
  };
  check(set);

  // Built as import builds them, written on another element, saved and read back.
  vnpropertyset* made = hsaVNPropertySet_create(L"Pset_WallCommon");
  EXPECT_EQ(hsaVNPropertySet_addProperty(made, L"IsExternal", nullptr, 2, L"70000"), HSA_ERROR);  // above int16
  // 1.5 is refused under type 3, and type 5 with 1 is refused.
  EXPECT_EQ(hsaVNPropertySet_addProperty(made, L"IsExternal", nullptr, 3, L"1.5"), HSA_ERROR);
  EXPECT_EQ(hsaVNPropertySet_addProperty(made, L"IsExternal", nullptr, 5, L"1"), HSA_ERROR);
  ASSERT_EQ(hsaVNPropertySet_addProperty(made, L"IsExternal", nullptr, 2, L"1"), HSA_SUCCESS);
  ASSERT_EQ(hsaVNPropertySet_addProperty(made, L"ThermalTransmittance", L"IfcThermalTransmittanceMeasure", 4, L"0.24"),
            HSA_SUCCESS);
  ASSERT_EQ(hsaVNPropertySet_addProperty(made, L"Reference", nullptr, 1, L"W-02"), HSA_SUCCESS);
  // A null value text gives a property with no value.
  ASSERT_EQ(hsaVNPropertySet_addProperty(made, L"Comment", nullptr, 1, nullptr), HSA_SUCCESS);
  check(made);
  Owned<hsaVNPropertySetList_free> list(hsaVNPropertySetList_create());
  // The list takes made, so made is not freed on its own.
  hsaVNPropertySetList_append(list, made);
  Owned<hsaElmdscr_freeAll> other(Read(1101));
  ASSERT_EQ(hsaVNPropertySetList_setOnElement(list, other), HSA_SUCCESS);
  ASSERT_EQ(hsaElmdscr_rewriteByModelRef(other, nullptr, hsaModelRef_getActive(), other->filePos), HSA_SUCCESS);
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().SaveDesign(File("p.plx"), &error)) << error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(File("p.plx"), &error)) << error;
  Owned<hsaElmdscr_freeAll> again(Read(1101));
  Owned<hsaVNPropertySetList_free> back;
  ASSERT_EQ(hsaVNPropertySetList_constructFromElmdscr(back.Out(), again), HSA_SUCCESS);
  check(hsaVNPropertySetList_getPropertySet(back, 0));
}

TEST_F(Framework, SymbologyLevelsByNameAreCreatedWhenAsked) {
  LoadHouse();
  vnsymbologylist* list = nullptr;
  ASSERT_EQ(hsaVNSymbologyList_construct(&list), HSA_SUCCESS);
  vnsymbology* s = hsaVNSymbologyList_getSymbology(list, 0);
  ASSERT_EQ(hsaVNSymbology_setLevelNameCharString(s, "A-DOOR"), HSA_SUCCESS);
  // A-DOOR exists as level 2.
  EXPECT_EQ(hsaVNSymbology_getLevelId(s, nullptr, 0), 2u);
  ASSERT_EQ(hsaVNSymbology_setLevelNameWideCharString(s, L"X-NEW"), HSA_SUCCESS);
  EXPECT_EQ(hsaVNSymbology_getLevelId(s, nullptr, 0), 0u);  // missing, not created
  // With the create flag 1, the missing level is made and its id returned.
  const uint32_t created = hsaVNSymbology_getLevelId(s, nullptr, 1);
  EXPECT_NE(created, 0u);
  wchar_t name[32];
  ASSERT_EQ(hsaLevel_getName(hsaModelRef_getActive(), created, name, 32), HSA_SUCCESS);
  EXPECT_STREQ(name, L"X-NEW");
  EXPECT_EQ(hsaVNSymbology_getLevelId(s, nullptr, 1), created);  // once
  // Colour 256 is refused and 12 accepted.
  EXPECT_EQ(hsaVNSymbologyList_setColor(list, 256), HSA_ERROR);
  ASSERT_EQ(hsaVNSymbologyList_setColor(list, 12), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSymbologyList_setStyle(list, 3), HSA_SUCCESS);
  int colour = 0, style = 0, weight = -5;
  uint32_t level = 0;
  ASSERT_EQ(hsaVNSymbology_getAll(s, &colour, &style, &weight, &level), HSA_SUCCESS);
  EXPECT_EQ(colour, 12);
  EXPECT_EQ(style, 3);
  // Weight was never set and reads 0, overwriting the -5.
  EXPECT_EQ(weight, 0);
  EXPECT_EQ(level, created);
  // No material is set.
  EXPECT_EQ(hsaVNSymbology_getMaterialName(s, name, 32), HSA_ERROR);
  hsaVNSymbologyList_free(&list);

  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
      R"({"format": "hsa-design/1", "models": [{"id": 0, "name": "M", "elements": [
          {"id": 1, "type": 3, "level": 4, "colour": -1, "weight": 2, "style": 1, "vertices": [[0, 0, 0], [1, 0, 0]]},
          {"id": 2, "type": 6, "vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0]]}]}]})",
      File("y.plx"), &error))
      << error;
  KCElementDescr* line = Read(1);
  ASSERT_EQ(hsaVNElement_getSymbology(line, 0, &list), HSA_SUCCESS);
  hsaVNSymbology_getAll(hsaVNSymbologyList_getSymbology(list, 0), &colour, &style, &weight, &level);
  EXPECT_EQ(colour, -1);  // by level
  EXPECT_EQ(style, 1);
  EXPECT_EQ(weight, 2);
  EXPECT_EQ(level, 4u);
  hsaVNSymbologyList_free(&list);
  KCElementDescr* shape = Read(2);
  EXPECT_EQ(hsaVNElement_getSymbology(shape, 0, &list), HSA_ERROR);  // not a line
  hsaElmdscr_freeAll(&line);
  hsaElmdscr_freeAll(&shape);
}

TEST_F(Framework, SymbologyListsAppendTheirMembersInOrder) {
  vnsymbologylist* list = nullptr;
  vnsymbologylist* other = nullptr;
  ASSERT_EQ(hsaVNSymbologyList_construct(&list), HSA_SUCCESS);
  ASSERT_EQ(hsaVNSymbologyList_construct(&other), HSA_SUCCESS);
  hsaVNSymbologyList_setColor(list, 3);
  hsaVNSymbologyList_setColor(other, 7);
  // A list cannot be appended into itself, and a null target refuses, leaving other as it was.
  EXPECT_EQ(hsaVNSymbologyList_append(list, &list), HSA_ERROR);  // not into itself
  EXPECT_EQ(hsaVNSymbologyList_append(nullptr, &other), HSA_ERROR);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(hsaVNSymbologyList_append(list, &other), HSA_SUCCESS);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(hsaVNSymbology_getColor(hsaVNSymbologyList_getSymbology(list, 0)), 3);
  EXPECT_EQ(hsaVNSymbology_getColor(hsaVNSymbologyList_getSymbology(list, 1)), 7);
  EXPECT_EQ(hsaVNSymbologyList_getSymbology(list, 2), nullptr);
  // Unlike a string list's appendList, appending a null source here fails.
  EXPECT_EQ(hsaVNSymbologyList_append(list, &other), HSA_ERROR);  // nothing to append
  hsaVNSymbologyList_free(&list);
}

TEST_F(Framework, TransformingAnElementMovesItsRecords) {
  LoadHouse();
  Transform t = Transform::Identity();
  // A shift of 10000 along x.
  t.form3d[0][3] = 10000;
  struct Case {
    uint64_t id;
    std::function<void(KCElementDescr*)> check;
  };
  // Each check reads the moved record. The wall's base start goes from 0 to 10000, the door's
  // origin from 1000 to 11000, and the space corner from 100 to 10100. The flight start goes from
  // 4500 to 14500, with the stringer's side and height unchanged.
  const Case cases[] = {
      {1101,
       [](KCElementDescr* d) {
         vnformrecipelist* l = nullptr;
         ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(&l, d), HSA_SUCCESS);
         DPoint3d s, e;
         hsaVNFormRecipeLinear_getBaseLine(hsaVNFormRecipeList_getFormRecipe(l, 0), &s, &e);
         EXPECT_EQ(s.x, 10000);
         hsaVNFormRecipeList_free(&l);
       }},
      {1201,
       [](KCElementDescr* d) {
         vnframelist* l = nullptr;
         ASSERT_EQ(hsaVNFrameList_constructFromElmdscr(&l, d), HSA_SUCCESS);
         Transform lc;
         hsaVNFrame_getLocalCoords(hsaVNFrameList_getFrame(l, 0), &lc);
         EXPECT_EQ(lc.form3d[0][3], 11000);
         hsaVNFrameList_free(&l);
       }},
      {1501,
       [](KCElementDescr* d) {
         vnspacelist* l = nullptr;
         ASSERT_EQ(hsaVNSpaceList_constructFromElmdscr(&l, d), HSA_SUCCESS);
         DPoint3d pts[4];
         int n = 4;
         hsaVNSpace_getFootprint(hsaVNSpaceList_getSpace(l, 0), pts, &n);
         EXPECT_EQ(pts[0].x, 10100);
         hsaVNSpaceList_free(&l);
       }},
      {1601,
       [](KCElementDescr* d) {
         vnstaircaselist* l = nullptr;
         ASSERT_EQ(hsaVNStairCaseList_constructFromElmdscr(&l, d), HSA_SUCCESS);
         vnstaircase* s = hsaVNStairCaseList_getStairCase(l, 0);
         DPoint3d p1;
         hsaVNFlight_getPoints(hsaVNFlightList_getFlight(hsaVNStairCase_getFlightList(s), 0), &p1, nullptr);
         EXPECT_EQ(p1.x, 14500);
         int side = 0;
         double height = 0;
         ASSERT_EQ(hsaVNStringerList_getStringer(hsaVNStairCase_getStringerList(s), 0, &side, &height, nullptr),
                   HSA_SUCCESS);
         EXPECT_EQ(side, 1);
         EXPECT_EQ(height, 300);
         hsaVNStairCaseList_free(&l);
       }},
  };
  for (const auto& c : cases) {
    KCElementDescr* d = Read(c.id);
    // The transform acts on the descriptor, and each check reads the records from it.
    ASSERT_EQ(hsaElmdscr_transform(d, &t), HSA_SUCCESS);
    c.check(d);
    hsaElmdscr_freeAll(&d);
  }
}

// ---- Curtain walls ----------------------------------------------------------------------------

TEST_F(Framework, CurtainWallGridPanelsAndMullions) {
  using namespace Corvane::Building::CurtainWalls;
  // 1801 is a curtain wall, and wall 1101 is not.
  LoadHouse();
  KCElementDescr* d = Read(1801);
  const ElementHandle eh(d);
  CurtainWallPtr wall = CurtainWall::FromElement(eh);
  ASSERT_TRUE(wall);
  EXPECT_EQ(CurtainWallHandler::FromElement(eh), &CurtainWallHandler::GetInstance());
  KCElementDescr* other = Read(1101);
  EXPECT_FALSE(CurtainWall::FromElement(ElementHandle(other)));
  EXPECT_EQ(CurtainWallHandler::FromElement(ElementHandle(other)), nullptr);

  const Geometry* g = wall->GetGeometryCP();
  const DRange2d r = g->GetLocalRange();
  // Local range of 4000 by 2700.
  EXPECT_EQ(r.high.x, 4000);
  EXPECT_EQ(r.high.y, 2700);
  DPoint3d a;
  DVec3d up;
  // Local (1000, 500) lands at world (0, 1000, 3500), with up along +z.
  ASSERT_EQ(g->EvaluatePoint(DPoint2d{1000, 500}, a, up), HSA_SUCCESS);
  EXPECT_EQ(a, (DPoint3d{0, 1000, 3500}));
  EXPECT_EQ(up, (DVec3d{0, 0, 1}));

  Topology* t = wall->GetTopologyP();
  EXPECT_FALSE(t->NeedsTransformToWorld());
  std::vector<int> faces, edges;
  // Six faces and 17 edges in mesh 1.
  t->CollectFacesInMesh(faces, 1);
  t->CollectEdgesInMesh(edges, 1, 0);
  EXPECT_EQ(faces, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(edges.size(), 17u);  // 4 vertical lines of 2 segments, 3 horizontal lines of 3
  EXPECT_EQ(edges.back(), 17);

  EXPECT_EQ(wall->GetPanelDefCR(1).material, L"Glass");
  EXPECT_EQ(wall->GetPanelDefCR(2).material, L"Aluminium");
  EXPECT_EQ(wall->GetPanelDefCR(2).thickness.x, 50);
  const MullionDef& m = wall->GetMullionDefCR(3);
  // The mullion's profile area is 7500, and its thickness in y is 150.
  EXPECT_EQ(m.GetProfileArea(hsaModelRef_getActive()), 7500);
  EXPECT_EQ(m.thickness.y, 150);

  // Panel 5 is the middle cell of the upper row; the prism is 12 thick around the surface.
  ElementHandle panel;
  ASSERT_EQ(CurtainWall::CreatePanelElement(*wall, panel, eh, 5, hsaModelRef_getActive()), HSA_SUCCESS);
  ASSERT_TRUE(panel.IsValid());
  EXPECT_EQ(panel.GetElementDescrCP()->el.type, 19);
  EXPECT_EQ(panel.GetElementDescrCP()->el.level, 8u);
  ElementHandle none;
  // Panels 7 and 0 do not exist, and a failed call leaves the handle invalid.
  EXPECT_EQ(CurtainWall::CreatePanelElement(*wall, none, eh, 7, nullptr), HSA_ERROR);
  EXPECT_EQ(CurtainWall::CreatePanelElement(*wall, none, eh, 0, nullptr), HSA_ERROR);
  EXPECT_FALSE(none.IsValid());
  ElementHandle mullion;
  // Mullion 17 exists and 18 does not.
  ASSERT_EQ(CurtainWall::CreateMullionElement(*wall, mullion, eh, 17, nullptr), HSA_SUCCESS);
  EXPECT_EQ(CurtainWall::CreateMullionElement(*wall, none, eh, 18, nullptr), HSA_ERROR);
  // Never written.
  EXPECT_EQ(mullion.GetElementRef(), nullptr);
  EXPECT_EQ(mullion.GetElementId(), 0u);
  hsaElmdscr_freeAll(&d);
  hsaElmdscr_freeAll(&other);
}

// The project's example design: every framework record in it reads through the module.
TEST_F(Framework, ExampleDesignRecordsAllRead) {
  const std::string path = std::string(HSA_SOURCE_DIR) + "/examples/house.plx";
  // Skipped when the example design is absent.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no example design at " << path;
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesign(path, &error)) << error;
  const json doc = json::parse(ReadAll(path));
  // Counts the records read, so an example without any records fails.
  int records = 0;
  for (const auto& e : doc["models"][0]["elements"]) {
    KCElementDescr* d = Read(e["id"].get<uint64_t>());
    ASSERT_NE(d, nullptr);
    const std::string id = std::to_string(e["id"].get<uint64_t>());
    if (e.contains("form") || e.contains("compoundForm")) {
      vnformrecipelist* l = nullptr;
      EXPECT_EQ(hsaVNFormRecipeList_constructFromElmdscr(&l, d), HSA_SUCCESS) << id;
      hsaVNFormRecipeList_free(&l);
      ++records;
    }
    if (e.contains("frame")) {
      vnframelist* l = nullptr;
      EXPECT_EQ(hsaVNFrameList_constructFromElmdscr(&l, d), HSA_SUCCESS) << id;
      vnperforatorlist* p = nullptr;
      EXPECT_EQ(hsaVNFrame_getPerforatorList(hsaVNFrameList_getFrame(l, 0), &p), HSA_SUCCESS) << id;
      hsaVNPerforatorList_free(&p);
      hsaVNFrameList_free(&l);
      ++records;
    }
    if (e.contains("space")) {
      vnspacelist* l = nullptr;
      EXPECT_EQ(hsaVNSpaceList_constructFromElmdscr(&l, d), HSA_SUCCESS) << id;
      hsaVNSpaceList_free(&l);
      ++records;
    }
    if (e.contains("stair")) {
      vnstaircaselist* l = nullptr;
      EXPECT_EQ(hsaVNStairCaseList_constructFromElmdscr(&l, d), HSA_SUCCESS) << id;
      hsaVNStairCaseList_free(&l);
      ++records;
    }
    if (e.contains("roof")) {
      vnrooflist* l = nullptr;
      EXPECT_EQ(hsaVNRoofList_constructFromElmdscr(&l, d), HSA_SUCCESS) << id;
      hsaVNRoofList_free(&l);
      ++records;
    }
    if (e.contains("curtainWall")) {
      EXPECT_TRUE(
          Corvane::Building::CurtainWalls::CurtainWall::FromElement(Corvane::Building::CurtainWalls::ElementHandle(d)))
          << id;
      ++records;
    }
    hsaElmdscr_freeAll(&d);
  }
  EXPECT_GT(records, 0);
  // The example design also has a spatial structure.
  EXPECT_NE(hsaVNApplication_getProject(hsaVNApplicationClass_getSingleTon()), nullptr);
}

TEST(NullArguments, AnswerErrorsNeverCrash) {
  // Each entry point answers an error, 0, false or null for null arguments.
  EXPECT_EQ(hsaVNFormRecipeList_constructFromElmdscr(nullptr, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNFormRecipe_getType(nullptr), 0);
  EXPECT_EQ(hsaVNFormRecipe_setThicknessAbsolute(nullptr, 1), HSA_ERROR);
  EXPECT_EQ(hsaVNFormRecipe_getPPlane(nullptr), nullptr);
  EXPECT_EQ(hsaVNFeature_getTypeId(nullptr), 0);
  EXPECT_EQ(hsaVNFrame_getType(nullptr), 0);
  EXPECT_EQ(hsaVNLabel_getFromElement(nullptr, nullptr), HSA_ERROR);
  EXPECT_FALSE(hsaVNLabel_isFormType(nullptr));
  EXPECT_EQ(hsaVNIdList_getString(nullptr, nullptr), HSA_ERROR);
  EXPECT_EQ(hsaVNWStringList_getFirst(nullptr), nullptr);
  EXPECT_EQ(hsaVNLoadableFloor_getElevation(nullptr), 0);
  EXPECT_EQ(hsaVNLoadableProjectList_getLoadableProject(nullptr), nullptr);
  EXPECT_EQ(hsaVNSpace_getFootprint(nullptr, nullptr, nullptr), HSA_ERROR);
  vnidlist* l = nullptr;
  // free accepts both a pointer to null and a null pointer.
  hsaVNIdList_free(&l);
  hsaVNIdList_free(nullptr);
  hsaVNFormRecipeList_free(nullptr);
  hsaVNEntityClass_freeMem(nullptr);
  // A null hash output makes hashMem return at once.
  hsaVNMath_hashMem(nullptr, 5, nullptr);
}

}  // namespace
