#include "app/desktop/font_file.h"

#include <cstdio>
#include <filesystem>

namespace slots::desktop {

namespace {

// The first line a command prints ("" when it cannot run).
std::string FirstLineOf(const char* command) {
    std::string out;
    if (FILE* p = popen(command, "r")) {
        char buf[4096];
        if (std::fgets(buf, sizeof buf, p)) out = buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string FindFontFile(const std::string& preferred) {
    if (!preferred.empty()) return IsFile(preferred) ? preferred : "";
    std::string file = FirstLineOf("fc-match -f '%{file}' DejaVuSans 2>/dev/null");
    if (IsFile(file)) return file;
    // Without fontconfig: the font package's own file list.
    file = FirstLineOf("dpkg-query -L fonts-dejavu-core 2>/dev/null | grep '/DejaVuSans.ttf$'");
    return IsFile(file) ? file : "";
}

}  // namespace slots::desktop
