// stepkit-tool: small command-line front end of the toolkit for tests and
// benchmarks.
//   stat FILE          schema, instance count, counts per class
//   count TYPE FILE    instances of an entity type and its subtypes
//   roundtrip IN OUT   read then write
//   check [--strict] FILE
//                      instances against the dictionary and the schema's
//                      rules; exit 1 with one line per violation, and a
//                      summary line on stderr (rules evaluated, rules not
//                      evaluated as they call schema functions). Unset
//                      mandatory attributes, which the reader tolerates, are
//                      warnings on stderr unless --strict makes them
//                      violations. '*' in an optional attribute that is
//                      not derived, which the reader reads as unset, is a
//                      violation (one line with their count; the first
//                      20 with their places on stderr).
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "stepkit/check.h"
#include "stepkit/rose.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: stepkit-tool [--schemas DIR] stat FILE\n"
               "       stepkit-tool [--schemas DIR] count TYPE FILE\n"
               "       stepkit-tool [--schemas DIR] roundtrip IN OUT\n"
               "       stepkit-tool [--schemas DIR] check [--strict] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  if (i + 1 < argc && std::string(argv[i]) == "--schemas") {
    RoseInterface::SetSchemaDir(argv[i + 1]);
    i += 2;
  }
  if (i >= argc) return Usage();
  std::string cmd = argv[i++];
  std::vector<std::string> readErrors;
  bool strict = false;
  if (cmd == "check" && i < argc && std::string(argv[i]) == "--strict") {
    strict = true;
    ++i;
  }
  // Every error with its position; notes (detail 3) are left out.
  RoseErrorReporter::SetDetailLevel(3);
  struct Sink {
    std::vector<std::string>* errors;
    bool check;
  } sink{&readErrors, cmd == "check"};
  RoseErrorReporter::SetHandler(
      [](int level, const std::string& text, void* c) {
        auto* s = static_cast<Sink*>(c);
        if (level == 1 && s->check)
          s->errors->push_back(text);
        else if (level <= 2)
          std::fprintf(stderr, "%s: %s\n", level == 1 ? "error" : "warning", text.c_str());
      },
      &sink);
  if ((cmd == "stat" || cmd == "check") && i + 1 == argc) {
    RoseDesign* d = RoseDesign::Read(argv[i]);
    if (!d) {
      for (const std::string& e : readErrors) std::printf("%s\n", e.c_str());
      std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
      return 1;
    }
    if (cmd == "stat") {
      // Per type from its own list, which holds its live instances: no copy of any list, no look at
      // any instance.
      std::map<std::string, uint64_t> counts;
      for (RoseDomain* e : d->Schema()->Entities())
        if (uint64_t n = d->InstanceCount(e)) counts[e->Name()] = n;
      std::printf("schema %s\ninstances %llu\nerrors %llu\n", d->Schema()->Name().c_str(),
                  static_cast<unsigned long long>(d->InstanceCount()),
                  static_cast<unsigned long long>(d->ErrorCount()));
      for (const auto& [name, n] : counts) std::printf("%s %llu\n", name.c_str(), static_cast<unsigned long long>(n));
      return 0;
    }
    std::vector<std::string> v = readErrors;
    // What the reader read leniently though the file breaks its schema there is a violation here.
    for (const RoseProblem& p : d->Problems())
      if (p.breaksSchema)
        v.push_back(std::string(argv[i]) + ": #" + std::to_string(p.instanceId) + " " + p.attribute + ": " + p.text);
    std::vector<std::string> tolerated;
    stepkit::CheckSummary summary;
    std::vector<std::string> c = stepkit::CheckDesign(d, strict ? nullptr : &tolerated, &summary);
    v.insert(v.end(), c.begin(), c.end());
    for (const std::string& line : tolerated) std::fprintf(stderr, "warning: %s\n", line.c_str());
    for (const std::string& line : v) std::printf("%s\n", line.c_str());
    std::string skipped;
    for (const std::string& r : summary.notEvaluated) skipped.append(skipped.empty() ? "" : ", ").append(r);
    std::fprintf(stderr,
                 "check: %llu instances, %zu problems, %zu rules evaluated, %zu not evaluated (they call schema "
                 "functions)%s%s\n",
                 static_cast<unsigned long long>(summary.instances), v.size(), summary.rulesEvaluated,
                 summary.notEvaluated.size(), skipped.empty() ? "" : ": ", skipped.c_str());
    return v.empty() ? 0 : 1;
  }
  if (cmd == "count" && i + 2 == argc) {
    RoseDesign* d = RoseDesign::Read(argv[i + 1]);
    if (!d) {
      std::fprintf(stderr, "%s: cannot be read\n", argv[i + 1]);
      return 1;
    }
    RoseDomain* type = RoseDomain::Find(d, argv[i]);
    if (!type || !type->IsEntity()) {
      std::fprintf(stderr, "%s: no entity type %s in schema %s\n", argv[i + 1], argv[i], d->Schema()->Name().c_str());
      return 1;
    }
    uint64_t n = 0;
    for (RoseCursor c(d, type, true); c.Next();) ++n;
    std::printf("%llu\n", static_cast<unsigned long long>(n));
    return 0;
  }
  if (cmd == "roundtrip" && i + 2 == argc) {
    RoseDesign* d = RoseDesign::Read(argv[i]);
    if (!d) {
      std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
      return 1;
    }
    if (!d->SaveAs(argv[i + 1])) return 1;
    std::printf("%llu instances written\n", static_cast<unsigned long long>(d->InstanceCount()));
    return 0;
  }
  return Usage();
}
