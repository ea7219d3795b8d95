#pragma once
// Where the game's web server is: a setting, read at every request (so it can change live).
#include <string>

namespace slots {

// Settings key of the server's base URL (scheme, host and port; "https" except on loopback).
inline constexpr const char* kServerUrlKey = "serverURL";
// The embedded server the desktop game starts on this machine.
inline constexpr const char* kDefaultServerUrl = "http://127.0.0.1:8080";

// The base URL from the settings store, without trailing '/'.
std::string ServerURL();

}  // namespace slots
