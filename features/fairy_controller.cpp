#include "features/fairy_controller.h"

#include "platform/engine.h"
#include "platform/scene.h"

namespace slots {


namespace {
constexpr double kSoundDelay = 3.0;
constexpr float kDefaultFlight = 3.0f;  // a character whose duration the scene left out
}  // namespace

void FairyController::WildShow(int indexWild) {
    // One request in five flies (the 1st, 6th, 11th ...), counted over both characters and
    // counted even when refused below.
    wildCount += 1;
    if (wildCount >= 5) wildCount = 0;
    else if (wildCount != 0) return;
    if (indexWild < 0 || indexWild >= static_cast<int>(animator.size())) return;
    // Only characters 0 and 1 have a ready flag.
    if (indexWild > 1) return;
    bool& ready = indexWild == 0 ? wild1Ready : wild2Ready;
    if (!ready) return;
    const auto i = static_cast<std::size_t>(indexWild);
    platform::Animator* character = animator[i];
    platform::GameObject* path = i < pointObj.size() ? pointObj[i] : nullptr;
    if (!character || !path || path->transform.childCount() == 0) return;
    ready = false;

    platform::Transform* t = character->transform();
    auto& tweens = scene()->tweens();
    tweens.Kill(t->gameObject);  // a flight still running stops where it is, without its end
    platform::Transform* rest = path->transform.GetChild(0);
    t->SetPosition(rest->position());
    std::vector<platform::Vec3> points;
    for (int k = 0; k < path->transform.childCount(); ++k) points.push_back(path->transform.GetChild(k)->position());
    const float duration = i < speed.size() ? speed[i] : kDefaultFlight;
    platform::Ref<platform::GameObject> restRef(rest->gameObject);
    tweens.Path(t, points, duration).OnComplete([this, indexWild, t, restRef] {
        (indexWild == 0 ? wild1Ready : wild2Ready) = true;
        if (restRef) t->SetPosition(restRef->transform.position());
    });
    Invoke("Sound", kSoundDelay);
}

void FairyController::WizardMoveOut(bool isOut) {
    if (isOut) WildShow(1);
}

void FairyController::Sound() {
    if (!clipaction.empty() && clipaction[0])
        platform::Engine::Current().sound.PlayClipAtPoint(clipaction[0], platform::Vec3{}, 1.0f);
}

bool FairyController::OnMessage(std::string_view name, const platform::MessageArg& arg) {
    if (name == "Sound") {
        Sound();
        return true;
    }
    if (name == "WildShow" && std::holds_alternative<int>(arg)) {
        WildShow(std::get<int>(arg));
        return true;
    }
    if (name == "WirzadMoveOut" && std::holds_alternative<bool>(arg)) {
        WizardMoveOut(std::get<bool>(arg));
        return true;
    }
    return (name == "ChangeStateAtk" || name == "WirzadCastSpell");
}

}  // namespace slots
