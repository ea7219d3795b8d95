/*
 * Drops trailing slashes from the configured server URL, since callers append paths starting with
 * '/'.
 */
#include "online/server_address.h"

#include "platform/engine.h"

namespace slots {

std::string ServerURL() {
    std::string url = platform::Settings().GetString(kServerUrlKey, kDefaultServerUrl);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace slots
