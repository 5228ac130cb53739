// Styles of representation items: colours, curve fonts, surface, curve,
// symbol and text styles, written from and read back into host symbology.
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include <hsa/core/cell.h>
#include <hsa/core/element.h>
#include <hsa/core/level.h>
#include <hsa/core/model.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>
#include <hsa/testing/owned.h>

#include "engine/CurrentModel.h"
#include "ifc2x3/IfcColour.h"
#include "ifc2x3/IfcColourRgb.h"
#include "ifc2x3/IfcCurveFontOrScaledCurveFontSelect.h"
#include "ifc2x3/IfcCurveStyle.h"
#include "ifc2x3/IfcCurveStyleFont.h"
#include "ifc2x3/IfcCurveStyleFontAndScaling.h"
#include "ifc2x3/IfcCurveStyleFontPattern.h"
#include "ifc2x3/IfcCurveStyleFontSelect.h"
#include "ifc2x3/IfcDraughtingPreDefinedColour.h"
#include "ifc2x3/IfcDraughtingPreDefinedCurveFont.h"
#include "ifc2x3/IfcDraughtingPreDefinedTextFont.h"
#include "ifc2x3/IfcPresentationStyleAssignment.h"
#include "ifc2x3/IfcPresentationStyleSelect.h"
#include "ifc2x3/IfcSizeSelect.h"
#include "ifc2x3/IfcStyledItem.h"
#include "ifc2x3/IfcSurfaceStyle.h"
#include "ifc2x3/IfcSurfaceStyleElementSelect.h"
#include "ifc2x3/IfcSurfaceStyleShading.h"
#include "ifc2x3/IfcSymbolStyle.h"
#include "ifc2x3/IfcSymbolStyleSelect.h"
#include "ifc2x3/IfcTextFontSelect.h"
#include "ifc2x3/IfcTextStyle.h"
#include "ifc2x3/IfcTextStyleFontModel.h"
#include "ifccheck_gtest.h"
#include "testing/LineElement.h"
#include "testing/ModelFixture.h"

using namespace ifc2x3;
using hsa::testing::Owned;
using tarquen::testing::ModelFixture;

namespace {

// Colour 200 is (128, 0, 255); 10 and 11 are the greys either side of a half,
// 12 to 14 pure green, black and white;
// level 5 draws in colour 200.
constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
  "storage": 2075, "uorPerStorage": 10000}, "levels": [{"id": 5, "name": "A-WALL", "colour": 200}],
  "colourTable": {"200": [128, 0, 255], "10": [128, 128, 128], "11": [127, 127, 127], "12": [0, 255, 0],
  "13": [0, 0, 0], "14": [255, 255, 255]},
  "elements": []}]})";

// Index i is (i, 0, 0): every red byte has its own colour.
std::string RedRampDesign() {
  // Builds one JSON entry per index, "i": [i, 0, 0] for i from 0 to 255, so each red byte has
  // exactly one index; unlike kDesign there are no levels.
  std::string table;
  for (int i = 0; i < 256; ++i) {
    // The separator goes before every entry but the first, which keeps the object valid JSON.
    if (i) table.append(", ");
    table.append("\"").append(std::to_string(i)).append("\": [").append(std::to_string(i)).append(", 0, 0]");
  }
  // The units match kDesign, so the only difference between the two designs is the colour table
  // and the missing level.
  return std::string(R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
  "storage": 2075, "uorPerStorage": 10000}, "colourTable": {)")
      .append(table)
      .append("}, \"elements\": []}]}");
}

// Gives the ratio that SetFromColorIndex is expected to store: the byte over 255, cut (not
// rounded) after twelve decimals by truncating the scaled value to an integer. For 128, 128/255 ×
// 1e12 is 501960784313.7, which truncates to 501960784313, giving 0.501960784313.
double WrittenRatio(int byte) { return static_cast<double>(static_cast<uint64_t>(byte / 255.0 * 1e12)) / 1e12; }

