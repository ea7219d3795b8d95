// The settings store: accessors, the file format, and the file store's flush and load rules.
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using platform::FileSettingsStore;
using platform::MemorySettingsStore;
using platform::SettingsStore;
using Values = std::map<std::string, SettingsStore::Value>;

// The explicit length keeps NUL bytes inside the text, where building a string from the bare
// pointer would stop at the first one. The caller must count the bytes: "nul\0key" is 7, without
// the literal's own terminator.
std::string Bytes(const char* s, std::size_t n) { return std::string(s, n); }

// Keys and texts that stress the escaping: separators, control bytes, NUL, UTF-8, look-alikes
// of the format's own lines and escapes.
Values TrickyValues() {
    // The counter is an int because a char could never reach 256 and the loop would not end. The
    // result holds the byte values 0 to 255 in order, so one entry covers NUL, newline, backslash
    // and the bytes above 0x7f.
    std::string all_bytes;
    for (int c = 0; c < 256; ++c) all_bytes += static_cast<char>(c);
    return {
        {"", std::string("empty key")},
        {"mm", std::string("6000000")},
        {"empty text", std::string()},
        {"spaces  and\ttabs", std::string(" leading and trailing ")},
        {"new\nline", std::string("line 1\nline 2\r\n\n")},
        {"back\\slash", std::string("\\n is not a newline \\x41 \\")},
        {Bytes("nul\0key", 7), Bytes("\0\0 nul \0", 8)},
        {"unicode \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb0", std::string("\xe2\x99\xa0 \xe2\x99\xa5 \xff\xfe\x80")},
        {"slots-settings 1", std::string("end 0 0000000000000000\n")},
        {"every byte", all_bytes},
        {"long", std::string(100000, 'x') + "\n"},
        {"int max", std::numeric_limits<std::int64_t>::max()},
        {"int min", std::numeric_limits<std::int64_t>::min()},
        {"int zero", std::int64_t{0}},
        {"i", std::int64_t{-1}},
    };
}

// The format's checksum (FNV-1a 64), so that tests can build files whose body is wrong but
// whose end line is right, and so reach the body's rules.
std::string WithEnd(const std::string& body, std::size_t count) {
    // The hash runs over the body alone, so the end line is not part of its own sum. Reading the
    // bytes as unsigned char matters: a signed 0xff would be extended to 64 set bits and give
    // another hash. The multiplication is meant to wrap modulo 2^64. The count comes from the
    // caller, not from the body, so a test can state a wrong one.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : body) h = (h ^ c) * 1099511628211ull;
    // Sixteen hex digits, padded with zeros on the left, and the terminating NUL.
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(h));
    return body + "end " + std::to_string(count) + " " + sum + "\n";
}

// Binary mode brings the bytes back unchanged, for comparing whole files. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// line can already read the file. The parent directory must exist, and a failed write is not
// reported.
void WriteAll(const fs::path& p, const std::string& data) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << data;
}

// ---- Accessors ----------------------------------------------------------------------------

TEST(SettingsStore, ReadsIntsAndTextsWithTheirDefaults) {
    MemorySettingsStore store;
    store.SetInt("level", 42);
    store.SetInt("min", std::numeric_limits<std::int64_t>::min());
    store.SetString("mm", "123");
    store.SetString("name", "");
    struct Case {
        const char* key;
        bool present;
        std::int64_t as_int;   // GetInt(key, 7)
        std::string as_text;   // GetString(key, "def")
    };
    // GetInt gives 7 both for a missing key and for one that holds a text, so the presence column
    // is what tells "absent" from "mm". The lowest int also checks that the conversion to text
    // copes with a number whose positive counterpart does not fit in 64 bits.
    const Case cases[] = {
        {"absent", false, 7, "def"},
        {"level", true, 42, "42"},
        {"min", true, std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {"mm", true, 7, "123"},  // a text never reads as an int, even a numeric one
        {"name", true, 7, ""},   // an empty text is present: not the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.HasKey(c.key), c.present);
        EXPECT_EQ(store.GetInt(c.key, 7), c.as_int);
        EXPECT_EQ(store.GetString(c.key, "def"), c.as_text);
    }
}

// A key holds one value of one kind. After the text "five" replaces 5, reading an int gives the
// default -1 and not the old number, and setting 6 turns the key back into an int.
TEST(SettingsStore, SetReplacesTheKindAndDeleteRemoves) {
    MemorySettingsStore store;
    store.SetInt("k", 5);
    store.SetString("k", "five");
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetString("k"), "five");
    store.SetInt("k", 6);
    EXPECT_EQ(store.GetInt("k"), 6);
    store.DeleteKey("k");
    EXPECT_FALSE(store.HasKey("k"));
    EXPECT_EQ(store.GetString("k", "gone"), "gone");
    EXPECT_TRUE(store.All().empty());
}

