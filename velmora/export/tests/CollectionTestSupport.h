#pragma once
// Shared by the tests of model collection, export items and the class
// decision: messages by their beginning, element reads, designs of one model,
// and an export context on a design whose referenced design files are written
// beside it first.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <hsa/core/element.h>
#include <hsa/core/model.h>
#include <hsa/journal.h>
#include <hsa/testing/owned.h>
#include <ifc4/IfcRoot.h>
#include <velmora/export/ExpKemEntity.h>
#include <velmora/export/ExportItem.h>
#include <velmora/testing/ExportFixture.h>

#include "ExportTestSupport.h"

namespace ctest {

// Briefs of the message centre that begin with `prefix`, in order.
inline std::vector<std::string> MessagesStartingWith(const std::string& prefix) {
  std::vector<std::string> texts;
  for (const std::string& text : etest::Briefs())
    if (text.rfind(prefix, 0) == 0) texts.push_back(text);
  return texts;
}

using Descriptor = hsa::testing::Owned<hsaElmdscr_freeAll>;

// A new descriptor of the element of that id in a model (the active model by
// default), read plainly; null when there is none.
inline KCElementDescr* ReadElement(uint64_t id, PlxModelRef* model = nullptr) {
  if (!model) model = hsaModelRef_getActive();
  const uint32_t eof = hsaModelRef_getEof(model);
  for (uint32_t position = 0; position < eof; ++position) {
    KCElementDescr* d = nullptr;
    if (hsaElmdscr_read(&d, position, model) != 0 || !d) continue;
    if (d->el.id == id) return d;
    hsaElmdscr_freeAll(&d);
  }
  return nullptr;
}

// A real export context on a design that names reference files: they are
// written into the scratch folder before the design is loaded from there.
class ReferencingFixture : public vtest::ExportContextFixture {
 protected:
  void SetUp() override;
  // (file name, design text) of every file the design references.
  virtual std::vector<std::pair<std::string, std::string>> ReferencedFiles() const { return {}; }
  // For Configure: a filter file excluding the classes given ("" none), in a
  // settings folder searched before the example's.
  void UseTestFilter(const std::string& excluded);
};

// A referencing fixture that reads the design's elements into export items
// and makes their exporters by the factory, kept until the end of the test.
class ExportingFixture : public ReferencingFixture {
 protected:
  void TearDown() override;
  // The export item of an element of the design; null when it gives none.
  std::unique_ptr<CExportItem> ItemOf(uint64_t id);
  // The exporter the factory makes for an element; null when none.
  CExpKemEntity* ExporterOf(uint64_t id);
  // Exports the elements in order.
  void Export(std::initializer_list<uint64_t> ids);

 private:
  std::vector<std::unique_ptr<CExportItem>> m_items;
  std::vector<std::unique_ptr<CExpKemEntity>> m_exporters;
};

// The loaded design exported through the entry point into OutputPath() and
// the written file read back into m_design, trashed after the test.
class WrittenDesignFixture : public vtest::DesignFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // After the fixture's design is loaded, before the export.
  virtual void BeforeExport() {}
  virtual std::string FileName() const { return "written.ifc"; }
  std::string OutputPath() const { return ScratchPath(FileName()); }

  // An object's Name, and the host id its Description begins with
  // ("<id>*<file>!<model>"); empty without.
  static std::string NameOf(ifc4::IfcRoot* root);
  static std::string IdOf(ifc4::IfcRoot* root);

  RoseDesign* m_design = nullptr;
};

// One model "Main" in millimetres (1000 UOR per metre, metre storage units)
// holding the given elements and levels, followed by the given top-level keys;
// `session` adds keys to the session and `model` to the model.
std::string Design(const std::string& elements, const std::string& levels = R"({"id": 1, "name": "Shown"})",
                   const std::string& topLevel = "", const std::string& session = "", const std::string& model = "");

// A "spatial" section: the project of that name, its site, building "Block"
// and storey "Ground Floor" (ids 9001 to 9004).
std::string OneStoreySpatial(const std::string& project = "Project");
// The same with a second storey "Upper Floor" (id 9005) at the elevation given.
std::string TwoStoreySpatial(double upperElevation);

}  // namespace ctest
