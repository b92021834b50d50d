/*
 * Drives a player car into tagged objects and checks what the contact hooks do: the message sent
 * to the game manager, the change to the struck object, and the crash handling that runs
 * alongside. Most tests build a scene, drive until the first crash and then keep pressing or back
 * away, which separates one lasting contact from a new hit. The water test uses a volume the car
 * can enter and counts physics steps instead.
 */
#include "actors/vehicle_contact_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/animation.h"
#include "tests/actors/sensor_scene.h"

namespace siren {
namespace {

using testing::Box;
using testing::ContactRecorder;
using testing::Drive;
using testing::DriveUntilCrash;
using testing::Ground;
using testing::Harness;
using testing::PlayerCar;
using testing::SensorTestManager;
using testing::Steps;

// Keeps the collision messages in the order they arrived and leaves out other calls to the
// manager. Comparing the result with a list therefore checks number, order and names at once.
std::vector<std::string> ContactMessages(const SensorTestManager& gm) {
    std::vector<std::string> out;
    for (const auto& c : gm.calls)
        if (c.op.starts_with("OnPlayerCollision")) out.push_back(c.op);
    return out;
}

// Something 8 m ahead of the car, across the road.
GameObject& Obstacle(Harness& h, const std::string& tag) {
    GameObject& o = Box(h, "Obstacle", {0, 1, 10}, {6, 2, 1});
    o.SetTag(tag);
    return o;
}

// The comparison yields 0 or 1, so n grows by one for each "crash" clip played.
int CrashSounds(Harness& h) {
    int n = 0;
    for (const PlayedSound& s : h.world.Service<Audio>().played()) n += s.clip == "crash";
    return n;
}

TEST(ContactHooksTest, EachTagReachesTheManagerAndTheCrashHandlingStillRuns) {
    struct Case {
        std::string tag;
        std::vector<std::string> messages;
        std::string tagAfter;
    };
    // Only the Actor row changes its tag, to "Untagged". The WaterPlane row expects no message
    // because the obstacle here is solid; hitting it writes the "Boat Mission" line instead.
    const Case cases[] = {
        {"Citizens", {"OnPlayerCollision_Citizen"}, "Citizens"},
        {"EnvObjs", {"OnPlayerCollision_Env"}, "EnvObjs"},
        {"WaterPlane", {}, "WaterPlane"},
        {"Actor", {"OnPlayerCollision_Actor"}, "Untagged"},
        {"Player", {}, "Player"},
        {"Untagged", {}, "Untagged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // A new world for each row keeps crash counts, sounds and log lines from carrying over to
        // the next tag.
        Harness h;
        Ground(h);
        auto& gm = SensorTestManager::Create(h);
        VehicleController& car = PlayerCar(h, &gm);
        GameObject& obstacle = Obstacle(h, c.tag);
        DriveUntilCrash(h, car);
        Drive(h, 1, 1);  // pressed on: still the one contact

        EXPECT_EQ(ContactMessages(gm), c.messages);
        EXPECT_EQ(obstacle.tag(), c.tagAfter);
        EXPECT_EQ(h.log.Count("Boat Mission"), c.tag == "WaterPlane" ? 1 : 0);
        EXPECT_EQ(car.crashes(), 1);
        EXPECT_EQ(CrashSounds(h), 1);
    }
}

TEST(ContactHooksTest, AStruckCitizenFallsAndEveryNewHitIsReported) {
    Harness h;
    Ground(h);
    auto& gm = SensorTestManager::Create(h);
    VehicleController& car = PlayerCar(h, &gm);
    GameObject& citizen = Obstacle(h, "Citizens");
    auto& animator = citizen.AddComponent<Animator>();
    auto& hits = citizen.AddComponent<ContactRecorder>();

    DriveUntilCrash(h, car);
    // Another second of pressing against the citizen extends the same contact, so the manager's
    // count has to stay at 1.
    Drive(h, 1, 1);
    EXPECT_EQ(animator.GetInteger("CitizenAnim"), 4);
    EXPECT_EQ(gm.Count("OnPlayerCollision_Citizen"), 1);

    animator.SetInteger("CitizenAnim", 0);  // back on its feet
    // Reversing for 1.5 s breaks the contact, so the next crash is a new hit. As the animator was
    // set back to 0, the final value of 4 can only come from that second hit.
    Drive(h, -1, 1.5f);
    DriveUntilCrash(h, car);
    Drive(h, 1, 0.5f);
    // The recorder on the citizen counts the contacts themselves. It shows that there really were
    // two, which gives the manager's count of 2 its meaning.
    EXPECT_EQ(hits.Count("collision"), 2);
    EXPECT_EQ(gm.Count("OnPlayerCollision_Citizen"), 2);
    EXPECT_EQ(animator.GetInteger("CitizenAnim"), 4);
}

TEST(ContactHooksTest, RammingTheSameActorTwiceCountsOnce) {
    Harness h;
    Ground(h);
    auto& gm = SensorTestManager::Create(h);
    VehicleController& car = PlayerCar(h, &gm);
    GameObject& actor = Obstacle(h, "Actor");
    auto& hits = actor.AddComponent<ContactRecorder>();

    // Each round crashes, presses on briefly and then backs off, so the second round starts from a
    // clear gap and makes a contact of its own.
    for (int ram = 0; ram < 2; ++ram) {
        DriveUntilCrash(h, car);
        Drive(h, 1, 0.3f);
        Drive(h, -1, 1.5f);
    }
    // Two contacts but one message: the first hit retags the actor "Untagged", and that tag sends
    // nothing, as the table in the first test shows.
    EXPECT_EQ(hits.Count("collision"), 2);
    EXPECT_EQ(gm.Count("OnPlayerCollision_Actor"), 1);
    EXPECT_EQ(actor.tag(), "Untagged");
}

TEST(ContactHooksTest, WaterTriggerReportsInEveryStepInsideAndNoneWhilePaused) {
    Harness h;
    Ground(h);
    auto& gm = SensorTestManager::Create(h);
    VehicleController& car = PlayerCar(h, &gm);
    Box(h, "Lake", {0, 0.5f, 15}, {20, 1, 20}, true).SetTag("WaterPlane");

    Drive(h, 1, 2);
    Drive(h, 0, 1, 0, true);  // stopped in the water
    const std::vector<int> steps = gm.StepsOf("OnPlayerCollision_Water");
    // This guards the checks below: with an empty list the loop would prove nothing and back()
    // would be undefined.
    ASSERT_GT(steps.size(), 20u);
    // Each report must come exactly one step after the one before, so neither a gap nor a double
    // report passes. The last one must belong to the current step, which shows that a car at rest
    // in the water still reports.
    for (size_t i = 1; i < steps.size(); ++i) ASSERT_EQ(steps[i], steps[i - 1] + 1) << i;
    EXPECT_EQ(steps.back(), testing::StepNumber(h.world));
    EXPECT_FALSE(h.log.Contains("Boat Mission"));  // only a solid water surface logs it

    // At time scale 0, 30 frames pass without a new report. Once the scale is back at 1, five
    // physics steps must add exactly five.
    h.world.SetTimeScale(0);
    h.Step(30);
    EXPECT_EQ(gm.StepsOf("OnPlayerCollision_Water").size(), steps.size());
    h.world.SetTimeScale(1);
    Steps(h, 5);
    EXPECT_EQ(gm.StepsOf("OnPlayerCollision_Water").size(), steps.size() + 5);

    car.transform().SetPosition({0, 1.2f, -20});  // out of the water
    // Two steps let the move out of the water take effect before the count is taken; the ten after
    // that must add nothing.
    Steps(h, 2);
    const size_t out = gm.StepsOf("OnPlayerCollision_Water").size();
    Steps(h, 10);
    EXPECT_EQ(gm.StepsOf("OnPlayerCollision_Water").size(), out);
}

TEST(ContactHooksTest, AMissingReceiverIsLoggedAndTheVehicleGoesOn) {
    struct Case {
        const char* what;
        bool managerObject;
        std::string line;
    };
    // A message can miss its target in two ways, each with its own log line: no active object has
    // the name, or the object exists but lacks the operation.
    const Case cases[] = {
        {"no manager object", false,
         "SendMessage OnPlayerCollision_Citizen has no receiver: there is no active object "
         "named \"Game Manager\"."},
        {"an object without the operation", true,
         "SendMessage OnPlayerCollision_Citizen has no receiver on \"Game Manager\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Ground(h);
        if (c.managerObject) h.Object("Game Manager");
        VehicleController& car = PlayerCar(h, nullptr);
        GameObject& citizen = Obstacle(h, "Citizens");
        auto& animator = citizen.AddComponent<Animator>();
        DriveUntilCrash(h, car);

        // The missing receiver costs only the message. The citizen still falls, and the crash is
        // still counted, heard and turned into damage.
        EXPECT_TRUE(h.log.Contains(c.line));
        EXPECT_EQ(animator.GetInteger("CitizenAnim"), 4);
        EXPECT_EQ(car.crashes(), 1);
        EXPECT_EQ(CrashSounds(h), 1);
        EXPECT_GT(car.damage(), 0);
    }
}

}  // namespace
}  // namespace siren
