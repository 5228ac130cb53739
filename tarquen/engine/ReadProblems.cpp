/*
 * Reports the problems a design met while being read as at most two messages, one error and one
 * warning, each carrying a details text built by Listed. Errors are counted by the design's
 * ErrorCount and listed from problems of severity 1, while warnings are both counted and listed
 * from problems of severity 2. Nothing is shown for a null design, nor for a severity whose count
 * is zero.
 */
#include "engine/ReadProblems.h"

#include <cstdint>

#include <hsa/port/format.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

namespace {

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

// The problems listed in the details; the count gives the rest.
constexpr size_t kListed = 20;

// "#12 Name: text" per problem of that severity, one a line.
std::wstring Listed(const RoseDesign* design, int severity, uint64_t count) {
  std::wstring text;
  size_t listed = 0;
  for (const RoseProblem& p : design->Problems()) {
    if (p.severity != severity) continue;
    // Stops after kListed lines of this severity; for example 25 warnings give 20 lines here and
    // "... and 5 more" below.
    if (listed == kListed) break;
    if (!text.empty()) text += L'\n';
    // An instance number of zero is left out of the line.
    if (p.instanceId) text += L"#" + std::to_wstring(p.instanceId) + L" ";
    if (!p.attribute.empty()) text += pw::FromUtf8(p.attribute) + L" ";
    text += pw::FromUtf8(p.text);
    ++listed;
  }
  if (count > listed) text += pw::FormatW(L"\n... and %llu more", static_cast<unsigned long long>(count - listed));
  return text;
}

}  // namespace

void ReadProblems_report(const RoseDesign* design, const std::wstring& path) {
  if (!design) return;
  uint64_t warnings = 0;
  for (const RoseProblem& p : design->Problems()) warnings += p.severity == 2 ? 1 : 0;
  if (const uint64_t errors = design->ErrorCount(); errors > 0)
    CMessageOut::Show(Priority::Error, Listed(design, 1, errors).c_str(), MSG_TEXT,
                      pw::FormatW(errors == 1 ? L"The file %ls was read with %llu error: what it touches is left out"
                                              : L"The file %ls was read with %llu errors: what they touch is left out",
                                  path, static_cast<unsigned long long>(errors)));
  if (warnings > 0)
    CMessageOut::Show(Priority::Warning, Listed(design, 2, warnings).c_str(), MSG_TEXT,
                      pw::FormatW(warnings == 1 ? L"The file %ls was read with %llu warning"
                                                : L"The file %ls was read with %llu warnings",
                                  path, static_cast<unsigned long long>(warnings)));
}
