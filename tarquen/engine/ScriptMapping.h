// The mapping script and mapped property sets of one model: the class of a
// host element, the mapped values of an entity and the closing procedure.
#pragma once

#include <memory>

struct KCElementDescr;
struct ListModel;
struct VNTarquenModel;
class CMapScript;
class RoseObject;
namespace ifc2x3 {
class IfcTypeObject;
}

class ScriptMapping {
 public:
  // Every new model reads the mapping tables afresh.
  explicit ScriptMapping(VNTarquenModel* model);
  ~ScriptMapping();
  ScriptMapping(const ScriptMapping&) = delete;
  ScriptMapping& operator=(const ScriptMapping&) = delete;

  // The IFC class text of a host element (at most 254 characters): the
  // data-group override, the script's DefineIfcClass, the mapping table;
  // false (out untouched) when none gives one.
  bool GetIfcClass(ListModel* rows, KCElementDescr* element, wchar_t out[255]);
  // The mapped property sets of the rows' catalog type and item, then the
  // script's ExportEntity, with the entity as the script's "this".
  void ExportEntity(RoseObject* entity, ifc2x3::IfcTypeObject* type, ListModel* rows, KCElementDescr* element);
  // The script's FinishExportFile, once before the file is written.
  void FinishExportFile();

  // The model's script; it loads itself on its first procedure query.
  CMapScript& Program();

  // The script and the compiled conditions (by text) and value expressions
  // (by mapping source), kept for the model's life.
  class State;

 private:
  std::unique_ptr<State> m_state;
};
