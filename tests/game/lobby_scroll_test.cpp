// The lobby's scrolling components: pages that snap (page layout, swipes, glides, controls,
// indicators and their warnings) and the list that glides its items to a centre frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drag.h"
#include "platform/engine.h"
#include "platform/scroll.h"
#include "platform/ui.h"
#include "screens/scroll_snap_rect.h"
#include "screens/snap_scroll.h"

using namespace platform;

namespace slots {
namespace {

// Builds small scenes by hand in an in-memory engine and checks two scrolling components on them:
// ScrollSnapRect through PagesTest and SnapScroll through ListTest. In both fixtures Start
// registers a scene whose builder stores pointers to the component under test, then starts it, so
// those pointers are usable only after Start. The tests then drag, click or advance game time and
// compare content positions, page or item selection, sprites and logged warnings. Positions are
// exact because they follow from the sizes given here: page width for the pages, item pitch for
// the list.
struct PagesSetup {
    int pages = 4;
    float width = 300;
    bool horizontal = true, vertical = false;
    int icons = -1;  // indicator icons; -1: as many as pages, 0: no indicators
    int startingPage = 0;
};

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.log.echoLevel = -1;
        // Attached before any Start, so warnings logged while the scene starts are collected too.
        // The list keeps growing until a test clears it.
        engine.log.AddListener([this](LogLevel level, const std::string& m) {
            if (level == LogLevel::Warning) warnings.push_back(m);
        });
    }

    void Start(const PagesSetup& s) {
        // The builder runs later, inside StartScene, so it takes its own copy of the setup. Tests
        // that call Start in a loop count on a new registration under the same name replacing the
        // last one.
        Engine::RegisterScene("pages", [this, s](Scene& scene) {
            GameObject* view = scene.CreateObject("View");
            auto* scroll = view->AddComponent<ScrollRect>();
            scroll->horizontal = s.horizontal;
            scroll->vertical = s.vertical;
            scroll->size = {s.width, s.width};
            GameObject* panel = scene.CreateObject("Content", &view->transform);
            scroll->content = &panel->transform;
            for (int i = 0; i < s.pages; ++i) scene.CreateObject("Page" + std::to_string(i), &panel->transform);
            snap = view->AddComponent<ScrollSnapRect>();
            snap->startingPage = s.startingPage;
            snap->prevButton = scene.CreateObject("Prev");
            snap->prevButton->AddComponent<Button>();
            snap->nextButton = scene.CreateObject("Next");
            snap->nextButton->AddComponent<Button>();
            if (s.icons != 0) {
                // Every icon starts with the unselected sprite, so a "Test/On" seen by a test can
                // only have been set by the component.
                snap->unselectedPage = GetSprite("Test/Off");
                snap->selectedPage = GetSprite("Test/On");
                GameObject* icons = scene.CreateObject("Icons");
                for (int i = 0; i < (s.icons < 0 ? s.pages : s.icons); ++i)
                    scene.CreateObject("Icon", &icons->transform)->AddComponent<Image>()->sprite = GetSprite("Test/Off");
                snap->pageSelectionIcons = icons;
            }
        });
        ASSERT_TRUE(engine.StartScene("pages"));
        // Read only after the start: the builder has set snap by then, and a second Start must
        // replace the pointer into the previous scene.
        content = snap->_container;
    }

    float ContentX() const { return content->localPosition.x; }
    float ContentY() const { return content->localPosition.y; }
    // Plays a whole drag, release included; the duration is what separates a quick swipe from a
    // slow drag over the same distance.
    void Drag(Vec2 by, double seconds) { ASSERT_TRUE(PlayDrag(engine, snap->gameObject(), by, seconds)); }
    // Runs frames until the glide has ended (at most 3 s).
    void Settle() {
        // Advances single frames rather than one long step, so it stops on the frame where the
        // glide ends.
        for (int i = 0; i < 180 && snap->_lerp; ++i) engine.Advance(1.0 / 60);
        ASSERT_FALSE(snap->_lerp) << "the glide never ended";
    }
    // Sprite paths in icon order, "-" for an icon without a sprite; empty when the scene has no
    // indicators.
    std::vector<std::string> IconSprites() const {
        std::vector<std::string> out;
        Transform* icons = engine.scene()->FindObject("Icons") ? &engine.scene()->FindObject("Icons")->transform : nullptr;
        for (int i = 0; icons && i < icons->childCount(); ++i) {
            auto* img = icons->GetChild(i)->gameObject->GetComponent<Image>();
            out.push_back(img->sprite ? img->sprite->path : "-");
        }
        return out;
    }

