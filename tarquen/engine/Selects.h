// Select values set by their member's type.
#pragma once

#include <stepkit/rose.h>
#include <stepkit/typed.h>

// The select's member chosen by its type and given the instance, as the typed setter
// `select._Member(value)` does by the member's name (a look-up per call). The type must be a
// member of the select itself, not of a select inside it.
inline int Select_setEntity(const stepkit::typed::SelectView& select, RoseDomain* member, RoseObject* value) {
  RoseSelect* raw = select.get();
  return raw && raw->SetMember(member) == 1 ? raw->PutObject(value) : 0;
}
