/*
 * Crosses four suits with thirteen ranks into 52 face names, built once on first use, and derives
 * the full list and the registered paths from them, so a changed name carries through to all
 * three.
 */
#include "content/cards.h"

#include "platform/sprite.h"

namespace slots::content {

const std::vector<std::string>& CardFaceNames() {
    static const std::vector<std::string> faces = [] {
        std::vector<std::string> out;
        for (const char* suit : {"Diamonds", "Hearts", "Spades", "Clubs"})
            for (const char* rank : {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"})
                out.push_back(std::string(suit) + rank);
        return out;
    }();
    return faces;
}

std::vector<std::string> CardNames() {
    // A copy, so that adding the back leaves the shared list at 52.
    std::vector<std::string> all = CardFaceNames();
    all.push_back(kCardBack);
    return all;
}

void RegisterCardPictures() {
    for (const std::string& name : CardNames())
        platform::RegisterResource(std::string(kCardFolder) + name, kCardWidth, kCardHeight);
}

}  // namespace slots::content
