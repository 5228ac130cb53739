#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/ojson.h>
#include <hsa/core/internal/state.h>

#include <bit>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using hsa::core::AllocateSmallBlock;
using hsa::core::FreeSmallBlock;
using hsa::core::kLargestSmallBlock;

struct Live {
  unsigned char* block;
  size_t bytes;
  unsigned char mark;
};

bool Intact(const Live& l) {
  for (size_t k = 0; k < l.bytes; ++k)
    if (l.block[k] != l.mark) return false;
  return true;
}

// Blocks of every size, small and large, taken and given back in random order across many slabs:
// no live block shares a byte with another (each keeps what was written into it).
TEST(SmallBlocks, LiveBlocksKeepTheirBytes) {
  std::mt19937 rng(62);
  std::vector<Live> live;
  for (int round = 0; round < 40000; ++round) {
    if (!live.empty() && rng() % 3 == 0) {
      const size_t at = rng() % live.size();
      ASSERT_TRUE(Intact(live[at])) << "block of " << live[at].bytes << " bytes, round " << round;
      FreeSmallBlock(live[at].block, live[at].bytes);
      live[at] = live.back();
      live.pop_back();
    } else {
      const size_t bytes = rng() % (kLargestSmallBlock + 64);
      auto* block = static_cast<unsigned char*>(AllocateSmallBlock(bytes));
      ASSERT_NE(block, nullptr);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
      const auto mark = static_cast<unsigned char>(round);
      std::memset(block, mark, bytes);
      live.push_back({block, bytes, mark});
    }
  }
  for (const Live& l : live) {
    EXPECT_TRUE(Intact(l)) << "block of " << l.bytes << " bytes";
    FreeSmallBlock(l.block, l.bytes);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// A block given back serves the next request that rounds to its size.
TEST(SmallBlocks, FreedBlockServesItsSize) {
  void* block = AllocateSmallBlock(40);
  FreeSmallBlock(block, 40);
  EXPECT_EQ(AllocateSmallBlock(33), block);
  FreeSmallBlock(block, 33);
  void* larger = AllocateSmallBlock(48);
  EXPECT_NE(larger, block);
  FreeSmallBlock(larger, 48);
}

// A design's per-element records, its descriptors and refs, come from the small blocks and go back
// to the list of their own size: a block given back under another size would serve wrong requests.
TEST(SmallBlocks, DescriptorsAndRefsGoBackToTheirSize) {
  const DPoint3d points[2] = {{0, 0, 0}, {1, 2, 3}};
  KCElementDescr* line = nullptr;
  ASSERT_EQ(hsaElmdscr_createFromVertices(&line, points, 2, false, nullptr), HSA_SUCCESS);
  KCElementDescr* copy = nullptr;
  ASSERT_EQ(hsaElmdscr_duplicate(&copy, line), HSA_SUCCESS);
  KCElementDescr* const freed = line;
  hsaElmdscr_freeAll(&line);
  void* block = AllocateSmallBlock(sizeof(KCElementDescr));
  EXPECT_EQ(block, freed);
  FreeSmallBlock(block, sizeof(KCElementDescr));
  // The copy is whole after its original went.
  ASSERT_NE(hsa::core::Data(copy->el), nullptr);
  EXPECT_EQ(hsa::core::Data(copy->el)->dump(), R"({"vertices":[[0.0,0.0,0.0],[1.0,2.0,3.0]]})");
  EXPECT_EQ(copy->el.type, 3);
  hsaElmdscr_freeAll(&copy);

  auto ref = std::make_unique<ElementRefBase>();
  ElementRefBase* const was = ref.get();
  ref.reset();
  block = AllocateSmallBlock(sizeof(ElementRefBase));
  EXPECT_EQ(block, was);
  FreeSmallBlock(block, sizeof(ElementRefBase));
}
#endif

}  // namespace

namespace {

using hsa::core::ojson;
using Reference = nlohmann::ordered_json;

// Object operations on the host's values and on the library's own ordered objects, step by step:
// both hold the same members in the same order, find and compare alike, and refuse the same.
TEST(SharedMemberNames, ObjectsBehaveAsTheLibrarysOrderedObjects) {
  const char* names[] = {"id", "type", "form", "a\"b", "\xC3\xA9t\xC3\xA9", "a much longer member name than most", ""};
  std::mt19937 rng(74);
  ojson ours = ojson::object();
  Reference ref = Reference::object();
  for (int step = 0; step < 3000; ++step) {
    const std::string name = names[rng() % std::size(names)];
    switch (rng() % 8) {
      case 0:
      case 1:
        ours[name] = step;
        ref[name] = step;
        break;
      case 2:
        EXPECT_EQ(ours.erase(name), ref.erase(name));
        break;
      case 3:
        if (!ours.empty()) {
          const auto at = static_cast<std::ptrdiff_t>(rng() % ours.size());
          ours.erase(std::next(ours.begin(), at));
          ref.erase(std::next(ref.begin(), at));
        }
        break;
      case 4: {
        const ojson other = ojson::parse(R"({"id": 1, "new": [1, 2], "form": {"k": null}})");
        ours.update(other);
        ref.update(Reference::parse(other.dump()));
        break;
      }
      case 5:
        EXPECT_EQ(ours.contains(name), ref.contains(name));
        EXPECT_EQ(ours.count(name), ref.count(name));
        EXPECT_EQ(ours.find(name) == ours.end(), ref.find(name) == ref.end());
        if (ref.contains(name))
          EXPECT_EQ(ours.at(name).dump(), ref.at(name).dump());
        else
          EXPECT_THROW(ours.at(name), ojson::out_of_range);
        break;
      case 6: {
        const ojson copy = ours;
        ASSERT_EQ(copy, ours);
        ASSERT_FALSE(copy < ours);
        ours = ojson::parse(copy.dump());
        ASSERT_EQ(copy, ours);
        break;
      }
      default:
        ours.emplace(name, "e");
        ref.emplace(name, "e");
        break;
    }
    ASSERT_EQ(ours.dump(), ref.dump()) << "step " << step;
  }
}

// Array operations on the host's values and on the library's own arrays, step by step: both hold
// the same items in the same order and compare alike. Items are nested values (they move when the
// room grows) and are often taken from the array itself, as when a copy of an item is appended.
TEST(CompactContainers, ArraysBehaveAsTheLibrarysArrays) {
  std::mt19937 rng(76);
  ojson ours = ojson::array();
  nlohmann::json ref = nlohmann::json::array();
  const auto item = [](int step) { return nlohmann::json{{"n", step}, {"at", {step, "x", {1.5}}}}; };
  const auto room = [](const ojson& array) { return array.get_ref<const ojson::array_t&>().capacity(); };
  for (int step = 0; step < 4000; ++step) {
    const size_t size = ref.size();
    const size_t roomBefore = room(ours);
    const auto at = static_cast<std::ptrdiff_t>(size ? rng() % size : 0);
    const auto kind = rng() % 12;
    switch (kind) {
      case 0:
      case 1:
        ours.push_back(ojson::parse(item(step).dump()));
        ref.push_back(item(step));
        break;
      case 2:
        if (size) {
          ours.push_back(ours[at]);
          ref.push_back(ref[at]);
        }
        break;
      case 3:
        ours.insert(ours.begin() + at, ours.empty() ? ojson(step) : ours.back());
        ref.insert(ref.begin() + at, ref.empty() ? nlohmann::json(step) : ref.back());
        break;
      case 4: {
        const size_t count = rng() % 4;
        ours.insert(ours.begin() + at, count, ojson{step, nullptr});
        ref.insert(ref.begin() + at, count, nlohmann::json{step, nullptr});
        break;
      }
      case 5: {
        const char* text = R"([1, [2, 3], {"k": 4}, "five"])";
        const ojson others = ojson::parse(text);
        const nlohmann::json refOthers = nlohmann::json::parse(text);
        ours.insert(ours.begin() + at, others.begin() + 1, others.end());
        ref.insert(ref.begin() + at, refOthers.begin() + 1, refOthers.end());
        break;
      }
      case 6:
        if (size) {
          ours.erase(ours.begin() + at);
          ref.erase(ref.begin() + at);
        }
        break;
      case 7:
        if (size) {
          const auto last = at + static_cast<std::ptrdiff_t>(rng() % (size - at + 1));
          ours.erase(ours.begin() + at, ours.begin() + last);
          ref.erase(ref.begin() + at, ref.begin() + last);
        }
        break;
      case 8: {  // past the end: the array grows with nulls
        const size_t index = size + rng() % 3;
        ours[index] = step;
        ref[index] = step;
        break;
      }
      case 9: {
        const ojson copy = ours;
        ASSERT_EQ(copy, ours);
        ASSERT_FALSE(copy < ours);
        if (size) {
          ojson changed = copy;
          changed.back() = "changed";
          ASSERT_NE(changed, ours);
          ASSERT_EQ(changed < ours, nlohmann::json::parse(changed.dump()) < ref);
        }
        ours = ojson::parse(copy.dump());
        break;
      }
      case 10:
        if (rng() % 8 == 0) {
          ours.clear();
          ref.clear();
        } else {
          ours.emplace_back(ojson::array({step, step}));
          ref.emplace_back(nlohmann::json::array({step, step}));
        }
        break;
      default:
        ours.push_back({{"k", ojson::array()}});
        ref.push_back({{"k", nlohmann::json::array()}});
        break;
    }
    ASSERT_EQ(ours.dump(), ref.dump()) << "step " << step;
    // Room grows at least twofold, whichever way the items come (one, a range, past the end by
    // index): filled a few items at a time, an array is moved a logarithmic number of times.
    if (kind != 9 && room(ours) > roomBefore) {
      ASSERT_GE(room(ours), 2 * roomBefore) << "step " << step;
    }
  }
}

// A shared value is emptied level by level when its last holder lets it go, down to a bound: a
// value nested far deeper is still freed whole, without running out of stack. A part of it keeps
// the whole value until the part is let go.
TEST(SharedValues, AValueOfAnyDepthIsFreed) {
  ojson deep = 1;
  for (int level = 0; level < 1000000; ++level) {
    ojson outer = ojson::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  std::shared_ptr<ojson> whole = hsa::core::SharedJson(std::move(deep));
  std::shared_ptr<ojson> part(whole, &(*whole)[0][0]);
  whole.reset();
  ASSERT_TRUE(part->is_array());
  EXPECT_EQ(part->size(), 1u);
  part.reset();
}

// Equal names in different objects are one text.
TEST(SharedMemberNames, EqualNamesAreOneText) {
  const ojson a = ojson::parse(R"({"thickness": 1})");
  const ojson b = {{"thickness", 2}};
  EXPECT_EQ(&a.begin().key(), &b.begin().key());
}

// Points are read in place with the library's conversion of each kind of number (bit for bit); a
// plane point takes z 0, and anything but two or three numbers is no point.
TEST(Points, ReadAsTheLibraryConvertsTheirNumbers) {
  const char* points[] = {
      "[1, 2, 3]",           "[-1, 2.5, 1e300]", "[18446744073709551615, -9223372036854775808, 9007199254740993]",
      "[0.1, -0.0, 5e-324]", "[7, -8]",
  };
  for (const char* text : points) {
    const ojson j = ojson::parse(text);
    DPoint3d p{-1, -1, -1};
    ASSERT_TRUE(hsa::core::ReadPoint(j, p)) << text;
    const double z = j.size() == 3 ? j[2].get<double>() : 0.0;
    for (const auto& [got, want] : {std::pair{p.x, j[0].get<double>()}, {p.y, j[1].get<double>()}, {p.z, z}})
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << text;
  }
  // Anything else is refused, the point left as it was.
  for (const char* text : {"[1, 2, 3, 4]", "[1]", "[]", "[1, \"2\", 3]", "[1, null]", "[1, 2, true]", "[1.5, 2, [3]]",
                           "{\"x\": 1}", "3"}) {
    DPoint3d p{-1, -2, -3};
    EXPECT_FALSE(hsa::core::ReadPoint(ojson::parse(text), p)) << text;
    EXPECT_EQ(p, (DPoint3d{-1, -2, -3})) << text;
  }
}

}  // namespace
