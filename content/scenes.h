#pragma once
// Every scene of the game, registered by name with the engine.
namespace slots::content {

// The scene the application starts in.
inline constexpr const char* kStartScene = "Lobby";

// Registers the machine scenes (and every other scene); safe to call more than once.
void RegisterScenes();

}  // namespace slots::content
