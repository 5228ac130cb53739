#include <gtest/gtest.h>

#include <hostdata/Texts.h>
#include <hsa/core/elementtypes.h>
#include <hsa/journal.h>

namespace {

// A text is left out where it would be written as a product alone; not as an object that is no
// product, nor as the element of its named group's members; no other element ever is.
TEST(Texts, ATextIsLeftOutWhereItWouldBeAProductOfNothing) {
  const struct {
    int type;
    bool product, members, leftOut;
  } cases[] = {
      {HSA_TEXT_ELM, true, false, true},         {HSA_TEXT_NODE_ELM, true, false, true},
      {HSA_TEXT_ELM, false, false, false},       {HSA_TEXT_NODE_ELM, false, false, false},
      {HSA_TEXT_ELM, true, true, false},         {HSA_TEXT_NODE_ELM, true, true, false},
      {HSA_LINE_ELM, true, false, false},        {HSA_CELL_HEADER_ELM, true, false, false},
      {HSA_SHARED_CELL_ELM, true, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hostdata::IsTextLeftOut(c.type, c.product, c.members), c.leftOut)
        << c.type << " product " << c.product << " members " << c.members;
}

// One warning naming the count; none when no text was left out.
TEST(Texts, TheTextsLeftOutAreNamedOnceByTheirCount) {
  for (const int count : {0, 1, 399}) {
    hsa::TheJournal().Clear();
    hostdata::ShowTextsLeftOut(count);
    const std::vector<hsa::JournalEntry> shown = hsa::TheJournal().OfKind("messageCentre");
    if (count == 0) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << count;
    EXPECT_EQ(shown[0].Number("priority"), 11);
    EXPECT_EQ(shown[0].Get("brief"), std::to_string(count) + " texts were left out: no IFC export writes text");
  }
}

}  // namespace
