#pragma once
// Preloads the pictures of resource folders when its scene loads, so that later loads by
// path find them in memory. It keeps none of them itself.
#include <string>
#include <vector>

#include "platform/object.h"

namespace slots {

class LoadResources : public platform::Behaviour<LoadResources> {
public:
    std::vector<std::string> resourcePath;  // folder paths, loaded in order

    void Awake() override;
    // Pictures found by the last load (for logs and tests).
    int loadedCount() const { return loaded_; }

private:
    int loaded_ = 0;
};

}  // namespace slots