    // Must stay declared before the engine, which is constructed from it and destroyed first.
    MemorySettingsStore store;
    Engine engine{store};
    ScrollSnapRect* snap = nullptr;
    Transform* content = nullptr;
    std::vector<std::string> warnings;
};

TEST_F(PagesTest, FourPagesOfThreeHundredLieSideBySideAndStartOnTheFirst) {
    Start({});
    EXPECT_EQ(snap->_pageCount, 4);
    EXPECT_EQ(engine.scene()->FindObject("View")->GetComponent<ScrollRect>()->contentSize.x, 1200);
    std::vector<float> pageX;
    for (int i = 0; i < 4; ++i) pageX.push_back(content->GetChild(i)->localPosition.x);
    // Pages are centred on the content's middle: with 4 pages of 300 the first lies at -(1200 -
    // 300) / 2 = -450, and each next one 300 further.
    EXPECT_EQ(pageX, (std::vector<float>{-450, -150, 150, 450}));
    ASSERT_EQ(snap->_pagePositions.size(), 4u);
    std::vector<float> positions;
    for (Vec2 p : snap->_pagePositions) positions.push_back(p.x);
    // The content moves opposite to the page it shows, so these are the page positions negated:
    // page 0 at -450 is centred when the content stands at 450.
    EXPECT_EQ(positions, (std::vector<float>{450, 150, -150, -450}));
    EXPECT_EQ(ContentX(), 450);
    EXPECT_EQ(snap->_currentPage, 0);
    EXPECT_EQ(snap->_fastSwipeThresholdMaxLimit, 300);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PagesTest, VerticalPagesStackDownwards) {
    Start({.pages = 3, .width = 200, .horizontal = false, .vertical = true, .startingPage = 7});
    std::vector<float> pageY;
    for (int i = 0; i < 3; ++i) pageY.push_back(content->GetChild(i)->localPosition.y);
    EXPECT_EQ(pageY, (std::vector<float>{200, 0, -200}));
    EXPECT_EQ(snap->_currentPage, 2) << "a starting page beyond the last is clamped";
    // Page 2 lies at y -200, so the content has to stand at +200 to show it.
    EXPECT_EQ(ContentY(), 200);
}

TEST_F(PagesTest, AQuickShortSwipeTurnsOnePageAndAnyOtherDragGlidesToTheNearest) {
    struct Case {
        const char* what;
        int from;
        float dx;
        double seconds;
        int to;
    };
    // Page 1 rests at 150, so a drag of -150 leaves the content at 0, equally far from pages 1 and
    // 2: only the quick one turns. From page 0, -520 leaves it at 450 - 520 = -70, which is 80
    // from page 2 and 220 from page 1, so the nearest page wins over a single step.
    const Case cases[] = {
        {"quick 150 to the left", 1, -150, 0.1, 2},
        {"quick 150 to the right", 1, 150, 0.1, 0},
        {"quick 90: too short for a swipe", 1, -90, 0.1, 1},
        {"slow 150: halfway, the lower page wins the tie", 1, -150, 0.5, 1},
        {"quick but longer than a page", 0, -520, 0.1, 2},
        {"quick swipe past the last page stays on it", 3, -150, 0.1, 3},
    };
    for (const Case& c : cases) {
        Start({.startingPage = c.from});
        const float start = ContentX();
        Drag({c.dx, 0}, c.seconds);
        // Checked before any further frame: the target page is already chosen, but the glide has
        // not moved the content yet.
        EXPECT_FLOAT_EQ(ContentX(), start + c.dx) << c.what << ": the content follows the pointer";
        EXPECT_TRUE(snap->_lerp) << c.what;
        EXPECT_EQ(snap->_currentPage, c.to) << c.what;
        Settle();
        EXPECT_EQ(ContentX(), snap->_pagePositions[static_cast<std::size_t>(c.to)].x) << c.what << ": lands exactly";
    }
}

