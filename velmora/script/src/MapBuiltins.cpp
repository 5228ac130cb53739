// The built-in functions of the mapping script that do not work on the IFC
// model, and the table of all built-ins in matching order.
#include <cstdlib>
#include <cwctype>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/output.h>
#include <hsa/framework/forms.h>
#include <hsa/platform.h>
#include <hsa/port/text.h>
#include <velmora/script/MapExpression.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/ScriptEngine.h>
#include <velmora/script/ScriptItem.h>
#include <zephrin/VnHelper.h>

#include "ScriptBuiltins.h"

using Corvane::CvConsole;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

using Arguments = CMapExprList;
// Priority of every message these built-ins show.
constexpr OutputMessagePriority kError = OutputMessagePriority::Error;

// May be null. Helpers test it, or test HasItem, which implies a context, before they use it.
CMapRunContext* Run() { return MapRunContext_Current(); }

// The argument's value; its failure is not checked, as some built-ins want.
CMapValue Unchecked(const CMapExpression& argument) {
  // Evaluate is not const, hence the cast; on failure the returned value is whatever Evaluate left
  // in it.
  CMapValue value;
  const_cast<CMapExpression&>(argument).Evaluate(value);
  return value;
}

// Does nothing: the arguments are not evaluated and the result is left as it was.
bool Succeeds(CMapExprFunc&, const Arguments&, CMapValue&) { return true; }

#ifndef VELMORA_SCRIPT_IFC2X3
// Fails without evaluating any argument; the table gives it to the data-group tests this build has
// no rows for.
bool Fails(CMapExprFunc&, const Arguments&, CMapValue&) { return false; }

// Succeeds with an undefined result; DebugDGDump uses it when there are no rows to dump.
bool Undefined(CMapExprFunc&, const Arguments&, CMapValue& out) {
  out.SetUndefined();
  return true;
}

// The undefined result is set before failing, so a caller that reads it still sees undefined.
bool FailsUndefined(CMapExprFunc&, const Arguments&, CMapValue& out) {
  out.SetUndefined();
  return false;
}

// Null when there is no run context or the context has no current item.
IScriptItem* CurrentItem() {
  CMapRunContext* run = Run();
  return run ? run->GetCurrentItem() : nullptr;
}

bool HasItem() { return CurrentItem() != nullptr; }

// The data-group value at the path; false when the item has no such property.
bool ItemValue(const wchar_t* path, CMapValue& out) { return CurrentItem()->GetValue(path, out); }

// The value is written to a scratch value and dropped; only whether the path was found matters.
bool HasItemValue(const wchar_t* path) {
  CMapValue found;
  return ItemValue(path, found);
}
#else
// The current item of the IFC2x3 build is the element's data-group rows.
ListModel* Rows() {
  // Null without a run context; every caller checks this before it uses the rows.
  CMapRunContext* run = Run();
  return run ? run->GetRows() : nullptr;
}

bool HasItem() { return Rows() != nullptr; }

bool ItemValue(const wchar_t* path, CMapValue& out) { return out.SetFromDataGroupPath(Rows(), path, nullptr); }

// The rows hold the path: what ItemValue answers, without making the value.
bool HasItemValue(const wchar_t* path) {
  // Both outputs are unused; only the found-or-not answer is returned.
  const wchar_t* text = nullptr;
  const wchar_t* type = nullptr;
  return ScriptEngine_GetDataGroupProperty(Rows(), path, &text, &type);
}

// 1 when a row holds the text in the column, else 0.
template <int column>
bool HasDGColumn(CMapExprFunc&, const Arguments& arguments, CMapValue& out) {
  // The table fixes exactly one argument, so arguments[0] exists. The columns 0, 1, 5 and 2 come
  // from the table entries for HasDGcat, HasDGitem, HasDGgroup and HasDGprop.
  ListModel* rows = Rows();
  if (!rows) return false;
  out = CMapValue(ScriptEngine_HasDataGroupColumnValue(rows, Unchecked(*arguments[0]).ToString(), column) ? 1 : 0);
  return true;
}

// The result is set to undefined first, so it stays undefined whether or not rows exist.
bool RemoveDataGroup(CMapExprFunc&, const Arguments&, CMapValue& out) {
  out.SetUndefined();
  ListModel* rows = Rows();
  if (!rows) return false;
  ScriptEngine_RemoveDataGroupRows(rows);
  return true;
}

