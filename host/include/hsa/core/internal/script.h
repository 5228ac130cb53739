#pragma once
// Scripts: key-ins and @-directives, one a line.
#include <string>

namespace hsa::core {
// False with "line N: reason" on a malformed directive or a failed key-in.
bool RunScriptText(const std::string& text, std::string& error);
}
