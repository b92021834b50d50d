/*
 * Checks calls made by operation name, either deferred through Invoke or delivered at once through
 * SendMessage, and the world's lookups by tag, name and type. Counter registers its methods under
 * names and keeps what each call did in its fields, which the tests read after stepping the
 * harness. Deferred calls fall due in game time and run as frames are stepped, so a test has to
 * advance the world before it looks. The lookup tests change, switch off and destroy objects, then
 * check that answers keep creation order and hold no leftovers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace siren {
namespace {

// The -1 values mark a call that has not happened, since the tests pass 7 as the argument and game
// time doesn't go below zero.
struct Counter : Component {
    int pings = 0;
    int lastArg = -1;
    std::string lastText;
    double firedAt = -1;
    void Ping() {
        ++pings;
        firedAt = world().time().time;
    }
    void Take(int v) { lastArg = v; }
    void Say(std::string s) { lastText = std::move(s); }
    void Again() {
        ++pings;
        Invoke("Again", 0);  // must wait for the next frame, not loop
    }
};

// Invoke and SendMessage look operations up by these strings, so a method is reachable by name
// through its entry here. Take and Say cover an int and a string argument.
SIREN_COMPONENT(Counter) {
    c.op("Ping", &Counter::Ping);
    c.op("Take", &Counter::Take);
    c.op("Say", &Counter::Say);
    c.op("Again", &Counter::Again);
}

// Registers no operations, so messages find nothing to call on it.
struct Silent : Component {};

// The call is due at 1.0 s of game time: 0.5 s pass, the 5 s under a zero scale add nothing, and
// 0.6 s more carry the clock to 1.1.
TEST(Invoke, RunsAfterGameTimeAndIsHeldByPause) {
    testing::Harness h;
    auto& c = h.Object("o").AddComponent<Counter>();
    c.Invoke("Ping", 1.0f);
    h.Advance(0.5);
    h.world.SetTimeScale(0);
    h.Advance(5);
    EXPECT_EQ(c.pings, 0) << "a time scale of 0 holds deferred calls";
    h.world.SetTimeScale(1);
    h.Advance(0.6);
    EXPECT_EQ(c.pings, 1);
    // Calls run on frame boundaries, so this one may come up to one sixtieth of a second after its
    // due time.
    EXPECT_NEAR(c.firedAt, 1.0, 1.0 / 60 + 1e-6);
}

TEST(Invoke, SurvivesDeactivationAndDisableButNotDestruction) {
    testing::Harness h;
    GameObject& o = h.Object("o");
    auto& c = o.AddComponent<Counter>();
    c.Invoke("Ping", 0.1f);
    o.SetActive(false);
    h.Advance(0.2);
    EXPECT_EQ(c.pings, 1) << "never cancelled by deactivation";

    // The object is still inactive here, so the call is both scheduled and run with object and
    // component switched off.
    c.SetEnabled(false);
    c.Invoke("Ping", 0.1f);
    h.Advance(0.2);
    EXPECT_EQ(c.pings, 2);

    c.Invoke("Ping", 0.1f);
    h.world.Destroy(o);
    // Stepping 0.2 s passes both the end of the frame, when the object goes, and the call's due
    // time of 0.1 s.
    h.Advance(0.2);  // nothing to assert on the dead component: it must simply not crash
    EXPECT_EQ(h.world.pendingInvokes(), 0u);
}

TEST(Invoke, SameDueTimeFiresInSchedulingOrderAndSelfRescheduleWaits) {
    testing::Harness h;
    auto& a = h.Object("a").AddComponent<Counter>();
    auto& b = h.Object("b").AddComponent<Counter>();
    std::vector<std::string> order;
    h.world.observers().onCall = [&](const Component& c, const OpInfo&, const Arg&, CallVia) {
        order.push_back(c.name());
    };
    // The younger object schedules first, so b before a shows that scheduling order settles the
    // tie and creation order doesn't.
    b.Invoke("Ping", 0.5f);
    a.Invoke("Ping", 0.5f);
    h.Advance(0.6);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));

    // The tie test above already pinged a once; the reset leaves the count to Again alone.
    a.pings = 0;
    a.Invoke("Again", 0);
    h.Step(3);
    EXPECT_EQ(a.pings, 3) << "once per frame";
}

TEST(Invoke, UnknownNameWritesErrorAndSchedulesNothing) {
    testing::Harness h;
    auto& c = h.Object("o").AddComponent<Counter>();
    // The name is checked when the call is scheduled: the error is there without a single frame
    // being stepped.
    c.Invoke("Nope", 0.1f);
    EXPECT_EQ(h.world.pendingInvokes(), 0u);
    ASSERT_EQ(h.log.lines().size(), 1u);
    EXPECT_EQ(h.log.lines()[0].level, LogLevel::Error);
}

TEST(SendMessage, CallsEveryComponentWithTheOperationEnabledOrNot) {
    testing::Harness h;
    GameObject& o = h.Object("Game Manager");
    auto& a = o.AddComponent<Counter>();
    // Sits between the two counters to show that a component without the operation neither stops
    // delivery nor logs anything while others receive.
    o.AddComponent<Silent>();
    auto& b = o.AddComponent<Counter>();
    b.SetEnabled(false);
    o.SendMessage("Ping");
    EXPECT_EQ(a.pings, 1);
    EXPECT_EQ(b.pings, 1);

    o.SendMessage("Take", 7);
    o.SendMessage("Say", std::string("hi"));
    EXPECT_EQ(a.lastArg, 7);
    EXPECT_EQ(b.lastText, "hi");
    EXPECT_TRUE(h.log.lines().empty());
}

TEST(SendMessage, NoReceiverAndInactiveObject) {
    testing::Harness h;
    GameObject& o = h.Object("Game Manager");
    o.AddComponent<Silent>();
    o.SendMessage("Ping");
    EXPECT_EQ(h.log.Count("SendMessage Ping has no receiver on \"Game Manager\"."), 1);
    // The braces stand in for an empty argument so that the flag after it can be given. The log
    // stays at the one line from before.
    o.SendMessage("Ping", {}, /*requireReceiver=*/false);
    EXPECT_EQ(h.log.lines().size(), 1u);

    auto& c = o.AddComponent<Counter>();
    o.SetActive(false);
    o.SendMessage("Ping");
    EXPECT_EQ(c.pings, 0) << "an inactive object receives nothing";
    EXPECT_EQ(h.log.lines().size(), 1u) << "and nothing is logged";
}

