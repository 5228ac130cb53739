#pragma once
// What the mapping script, its values and the project units ask of the engine
// that builds them. The IFC4 library answers from its current export context
// (src/ScriptEngineIfc4.cpp); the IFC2x3 library, which compiles the same
// sources, defines these functions from its own model instead.

#include <velmora/script/MapValue.h>
#include <velmora/script/ScriptApi.h>

class CMapScript;
class CProjectUnits;
class RoseDomain;
class RoseObject;

// The factors from host units of resolution to the file's length, area and
// volume units; false (factors 1.0) outside an export.
struct ScriptEngineScales {
  double length = 1.0;
  double area = 1.0;
  double volume = 1.0;
};
VELMORA_SCRIPT_API bool ScriptEngine_GetScales(ScriptEngineScales& out);

// True when areas and volumes are written in square and cubic metres whatever
// the project length unit.
VELMORA_SCRIPT_API bool ScriptEngine_AreaVolumeInSquareMetres();

// The project units of the export or model being written; null when none.
VELMORA_SCRIPT_API CProjectUnits* ScriptEngine_ProjectUnits();

// False when the view definition of the export leaves the IFC class (by name)
// out; true outside an export.
VELMORA_SCRIPT_API bool ScriptEngine_IsClassAllowed(const char* className);

#ifdef VELMORA_SCRIPT_IFC2X3
// The value and value type of the property at a data-group path of the rows
// (texts owned by the rows); false when there is none.
struct ListModel;
VELMORA_SCRIPT_API bool ScriptEngine_GetDataGroupProperty(ListModel* rows, const wchar_t* path, const wchar_t** value,
                                                          const wchar_t** valueType);
#endif

// The mapping script of the export or model being written; null when none.
VELMORA_SCRIPT_API CMapScript* ScriptEngine_CurrentScript();

// A new instance of the class in the current design, made by the script for
// a member of the holder; an IfcRoot gets its identity from the engine (null
// when the class cannot be made).
VELMORA_SCRIPT_API RoseObject* ScriptEngine_NewMember(RoseDomain* cls, RoseObject* holder);

// A property of the set made by the script from one value, its value type
// named by the script (an IFC type name); null when the value gives none.
VELMORA_SCRIPT_API RoseObject* ScriptEngine_NewProperty(const wchar_t* setName, const wchar_t* propertyName,
                                                        const wchar_t* valueType, const CMapValue& value);

// The property-set blocks of the script, which each engine writes on its own
// model: the engine decides whether the block applies to the object, finds or
// makes the set of the block's name and class, runs the block
// (CStmtPropSet::RunBlock) and keeps or drops the set afterwards.
class CStmtPropSet;
VELMORA_SCRIPT_API bool ScriptEngine_ExecutePropertySet(CStmtPropSet& block, RoseObject* object);
// A property assignment inside a named block (values not all empty): the
// property of the block's set.
VELMORA_SCRIPT_API bool ScriptEngine_AddProperty(CStmtPropSet& block, const wchar_t* name, const wchar_t* valueType,
                                                 const CMapValueList& values);

#ifdef VELMORA_SCRIPT_IFC2X3
// The IFC2x3 engine's data-group rows, for the built-ins that test and change
// them: a row holds the text (after "&", else its display name) in the
// column; every row removed; the rows printed to the host console; the first
// catalog type and its item (false, both null, without one).
struct ListModel;
VELMORA_SCRIPT_API bool ScriptEngine_HasDataGroupColumnValue(ListModel* rows, const wchar_t* text, int column);
VELMORA_SCRIPT_API void ScriptEngine_RemoveDataGroupRows(ListModel* rows);
VELMORA_SCRIPT_API void ScriptEngine_DumpDataGroupRows(ListModel* rows);
VELMORA_SCRIPT_API bool ScriptEngine_GetCatalogTypeAndItem(ListModel* rows, const wchar_t*& type, const wchar_t*& item);
#endif
