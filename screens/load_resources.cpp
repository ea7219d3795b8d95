/*
 * Loads each listed folder in turn and totals the pictures found.
 */
#include "screens/load_resources.h"

#include "platform/sprite.h"

namespace slots {

void LoadResources::Awake() {
    loaded_ = 0;
    for (const auto& path : resourcePath) loaded_ += static_cast<int>(platform::LoadAll(path).size());
}

}  // namespace slots