// Each test starts from kDesign opened for writing. m_list holds one symbology whose colour and
// style are preset to kUntouchedColour and kUntouchedStyle, so a test can tell which fields a
// GetSymbology call wrote and which it left alone.
class Styles : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // A skipped base fixture loads nothing, so the list is never constructed and the test body
    // must not run.
    if (IsSkipped()) return;
    Load(kDesign);
    OpenForWrite("styles");
    // The list must exist before Symbology writes to it.
    ASSERT_EQ(hsaVNSymbologyList_construct(m_list.Out()), 0);
    Symbology(kUntouchedColour, kUntouchedStyle);
  }
  void Load(const std::string& text) {
    std::string error;
    // On failure the loader's error text goes into the assertion message.
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, "", &error)) << error;
  }
  // Every entity the helpers below create goes into this design.
  RoseDesign* Design() { return m_model->design; }

  // The list's colour and style, set beforehand to show what a call leaves.
  void Symbology(int colour, int style) {
    hsaVNSymbologyList_setColor(m_list, colour);
    hsaVNSymbologyList_setStyle(m_list, style);
  }
  // Reads only the colour of the list's first symbology; the other outputs are passed as null.
  int Colour() {
    int colour = 0;
    hsaVNSymbology_getAll(hsaVNSymbologyList_getSymbology(m_list, 0), &colour, nullptr, nullptr, nullptr);
    return colour;
  }
  // Reads only the style of the first symbology, in the same way as Colour.
  int Style() {
    int style = 0;
    hsaVNSymbology_getAll(hsaVNSymbologyList_getSymbology(m_list, 0), nullptr, &style, nullptr, nullptr);
    return style;
  }
  // The list colour's RGB: the table may hold a colour at several indexes.
  std::array<int, 3> Bytes() {
    const RgbColorDef rgb = ColourRgb();
    return {rgb.red, rgb.green, rgb.blue};
  }
  RgbColorDef ColourRgb() {
    RgbColorDef rgb;
    // The index is resolved through the active model's colour table. With kDesign, green is index
    // 12, so comparisons against kGreen depend on that table.
    hsaColor_elementColorToRGB(&rgb, nullptr, hsaModelRef_getActive(), Colour(), 0);
    return rgb;
  }

  // The ratios are stored as given, without clamping. This lets ColourRatiosAreRoundedToBytes pass
  // values below 0 and above 1.
  IfcColourRgb* Rgb(double red, double green, double blue) {
    auto* rgb = IfcColourRgb::Create(Design());
    rgb->Red(red);
    rgb->Green(green);
    rgb->Blue(blue);
    return rgb;
  }
  // Wraps any colour entity, either an RGB or a predefined colour, in the IfcColour select that
  // curve styles take.
  IfcColour ColourSelect(RoseObject* colour) {
    IfcColour select = IfcColour::Create(Design());
    select.get()->PutObject(colour);
    return select;
  }
  // Each pair is one pattern, visible length then invisible length, appended in order. An empty
  // list still initialises the pattern list.
  IfcCurveStyleFont* Font(std::initializer_list<std::pair<double, double>> patterns) {
    auto* font = IfcCurveStyleFont::Create(Design());
    auto list = font->init_PatternList();
    for (const auto& [visible, invisible] : patterns) {
      auto* pattern = IfcCurveStyleFontPattern::Create(Design());
      pattern->VisibleSegmentLength(visible);
      pattern->InvisibleSegmentLength(invisible);
      list.push_back(pattern);
    }
    return font;
  }
  // A null colour or font leaves that attribute unset, so tests can check what a curve style does
  // with only one of them.
  IfcCurveStyle* CurveStyle(RoseObject* colour, RoseObject* font) {
    auto* style = IfcCurveStyle::Create(Design());
    if (colour) style->CurveColour(ColourSelect(colour));
    if (font) {
      IfcCurveFontOrScaledCurveFontSelect select = IfcCurveFontOrScaledCurveFontSelect::Create(Design());
      select.get()->PutObject(font);
      style->CurveFont(select);
    }
    return style;
  }
  // Builds an unnamed style for both sides with a single shading element. The surfaceColour lambda
  // in SurfaceStyleFromBrepColourOrLevel accepts exactly this shape.
  IfcSurfaceStyle* SurfaceStyle(IfcColourRgb* colour) {
    auto* shading = IfcSurfaceStyleShading::Create(Design());
    shading->SurfaceColour(colour);
    auto* style = IfcSurfaceStyle::Create(Design());
    style->Side(IfcSurfaceSide_BOTH);
    IfcSurfaceStyleElementSelect element = IfcSurfaceStyleElementSelect::Create(Design());
    element._IfcSurfaceStyleShading(shading);
    style->init_Styles().push_back(element);
    return style;
  }
  // A styled item with one assignment per style, in order.
  IfcStyledItem* Styled(std::initializer_list<RoseObject*> styles) {
    auto* item = IfcStyledItem::Create(Design());
    auto assignments = item->init_Styles();
    // Each style gets its own assignment holding a single select. An empty list gives an item
    // whose Styles are initialised but empty.
    for (RoseObject* style : styles) {
      auto* assignment = IfcPresentationStyleAssignment::Create(Design());
      IfcPresentationStyleSelect select = IfcPresentationStyleSelect::Create(Design());
      select.get()->PutObject(style);
      assignment->init_Styles().push_back(select);
      assignments.push_back(assignment);
    }
    return item;
  }

  // Matches index 12 in kDesign's table.
  static constexpr std::array<int, 3> kGreen{0, 255, 0};
  // Index 42 is not in kDesign's table, and style 5 is not among the styles any call here is
  // expected to write, so an unchanged value proves nothing was written.
  static constexpr int kUntouchedColour = 42;
  static constexpr int kUntouchedStyle = 5;
  Owned<hsaVNSymbologyList_free> m_list;
};

