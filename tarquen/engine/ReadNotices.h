// Notices of items of the file being read that the import leaves out: a construct many products
// share is named once per file, and a file read again is named again.
#pragma once

class RoseObject;

// Shows `message`, a warning naming the item ("#<entity number> <class>", and " of " the part of it
// that cannot be read where that is another), once per item of the file being read.
void ItemLeftOut_show(RoseObject* item, int message, RoseObject* part = nullptr);
// A file is opened for reading: nothing of it was shown yet.
void ReadNotices_forget();
