// The shipped gameplay scene as a player meets it: the drive's read-outs
// on screen in every window shape, and the back key.
#include <gtest/gtest.h>

#include <string>

#include "mission/game_manager.h"
#include "platform/desktop/ui_layout.h"
#include "platform/scene/content.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

struct City {
    testing::Harness h;
    GameManager* gm = nullptr;

    explicit City(int level) {
        EXPECT_TRUE(RegisterContentScenes(h.world));
        Preferences::Instance().SetLevel(level);
        h.world.LoadScene("GamePlay");
        h.Step(2);
        GameObject* o = h.world.Find("Game Manager");
        gm = o ? o->GetComponent<GameManager>() : nullptr;
    }
    // Before the manager's start every object of the scene is still on.
    bool Driving() const {
        GameObject* ui = gm->gamePlayUi.get();
        return (gm->task == 2 || gm->task == 4) && ui && ui->activeInHierarchy();
    }
    void UntilDriving() {
        for (int i = 0; i < 60 * 40 && !Driving(); ++i) h.Step();
        ASSERT_TRUE(Driving());
    }
    void Escape() {
        h.Tap(KeyCode::Escape);
        h.Step(2);
    }
};

std::string NameOf(const UiItem& item) {
    return item.component ? item.component->gameObject().name() : "?";
}

TEST(CityScene, TheDrivesReadOutsFitEveryWindowShape) {
    City city(4);
    ASSERT_NE(city.gm, nullptr);
    city.UntilDriving();
    for (auto [w, h] : {std::pair{1280, 720}, {1024, 768}, {2560, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const UiFrame frame = CollectUi(city.h.world, UiCanvasSize(w, h));
        ASSERT_FALSE(frame.items.empty());
        for (const UiItem& item : frame.items) {
            const auto& r = item.rect;
            EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f &&
                        r.x + r.width <= frame.canvasSize.x + 0.5f &&
                        r.y + r.height <= frame.canvasSize.y + 0.5f)
                << NameOf(item) << " reaches off the canvas";
        }
    }
}

TEST(CityScene, EscapePausesTheDriveAndBacksOutOfThePauseScreen) {
    City city(4);
    ASSERT_NE(city.gm, nullptr);
    city.UntilDriving();
    GameObject* pause = city.gm->pauseScrn.get();
    ASSERT_NE(pause, nullptr);
    // The mission's panel, when it is up, is the topmost thing.
    if (Button* close = FindButton(city.h.world, "Mission Close")) {
        city.Escape();
        EXPECT_FALSE(close->gameObject().activeInHierarchy());
        EXPECT_FALSE(pause->activeSelf());
    }
    city.Escape();
    EXPECT_TRUE(pause->activeSelf());
    EXPECT_EQ(city.h.world.timeScale(), 0);
    EXPECT_EQ(FindButton(city.h.world, "Mission Open"), nullptr)
        << "the mission's i button is no press over the pause screen";

    city.Escape();
    EXPECT_FALSE(pause->activeSelf());
    EXPECT_EQ(city.h.world.timeScale(), 1);
    EXPECT_TRUE(city.Driving());
}

}  // namespace
}  // namespace siren
