// The model's representation context and its sub-contexts per identifier.
#pragma once

struct VNTarquenModel;

class RepresentationContexts {
 public:
  explicit RepresentationContexts(VNTarquenModel* model) : m_model(model) {}

 private:
  VNTarquenModel* m_model;
};
