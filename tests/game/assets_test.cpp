// The generated assets: every picture, frame folder and sound that the scenes reference is in
// the generator's manifest, the files are what the manifest says, and no picture or sound is
// blank. Also the manifest reader and loader of the engine.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "content/scenes.h"
#include "core/pay_table.h"
#include "core/slot_machine.h"
#include "platform/picture_sequence.h"
#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "screens/scene_find.h"

namespace {

using platform::AssetManifest;
using platform::GameObject;

#ifdef SLOTS_ASSET_DIR
const std::string kAssetDir = SLOTS_ASSET_DIR;
#else
const std::string kAssetDir;  // the build did not say where the assets are: the tests fail
#endif

const AssetManifest& Manifest() {
    static const AssetManifest m = [] {
        std::string error;
        auto read = platform::ReadAssetManifest(kAssetDir + "/manifest.txt", &error);
        EXPECT_TRUE(read.has_value()) << error;
        return read.value_or(AssetManifest{});
    }();
    return m;
}

// Resource folders of the manifest: each folder with the pictures directly inside it.
std::map<std::string, std::vector<std::string>> Folders(const AssetManifest& m) {
    std::map<std::string, std::vector<std::string>> folders;
    for (auto& p : m.pictures) {
        const auto slash = p.path.rfind('/');
        if (slash != std::string::npos) folders[p.path.substr(0, slash)].push_back(p.path);
    }
    return folders;
}

// What one scene asks for, each with where it was found (for the failure messages).
struct References {
    std::map<std::string, std::string> pictures;
    std::map<std::string, std::string> folders;
    struct Clip {
        float length;
        std::string where;
    };
    std::map<std::string, Clip> clips;

