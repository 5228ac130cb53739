// The model and host element of the interface call in progress: entity
// behaviours and passes reach the model through it, never by argument.
#pragma once

class RoseDesign;
struct KCElementDescr;
struct VNTarquenModel;

struct CurrentModelContext {
  VNTarquenModel* model = nullptr;
  KCElementDescr* element = nullptr;
};

CurrentModelContext* CurrentModelContext_get();
// The UOR scale of the context's model; 1.0 without a model.
double CurrentModelContext_getScaleUORsToMeters(const CurrentModelContext* context);
// The design new instances go to: the current model's, else the toolkit's current design.
RoseDesign* CurrentModelContext_getDesign();

// Sets the context for one call and restores the previous one at exit;
// messages shown meanwhile are tagged with the element. Scopes nest.
class CurrentModelScope {
 public:
  CurrentModelScope(VNTarquenModel* model, KCElementDescr* element);
  ~CurrentModelScope();
  CurrentModelScope(const CurrentModelScope&) = delete;
  CurrentModelScope& operator=(const CurrentModelScope&) = delete;

 private:
  CurrentModelContext m_saved;
};
