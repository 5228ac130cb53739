// Stand-ins used until the code they stand for is built into the library;
// their bodies are listed in Interim.cpp.
#pragma once

class RoseObject;

// Sets the entity's PredefinedType from an enumerator name; false when the
// entity has no such attribute or the text is none of its values.
bool Interim_SetPredefinedType(RoseObject* entity, const wchar_t* text, bool withoutTypeClass);
