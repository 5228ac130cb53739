// Site, building and storey outlines and quantities recorded during an export.
#pragma once

struct VNTarquenModel;

class SiteStoreyQuantities {
 public:
  explicit SiteStoreyQuantities(VNTarquenModel* model) : m_model(model) {}

 private:
  VNTarquenModel* m_model;
};