// Index 200 is (128, 0, 255). The red ratio is 128/255 cut after twelve decimals, so an exact
// double comparison against the same cut literal holds.
TEST_F(Styles, ColourFromHostIndexIsCutAfterTwelveDecimals) {
  auto* rgb = IfcColourRgb::Create(Design());
  ASSERT_EQ(rgb->SetFromColorIndex(200), 0);
  EXPECT_EQ(rgb->Red(), 0.501960784313);
  EXPECT_EQ(rgb->Green(), 0.0);
  EXPECT_EQ(rgb->Blue(), 1.0);

  // A colour outside the table is the host's error, with nothing written.
  auto* bad = IfcColourRgb::Create(Design());
  // Index 300 lies beyond the table.
  EXPECT_NE(bad->SetFromColorIndex(300), 0);
  EXPECT_FALSE(bad->isset_Red());
}

// Reading back rounds ratio × 255 to the nearest byte, with halves going up, and clamps to 0..255.
// For example, 0.4985 × 255 is 127.1, which gives 127, while -0.2 gives 0 and 1.7 gives 255.
TEST_F(Styles, ColourRatiosAreRoundedToBytes) {
  const struct {
    double ratio;
    int byte;
  } cases[] = {
      {0.5, 128},             // 127.5 rounds up
      {0.501960784313, 128},  // what export writes for 128
      {0.4985, 127},          // 127.1
      {0.0, 0},
      {1.0, 255},
      {-0.2, 0},
      {1.7, 255},
  };
  for (const auto& c : cases) {
    // The list is reset before each case so every case starts from the same values.
    Symbology(kUntouchedColour, kUntouchedStyle);
    ASSERT_EQ(Rgb(c.ratio, c.ratio, c.ratio)->GetSymbology(m_list), 0) << c.ratio;
    // The bytes are compared instead of the index because the greys 128 and 127 sit at indexes 10
    // and 11, and black and white at 13 and 14; the check holds whichever index the lookup picks.
    const RgbColorDef rgb = ColourRgb();
    EXPECT_EQ(rgb.red, c.byte) << c.ratio;
    EXPECT_EQ(rgb.green, c.byte) << c.ratio;
    EXPECT_EQ(rgb.blue, c.byte) << c.ratio;
  }
}

// With the ramp, index i is red i, so the index read back must equal the byte written. This shows
// the twelve-decimal cut never pushes a byte onto its neighbour after rounding.
TEST_F(Styles, EveryByteOfAChannelSurvivesARoundTrip) {
  // The lookups below are expected to use the ramp's table, since Colour() must equal the byte.
  Load(RedRampDesign());
  for (int byte = 0; byte < 256; ++byte) {
    auto* written = IfcColourRgb::Create(Design());
    ASSERT_EQ(written->SetFromColorIndex(byte), 0);
    // Comparing exactly with WrittenRatio pins the stored value down to the truncation, not to
    // rounding.
    ASSERT_EQ(written->Red(), WrittenRatio(byte));
    ASSERT_EQ(written->GetSymbology(m_list), 0);
    EXPECT_EQ(Colour(), byte);
  }
}

