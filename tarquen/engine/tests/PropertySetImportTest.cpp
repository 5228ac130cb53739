// The property sets of a sample file of another tool read back as rows
// through the import's C interface, against the file's own text: one row per
// single value of every set related to the product but the draughting set,
// with the set's name as catalog type and "default" as catalog item.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/framework/ids.h>
#include <hsa/port/text.h>
#include <hsa/port/textutil.h>
#include <hsa/testing/owned.h>

#include "engine/DataGroupListModel.h"
#include "testing/ModelFixture.h"
#include "testing/Rows.h"

using tarquen::testing::ModelFixture;
using tarquen::testing::Rows;

namespace {

// What the file's text says, read with patterns of its own.
struct FileProperties {
  // Single values by instance: "name|type|value" (type in upper case, without "IFC"); none
  // without a value.
  std::map<long, std::string> singles;
  struct Set {
    std::string name;
    std::vector<long> members;
  };
  std::map<long, Set> sets;
  std::map<long, std::vector<long>> setsOf;  // product instance -> related set instances

  static std::vector<long> References(const std::string& list) {
    std::vector<long> out;
    static const std::regex ref("#(\\d+)");
    for (std::sregex_iterator it(list.begin(), list.end(), ref), end; it != end; ++it)
      out.push_back(std::stol((*it)[1]));
    return out;
  }
  static std::string Unquoted(const std::string& text) { return std::regex_replace(text, std::regex("''"), "'"); }

  explicit FileProperties(const std::string& path) {
    static const std::regex single(
        R"(^#(\d+)=IFCPROPERTYSINGLEVALUE\('((?:[^']|'')*)',[^,]*,IFC(\w+)\((.*)\),(?:\$|#\d+)\);)");
    static const std::regex set(R"(^#(\d+)=IFCPROPERTYSET\('[^']*',[^,]*,'((?:[^']|'')*)',[^,]*,\(([^)]*)\)\);)");
    static const std::regex relation(R"(^#\d+=IFCRELDEFINESBYPROPERTIES\(.*,\(([^)]*)\),#(\d+)\);)");
    std::ifstream in(path);
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
      if (std::regex_match(line, m, single)) {
        std::string value = m[4];
        if (value.size() >= 2 && value.front() == '\'') value = Unquoted(value.substr(1, value.size() - 2));
        singles[std::stol(m[1])] = Unquoted(m[2]) + "|" + std::string(m[3]) + "|" + value;
      } else if (std::regex_match(line, m, set)) {
        sets[std::stol(m[1])] = {Unquoted(m[2]), References(m[3])};
      } else if (std::regex_match(line, m, relation)) {
        for (long product : References(m[1])) setsOf[product].push_back(std::stol(m[2]));
      }
    }
  }

  // "set|name|TYPE|value" of every single value of the product's sets, numbers as "%f".
  std::vector<std::string> Expected(long product) const {
    std::vector<std::string> out;
    const auto related = setsOf.find(product);
    if (related == setsOf.end()) return out;
    for (long id : related->second) {
      const auto found = sets.find(id);
      if (found == sets.end() || pw::EqualNoCase(found->second.name, "Pset_Draughting")) continue;
      for (long member : found->second.members)
        if (const auto value = singles.find(member); value != singles.end())
          out.push_back(found->second.name + "|" + Normal(value->second));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // "name|TYPE|value" with a number as "%f" and a truth value as true or false.
  static std::string Normal(const std::string& line) {
    const size_t first = line.find('|');
    const size_t second = line.find('|', first + 1);
    const std::string type = line.substr(first + 1, second - first - 1);
    std::string value = line.substr(second + 1);
    if (type == "BOOLEAN") {
      value = value == ".T." ? "true" : "false";
    } else if (type == "INTEGER") {
      value = std::to_string(std::stol(value));
    } else if (type.find("MEASURE") != std::string::npos || type == "REAL") {
      char text[64];
      std::snprintf(text, sizeof text, "%f", std::stod(value));
      value = text;
    }
    return line.substr(0, second + 1) + value;
  }
};

class PropertySetImport : public ModelFixture {};

}  // namespace

TEST_F(PropertySetImport, RowsOfTheDuplexSetsMatchTheFile) {
  const std::string path = std::string(HSA_SAMPLES_DIR) + "/duplex.ifc";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "sample files not found in " << HSA_SAMPLES_DIR;
  const FileProperties file(path);
  ASSERT_GT(file.singles.size(), 5000u);
  std::wstring wide = pw::FromUtf8(path);
  ASSERT_EQ(VNTarquenModel_open(m_model, wide.c_str(), false), 0);
  void* iterator = nullptr;
  ASSERT_EQ(VNTarquenModel_initIterator(m_model, &iterator), 0);
  size_t products = 0, rowsRead = 0;
  do {
    int number = 0;
    hsa::testing::Owned<hsaVNWStringList_free> className;
    ASSERT_EQ(VNTarquenModel_getIteratorInfo(m_model, &iterator, &number, className.Out(), nullptr), 0);
    Rows rows(DataGroupListModel_create(false));
    ASSERT_EQ(VNTarquenModel_getDataGroupListModelFromPropertySet(m_model, &iterator, rows.get()), 0);
    std::vector<std::string> read;
    for (int r = 0; r < hsaListModel_getRowCount(rows.get()); ++r) {
      auto cell = [&](int c) {
        const wchar_t* text = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows.get(), r, c));
        return text ? pw::ToUtf8(text) : std::string();
      };
      // No relation of the file names a catalog type or item: the set's name and "default".
      EXPECT_EQ(cell(0), cell(5)) << "#" << number;
      EXPECT_EQ(cell(1), "default") << "#" << number;
      std::string type = cell(4);
      for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      ASSERT_EQ(type.rfind("IFC", 0), 0u) << cell(4);
      read.push_back(cell(5) + "|" + cell(2) + "|" + type.substr(3) + "|" + cell(3));
    }
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, file.Expected(number)) << pw::ToUtf8(hsaVNWStringList_getFirst(className)) << " #" << number;
    rowsRead += read.size();
    ++products;
  } while (VNTarquenModel_nextIterator(m_model, &iterator) == 0);
  VNTarquenModel_freeIterator(m_model, &iterator);
  EXPECT_GT(products, 100u);
  EXPECT_GT(rowsRead, 2000u);
}