// ---- File format --------------------------------------------------------------------------

TEST(SettingsFormat, RoundTripsTrickyKeysAndValues) {
    const Values values = TrickyValues();
    // The time is passed in and not taken from the clock, so the parsed savedAt can be compared
    // exactly.
    const std::string text = FileSettingsStore::Serialize(values, 1766580000);
    auto parsed = FileSettingsStore::Parse(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->values, values);
    EXPECT_EQ(parsed->savedAt, 1766580000);
    EXPECT_EQ(parsed->version, FileSettingsStore::kVersion);
    EXPECT_EQ(FileSettingsStore::Parse(FileSettingsStore::Serialize({}, 0))->values, Values{});
    // Line-based: one header, the time it was saved, one line per entry, one end line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(values.size() + 3));
}

TEST(SettingsFormat, RejectsEveryTruncationAndEverySingleByteChange) {
    const std::string text = FileSettingsStore::Serialize({{"mm", std::string("6000000")},
                                                           {"totalSpin", std::int64_t{12}},
                                                           {"playerName", std::string("A b\n")}},
                                                          1766580000);
    // The unchanged text has to parse, or the rejections below would prove nothing about cutting
    // and changing it.
    ASSERT_TRUE(FileSettingsStore::Parse(text).has_value());
    // The prefixes run from the empty text to the one that lacks just the final newline, so a file
    // cut exactly between two lines is covered too.
    for (std::size_t n = 0; n < text.size(); ++n)
        EXPECT_FALSE(FileSettingsStore::Parse(text.substr(0, n)).has_value()) << "prefix of " << n << " bytes";
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        // Flipping the lowest bit gives a different byte whatever was there, so no round tests an
        // unchanged text: '0' becomes '1', and a newline (0x0a) becomes 0x0b. The checksum digits
        // and the end line's own letters get their turn as well.
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_FALSE(FileSettingsStore::Parse(changed).has_value()) << "byte " << i << " changed";
    }
}

TEST(SettingsFormat, RejectsMalformedBodiesEvenWithAValidEndLine) {
    struct Case {
        const char* what;
        std::string body;
        std::size_t count;
    };
    const std::string h = "slots-settings 2\nsaved 5\n";
    // Each body gets a matching checksum, so a rejection has to come from the rule named in the
    // first column. Many cases are second spellings of something that has one accepted form: 01
    // for 1, -0 for 0, \x41 for a plain A. The overflow case is one above the largest 64-bit int,
    // and the last case has one entry where its end line claims two.
    const Case cases[] = {
        {"unknown version", "slots-settings 3\nsaved 5\n", 0},
        {"no header", "", 0},
        {"no saved line", "slots-settings 2\n", 0},
        {"negative saved time", "slots-settings 2\nsaved -5\n", 0},
        {"saved time with junk", "slots-settings 2\nsaved 5x\n", 0},
        {"saved line of version 1", "slots-settings 1\nsaved 5\n", 0},
        {"unknown kind", h + "x a 1\n", 1},
        {"missing field", h + "i a\n", 1},
        {"extra field", h + "i a 1 2\n", 1},
        {"int overflow", h + "i a 9223372036854775808\n", 1},
        {"int with plus", h + "i a +1\n", 1},
        {"int with leading zero", h + "i a 01\n", 1},
        {"negative zero", h + "i a -0\n", 1},
        {"empty int", h + "i a \n", 1},
        {"int with junk", h + "i a 12x\n", 1},
        {"unknown escape", h + "s a \\q\n", 1},
        {"trailing backslash", h + "s a b\\\n", 1},
        {"short hex escape", h + "s a \\x0\n", 1},
        {"upper-case hex escape", h + "s a \\x0A\n", 1},
        {"needless hex escape", h + "s a \\x41\n", 1},
        {"hex escape of a short one", h + "s a \\x0a\n", 1},
        {"raw tab", h + "s a b\tc\n", 1},
        {"raw carriage return", h + "s a b\r\n", 1},
        {"duplicate key", h + "i a 1\ni a 2\n", 2},
        {"keys out of order", h + "i b 1\ni a 2\n", 2},
        {"wrong count", h + "i a 1\n", 2},
    };
    // The accepted counterpart of the cases: two entries in key order, a control byte as \x01 and
    // a space as \s, with the right count. It shows that the shared opening lines and WithEnd are
    // not what makes the bodies below fail.
    ASSERT_TRUE(FileSettingsStore::Parse(WithEnd(h + "i a 1\ns b \\x01\\s\n", 2)).has_value());
    for (const auto& c : cases)
        EXPECT_FALSE(FileSettingsStore::Parse(WithEnd(c.body, c.count)).has_value()) << c.what;
    const std::string good = WithEnd(h + "i a 1\n", 1);
    EXPECT_FALSE(FileSettingsStore::Parse(good + "\n").has_value()) << "bytes after the end line";
    EXPECT_FALSE(FileSettingsStore::Parse(good.substr(0, good.size() - 1)).has_value()) << "end line unterminated";
}

