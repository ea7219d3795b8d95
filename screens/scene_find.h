#pragma once
// Finding the one component of a kind in the current scene ("found on first use").
#include "platform/engine.h"
#include "platform/object.h"

namespace slots {

// The first T in `scene`, inactive objects included, depth first from the roots. The apps and
// the drawing find the parts of a scene this way; the parts themselves are handed the
// references they need by the scene builders.
template <class T>
T* FindIn(const platform::Scene& scene) {
    for (auto& root : scene.roots())
        if (T* t = root->template GetComponentInChildren<T>(true)) return t;
    return nullptr;
}

// The first T in the current scene (nullptr without one).
template <class T>
T* FindInScene() {
    if (!platform::Engine::HasCurrent() || !platform::Engine::Current().scene()) return nullptr;
    return FindIn<T>(*platform::Engine::Current().scene());
}

// Keeps the T found on first use while it lives in the current scene; looks again otherwise.
template <class T>
T* FindOnce(platform::Ref<T>& cache) {
    T* t = cache.get();
    const bool here = t && platform::Engine::HasCurrent() && t->scene() == platform::Engine::Current().scene();
    if (!here) cache = FindInScene<T>();
    return cache.get();
}

}  // namespace slots
