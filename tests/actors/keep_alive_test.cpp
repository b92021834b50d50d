/*
 * Checks the two components that carry their object across scene loads, StayAwake and
 * DontDestroyOnLoad. A reload builds fresh copies of both objects, and the copies must go while
 * the first instances stay. The created flag behind this is kept per component type and per world,
 * which the last two tests check separately.
 */
#include "actors/keep_alive.h"

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace siren {
namespace {

// Returns all matches, so a test can tell a surviving duplicate from a single instance.
std::vector<GameObject*> Named(World& world, std::string_view name) {
    std::vector<GameObject*> out;
    for (GameObject* o : world.AllObjects())
        if (o->name() == name) out.push_back(o);
    return out;
}

TEST(ActorKeepAlive, ASecondLoadKeepsTheFirstInstanceOnly) {
    testing::Harness h;
    // The builder runs on every load, so a reload really does create a second Awake and Keeper.
    h.world.AddScene({"MainMenu", [](World& w) {
                          w.CreateObject("Awake").AddComponent<StayAwake>();
                          w.CreateObject("Keeper").AddComponent<DontDestroyOnLoad>();
                          w.CreateObject("Menu");
                      }});
    h.world.LoadScene("MainMenu");
    h.Step();
    ASSERT_EQ(Named(h.world, "Awake").size(), 1u);
    // A reference tests false once its object is destroyed, which tells the first instance from a
    // replacement of the same name.
    const ObjectRef awake = Named(h.world, "Awake")[0];
    const ObjectRef keeper = Named(h.world, "Keeper")[0];
    EXPECT_EQ(h.world.application().sleepTimeout, -1);
    EXPECT_EQ(h.log.Count("Dont destroy : Keeper"), 1);

    for (int load = 0; load < 2; ++load) {
        // Moved off -1 so that the check below proves a new write by the copy.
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
    // One line from the first Keeper and one from each of the two copies, which log before they
    // go.
    EXPECT_EQ(h.log.Count("Dont destroy : Keeper"), 3);
}

TEST(ActorKeepAlive, TheFlagsAreSeparate) {
    testing::Harness h;
    GameObject& awake = h.Object("Awake");
    awake.AddComponent<StayAwake>();
    EXPECT_TRUE(StayAwake::created(h.world));
    EXPECT_FALSE(DontDestroyOnLoad::created(h.world));
    h.Object("Keeper").AddComponent<DontDestroyOnLoad>();
    EXPECT_TRUE(DontDestroyOnLoad::created(h.world));
    // Adding the component is enough to move the object; no frame has run.
    EXPECT_EQ(awake.scene(), kPersistentScene);
}

// Two worlds alive in one process (a run and its replay): the second keeps
// its own first instance instead of seeing the other world's.
TEST(ActorKeepAlive, EachWorldKeepsItsOwnSurvivor) {
    testing::Harness first;
    const ObjectRef kept = &first.Object("Awake");
    kept->AddComponent<StayAwake>();
    testing::Harness second;
    EXPECT_FALSE(StayAwake::created(second.world));
    const ObjectRef own = &second.Object("Awake");
    own->AddComponent<StayAwake>();
    // Gives a pending destruction a frame to take effect before own is checked.
    second.Step();
    EXPECT_TRUE(own) << "not destroyed as a copy of the first world's";
    EXPECT_TRUE(StayAwake::created(second.world));
    EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace siren