TEST(Find, ActiveObjectsOnlyFirstInCreationOrder) {
    testing::Harness h;
    GameObject& first = h.Object("Car");
    first.SetTag("Player");
    GameObject& second = h.Object("Car");
    second.SetTag("Player");
    EXPECT_EQ(h.world.FindWithTag("Player"), &first);
    EXPECT_EQ(h.world.Find("Car"), &first);
    first.SetActive(false);
    EXPECT_EQ(h.world.FindWithTag("Player"), &second);
    EXPECT_EQ(h.world.Find("Car"), &second);
    EXPECT_EQ(h.world.FindGameObjectsWithTag("Player").size(), 1u);
    // Retagging counts at once, without a frame. The first car still carries the tag but is
    // inactive, so the lookup finds nothing.
    second.SetTag("Untagged");
    EXPECT_EQ(h.world.FindWithTag("Player"), nullptr);
    first.SetActive(true);
    EXPECT_EQ(h.world.FindWithTag("Player"), &first);

    auto& counter = second.AddComponent<Counter>();
    EXPECT_EQ(h.world.FindObjectOfType<Counter>(), &counter);
    EXPECT_EQ(h.world.FindObjectOfType<Silent>(), nullptr);
}

// The tag and name indexes keep one entry per object however often it has
// been retagged or renamed: a stale entry outlives a destroyed object and
// then answers for whatever object takes its memory next.
TEST(Find, RetagsAndRenamesThenDestroyLeaveNoStaleEntry) {
    struct Case {
        std::vector<std::string> keys;  // what x is set to, in order
        bool destroy;
    };
    // The sequences end on T or on U and come back to T up to three times, because returning to a
    // key is where a second entry for the same object could be left behind.
    const Case cases[] = {
        {{"T"}, true},
        {{"T", "U", "T"}, true},
        {{"T", "U", "T"}, false},
        {{"T", "U", "T", "U", "T"}, false},
        {{"T", "U", "T", "U", "T"}, true},
        {{"T", "U", "T", "U"}, false},
        {{"T", "U", "T", "U"}, true},
        {{"U", "T", "T", "U", "T"}, true},
    };
    for (const bool byName : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.keys) + (c.destroy ? " destroyed" : "") +
                         (byName ? " by name" : " by tag"));
            // A fresh world for each case keeps index contents and freed memory from carrying
            // over.
            testing::Harness h;
            auto set = [byName](GameObject& o, const std::string& key) {
                byName ? o.SetName(key) : o.SetTag(key);
            };
            GameObject& x = h.Object("x");
            GameObject& b = h.Object("b");
            GameObject& d = h.Object("d");
            // Two newer objects under T keep the removals below the sweep.
            set(b, "T");
            set(d, "T");
            for (const std::string& key : c.keys) set(x, key);
            if (c.destroy) h.world.Destroy(x);
            // Destruction waits for the end of the frame, so x has to be stepped away before the
            // next object can take its place.
            h.Step();
            h.Object("fresh");  // may take the freed object's memory

            // x was created before b and d, so it leads the answer under T although it got the key
            // last. For the kept case T, U, T, U the answer under T is b and d, and under U it is
            // x.
            const bool xInT = !c.destroy && c.keys.back() == "T";
            if (byName) {
                EXPECT_EQ(h.world.Find("T"), xInT ? &x : &b);
                EXPECT_EQ(h.world.Find("U"), !c.destroy && c.keys.back() == "U" ? &x : nullptr);
                continue;
            }
            const std::vector<GameObject*> inT =
                xInT ? std::vector<GameObject*>{&x, &b, &d} : std::vector<GameObject*>{&b, &d};
            EXPECT_EQ(h.world.FindGameObjectsWithTag("T"), inT);
            EXPECT_EQ(h.world.FindWithTag("T"), inT.front());
            EXPECT_EQ(h.world.FindGameObjectsWithTag("U").size(),
                      !c.destroy && c.keys.back() == "U" ? 1u : 0u);
        }
    }
}