// Hostile input (a small fuzz run): random edits of a valid file, with the end line rebuilt
// half of the time so that the edits reach the body's rules. Parse must never crash, and what
// it accepts must be exactly what Serialize writes for the result.
TEST(SettingsFormat, AcceptsOnlyCanonicalFilesUnderRandomEdits) {
    // The fixed seed, with plain remainders of the generator's output, gives the same edits in
    // every run, so a failing iteration can be repeated. A library distribution could give other
    // numbers under another standard library.
    std::mt19937 rng(4242);
    const std::string seed = FileSettingsStore::Serialize(
        {{"a", std::int64_t{-17}}, {"b c", std::string("x\\y\nz\t\x01")}, {"mm", std::string("100")}}, 77);
    // Mostly characters that the format itself uses, such as the kind letters, the backslash,
    // digits and line breaks, so that edits land near valid text. A few control and non-ASCII
    // bytes are mixed in.
    const std::string alphabet = std::string("is \\\nxnstr0129-abcdefABF\x01\xc3\xff");
    int accepted = 0;
    for (int iter = 0; iter < 20000; ++iter) {
        std::string body = seed.substr(0, seed.rfind("end "));
        // One to three edits, applied to a fresh copy of the seed's body each time, so damage does
        // not pile up from one iteration to the next.
        for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
            std::size_t at = body.empty() ? 0 : rng() % body.size();
            char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
                case 0: body.insert(body.begin() + static_cast<long>(at), c); break;
                case 1: if (!body.empty()) body.erase(at, 1); break;
                default: if (!body.empty()) body[at] = c; break;
            }
        }
        const auto lines = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
        std::string text = rng() % 2 ? WithEnd(body, lines - 1) : body + seed.substr(seed.rfind("end "));
        // Parse also reads version 1, but Serialize writes the current version, so an accepted
        // older text could not match its rewritten form. Comparing just the current version keeps
        // the check below fair.
        if (auto parsed = FileSettingsStore::Parse(text); parsed && parsed->version == FileSettingsStore::kVersion) {
            ++accepted;
            ASSERT_EQ(FileSettingsStore::Serialize(parsed->values, parsed->savedAt), text);
        }
    }
    EXPECT_GT(accepted, 0);  // some edits keep the file valid, so the property was exercised
}

// ---- The file store -----------------------------------------------------------------------

class SettingsFile : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and dir_
    // may be taken from it only afterwards. Each test gets its own directory, with no settings
    // file in it yet.
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "slots-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ / "settings.txt";
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Files in the directory other than the settings file itself (temp files left behind).
    int OtherFiles() const {
        // The comparison adds 1 for an entry that is not the settings file and 0 for the file
        // itself. Subdirectories count as one entry and are not searched.
        int n = 0;
        for (const auto& e : fs::directory_iterator(path_.parent_path())) n += e.path() != path_;
        return n;
    }
    fs::path dir_, path_;
};