    void Picture(const platform::SpriteRef& s, const std::string& where) {
        if (s) pictures.emplace(s->path, where);
    }
    void Folder(const std::string& f, const std::string& where) {
        if (f.empty()) return;  // frames set in the scene
        std::string folder = f;
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        folders.emplace(folder, where);
    }
    void Sound(const platform::ClipRef& c, const std::string& where) {
        if (c) clips.emplace(c->name, Clip{c->length, where});
    }
    // Every picture, frame folder and clip on an object and below it, hidden ones included.
    void Tree(const GameObject* o, const std::string& where) {
        if (!o) return;
        const std::string here = where + "/" + o->name;
        if (auto* r = o->GetComponent<platform::SpriteRenderer>()) Picture(r->sprite, here);
        if (auto* i = o->GetComponent<platform::Image>()) Picture(i->sprite, here);
        if (auto* a = o->GetComponent<platform::AudioSource>()) Sound(a->clip, here);
        if (auto* g = o->GetComponent<platform::PictureSequence>()) {
            // A player still on its default folder is given its real one before it is shown.
            if (g->folder != platform::PictureSequence().folder) Folder(g->folder, here);
            for (auto& s : g->frames) Picture(s, here);
        }
        for (int k = 0; k < o->transform.childCount(); ++k) Tree(o->transform.GetChild(k)->gameObject, here);
    }
};

References Collect(const std::string& scene) {
    platform::MemorySettingsStore store;
    platform::Engine engine(store);
    slots::content::RegisterScenes();
    References refs;
    if (!engine.StartScene(scene)) {
        ADD_FAILURE() << scene << " does not start";
        return refs;
    }
    for (auto& root : engine.scene()->roots()) refs.Tree(root.get(), scene);
    if (slots::PayTable* pt = slots::FindInScene<slots::PayTable>()) {
        for (auto& p : pt->settingPays) {
            const std::string where = scene + " pay table " + p.name;
            refs.Picture(p.sprite, where);
            refs.Folder(p.gifPath, where);
            refs.Sound(p.soundCash, where);
            refs.Tree(p.fxSquare, where);
        }
        for (auto& r : pt->settingRules) refs.Picture(r.sprite, scene + " rule page");
    }
    if (slots::SlotMachine* m = slots::FindInScene<slots::SlotMachine>()) {
        const std::string where = scene + " machine";
        refs.Tree(m->cellTemplate, where);
        refs.Tree(m->anticipationTemplate, where);
        for (auto& s : m->background) refs.Picture(s, where + " background");
        for (auto& s : m->spritesRandom) refs.Picture(s, where + " award card");
        for (auto& f : m->pathTextWin) refs.Folder(f, where + " win caption");
        for (auto& c : m->soundScatter) refs.Sound(c, where + " scatter sound");
        for (auto& c : m->soundRandom) refs.Sound(c, where + " boost sound");
    }
    return refs;
}

class SceneAssetsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneAssetsTest, EveryReferencedPictureFolderAndSoundIsGenerated) {
    slots::content::RegisterScenes();
    if (!platform::Engine::HasScene(GetParam())) GTEST_SKIP() << GetParam() << " is not built yet";
    const AssetManifest& m = Manifest();
    const auto folders = Folders(m);
    const References refs = Collect(GetParam());
    ASSERT_FALSE(refs.pictures.empty());
    for (auto& [path, where] : refs.pictures) EXPECT_NE(m.FindPicture(path), nullptr) << path << " (" << where << ")";
    for (auto& [folder, where] : refs.folders)
        EXPECT_TRUE(folders.count(folder)) << "no pictures in folder " << folder << " (" << where << ")";
    for (auto& [name, clip] : refs.clips) {
        const platform::AssetClip* made = m.FindClip(name);
        EXPECT_NE(made, nullptr) << "sound " << name << " (" << clip.where << ")";
        // A one-shot's length in the scene is how long the game thinks it plays.
        if (made && !made->loop) {
            EXPECT_NEAR(made->length, clip.length, 0.05) << "length of " << name << " (" << clip.where << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneAssetsTest, ::testing::Values("Game", "Game2", "Game3", "Lobby"));

// Everything the scenes ask the engine for, wherever they keep it (controllers' own fields too):
// the sprites and clips first asked for while the scenes are built must all be generated.
// Run alone (as ctest runs each test) this sees every name; after other tests in the same
// process it sees the names they had not asked for yet.
TEST(SceneAssetsRegistryTest, EveryPictureAndClipTheScenesAskForIsGenerated) {
    slots::content::RegisterScenes();
    const auto before = platform::KnownSpritePaths();
    const std::set<std::string> seenPictures(before.begin(), before.end());
    std::set<const platform::AudioClip*> seenClips;
    for (auto& c : platform::KnownClips()) seenClips.insert(c.get());
    for (const char* scene : {"Game", "Game2", "Game3", "Lobby"}) {
        if (!platform::Engine::HasScene(scene)) continue;
        platform::MemorySettingsStore store;
        platform::Engine engine(store);
        ASSERT_TRUE(engine.StartScene(scene)) << scene;
        engine.Advance(0.5);  // what the first frames ask for
    }
    const AssetManifest& m = Manifest();
    int checked = 0;
    for (auto& path : platform::KnownSpritePaths()) {
        // Pictures made from pixels while playing (downloaded avatars) are not assets.
        if (seenPictures.count(path) || path.starts_with("Runtime/")) continue;
        ++checked;
        EXPECT_NE(m.FindPicture(path), nullptr) << "picture " << path;
    }
    for (auto& clip : platform::KnownClips()) {
        if (seenClips.count(clip.get()) || clip->name.empty()) continue;
        ++checked;
        const platform::AssetClip* made = m.FindClip(clip->name);
        EXPECT_NE(made, nullptr) << "sound " << clip->name;
        if (made && !made->loop) {
            EXPECT_NEAR(made->length, clip->length, 0.05) << "length of " << clip->name;
        }
    }
    if (before.empty()) {
        EXPECT_GT(checked, 100);  // alone, it saw the scenes' names
    }
}

// The folders the game loads by fixed path: the card deck and the chests' looks.
TEST(GeneratedAssetsTest, FixedFoldersHoldWhatTheGamesExpect) {
    const auto folders = Folders(Manifest());
    ASSERT_TRUE(folders.count("Cards"));
    int backs = 0, faces = 0;
    for (auto& path : folders.at("Cards")) {
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name.find("FaceDown") != std::string::npos) {
            ++backs;
            continue;
        }
        ++faces;
        int suits = 0;
        for (const char* suit : {"Diamonds", "Hearts", "Spade", "Clubs"}) suits += name.find(suit) != std::string::npos;
        EXPECT_EQ(suits, 1) << name;
    }
    EXPECT_EQ(backs, 1);
    EXPECT_GE(faces, 52);
    for (const char* f : {"Chest/Have", "Chest/Empty"}) EXPECT_GT(folders.count(f) ? folders.at(f).size() : 0u, 1u) << f;
}

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgba;
};