// Has no registration or members of its own; it is there to be found both as itself and as a
// Counter.
struct LoudCounter : Counter {};

// Finds by type read a list per class that a destruction reorders; the
// answers must still come in creation order, subclasses included.
TEST(Find, ByTypeInCreationOrderAfterDestructions) {
    testing::Harness h;
    auto& a = h.Object("a").AddComponent<Counter>();
    auto& b = h.Object("b").AddComponent<LoudCounter>();
    auto& c = h.Object("c").AddComponent<Counter>();
    auto& d = h.Object("d").AddComponent<Counter>();
    auto& e = h.Object("e").AddComponent<Counter>();
    // Removes the first entry and one from the middle. If the last entry were moved into a gap, e
    // could come before b or c, which the expected b, c, e would catch.
    h.world.Destroy(a);
    h.world.Destroy(d);
    h.Step();
    EXPECT_EQ(h.world.FindObjectsOfType<Counter>(), (std::vector<Counter*>{&b, &c, &e}));
    EXPECT_EQ(h.world.FindObjectsOfType<LoudCounter>(), std::vector<LoudCounter*>{&b});
    EXPECT_EQ(h.world.FindObjectOfType<Counter>(), &b);
    b.gameObject().SetActive(false);
    EXPECT_EQ(h.world.FindObjectOfType<Counter>(), &c);
}

}  // namespace
}  // namespace siren
