#pragma once
// Every scene of the game, registered by name with the engine.
namespace slots::content {

// Registers the machine scenes (and every other scene); safe to call more than once.
void RegisterScenes();

}  // namespace slots::content