TEST_F(SettingsFile, FlushedValuesReadBackInANewStore) {
    const Values values = TrickyValues();
    {
        // The inner scope destroys the writing store before the second one opens, so the values
        // compared afterwards must have come from the disk.
        FileSettingsStore store(path_.string());
        EXPECT_TRUE(store.All().empty());  // missing file: empty store
        for (const auto& [k, v] : values) {
            if (const auto* i = std::get_if<std::int64_t>(&v)) store.SetInt(k, *i);
            else store.SetString(k, std::get<std::string>(v));
        }
        ASSERT_TRUE(store.Flush());
    }
    FileSettingsStore again(path_.string());
    EXPECT_EQ(again.All(), values);
    // A first flush has no earlier file to keep, so not even a last good copy may lie beside the
    // new one.
    EXPECT_EQ(OtherFiles(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the player's data is private
}

TEST_F(SettingsFile, CreatesMissingParentDirectories) {
    // Neither "a" nor "b" exists. Opening the store on such a path must work, and Flush has to
    // make both levels before it can write.
    const fs::path nested = dir_ / "a" / "b" / "settings.txt";
    FileSettingsStore store(nested.string());
    store.SetString("mm", "1");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(FileSettingsStore(nested.string()).GetString("mm"), "1");
}

// The ways a stored file goes bad, each applied to the file at a path.
struct Damage {
    const char* what;
    void (*apply)(const fs::path& p);
};
// Each function expects an existing, non-empty file at the path: taking one byte off an empty file
// would wrap the size round to a huge number. The lambdas capture nothing, which is what lets them
// convert to plain function pointers.
const Damage kDamages[] = {
    {"truncated", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
    {"cut before its last byte", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 1); }},
    {"empty", [](const fs::path& p) { fs::resize_file(p, 0); }},
    {"wrong checksum",
     [](const fs::path& p) {
         std::string text = ReadAll(p);
         // The last byte is the newline, so the second from the end is the checksum's last digit.
         // It is swapped for another valid hex digit, which leaves the line's form intact and
         // makes only the sum wrong.
         text[text.size() - 2] = text[text.size() - 2] == '0' ? '1' : '0';
         WriteAll(p, text);
     }},
    {"a value changed under its checksum",
     [](const fs::path& p) {
         std::string text = ReadAll(p);
         // Three past the start of "mm " is the first character of the value, so 4455000 becomes
         // 9455000 while the end line keeps the old sum. The tests that use this store values
         // beginning with 4 or 2, so writing a 9 is a real change.
         text[text.find("mm ") + 3] = '9';
         WriteAll(p, text);
     }},
    {"random bytes",
     [](const fs::path& p) {
         std::mt19937 rng(17);
         std::string junk(300, '\0');
         for (char& c : junk) c = static_cast<char>(rng());
         WriteAll(p, junk);
     }},
    {"a directory in its place",
     [](const fs::path& p) {
         // The file has to go first, since a directory cannot be created over it. The entry inside
         // keeps the directory from being empty, and a file cannot be renamed onto a directory, so
         // the store has to move it out of the way before it can write.
         fs::remove(p);
         fs::create_directories(p / "inside");
     }},
};

// The copy trails the file by one flush: after 100, 200 and 300 the file holds 300 and the copy
// 200. The first value is then gone from both.
TEST_F(SettingsFile, KeepsTheFileItReplacesAsTheLastGoodCopy) {
    FileSettingsStore store(path_.string());
    store.SetString("mm", "100");
    ASSERT_TRUE(store.Flush());
    EXPECT_FALSE(fs::exists(store.LastGoodPath())) << "the first file has nothing before it";
    store.SetString("mm", "200");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(FileSettingsStore::Parse(ReadAll(store.LastGoodPath()))->values.at("mm"), SettingsStore::Value("100"));
    store.SetString("mm", "300");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(FileSettingsStore::Parse(ReadAll(store.LastGoodPath()))->values.at("mm"), SettingsStore::Value("200"));
    EXPECT_EQ(FileSettingsStore(path_.string()).GetString("mm"), "300");
    EXPECT_EQ(OtherFiles(), 1) << "only the copy lies beside the file";
}

TEST_F(SettingsFile, DamagedFileFallsBackToTheLastGoodCopyAndSaysSo) {
    using Kind = SettingsStore::Recovery::Kind;
    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        // Starting from an empty directory keeps the copy and the set-aside file of the previous
        // damage from deciding this round.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::int64_t before = std::time(nullptr);
        {
            // Two flushes are needed. The first state, 4500000 and 7, becomes the last good copy
            // when the second is written, and the second, 4455000 and 8, is the one that gets
            // damaged. The expected result is therefore the older pair, both values from the same
            // write.
            FileSettingsStore store(path_.string());
            store.SetString("mm", "4500000");
            store.SetInt("totalSpin", 7);
            ASSERT_TRUE(store.Flush());
            store.SetString("mm", "4455000");
            store.SetInt("totalSpin", 8);
            ASSERT_TRUE(store.Flush());
        }
        const std::int64_t after = std::time(nullptr);
        damage.apply(path_);

        FileSettingsStore store(path_.string());
        EXPECT_EQ(store.GetString("mm"), "4500000");
        EXPECT_EQ(store.GetInt("totalSpin"), 7);
        EXPECT_EQ(store.recovery().kind, Kind::Restored);
        // The times taken before and after the two flushes enclose the moment the copy was saved.
        // Both ends are inclusive because the clock counts whole seconds and all of this usually
        // fits in one.
        EXPECT_GE(store.recovery().savedAt, before);
        EXPECT_LE(store.recovery().savedAt, after);
        // The restored state is written back at once; the damaged file is kept aside, and the
        // good copy stays the copy.
        ASSERT_TRUE(store.Flush());
        EXPECT_TRUE(fs::exists(store.DamagedPath()));
        FileSettingsStore again(path_.string());
        EXPECT_EQ(again.recovery().kind, Kind::None);
        EXPECT_EQ(again.GetString("mm"), "4500000");
        // The flush after a restore must not treat the damaged file as the one to keep: if it took
        // the copy's place, a second mishap would leave nothing to fall back on.
        EXPECT_EQ(FileSettingsStore::Parse(ReadAll(store.LastGoodPath()))->values.at("mm"),
                  SettingsStore::Value("4500000"));
        store.AcknowledgeRecovery();
        EXPECT_EQ(store.recovery().kind, Kind::None);
    }
}

