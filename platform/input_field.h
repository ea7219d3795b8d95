#pragma once
// A one-line text entry. The front-end (or a QA script) types into it; the game reads and
// sets `text`.
#include <string>

#include "platform/math.h"
#include "platform/object.h"

namespace platform {

class InputField final : public Behaviour<InputField> {
public:
    std::string text;        // UTF-8
    int characterLimit = 0;  // most characters typing may leave; 0: no limit
    int fontSize = 28;
    Vec2 size{300, 50};

    // Typing: appends `typed`, dropping control characters and whatever would pass the limit.
    void Type(const std::string& typed);
    // Removes the last character.
    void Backspace();
    // Counts UTF-8 characters (not bytes).
    static int CharacterCount(const std::string& s);
};

}  // namespace platform
