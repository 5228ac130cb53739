// libFuzzer target: any bytes through the reader, then the checker and the
// writer on what was read, then the design is destroyed.
#include <cstdint>
#include <string>
#include <vector>

#include "stepkit/check.h"
#include "stepkit/rose.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RoseErrorReporter::SetHandler([](int, const std::string&, void*) {});
  RoseErrorReporter::SetDetailLevel(3);
  RoseSchema::Find("IFC2X3");
  RoseSchema::Find("IFC4");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RoseDesign* d = RoseDesign::ReadMemory(reinterpret_cast<const char*>(data), size, "fuzz.ifc");
  if (!d) return 0;
  stepkit::CheckDesign(d);
  // store operations over whatever was read: inverse lookup, cursor, transfer
  std::vector<RoseObject*> all = d->Instances();
  if (!all.empty() && d->Schema()->Entities().size()) {
    RoseDomain* any = all.back()->Domain();
    for (RoseObject* o : all) o->UsedIn(any, "NoSuchAttribute");
    RoseCursor c(d, any->Supertypes().empty() ? any : any->Supertypes().back());
    while (c.Next()) {}
    RoseDesign* side = RoseDesign::Create("side", d->Schema()->Name(), false);
    all.front()->MoveTo(side);
    all.back()->MoveToTrash();
    std::string tmp;
    side->WriteTo(tmp);
    RoseInterface::Trash(side);
  }
  std::string out;
  d->WriteTo(out);
  RoseDesign* again = RoseDesign::ReadMemory(out.data(), out.size(), "again.ifc");
  if (!again) __builtin_trap();  // what the writer produced must read back
  if (again->InstanceCount() != d->InstanceCount()) __builtin_trap();
  RoseInterface::Trash(d);
  RoseInterface::Trash(again);
  RoseInterface::EmptyTrash();
  return 0;
}