TEST_F(SettingsFile, DamagedFileWithNoGoodCopyStartsEmptyAndSaysSo) {
    using Kind = SettingsStore::Recovery::Kind;
    // Both ways of having no usable copy must end alike: the copy is missing, or it is there but
    // cannot be parsed.
    for (bool copyDamaged : {false, true}) {
        for (const auto& damage : kDamages) {
            SCOPED_TRACE(std::string(damage.what) + (copyDamaged ? ", the copy damaged too" : ", no copy"));
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            {
                FileSettingsStore store(path_.string());
                store.SetString("mm", "100");
                ASSERT_TRUE(store.Flush());
                store.SetString("mm", "200");
                ASSERT_TRUE(store.Flush());
            }
            const fs::path copy = path_.string() + ".last";
            // This copy has a proper header, time and entry but no end line, so it looks like a
            // write that was cut short. Its mm value of 5 must not turn up in the store.
            if (copyDamaged) WriteAll(copy, "slots-settings 2\nsaved 1\ns mm 5\n");
            else fs::remove(copy);
            damage.apply(path_);
            FileSettingsStore store(path_.string());
            EXPECT_TRUE(store.All().empty());
            EXPECT_EQ(store.recovery().kind, Kind::Lost);
            // Nothing is written until the game changes something; then the new file goes in
            // and the damaged one is kept aside.
            EXPECT_TRUE(store.Flush());
            // Flush has just returned true without touching the disk, so the damaged file still
            // lies at its own path. It moves aside only with the first real change.
            EXPECT_FALSE(fs::exists(store.DamagedPath()));
            store.SetInt("totalSpin", 3);
            ASSERT_TRUE(store.Flush());
            EXPECT_TRUE(fs::exists(store.DamagedPath()));
            EXPECT_EQ(FileSettingsStore(path_.string()).GetInt("totalSpin"), 3);
        }
    }
    // A missing file with no copy is a new game, not a loss.
    fs::remove_all(dir_);
    EXPECT_EQ(FileSettingsStore(path_.string()).recovery().kind, Kind::None);
}

