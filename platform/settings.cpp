#include "platform/settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>

#include <fcntl.h>     // open
#include <pwd.h>       // getpwuid_r, when HOME is unset
#include <sys/stat.h>  // mkdir, fstat
#include <unistd.h>    // write, fsync, rename, getpid

#include "platform/durable.h"

namespace platform {

// ---- Accessors ----------------------------------------------------------------------------

std::int64_t SettingsStore::GetInt(const std::string& key, std::int64_t def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<std::int64_t>(&it->second);
    return v ? *v : def;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const auto* v = std::get_if<std::int64_t>(&it->second)) return std::to_string(*v);
    return std::get<std::string>(it->second);
}

bool SettingsStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

namespace {
// Writing the value a key already holds is no change: Flush then has nothing to write. A key
// already stored takes its new value in place (a text into the room the old one had), so
// changing a stored value allocates nothing.
template <class T>
void Put(std::map<std::string, SettingsStore::Value>& values, bool& dirty, const std::string& key, const T& value) {
    auto it = values.find(key);
    if (it == values.end()) {
        values.emplace(key, value);
        dirty = true;
        return;
    }
    if (auto* held = std::get_if<T>(&it->second)) {
        if (*held == value) return;
        *held = value;
    } else {
        it->second = value;
    }
    dirty = true;
}
}  // namespace

void SettingsStore::SetInt(const std::string& key, std::int64_t value) { Put(values_, dirty_, key, value); }

void SettingsStore::SetString(const std::string& key, const std::string& value) {
    Put(values_, dirty_, key, value);
}

void SettingsStore::DeleteKey(const std::string& key) {
    if (values_.erase(key) != 0) dirty_ = true;
}

// ---- File format --------------------------------------------------------------------------
// slots-settings 2\n
// saved <seconds since 1970 when written, decimal, 0 or more>\n
// i <key> <decimal int64>\n          one line per entry, keys in strictly increasing order
// s <key> <text>\n
// end <entry count> <16 hex digits: FNV-1a 64 of every byte before this line>\n
//
// Version 1 had no "saved" line; it is still read (and written as version 2 from then on).
// Keys and texts are escaped so that they hold no space, newline or control byte:
// "\\" backslash, "\s" space, "\n", "\t", "\r", "\xHH" (lower-case hex) for the other bytes
// below 0x20 and 0x7f; every other byte, UTF-8 included, stands as itself. An empty key or
// text is an empty field. Exactly one spelling is accepted for every content, so a file that
// parses serializes back to the same bytes; a torn file lacks its end line or fails the sum.

namespace {

constexpr std::string_view kHeader = "slots-settings 2\n";
constexpr std::string_view kHeaderVersion1 = "slots-settings 1\n";
constexpr std::string_view kSaved = "saved ";
constexpr std::string_view kEnd = "end ";
// Far above anything the game stores; a larger file is foreign and is not read at all.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void AppendHex16(std::string& out, std::uint64_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char s[16];
    for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 0xf];
    out.append(s, sizeof s);
}

std::string Hex16(std::uint64_t v) {
    std::string s;
    AppendHex16(s, v);
    return s;
}

template <class Integer>
void AppendNumber(std::string& out, Integer v) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper case is not the canonical spelling
}

// Bytes that have a one-letter escape; every other byte below 0x20 (and 0x7f) takes \xHH.
char ShortEscape(unsigned char c) {
    switch (c) {
        case '\\': return '\\';
        case ' ': return 's';
        case '\n': return 'n';
        case '\t': return 't';
        case '\r': return 'r';
        default: return 0;
    }
}

bool NeedsHexEscape(unsigned char c) { return (c < 0x20 || c == 0x7f) && ShortEscape(c) == 0; }

void AppendEscaped(std::string& out, std::string_view text) {
    for (unsigned char c : text) {
        if (char e = ShortEscape(c)) {
            out += '\\';
            out += e;
        } else if (NeedsHexEscape(c)) {
            out += "\\x";
            out += "0123456789abcdef"[c >> 4];
            out += "0123456789abcdef"[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
}

std::optional<std::string> Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        auto c = static_cast<unsigned char>(field[i]);
        if (c != '\\') {
            if (c < 0x20 || c == 0x7f) return std::nullopt;  // must have been escaped
            out += static_cast<char>(c);
            continue;
        }
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
            case '\\': out += '\\'; break;
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'x': {
                if (field.size() - i < 3) return std::nullopt;
                int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                auto b = static_cast<unsigned char>(hi * 16 + lo);
                if (!NeedsHexEscape(b)) return std::nullopt;
                out += static_cast<char>(b);
                i += 2;
                break;
            }
            default: return std::nullopt;
        }
    }
    return out;
}

