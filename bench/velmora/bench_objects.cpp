// Prints the cost of the services the IFC4 export calls for every object it writes: the text
// codec (both ways), an instance made by class, and a name-based GlobalId with its collision
// check; then the save of the design.
//   bench_velmora_objects [objects]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <hsa/port/files.h>
#include <hsa/port/text.h>
#include <ifc4/IfcWall.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/IfcInstances.h>
#include <velmora/step/StepCodec.h>

namespace {

using Clock = std::chrono::steady_clock;

// Wall time since `since`, in seconds, from the steady clock, so a change of the system clock
// during a run does not bend a measurement.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// One line per measurement: the label padded to 34 columns, the count, the total and the average
// per item; e.g. 200000 items in 0.5 s print 2500.0 ns each.
void Report(const char* what, int count, double seconds) {
  std::printf("%-34s %10d  %8.3f s  %8.1f ns each\n", what, count, seconds, seconds * 1e9 / count);
}

}  // namespace

int main(int argc, char** argv) {
  // Number of objects from the first argument, 200000 when none is given.
  const int objects = argc > 1 ? std::atoi(argv[1]) : 200000;
  // Started first: everything timed below works on its classes.
  if (!IfcExp_StartToolkit()) {
    std::fprintf(stderr, "the IFC4 classes cannot be started (schemas?)\n");
    return 1;
  }
  std::wstring folder;
  if (!pw::CreateTempFolder(L"bench-velmora", &folder)) return 1;
  const std::wstring path = folder + L"/bench.ifc";
  CExportContext context(nullptr);
  context.BeginExport(path.c_str(), nullptr);

  std::vector<std::wstring> names;
  names.reserve(objects);
  // The names are built before any timing; each holds two non-ASCII letters, so the encode has
  // more than plain ASCII to handle.
  for (int i = 0; i < objects; ++i) names.push_back(L"Wall \u00e9l\u00e9ment " + std::to_wstring(i));

  auto start = Clock::now();
  size_t bytes = 0;
  // The encoded sizes are summed and printed at the end, so the result of every call is used.
  for (const std::wstring& name : names) bytes += wcs2ifc_Encode(name.c_str(), CP_UTF8).size();
  Report("wcs2ifc_Encode (a name of 19 chars)", objects, Seconds(start));
  std::vector<std::string> encoded;
  encoded.reserve(objects);
  // Encoded again outside the timing, to keep the strings as the input of the decode and of the
  // GlobalId runs.
  for (const std::wstring& name : names) encoded.push_back(wcs2ifc_Encode(name.c_str(), CP_UTF8));

  start = Clock::now();
  size_t chars = 0;
  for (const std::string& text : encoded) chars += wcs2ifc_Decode(text.c_str(), CP_UTF8).size();
  Report("wcs2ifc_Decode", objects, Seconds(start));

  // The toolkit alone, for comparison (the instances are then trashed).
  start = Clock::now();
  std::vector<RoseObject*> plain;
  plain.reserve(objects);
  for (int i = 0; i < objects; ++i) plain.push_back(RoseObject::Create(ifc4::IfcWall::Domain(), context.Design()));
  Report("RoseObject::Create (IfcWall)", objects, Seconds(start));
  start = Clock::now();
  for (RoseObject* o : plain) o->MoveToTrash();
  Report("MoveToTrash (creation order)", objects, Seconds(start));
  {
    // Deleted one by one, each followed by a query of referrers and one by number (in a design of their own).
    RoseDesign* apart = RoseDesign::Create("bench-delete", "IFC4", false);
    RoseObject* kept = RoseObject::Create(ifc4::IfcWall::Domain(), apart);
    for (RoseObject*& o : plain) o = RoseObject::Create(ifc4::IfcWall::Domain(), apart);
    start = Clock::now();
    for (RoseObject* o : plain) {
      delete o;
      kept->UsedIn(ifc4::IfcWall::Domain(), "");
      apart->FindById(kept->EntityId());
    }
    Report("delete, then UsedIn, FindById", objects, Seconds(start));
  }

  start = Clock::now();
  std::vector<ifc4::IfcWall*> walls;
  walls.reserve(objects);
  for (int i = 0; i < objects; ++i)
    walls.push_back(static_cast<ifc4::IfcWall*>(IfcExp_CreateInstance(ifc4::IfcWall::Domain())));
  Report("IfcExp_CreateInstance (IfcWall)", objects, Seconds(start));

  start = Clock::now();
  CGlobalIdGenerator* ids = context.GlobalIds();
  // The encoded names are all distinct, so each wall here is given a name no other wall has.
  for (int i = 0; i < objects; ++i) ids->AssignFromName(walls[i], encoded[i].c_str(), nullptr);
  Report("AssignFromName (new names)", objects, Seconds(start));

  start = Clock::now();
  for (int i = 0; i < objects; ++i) {
    // Every wall gets the same description and name, so each assignment after the first repeats a
    // name already used, the case the label calls retries.
    walls[i]->Description("same");
    ids->AssignFromName(walls[i], "same", nullptr);
  }
  Report("AssignFromName (one name, retries)", objects, Seconds(start));

  start = Clock::now();
  // Its result decides the exit status as well as the line printed below.
  const bool saved = context.FinishExport();
  Report("save", 1, Seconds(start));
  std::printf("(%zu bytes encoded, %zu characters decoded, saved: %s)\n", bytes, chars, saved ? "yes" : "no");
  context.CleanUp();
  // The error code keeps a failed removal of the temp folder from throwing at the very end.
  std::error_code ignored;
  std::filesystem::remove_all(pw::ToUtf8(folder), ignored);
  return saved ? 0 : 1;
}
