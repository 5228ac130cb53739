/*
 * Leaves out text types that are products holding no members, and warns with the count of texts
 * left out only when that count is positive.
 */
#include <hostdata/Texts.h>

#include <hostdata/ElementTypes.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

namespace hostdata {

bool IsTextLeftOut(int type, bool product, bool holdsMembers) { return IsTextType(type) && product && !holdsMembers; }

void ShowTextsLeftOut(int count) {
  if (count > 0)
    Corvane::IFC::CMessageOut::Show(Corvane::IFC::OutputMessagePriority::Warning, MSG_TEXTS_LEFT_OUT, count);
}

}  // namespace hostdata