// Names are matched regardless of case ("Green" and "GREEN"). "by layer" and a missing name both
// return 32768 without touching the colour.
TEST_F(Styles, PredefinedColoursByName) {
  const struct {
    const char* name;  // null: no name
    int result;
    RgbColorDef rgb;
  } cases[] = {
      {"Green", 0, {0, 255, 0}},
      {"GREEN", 0, {0, 255, 0}},
      {"by layer", 32768, {}},
      {nullptr, 32768, {}},
  };
  for (const auto& c : cases) {
    Symbology(kUntouchedColour, kUntouchedStyle);
    auto* colour = IfcDraughtingPreDefinedColour::Create(Design());
    if (c.name) colour->Name(c.name);
    EXPECT_EQ(colour->GetSymbology(m_list), c.result) << (c.name ? c.name : "no name");
    // On success the colour must resolve to green's bytes; otherwise the preset colour must still
    // be there.
    if (c.result == 0) {
      EXPECT_EQ(Bytes(), kGreen);
    } else {
      EXPECT_EQ(Colour(), kUntouchedColour);
    }
  }
}

// The two-length cases follow the share of one segment in the pattern, as the case comments note.
// In the longer cases, four lengths give 7 and six give 6 whatever the values, while eight lengths
// and no lengths give 0.
TEST_F(Styles, LineStyleFromPattern) {
  const struct {
    std::vector<double> lengths;
    int style;
  } cases[] = {
      {{4, 1}, 3},  // 0.8
      {{1, 3}, 1},  // 0.25 found on the invisible part
      {{3, 2}, 2},  // 0.6
      {{1, 0}, 0},  // solid
      {{2, 3}, 2},  // 0.6 on the invisible part
      {{1, 1}, 0},  // no known ratio
      {{0, 0}, 0},  // nothing to measure
      {{1, 2, 3, 4}, 7}, {{9, 9, 9, 9}, 7}, {{1, 1, 1, 1, 1, 1}, 6}, {{1, 1, 1, 1, 1, 1, 1, 1}, 0}, {{}, 0},
  };
  // The message reports the count and the first length because the vector itself cannot be
  // streamed.
  for (const auto& c : cases)
    EXPECT_EQ(IfcCurveStyleFont::LineStyleFromPattern(c.lengths.data(), static_cast<int>(c.lengths.size())), c.style)
        << c.lengths.size() << " lengths, first " << (c.lengths.empty() ? 0.0 : c.lengths[0]);
}

// A single pattern (4, 1) is the two-length case that gives 3. Two patterns make four lengths,
// which give 7.
TEST_F(Styles, CurveFontsGiveLineStyles) {
  EXPECT_EQ(Font({{4, 1}})->GetSymbology(m_list), 0);
  EXPECT_EQ(Style(), 3);
  EXPECT_EQ(Font({{1, 1}, {2, 1}})->GetSymbology(m_list), 0);
  EXPECT_EQ(Style(), 7);

  // Sixty patterns are read whole and draw continuous.
  auto* many = IfcCurveStyleFont::Create(Design());
  auto list = many->init_PatternList();
  // Sixty patterns make 120 lengths, a count that maps to no dashed style, so the result is
  // continuous (0).
  for (int i = 0; i < 60; ++i) {
    auto* pattern = IfcCurveStyleFontPattern::Create(Design());
    pattern->VisibleSegmentLength(1.0 + i);
    pattern->InvisibleSegmentLength(0.5);
    list.push_back(pattern);
  }
  Symbology(kUntouchedColour, kUntouchedStyle);
  EXPECT_EQ(many->GetSymbology(m_list), 0);
  EXPECT_EQ(Style(), 0);

  Symbology(kUntouchedColour, kUntouchedStyle);
  // A font whose pattern list was never initialised returns 32768 and leaves the style alone. By
  // contrast, an empty length array passed to LineStyleFromPattern gives 0.
  EXPECT_EQ(IfcCurveStyleFont::Create(Design())->GetSymbology(m_list), 32768);
  EXPECT_EQ(Style(), kUntouchedStyle);
}

