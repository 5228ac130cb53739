// Validation of a design's instances against its schema dictionary.
#pragma once

#include <string>
#include <vector>

#include "stepkit/rose.h"

namespace stepkit {

struct CheckSummary {
  uint64_t instances = 0;
  // WHERE rules that applied to the design: evaluated on at least one
  // instance or value, or never evaluated (they call schema functions).
  size_t rulesEvaluated = 0;
  std::vector<std::string> notEvaluated;  // "IfcLocalPlacement.WR21"
};

// One line per violation ("#12 IFCWALL.Name: ..."), in design order:
// mandatory attributes unset, unresolved or lost references, enumeration
// values out of range, aggregate sizes outside their bounds, select values
// without a member, strings longer than their type's width, fixed-width
// strings of another length; and the rules of
// the schema: WHERE rules of defined types and entities, UNIQUE rules, and
// inverse attributes the schema makes mandatory. When `tolerated` is given,
// unset mandatory attributes (which the reader accepts, as real files have
// them) go there instead.
std::vector<std::string> CheckDesign(RoseDesign* design, std::vector<std::string>* tolerated = nullptr,
                                     CheckSummary* summary = nullptr);

// Text helpers shared by the writer and tools.
void FormatReal(double d, std::string& out);
bool EncodeString(std::string_view utf8, std::string& out);

}  // namespace stepkit
