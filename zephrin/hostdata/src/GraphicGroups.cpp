#include <hostdata/GraphicGroups.h>

#include <hsa/framework/labels.h>
#include <hsa/port/textutil.h>
#include <zephrin/VnHelper.h>

namespace hostdata {

namespace {

// The import labels what it makes with the family "IFC" and the product's class.
bool LabelledWithClass(const vnlabel* label) { return pw::EqualNoCase(vnhelper_LabelPartName(label, true), L"IFC"); }

}  // namespace

uint32_t ProductGraphicGroup(const KCElementDescr& form, const vnlabel* label) {
  if (form.el.graphicGroup == 0 || !label || !hsaVNLabel_isFormType(label) || !LabelledWithClass(label)) return 0;
  return form.el.graphicGroup;
}

}  // namespace hostdata