// Only the spelling std::to_string gives: no '+', no leading zeros, no "-0".
std::optional<std::int64_t> ParseInt(std::string_view s) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || std::to_string(v) != s) return std::nullopt;
    return v;
}

// Splits "a b c" into exactly three fields at single spaces; fields may be empty.
bool SplitThree(std::string_view line, std::string_view (&f)[3]) {
    std::size_t a = line.find(' ');
    if (a == std::string_view::npos) return false;
    std::size_t b = line.find(' ', a + 1);
    if (b == std::string_view::npos || line.find(' ', b + 1) != std::string_view::npos) return false;
    f[0] = line.substr(0, a);
    f[1] = line.substr(a + 1, b - a - 1);
    f[2] = line.substr(b + 1);
    return true;
}

}  // namespace

std::string FileSettingsStore::Serialize(const std::map<std::string, Value>& values, std::int64_t savedAt) {
    std::string out;
    SerializeInto(out, values, savedAt);
    return out;
}

void FileSettingsStore::SerializeInto(std::string& out, const std::map<std::string, Value>& values,
                                      std::int64_t savedAt) {
    out.assign(kHeader);
    out += kSaved;
    AppendNumber(out, savedAt < 0 ? std::int64_t{0} : savedAt);
    out += '\n';
    for (const auto& [key, value] : values) {
        const auto* i = std::get_if<std::int64_t>(&value);
        out += i ? "i " : "s ";
        AppendEscaped(out, key);
        out += ' ';
        if (i) AppendNumber(out, *i);
        else AppendEscaped(out, std::get<std::string>(value));
        out += '\n';
    }
    std::uint64_t sum = Fnv1a(out);
    out += kEnd;
    AppendNumber(out, values.size());
    out += ' ';
    AppendHex16(out, sum);
    out += '\n';
}

std::optional<FileSettingsStore::Contents> FileSettingsStore::Parse(const std::string& text) {
    const std::string_view all(text);
    Contents contents;
    std::size_t pos = 0;
    if (all.substr(0, kHeader.size()) == kHeader) {
        pos = kHeader.size();
        const std::size_t nl = all.find('\n', pos);
        if (nl == std::string_view::npos || all.substr(pos, kSaved.size()) != kSaved) return std::nullopt;
        const auto saved = ParseInt(all.substr(pos + kSaved.size(), nl - pos - kSaved.size()));
        if (!saved || *saved < 0) return std::nullopt;
        contents.savedAt = *saved;
        pos = nl + 1;
    } else if (all.substr(0, kHeaderVersion1.size()) == kHeaderVersion1) {
        contents.version = 1;
        pos = kHeaderVersion1.size();
    } else {
        return std::nullopt;
    }
    auto& values = contents.values;
    while (true) {
        std::size_t nl = all.find('\n', pos);
        if (nl == std::string_view::npos) return std::nullopt;  // torn: no end line
        std::string_view line = all.substr(pos, nl - pos);
        std::string_view f[3];
        if (!SplitThree(line, f)) return std::nullopt;
        if (f[0] == "end") {
            if (nl + 1 != all.size()) return std::nullopt;  // bytes after the end line
            if (f[1] != std::to_string(values.size())) return std::nullopt;
            if (f[2] != Hex16(Fnv1a(all.substr(0, pos)))) return std::nullopt;
            return contents;
        }
        auto key = Unescape(f[1]);
        if (!key || (!values.empty() && *key <= values.rbegin()->first)) return std::nullopt;
        if (f[0] == "i") {
            auto v = ParseInt(f[2]);
            if (!v) return std::nullopt;
            values.emplace_hint(values.end(), std::move(*key), *v);
        } else if (f[0] == "s") {
            auto v = Unescape(f[2]);
            if (!v) return std::nullopt;
            values.emplace_hint(values.end(), std::move(*key), std::move(*v));
        } else {
            return std::nullopt;
        }
        pos = nl + 1;
    }
}

// ---- Files --------------------------------------------------------------------------------