// A file of the format's first version (no time of writing), as the game wrote it before.
const char kVersion1File[] =
    "slots-settings 1\n"
    "i COINS_COUNT 3000\n"
    "s mm 6450000\n"
    "s playerAvatar 3\n"
    "s playerCurEXP 44989\n"
    "s playerEXP 45000\n"
    "i playerLevel 2\n"
    "s playerName ANNA\\sB\n"
    "i totalSpin 1\n"
    "end 8 c52332f7ffe2f120\n";

TEST_F(SettingsFile, AnOlderVersionIsReadAndWrittenInTheCurrentOne) {
    WriteAll(path_, kVersion1File);
    {
        FileSettingsStore store(path_.string());
        EXPECT_EQ(store.recovery().kind, SettingsStore::Recovery::Kind::None);
        EXPECT_EQ(store.GetString("mm"), "6450000");
        EXPECT_EQ(store.GetString("playerName"), "ANNA B");
        EXPECT_EQ(store.GetInt("totalSpin"), 1);
        EXPECT_EQ(store.All().size(), 8u);
        store.SetInt("totalSpin", 2);
        ASSERT_TRUE(store.Flush());
    }
    const auto now = FileSettingsStore::Parse(ReadAll(path_));
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->version, FileSettingsStore::kVersion);
    EXPECT_EQ(now->values.at("totalSpin"), SettingsStore::Value(std::int64_t{2}));
    // The old file is the copy, and as a copy it still reads: its time is the file's own.
    EXPECT_EQ(ReadAll(path_.string() + ".last"), kVersion1File);
    // Ten bytes leave just "slots-sett", which no version accepts, so the next store must turn to
    // the copy. That copy predates the change to 2, hence the totalSpin of 1 below.
    fs::resize_file(path_, 10);
    FileSettingsStore restored(path_.string());
    EXPECT_EQ(restored.recovery().kind, SettingsStore::Recovery::Kind::Restored);
    EXPECT_EQ(restored.GetInt("totalSpin"), 1);
    EXPECT_NEAR(static_cast<double>(restored.recovery().savedAt), static_cast<double>(std::time(nullptr)), 60.0);
}

TEST_F(SettingsFile, AnAbandonedStoreWritesNothingMore) {
    FileSettingsStore store(path_.string());
    store.SetString("mm", "100");
    ASSERT_TRUE(store.Flush());
    store.SetString("mm", "200");
    // The change to 200 is still pending here. After Abandon the flush reports failure and drops
    // nothing onto the disk, so a new store on the same path still reads 100.
    store.Abandon();
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(FileSettingsStore(path_.string()).GetString("mm"), "100");
}

TEST_F(SettingsFile, StrayTempFilesAreIgnored) {
    WriteAll(path_.string() + ".tmp.99999", "slots-settings 2\nsaved 1\ns mm 5\n");
    // There is no settings file yet, so an empty store shows that the leftover is not taken for
    // one. The flush that follows shows that it does not stand in the way of a write either.
    EXPECT_TRUE(FileSettingsStore(path_.string()).All().empty());
    FileSettingsStore store(path_.string());
    store.SetString("mm", "7");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(FileSettingsStore(path_.string()).GetString("mm"), "7");
}

TEST_F(SettingsFile, FlushWithoutChangesWritesNothing) {
    FileSettingsStore store(path_.string());
    store.SetString("mm", "100");
    ASSERT_TRUE(store.Flush());
    // Removing the file behind the store's back makes a write visible: any flush that really wrote
    // would bring the file back. The same trick serves the two steps below, setting an equal value
    // and deleting a key that is not there.
    fs::remove(path_);
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(fs::exists(path_)) << "a flush with nothing changed wrote the file";
    store.SetString("mm", "100");  // the value it already holds: still no change
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(fs::exists(path_));
    store.DeleteKey("absent");
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(fs::exists(path_));
    // A real change writes the file again even though it has vanished in the meantime, so the
    // earlier quiet flushes were not failures.
    store.SetString("mm", "101");
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(FileSettingsStore(path_.string()).GetString("mm"), "101");
}

