// The mapping script and mapped property sets of one model.
#pragma once

struct KCElementDescr;
struct ListModel;
struct VNTarquenModel;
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

  // The IFC class text of a host element; false (out untouched) when no source gives one.
  bool GetIfcClass(ListModel* rows, KCElementDescr* element, wchar_t out[255]);
  void ExportEntity(RoseObject* entity, ifc2x3::IfcTypeObject* type, ListModel* rows, KCElementDescr* element);
  void FinishExportFile();

 private:
  VNTarquenModel* m_model;
};
