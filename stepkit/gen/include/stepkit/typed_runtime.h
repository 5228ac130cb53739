// Run-time part of the generated class libraries: registration of the
// classes' factories with the loaded dictionary, and the dictionary files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "stepkit/rose.h"

namespace stepkit::typed {

// One generated entity class, as the generator saw its EXPRESS entity.
struct EntityRow {
  const char* name;
  const char* attributes;  // explicit attribute names in P21 order, blank-separated
  unsigned attributeCount;
  size_t size;                             // sizeof the class; 0 for abstract classes
  RoseObject* (*construct)(void* memory);  // null for abstract classes
  bool nothingToFree;                      // RoseFactory::nothingToFree
};

// Resolves every row's domain in the schema (stored in `domains`, same
// order) after checking that the loaded dictionary has the entity with the
// same attributes in the same order; registers the factories when
// `factories`. False with a report when the schema is missing or differs.
bool InstallClasses(const char* schemaName, const EntityRow* const* chunks, const size_t* chunkSizes, size_t chunkCount,
                    RoseDomain** domains, bool factories);

// Registers an own aggregate class (SET of `element`) with the toolkit,
// unless this very class is registered already (a second Install).
bool RegisterOwnAggregate(const char* name, const char* schema, const char* element, const RoseAggregateFactory& f);

// Creates an empty aggregate of the attribute's declared type in the
// instance's design (detached instances: the current design) and puts it,
// unless the attribute holds one already. Null when it cannot.
RoseAggregate* InitAggregate(RoseObject* o, unsigned attributeIndex);

// An instance that a generated Create made through another library's
// factory (two class libraries of one schema in a process): reported and
// moved to the trash, so that Create answers null and leaves nothing behind.
void Misfit(RoseObject* o, const char* library);

// Dictionary files ("STEPKIT-DICTIONARY 1"): checks the header and that the
// stated content hash matches the records; gives the design schema name and
// the hash. False with `error` set otherwise.
bool ReadDictionaryFile(const std::string& path, std::string& schemaName, uint64_t& hash, std::string& error);
// FNV-1a 64 over the record lines, each with its LF.
uint64_t DictionaryHash(const std::string& records);

// The three files the system requires in its application folder.
inline constexpr const char* kDictionaryFiles[3] = {"Tarquen.rose", "keystone_extensions.rose",
                                                    "header_section_schema.rose"};

}  // namespace stepkit::typed
