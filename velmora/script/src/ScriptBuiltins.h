#pragma once
// The built-ins of the script that work on the IFC model (MapModelBuiltins.cpp),
// for the table of all built-ins (MapBuiltins.cpp).

#include <velmora/script/MapExpression.h>

namespace script {

bool GetMember(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
bool GetRelatingEntity(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
bool IsKindOf(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
bool IterateEntities(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
bool IterateRelatedEntities(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
bool SetObjectProperties(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);
bool GetIfcClass(CMapExprFunc& call, const CMapExprList& arguments, CMapValue& out);

}  // namespace script
