#pragma once
// Finding the one component of a kind in the current scene ("found on first use").
#include "platform/engine.h"
#include "platform/object.h"

namespace slots {

// The first T in the current scene, inactive objects included, depth first from the roots.
template <class T>
T* FindInScene() {
    if (!platform::Engine::HasCurrent() || !platform::Engine::Current().scene()) return nullptr;
    for (auto& root : platform::Engine::Current().scene()->roots())
        if (T* t = root->template GetComponentInChildren<T>(true)) return t;
    return nullptr;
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