// Names are matched regardless of case. "by layer" writes -1, while an unknown name or no name
// writes 0, so unlike predefined colours every case changes the style.
TEST_F(Styles, PredefinedCurveFontsByName) {
  const struct {
    const char* name;
    int style;
  } cases[] = {
      {"Chain", 7},      {"CHAIN", 7},  {"chain double dash", 6},
      {"dashed", 2},     {"Dotted", 1}, {"by layer", -1},
      {"continuous", 0}, {"wavy", 0},   {nullptr, 0},
  };
  for (const auto& c : cases) {
    Symbology(kUntouchedColour, kUntouchedStyle);
    auto* font = IfcDraughtingPreDefinedCurveFont::Create(Design());
    if (c.name) font->Name(c.name);
    // Every name succeeds, including a missing one.
    EXPECT_EQ(font->GetSymbology(m_list), 0);
    EXPECT_EQ(Style(), c.style) << (c.name ? c.name : "no name");
  }
}

TEST_F(Styles, CurveStyleColourAndFont) {
  // The colour's result is the result; the font only sets the line style.
  EXPECT_EQ(CurveStyle(Rgb(0, 1, 0), Font({{1, 3}}))->GetSymbology(m_list), 0);
  EXPECT_EQ(Bytes(), kGreen);
  EXPECT_EQ(Style(), 1);

  // A font behind a scaling, and no colour.
  Symbology(kUntouchedColour, kUntouchedStyle);
  auto* named = IfcDraughtingPreDefinedCurveFont::Create(Design());
  named->Name("chain");
  auto* scaled = IfcCurveStyleFontAndScaling::Create(Design());
  IfcCurveStyleFontSelect inner = IfcCurveStyleFontSelect::Create(Design());
  inner.get()->PutObject(named);
  scaled->CurveFont(inner);
  scaled->CurveFontScaling(1.0);
  // With no colour the result is 32768, yet the font reached through the scaling still sets style
  // 7; the failing result does not undo what the font wrote.
  EXPECT_EQ(CurveStyle(nullptr, scaled)->GetSymbology(m_list), 32768);
  EXPECT_EQ(Colour(), kUntouchedColour);
  EXPECT_EQ(Style(), 7);

  // A predefined colour as curve colour.
  auto* green = IfcDraughtingPreDefinedColour::Create(Design());
  // The lower-case name resolves to green, since colour names ignore case.
  green->Name("green");
  Symbology(kUntouchedColour, kUntouchedStyle);
  EXPECT_EQ(CurveStyle(green, nullptr)->GetSymbology(m_list), 0);
  EXPECT_EQ(Bytes(), kGreen);
}

// Assignments are applied in order, so a later style's colour overwrites an earlier one.
TEST_F(Styles, StyledItemAppliesItsStylesInOrder) {
  // A surface style and a later curve style: the curve style's colour stays.
  IfcStyledItem* item = Styled({SurfaceStyle(Rgb(128 / 255.0, 0, 1)), CurveStyle(Rgb(0, 1, 0), nullptr)});
  // The surface colour (128/255, 0, 1) rounds to (128, 0, 255), which is index 200, before the
  // curve style's green replaces it.
  EXPECT_EQ(item->GetSymbology(m_list), 0);
  EXPECT_EQ(Bytes(), kGreen);

  // The other way round.
  Symbology(kUntouchedColour, kUntouchedStyle);
  item = Styled({CurveStyle(Rgb(0, 1, 0), nullptr), SurfaceStyle(Rgb(128 / 255.0, 0, 1))});
  EXPECT_EQ(item->GetSymbology(m_list), 0);
  // With the surface style last, its colour wins and resolves to index 200.
  EXPECT_EQ(Colour(), 200);

  // A symbol style's colour.
  auto* symbol = IfcSymbolStyle::Create(Design());
  IfcSymbolStyleSelect select = IfcSymbolStyleSelect::Create(Design());
  select.get()->PutObject(Rgb(0, 1, 0));
  symbol->StyleOfSymbol(select);
  EXPECT_EQ(Styled({symbol})->GetSymbology(m_list), 0);
  EXPECT_EQ(Bytes(), kGreen);

  // Nothing usable: the list stays as it was.
  Symbology(kUntouchedColour, kUntouchedStyle);
  EXPECT_EQ(Styled({})->GetSymbology(m_list), 32768);
  // A text style gives no colour or line style, and neither does a curve style with no colour or
  // font.
  EXPECT_EQ(Styled({IfcTextStyle::Create(Design())})->GetSymbology(m_list), 32768);
  EXPECT_EQ(Styled({CurveStyle(nullptr, nullptr)})->GetSymbology(m_list), 32768);
  EXPECT_EQ(Colour(), kUntouchedColour);
  // A null list fails even when the style itself is usable.
  EXPECT_EQ(Styled({SurfaceStyle(Rgb(0, 1, 0))})->GetSymbology(nullptr), 32768);
}

