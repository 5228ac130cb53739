// Class lookups shared by the class decision, product creation and the passes.
#pragma once

#include <string>

#include <hsa/framework/types.h>

class RoseDomain;
class RoseSchema;

// The IFC2x3 schema, installed; null while it refuses designs.
RoseSchema* FindIfcSchema();
// The entity class of that name in the IFC2x3 schema; null for none.
RoseDomain* FindIfcClass(const wchar_t* name);
RoseDomain* FindIfcClass(const std::string& utf8Name);
// The IfcRoot class a class text names (messages 262 and 148 otherwise); the
// outputs (512 characters, may be null) get the predefined type and the type class.
RoseDomain* ResolveRootClass(const vnwstring* classText, wchar_t* predefinedTypeOut, wchar_t* objectTypeOut);
