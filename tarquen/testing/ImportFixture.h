// A small IFC2x3 file of the test's own data lines, opened for reading with
// an import iteration over it, and the walk to a product of a class.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <hsa/core/list.h>
#include <hsa/framework/ids.h>
#include <hsa/port/wstring.h>
#include <hsa/testing/owned.h>

#include "testing/ModelFixture.h"

namespace tarquen::testing {

class ImportFixture : public ModelFixture {
 protected:
  // Makes the session's design an empty one in metres (model "m", 10,000 host units a metre) for
  // the host elements an import makes.
  void LoadMetreDesign() {
    static constexpr const char* kDesign = R"({"format": "hsa-design/1", "models": [{"name": "m", "units":
      {"master": 2075, "storage": 2075, "uorPerStorage": 10000}, "elements": []}]})";
    std::string error;
    ASSERT_TRUE(hsa::Session::Get().LoadDesignText(kDesign, "", &error)) << error;
  }
  void TearDown() override {
    VNTarquenModel_freeIterator(m_model, &m_iterator);
    ModelFixture::TearDown();
  }
  // Opens a file of these data lines for reading, an iterator made over it.
  void Open(const std::string& data) {
    VNTarquenModel_freeIterator(m_model, &m_iterator);
    m_iterator = nullptr;
    const std::string path = m_files.Write(
        "in.ifc",
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('in.ifc','',(''),(''),'','','');\n"
        "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n" +
            data + "ENDSEC;\nEND-ISO-10303-21;\n");
    ASSERT_EQ(VNTarquenModel_open(m_model, pw::FromUtf8(path).c_str(), false), 0);
    ASSERT_EQ(VNTarquenModel_initIterator(m_model, &m_iterator), 0);
    hsa::TheJournal().Clear();
  }
  // "<class> #<instance number>" of the current product; empty at the end.
  std::string CurrentClass() {
    hsa::testing::Owned<hsaVNWStringList_free> name;
    int number = 0;
    if (VNTarquenModel_getIteratorInfo(m_model, &m_iterator, &number, name.Out(), nullptr) != 0 || !name) return "";
    return pw::ToUtf8(hsaVNWStringList_getFirst(name)) + " #" + std::to_string(number);
  }
  // Walks to the product of that class.
  void MoveTo(const std::string& className) {
    while (CurrentClass().rfind(className + " ", 0) != 0)
      ASSERT_EQ(VNTarquenModel_nextIterator(m_model, &m_iterator), 0) << className << " not found";
  }
  // The cells of each row, joined by "|".
  static std::vector<std::string> Cells(ListModel* rows, std::initializer_list<int> columns) {
    std::vector<std::string> out;
    for (int i = 0; i < hsaListModel_getRowCount(rows); ++i) {
      std::string line;
      for (int column : columns) {
        const wchar_t* text = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(rows, i, column));
        if (column != *columns.begin()) line.append("|");
        line.append(text ? pw::ToUtf8(text) : "");
      }
      out.push_back(line);
    }
    return out;
  }

  Scratch m_files{"import"};
  void* m_iterator = nullptr;
};

}  // namespace tarquen::testing
