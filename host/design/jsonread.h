#pragma once
// Design text read in one pass straight into values: each element goes to the loader as soon as it
// is read, so that no tree of the whole file stands beside the element payloads.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <hsa/core/internal/state.h>

namespace hsa::core {

// A member of an element as the reader holds it: its shared name and its value.
struct ElementMember {
  const std::string* name = nullptr;
  ojson value;
};

// Receives models[k].elements[n] as each is read (the model keeps an empty "elements"): an object's
// members in file order, which the receiver may move values out of. No object of the element is
// made, only to be taken apart again.
class ElementSink {
 public:
  virtual ~ElementSink() = default;
  virtual void TakeElement(size_t model, size_t index, std::span<ElementMember> members) = 0;
};

// Reads `text`, which a NUL follows (text.data()[text.size()]), as the library's strict parser does
// (past a UTF-8 byte order mark) into `doc`.
// Answers false at an element that is not an object, and at anything but valid JSON nested at most `maxDepth` deep with distinct keys in
// each object and no U+0000 in a text, and at a number it cannot read exactly as the library does:
// the caller then reads the text the library's way for the exact answer.
bool ReadDesignJson(std::string_view text, size_t maxDepth, ojson& doc, ElementSink& sink);

// Any JSON text, which a NUL follows, into `doc` as above; false also where it holds
// models[k].elements[n] (which would go to a loader): the caller then reads it the library's way.
bool ReadJsonText(std::string_view text, ojson& doc);

}  // namespace hsa::core
