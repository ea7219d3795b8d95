#pragma once
// The lobby: the scene the game starts in. Its three machine controls (objects LoadGame1,
// LoadGame2, LoadGame3) open "Game2", "Game3" and "Game"; the back key quits. It also holds the
// coin fortune wheel and the day reward screen.
#include "content/scene_kit.h"
#include "platform/scene.h"

namespace slots::content {

inline constexpr const char* kLobbyScene = "Lobby";

void BuildLobbyScene(platform::Scene& scene);
// Registers "Lobby" with the engine.
void RegisterLobbyScene();

// The lobby's screens, each hidden until its control (butFortuneWheel, butDayReward) opens it.
platform::GameObject* BuildFortuneWheelScreen(Kit& kit, platform::Transform* canvas);
platform::GameObject* BuildDayRewardScreen(Kit& kit, platform::Transform* canvas);

}  // namespace slots::content