// The lambda builds a text style whose font select holds a font model with the given size. Length
// and positive length measures set both width and height to the value; ratio and descriptive
// measures return 32768 and leave the preset 9.0 in place.
TEST_F(Styles, TextSizeFromTheFontModel) {
  auto textStyle = [&](auto setSize) {
    auto* font = IfcDraughtingPreDefinedTextFont::Create(Design());
    font->Name("ISO 3098");
    auto* model = IfcTextStyleFontModel::Create(Design());
    model->Name("Arial");
    IfcSizeSelect size = IfcSizeSelect::Create(Design());
    setSize(size);
    model->FontSize(size);
    auto* style = IfcTextStyle::Create(Design());
    IfcTextFontSelect select = IfcTextFontSelect::Create(Design());
    select.get()->PutObject(model);
    style->TextFontStyle(select);
    return style;
  };
  TextParamWide params;
  // The font is preset to 3 and checked after the loop, showing these calls never change it.
  params.font = 3;
  const struct {
    const char* label;
    std::function<void(IfcSizeSelect&)> set;
    int result;
    double size;
  } cases[] = {
      {"length", [](IfcSizeSelect& s) { s._IfcLengthMeasure(2.5); }, 0, 2.5},
      {"positive length", [](IfcSizeSelect& s) { s._IfcPositiveLengthMeasure(0.35); }, 0, 0.35},
      {"ratio", [](IfcSizeSelect& s) { s._IfcRatioMeasure(0.5); }, 32768, 9.0},
      {"descriptive", [](IfcSizeSelect& s) { s._IfcDescriptiveMeasure("large"); }, 32768, 9.0},
  };
  for (const auto& c : cases) {
    TextSizeParam size;
    // Both dimensions are preset to 9.0 so an untouched size can be detected.
    size.width = size.height = 9.0;
    IfcRepresentationItem* item = Styled({textStyle(c.set)});
    EXPECT_EQ(item->GetTextParams(&size, &params), c.result) << c.label;
    EXPECT_EQ(size.width, c.size) << c.label;
    EXPECT_EQ(size.height, c.size) << c.label;
  }
  EXPECT_EQ(params.font, 3);
  TextSizeParam size;
  // An item with no styles fails, as does a call with null text params even when the style is
  // valid.
  EXPECT_EQ(Styled({})->GetTextParams(&size, &params), 32768);
  EXPECT_EQ(Styled({textStyle(cases[0].set)})->GetTextParams(&size, nullptr), 32768);
}

// The lambda returns null unless the item has exactly one assignment whose first style is an
// unnamed surface style for both sides; it then returns that style's shading colour.
TEST_F(Styles, SurfaceStyleFromBrepColourOrLevel) {
  Owned<hsaVNBrepList_free> breps;
  const DRange3d range{{0, 0, 0}, {1, 1, 1}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(breps.Out(), &range), 0);
  vnbrep* brep = hsaVNBrepList_getBrep(breps, 0);

  auto surfaceColour = [](IfcStyledItem* item) -> IfcColourRgb* {
    if (item->Styles().size() != 1) return nullptr;
    auto* style = item->Styles()[0]->Styles()[0]._IfcSurfaceStyle();
    if (!style || style->Side() != IfcSurfaceSide_BOTH || style->isset_Name()) return nullptr;
    return style->Styles()[0]._IfcSurfaceStyleShading()->SurfaceColour();
  };
  // The brep gets colour 12 (green) and, as the last argument, level 5.
  ASSERT_EQ(hsaVNBrep_setSymbology(brep, 12, 0, 0, 5), 0);
  auto* own = IfcStyledItem::Create(Design());
  // A null model is enough when the brep carries its own colour.
  ASSERT_EQ(own->AddSurfaceStyleFromBrep(brep, nullptr), 0);
  ASSERT_NE(surfaceColour(own), nullptr);
  EXPECT_EQ(surfaceColour(own)->Green(), 1.0);

  // By level: the level's colour in the active model.
  ASSERT_EQ(hsaVNBrep_setSymbology(brep, HSA_COLOUR_BYLEVEL, 0, 0, 5), 0);
  auto* byLevel = IfcStyledItem::Create(Design());
  ASSERT_EQ(byLevel->AddSurfaceStyleFromBrep(brep, hsaModelRef_getActive()), 0);
  ASSERT_NE(surfaceColour(byLevel), nullptr);
  EXPECT_EQ(surfaceColour(byLevel)->Red(), 0.501960784313);

  auto* none = IfcStyledItem::Create(Design());
  // A null brep fails and adds no style at all.
  EXPECT_EQ(none->AddSurfaceStyleFromBrep(nullptr, nullptr), 32768);
  EXPECT_TRUE(none->Styles().empty());

  // Written back, the styled item gives the brep's colour.
  EXPECT_EQ(byLevel->GetSymbology(m_list), 0);
  // The by-level style reads back as the level's colour, index 200.
  EXPECT_EQ(Colour(), 200);
}

