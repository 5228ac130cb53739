#pragma once
// Design text read in one pass straight into values: each element goes to the loader as soon as it
// is read, so that no tree of the whole file stands beside the element payloads.
#include <cstddef>
#include <string>

#include <hsa/core/internal/state.h>

namespace hsa::core {

// Receives models[k].elements[n] as each is read (the model keeps an empty "elements").
class ElementSink {
 public:
  virtual ~ElementSink() = default;
  virtual void TakeElement(size_t model, size_t index, ojson& element) = 0;
};

// Reads `text` as the library's strict parser does (past a UTF-8 byte order mark) into `doc`.
// Answers false at anything but valid JSON nested at most `maxDepth` deep with distinct keys in
// each object and no U+0000 in a text, and at a number it cannot read exactly as the library does:
// the caller then reads the text the library's way for the exact answer.
bool ReadDesignJson(const std::string& text, size_t maxDepth, ojson& doc, ElementSink& sink);

}  // namespace hsa::core
