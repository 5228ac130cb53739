#include "engine/ScriptMapping.h"

#include <zephrin/Mapping.h>

ScriptMapping::ScriptMapping(VNTarquenModel* model) : m_model(model) { Corvane::IFC::CMapping::Refresh(); }

ScriptMapping::~ScriptMapping() = default;
