#pragma once
// Helpers shared by the project units and the unit-assignment file.

#include <stepkit/rose.h>
#include <velmora/script/ScriptApi.h>

namespace Corvane::IFC {
class CScriptParser;
}

namespace units {

// A new instance of the class in the toolkit's current design; null when the
// schema has no such class.
VELMORA_SCRIPT_API RoseObject* NewInstance(const char* cls);
// Message 229 with the text, and the lexer's position when given.
VELMORA_SCRIPT_API void ShowNotDefined(Corvane::IFC::CScriptParser* lexer, const wchar_t* what);
// An enumeration attribute's number, and its enumerator name (null when unset).
VELMORA_SCRIPT_API int EnumValue(const RoseObject* instance, const char* attribute);
VELMORA_SCRIPT_API const char* EnumName(const RoseObject* instance, const char* attribute);
// The instance is of the class (of its own schema) or a subtype.
VELMORA_SCRIPT_API bool IsA(const RoseObject* instance, const char* cls);
// The instance a select holds (nested selects included).
inline RoseObject* UnitOf(const RoseSelect* select) { return select ? select->GetObject() : nullptr; }

}  // namespace units
