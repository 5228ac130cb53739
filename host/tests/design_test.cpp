#include <hsa/core/cfg.h>
#include <hsa/core/internal/elements.h>
#include <hsa/core/internal/state.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/framework/labels.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include <hsa/design/design.h>
#include <hsa/design/schema.h>
#include "helpers.h"

namespace {
using hostest::Design;
using hostest::HostTest;
using hostest::ReadAll;

class DesignTest : public HostTest {};

TEST_F(DesignTest, ExampleRoundTripsAndAnUnchangedFileSavesToTheSameBytes) {
  const std::string example = std::string(HSA_EXAMPLES_DIR) + "/house.plx";
  std::string error;
  ASSERT_TRUE(S().LoadDesign(example, &error)) << error;
  const std::string first = dir.File("first.plx"), second = dir.File("second.plx");
  ASSERT_TRUE(S().SaveDesign(first, &error)) << error;
  ASSERT_TRUE(S().LoadDesign(first, &error)) << error;
  ASSERT_TRUE(S().SaveDesign(second, &error)) << error;
  EXPECT_EQ(ReadAll(first), ReadAll(second));
  // The example in the tree is kept canonical: loading and saving it changes no byte.
  EXPECT_EQ(ReadAll(example), ReadAll(first));
}

TEST_F(DesignTest, RoundTripKeepsIdsPositionsAndSectionsAsWritten) {
  const std::string text = Design(
      R"({"id": 7, "pos": 5, "type": 3, "level": 2, "colour": -1, "vertices": [[0, 0, 0], [1.5, 2, 3]]},
         {"id": 9, "type": 2, "name": "C", "extraData": {"40": ["z", "[1, 2]"]},
          "components": [{"type": 4, "hidden": true, "vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0]]}]})",
      R"("materials": [{"name": "Brick", "baseColour": [0.5, 0.25, 1], "maps": [{"type": 1, "value": 0.125}]}],)");
  std::string error;
  ASSERT_TRUE(S().LoadDesignText(text, dir.File("a.plx"), &error)) << error;
  ASSERT_TRUE(S().SaveDesign());
  ASSERT_TRUE(S().LoadDesign(dir.File("a.plx")));
  PlxModelRef* m = hsaModelRef_getActive();
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&d, 5, m), HSA_SUCCESS);
  EXPECT_EQ(d->el.id, 7u);
  int colour = 0;
  hsaElement_getSymbology(&colour, nullptr, nullptr, &d->el);
  EXPECT_EQ(colour, -1);
  hsaElmdscr_freeAll(&d);
  ASSERT_EQ(hsaElmdscr_read(&d, 6, m), HSA_SUCCESS);  // a missing pos gets the next one
  EXPECT_EQ(d->el.id, 9u);
  ASSERT_NE(d->components, nullptr);
  EXPECT_TRUE(d->components->el.properties & HSA_PROP_HIDDEN);
  hsaElmdscr_freeAll(&d);
  const std::string saved = ReadAll(dir.File("a.plx"));
  EXPECT_NE(saved.find(R"({"type": 1, "value": 0.125})"), std::string::npos);
  EXPECT_NE(saved.find(R"("40": ["z", "[1, 2]"])"), std::string::npos);
}

// Every real is written as the JSON library writes it (shortest round-trip text), whatever reals
// were written before it: more distinct reals than the writer keeps texts for, each met twice,
// among them neighbours in their last bits, tiny and huge ones and whole numbers.
TEST_F(DesignTest, RealsAreWrittenAsTheJsonLibraryWritesThemWhateverCameBefore) {
  std::vector<double> reals = {
      0.0,   -0.0,       1.0, 0.1, 0.30000000000000004, 1e-7, 1e21, -1e-300, 2.5, 19.00000000000001, 8382.999999999987,
      1e300, 123456789.0};
  uint64_t state = 88172645463325252ull;
  for (int k = 0; k < 6000; ++k) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    double v = static_cast<double>(state % 2000000001) / 1000.0 - 1000000.0;
    reals.push_back(v);
    reals.push_back(std::nextafter(v, 1e9));
  }
  while (reals.size() % 3) reals.push_back(0.5);
  const size_t distinct = reals.size();
  for (size_t k = 0; k < distinct; ++k) reals.push_back(reals[distinct - 1 - k]);  // each again
  std::string vertices, expected;
  std::vector<std::string> points;
  for (size_t k = 0; k < reals.size(); k += 3) {
    auto text = [&](double v) { return hsa::core::ojson(v).dump(); };
    points.push_back("[" + text(reals[k]) + ", " + text(reals[k + 1]) + ", " + text(reals[k + 2]) + "]");
    vertices += (k ? ", " : "") + points.back();
  }
  std::string error;
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 1, "type": 4, "vertices": [)" + vertices + "]}"),
                                 dir.File("reals.plx"), &error))
      << error;
  ASSERT_TRUE(S().SaveDesign(dir.File("reals-saved.plx"), &error)) << error;
  const std::string saved = ReadAll(dir.File("reals-saved.plx"));
  size_t at = 0;
  for (const std::string& point : points) {
    at = saved.find(point, at);
    ASSERT_NE(at, std::string::npos) << point;
    at += point.size();
  }
}

