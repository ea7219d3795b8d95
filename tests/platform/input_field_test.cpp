// The one-line text entry: typing keeps to the character limit and drops control characters.
#include <gtest/gtest.h>

#include "platform/input_field.h"

using namespace platform;

namespace {

TEST(InputField, TypingCountsCharactersNotBytesAndDropsControls) {
    InputField f;
    f.characterLimit = 5;
    f.Type("Zo\xC3\xAB\n\t!");
    EXPECT_EQ(f.text, "Zo\xC3\xAB!");
    EXPECT_EQ(InputField::CharacterCount(f.text), 4);
    f.Type("\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(f.text, "Zo\xC3\xAB!\xE6\x97\xA5") << "the sixth character passes the limit";
    f.Backspace();
    EXPECT_EQ(f.text, "Zo\xC3\xAB!");
    f.Backspace();
    f.Backspace();
    EXPECT_EQ(f.text, "Zo");
    InputField unlimited;
    unlimited.Type(std::string(100, 'x'));
    EXPECT_EQ(unlimited.text.size(), 100u);
}

}  // namespace