// Unlike RemoveDataGroup, missing rows do not fail the call.
bool DebugDGDump(CMapExprFunc&, const Arguments&, CMapValue& out) {
  out.SetUndefined();
  if (ListModel* rows = Rows()) ScriptEngine_DumpDataGroupRows(rows);
  return true;
}
#endif

// The result is 1 when the path exists and stays undefined otherwise, never 0. The call fails only
// when there is no argument or no current item.
bool HasDG(CMapExprFunc&, const Arguments& arguments, CMapValue& out) {
  out.SetUndefined();
  if (arguments.empty() || !HasItem()) return false;
  if (HasItemValue(Unchecked(*arguments[0]).ToString())) out = CMapValue(1);
  return true;
}

// The first defined, non-empty value of the paths; a path with a leading "?"
// may be missing without a message.
bool DataGroupValue(CMapExprFunc& call, const Arguments& arguments, CMapValue& out, bool positive) {
  // Example: DGPositive("?Width", "Depth") where Width is missing and Depth is "0". "?Width" is
  // read as "Width", and because it is optional no message is shown. Depth is found, but its value
  // 0 is not above 1e-7, so it is skipped. The call still succeeds, with an undefined result.
  out.SetUndefined();
  if (!HasItem()) return false;
  for (const auto& argument : arguments) {
    CMapValue path;
    // A path expression that fails to evaluate fails the whole call, even when later paths would
    // match.
    if (!argument->Evaluate(path)) return false;
    const wchar_t* text = path.ToString();
    const bool optional = text[0] == L'?';
    if (optional) ++text;
    // Message 206 names the path without its "?".
    if (!ItemValue(text, out) && !optional) Run()->ShowMessage(kError, call.Location(), 206, text);
    // An empty text never qualifies. With positive set, only a value above 1e-7 does, so "0" and
    // negative numbers are passed over.
    if (!out.IsUndefined() && out.ToString()[0] != L'\0' && (!positive || out.ToDouble() > 1e-7)) return true;
  }
  // Reached when no path qualified, and also with no arguments at all: DG has no count check.
  out.SetUndefined();
  return true;
}

bool DG(CMapExprFunc& call, const Arguments& arguments, CMapValue& out) {
  return DataGroupValue(call, arguments, out, false);
}

#ifndef VELMORA_SCRIPT_IFC2X3
bool DGPositive(CMapExprFunc& call, const Arguments& arguments, CMapValue& out) {
  return DataGroupValue(call, arguments, out, true);
}
#endif

// An argument that fails to evaluate is passed over rather than failing the call.
bool FirstDefined(CMapExprFunc&, const Arguments& arguments, CMapValue& out) {
  for (const auto& argument : arguments)
    if (argument->Evaluate(out) && !out.IsEmpty()) return true;
  out.SetUndefined();
  return true;
}

// The name is converted to UTF-8 for getenv, and the value is converted back. An unset variable
// gives a default CMapValue.
bool GetEnv(CMapExprFunc&, const Arguments& arguments, CMapValue& out) {
  const char* value = std::getenv(pw::ToUtf8(Unchecked(*arguments[0]).ToString()).c_str());
  out = value ? CMapValue(pw::FromUtf8(value).c_str()) : CMapValue();
  return true;
}

// When the lookup fails, out is left as the caller passed it.
bool GetCfgVar(CMapExprFunc&, const Arguments& arguments, CMapValue& out) {
  std::wstring value;
  if (hsaSystem_getCfgVar(value, Unchecked(*arguments[0]).ToString()) == HSA_SUCCESS) out = CMapValue(value.c_str());
  return true;
}

