// The fixture of the tests that import a small file through the plug-in's key-in into an empty
// design and export the design again, in the test's own process, and what they read back of the
// files written: openings by host, a product's class and material, its outline in web-ifc's mesh.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/core/model.h>
#include <hsa/core/owned.h>
#include <hsa/framework/forms.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/port/text.h>
#include <hsa/testhost.h>

#include "FixtureFile.h"
#include "PluginFixture.h"
#include "WrittenBodies.h"
#include "WrittenText.h"
#include "ifccheck_gtest.h"

namespace otest {

// The openings voiding each product of a written file, by the product's GlobalId.
inline std::map<std::string, int> OpeningsByHost(const std::string& text) {
  std::map<std::string, std::string> globalIds;  // "#n" -> GlobalId
  const std::regex product(R"((#\d+)=IFC\w+\('([^']{22})')");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), product); it != std::sregex_iterator(); ++it)
    globalIds[(*it)[1]] = (*it)[2];
  std::map<std::string, int> openings;
  const std::regex voids(R"(IFCRELVOIDSELEMENT\('[^']*',#\d+,[^,]*,[^,]*,(#\d+),#\d+\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), voids); it != std::sregex_iterator(); ++it)
    ++openings[globalIds[(*it)[1]]];
  return openings;
}

// Each product's openings as a written file types them, by the product's GlobalId: "Opening" or
// "Recess" (the IFC2x3 ObjectType, IFC4's PredefinedType), with " filled" where a product fills it.
inline std::map<std::string, std::multiset<std::string>> OpeningKindsByHost(const std::string& text) {
  std::map<std::string, std::string> lines = InstanceLines(text);  // "#n" -> the instance's text
  const auto globalId = [&](const std::string& ref) {
    const std::string& line = lines[ref];
    const size_t quote = line.find('\'');
    return quote == std::string::npos ? std::string() : line.substr(quote + 1, 22);
  };
  std::set<std::string> filled;
  const std::regex fills(R"(IFCRELFILLSELEMENT\('[^']*',#\d+,[^,]*,[^,]*,(#\d+),#\d+\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), fills); it != std::sregex_iterator(); ++it)
    filled.insert((*it)[1]);
  std::map<std::string, std::multiset<std::string>> kinds;
  const std::regex voids(R"(IFCRELVOIDSELEMENT\('[^']*',#\d+,[^,]*,[^,]*,(#\d+),(#\d+)\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), voids); it != std::sregex_iterator(); ++it) {
    const std::string& opening = lines[(*it)[2]];
    const bool recess = opening.find("'Recess'") != std::string::npos || opening.find(".RECESS.") != std::string::npos;
    kinds[globalId((*it)[1])].insert(std::string(recess ? "Recess" : "Opening") +
                                     (filled.count((*it)[2]) ? " filled" : ""));
  }
  return kinds;
}

// How a written file gives the product of a GlobalId: its class, and its material ("layers" and the
// thicknesses of a layer set usage's layers in millimetres, "material" for one material, "none").
struct WrittenWall {
  std::string cls, material;
};
inline WrittenWall WrittenAs(const std::string& text, const std::string& globalId) {
  std::map<std::string, std::string> lines = InstanceLines(text);  // "#n" -> the instance's text
  WrittenWall out{"", "none"};
  // Millimetres a length of the file: its length unit is a metre of no prefix or a millimetre.
  const double millimetres =
      std::regex_search(text, std::regex(R"(IFCSIUNIT\(\*,\.LENGTHUNIT\.,\$,\.METRE\.\))")) ? 1000.0 : 1.0;
  std::string self;
  for (const auto& [ref, line] : lines)
    if (line.find("('" + globalId + "'") != std::string::npos && line.rfind("IFCRELASSOCIATES", 0) != 0) {
      self = ref;
      out.cls = line.substr(0, line.find('('));
    }
  for (const auto& [ref, line] : lines) {
    if (line.rfind("IFCRELASSOCIATESMATERIAL(", 0) != 0) continue;
    const std::vector<std::string> a = Attributes(line);
    if (a.size() < 6 || !std::regex_search(a[4], std::regex(self + R"((,|\)))"))) continue;
    const std::string& material = lines[a[5]];
    if (material.rfind("IFCMATERIALLAYERSETUSAGE(", 0) == 0) {
      out.material = "layers";
      const std::string& set = lines[Attributes(material)[0]];
      const std::regex ref(R"(#\d+)");
      for (auto it = std::sregex_iterator(set.begin(), set.end(), ref); it != std::sregex_iterator(); ++it)
        if (const std::string& layer = lines[it->str()]; layer.rfind("IFCMATERIALLAYER(", 0) == 0)
          out.material += " " + std::to_string(std::lround(std::stod(Attributes(layer)[1]) * millimetres));
    } else {
      out.material = material.rfind("IFCMATERIAL(", 0) == 0 ? "material" : material.substr(0, material.find('('));
    }
  }
  return out;
}

using Plan = std::vector<std::pair<double, double>>;  // millimetres

// Each vertex of a mesh lies at the foot or the top of the body, on an edge of the outline (from
// `origin`), within a millimetre, and each corner of the outline is a vertex.
inline void ExpectOutline(const std::set<std::array<double, 3>>& vertices, const Plan& outline,
                          const std::pair<double, double>& origin, double height) {
  ASSERT_FALSE(vertices.empty());
  const auto onEdge = [&](double x, double y) {
    for (size_t i = 0; i < outline.size(); ++i) {
      const auto& [ax, ay] = outline[i];
      const auto& [bx, by] = outline[(i + 1) % outline.size()];
      const double length = std::hypot(bx - ax, by - ay);
      const double t = std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / (length * length), 0.0, 1.0);
      if (std::hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay))) <= 1.0) return true;
    }
    return false;
  };
  for (const auto& v : vertices) {
    const double x = v[0] - origin.first, y = v[1] - origin.second, z = v[2];
    EXPECT_TRUE(onEdge(x, y)) << "a vertex off the outline at (" << x << ", " << y << ")";
    EXPECT_TRUE(std::fabs(z) <= 1.0 || std::fabs(z - height) <= 1.0) << "a vertex at height " << z;
  }
  for (const auto& [cx, cy] : outline)
    EXPECT_TRUE(std::any_of(
        vertices.begin(), vertices.end(),
        [&](const auto& v) { return std::hypot(v[0] - origin.first - cx, v[1] - origin.second - cy) <= 1.0; }))
        << "no vertex at the corner (" << cx << ", " << cy << ")";
}