// What the writer puts in place of the parts it writes where they lie is no text: a model named
// like one keeps its name, and its elements stay where they belong.
TEST_F(DesignTest, TextsThatReadLikeTheWritersMarksAreWrittenAsTheyAre) {
  std::string text = Design(R"({"id": 1, "type": 4, "vertices": [[0, 0, 0], [1, 0, 0]]})");
  const std::string plain = R"("name": "M")";
  ASSERT_NE(text.find(plain), std::string::npos);
  text.replace(text.find(plain), plain.size(), R"("name": "\u0001hsa-elements\u0001")");
  std::string error;
  ASSERT_TRUE(S().LoadDesignText(text, dir.File("marks.plx"), &error)) << error;
  ASSERT_TRUE(S().SaveDesign(dir.File("marks-saved.plx"), &error)) << error;
  ASSERT_TRUE(S().LoadDesign(dir.File("marks-saved.plx"), &error)) << error;
  wchar_t name[64] = {};
  ASSERT_EQ(hsaModelRef_getModelName(hsaModelRef_getActive(), name, 64), HSA_SUCCESS);
  EXPECT_EQ(std::wstring(name), L"\x01hsa-elements\x01");
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_read(&d, 1, hsaModelRef_getActive()), HSA_SUCCESS);
  EXPECT_EQ(d->el.id, 1u);
  hsaElmdscr_freeAll(&d);
}

// A row of scalars is written on one line: a point, more numbers than a point has, texts.
TEST_F(DesignTest, RowsOfScalarsAreWrittenOnOneLine) {
  const std::string elements = R"({"id": 1, "type": 4, "vertices": [[0, -2, 2.5], [1e+300, 0.1, -0.0]],)"
                               R"( "extraData": {"40": ["a\"b", "PROPERTY,IfcLabel,Reference,W-01"]}},)"
                               R"({"id": 2, "type": 27, "order": 4, "closed": false,)"
                               R"( "poles": [[0, 0, 0], [1, 1, 0], [2, 0, 0], [3, 1, 0], [4, 0, 0], [5, 1, 0]],)"
                               R"( "knots": [0, 0, 0, 0, 1.5, 2.25, 3, 3, 3, 3]})";
  std::string error;
  ASSERT_TRUE(S().LoadDesignText(Design(elements), dir.File("rows.plx"), &error)) << error;
  ASSERT_TRUE(S().SaveDesign(dir.File("rows-saved.plx"), &error)) << error;
  const std::string saved = ReadAll(dir.File("rows-saved.plx"));
  for (const char* row : {"[0, -2, 2.5]", "[1e+300, 0.1, -0.0]", R"(["a\"b", "PROPERTY,IfcLabel,Reference,W-01"])",
                          "[0, 0, 0, 0, 1.5, 2.25, 3, 3, 3, 3]"})
    EXPECT_NE(saved.find(row), std::string::npos) << row << " in " << saved;
}

// An element is read at its position only, in runs without gaps and with gaps alike: a position
// between, before or after the elements has none.
TEST_F(DesignTest, ElementsAreReadAtTheirPositionsOnly) {
  std::string elements;
  int id = 0;
  for (const char* pos : {R"("pos": 3, )", "", R"("pos": 9, )", "", R"("pos": 20, )", "", ""}) {
    if (id++) elements += ", ";
    elements += R"({"id": )" + std::to_string(id) + ", " + pos + R"("type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]})";
  }
  std::string error;
  ASSERT_TRUE(S().LoadDesignText(Design(elements), dir.File("p.plx"), &error)) << error;
  PlxModelRef* m = hsaModelRef_getActive();
  const std::map<uint32_t, uint64_t> idAt = {{3, 1}, {4, 2}, {9, 3}, {10, 4}, {20, 5}, {21, 6}, {22, 7}};
  for (uint32_t pos = 0; pos <= 24; ++pos) {
    KCElementDescr* d = nullptr;
    const auto it = idAt.find(pos);
    ASSERT_EQ(hsaElmdscr_read(&d, pos, m), it == idAt.end() ? HSA_ERROR : HSA_SUCCESS) << pos;
    if (!d) continue;
    EXPECT_EQ(d->el.id, it->second) << pos;
    EXPECT_EQ(d->filePos, pos);
    hsaElmdscr_freeAll(&d);
  }
}

// Every top-level element is found by its id: the one it was written with, or, without one, the
// next free id in file order. Ids ascending, out of order and missing; read in one pass, and the
// library's way (a number below the least double).
TEST_F(DesignTest, ElementsAreFoundByTheirIds) {
  const std::vector<std::vector<uint64_t>> cases = {{5, 7, 200}, {9, 3, 12, 1}, {0, 4, 0, 2},
                                                    {120, 0, 0}, {0},           {3, 5, 4, 0, 1}};
  for (const auto& ids : cases)
    for (const char* tail : {"", R"(, {"type": 16, "centre": [0, 0, 0], "start": 1e-400})"}) {
      std::string elements;
      uint64_t next = 100;  // the design's nextElementId, or above every id
      for (const uint64_t id : ids) next = std::max(next, id + 1);
      std::vector<uint64_t> expected;
      for (const uint64_t id : ids) {
        if (!elements.empty()) elements += ", ";
        elements += '{';
        if (id) elements.append(R"("id": )").append(std::to_string(id)).append(", ");
        elements += R"("type": 3, "vertices": [[0, 0, 0], [1, 0, 0]]})";
        expected.push_back(id ? id : next++);
      }
      if (*tail) expected.push_back(next++);
      std::string error;
      ASSERT_TRUE(S().LoadDesignText(Design(elements + tail), dir.File("i.plx"), &error)) << error;
      const hsa::core::Model* m = hsa::core::AsModel(hsaModelRef_getActive());
      ASSERT_NE(m, nullptr);
      for (size_t k = 0; k < expected.size(); ++k) {
        const ElementRefBase* e = m->FindId(expected[k]);
        ASSERT_NE(e, nullptr) << expected[k] << tail;
        EXPECT_EQ(e->pos, k + 1) << expected[k] << tail;
      }
      for (const uint64_t none : {uint64_t{2}, uint64_t{6}, next}) {
        if (std::find(expected.begin(), expected.end(), none) == expected.end()) {
          EXPECT_EQ(m->FindId(none), nullptr) << none << tail;
        }
      }
    }
}

