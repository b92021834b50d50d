/*
 * Checks how the world swaps scenes: when a load takes effect, in what order the new components
 * wake and start, which objects survive, and what an unknown name does. The fixture registers two
 * small scenes as builder functions. The tests request a load by name and step the world, because
 * the swap waits for the end of a frame.
 */
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace siren {
namespace {

// Shared by every probe, whichever scene built it. Globals outlive a test, so the fixture zeroes
// them before each one.
int gStarts = 0, gAwakesBeforeFirstStart = 0, gAwakes = 0;

struct Probe : Component {
    void Awake() override { ++gAwakes; }
    void Start() override {
        // Only the very first Start takes the snapshot. With three probes it reads 3 if all woke
        // beforehand, but 1 if each object woke and started in turn.
        if (gStarts++ == 0) gAwakesBeforeFirstStart = gAwakes;
    }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        gStarts = gAwakes = gAwakesBeforeFirstStart = 0;
        h.world.AddScene({"MainMenu", [](World& w) {
                              for (int i = 0; i < 3; ++i)
                                  w.CreateObject("menu").AddComponent<Probe>();
                          }});
        h.world.AddScene({"GamePlay", [](World& w) {
                              w.CreateObject("Game Manager").SetTag("GameManager");
                              w.CreateObject("car").AddComponent<Probe>();
                          }});
    }
    testing::Harness h;
};

TEST_F(SceneTest, LoadReplacesAtEndOfFrameAndAwakesAllBeforeAnyStart) {
    h.world.LoadScene("MainMenu");
    EXPECT_EQ(h.world.Find("menu"), nullptr);
    h.Step();
    EXPECT_EQ(h.world.activeSceneName(), "MainMenu");
    // The first step ends with the load, so the new objects need another frame for their Start.
    h.Step();
    EXPECT_EQ(gAwakesBeforeFirstStart, 3);

    h.world.LoadScene("GamePlay");
    h.Step();
    EXPECT_EQ(h.world.Find("menu"), nullptr);
    EXPECT_NE(h.world.FindWithTag("GameManager"), nullptr);
}

TEST_F(SceneTest, PersistentObjectsSurviveLoads) {
    GameObject& keeper = h.Object("Zenta");
    h.world.DontDestroyOnLoad(keeper);
    GameObject& temp = h.Object("temp");
    // The loads free temp, so a plain reference to it would dangle; an ObjectRef can still be
    // tested and turns false.
    ObjectRef keeperRef = &keeper, tempRef = &temp;
    h.world.LoadScene("GamePlay");
    h.Step();
    h.world.LoadScene("MainMenu");
    h.Step();
    EXPECT_TRUE(keeperRef);
    EXPECT_FALSE(tempRef);
}

struct DestroysItselfOnDisable : Component {
    void OnDisable() override { world().Destroy(gameObject()); }
};

// The unload frees the object before its queued destruction runs; the next
// scene's objects may then sit in its memory.
TEST_F(SceneTest, AnObjectDestroyedAsItsSceneUnloadsTakesNoOtherWithIt) {
    h.world.AddScene({"Doomed", [](World& w) {
                          for (int i = 0; i < 2; ++i)
                              w.CreateObject("doomed").AddComponent<DestroysItselfOnDisable>();
                      }});
    h.world.LoadScene("Doomed");
    h.Step();
    h.world.LoadScene("GamePlay");
    h.Step();
    // Gives a destruction queued during the unload a frame to run in before the new scene's
    // objects are looked up.
    h.Step();
    EXPECT_NE(h.world.FindWithTag("GameManager"), nullptr);
    EXPECT_NE(h.world.Find("car"), nullptr);
}

TEST_F(SceneTest, AsyncLoadReportsProgressThenCompletes) {
    AsyncOperation op = h.world.LoadSceneAsync("GamePlay");
    ASSERT_TRUE(op.valid());
    EXPECT_FALSE(op.isDone());
    float last = op.progress();
    int frames = 0;
    while (!op.isDone() && frames < 100) {
        h.Step();
        EXPECT_GE(op.progress(), last);
        last = op.progress();
        ++frames;
    }
    EXPECT_TRUE(op.isDone());
    EXPECT_GT(frames, 1) << "completes at the end of a later frame";
    EXPECT_EQ(h.world.activeSceneName(), "GamePlay");
}

TEST_F(SceneTest, UnknownSceneWritesErrorAndChangesNothing) {
    h.world.LoadScene("GamePlay");
    h.Step();
    h.world.LoadScene("Nowhere");
    EXPECT_FALSE(h.world.LoadSceneAsync("Nowhere").valid());
    h.Step();
    EXPECT_EQ(h.world.activeSceneName(), "GamePlay");
    // One line for each of the two refused requests, the plain and the async one.
    EXPECT_EQ(h.log.lines().size(), 2u);
}

}  // namespace
}  // namespace siren