class ImportExport : public otest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    if (HasFatalFailure()) return;
    HSA_REQUIRE_SCHEMAS();
    StartNormally();
    // Millimetres, so that the file's lengths are host lengths.
    LoadEmptyDesign(1000.0);
  }
  // An empty design of `hostUnitsPerMetre` host units a metre (its master unit millimetres), or
  // without units at 0, as the active design: the design the import reads into.
  void LoadEmptyDesign(double hostUnitsPerMetre) {
    const std::string units = hostUnitsPerMetre > 0.0
                                  ? R"(, "units": {"master": 2125, "storage": 2075, "uorPerStorage": )" +
                                        std::to_string(hostUnitsPerMetre) + "}"
                                  : std::string();
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(
        R"({"format": "hsa-design/1", "session": {}, "models": [{"name": "Default", "elements": [])" + units + "}]}",
        Path("house.plx"), &error))
        << error;
    // The engine's model reads the spatial assignment beside the floor master.
    Define(L"KQ_FLOORMASTER_PLX", W("house.plx"));
  }
  // The volume of each element of the active design's models whose forms make a body, in the order read.
  static std::vector<double> FormVolumes() {
    std::vector<double> volumes;
    HsaModelRefIterator* it = nullptr;
    if (hsaModelRefIterator_create(&it, hsaModelRef_getActive(), HSA_MODELREF_ITERATE_REFERENCES, 0) != HSA_SUCCESS) {
      ADD_FAILURE() << "the design's models cannot be walked";
      return volumes;
    }
    while (PlxModelRef* model = hsaModelRefIterator_getNext(it))
      for (uint32_t position = 0; position < hsaModelRef_getEof(model); ++position) {
        hsa::Owned<hsaElmdscr_freeAll> element;
        hsa::Owned<hsaVNFormRecipeList_free> recipes;
        hsa::Owned<hsaVNBrepList_free> breps;
        double own = 0;
        if (hsaElmdscr_read(element.Out(), position, model) == HSA_SUCCESS &&
            hsaVNFormRecipeList_constructFromElmdscr(recipes.Out(), element) == HSA_SUCCESS && recipes &&
            hsaVNFormRecipeList_getBrepList(recipes, breps.Out()) == HSA_SUCCESS &&
            hsaVNBrepList_getMassProperties(breps, &own, nullptr, nullptr) == HSA_SUCCESS)
          volumes.push_back(own);
      }
    hsaModelRefIterator_free(&it);
    return volumes;
  }
  // Imports the file and exports the design to each view (by default IFC2x3 and the IFC4 Design
  // Transfer View); the texts written, by view. Each file's profiles are simple and web-ifc meshes
  // each of its bodies (WrittenBodies.h).
  std::map<std::wstring, std::string> ImportAndExport(
      const FixtureFile& file, const std::vector<std::pair<const wchar_t*, const char*>>& views = {
                                   {L"IFC2x3_CV", "IFC2X3"}, {L"IFC4_DTV", "IFC4"}}) {
    std::ofstream(Path("fixture.ifc"), std::ios::binary) << file.Text();
    std::map<std::wstring, std::string> written;
    EXPECT_TRUE(Keyin(L"ifc import \"" + W("fixture.ifc") + L"\"")) << ::testing::PrintToString(Messages());
    for (const auto& [view, schema] : views) {
      const std::wstring path = W("out/back-" + pw::ToUtf8(view) + ".ifc");
      EXPECT_TRUE(Keyin(L"ifc export \"" + path + L"\" M:" + view)) << pw::ToUtf8(view);
      hsa::testing::ExpectValidIfcFile(pw::ToUtf8(path), schema, false);
      written[view] = otest::ReadFile(pw::ToUtf8(path));
      // What every such file must hold: profiles a reader can fill, bodies it can mesh.
      ExpectSimpleProfiles(written[view]);
      m_meshes[view] = ExpectEveryBodyMeshed(pw::ToUtf8(path), written[view]);
    }
    return written;
  }
  // What web-ifc meshed of each file ImportAndExport wrote, by view.
  std::map<std::wstring, hsa::testing::ProductMeshes> m_meshes;
};

}  // namespace otest
