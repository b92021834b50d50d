// The shipped gameplay scene as a player meets it: the drive's read-outs
// on screen in every window shape, the back key, and what stands beside
// the roads.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "mission/game_manager.h"
#include "platform/desktop/ui_layout.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_service.h"
#include "platform/render/render.h"
#include "platform/scene/content.h"
#include "platform/scene/road_graph.h"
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

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const float t = std::clamp(glm::dot(p - a, d) / glm::dot(d, d), 0.0f, 1.0f);
    return glm::length(p - (a + t * d));
}

// Trees and street furniture stand on sidewalks, lawns and banks, never
// in a lane, wherever the generator puts them.
TEST(CityScene, TreesAndStreetFurnitureStandClearOfTheLanes) {
    City city(3);
    std::string error;
    const auto roads = RoadGraph::Load(ContentDir() / "roads.json", error);
    ASSERT_TRUE(roads) << error;
    const std::set<std::string> standing{"tree", "park_tree", "bench", "bin", "lamp", "fountain"};
    int checked = 0;
    for (MeshRenderer* r : city.h.world.FindObjectsOfType<MeshRenderer>()) {
        if (r->mesh != MeshKind::Model || !standing.contains(r->model)) continue;
        ++checked;
        const Vec3 p = r->transform().position();
        for (auto [a, b] : roads->edges) {
            const float d =
                DistanceToSegment({p.x, p.z}, roads->nodes[size_t(a)], roads->nodes[size_t(b)]);
            EXPECT_GT(d, roads->roadWidth / 2 + 1)
                << r->gameObject().name() << " at " << p.x << ", " << p.z << " stands in a lane";
        }
    }
    EXPECT_GT(checked, 100);
}

// What stands up in the park is something the car crashes into, as the
// street's lamp posts are: a crash object's collider over it, and no other
// collider on top of it.
TEST(CityScene, TheParksTreesHedgesAndFurnitureAreCrashObjects) {
    City city(3);
    GameObject* park = city.h.world.Find("Park");
    ASSERT_NE(park, nullptr);
    const std::set<std::string> standing{"tree", "park_tree", "bench", "bin", "lamp", "fountain"};
    PhysicsService& physics = city.h.world.Service<PhysicsService>();
    int checked = 0;
    for (MeshRenderer* r : park->GetComponentsInChildren<MeshRenderer>()) {
        const bool hedge = r->gameObject().name() == "Hedge";
        if (!hedge && (r->mesh != MeshKind::Model || !standing.contains(r->model))) continue;
        ++checked;
        const Vec3 p = r->transform().position();
        PhysicsService::RaycastHit hit;
        ASSERT_TRUE(physics.Raycast({p.x, 30, p.z}, {p.x, 0.05f, p.z}, hit))
            << r->gameObject().name() << " at " << p.x << ", " << p.z << " has no collider";
        EXPECT_EQ(hit.gameObject, &r->gameObject())
            << r->gameObject().name() << " at " << p.x << ", " << p.z << " lies under "
            << hit.gameObject->name();
        EXPECT_TRUE(hit.gameObject->CompareTag("EnvObjs")) << hit.gameObject->name();
        EXPECT_GT(hit.point.y, 0.8f) << r->gameObject().name() << " is too low to hit";
        // Down to the ground, or a car's bumper passes under it.
        if (const auto* box = hit.gameObject->GetComponent<BoxCollider>()) {
            const float scale = hit.gameObject->transform().lossyScale().y;
            EXPECT_LT(hit.gameObject->transform().position().y +
                          (box->center.y - box->size.y / 2) * scale,
                      0.3f)
                << r->gameObject().name() << " floats over the ground";
        }
    }
    EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace siren
