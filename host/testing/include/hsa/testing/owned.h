#pragma once
// A host handle owned by a test: freed when the scope ends, so that a failed assertion leaks
// nothing.
//   hsa::testing::Owned<hsaVNFormRecipeList_free> list;
//   ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(list.Out(), element), HSA_SUCCESS);
#include <hsa/core/owned.h>

namespace hsa::testing {

using hsa::Owned;

}  // namespace hsa::testing
