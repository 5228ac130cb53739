#pragma once
// The built-ins of the script that work on the IFC model (MapModelBuiltins.cpp),
// for the table of all built-ins (MapBuiltins.cpp).

#include <velmora/script/MapExpression.h>
#include <velmora/script/ScriptApi.h>

namespace script {

VELMORA_SCRIPT_API bool GetMember(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
VELMORA_SCRIPT_API bool GetRelatingEntity(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
VELMORA_SCRIPT_API bool IsKindOf(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
VELMORA_SCRIPT_API bool IterateEntities(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
VELMORA_SCRIPT_API bool IterateRelatedEntities(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
VELMORA_SCRIPT_API bool SetObjectProperties(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
VELMORA_SCRIPT_API bool GetIfcClass(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);

}  // namespace script