TEST_F(PagesTest, ADragStopsAGlide) {
    Start({});
    snap->NextScreen();
    engine.Advance(1.0 / 60);
    ASSERT_TRUE(snap->_lerp);
    // Constructing the gesture puts the pointer down, and it stays down until the end of the test.
    DragGesture drag(snap->gameObject());
    EXPECT_FALSE(snap->_lerp);
    const float held = ContentX();
    engine.Advance(0.5);
    EXPECT_EQ(ContentX(), held) << "nothing moves the content while the pointer holds it";
}

TEST_F(PagesTest, TheControlsStepOnePageAndStopAtTheEnds) {
    Start({});
    auto* prev = snap->prevButton->GetComponent<Button>();
    auto* next = snap->nextButton->GetComponent<Button>();
    prev->Click();
    EXPECT_EQ(snap->_currentPage, 0);
    Settle();
    EXPECT_EQ(ContentX(), 450);
    // Five clicks with no frame between them: each one steps from the current target page, not
    // from where the content is, and the steps beyond page 3 are dropped.
    for (int i = 0; i < 5; ++i) next->Click();
    EXPECT_EQ(snap->_currentPage, 3);
    Settle();
    EXPECT_EQ(ContentX(), -450);
    EXPECT_EQ(snap->GetNearestPage(), 3);
}

TEST_F(PagesTest, IndicatorsLightTheNearestPage) {
    Start({});
    EXPECT_EQ(IconSprites(), (std::vector<std::string>{"Test/On", "Test/Off", "Test/Off", "Test/Off"}));
    snap->LerpToPage(2);
    Settle();
    EXPECT_EQ(IconSprites(), (std::vector<std::string>{"Test/Off", "Test/Off", "Test/On", "Test/Off"}));
}

TEST_F(PagesTest, ThreeIconsForFourPagesWarnAndNeverChange) {
    Start({.icons = 3});
    EXPECT_EQ(warnings, (std::vector<std::string>{"Different count of pages and selection icons - will not show page selection"}));
    EXPECT_FALSE(snap->_showPageSelection);
    const auto before = IconSprites();
    EXPECT_EQ(before, (std::vector<std::string>{"Test/Off", "Test/Off", "Test/Off"}));
    snap->LerpToPage(3);
    Settle();
    // Takes the content from page 3 at -450 to -150, page 2, so a page change by dragging is
    // covered as well as one by call.
    Drag({300, 0}, 0.5);
    Settle();
    EXPECT_EQ(IconSprites(), before);
}

TEST_F(PagesTest, ScrollingBothWaysOrNeitherWarnsOnceAndPagesHorizontally) {
    for (bool both : {true, false}) {
        warnings.clear();
        // Without icons the mismatch warning cannot occur, so the direction warning must be the
        // only one.
        Start({.horizontal = both, .vertical = both, .icons = 0});
        EXPECT_EQ(warnings, (std::vector<std::string>{"Confusing setting of horizontal/vertical direction. Default set to horizontal."}));
        EXPECT_TRUE(snap->_horizontal);
        EXPECT_EQ(ContentX(), 450);
    }
}

// ---- the gliding list -----------------------------------------------------------------------

class Picked final : public Behaviour<Picked> {
public:
    // Counts "Selected" messages; any other message is reported as not handled.
    int times = 0;
    bool OnMessage(std::string_view name, const MessageArg&) override {
        if (name != "Selected") return false;
        ++times;
        return true;
    }
};

