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

// A through-going box opening of a wall along y: x from a to b, z from c to d.
inline std::string BoxOpening(int typeId, double a, double b, double c, double d, bool suppressed = false) {
  return std::string(R"({"typeId": )") + std::to_string(typeId) + R"(, "mode": 2, "sweep": 3, "direction": [0, 150, 0],
    "suppressed": )" +
         (suppressed ? "true" : "false") + R"(, "tool": {"profile": [[)" + std::to_string(a) + ", 0, " +
         std::to_string(c) + "], [" + std::to_string(b) + ", 0, " + std::to_string(c) + "], [" + std::to_string(b) +
         ", 0, " + std::to_string(d) + "], [" + std::to_string(a) + ", 0, " + std::to_string(d) + "]]}}";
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
