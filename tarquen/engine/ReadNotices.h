// Notices of items of the file being read that the import leaves out: a construct many products
// share is named once per file, and a file read again is named again.
#pragma once

class RoseObject;

// Shows `message`, a warning naming the item ("#<entity number> <class>", and " of " the part of it
// that cannot be read where that is another), once per item of the file being read.
void ItemLeftOut_show(RoseObject* item, int message, RoseObject* part = nullptr);
// The same as an error: what the import makes of the item's product lacks what the file gives it
// (a hole left uncut), not only a part the file gives it that no reader takes.
void ItemFailed_show(RoseObject* item, int message, RoseObject* part = nullptr);
// A product of the file being read whose GlobalId (`given`, empty for none) is no GUID's text is
// named with the one it comes in with; any other instance is not.
void GlobalIdReplaced_show(RoseObject* entity, const char* given, const char* fresh);
// A file is opened for reading: nothing of it was shown yet.
void ReadNotices_forget();

// The product whose shape readers read on this thread while it lives (the innermost such reading
// counts), so that a reader deep in the shape names what it leaves out "of" that product: a product,
// or the product shape that gives it (its product looked up only when a notice names it).
class ProductReading {
 public:
  explicit ProductReading(RoseObject* productOrShape);
  ~ProductReading();
  ProductReading(const ProductReading&) = delete;
  ProductReading& operator=(const ProductReading&) = delete;

 private:
  RoseObject* m_previous;
};
// The product being read; null outside any reading.
RoseObject* ProductReading_current();
