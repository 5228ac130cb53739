// Attribute overrides of the export overrides file, read when the model is made.
#pragma once

struct VNTarquenModel;

class EntityAttributeOverrides {
 public:
  explicit EntityAttributeOverrides(VNTarquenModel* model) : m_model(model) {}

 private:
  VNTarquenModel* m_model;
};
