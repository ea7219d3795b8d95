/*
 * Turns button messages into scene changes. Each OnMessage matches the message name to a method,
 * and those methods all end in LoadSceneByName, which hands the scene name to the engine.
 */
#include "screens/lobby.h"

#include "platform/engine.h"

namespace slots {

void LoadSceneByName(const std::string& name) { platform::Engine::Current().LoadScene(name); }

void LobbyManager::LoadGame1() { LoadSceneByName("Game2"); }
void LobbyManager::LoadGame2() { LoadSceneByName("Game3"); }
void LobbyManager::LoadGame3() { LoadSceneByName("Game"); }

// Returning false tells the caller that the name isn't one handled here; the argument is ignored.
bool LobbyManager::OnMessage(std::string_view name, const platform::MessageArg&) {
    if (name == "LoadGame1") LoadGame1();
    else if (name == "LoadGame2") LoadGame2();
    else if (name == "LoadGame3") LoadGame3();
    else return false;
    return true;
}

void LoadButton::Sceneload() { LoadSceneByName("Game"); }

bool LoadButton::OnMessage(std::string_view name, const platform::MessageArg&) {
    if (name != "Sceneload") return false;
    Sceneload();
    return true;
}

void QuickPlayButton::IveBeenClicked() { LoadSceneByName("Game"); }

bool QuickPlayButton::OnMessage(std::string_view name, const platform::MessageArg&) {
    if (name != "IveBeenClicked") return false;
    IveBeenClicked();
    return true;
}

}  // namespace slots