TEST_F(DesignTest, MalformedDesignsAreRefusedWithFileLineColumnAndPath) {
  // Ids far apart, then the fifth again (kept through every growth of the table).
  const std::string manyIds = [] {
    std::string elements;
    for (uint64_t k = 1; k <= 200; ++k) elements += R"({"id": )" + std::to_string(k << 32 | 1) + R"(, "type": 37}, )";
    return elements + R"({"id": 21474836481, "type": 37})";
  }();
  // The same ids descending, so that none comes in order, then the fifth from the end again.
  const std::string manyIdsDescending = [] {
    std::string elements;
    for (uint64_t k = 200; k >= 1; --k) elements += R"({"id": )" + std::to_string(k << 32 | 1) + R"(, "type": 37}, )";
    return elements + R"({"id": 21474836481, "type": 37})";
  }();
  // Ids in order, one below them, then one of those in order again.
  const std::string idsThenOneOutOfOrder = [] {
    std::string elements;
    for (uint64_t k = 1; k <= 40; ++k) elements += R"({"id": )" + std::to_string(10 * k) + R"(, "type": 37}, )";
    return elements + R"({"id": 5, "type": 37}, {"id": 200, "type": 37})";
  }();
  struct Case {
    const char* name;
    std::string text;
    std::string expected;  // a part of the message after "bad.plx:"
  } cases[] = {
      {"invalid json", "{\n  \"format\": \"hsa-design/1\",\n  \"models\": [\n", "4:1: invalid JSON"},
      // An object cut short after a member, where the array holding it then closes.
      {"comma before a closing bracket", R"({"format": "hsa-design/1", "models": [{"levels": [{"id": 1, ]}]})",
       "1:61: invalid JSON: syntax error while parsing object key"},
      {"key without its colon", R"({"format": "hsa-design/1", "models": [{"levels": [{"id": 1, "name" ]}]})",
       "1:68: invalid JSON: syntax error while parsing object separator"},
      {"key broken by a line end", "{\"format\": \"hsa-design/1\", \"models\": [{\"levels\": [{\"id\": 1, \"name\n]}]}",
       "1:66: invalid JSON: syntax error while parsing object key"},
      {"unknown top key", "{\"format\": \"hsa-design/1\", \"models\": [{}],\n  \"colour\": 1}",
       "2:13: colour: unknown key"},
      {"bad format", R"({"format": "hsa-design/9", "models": [{}]})", "1:12: format: unsupported format"},
      {"no models", R"({"format": "hsa-design/1"})", "(document): needs \"models\""},
      {"wrong kind", Design(R"({"id": 1, "type": 3, "vertices": [[0, 0, 0], [1, "x", 0]]})"),
       "models[0].elements[0].vertices[1][1]: must be a number"},
      {"an element that is no object", Design(R"({"id": 1, "type": 37}, [{"id": 2, "type": 37}])"),
       "models[0].elements[1]: must be an object"},
      {"duplicate id", Design(R"({"id": 1, "type": 37}, {"id": 1, "type": 37})"),
       "models[0].elements[1].id: duplicate element id 1"},
      {"duplicate id among many", Design(manyIds), "models[0].elements[200].id: duplicate element id 21474836481"},
      {"duplicate id among many out of order", Design(manyIdsDescending),
       "models[0].elements[200].id: duplicate element id 21474836481"},
      {"duplicate of an id before one out of order", Design(idsThenOneOutOfOrder),
       "models[0].elements[41].id: duplicate element id 200"},
      // Keys are first compared with the key that stood in the same place before.
      {"a key one letter off the one in its place before",
       Design(R"({"id": 1, "type": 37}, {"id": 2, "tyqe": 37}, {"id": 3, "type": 37})"),
       "models[0].elements[1].tyqe: unknown key"},
      {"a key running on past the one in its place before",
       Design(R"({"id": 1, "type": 37}, {"id": 2, "typeX: 37}, {"id": 3, "type": 37})"), "invalid JSON"},
      {"a key off in its ninth to sixteenth letters",
       Design(R"({"id": 1, "type": 37, "graphicGroup": 1}, {"id": 2, "type": 37, "graphicGroap": 1})"),
       "models[0].elements[1].graphicGroap: unknown key"},
      // Several keys that followed a key are kept: each is told from the others and from a look-alike
      // (followed by more than 16 bytes, which the comparison reads at once).
      {"a key that followed its key before, among others that did",
       Design(
           R"({"id": 1, "type": 37, "level": 1}, {"id": 2, "type": 37, "colour": 1}, {"id": 3, "type": 37, "weight": 1},
                 {"id": 4, "type": 37, "style": 1}, {"id": 5, "type": 37, "colour": 1}, {"id": 6, "type": 37, "weight": 99},
                 {"id": 7, "type": 37})"),
       "models[0].elements[5].weight: must be an integer from -1 to 31"},
      {"a key one letter off one that followed its key before",
       Design(
           R"({"id": 1, "type": 37, "level": 1}, {"id": 2, "type": 37, "weight": 1}, {"id": 3, "type": 37, "style": 1},
                 {"id": 4, "type": 37, "weighs": 1}, {"id": 5, "type": 37})"),
       "models[0].elements[3].weighs: unknown key"},
      {"positions out of order", Design(R"({"id": 1, "pos": 4, "type": 37}, {"id": 2, "pos": 4, "type": 37})"),
       "models[0].elements[1].pos: positions must ascend"},
      {"unknown element type", Design(R"({"id": 1, "type": 99})"),
       "models[0].elements[0].type: unknown element type 99"},
      {"payload key of another type",
       Design(R"({"id": 1, "type": 17, "text": "x"}, {"id": 2, "type": 3, "text": "x"})"),
       "models[0].elements[1].text: not a key of element type 3"},
      {"dangling group member",
       R"({"format": "hsa-design/1", "models": [{"elements": [{"id": 1, "type": 37}],
           "namedGroups": [{"elementId": 1, "members": [{"elementId": 42}]}]}]})",
       "models[0].namedGroups[0].members[0].elementId: no element 42"},
      {"dangling selection", Design(R"({"id": 1, "type": 37})", R"("session": {"selection": [2]},)"),
       "session.selection[0]: no element with this id"},
      {"dangling selection among ids out of order",
       Design(R"({"id": 3, "type": 37}, {"id": 1, "type": 37})", R"("session": {"selection": [1, 2]},)"),
       "session.selection[1]: no element with this id"},
      {"duplicate attachment",
       Design("", R"("references": [{"attachmentId": 3, "file": "a.plx"}, {"attachmentId": 3, "file": "b.plx"}],)"),
       "references[1].attachmentId: duplicate attachment id 3"},
      {"bad units",
       R"({"format": "hsa-design/1", "models": [{"units": {"master": 1, "storage": 2075, "uorPerStorage": 1}}]})",
       "models[0].units.master: unknown standard unit number"},
      {"too deep", std::string(300, '[') + std::string(300, ']'), "nested deeper than"},
      // Brackets in a text (after an escaped quote) nest nothing.
      {"brackets in a text",
       R"({"format": "hsa-design/1", "models": [{"name": "\" )" + std::string(300, '[') + R"(", "colour": 1}]})",
       "models[0].colour: unknown key"},
      {"id too large", Design(R"({"id": 9223372036854775808, "type": 37})"),
       "models[0].elements[0].id: must be an integer from 0 to 9223372036854775807"},
      // The parser would let the last of two equal keys win.
      {"duplicate key", "{\"format\": \"hsa-design/1\",\n \"format\": \"hsa-design/1\", \"models\": [{}]}",
       "2:2: format: duplicate key"},
      {"duplicate key written with an escape", R"({"format": "hsa-design/1", "models": [{}], "m\u006fdels": [{}]})",
       "1:44: models: duplicate key"},
      {"duplicate id key", Design(R"({"id": 1, "type": 37}, {"id": 2, "type": 37, "id": 3})"),
       "models[0].elements[1].id: duplicate key"},
      {"number out of range", "{\"format\": \"hsa-design/1\",\n \"nextElementId\": 1e309, \"models\": [{}]}",
       "2:19: invalid JSON: number overflow parsing '1e309'"},
      // A wide text would end at U+0000 and lose the rest of the name without a word.
      {"NUL in a name", "{\"format\": \"hsa-design/1\",\n \"models\": [{\"name\": \"Ground\\u0000Floor\"}]}",
       "2:22: models[0].name: a text must not hold the character U+0000"},
      {"NUL in a key", R"({"format": "hsa-design/1", "models": [{"n\u0000": 1}]})",
       "1:40: models[0]: a text must not hold the character U+0000"},
      {"NUL in a record kept as written", Design("", R"("spatial": {"project": {"name": ["Sample\u0000House"]}},)"),
       "spatial.project.name[0]: a text must not hold the character U+0000"},
      // A saved design writes the next id, which must read back.
      {"id leaving no room for the next", Design(R"({"id": 9223372036854775807, "type": 37})"),
       "models[0].elements[0].id: leaves no room for the next element id"},
      {"no id left for an element without one",
       R"({"format": "hsa-design/1", "nextElementId": 9223372036854775807, "models": [{"elements": [{"type": 37}]}]})",
       "models[0].elements[0]: no element id is left for it"},
      // Each check of an element's keys.
      {"unknown element key", Design(R"({"id": 1, "type": 37, "colour": 1, "shade": 2})"),
       "models[0].elements[0].shade: unknown key"},
      {"element without a type", Design(R"({"id": 1, "level": 1})"), "models[0].elements[0]: needs a type"},
      {"id 0", Design(R"({"id": 0, "type": 37})"), "models[0].elements[0].id: must not be 0"},
      {"position of a component", Design(R"({"id": 1, "type": 2, "components": [{"type": 37, "pos": 3}]})"),
       "models[0].elements[0].components[0].pos: only top-level elements have a position"},
      {"unknown flag", Design(R"({"id": 1, "type": 37, "flags": ["smart", "shiny"]})"),
       "models[0].elements[0].flags[1]: unknown flag \"shiny\""},
      {"line of three vertices", Design(R"({"id": 1, "type": 3, "vertices": [[0, 0, 0], [1, 0, 0], [2, 0, 0]]})"),
       "models[0].elements[0].vertices: a line has 2 vertices"},
      {"arc without a centre", Design(R"({"id": 1, "type": 16, "axis1": 1})"),
       "models[0].elements[0]: an arc needs a centre"},
      {"negative arc axis", Design(R"({"id": 1, "type": 15, "centre": [0, 0, 0], "axis2": -1})"),
       "models[0].elements[0].axis2: must not be negative"},
      {"text not a text", Design(R"({"id": 1, "type": 17, "text": 5})"),
       "models[0].elements[0].text: must be a string"},
      {"profile checked as an element", Design(R"({"id": 1, "type": 18, "profile": {"type": 99}})"),
       "models[0].elements[0].profile.type: unknown element type 99"},
      // Elements are checked as they are read; a fault that a reading in document order meets first
      // is still the one answered.
      {"refused element before a syntax fault", Design(R"({"id": 1, "type": 99})") + ",", "invalid JSON"},
      {"refused element before a duplicate key",
       R"({"format": "hsa-design/1", "models": [{"elements": [{"type": 99}], "name": "a", "name": "b"}]})",
       "models[0].name: duplicate key"},
      {"refused element before an unknown top key",
       R"({"format": "hsa-design/1", "models": [{"elements": [{"type": 99}]}], "colour": 1})", "colour: unknown key"},
      {"refused element before its model's units",
       R"({"format": "hsa-design/1", "models": [{"elements": [{"type": 99}],
           "units": {"master": 1, "storage": 2075, "uorPerStorage": 1}}]})",
       "models[0].units.master: unknown standard unit number"},
      {"refused element of a second model",
       R"({"format": "hsa-design/1", "models": [{"elements": [{"id": 1, "type": 37}]}, {"elements": [{"id": 1, "type": 37}]}]})",
       "models[1].elements[0].id: duplicate element id 1"},
      // Integers past 64 bits are read as doubles, as the library reads them.
      {"id past 64 bits", Design(R"({"id": 18446744073709551616, "type": 37})"),
       "models[0].elements[0].id: must be an integer from 0 to 9223372036854775807"},
      {"level below the least integer", Design(R"({"id": 1, "type": 37, "level": -9223372036854775809})"),
       "models[0].elements[0].level: must be an integer from 0 to 4294967295"},
      // Read as 0, as the library reads it.
      {"number below the least double", Design(R"({"id": 1, "type": 16, "centre": [0, 0, 0], "sweep": 1e-400})"),
       "models[0].elements[0].sweep: must be more than 0"},
      {"malformed UTF-8", Design("{\"id\": 1, \"type\": 17, \"text\": \"a\xC0\xAF\"}"), "invalid JSON"},
      {"lone low surrogate", Design(R"({"id": 1, "type": 17, "text": "\udc00"})"), "invalid JSON"},
  };
  for (const auto& c : cases) {
    S().Reset();
    ASSERT_TRUE(S().LoadDesignText(Design(""), "keep.plx"));
    std::string error;
    EXPECT_FALSE(S().LoadDesignText(c.text, "bad.plx", &error)) << c.name;
    EXPECT_EQ(error.rfind("bad.plx:", 0), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    // A refused design changes nothing: the previous one stays active.
    wchar_t name[64];
    ASSERT_EQ(hsaModelRef_getFileName(hsaModelRef_getActive(), name, 64), HSA_SUCCESS) << c.name;
    EXPECT_NE(std::wstring(name).find(L"keep.plx"), std::wstring::npos) << c.name;
  }
}

