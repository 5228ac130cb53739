// The view-definition (exchange filter) options of a model; the options made
// last are the current ones until they are freed.
#pragma once

class RoseDomain;
class RoseObject;
struct VNTarquenModel;

class ViewDefinitionOptions {
 public:
  explicit ViewDefinitionOptions(VNTarquenModel* model);
  ~ViewDefinitionOptions();
  ViewDefinitionOptions(const ViewDefinitionOptions&) = delete;
  ViewDefinitionOptions& operator=(const ViewDefinitionOptions&) = delete;

  static ViewDefinitionOptions* GetCurrent();
  bool IsEntityTypeAllowed(const RoseDomain* type);
  // Appends the view definition's description to the header's file_description.
  void AddHeaderDescription(RoseObject* fileDescription);

 private:
  VNTarquenModel* m_model;
};
