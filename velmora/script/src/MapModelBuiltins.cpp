// The built-in functions of the script that work on the IFC model being
// written: members read or made, relating and related instances, iteration
// over a class, properties added to a set, class tests and names.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <hsa/port/crt.h>
#include <hsa/port/ctype.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <velmora/step/StepCodec.h>
#include <velmora/script/EntityAttrAccess.h>
#include <velmora/script/MapExpression.h>
#include <velmora/script/MapScript.h>
#include <velmora/script/MapStatement.h>
#include <velmora/script/RecentByName.h>
#include <velmora/script/ScriptEngine.h>
#include <zephrin/MessageOut.h>

#include "ScriptBuiltins.h"

using Corvane::IFC::CMessageOut;
using Corvane::PlxPlatform::OutputMessagePriority;

namespace {

using Arguments = CMapExprList;
constexpr OutputMessagePriority kError = OutputMessagePriority::Error;

// A message with the call's location, through the run context when there is one.
template <class... A>
void Report(CMapExprFunc& call, int id, const A&... args) {
  if (CMapRunContext* run = MapRunContext_Current())
    run->ShowMessage(kError, call.Location(), id, args...);
  else
    CMessageOut::Show(kError, static_cast<const wchar_t*>(call.Location()), id, args...);
}

// The entity class of that name in the current design's schema; null when none.
// Kept per schema and text: every element's procedure asks for the same few classes.
RoseDomain* FindClass(const CMapValue& name) {
  const RoseDesign* design = RoseDesign::Current();
  const RoseSchema* schema = design ? design->Schema() : nullptr;
  // The names asked last, known by their shared text block (kept alive here): a literal's or the
  // class name's text is the same block from element to element.
  struct KeptName {
    const RoseSchema* schema = nullptr;
    CMapValue name;
    RoseDomain* cls = nullptr;
  };
  static std::array<KeptName, 4> keptNames;
  static std::size_t nextKept = 0;
  for (const KeptName& kept : keptNames)
    if (kept.schema == schema && name.SharesTextWith(kept.name)) return kept.cls;
  const auto keep = [&name, schema](RoseDomain* cls) {
    if (name.Kind() == CMapValueKind::STRING) {
      keptNames[nextKept] = {schema, name, cls};
      nextKept = (nextKept + 1) % keptNames.size();
    }
    return cls;
  };
  const std::wstring_view text = name.ToString();
  static script::RecentByName<RoseSchema, RoseDomain*> recent;
  if (RoseDomain* const* kept = recent.Find(schema, text)) return keep(*kept);
  static std::map<const RoseSchema*, std::map<std::wstring, RoseDomain*, std::less<>>> classes;
  std::map<std::wstring, RoseDomain*, std::less<>>& ofSchema = classes[schema];
  auto found = ofSchema.find(text);
  if (found == ofSchema.end()) {
    RoseDomain* cls = RoseDomain::Find(wcs2ifc_Encode(name.ToString(), CP_UTF8));
    if (cls && !cls->IsEntity()) cls = nullptr;
    found = ofSchema.emplace(text, cls).first;
  }
  recent.Keep(schema, text, found->second);
  return keep(found->second);
}

// A class of the current design's schema that the built-ins name themselves,
// found once per schema: they ask for it at every call.
class SchemaClass {
 public:
  explicit SchemaClass(const char* name) : m_name(name) {}
  RoseDomain* Get() {
    const RoseDesign* design = RoseDesign::Current();
    RoseSchema* schema = design ? design->Schema() : nullptr;
    if (schema != m_schema) {
      m_schema = schema;
      m_class = RoseDomain::Find(schema, m_name);
    }
    return m_class;
  }