// Every payload value an element type holds is checked, each on its own in an element.
TEST_F(DesignTest, EveryPayloadValueIsChecked) {
  const struct {
    const char* element;
    const char* expected;  // after "models[0].elements[0]"
  } cases[] = {
      {R"("type": 3, "vertices": [[0, 0, 0], [1, 0]])", ".vertices[1]: must be a point [x, y, z]"},
      {R"("type": 27, "poles": [[0, 0, 0], "p"])", ".poles[1]: must be a point [x, y, z]"},
      {R"("type": 6, "holes": [[[0, 0, 0]]])", ".holes[0]: must hold at least 3 points"},
      {R"("type": 2, "origin": [0, 0])", ".origin: must be a point [x, y, z]"},
      {R"("type": 16, "centre": [0, "0", 0])", ".centre[1]: must be a number"},
      {R"("type": 18, "extrude": 1)", ".extrude: must be a point [x, y, z]"},
      {R"("type": 23, "top": [0, 0])", ".top: must be a point [x, y, z]"},
      {R"("type": 23, "base": [0, 0, "0"])", ".base[2]: must be a number"},
      {R"("type": 7, "matrix": [1, 0, 0])", ".matrix: must be 9 numbers"},
      {R"("type": 16, "centre": [0, 0, 0], "rotation": [1, 0, 0, 0, 1, 0, 0, 0, "1"])",
       ".rotation[8]: must be a number"},
      {R"("type": 16, "centre": [0, 0, 0], "axis1": "1")", ".axis1: must be a number"},
      {R"("type": 15, "centre": [0, 0, 0], "axis2": true)", ".axis2: must be a number"},
      {R"("type": 16, "centre": [0, 0, 0], "start": null)", ".start: must be a number"},
      {R"("type": 16, "centre": [0, 0, 0], "sweep": "1")", ".sweep: must be a number"},
      {R"("type": 15, "centre": [0, 0, 0], "sweep": 7)", ".sweep: must be more than 0 and at most a full turn"},
      {R"("type": 35, "scale": [1])", ".scale: must be a number"},
      {R"("type": 23, "baseRadius": "1")", ".baseRadius: must be a number"},
      {R"("type": 23, "topRadius": {})", ".topRadius: must be a number"},
      {R"("type": 2, "name": 5)", ".name: must be a string"},
      {R"("type": 17, "font": 5)", ".font: must be a string"},
      {R"("type": 17, "text": ["t"])", ".text: must be a string"},
      {R"("type": 19, "profile": {"type": 3, "vertices": [[0, 0, 0]]})",
       ".profile.vertices: must hold at least 2 points"},
      {R"("type": 15, "axis1": 1)", ": an arc needs a centre"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(S().LoadDesignText(Design(std::string(R"({"id": 1, )") + c.element + "}"), "bad.plx", &error))
        << c.element;
    EXPECT_NE(error.find(std::string("models[0].elements[0]") + c.expected), std::string::npos)
        << c.element << ": " << error;
  }
}

// An escaped backslash before "u0000" is no U+0000: the text loads as written.
// An element made in memory (a shared-cell definition) may hold numbers no design text holds.
TEST_F(DesignTest, NumbersThatAreNotFiniteAreRefusedInElementsMadeInMemory) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    hsa::core::ojson element;
    const char* expected;  // "" when taken
  } cases[] = {
      {{{"type", 3}, {"vertices", {{0, 0.5, 0}, {1.25, -2, 3}}}}, ""},
      {{{"type", 3}, {"vertices", {{0, 0, 0}, {nan, 0, 0}}}}, "vertices[1][0]: must be a finite number"},
      {{{"type", 16}, {"centre", {0, 0, 0}}, {"rotation", {1, 0, 0, 0, inf, 0, 0, 0, 1}}},
       "rotation[4]: must be a finite number"},
      {{{"type", 16}, {"centre", {0, 0, 0}}, {"axis1", -inf}}, "axis1: must be a finite number"},
  };
  for (const auto& c : cases) {
    std::string error;
    KCElementDescr* e = hsa::core::ElementFromJson(c.element, error);
    EXPECT_EQ(e == nullptr, *c.expected != 0) << c.element.dump() << ": " << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.element.dump() << ": " << error;
    hsaElmdscr_freeAll(&e);
  }
}