// Only the first form recipe counts. A type other than free or slab, a missing element or a failed
// list leaves the result undefined; every outcome succeeds.
bool FormType(CMapExprFunc&, const Arguments&, CMapValue& out) {
  out.SetUndefined();
  CMapRunContext* run = Run();
  const KCElementDescr* element = run ? run->GetCurrentElementDescr() : nullptr;
  if (!element) return true;
  vnformrecipelist* recipes = nullptr;
  if (hsaVNFormRecipeList_constructFromElmdscr(&recipes, element) == HSA_SUCCESS && recipes) {
    if (const vnformrecipe* first = hsaVNFormRecipeList_getFormRecipe(recipes, 0)) {
      const int type = hsaVNFormRecipe_getType(first);
      if (type == HSA_VN_FORM_FREE) out = CMapValue(L"Free form");
      if (type == HSA_VN_FORM_SLAB) out = CMapValue(L"Slab form");
    }
  }
  // The list is freed whenever one was returned, even if construction did not report success.
  if (recipes) hsaVNFormRecipeList_free(&recipes);
  return true;
}

// Every kind not listed prints as "NULL".
const wchar_t* KindWord(CMapValueKind kind) {
  switch (kind) {
    case CMapValueKind::DOUBLE:
      return L"DOUBLE";
    case CMapValueKind::STRING:
      return L"STRING";
    case CMapValueKind::ROSE_PTR:
      return L"ROSE_PTR";
    default:
      return L"NULL";
  }
}

// An argument that fails to evaluate is reported with its location but does not fail the call; the
// result is never written.
bool TracePrint(CMapExprFunc&, const Arguments& arguments, CMapValue&) {
  CvConsole::Printf("IFC Mapping Trace Print:\n ");
  for (const auto& argument : arguments) {
    CMapValue value;
    if (argument->Evaluate(value))
      CvConsole::WPrintf(L"%ls: %ls\n", KindWord(value.Kind()), value.ToString());
    else
      CvConsole::WPrintf(L"CAN'T EVALUATE!!%ls", static_cast<const wchar_t*>(argument->Location()));
  }
  CvConsole::Printf("FINISGED - IFC Mapping Trace Print\n ");
  return true;
}

// Map(selector, case, result, ..., [default]): the result of the first case
// equal to the selector; a case without a result is the default.
bool Map(CMapExprFunc& call, const Arguments& arguments, CMapValue& out) {
  // Example: Map($k, "A", 1, "B", 2, 0) with $k equal to "C". The cases "A" (i=1) and "B" (i=3)
  // differ from the selector. At i=5 the lone 0 has no result after it, so it is the default and
  // the call returns 0. Map($k, "A", 1) with no match falls through to message 237 and fails.
  CMapValue selector;
  if (!arguments[0]->Evaluate(selector)) return false;
  for (std::size_t i = 1; i < arguments.size(); i += 2) {
    if (!arguments[i]->Evaluate(out)) return false;
    // A case evaluated last with no result after it becomes the answer itself: the default.
    if (i + 1 == arguments.size()) return true;
    // Only the matching case's result is evaluated; later cases are never evaluated.
    if (!out.Differs(selector)) return arguments[i + 1]->Evaluate(out);
  }
  Run()->ShowMessage(kError, call.Location(), 237, selector.ToString());
  return false;
}

bool ToUpperCase(CMapExprFunc&, const Arguments& arguments, CMapValue& out) {
  if (!arguments[0]->Evaluate(out)) return false;
  std::wstring text = out.ToString();
  // Each character is mapped by towupper on its own, under the current C locale.
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  out = CMapValue(text.c_str());
  return true;
}

#ifndef VELMORA_SCRIPT_IFC2X3
// Example: "a" followed by an emoji gives 3 where wchar_t holds whole code points. Where wchar_t
// is 16-bit, the surrogate pair is already two units, and the loop never adds 2.
bool StrLen(CMapExprFunc&, const Arguments& arguments, CMapValue& out) {
  CMapValue value;
  if (!arguments[0]->Evaluate(value)) return false;
  // UTF-16 code units: a character beyond the basic plane counts twice.
  int length = 0;
  for (const wchar_t* c = value.ToString(); *c; ++c) length += static_cast<std::uint32_t>(*c) > 0xFFFF ? 2 : 1;
  out = CMapValue(length);
  return true;
}

// iswspace decides what counts as space. A text made only of spaces trims to the empty text,
// because begin reaches end.
bool Trim(CMapExprFunc&, const Arguments& arguments, CMapValue& out) {
  CMapValue value;
  if (!arguments[0]->Evaluate(value)) return false;
  std::wstring text = value.ToString();
  const auto space = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && space(text[begin])) ++begin;
  while (end > begin && space(text[end - 1])) --end;
  out = CMapValue(text.substr(begin, end - begin).c_str());
  return true;
}
#endif