 private:
  const char* m_name;
  RoseSchema* m_schema = nullptr;
  RoseDomain* m_class = nullptr;
};

SchemaClass objectClass("IfcObject");
SchemaClass definitionsClass("IfcRelDefinesByProperties");
SchemaClass propertySetClass("IfcPropertySet");

// The class of the text, else message 262 and null.
RoseDomain* FindClassOrReport(CMapExprFunc& call, const CMapValue& name) {
  RoseDomain* cls = FindClass(name);
  if (!cls) Report(call, 262, name.ToString());
  return cls;
}

bool NonEmpty(const CMapValue& value) { return value.ToString()[0] != L'\0'; }

// Calls fn with each value of the attribute (index 0, 1, ... until a read
// fails or gives nothing); fn returns false to stop.
template <class Fn>
void ForEachValue(RoseObject* instance, const wchar_t* attribute, Fn fn) {
  CEntityAttrAccess access(instance);
  for (int index = 0;; ++index) {
    CMapValue value;
    if (!access.GetValue(attribute, index, value) || value.IsUndefined()) return;
    if (!fn(value)) return;
  }
}

// True when one of the attribute's values is the instance.
bool Holds(RoseObject* relationship, const wchar_t* attribute, RoseObject* instance) {
  bool found = false;
  ForEachValue(relationship, attribute, [&](const CMapValue& value) {
    found = value.GetEntity() == instance;
    return !found;
  });
  return found;
}

// The arguments evaluated in order into values; false at the first failure.
bool EvaluateAll(const Arguments& arguments, std::size_t count, CMapValue* values) {
  for (std::size_t i = 0; i < count; ++i)
    if (!arguments[i]->Evaluate(values[i])) return false;
  return true;
}

// The procedure of the name, else message 184 (shown directly) and null.
CStmtProc* FindProcedureOrReport(CMapExprFunc& call, const CMapValue& name) {
  CMapScript* script = ScriptEngine_CurrentScript();
  CStmtProc* procedure = script ? script->FindProcedure(name.ToString()) : nullptr;
  if (!procedure) CMessageOut::Show(kError, static_cast<const wchar_t*>(call.Location()), 184, name.ToString());
  return procedure;
}

// A variable the iterating built-ins set, with its slot among the variables.
struct IterationVariable {
  const wchar_t* name;
  CMapVarSlot slot;
};
IterationVariable iteratedEntity{L"iteratedEntity", {}};
IterationVariable relatedEntity{L"relatedEntity", {}};

// Runs the procedure with the variable set to the value; the procedure's
// result and failure are not the caller's.
void RunWith(CStmtProc& procedure, IterationVariable& variable, const CMapValue& value) {
  CMapRunContext* run = MapRunContext_Current();
  if (!run) return;
  run->GetVariables().Set(variable.name, variable.slot, value);
  procedure.Execute();
}

void ClearVariable(IterationVariable& variable) {
  if (CMapRunContext* run = MapRunContext_Current()) run->GetVariables().Set(variable.name, variable.slot, CMapValue());
}

// The object's Name is the text, ASCII case ignored. A text wholly of ASCII is
// its own UTF-8 and is compared as it stands.
bool SameNameNoCase(const RoseObject* object, const wchar_t* name) {
  if (!object) return false;
  // The attribute kept for the last two classes: sets and their properties are asked in turn.
  static const RoseDomain* classes[2] = {};
  static const RoseAttribute* attributes[2] = {};
  const RoseDomain* domain = object->Domain();
  const int kept = classes[0] == domain ? 0 : classes[1] == domain ? 1 : -1;
  const RoseAttribute* attribute = kept >= 0 ? attributes[kept] : object->FindAttribute("Name");
  if (kept != 0) {
    classes[1] = std::exchange(classes[0], domain);
    attributes[1] = std::exchange(attributes[0], attribute);
  }
  const char* own = object->GetString(attribute);
  if (!own) return false;
  const wchar_t* c = name;
  while (*c && static_cast<std::make_unsigned_t<wchar_t>>(*c) < 0x80) ++c;
  if (*c) return _stricmp(own, wcs2ifc_Encode(name, CP_UTF8).c_str()) == 0;
  for (;; ++own, ++name) {
    const auto a = static_cast<unsigned char>(*own);
    if (pw::ToLower(static_cast<wchar_t>(a)) != pw::ToLower(*name)) return false;
    if (!a) return true;
  }
}

// The definition a relationship gives: its entity, or the entity member of
// its select (a set of sets is no set).
RoseObject* RelatingDefinition(RoseObject* relationship) {
  // Kept for the last class: the relationships of one object are mostly of one.
  static const RoseDomain* lastClass = nullptr;
  static const RoseAttribute* lastAttribute = nullptr;
  if (relationship->Domain() != lastClass) {
    lastClass = relationship->Domain();
    lastAttribute = relationship->FindAttribute("RelatingPropertyDefinition");
  }
  const RoseAttribute* attribute = lastAttribute;
  if (!attribute) return nullptr;
  if (attribute->TypeCode() != ROSE_SELECT) return relationship->GetObject(attribute);
  const RoseSelect* select = relationship->GetSelect(attribute);
  return select && select->Member() && select->Member()->IsEntity() ? select->GetObject() : nullptr;
}

// The first IfcPropertySet of that name (ASCII case ignored) that a
// definition relationship gives the object, in the toolkit's order.
RoseObject* FindPropertySet(RoseObject* object, const wchar_t* name) {
  RoseDomain* relationships = definitionsClass.Get();
  RoseDomain* sets = propertySetClass.Get();
  if (!relationships || !sets) return nullptr;
  for (RoseObject* relationship : object->UsedIn(relationships, "RelatedObjects")) {
    RoseObject* set = RelatingDefinition(relationship);
    if (rose_isa(set, sets) && SameNameNoCase(set, name)) return set;
  }
  return nullptr;
}

bool HoldsProperty(RoseObject* set, const wchar_t* name) {
  bool found = false;
  ForEachValue(set, L"HasProperties", [&](const CMapValue& value) {
    found = SameNameNoCase(value.GetEntity(), name);
    return !found;
  });
  return found;
}

}  // namespace