TEST_F(DesignTest, AnEscapedBackslashBeforeU0000Loads) {
  std::string error;
  ASSERT_TRUE(S().LoadDesignText(R"({"format": "hsa-design/1", "models": [{"name": "a\\u0000b"}]})", "k.plx", &error))
      << error;
  wchar_t name[16];
  ASSERT_EQ(hsaModelRef_getModelName(hsaModelRef_getActive(), name, 16), HSA_SUCCESS);
  EXPECT_EQ(std::wstring(name), L"a\\u0000b");
}

// Arrays of numbers are read apart from other values. Each reads as the library reads it: a file
// holding a number below the least double is read the library's way, as a whole.
TEST_F(DesignTest, ArraysReadAsTheLibraryReadsThem) {
  const auto numbers = [](int n) {
    std::string list;
    for (int k = 1; k <= n; ++k) {
      if (k > 1) list += ", ";
      list += std::to_string(k * 1000 + k);
    }
    return "[" + list + "]";
  };
  const std::string cases[] = {
      "[0, -0, 7, -7, 18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]",
      "[0.5, -2.5E-3, 1e3, 1E+2, 123456789012345678901, 4.9e-324]",
      // 19 digits, then 20 (still unsigned), a zero with a fraction or an exponent.
      "[1234567890123456789, -1234567890123456789, 12345678901234567890, 0e1, -0.0, 0.25]",
      numbers(16),
      numbers(17),
      "[1, 2, \"x\", 3]",
      "[1, [2, 3], 4]",
      "[1, {\"a\": [2]}, -3]",
      "[[1, 2, 3], [4.5, -5, 6]]",
      "[1, true, null, false]",
      "[ 1 ,2\n,\t3 ]",
      "[]",
  };
  // The kind of each value, unsigned and signed integers apart.
  const std::function<std::string(const hsa::core::ojson&)> kinds = [&](const hsa::core::ojson& j) {
    std::string out = std::to_string(static_cast<int>(j.type()));
    if (j.is_structured())
      for (const auto& item : j) out.append(1, '(').append(kinds(item)).append(1, ')');
    return out + j.dump();
  };
  const auto knots = [&](const std::string& design) {
    std::string error;
    EXPECT_TRUE(S().LoadDesignText(design, "a.plx", &error)) << error;
    KCElementDescr* d = nullptr;
    if (hsaElmdscr_read(&d, 1, hsaModelRef_getActive()) != HSA_SUCCESS) return std::string("not read");
    const hsa::core::ojson* payload = hsa::core::Data(d->el);
    std::string out = payload && payload->contains("knots") ? kinds((*payload)["knots"]) : "no knots";
    hsaElmdscr_freeAll(&d);
    return out;
  };
  for (const std::string& c : cases) {
    const std::string element = R"({"id": 1, "type": 27, "knots": )" + c + "}";
    const std::string read = knots(Design(element));
    EXPECT_EQ(read, knots(Design(element + R"(, {"id": 2, "type": 16, "centre": [0, 0, 0], "start": 1e-400})"))) << c;
    EXPECT_NE(read, "no knots") << c;
  }
}

