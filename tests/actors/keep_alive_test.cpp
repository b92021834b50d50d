#include "actors/keep_alive.h"

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace siren {
namespace {

std::vector<GameObject*> Named(World& world, std::string_view name) {
    std::vector<GameObject*> out;
    for (GameObject* o : world.AllObjects())
        if (o->name() == name) out.push_back(o);
    return out;
}

TEST(ActorKeepAlive, ASecondLoadKeepsTheFirstInstanceOnly) {
    testing::Harness h;
    h.world.AddScene({"MainMenu", [](World& w) {
                          w.CreateObject("Awake").AddComponent<StayAwake>();
                          w.CreateObject("Keeper").AddComponent<DontDestroyOnLoad>();
                          w.CreateObject("Menu");
                      }});
    h.world.LoadScene("MainMenu");
    h.Step();
    ASSERT_EQ(Named(h.world, "Awake").size(), 1u);
    const ObjectRef awake = Named(h.world, "Awake")[0];
    const ObjectRef keeper = Named(h.world, "Keeper")[0];
    EXPECT_EQ(h.world.application().sleepTimeout, -1);
    EXPECT_EQ(h.log.Count("Dont destroy : Keeper"), 1);

    for (int load = 0; load < 2; ++load) {
        h.world.application().sleepTimeout = -2;
        h.world.LoadScene("MainMenu");
        h.Step(2);
        EXPECT_EQ(h.world.application().sleepTimeout, -1) << "set again by the copy";
        EXPECT_EQ(Named(h.world, "Awake").size(), 1u);
        EXPECT_EQ(Named(h.world, "Keeper").size(), 1u);
        EXPECT_EQ(Named(h.world, "Menu").size(), 1u) << "the scene itself reloads";
        EXPECT_TRUE(awake) << "the first one lives on";
        EXPECT_TRUE(keeper);
    }
    EXPECT_EQ(h.log.Count("Dont destroy : Keeper"), 3);
}

TEST(ActorKeepAlive, TheFlagsAreSeparate) {
    testing::Harness h;
    GameObject& awake = h.Object("Awake");
    awake.AddComponent<StayAwake>();
    EXPECT_TRUE(StayAwake::created());
    EXPECT_FALSE(DontDestroyOnLoad::created());
    h.Object("Keeper").AddComponent<DontDestroyOnLoad>();
    EXPECT_TRUE(DontDestroyOnLoad::created());
    EXPECT_EQ(awake.scene(), kPersistentScene);
}

}  // namespace
}  // namespace siren
