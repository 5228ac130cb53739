// Designs of form elements for the tests of the swept and brep paths: each
// recipe written as the design format holds it, read back as host recipes.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/testhost.h>

namespace tarquen::testing {

// A straight wall recipe from (x0, 0, 0) to (x1, 0, 0), centred on its base,
// with the features given as the design format writes them.
inline std::string WallRecipe(double x0, double x1, double thickness, double height, const std::string& features = "[]",
                              const std::string& extra = "") {
  return std::string(R"({"kind": "linear", "floorType": 50, "base": {"start": [)") + std::to_string(x0) +
         R"(, 0, 0], "end": [)" + std::to_string(x1) + R"(, 0, 0]}, "thickness": )" + std::to_string(thickness) +
         R"(, "height": )" + std::to_string(height) + R"(, "offsetType": 2, "features": )" + features + extra + "}";
}

// A feature whose tool is a rectangle in the plane y = toolY: x from a to b, z from c to d.
struct ToolFeature {
  ToolFeature(int type, double x0, double x1, double z0, double z1) : typeId(type), a(x0), b(x1), c(z0), d(z1) {}
  int typeId;
  double a, b, c, d;
  int sweep = 3;
  double dx = 0, dy = 150, dz = 0;  // direction
  double toolY = 0;
  bool suppressed = false;
  std::string name;
};
inline std::string FeatureText(const ToolFeature& f) {
  const auto corner = [&](double x, double z) {
    return std::string("[")
        .append(std::to_string(x))
        .append(", ")
        .append(std::to_string(f.toolY))
        .append(", ")
        .append(std::to_string(z))
        .append("]");
  };
  std::string text = std::string(R"({"typeId": )");
  text.append(std::to_string(f.typeId)).append(R"(, "mode": 2, "sweep": )").append(std::to_string(f.sweep));
  text.append(R"(, "direction": [)").append(std::to_string(f.dx)).append(", ").append(std::to_string(f.dy));
  text.append(", ").append(std::to_string(f.dz)).append(R"(], "suppressed": )").append(f.suppressed ? "true" : "false");
  if (!f.name.empty()) text.append(R"(, "name": ")").append(f.name).append("\"");
  text.append(R"(, "tool": {"profile": [)").append(corner(f.a, f.c)).append(", ").append(corner(f.b, f.c));
  return text.append(", ").append(corner(f.b, f.d)).append(", ").append(corner(f.a, f.d)).append("]}}");
}

// A through-going box opening of a wall along y: x from a to b, z from c to d.
inline std::string BoxOpening(int typeId, double a, double b, double c, double d, bool suppressed = false) {
  ToolFeature f(typeId, a, b, c, d);
  f.suppressed = suppressed;
  return FeatureText(f);
}

// Loads a design of one model whose elements are form cells of those recipe
// lists, in order (positions 1, 2, ...).
inline void LoadForms(const std::vector<std::string>& recipeLists) {
  std::string elements;
  for (size_t i = 0; i < recipeLists.size(); ++i) {
    if (i) elements += ", ";
    elements += std::string(R"({"id": )") + std::to_string(100 + i) + R"(, "pos": )" + std::to_string(i + 1) +
                R"(, "type": 2, "level": 1, "label": {"kind": "form", "family": "Wall", "part": "Brick"},
      "form": {"recipes": [)" +
                recipeLists[i] + "]}}";
  }
  const std::string text = std::string(R"({"format": "hsa-design/1", "models": [{"name": "m", "units": {"master": 2075,
    "storage": 2075, "uorPerStorage": 10000}, "elements": [)")
                               .append(elements)
                               .append("]}]}");
  std::string error;
  ASSERT_TRUE(hsa::Session::Get().LoadDesignText(text, "", &error)) << error;
}

// The element at a position of the active model and its recipes.
struct FormElement {
  explicit FormElement(uint32_t position) {
    if (hsaElmdscr_read(&element, position, hsaModelRef_getActive()) == 0 && element)
      hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), element);
  }
  ~FormElement() { hsaElmdscr_freeAll(&element); }
  FormElement(const FormElement&) = delete;
  FormElement& operator=(const FormElement&) = delete;
  KCElementDescr* element = nullptr;
  hsa::Owned<hsaVNFormRecipeList_free> recipes;
};

}  // namespace tarquen::testing