// Escapes and UTF-8 of a text read as the library reads them.
TEST_F(DesignTest, TextsReadAsWritten) {
  const struct {
    std::string json;
    std::wstring expected;
  } cases[] = {
      {R"(\"\\\/\b\f\n\r\t)", L"\"\\/\b\f\n\r\t"},
      {R"(\u00e9\u20AC)", L"\u00e9\u20ac"},
      {R"(\ud83d\ude00)", L"\U0001F600"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"\u00e9\u20ac\U0001F600"},
  };
  for (const auto& c : cases) {
    std::string error;
    ASSERT_TRUE(
        S().LoadDesignText(R"({"format": "hsa-design/1", "models": [{"name": ")" + c.json + R"("}]})", "k.plx", &error))
        << c.json << ": " << error;
    wchar_t name[16];
    ASSERT_EQ(hsaModelRef_getModelName(hsaModelRef_getActive(), name, 16), HSA_SUCCESS);
    EXPECT_EQ(std::wstring(name), c.expected) << c.json;
  }
}

// A module's check of an element key runs on every element and component holding the key; its
// refusal names file, line, column and the path inside the value.
TEST_F(DesignTest, ElementKeyCheckersSeeEveryHolderAndRefuseWithThePath) {
  static int calls = 0;
  static const bool registered = [] {
    hsa::core::RegisterElementKeyChecker(
        "xmlFragments", [](const hsa::core::ojson& v, hsa::core::JsonPath& where, std::string& message) {
          ++calls;
          if (!v.is_array()) return message = "must be a list of records", false;
          for (size_t k = 0; k < v.size(); ++k)
            if (!v[k].is_object() || !v[k].contains("value") || !v[k]["value"].is_number_unsigned()) {
              where = {k, std::string("value")};
              message = "must be a non-negative integer";
              return false;
            }
          return true;
        });
    return true;
  }();
  ASSERT_TRUE(registered);
  struct Case {
    const char* name;
    std::string elements;
    int calls;
    std::string expected;  // empty: loads
  } cases[] = {
      {"good records on a cell and its component",
       R"({"id": 1, "type": 2, "xmlFragments": [{"value": 1}], "components": [{"type": 37, "xmlFragments": [{"value": 2}]}]},
          {"id": 3, "type": 37})",
       2, ""},
      {"bad top-level records", R"({"id": 1, "type": 37, "xmlFragments": [{"value": 1}, {"value": "x"}]})", 1,
       "models[0].elements[0].xmlFragments[1].value: must be a non-negative integer"},
      {"bad records in a component", R"({"id": 1, "type": 2, "components": [{"type": 37, "xmlFragments": 7}]})", 1,
       "models[0].elements[0].components[0].xmlFragments: must be a list of records"},
  };
  for (const auto& c : cases) {
    calls = 0;
    std::string error;
    const bool loaded = S().LoadDesignText(Design(c.elements), "k.plx", &error);
    EXPECT_EQ(calls, c.calls) << c.name;
    if (c.expected.empty()) {
      EXPECT_TRUE(loaded) << c.name << ": " << error;
    } else {
      EXPECT_FALSE(loaded) << c.name;
      EXPECT_EQ(error.rfind("k.plx:", 0), 0u) << c.name << ": " << error;
      EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
  }
}

