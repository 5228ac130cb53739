/*
 * Checks the generated classes against the loaded dictionary and registers their factories, and
 * supports generated code at run time. InstallClasses finds the schema, then makes one pass over
 * all chunks as a single flat sequence, matching each row to its domain by name and attribute
 * order. Factories are set in a second pass, and only when every row fitted. InitAggregate and
 * Misfit act on one instance each, and the two dictionary-file functions pass straight through to
 * the dictionary module.
 */
#include "stepkit/typed_runtime.h"

#include <cstring>
#include <string_view>

#include "stepkit/dictionary.h"
#include "stepkit/typed.h"

namespace stepkit::typed {

namespace {
// Walks the blank-separated names in step with the domain's attributes, comparing by position. For
// example, "A B" against attributes A, B takes "A" with rest "B", then "B" with no blank left, so
// rest becomes empty and the result is true. The size check rejects a missing attribute, and the
// final empty test rejects extra names.
bool SameAttributes(const RoseDomain* d, const char* names, unsigned count) {
  const auto& attrs = d->Attributes();
  if (attrs.size() != count) return false;
  std::string_view rest(names);
  for (const RoseAttribute* a : attrs) {
    size_t sp = rest.find(' ');
    std::string_view n = rest.substr(0, sp);
    if (n != a->Name()) return false;
    rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
  }
  return rest.empty();
}
}  // namespace

bool InstallClasses(const char* schemaName, const EntityRow* const* chunks, const size_t* chunkSizes, size_t chunkCount,
                    RoseDomain** domains, bool factories) {
  RoseSchema* s = RoseSchema::Find(schemaName);
  // Nothing is written to `domains` on this path.
  if (!s) {
    RoseErrorReporter::Report(1, std::string("early-bound classes of ") + schemaName + ": schema not available");
    return false;
  }
  // k indexes `domains` across all chunks, so it must have room for the sum of `chunkSizes`; bad
  // counts misfits so that every misfit is reported, not only the first.
  size_t k = 0, bad = 0;
  for (size_t c = 0; c < chunkCount; ++c) {
    for (size_t i = 0; i < chunkSizes[c]; ++i, ++k) {
      const EntityRow& r = chunks[c][i];
      RoseDomain* d = s->FindType(r.name);
      // The found domain must be an entity whose name equals the row's name exactly, not merely
      // one that FindType returns for it.
      if (!d || !d->IsEntity() || std::strcmp(d->Name(), r.name) != 0 ||
          !SameAttributes(d, r.attributes, r.attributeCount)) {
        // Typed accessors address attributes by position: a dictionary that
        // differs would make them read the wrong values.
        RoseErrorReporter::Report(
            1, std::string("early-bound class ") + r.name + " does not fit the loaded schema " + schemaName);
        domains[k] = nullptr;
        ++bad;
        continue;
      }
      domains[k] = d;
    }
  }
  if (bad) {
    // Clears the entries that did fit too, so a caller never sees a partly resolved table.
    for (size_t i = 0; i < k; ++i) domains[i] = nullptr;
    return false;
  }
  // All or nothing: factories only once every class fits.
  if (factories) {
    // Restarting k makes the indices repeat those of the first pass; rows without `construct`
    // (abstract classes) get no factory.
    k = 0;
    for (size_t c = 0; c < chunkCount; ++c)
      for (size_t i = 0; i < chunkSizes[c]; ++i, ++k)
        if (const EntityRow& r = chunks[c][i]; r.construct)
          domains[k]->SetFactory(RoseFactory{r.size, r.construct, r.nothingToFree});
  }
  return true;
}

bool RegisterOwnAggregate(const char* name, const char* schema, const char* element, const RoseAggregateFactory& f) {
  RoseSchema* s = RoseSchema::Find(schema);
  RoseDomain* d = s ? s->FindType(name) : nullptr;
  // Answers true without registering again only when the same construct function is already set; a
  // different factory, or no schema, goes on to registration.
  if (d && d->AggregateFactory() && d->AggregateFactory()->construct == f.construct) return true;
  return RoseTypeRegistry::RegisterAggregate(name, schema, element, ROSE_SET, f);
}

RoseAggregate* InitAggregate(RoseObject* o, unsigned i) {
  // An aggregate already held is returned as it is, so repeated calls never replace it.
  if (RoseAggregate* a = Agg(o, i)) return a;
  const RoseAttribute* at = Attr(o, i);
  RoseDesign* d = o->Design() ? o->Design() : RoseDesign::Current();
  RoseAggregate* a = RoseAggregate::Create(at->Domain(), d);
  if (!a || !o->PutAggregate(at, a)) return nullptr;
  return a;
}

void Misfit(RoseObject* o, const char* library) {
  RoseErrorReporter::Report(1, std::string("instance of ") + o->Domain()->Name() + " is not of the " + library +
                                   " classes: another library's factories are registered");
  o->MoveToTrash();
}

// Both dictionary-file functions only forward to the dictionary module.
uint64_t DictionaryHash(const std::string& records) { return dictionary::Hash(records); }

bool ReadDictionaryFile(const std::string& path, std::string& schemaName, uint64_t& hash, std::string& error) {
  return dictionary::ReadFile(path, schemaName, hash, error);
}

}  // namespace stepkit::typed
