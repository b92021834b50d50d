// Every screen a player opens, as shipped, laid out on the window shapes
// players have: its texts and buttons stay inside the window, none covers
// another, and none sits under a test banner or native ad shown with it.
// Backdrops (pictures that are no button and hold other items) may lie
// under anything.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/networks/ad_sdks.h"
#include "ads/test_ads_screen.h"
#include "mission/game_manager.h"
#include "platform/desktop/ui_layout.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

using Rect = RectTransform::Rect;

bool Overlap(const Rect& a, const Rect& b) {
    // A shared edge is no cover.
    constexpr float kEdge = 0.01f;
    return a.x + kEdge < b.x + b.width && b.x + kEdge < a.x + a.width &&
           a.y + kEdge < b.y + b.height && b.y + kEdge < a.y + a.height;
}

bool Under(const GameObject* o, const GameObject* root) {
    for (const Transform* t = &o->transform(); t; t = t->parent())
        if (&t->gameObject() == root) return true;
    return false;
}

// A label inside its own button, a lock on its card: one block.
bool OneBlock(const UiItem& a, const UiItem& b) {
    if (a.button && a.button == b.button) return true;
    const GameObject& oa = a.component->gameObject();
    const GameObject& ob = b.component->gameObject();
    return Under(&oa, &ob) || Under(&ob, &oa);
}

// An invisible tap area over a card is no cover.
bool Seen(const UiItem& item) {
    float a = item.alpha;
    if (const auto* image = dynamic_cast<const Image*>(item.component)) a *= image->color.a;
    if (const auto* text = dynamic_cast<const Text*>(item.component)) a *= text->color.a;
    return a > 0.01f;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// A picture that is no button and holds other items is the panel behind them.
bool Backdrop(const UiItem& item, const std::vector<UiItem>& drawn) {
    if (item.kind != UiItem::Kind::Image || item.button) return false;
    for (const UiItem& other : drawn)
        if (&other != &item && Inside(other.rect, item.rect)) return true;
    return false;
}

// "Row/Label": enough of the path to find it in the scene.
std::string PathOf(const UiItem& item) {
    const GameObject& o = item.component->gameObject();
    const Transform* up = o.transform().parent();
    return (up ? up->gameObject().name() + "/" : std::string()) + o.name();
}

struct Screen {
    const char* name;
    const char* scene;
    const char* root;  // the object the screen's items are under
    std::function<void(testing::Harness&)> open;
    bool withAd = false;  // a test banner or native ad shows with it
};

// From the splash, as a player comes, so the ad kit and its views are there.
void ComeTo(testing::Harness& h, std::string_view scene) {
    h.world.LoadScene("Splash");
    auto until = [&](std::string_view name) {
        for (int i = 0; i < 60 * 15 && h.world.activeSceneName() != name; ++i) h.Step();
    };
    until("MainMenu");
    h.Step(3);
    if (scene == "MainMenu") return;
    PressButton(h.world, "btn_Play");
    h.Step();
    PressButton(h.world, "Level_1");
    until("Loading");
    h.Step(3);
    if (scene == "Loading") return;
    until(scene);
}

GameManager& Manager(World& w) {
    return *w.Find("Game Manager")->GetComponent<GameManager>();
}

void Show(ObjectRef& screen) {
    screen.get()->SetActive(true);
}

const Screen kScreens[] = {
    {"menu", "MainMenu", "MainMenu", nullptr, true},
    {"selection", "MainMenu", "panelLevel",
     [](testing::Harness& h) { PressButton(h.world, "btn_Play"); }},
    {"settings", "MainMenu", "Settings Screen",
     [](testing::Harness& h) { PressButton(h.world, "btn_Settings"); }},
    {"help", "MainMenu", "helpScreen",
     [](testing::Harness& h) { PressButton(h.world, "btn_help"); }},
    {"exit", "MainMenu", "exit_Panel",
     [](testing::Harness& h) { PressButton(h.world, "btn_Exit"); }},
    {"pause", "GamePlay", "Pause", [](testing::Harness& h) { Manager(h.world).OnPauseBtn(); }},
    {"fail", "GamePlay", "Level Fail",
     [](testing::Harness& h) { Show(Manager(h.world).levelFailScrn); }},
    {"complete", "GamePlay", "Level Complete",
     [](testing::Harness& h) { Show(Manager(h.world).levelCompleteScrn); }},
    {"loading", "Loading", "LoadingVisual", nullptr, true},
};

TEST(ScreensLayout, NothingOverlapsOrLeavesTheWindowOnAnyScreen) {
    // 16:9, 16:10, 4:3, 21:9 and the smallest window.
    const std::pair<int, int> windows[] = {
        {1280, 720}, {1280, 800}, {1024, 768}, {2560, 1080}, {800, 600}};
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        testing::TempDir dir;
        testing::Harness h;
        PrefsStore::Open(dir / "prefs.sqlite3");
        Preferences::ForgetInstanceForTests();
        ASSERT_TRUE(RegisterContentScenes(h.world, ContentDir()));
        ComeTo(h, screen.scene);
        ASSERT_EQ(h.world.activeSceneName(), screen.scene);
        if (screen.open) screen.open(h);
        h.Step(3);
        const GameObject* root = h.world.Find(screen.root);
        ASSERT_NE(root, nullptr) << screen.root;
        ASSERT_TRUE(root->activeInHierarchy()) << screen.root << " did not open";
        std::vector<AdSdks::ShownView> ads;
        if (const AdSdks* sdks = h.world.FindService<AdSdks>()) ads = sdks->ShownViews();
        EXPECT_TRUE(!screen.withAd || !ads.empty()) << "no test ad came up";
        for (const auto& [w, hgt] : windows) {
            const Vec2 canvas = UiCanvasSize(w, hgt);
            std::vector<UiItem> drawn;
            for (const UiItem& item : CollectUi(h.world, canvas).items) {
                const GameObject* o = item.component ? &item.component->gameObject() : nullptr;
                if (o && Under(o, root) && Seen(item)) drawn.push_back(item);
            }
            std::vector<UiItem> blocks;
            for (const UiItem& item : drawn)
                if (!Backdrop(item, drawn)) blocks.push_back(item);
            EXPECT_GT(blocks.size(), 1u) << "nothing of the screen was drawn";
            for (size_t i = 0; i < blocks.size(); ++i) {
                const Rect& r = blocks[i].rect;
                const std::string name = PathOf(blocks[i]);
                EXPECT_TRUE(r.x >= -0.01f && r.y >= -0.01f && r.x + r.width <= canvas.x + 0.01f &&
                            r.y + r.height <= canvas.y + 0.01f)
                    << name << " leaves the " << w << "x" << hgt << " window";
                for (const AdSdks::ShownView& ad : ads)
                    EXPECT_FALSE(Overlap(r, AdViewRect(canvas, ad)))
                        << name << " is under the test ad " << ad.adUnit << " at " << w << "x"
                        << hgt;
                for (size_t j = i + 1; j < blocks.size(); ++j)
                    EXPECT_FALSE(Overlap(r, blocks[j].rect) && !OneBlock(blocks[i], blocks[j]))
                        << name << " and " << PathOf(blocks[j]) << " overlap at " << w << "x"
                        << hgt;
            }
        }
        Preferences::ForgetInstanceForTests();
    }
}

}  // namespace
}  // namespace siren
