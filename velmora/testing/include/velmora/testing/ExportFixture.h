#pragma once
// A real export context on a small design, for the tests of the IFC4 library.
// The design: one model in millimetres (1000 UOR per metre), a site, a
// building with two storeys, wall 101 (catalog type Wall, item Default, data
// group GUID kSmallWallGuid) and slab 102. DesignFixture loads it into the
// host with the example's settings, the filter file of the Design Transfer
// View with B-splines (which excludes no class) and as its own floor master
// (a storey assignment file "SpatialAssignment.floors" would lie beside it);
// ExportContextFixture also starts the
// toolkit and begins an export (its design and components made), writing to a
// private scratch folder. The host is reset after each test.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <scratch_folder.h>
#include <shared_data.h>
#include <velmora/export/ExportContext.h>
#include <velmora/geometry/GeometryCache.h>

namespace vtest {

// The design text of the fixture (host design format).
std::string SmallDesign();
inline constexpr const wchar_t* kSmallWallGuid = L"{5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f10}";

// The bytes of a file (empty when it cannot be read).
std::string ReadFile(const std::string& path);
// The text of an export log (UTF-8).
std::wstring ReadExportLog(const std::string& path);

// Loads the example design of the repository (examples/house.plx with its
// references) into the host, its settings folders and floor master named by
// absolute paths (the design names them relative to the repository root).
// False, with the host's reason in `error`, when it does not load.
bool LoadExampleDesign(std::string* error);

using hsa::testing::ScratchFolder;

// A header-information list model (field name in cell 2, value in cell 3),
// destroyed with the object.
class HeaderList {
 public:
  HeaderList(std::initializer_list<std::pair<std::wstring, std::wstring>> fields = {});
  ~HeaderList();
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  void Add(const std::wstring& field, const std::wstring& value);
  HeaderInfoListModel* Get() const { return m_list; }

 private:
  HeaderInfoListModel* m_list;
};

// The host with a design (the small one by default) and the example's
// settings, and a scratch folder; the host is reset after each test. Skipped
// without the EXPRESS schemas; a derived SetUp checks IsSkipped() too.
class DesignFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Overridable: the design loaded, and configuration defined after it.
  virtual std::string DesignText() const { return SmallDesign(); }
  virtual void Configure() {}

  const ScratchFolder& Scratch() const { return m_scratch; }
  // A path in the scratch folder (UTF-8), and the same as wide text.
  std::string ScratchPath(const std::string& name) const { return (m_scratch.Path() / name).string(); }
  std::wstring ScratchPathW(const std::string& name) const;

 private:
  ScratchFolder m_scratch{"velmora-fixture"};
};

// DesignFixture with a begun export: the toolkit is started and BeginExport
// has made the export's design and components, writing to OutputPath(). The
// context's geometry cache has the tolerances of GeometryTolerances().
class ExportContextFixture : public DesignFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  CExportContext& Context() { return *m_context; }
  CGeometryCache& Geometry() { return *m_geometryCache; }
  // Faceting tolerance and longest facet edge (host units) of the geometry cache.
  virtual std::pair<double, double> GeometryTolerances() const { return {1.0, 1.0}; }
  RoseDesign* Design() { return m_context->Design(); }
  // The header list given to BeginExport; fill it in Configure().
  HeaderList& Header() { return m_header; }
  std::string OutputPath() const { return ScratchPath("fixture.ifc"); }
  // Saves the export's design to OutputPath (FinishExport); true when written.
  bool Save() { return m_context->FinishExport(); }
  // Ends the export and begins a new one with a new context and geometry cache
  // (settings read afresh).
  void BeginNewExport();

 private:
  HeaderList m_header;
  std::unique_ptr<CGeometryCache> m_geometryCache;
  std::unique_ptr<CExportContext> m_context;
};

}  // namespace vtest