TEST_F(Styles, CurveStyleFromElementColourOrLevel) {
  // The expected colours match colour 12 for the element itself, and level 5's colour (128, 0,
  // 255) once the by-level flag is set.
  KCElementDescr element = tarquen::testing::LineElement(5, 12);
  auto* own = IfcStyledItem::Create(Design());
  own->AddCurveStyleFromElement(&element);
  // The flag is set only after the first item is written, so the first style keeps the element's
  // own colour.
  element.el.symbologyFlags |= HSA_SYMB_COLOUR_BYLEVEL;
  auto* byLevel = IfcStyledItem::Create(Design());
  byLevel->AddCurveStyleFromElement(&element);
  auto* none = IfcStyledItem::Create(Design());
  // A null element adds no style.
  none->AddCurveStyleFromElement(nullptr);
  EXPECT_TRUE(none->Styles().empty());

  for (auto [item, colour] : {std::pair{own, kGreen}, std::pair{byLevel, std::array<int, 3>{128, 0, 255}}}) {
    ASSERT_EQ(item->Styles().size(), 1u);
    auto* style = item->Styles()[0]->Styles()[0]._IfcCurveStyle();
    ASSERT_NE(style, nullptr);
    // Only the colour is written: no curve font and no width.
    EXPECT_FALSE(style->isset_CurveFont());
    EXPECT_FALSE(style->isset_CurveWidth());
    EXPECT_EQ(item->GetSymbology(m_list), 0);
    EXPECT_EQ(Bytes(), colour);
  }
}

// Writes a surface style and a curve style, saves the model, validates the file against IFC2X3,
// and looks for the entities and the cut ratio of colour 200 in the text.
TEST_F(Styles, WrittenStylesAreValid) {
  // The scope keeps m_model current while the entities are written and saved.
  CurrentModelScope scope(m_model, nullptr);
  KCElementDescr element = tarquen::testing::LineElement(0, 200);
  Owned<hsaVNBrepList_free> breps;
  const DRange3d range{{0, 0, 0}, {1, 1, 1}};
  ASSERT_EQ(hsaVNBrepList_constructSlab(breps.Out(), &range), 0);
  auto* surface = IfcStyledItem::Create(Design());
  ASSERT_EQ(surface->AddSurfaceStyleFromBrep(hsaVNBrepList_getBrep(breps, 0), nullptr), 0);
  auto* curve = IfcStyledItem::Create(Design());
  curve->AddCurveStyleFromElement(&element);
  ASSERT_EQ(VNTarquenModel_save(m_model), 0);
  // The file name matches the name given to OpenForWrite in SetUp.
  const std::string path = (m_scratch->Path() / "styles.ifc").string();
  hsa::testing::ExpectValidIfcFile(path, "IFC2X3", false);
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Each name includes its opening parenthesis, so "IFCSURFACESTYLE(" cannot be satisfied by
  // "IFCSURFACESTYLESHADING(".
  for (const char* expected : {"IFCSURFACESTYLE(", "IFCSURFACESTYLESHADING(", "IFCCURVESTYLE(", "0.501960784313"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

}  // namespace
