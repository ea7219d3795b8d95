#include "features/fairy_controller.h"

#include "platform/engine.h"
#include "platform/scene.h"

namespace slots {

thread_local FairyController* FairyController::Instance = nullptr;

void FairyController::WildShow(int indexWild) {
    wildCount += 1;
    if (wildCount >= 5) wildCount = 0;
    else if (wildCount != 0) return;
    if (indexWild < 0 || indexWild >= static_cast<int>(animator.size()) || indexWild >= static_cast<int>(pointObj.size()))
        return;
    bool& ready = indexWild == 0 ? wild1Ready : wild2Ready;
    if (indexWild > 1 || !ready) return;
    platform::Animator* character = animator[static_cast<std::size_t>(indexWild)];
    platform::GameObject* path = pointObj[static_cast<std::size_t>(indexWild)];
    if (!character || !path || path->transform.childCount() == 0) return;
    ready = false;
    platform::Transform* t = character->transform();
    auto& tweens = scene()->tweens();
    tweens.Kill(t->gameObject);
    const platform::Vec3 rest = path->transform.GetChild(0)->position();
    t->SetPosition(rest);
    std::vector<platform::Vec3> points;
    for (int i = 0; i < path->transform.childCount(); ++i) points.push_back(path->transform.GetChild(i)->position());
    const float duration = indexWild < static_cast<int>(speed.size()) ? speed[static_cast<std::size_t>(indexWild)] : 3.0f;
    tweens.Path(t, points, duration).SetEase(platform::Ease::Linear).OnComplete([this, indexWild, t, rest] {
        (indexWild == 0 ? wild1Ready : wild2Ready) = true;
        t->SetPosition(rest);
    });
    Invoke("Sound", 3.0);
}

void FairyController::WirzadMoveOut(bool isOut) {
    if (isOut && Instance) Instance->WildShow(1);
}

void FairyController::Sound() {
    if (!clipaction.empty() && clipaction[0])
        platform::Engine::Current().sound.PlayClipAtPoint(clipaction[0], platform::Vec3{}, 1.0f);
}

bool FairyController::OnMessage(std::string_view name, const platform::MessageArg&) {
    if (name == "Sound") {
        Sound();
        return true;
    }
    return false;
}

}  // namespace slots
