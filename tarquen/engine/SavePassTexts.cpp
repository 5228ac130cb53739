/*
 * Writes and reads a text block holding the zone-name and assigned-space strings of products,
 * which live in members of IfcSpace and IfcElement rather than in the data set. Dump gathers the
 * non-empty texts, writes a header with their count, then three lines per entry: kind, GlobalId
 * and text. Read parses the header count, indexes the design's products by GlobalId, and reads
 * back that many triples, setting the matching member. Both functions rely on this layout and on
 * the GlobalId going from UTF-8 to wide text on write and back to UTF-8 on read.
 */
#include "engine/SavePassTexts.h"

#include <cwchar>
#include <string>
#include <unordered_map>
#include <vector>

#include <hsa/core/output.h>
#include <hsa/port/crt.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>

#include "ifc2x3/IfcElement.h"
#include "ifc2x3/IfcSpace.h"

using Corvane::CvConsole;

namespace {

constexpr const wchar_t* kHeader = L"** Save Pass Texts %d **\n";
constexpr const wchar_t* kZones = L"Zones";
constexpr const wchar_t* kAssignedSpace = L"AssignedSpace";
constexpr int kLineChars = 2048;

// Null when the kind is unknown or the object is not of the class that holds that kind, so a
// restored entry that fits neither is dropped.
std::wstring* TextOf(RoseObject* object, const std::wstring& kind) {
  if (kind == kZones)
    if (auto* space = rose_cast<ifc2x3::IfcSpace>(object)) return &space->m_zoneNames;
  if (kind == kAssignedSpace)
    if (auto* element = rose_cast<ifc2x3::IfcElement>(object)) return &element->m_assignedSpace;
  return nullptr;
}

// One line of the stream without its line break; false at its end.
bool ReadLine(FILE* stream, std::wstring* out) {
  wchar_t line[kLineChars];
  // Both "\n" and "\r\n" endings are stripped below, so a state written with either reads the
  // same.
  if (!pw::Fgetws(line, kLineChars, stream)) return false;
  *out = line;
  while (!out->empty() && (out->back() == L'\n' || out->back() == L'\r')) out->pop_back();
  return true;
}

struct Entry {
  RoseObject* object;
  const wchar_t* kind;
  const std::wstring* text;
};

}  // namespace

// A null design or stream writes nothing, not even the header.
void SavePassTexts_Dump(RoseDesign* design, FILE* stream) {
  if (!design || !stream) return;
  std::vector<Entry> entries;
  RoseCursor cursor(design, ifc2x3::IfcProduct::Domain());
  while (RoseObject* object = cursor.Next())
    for (const wchar_t* kind : {kZones, kAssignedSpace})
      if (const std::wstring* text = TextOf(object, kind); text && !text->empty())
        entries.push_back({object, kind, text});
  // The header's count is the number of triples that follow; Read uses it as its loop bound.
  CvConsole::FWPrintf(stream, kHeader, static_cast<int>(entries.size()));
  for (const Entry& entry : entries) {
    const char* id = rose_cast<ifc2x3::IfcRoot>(entry.object)->GlobalId();
    // One line each: a line break of the text would end it early.
    std::wstring text = *entry.text;
    for (wchar_t& c : text)
      if (c == L'\n' || c == L'\r') c = L' ';
    CvConsole::FWPrintf(stream, L"%ls\n%ls\n%ls\n", entry.kind, wcs2ifc_Decode(id ? id : "", CP_UTF8).c_str(),
                        text.c_str());
  }
}

void SavePassTexts_Read(RoseDesign* design, FILE* stream) {
  std::wstring line;
  int count = 0;
  if (!design || !stream || !ReadLine(stream, &line) ||
      std::swscanf(line.c_str(), L"** Save Pass Texts %d", &count) != 1)
    return;
  std::unordered_map<std::string, RoseObject*> byGlobalId;
  RoseCursor cursor(design, ifc2x3::IfcProduct::Domain());
  while (RoseObject* object = cursor.Next())
    if (const char* id = rose_cast<ifc2x3::IfcRoot>(object)->GlobalId()) byGlobalId.emplace(id, object);
  // A stream that ends early stops the loop. Entries whose GlobalId is not in the design, or whose
  // kind does not fit the object, are read and skipped.
  for (int i = 0; i < count; ++i) {
    std::wstring kind, globalId, text;
    if (!ReadLine(stream, &kind) || !ReadLine(stream, &globalId) || !ReadLine(stream, &text)) return;
    const auto found = byGlobalId.find(wcs2ifc_Encode(globalId.c_str(), CP_UTF8).c_str());
    if (std::wstring* target = found != byGlobalId.end() ? TextOf(found->second, kind) : nullptr) *target = text;
  }
}