TEST_F(SettingsFile, FailedFlushReturnsFalseKeepsTheValuesAndRetriesLater) {
    struct Case {
        const char* what;
        fs::path path;
        void (*block)(const fs::path& path);    // makes the write impossible (tests run as root)
        void (*unblock)(const fs::path& path);
    };
    // A regular file sits where a directory is needed, once as the direct parent and once a level
    // higher. This stops root too, whereas permission bits would not.
    const Case cases[] = {
        {"parent is a regular file", dir_ / "file" / "settings.txt",
         [](const fs::path& p) { WriteAll(p.parent_path(), "x"); },
         [](const fs::path& p) { fs::remove(p.parent_path()); }},
        {"parent directory cannot be made", dir_ / "file2" / "sub" / "settings.txt",
         [](const fs::path& p) { WriteAll(p.parent_path().parent_path(), "x"); },
         [](const fs::path& p) { fs::remove(p.parent_path().parent_path()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.block(c.path);
        FileSettingsStore store(c.path.string());
        store.SetString("mm", "250");
        store.SetInt("totalSpin", 4);
        EXPECT_FALSE(store.Flush());
        EXPECT_EQ(store.GetString("mm"), "250");
        EXPECT_EQ(store.GetInt("totalSpin"), 4);
        if (fs::is_directory(c.path.parent_path())) {
            for (const auto& e : fs::directory_iterator(c.path.parent_path()))
                EXPECT_EQ(e.path(), c.path) << "temp file left behind: " << e.path();
        }
        c.unblock(c.path);
        // No setter runs between the two flushes, so a success that also reaches the disk shows
        // that the failed one did not mark the changes as written. The missing directories are
        // made in the same call.
        EXPECT_TRUE(store.Flush());  // the changes are still pending
        FileSettingsStore again(c.path.string());
        EXPECT_EQ(again.GetString("mm"), "250");
        EXPECT_EQ(again.GetInt("totalSpin"), 4);
    }
}

// ---- The data directory -------------------------------------------------------------------

class ScopedEnv {
public:
    // The value is copied at once because a later setenv may invalidate the pointer from getenv.
    // An empty old_ means the variable was not set, which differs from set to an empty text. The
    // name itself is kept as a pointer and must outlive the object, as a literal does.
    explicit ScopedEnv(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    // Puts the old value back, or removes the variable if it did not exist before, also when a
    // failed assertion leaves the test early. The environment belongs to the whole process, so a
    // leftover value would reach later tests.
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    void Set(const std::optional<std::string>& v) { v ? ::setenv(name_, v->c_str(), 1) : ::unsetenv(name_); }
    // A copy would restore the variable a second time, possibly over a value set since.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(SettingsFile, UserDataDirFollowsTheOverrideThenXdgThenHome) {
    ScopedEnv over("SLOTS_DATA_DIR"), xdg("XDG_DATA_HOME"), home("HOME");
    const std::string d = dir_.string();
    struct Case {
        std::optional<std::string> over, xdg, home;
        std::string expected;
    };
    // The override is used as it stands, while the other two get a slots subdirectory. An empty
    // override counts as unset, and a relative XDG path is passed over in favour of HOME. The five
    // expected directories all differ, so none exists before its own case and the call has to
    // create it.
    const Case cases[] = {
        {d + "/over/a", d + "/xdg", d + "/home", d + "/over/a"},
        {std::nullopt, d + "/xdg", d + "/home", d + "/xdg/slots"},
        {"", d + "/xdg2", d + "/home", d + "/xdg2/slots"},
        {std::nullopt, std::nullopt, d + "/home", d + "/home/.local/share/slots"},
        {std::nullopt, "relative/dir", d + "/home2", d + "/home2/.local/share/slots"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // All three variables are set or removed in every round, so nothing carries over from the
        // case before or from the environment the tests were started in.
        over.Set(c.over);
        xdg.Set(c.xdg);
        home.Set(c.home);
        EXPECT_EQ(platform::UserDataDir(), c.expected);
        struct stat st {};
        ASSERT_EQ(::stat(c.expected.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask drops the file type bits and leaves the permissions: the owner may do
        // everything, group and others nothing.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

}  // namespace