// The label-by-part switches are booleans; 0/1 (as the framework module writes them) read the same.
TEST_F(DesignTest, ActiveLabelByPartTakesBooleansOrZeroOne) {
  std::string error;
  ASSERT_TRUE(S().LoadDesignText(
      Design("", R"("session": {"activeLabelByPart": {"colour": false, "style": true, "weight": 0, "level": 1}},)"),
      "a.plx", &error))
      << error;
  bool colour = true, style = false, weight = true, level = false;
  hsaVNActiveLabel_getByPart(&colour, &style, &weight, &level);
  EXPECT_FALSE(colour);
  EXPECT_TRUE(style);
  EXPECT_FALSE(weight);
  EXPECT_TRUE(level);
  for (const char* bad : {"2", "-1", "\"1\"", "0.5", "null"}) {
    const std::string text = Design("", std::string(R"("session": {"activeLabelByPart": {"style": )") + bad + "}},");
    EXPECT_FALSE(S().LoadDesignText(text, "b.plx", &error)) << bad;
    EXPECT_NE(error.find("session.activeLabelByPart.style: must be true, false, 0 or 1"), std::string::npos)
        << bad << ": " << error;
  }
}

// The example's mapping-settings variables name folders relative to the working directory (the mapping
// services join them to file names as they stand); run from the repository root they resolve.
TEST_F(DesignTest, ExampleSettingsVariablesResolveFromTheRepositoryRoot) {
  const std::string example = std::string(HSA_EXAMPLES_DIR) + "/house.plx";
  std::string error;
  ASSERT_TRUE(S().LoadDesign(example, &error)) << error;
  const std::filesystem::path root = std::filesystem::path(HSA_EXAMPLES_DIR).parent_path();
  struct Case {
    const wchar_t* variable;
    const char* file;
  } cases[] = {{L"IFCDIR_SETTING", "IFC_Mapping.set"},
               {L"IFCDIR_PSD", "Pset_WallCommon.xml"},
               {L"IFCDIR_PSD4", "Pset_WallCommon.xml"}};
  for (const auto& c : cases) {
    std::wstring value;
    ASSERT_EQ(hsaSystem_getCfgVar(value, c.variable), HSA_SUCCESS) << c.file;
    const std::filesystem::path folder(value);
    EXPECT_TRUE(folder.is_relative()) << folder;
    EXPECT_TRUE(std::filesystem::is_regular_file(root / folder / c.file)) << (root / folder / c.file);
  }
}

