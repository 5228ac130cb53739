// The texts of a design (IsTextType) and the IFC files: one rule for the import and both exports.
//
// The import reads both kinds of IFC2x3 literal (IfcTextLiteral, and IfcTextLiteralWithExtent, whose
// box the host's text cannot keep) into host texts. Neither export writes a literal: the IFC2x3
// engine makes no body of a text (message 25), and the IFC4 export would write its product with
// nothing in it (message 253). So both leave out a text that would be written as a product alone,
// count it, and say so once with the count, as a warning: the file lacks the texts and holds
// nothing bent. A text written as no product (a group, a zone, a system) needs no body and goes on,
// and so does, in the IFC4 views, a text that a named group folds its members into: its members
// are written as its parts.
#pragma once

namespace hostdata {

// Whether an export leaves out an element of host type `type` that it would write as a product
// (`product`) holding members of its own (`holdsMembers`).
bool IsTextLeftOut(int type, bool product, bool holdsMembers);

// Message 294 with the count of texts one export left out, as a warning; nothing for none.
void ShowTextsLeftOut(int count);

}  // namespace hostdata
