// What a reader found in the current product of an import that the product cannot be made with (a
// reference cycle, a length that is no finite positive length, ...): the reader notes it with the
// instance at fault and fails, and the plug-in's dispatch makes nothing of the product, whatever
// another getter could still make of it, and names the product with these reasons. A reader that
// only cannot take its own road (another getter may) notes nothing.
#pragma once

#include <string>
#include <vector>

class RoseObject;

// Notes "#<entity number> <class>: <why>" (the first of a product's notes of the same text only).
void ImportRefusal_note(const RoseObject* item, const std::wstring& why);
// The notes since the last take, in the order noted; none left afterwards.
std::vector<std::wstring> ImportRefusal_take();
