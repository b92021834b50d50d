// The gameplay HUD as shipped, laid out on the window shapes players have:
// no two read-outs or buttons cover each other, the touch buttons included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/app_context.h"
#include "platform/desktop/touch_controls.h"
#include "platform/desktop/ui_layout.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

// Resolves an object's rectangle down from its canvas, shown or not.
RectTransform::Rect RectOf(const GameObject& o, Vec2 canvas) {
    std::vector<const RectTransform*> chain;
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        if (t->gameObject().GetComponent<Canvas>()) break;
        if (const auto* r = t->gameObject().GetComponent<RectTransform>()) chain.push_back(r);
    }
    RectTransform::Rect rect{0, 0, canvas.x, canvas.y};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) rect = (*it)->ResolveIn(rect);
    return rect;
}

bool Overlap(const RectTransform::Rect& a, const RectTransform::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The mission description is a dialog the player opens on purpose, in the
// middle of the screen; it may cover the tutorial's prompt while it is open.
bool DialogOverPrompt(const std::string& a, const std::string& b) {
    return (a == "Mission Panel" && b == "Tutorial 1") ||
           (a == "Tutorial 1" && b == "Mission Panel");
}

TEST(HudLayout, NothingOverlapsAtAnyCommonWindowShape) {
    testing::TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    testing::Harness h;
    PrefsStore::Open(dir / "prefs.sqlite3");
    Preferences::ForgetInstanceForTests();
    ASSERT_TRUE(RegisterContentScenes(h.world, ContentDir()));
    h.world.LoadScene("GamePlay");
    h.Step();
    const char* names[] = {"Pause Button", "Help Button", "Mission Open",  "Health Bar",
                           "Siren Button", "Timer",       "Distance",      "Speed",
                           "Minimap",      "Briefing",    "Mission Panel", "Tutorial 1"};
    // 16:9, 4:3, 21:9 and the smallest window, on plain and dense screens.
    const std::pair<int, int> windows[] = {{1920, 1080}, {1024, 768}, {2560, 1080}, {800, 600}};
    std::vector<std::pair<int, int>> sizes;
    for (const auto& [w, hgt] : windows)
        for (float dpi : {96.0f, 144.0f, 192.0f}) {
            const Vec2 px = WindowSizeForDpi(Vec2(w, hgt), dpi, false, {3840, 2160});
            sizes.emplace_back(int(px.x), int(px.y));
        }
    for (const auto& [w, hgt] : sizes) {
        const Vec2 canvas = UiCanvasSize(w, hgt);
        std::vector<std::pair<std::string, RectTransform::Rect>> placed;
        for (const char* name : names) {
            const GameObject* found = nullptr;
            for (const GameObject* o : h.world.AllObjects())
                if (o->name() == name) found = o;
            ASSERT_NE(found, nullptr) << name;
            placed.emplace_back(name, RectOf(*found, canvas));
        }
        const TouchLayout touch = LayoutTouchControls(canvas);
        for (size_t i = 0; i < touch.rects.size(); ++i)
            placed.emplace_back("touch " + std::to_string(i), touch.rects[i]);
        for (size_t i = 0; i < placed.size(); ++i) {
            const auto& r = placed[i].second;
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= canvas.x + 0.01f &&
                        r.y + r.height <= canvas.y + 0.01f)
                << placed[i].first << " leaves the " << w << "x" << hgt << " window";
            for (size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(Overlap(r, placed[j].second) &&
                             !DialogOverPrompt(placed[i].first, placed[j].first))
                    << placed[i].first << " and " << placed[j].first << " overlap at " << w << "x"
                    << hgt;
        }
    }
    Preferences::ForgetInstanceForTests();
}

}  // namespace
}  // namespace siren
