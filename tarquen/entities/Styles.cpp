// Presentation styles of representation items: surface and curve styles
// written from host symbology on export; colours, curve fonts and text sizes
// read back into host symbology and text records on import.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <hsa/core/cell.h>
#include <hsa/core/element.h>
#include <hsa/core/level.h>
#include <hsa/core/model.h>
#include <hsa/framework/props.h>
#include <hsa/geom/brep.h>

#include "engine/Selects.h"
#include "ifc2x3/IfcColour.h"
#include "ifc2x3/IfcColourRgb.h"
#include "ifc2x3/IfcCurveFontOrScaledCurveFontSelect.h"
#include "ifc2x3/IfcCurveStyle.h"
#include "ifc2x3/IfcCurveStyleFont.h"
#include "ifc2x3/IfcCurveStyleFontAndScaling.h"
#include "ifc2x3/IfcCurveStyleFontPattern.h"
#include "ifc2x3/IfcCurveStyleFontSelect.h"
#include "ifc2x3/IfcDraughtingPreDefinedColour.h"
#include "ifc2x3/IfcPreDefinedCurveFont.h"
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

namespace ifc2x3 {

namespace {

// One draughting colour name with the red, green and blue bytes that
// IfcPreDefinedColour::GetSymbology sets for it.
struct NamedColour {
  const char* name;
  int red, green, blue;
};

// Searched in order with a case-insensitive name match; a name not listed here gives no colour.
constexpr NamedColour kPredefinedColours[] = {
    {"black", 0, 0, 0},      {"red", 255, 0, 0},       {"green", 0, 255, 0},  {"blue", 0, 0, 255},
    {"yellow", 255, 255, 0}, {"magenta", 255, 0, 255}, {"cyan", 0, 255, 255}, {"white", 255, 255, 255},
};

// Pairs a predefined curve font name with the host line style number that
// IfcPreDefinedCurveFont::GetSymbology sets.
struct NamedLineStyle {
  const char* name;
  int style;
};

// A name missing from this table leaves the line style at 0.
constexpr NamedLineStyle kPredefinedCurveFonts[] = {
    {"continuous", 0}, {"chain", 7}, {"chain double dash", 6}, {"dashed", 2}, {"dotted", 1}, {"by layer", -1},
};

// A written ratio is cut after 12 decimals; rounding on the way back makes
// byte -> ratio -> byte exact, where cutting again would lose a step.
double ByteToRatio(int byte) { return static_cast<double>(static_cast<uint64_t>(byte / 255.0 * 1e12)) / 1e12; }

// Inverse of ByteToRatio for any ratio: zero, negative and NaN all give 0 (the negated test
// catches NaN), anything from 1.0 up gives 255, and the rest round to nearest. For example, byte
// 128 is written as 0.501960784313; times 255 that is just under 128, which lround brings back to
// 128.
int RatioToByte(double ratio) {
  if (!(ratio > 0.0)) return 0;
  if (ratio >= 1.0) return 255;
  return static_cast<int>(std::lround(ratio * 255.0));
}

// The bytes go through the active model's colour table, so the list gets the host colour index for
// the RGB value, not the bytes themselves.
VNTarquenResult SetListColour(vnsymbologylist* list, int red, int green, int blue) {
  const int colour = hsaColor_elementColorFromRGB(red, green, blue, hsaModelRef_getActive());
  return hsaVNSymbologyList_setColor(list, colour);
}

// The entity a select holds, whichever member names it.
RoseObject* SelectedObject(const stepkit::typed::SelectView& select) {
  // An empty select gives nullptr, so callers can test the result without checking the select
  // first.
  RoseSelect* raw = select.get();
  return raw ? raw->GetObject() : nullptr;
}

// Gives nullptr both when the select is empty and when it holds an entity of another type, which
// lets callers try one type after another.
template <class T>
T* SelectedEntity(const stepkit::typed::SelectView& select) {
  return rose_cast<T>(SelectedObject(select));
}

// An RGB or draughting predefined colour applied to the list; 32768 for
// any other colour or none.
VNTarquenResult ApplyColour(const stepkit::typed::SelectView& colour, vnsymbologylist* list) {
  // An RGB colour is tried before a predefined one; a colour of neither kind leaves the list
  // untouched and fails.
  if (auto* rgb = SelectedEntity<IfcColourRgb>(colour)) return rgb->GetSymbology(list);
  if (auto* named = SelectedEntity<IfcDraughtingPreDefinedColour>(colour)) return named->GetSymbology(list);
  return VNTarquen_FAILURE;
}

// A new single-member set of presentation styles for the styled item.
void AddAssignment(IfcStyledItem* item, const IfcPresentationStyleSelect& style) {
  // The assignment is made in the item's own design so that the two stay in one model.
  RoseDesign* design = item->Design();
  auto* assignment = IfcPresentationStyleAssignment::Create(design);
  assignment->init_Styles().push_back(style);
  item->init_Styles().push_back(assignment);
}

// Every presentation style of every assignment of the item, in order.
template <class Visit>
void ForEachStyle(const IfcStyledItem* item, Visit visit) {
  // Null assignments are skipped; the styles within each are passed on as they are, including any
  // the visitor does not recognise.
  const auto assignments = item->Styles();
  for (size_t i = 0; i < assignments.size(); ++i) {
    IfcPresentationStyleAssignment* assignment = assignments[i];
    if (!assignment) continue;
    const auto styles = assignment->Styles();
    for (size_t j = 0; j < styles.size(); ++j) visit(styles[j]);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Export.

VNTarquenResult IfcStyledItem::AddSurfaceStyleFromBrep(vnbrep* brep, PlxModelRef* model) {
  // A null brep fails before anything is created.
  if (!brep) return VNTarquen_FAILURE;
  RoseDesign* design = Design();
  auto* style = IfcSurfaceStyle::Create(design);
  const VNTarquenResult status = style->SetFromBrep(brep, model);
  if (status != VNTarquen_SUCCESS) {
    // A style whose colour could not be read is trashed, so no unused surface style stays in the
    // design.
    style->MoveToTrash();
    return status;
  }
  // The select is filled through Select_setEntity with the surface style domain, then wrapped in a
  // fresh assignment on this item.
  IfcPresentationStyleSelect select = IfcPresentationStyleSelect::Create(design);
  Select_setEntity(select, IfcSurfaceStyle::Domain(), style);
  AddAssignment(this, select);
  return VNTarquen_SUCCESS;
}

// Unlike the surface form, this has no failure result: whatever colour SetFromElement reads is
// written.
void IfcStyledItem::AddCurveStyleFromElement(KCElementDescr* element) {
  if (!element) return;
  RoseDesign* design = Design();
  auto* style = IfcCurveStyle::Create(design);
  style->SetFromElement(element);
  IfcPresentationStyleSelect select = IfcPresentationStyleSelect::Create(design);
  select._IfcCurveStyle(style);
  AddAssignment(this, select);
}

VNTarquenResult IfcSurfaceStyle::SetFromBrep(vnbrep* brep, PlxModelRef* model) {
  RoseDesign* design = Design();
  // Both sides, as the host brep carries one colour for its whole surface.
  Side(IfcSurfaceSide_BOTH);
  int colour = hsaVNBrep_getColor(brep);
  VNTarquenResult status = brep ? VNTarquen_SUCCESS : VNTarquen_FAILURE;
  // A by-level colour is replaced by the colour of the brep's level, looked up in the given model
  // or, without one, in the active model.
  if (colour == HSA_COLOUR_BYLEVEL) {
    uint32_t level = 0;
    status = hsaVNBrep_getSymbology(brep, nullptr, nullptr, nullptr, &level);
    if (status == VNTarquen_SUCCESS) colour = hsaLevel_getElementColor(model ? model : hsaModelRef_getActive(), level);
  }
  // Reached with FAILURE for a null brep or for a level that could not be read; nothing has been
  // added to the style yet.
  if (status != VNTarquen_SUCCESS) return status;
  auto* rgb = IfcColourRgb::Create(design);
  rgb->SetFromColorIndex(colour);
  auto* shading = IfcSurfaceStyleShading::Create(design);
  shading->SurfaceColour(rgb);
  IfcSurfaceStyleElementSelect element = IfcSurfaceStyleElementSelect::Create(design);
  Select_setEntity(element, IfcSurfaceStyleShading::Domain(), shading);
  init_Styles().push_back(element);
  return VNTarquen_SUCCESS;
}

void IfcCurveStyle::SetFromElement(KCElementDescr* element) {
  if (!element) return;
  RoseDesign* design = Design();
  int colour = 0;
  hsaElement_getSymbology(&colour, nullptr, nullptr, &element->el);
  // As in IfcSurfaceStyle::SetFromBrep, a by-level colour is resolved, here through the element's
  // own model and level.
  if (colour == HSA_COLOUR_BYLEVEL) colour = hsaLevel_getElementColor(element->modelRef, element->el.level);
  auto* rgb = IfcColourRgb::Create(design);
  rgb->SetFromColorIndex(colour);
  // The curve colour is a select, so the RGB goes into its colour specification member.
  IfcColour select = IfcColour::Create(design);
  select._IfcColourSpecification(rgb);
  CurveColour(select);
}

VNTarquenResult IfcColourRgb::SetFromColorIndex(int hostColour) {
  RgbColorDef rgb;
  // A non-zero host status is handed back as the result before any ratio is written.
  const StatusInt status = hsaColor_elementColorToRGB(&rgb, nullptr, hsaModelRef_getActive(), hostColour, 0);
  if (status != 0) return status;
  Red(ByteToRatio(rgb.red));
  Green(ByteToRatio(rgb.green));
  Blue(ByteToRatio(rgb.blue));
  return VNTarquen_SUCCESS;
}

// ---------------------------------------------------------------------------
// Import.

VNTarquenResult IfcStyledItem::GetSymbology(vnsymbologylist* out) {
  // Styles are visited in order and each recognised one writes into the same list, so a later
  // style overrides what an earlier one set. The result is that of the last curve, symbol or
  // surface style, and FAILURE when there is none.
  if (!out) return VNTarquen_FAILURE;
  VNTarquenResult result = VNTarquen_FAILURE;
  ForEachStyle(this, [&](const IfcPresentationStyleSelect& style) {
    if (auto* curve = style._IfcCurveStyle())
      result = curve->GetSymbology(out);
    else if (auto* symbol = style._IfcSymbolStyle())
      result = symbol->GetSymbology(out);
    else if (auto* surface = style._IfcSurfaceStyle())
      result = surface->GetSymbology(out);
  });
  return result;
}

VNTarquenResult IfcStyledItem::GetTextParams(TextSizeParam* size, TextParamWide* params) {
  // Both pointers must be given even though only the size is filled; as with GetSymbology, the
  // last text style decides the result.
  if (!size || !params) return VNTarquen_FAILURE;
  VNTarquenResult result = VNTarquen_FAILURE;
  ForEachStyle(this, [&](const IfcPresentationStyleSelect& style) {
    if (auto* text = style._IfcTextStyle()) result = text->GetTextParams(size, params);
  });
  return result;
}

VNTarquenResult IfcCurveStyle::GetSymbology(vnsymbologylist* out) {
  // The result reports only the colour; the font is applied to the list but its own status is
  // dropped.
  const VNTarquenResult result = ApplyColour(CurveColour(), out);
  const IfcCurveFontOrScaledCurveFontSelect fontSelect = CurveFont();
  RoseObject* font = SelectedObject(fontSelect);
  // A scaled font is unwrapped to the font it scales; its scale factor is not read.
  if (auto* scaled = rose_cast<IfcCurveStyleFontAndScaling>(font)) font = SelectedObject(scaled->CurveFont());
  if (auto* patterns = rose_cast<IfcCurveStyleFont>(font))
    patterns->GetSymbology(out);
  else if (auto* named = rose_cast<IfcPreDefinedCurveFont>(font))
    named->GetSymbology(out);
  return result;
}

VNTarquenResult IfcColourRgb::GetSymbology(vnsymbologylist* out) {
  return SetListColour(out, RatioToByte(Red()), RatioToByte(Green()), RatioToByte(Blue()));
}

VNTarquenResult IfcPreDefinedColour::GetSymbology(vnsymbologylist* out) {
  const char* name = Name();
  // An unset or null name fails without touching the list.
  if (!isset_Name() || !name) return VNTarquen_FAILURE;
  for (const NamedColour& colour : kPredefinedColours)
    if (strcasecmp(name, colour.name) == 0) return SetListColour(out, colour.red, colour.green, colour.blue);
  return VNTarquen_FAILURE;
}

VNTarquenResult IfcCurveStyleFont::GetSymbology(vnsymbologylist* out) {
  // Each pattern adds its visible and then its invisible length, and a null pattern adds two
  // zeros, so the count handed on is twice the number of patterns.
  if (!isset_PatternList()) return VNTarquen_FAILURE;
  // Any number of patterns: counts beyond three give a continuous line.
  const auto patterns = PatternList();
  std::vector<double> lengths;
  lengths.reserve(patterns.size() * 2);
  for (size_t i = 0; i < patterns.size(); ++i) {
    IfcCurveStyleFontPattern* pattern = patterns[i];
    lengths.push_back(pattern ? pattern->VisibleSegmentLength() : 0.0);
    lengths.push_back(pattern ? pattern->InvisibleSegmentLength() : 0.0);
  }
  // Clamped so the count fits an int.
  const int count = static_cast<int>(std::min<size_t>(lengths.size(), INT32_MAX));
  return hsaVNSymbologyList_setStyle(out, LineStyleFromPattern(lengths.data(), count));
}

// Four lengths (two patterns) and six (three) map straight to a style. Two lengths are matched by
// the share of either segment in their sum, within 0.001, trying the table entries in order. For
// {3, 1} the shares are 0.75 and 0.25, so 1.0 misses and 0.25 gives style 1; a gap of zero gives
// share 1.0 and style 0.
int IfcCurveStyleFont::LineStyleFromPattern(const double* lengths, int count) {
  if (count == 4) return 7;
  if (count == 6) return 6;
  if (count != 2 || !lengths) return 0;
  const double sum = lengths[0] + lengths[1];
  const double ratios[2] = {lengths[0] / sum, lengths[1] / sum};
  constexpr struct {
    double ratio;
    int style;
  } kRatios[] = {{1.0, 0}, {0.25, 1}, {0.6, 2}, {0.8, 3}};
  for (const auto& entry : kRatios)
    for (double r : ratios)
      if (std::fabs(r - entry.ratio) < 0.001) return entry.style;
  return 0;
}

VNTarquenResult IfcPreDefinedCurveFont::GetSymbology(vnsymbologylist* out) {
  // A font without its required name draws continuous.
  int style = 0;
  // Every table entry is compared with no early exit; the names are distinct, so at most one
  // matches.
  const char* name = isset_Name() ? Name() : nullptr;
  if (name)
    for (const NamedLineStyle& font : kPredefinedCurveFonts)
      if (strcasecmp(name, font.name) == 0) style = font.style;
  return hsaVNSymbologyList_setStyle(out, style);
}

// A symbol's colour goes through the same RGB-or-predefined choice as a curve colour.
VNTarquenResult IfcSymbolStyle::GetSymbology(vnsymbologylist* out) { return ApplyColour(StyleOfSymbol(), out); }

VNTarquenResult IfcSurfaceStyle::GetSymbology(vnsymbologylist* out) {
  VNTarquenResult result = VNTarquen_FAILURE;
  // Every shading's colour is applied in turn, so the last one stands in the list and in the
  // result; elements that are not shadings are skipped.
  const auto elements = Styles();
  for (size_t i = 0; i < elements.size(); ++i) {
    // A rendering is a shading too.
    auto* shading = SelectedEntity<IfcSurfaceStyleShading>(elements[i]);
    if (!shading) continue;
    if (auto* colour = shading->SurfaceColour()) result = colour->GetSymbology(out);
  }
  return result;
}

// The parameter block is neither read nor written. The size takes the font size as both width and
// height, whichever length measure holds it, with no scale applied.
VNTarquenResult IfcTextStyle::GetTextParams(TextSizeParam* size, TextParamWide*) {
  auto* font = SelectedEntity<IfcTextStyleFontModel>(TextFontStyle());
  if (!font || !size) return VNTarquen_FAILURE;
  const IfcSizeSelect fontSize = font->FontSize();
  double value = 0.0;
  if (fontSize.is__IfcLengthMeasure())
    value = fontSize._IfcLengthMeasure();
  else if (fontSize.is__IfcPositiveLengthMeasure())
    value = fontSize._IfcPositiveLengthMeasure();
  else
    return VNTarquen_FAILURE;
  size->width = value;
  size->height = value;
  return VNTarquen_SUCCESS;
}

}  // namespace ifc2x3
