#pragma once
// Scene navigation: the lobby's machine controls and the two one-purpose buttons that open the
// first machine. A change loads the named scene in place of the current one at the end of the
// frame; the back key (screens/back_key.h) leads back.
#include <string>
#include <string_view>

#include "platform/object.h"

namespace slots {

class LobbyManager : public platform::Behaviour<LobbyManager> {
public:
    void LoadGame1();  // opens "Game2"
    void LoadGame2();  // opens "Game3"
    void LoadGame3();  // opens "Game"
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
};

class LoadButton : public platform::Behaviour<LoadButton> {
public:
    void Sceneload();  // opens "Game"
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
};

class QuickPlayButton : public platform::Behaviour<QuickPlayButton> {
public:
    void IveBeenClicked();  // opens "Game"
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
};

// Loads `name` in place of the current scene (at the end of this frame).
void LoadSceneByName(const std::string& name);

}  // namespace slots
