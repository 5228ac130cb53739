// The model's one "Model" representation context and its sub-contexts per
// representation identifier, each made the first time a representation needs
// it. The instances are the design's; the map is this object's.
#pragma once

#include <functional>
#include <map>
#include <string>

class RoseDesign;
struct VNTarquenModel;
namespace ifc2x3 {
class IfcGeometricRepresentationContext;
class IfcGeometricRepresentationSubContext;
class IfcRepresentationContext;
}  // namespace ifc2x3

class RepresentationContexts {
 public:
  // The length precision of the model context, in the file's length unit.
  static constexpr double kPrecision = 1e-5;

  explicit RepresentationContexts(VNTarquenModel* model) : m_model(model) {}
  RepresentationContexts(const RepresentationContexts&) = delete;
  RepresentationContexts& operator=(const RepresentationContexts&) = delete;

  // The sub-context of that identifier (compared exactly), made on first use
  // after the model context; null outside an open design.
  ifc2x3::IfcRepresentationContext* GetSubContext(const char* identifier);
  void EnsureModelContext();
  // Forgets the contexts held (their design is closed or replaced).
  void Clear();
  // Takes the contexts found in the model's design (after it was replaced).
  void RebuildFromDesign();
  // The IfcGeometricProjectionEnum value of an identifier.
  static int TargetViewFor(const char* identifier);

  ifc2x3::IfcGeometricRepresentationContext* ModelContext() const { return m_modelContext; }

 private:
  VNTarquenModel* m_model;
  RoseDesign* m_design = nullptr;  // of the contexts held
  ifc2x3::IfcGeometricRepresentationContext* m_modelContext = nullptr;
  std::map<std::string, ifc2x3::IfcGeometricRepresentationSubContext*, std::less<>> m_subContexts;
};
