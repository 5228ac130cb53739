// Helpers shared by the toolkit's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared_data.h"
#include "stepkit/check.h"
#include "stepkit/rose.h"

namespace sktest {

// Helpers for tests that wrap DATA lines in a fixed Part 21 header, read the text into a design,
// then run the checker or write it back, and filter the resulting lines. Capture sends reporter
// messages into its own vector while it lives; its destructor clears the handler and sets the
// detail level to 3. SK_REQUIRE_SCHEMAS belongs first in a test body, since it skips the test when
// schemas are missing and otherwise points the interface at the schema directory.
inline bool SchemasPresent() { return hsa::testing::SchemasMissing().empty(); }

// Collects reports (errors and warnings) while alive.
struct Capture {
  // Each reported text in arrival order; the handler's int argument is dropped.
  std::vector<std::string> lines;
  Capture() {
    RoseErrorReporter::SetDetailLevel(3);
    // The context pointer is `this`, so the Capture must outlive every report routed to it.
    RoseErrorReporter::SetHandler(
        [](int, const std::string& t, void* c) { static_cast<Capture*>(c)->lines.push_back(t); }, this);
  }
  ~Capture() {
    RoseErrorReporter::SetHandler(nullptr);
    RoseErrorReporter::SetDetailLevel(3);
  }
  bool Has(const std::string& s) const {
    for (const auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string r;
    for (const auto& l : lines) r += l + "\n";
    return r;
  }
};

// A whole file around DATA lines.
inline std::string P21(const std::string& data, const std::string& schema = "IFC2X3") {
  // Header values are constant so that written output can be compared.
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('test'),'2;1');\n"
         "FILE_NAME('t.ifc','2020-01-01T00:00:00',('a'),('o'),'p','s','');\n"
         "FILE_SCHEMA(('" +
         schema + "'));\nENDSEC;\nDATA;\n" + data + "\nENDSEC;\nEND-ISO-10303-21;\n";
}

inline RoseDesign* ReadText(const std::string& text) {
  return RoseDesign::ReadMemory(text.data(), text.size(), "test.ifc");
}

// Writes with a fixed time stamp.
inline std::string Write(RoseDesign* d) {
  // The fixed time source stays set after this returns.
  RoseInterface::SetTimeSource([] { return std::string("2020-01-01T00:00:00"); });
  std::string out;
  d->WriteTo(out);
  return out;
}

// The DATA lines of a written file.
inline std::string DataOf(const std::string& file) {
  size_t b = file.find("DATA;\n");
  // rfind takes the last ENDSEC, skipping the one that closes the header.
  size_t e = file.rfind("ENDSEC;");
  // The 6 skips "DATA;\n"; with either marker missing the result is empty.
  return (b == std::string::npos || e == std::string::npos || e < b) ? std::string() : file.substr(b + 6, e - b - 6);
}

// The checker's lines for a file of DATA lines; unset mandatory attributes
// are left out (tolerated).
inline std::vector<std::string> CheckLines(const std::string& data, const std::string& schema,
                                           stepkit::CheckSummary* summary = nullptr) {
  // Reports raised while reading and checking are captured and then discarded.
  Capture quiet;  // the reader's notes of unset attributes
  std::vector<std::string> lines, tolerated;
  RoseDesign* d = ReadText(P21(data, schema));
  // A failed read yields one line, "file not read", rather than checker output.
  if (!d) return {"file not read"};
  lines = stepkit::CheckDesign(d, &tolerated, summary);
  // The design is freed before returning, so the returned lines do not depend on it.
  RoseInterface::Trash(d);
  RoseInterface::EmptyTrash();
  return lines;
}

// The lines holding `fragment`.
inline std::vector<std::string> Holding(const std::vector<std::string>& lines, const std::string& fragment) {
  std::vector<std::string> r;
  for (const std::string& l : lines)
    if (l.find(fragment) != std::string::npos) r.push_back(l);
  return r;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string r;
  for (const std::string& l : lines) r += l + "\n";
  return r;
}

}  // namespace sktest

// GTEST_SKIP returns from the test, so the schema directory is set only when schemas exist.
#define SK_REQUIRE_SCHEMAS()                                                                    \
  do {                                                                                          \
    if (!sktest::SchemasPresent()) GTEST_SKIP() << "EXPRESS schemas absent in " HSA_SCHEMA_DIR; \
    RoseInterface::SetSchemaDir(HSA_SCHEMA_DIR);                                                \
  } while (0)
