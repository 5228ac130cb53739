// Classification items of catalog types, kept for the model.
#pragma once

class ClassificationCache {
 public:
  ClassificationCache() = default;
};