Pixels ReadPng(const std::string& file) {
    Pixels p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 4);
    if (!data) return p;
    p.rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    for (std::size_t i = 0; i < p.rgba.size(); ++i)
        p.rgba[i] = std::uint32_t{data[4 * i]} << 24 | std::uint32_t{data[4 * i + 1]} << 16 |
                    std::uint32_t{data[4 * i + 2]} << 8 | data[4 * i + 3];
    stbi_image_free(data);
    return p;
}

// Every picture file exists at its manifest size and shows something; the detailed pictures
// (symbols, their frames, cards, backgrounds, avatars) are drawn, not flat.
TEST(GeneratedAssetsTest, PicturesHaveTheirSizeAndAreNotBlank) {
    const AssetManifest& m = Manifest();
    ASSERT_FALSE(m.pictures.empty());
    for (auto& pic : m.pictures) {
        const Pixels px = ReadPng(m.PictureFile(pic.path));
        ASSERT_FALSE(px.rgba.empty()) << pic.path << " cannot be read";
        EXPECT_EQ(px.width, pic.width) << pic.path;
        EXPECT_EQ(px.height, pic.height) << pic.path;
        std::size_t visible = 0;
        for (std::uint32_t c : px.rgba) visible += (c & 0xff) != 0;
        EXPECT_GT(visible, 0u) << pic.path << " is empty";
        // A symbol's animation frame: "GIFs/<theme>/<symbol>/NN" of a "Symbols/<theme>/<symbol>".
        const auto folder = pic.path.substr(0, pic.path.rfind('/'));
        const bool symbolFrame = folder.starts_with("GIFs/") && m.FindPicture("Symbols/" + folder.substr(5));
        const bool detailed = symbolFrame || pic.path.starts_with("Symbols/") || pic.path.starts_with("Cards/") ||
                              pic.path.starts_with("Backgrounds/") || pic.path.starts_with("Avatars/");
        if (!detailed) continue;
        constexpr std::size_t kDrawn = 200;  // distinct visible colours of a drawn picture, at least
        std::set<std::uint32_t> colours;
        for (std::size_t i = 0; i < px.rgba.size() && colours.size() <= kDrawn; ++i)
            if (px.rgba[i] & 0xff) colours.insert(px.rgba[i]);
        EXPECT_GT(colours.size(), kDrawn) << pic.path << " looks flat";
        EXPECT_GT(visible, px.rgba.size() / 3) << pic.path << " is mostly empty";
    }
}

