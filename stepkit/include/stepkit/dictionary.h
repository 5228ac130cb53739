// Dictionary files of the toolkit ("STEPKIT-DICTIONARY 1"): line-based text,
// "#" attribution lines, "hash <16 hex digits>" (FNV-1a 64 over the record
// lines), "schema <design name> <schema name>", then one tab-separated
// record per type. Written by the build (exp2sk), checked by the toolkit
// when a schema is first used (RoseInterface::SchemaPath).
#pragma once

#include <cstdint>
#include <string>

#include "stepkit/express.h"

namespace stepkit::dictionary {

// The record lines of a schema, each with its LF, the "schema" line first.
std::string Records(const express::Schema& schema, const std::string& designName);
// FNV-1a 64 over the record lines.
uint64_t Hash(const std::string& records);
// A whole file: header, attribution lines (each "# ...\n"), hash, records.
std::string FileText(const std::string& records, const std::string& attribution);
// Checks the header and that the stated hash matches the records; gives the
// design schema name and the hash. False with `error` (naming the file) otherwise.
bool ReadFile(const std::string& path, std::string& designName, uint64_t& hash, std::string& error);

// The ISO 10303-21 header section schema as the toolkit declares it (EXPRESS).
const char* HeaderSchemaText();

}  // namespace stepkit::dictionary