// Every design that loads also saves and reloads: at the last element id, a new
// element is refused instead of taking an id whose successor no design holds.
TEST_F(DesignTest, ADesignAtTheLastIdSavesAndReloads) {
  std::string error;
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 9223372036854775806, "type": 37})"), dir.File("last.plx"), &error))
      << error;
  const DPoint3d pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  KCElementDescr* d = nullptr;
  ASSERT_EQ(hsaElmdscr_createFromVertices(&d, pts, 3, true, nullptr), HSA_SUCCESS);
  uint64_t id = 0;
  EXPECT_EQ(hsaElmdscr_add(d, hsaModelRef_getActive(), &id, nullptr), HSA_ERROR);
  hsaElmdscr_freeAll(&d);
  ASSERT_TRUE(S().SaveDesign(dir.File("saved.plx"), &error)) << error;
  EXPECT_NE(ReadAll(dir.File("saved.plx")).find(R"("nextElementId": 9223372036854775807)"), std::string::npos);
  EXPECT_TRUE(S().LoadDesign(dir.File("saved.plx"), &error)) << error;
}

// A FIFO named as a design or a reference is refused at once: opening it to read
// would wait for a writer for ever.
TEST_F(DesignTest, AFifoIsRefusedAtOnceAsDesignOrReference) {
  const std::string fifo = dir.File("pipe.plx");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(S().LoadDesign(fifo, &error));
  EXPECT_EQ(error, fifo + ": not a regular file");
  ASSERT_TRUE(S().LoadDesignText(Design("", R"("references": [{"attachmentId": 1, "file": "pipe.plx"}],)"),
                                 dir.File("main.plx"), &error))
      << error;
  HsaModelRefIterator* it = nullptr;
  ASSERT_EQ(hsaModelRefIterator_create(&it, hsaModelRef_getActive(), 2, 0), HSA_SUCCESS);
  PlxModelRef* reference = hsaModelRefIterator_getNext(it);
  hsaModelRefIterator_free(&it);
  KCElementDescr* d = nullptr;
  EXPECT_EQ(hsaElmdscr_read(&d, 1, reference), HSA_ERROR);
  bool warned = false;
  for (const auto& e : S().Journal("messageCentre"))
    warned = warned || e.Get("details") == fifo + ": not a regular file";
  EXPECT_TRUE(warned);
}

TEST_F(DesignTest, MinimalDesignSavesEveryModelKey) {
  ASSERT_TRUE(S().LoadDesignText(R"({"format": "hsa-design/1", "models": [{}, {"name": "Sheet", "type": 1}]})",
                                 dir.File("m.plx")));
  ASSERT_TRUE(S().SaveDesign());
  const std::string saved = ReadAll(dir.File("m.plx"));
  EXPECT_NE(saved.find(R"("elements": [])"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("hsa-elements"), std::string::npos) << saved;
  std::string error;
  ASSERT_TRUE(S().LoadDesign(dir.File("m.plx"), &error)) << error;
  ASSERT_TRUE(S().SaveDesign(dir.File("m2.plx")));
  EXPECT_EQ(ReadAll(dir.File("m2.plx")), saved);
}

TEST_F(DesignTest, MissingFileIsAClearError) {
  std::string error;
  EXPECT_FALSE(S().LoadDesign(dir.File("absent.plx"), &error));
  EXPECT_NE(error.find("absent.plx"), std::string::npos) << error;
  EXPECT_EQ(hsaModelRef_getActive(), nullptr);
}

TEST_F(DesignTest, SaveGoesThroughATemporaryFileAndKeepsTheOldOneOnFailure) {
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 1, "type": 37})"), dir.File("d.plx")));
  ASSERT_TRUE(S().SaveDesign());
  const std::string before = ReadAll(dir.File("d.plx"));
  // Saving into a folder that does not exist fails and leaves no stray file behind.
  std::string error;
  EXPECT_FALSE(S().SaveDesign(dir.File("missing/d.plx"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadAll(dir.File("d.plx")), before);
  // Beside the design only the lock its first save took.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    if (e.is_regular_file()) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"d.plx", "d.plx.lock"}));
  // The saved design keeps the mode of the file it replaces: a private design stays private.
  ASSERT_EQ(::chmod(dir.File("d.plx").c_str(), 0600), 0);
  ASSERT_TRUE(S().SaveDesign(dir.File("d.plx"), &error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("d.plx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Out of memory while the design is written, the save fails as any other and says why; the file is
// as it was and nothing is left beside it. (In a child process: the process aborted before.)
TEST_F(DesignTest, ASaveOutOfMemoryFailsAndLeavesTheFileAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
  const std::string path = dir.File("d.plx");
  ASSERT_TRUE(S().LoadDesignText(Design(R"({"id": 1, "type": 37})"), path));
  ASSERT_TRUE(S().SaveDesign());
  const std::string before = ReadAll(path);
  EXPECT_EXIT(
      {
        auto& design = *hsa::core::H().active;
        design.session["note"] = std::string(size_t{64} << 20, 'x');
        design.dirty = true;
        // Room for what the process holds and a little more, not for the design's text.
        unsigned long long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = held + (rlim_t{16} << 20);
        if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
        std::string error;
        const bool saved = S().SaveDesign("", &error);
        std::_Exit(!saved && error == path + ": not enough memory to write it" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadAll(path), before);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"d.plx", "d.plx.lock"}));
}

}  // namespace