class ListTest : public ::testing::Test {
protected:
    void Start(int items) {
        Engine::RegisterScene("list", [this, items](Scene& scene) {
            GameObject* view = scene.CreateObject("List");
            auto* scroll = view->AddComponent<ScrollRect>();
            scroll->size = {400, 100};
            content = &scene.CreateObject("Items", &view->transform)->transform;
            scroll->content = content;
            // The item that SpawnData multiplies; its Picked component lets a test count how often
            // each item is told it is selected.
            GameObject* item = scene.CreateObject("Item", content);
            item->AddComponent<Image>()->size = {100, 60};
            item->AddComponent<Picked>();
            list = view->AddComponent<SnapScroll>();
            list->styleList = StyleList::Horizontal;
            list->itemSpawn = item;
            list->centerFrame = &view->transform;
            // A negative count leaves the list as it is before its first SpawnData; 0 would still
            // make the call.
            if (items >= 0) list->SpawnData(items);
        });
        ASSERT_TRUE(engine.StartScene("list"));
    }
    GameObject* Item(int i) { return list->lstObj.at(static_cast<std::size_t>(i)).get(); }

    MemorySettingsStore store;
    Engine engine{store};
    SnapScroll* list = nullptr;
    Transform* content = nullptr;
};

TEST_F(ListTest, BeforeSpawnDataNothingMoves) {
    Start(-1);
    // An off-centre position, so that any glide would show as a change.
    content->localPosition.x = -90;
    engine.Advance(1);
    EXPECT_FALSE(list->enable);
    EXPECT_EQ(content->localPosition.x, -90);
    EXPECT_EQ(engine.scene()->FindObject("Item")->GetComponent<Picked>()->times, 0);
}

TEST_F(ListTest, ItemsStandOnePitchApartAndTheNearestIsSelectedAndGrows) {
    Start(3);
    EXPECT_EQ(list->bttnDistance, 150);
    ASSERT_EQ(list->lstObj.size(), 3u);
    EXPECT_EQ(Item(0), engine.scene()->FindObject("Item")) << "the template is the first item";
    // Item i stands at 150 * i, so the content must be at -150 * i to bring it to the centre
    // frame.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Item(i)->transform.localPosition.x, 150.0f * i);
    EXPECT_FALSE(engine.scene()->FindObject("List")->GetComponent<ScrollRect>()->vertical);

    engine.Advance(0.5);
    EXPECT_EQ(list->Selected, 0);
    // Half a second at 60 frames a second gives 30 messages.
    EXPECT_EQ(Item(0)->GetComponent<Picked>()->times, 30) << "told every frame";
    EXPECT_EQ(Item(1)->GetComponent<Picked>()->times, 0);
    EXPECT_GT(Item(0)->transform.localScale.x, 1.0f);
    EXPECT_LT(Item(1)->transform.localScale.x, 0.86f);
}

TEST_F(ListTest, LeftWhereThePointerLetsGoItGlidesToTheNearestItem) {
    Start(3);
    {
        DragGesture hold(list->gameObject());
        // At -200 the content is 50 from item 1's resting place (-150) and 100 from item 2's
        // (-300). The selection follows at once; the glide waits for the release at the end of
        // this block.
        hold.MoveTo({-200, 0});
        engine.Advance(0.5);
        EXPECT_EQ(content->localPosition.x, -200) << "no glide while the pointer is down";
        EXPECT_EQ(list->Selected, 1);
    }
    engine.Advance(3);
    // A tolerance, unlike the pages' exact landing: the test asks only that the glide comes this
    // close within 3 s.
    EXPECT_NEAR(content->localPosition.x, -150, 0.01);
    EXPECT_EQ(list->Selected, 1);
}

TEST_F(ListTest, SpawningAgainKeepsOnlyTheTemplateOfTheOldItems) {
    Start(4);
    list->SpawnData(2);
    // Some frames pass before the children are counted, so the old items need not vanish within
    // the call itself.
    engine.Advance(0.1);
    // The template plus one new item; the other three of the first four are gone.
    EXPECT_EQ(content->childCount(), 2);
    EXPECT_EQ(list->lstObj.size(), 2u);
}

}  // namespace
}  // namespace slots
