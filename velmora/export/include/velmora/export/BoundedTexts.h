#pragma once
// Texts of a type whose width the schema bounds (IfcLabel and IfcIdentifier hold at most 255
// characters in IFC4) are cut to that width before the file is written.

class RoseDesign;

// Cuts every text of the design longer than the width of its type (an attribute, a select's
// member, an aggregate's element) where a character ends, each cut reported as a warning naming the
// attribute and the class ("Name of IfcWall cut to 255 characters"). Fixed widths are left alone.
void BoundedTexts_Cut(RoseDesign* design);