namespace script {

bool GetMember(CMapExprFunc& call, const Arguments& arguments, CMapValue& out) {
  CMapValueList values;
  if (!CMapExpression::EvaluateList(arguments, values)) return false;
  const std::size_t n = values.size();
  RoseObject* instance = nullptr;
  if (n >= 3) {
    instance = values[0].GetEntity();
  } else if (CMapRunContext* run = MapRunContext_Current()) {
    instance = run->GetThisEntity();
  }
  if (!instance) {
    Report(call, 202, L"arg1");
    return false;
  }
  const std::size_t attributeAt = n >= 3 ? 1 : 0;
  const wchar_t* attribute = values[attributeAt].ToString();
  int index = 0;
  if (n == 4) {
    const wchar_t* text = values[2].ToString();
    index = text[0] == L'*' ? -1 : static_cast<int>(wcstol(text, nullptr, 10));
  }
  RoseDomain* cls = nullptr;
  if (n >= 2) cls = FindClassOrReport(call, values[n - 1]);

  CEntityAttrAccess access(instance);
  out.SetUndefined();
  if (index != -1) {
    if (!access.GetValue(attribute, index, out)) return false;
  } else if (!cls) {
    Report(call, 165, L"IFC Domain");
    return false;
  }
  if (out.IsUndefined() && cls) {
    out = CMapValue(ScriptEngine_NewMember(cls, instance));
    access.SetValues(attribute, index, CMapValueList{out});
  }
  return true;
}

bool GetRelatingEntity(CMapExprFunc& call, const Arguments& arguments, CMapValue& out) {
  CMapValue v[4];
  if (!EvaluateAll(arguments, 4, v)) return false;
  RoseObject* instance = v[0].GetEntity();
  if (!instance || !NonEmpty(v[1]) || !NonEmpty(v[2]) || !NonEmpty(v[3])) return false;
  RoseDomain* cls = FindClassOrReport(call, v[1]);
  if (!cls) return false;
  RoseCursor cursor(RoseDesign::Current(), cls);
  while (RoseObject* relationship = cursor.Next())
    if (Holds(relationship, v[2].ToString(), instance))
      return CEntityAttrAccess(relationship).GetValue(v[3].ToString(), 0, out);
  out.SetUndefined();
  return true;
}

bool IsKindOf(CMapExprFunc& call, const Arguments& arguments, CMapValue& out) {
  RoseDomain* classes[2] = {};
  for (int i = 0; i < 2; ++i) {
    // A name kept by a literal or variable is read there.
    const CMapValue* name = arguments[i]->Held();
    CMapValue evaluated;
    if (!name) {
      if (!arguments[i]->Evaluate(evaluated)) return false;
      name = &evaluated;
    }
    classes[i] = FindClass(*name);
    if (!classes[i]) {
      CMessageOut::Show(kError, static_cast<const wchar_t*>(call.Location()), 262, name->ToString());
      return false;
    }
  }
  out = CMapValue(classes[0]->IsSubtypeOf(classes[1]) ? 1 : 0);
  return true;
}

// The cursor works on the instances that exist when it starts, so that a
// procedure making instances of the class cannot make the loop run on.
bool IterateEntities(CMapExprFunc& call, const Arguments& arguments, CMapValue& out) {
  CMapValue className, procedureName;
  if (!arguments[0]->Evaluate(className) || !NonEmpty(className)) return false;
  RoseDomain* cls = FindClassOrReport(call, className);
  if (!cls) return false;
  if (!arguments[1]->Evaluate(procedureName) || !NonEmpty(procedureName)) return false;
  CStmtProc* procedure = FindProcedureOrReport(call, procedureName);
  if (!procedure) return false;
  RoseCursor cursor(RoseDesign::Current(), cls);
  while (RoseObject* instance = cursor.Next()) RunWith(*procedure, iteratedEntity, CMapValue(instance));
  ClearVariable(iteratedEntity);
  out.SetUndefined();
  return true;
}

bool IterateRelatedEntities(CMapExprFunc& call, const Arguments& arguments, CMapValue& out) {
  CMapValue v[5];
  if (!EvaluateAll(arguments, 5, v)) return false;
  RoseObject* instance = v[0].GetEntity();
  if (!instance || !NonEmpty(v[1]) || !NonEmpty(v[2]) || !NonEmpty(v[3]) || !NonEmpty(v[4])) return false;
  RoseDomain* cls = FindClassOrReport(call, v[1]);
  if (!cls) return false;
  CStmtProc* procedure = FindProcedureOrReport(call, v[4]);
  if (!procedure) return false;
  RoseCursor cursor(RoseDesign::Current(), cls);
  while (RoseObject* relationship = cursor.Next()) {
    if (!Holds(relationship, v[2].ToString(), instance)) continue;
    ForEachValue(relationship, v[3].ToString(), [&](const CMapValue& related) {
      RunWith(*procedure, relatedEntity, related);
      return true;
    });
  }
  ClearVariable(relatedEntity);
  out.SetUndefined();
  return true;
}

// Properties made before a failing triple stay in the set.
bool SetObjectProperties(CMapExprFunc& call, const Arguments& arguments, CMapValue& out) {
  CMapValue objectValue, setName;
  if (!arguments[0]->Evaluate(objectValue)) return false;
  RoseObject* object = objectValue.GetEntity();
  if (!object) return false;
  if (!rose_isa(object, objectClass.Get())) {
    Report(call, 148, pw::FromUtf8(object->Domain()->Name()).c_str(), L"IfcObject");
    return false;
  }
  if (!arguments[1]->Evaluate(setName) || !NonEmpty(setName)) return false;
  RoseObject* set = FindPropertySet(object, setName.ToString());
  if (!set) {
    Report(call, 206, setName.ToString());
    return false;
  }
  for (std::size_t at = 2; at < arguments.size(); at += 3) {
    CMapValue name, valueType, value;
    if (!arguments[at]->Evaluate(name) || !NonEmpty(name)) return false;
    if (at + 2 >= arguments.size() || !arguments[at + 1]->Evaluate(valueType) || !arguments[at + 2]->Evaluate(value))
      return false;
    if (HoldsProperty(set, name.ToString()))
      CMessageOut::Show(kError, static_cast<const wchar_t*>(call.Location()), 274, setName.ToString(), name.ToString());
    if (RoseObject* property =
            ScriptEngine_NewProperty(setName.ToString(), name.ToString(), valueType.ToString(), value))
      CEntityAttrAccess(set).SetValues(L"HasProperties", -1, CMapValueList{CMapValue(property)});
  }
  out.SetUndefined();
  return true;
}

bool GetIfcClass(CMapExprFunc&, const Arguments& arguments, CMapValue& out) {
  CMapValue value;
  if (!arguments[0]->Evaluate(value)) return false;
  RoseObject* instance = value.GetEntity();
  if (!instance) return false;
  const RoseDomain* cls = instance->Domain();
  out = cls ? CMapValue(pw::FromUtf8(cls->Name()).c_str()) : CMapValue();
  return true;
}

}  // namespace script
