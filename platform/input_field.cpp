/*
 * Edits the text by whole UTF-8 characters, each a lead byte plus the continuation bytes after it,
 * so that neither typing nor deleting splits one.
 */
#include "platform/input_field.h"

namespace platform {
namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

int InputField::CharacterCount(const std::string& s) {
    int n = 0;
    for (unsigned char c : s) n += !IsContinuation(c);
    return n;
}

// At the limit the rest of the input is dropped: with limit 3 and text "ab", typing "cd" leaves
// "abc". Text already over the limit stays as it is.
void InputField::Type(const std::string& typed) {
    int count = CharacterCount(text);
    for (std::size_t i = 0; i < typed.size();) {
        std::size_t len = 1;
        while (i + len < typed.size() && IsContinuation(static_cast<unsigned char>(typed[i + len]))) ++len;
        const auto lead = static_cast<unsigned char>(typed[i]);
        const bool control = lead < 0x20 || lead == 0x7F;
        if (!control) {
            if (characterLimit > 0 && count >= characterLimit) break;
            text.append(typed, i, len);
            ++count;
        }
        i += len;
    }
}

void InputField::Backspace() {
    if (text.empty()) return;
    std::size_t end = text.size() - 1;
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
    text.erase(end);
}

}  // namespace platform