namespace {

// mkdir -p with private permissions for the directories it creates.
bool MakeDirs(const std::string& dir) {
    struct stat st {};
    if (dir.empty()) return false;
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    for (std::size_t i = 1; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != '/') continue;
        std::string prefix = dir.substr(0, i);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentDir(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The whole file, or nullopt when it is missing, not a regular file, too big or unreadable.
std::optional<std::string> ReadFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes) {
        std::string data;
        char buf[8192];
        while (true) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (data.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxFileBytes)) break;
            if (n == 0) {
                result = std::move(data);
                break;
            }
            data.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

namespace {

// What lies at a path: nothing, a file that reads as the format, or anything else (a torn or
// foreign file, a directory, a file that cannot be opened).
struct Found {
    bool exists = false;
    std::optional<FileSettingsStore::Contents> contents;
};

Found Look(const std::string& path) {
    Found found;
    struct stat st {};
    found.exists = ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
    if (!found.exists) return found;
    if (auto text = ReadFile(path)) found.contents = FileSettingsStore::Parse(*text);
    return found;
}

// The time a copy of version 1 (which did not record it) was last written.
std::int64_t ModifiedAt(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : 0;
}

}  // namespace

FileSettingsStore::FileSettingsStore(std::string path) : path_(std::move(path)) {
    PrepareNames();
    Load();
    // Room for the saves to come (see Flush).
    SerializeInto(text_, values_, 0);
    text_.reserve(std::max<std::size_t>(4096, 2 * text_.size()));
}

void FileSettingsStore::Load() {
    Found current = Look(path_);
    if (current.contents) {
        values_ = std::move(current.contents->values);
        pathGood_ = true;
        return;
    }
    // Nothing stored yet is a new game; a damaged or missing file falls back to the copy.
    Found copy = Look(LastGoodPath());
    if (!current.exists && !copy.exists) return;
    if (copy.contents) {
        values_ = std::move(copy.contents->values);
        recovery_ = {Recovery::Kind::Restored,
                     copy.contents->savedAt > 0 ? copy.contents->savedAt : ModifiedAt(LastGoodPath())};
        dirty_ = true;  // the restored state is written back at the next Flush
    } else {
        recovery_ = {Recovery::Kind::Lost, 0};
    }
}

void FileSettingsStore::PrepareNames() {
    // A name of our own: another process flushing the same file never writes into it.
    tmpPid_ = ::getpid();
    dir_ = ParentDir(path_);
    tmp_ = path_ + ".tmp." + std::to_string(tmpPid_);
    last_ = LastGoodPath();
    lastTmp_ = last_ + ".tmp." + std::to_string(tmpPid_);
}

bool FileSettingsStore::Flush() {
    if (abandoned_) return false;
    if (!dirty_) return true;
    // The game saves in the middle of play (a spin's outcome before it is shown): the names
    // are made once and the text is written into room kept from save to save, so a save
    // allocates nothing until the text has grown by a third.
    if (::getpid() != tmpPid_) PrepareNames();  // a forked child names files of its own
    const std::string& dir = dir_;
    if (!MakeDirs(dir)) return false;
    const std::string& tmp = tmp_;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    SerializeInto(text_, values_, static_cast<std::int64_t>(::time(nullptr)));
    if (text_.capacity() < text_.size() + text_.size() / 2) text_.reserve(2 * text_.size());
    bool ok = WriteAll(fd, text_) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && pathGood_) {
        // The file about to be replaced becomes the last good copy: a second name for it,
        // swapped in whole, so PATH itself is never missing. Where the file system has no
        // hard links the copy stays as it was.
        ::unlink(lastTmp_.c_str());
        if (::link(path_.c_str(), lastTmp_.c_str()) == 0 && ::rename(lastTmp_.c_str(), last_.c_str()) != 0)
            ::unlink(lastTmp_.c_str());
    } else if (ok) {
        // A damaged file (or a directory) in the way is kept aside for a look, never as the copy.
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(path_, ec))) {
            std::filesystem::remove_all(DamagedPath(), ec);
            std::filesystem::rename(path_, DamagedPath(), ec);
        }
    }
    // The data is on disk before the name points at it, and the new name is on disk after.
    ok = ok && ::rename(tmp.c_str(), path_.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    pathGood_ = true;
    if (!SyncDirectory(dir)) return false;  // renamed but maybe not durable: stay dirty, retry later
    dirty_ = false;
    return true;
}

std::string UserDataDir() {
    std::string dir;
    const char* over = std::getenv("SLOTS_DATA_DIR");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (over && *over) {
        dir = over;
    } else if (xdg && xdg[0] == '/') {  // relative values are invalid and ignored
        dir = std::string(xdg) + "/slots";
    } else {
        std::string h = home && *home ? home : "";
        if (h.empty()) {
            passwd pw{};
            passwd* found = nullptr;
            char buf[4096];
            if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
                h = found->pw_dir;
        }
        dir = (h.empty() ? std::string(".") : h) + "/.local/share/slots";
    }
    MakeDirs(dir);  // a failure shows up at the first Flush
    return dir;
}

}  // namespace platform
