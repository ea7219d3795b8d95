#pragma once
// The risk game's card pictures: the one list that the scenes register under "Cards/" and the
// art generator draws. Faces are named suit word then rank ("Hearts7", "SpadesQ", "Clubs10",
// "DiamondsA"); the suit is read from the words "Diamonds", "Hearts", "Spade" and "Clubs"
// in the name, so no name holds more than one of them. The back is "FaceDown".
#include <string>
#include <vector>

namespace slots::content {

inline constexpr const char* kCardFolder = "Cards/";
inline constexpr const char* kCardBack = "FaceDown";
inline constexpr int kCardWidth = 120;
inline constexpr int kCardHeight = 168;

// The 52 faces, suit by suit (diamonds, hearts, spades, clubs), each from 2 to ace.
const std::vector<std::string>& CardFaceNames();
// Every picture of the folder: the faces and then the back.
std::vector<std::string> CardNames();
// Registers "Cards/<name>" for every name of CardNames().
void RegisterCardPictures();

}  // namespace slots::content