struct Wav {
    int rate = 0, channels = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

std::uint32_t Le(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

Wav ReadWav(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav w;
    if (s.size() < 44 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return w;
    for (std::size_t at = 12; at + 8 <= s.size();) {
        const std::string id = s.substr(at, 4);
        const std::size_t size = Le(s, at + 4, 4);
        if (at + 8 + size > s.size()) break;
        if (id == "fmt " && size >= 16 && Le(s, at + 8, 2) == 1) {
            w.channels = static_cast<int>(Le(s, at + 10, 2));
            w.rate = static_cast<int>(Le(s, at + 12, 4));
            w.bits = static_cast<int>(Le(s, at + 22, 2));
        } else if (id == "data") {
            for (std::size_t i = 0; i + 1 < size; i += 2)
                w.samples.push_back(static_cast<std::int16_t>(Le(s, at + 8 + i, 2)));
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

// Every sound is a 16-bit mono PCM file of its manifest length that can be heard, and none
// reaches full scale (at full volume it would clip): peaks at most 0.9.
TEST(GeneratedAssetsTest, SoundsHaveTheirLengthAndAreAudible) {
    const AssetManifest& m = Manifest();
    ASSERT_FALSE(m.clips.empty());
    for (auto& clip : m.clips) {
        const Wav w = ReadWav(m.SoundFile(clip.name));
        ASSERT_GT(w.rate, 0) << clip.name << " is not a PCM WAV";
        EXPECT_EQ(w.channels, 1) << clip.name;
        EXPECT_EQ(w.bits, 16) << clip.name;
        EXPECT_NEAR(static_cast<double>(w.samples.size()) / w.rate, clip.length, 1.0 / w.rate) << clip.name;
        int peak = 0;
        for (auto v : w.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 32767 / 10) << clip.name << " is (nearly) silent";
        EXPECT_LE(peak, 32767 * 9 / 10) << clip.name << " peaks at " << peak << " of 32767";
    }
}

class ManifestFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        std::ofstream(file_) << text;
        return file_.string();
    }
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("assets_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        file_ = dir_ / "manifest.txt";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_, file_;
};

TEST_F(ManifestFileTest, LoadingRegistersFoldersInNameOrderWithSizesAndClipLengths) {
    const std::string path = Write(
        "# test manifest\n"
        "picture AssetsTest/Anim/01 20 30\n"
        "picture AssetsTest/Anim/00 20 30\n"
        "picture AssetsTest/Anim/Inner/00 5 5\n"
        "picture AssetsTest/Still 64 32\n"
        "sound assets_test_loop 12.000 loop\n"
        "sound assets_test_click 0.400\n");
    std::string error;
    auto m = platform::LoadAssetManifest(path, &error);
    ASSERT_TRUE(m.has_value()) << error;
    EXPECT_EQ(m->folder, dir_.string());
    EXPECT_EQ(m->PictureFile("AssetsTest/Still"), dir_.string() + "/AssetsTest/Still.png");
    EXPECT_EQ(m->SoundFile("assets_test_click"), dir_.string() + "/sounds/assets_test_click.wav");

    const auto frames = platform::LoadAll("AssetsTest/Anim");
    ASSERT_EQ(frames.size(), 2u);  // not the sub-folder's picture
    EXPECT_EQ(frames[0]->path, "AssetsTest/Anim/00");
    EXPECT_EQ(frames[1]->path, "AssetsTest/Anim/01");
    EXPECT_EQ(frames[0]->width, 20);
    EXPECT_EQ(frames[0]->height, 30);
    const auto still = platform::GetSprite("AssetsTest/Still");
    EXPECT_EQ(still->width, 64);
    EXPECT_EQ(still->height, 32);

    EXPECT_FLOAT_EQ(platform::AssetClipLength("assets_test_click").value_or(-1), 0.4f);
    ASSERT_NE(m->FindClip("assets_test_loop"), nullptr);
    EXPECT_TRUE(m->FindClip("assets_test_loop")->loop);
    EXPECT_FALSE(m->FindClip("assets_test_click")->loop);
    EXPECT_FALSE(platform::AssetClipLength("assets_test_never_listed").has_value());
}

TEST_F(ManifestFileTest, BadLinesAreReportedWithTheirNumberAndNothingIsRegistered) {
    const char* bad[] = {
        "picture AssetsTestBad/A 10\n",         // no height
        "picture AssetsTestBad/A 10 0\n",       // empty picture
        "picture AssetsTestBad/A 10 10 9\n",    // extra field
        "sound assets_test_bad\n",              // no length
        "sound assets_test_bad -1\n",           // negative length
        "sound assets_test_bad 1.0 forever\n",  // unknown flag
        "texture AssetsTestBad/A 1 1\n",        // unknown kind
    };
    for (const char* line : bad) {
        const std::string path = Write(std::string("picture AssetsTestBad/Good 8 8\n") + line);
        std::string error;
        EXPECT_FALSE(platform::LoadAssetManifest(path, &error).has_value()) << line;
        EXPECT_NE(error.find("manifest.txt:2:"), std::string::npos) << error;
    }
    EXPECT_TRUE(platform::LoadAll("AssetsTestBad").empty());
    std::string error;
    EXPECT_FALSE(platform::ReadAssetManifest((dir_ / "missing.txt").string(), &error).has_value());
    EXPECT_NE(error.find("missing.txt"), std::string::npos);
}

}  // namespace
