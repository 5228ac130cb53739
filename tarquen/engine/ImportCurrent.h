// The current object of an import iteration as the getters read it.
#pragma once

#include <cstddef>
#include <string>

#include <hsa/framework/types.h>
#include <tarquen/TarquenApi.h>

class RoseObject;
namespace ifc2x3 {
class IfcProduct;
class IfcRoot;
}  // namespace ifc2x3

// The current object; null for a null model or iterator and at the end.
ifc2x3::IfcRoot* ImportCurrent(VNTarquenModel* model, void** iterator);
// The current object when it is a product.
ifc2x3::IfcProduct* ImportCurrentProduct(VNTarquenModel* model, void** iterator);
// A new list holding the object's Name as host text; null when it has none.
vnwstringlist* ImportNameList(ifc2x3::IfcRoot* object);
// "%lf" of a file's real, with a blank after it when asked; a text longer
// than maxChars is given in its shortest form instead.
std::wstring ImportRealText(double value, bool trailingBlank, size_t maxChars);
// Appends a row (attribute, class defining it, value text) per attribute of
// the object's classes; an unset attribute has an empty value.
void ImportAttributeRows(RoseObject* object, ListModel* rows);
// Replaces the value cell (3) of every row that names an attribute of the
// object ("Class.Attribute", any case) by the attribute's value.
void ImportAttributeReferences(RoseObject* object, ListModel* rows);
