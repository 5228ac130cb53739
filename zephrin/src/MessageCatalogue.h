#pragma once

namespace Corvane::IFC {

// The catalogue text of an id, null when there is none.
const wchar_t* MessageCatalogue_Find(int id);

}  // namespace Corvane::IFC