// Converts the IFC global id to GUID text in a 40-character buffer. An empty id, or one the
// converter rejects, fails the call.
bool GuidDecode(CMapExprFunc&, const Arguments& arguments, CMapValue& out) {
  CMapValue value;
  if (!arguments[0]->Evaluate(value)) return false;
  const std::string globalId = pw::ToUtf8(value.ToString());
  char guid[40];
  if (globalId.empty() || !vnhelper_IFC2GUID(globalId.c_str(), guid)) return false;
  out = CMapValue(pw::FromUtf8(guid).c_str());
  return true;
}

}  // namespace

// FindBuiltin returns the first entry whose name matches without regard to case, so the order here
// is the matching order. For the range check, a and b bound the argument count, and -1 leaves that
// side open. A null check accepts any count. CheckArgumentStep with 2 and 3 accepts 5, 8, 11 and
// so on: for 7 arguments t is 7, and the expected count is 7 - 1 + 2 = 8, so the call is rejected.
const std::vector<CMapBuiltinFunc>& CMapExprFunc::BuiltinFunctions() {
  const auto range = CMapExprFunc::CheckArgumentRange;
  // Built once, on the first call, and shared by every caller afterwards.
  static const std::vector<CMapBuiltinFunc> functions = {
      {L"HasDG", HasDG, range, 1, 1},
#ifndef VELMORA_SCRIPT_IFC2X3
      // The data-group rows these test are no part of this engine.
      {L"HasDGcat", Fails, range, 1, 1},
      {L"HasDGitem", Fails, range, 1, 1},
      {L"HasDGgroup", Fails, range, 1, 1},
      {L"HasDGprop", Fails, range, 1, 1},
      {L"DG", DG, nullptr, 0, 0},
      {L"DGPositive", DGPositive, nullptr, 0, 0},
      {L"RemoveDataGroup", FailsUndefined, range, 0, 0},
#else
      // Catalog type, catalog item, property set and property of the rows.
      {L"HasDGcat", HasDGColumn<0>, range, 1, 1},
      {L"HasDGitem", HasDGColumn<1>, range, 1, 1},
      {L"HasDGgroup", HasDGColumn<5>, range, 1, 1},
      {L"HasDGprop", HasDGColumn<2>, range, 1, 1},
      {L"DG", DG, nullptr, 0, 0},
      {L"RemoveDataGroup", RemoveDataGroup, range, 0, 0},
#endif
      {L"FirstDefined", FirstDefined, nullptr, 0, 0},
      {L"GetEnv", GetEnv, range, 1, 1},
      {L"GetCfgVar", GetCfgVar, range, 1, 1},
      {L"FormType", FormType, range, 0, 0},
#ifndef VELMORA_SCRIPT_IFC2X3
      {L"DebugDGDump", Undefined, range, 0, 0},
#else
      {L"DebugDGDump", DebugDGDump, range, 0, 0},
#endif
      {L"GetMember", script::GetMember, range, 1, 4},
      {L"ExportDGItem", Succeeds, range, 2, 2},
      {L"TracePrint", TracePrint, range, 1, -1},
      {L"Map", Map, range, 1, -1},
      {L"ToUpperCase", ToUpperCase, range, 1, 1},
#ifndef VELMORA_SCRIPT_IFC2X3
      {L"StrLen", StrLen, range, 1, 1},
      {L"Trim", Trim, range, 1, 1},
#endif
      {L"IsKindOf", script::IsKindOf, range, 2, 2},
      {L"GuidDecode", GuidDecode, range, 1, 1},
      {L"GetRelatingEntity", script::GetRelatingEntity, range, 4, 4},
      {L"GetIfcClass", script::GetIfcClass, range, 1, 1},
      {L"IterateEntities", script::IterateEntities, range, 2, 2},
      {L"IterateRelatedEntities", script::IterateRelatedEntities, range, 5, 5},
      {L"SetObjectProperties", script::SetObjectProperties, CMapExprFunc::CheckArgumentStep, 2, 3},
  };
  return functions;
}
