/*
 * Checks the order in which a world calls component hooks and service updates, and how building,
 * switching, destroying and copying objects affect it. Recorder and the types derived from it
 * append "label.Hook" to a shared list through gEvents, which the fixture points at its own vector
 * while a test runs. A test steps the world, takes the list, which empties it, and compares it
 * with the expected order. Within a frame, Start comes before the fixed steps, then updates and
 * late updates, and destruction last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace siren {
namespace {

// Components are made by the world and hold no link to the fixture, so they reach the list through
// this pointer. While it is null, Note drops the event.
std::vector<std::string>* gEvents = nullptr;

struct Recorder : Component {
    // Add sets the label after AddComponent returns, so hooks that run inside that call note the
    // default. Tests that compare Awake by label therefore add within BeginBuild and EndBuild, or
    // on an inactive object.
    std::string label = "r";
    void Note(const std::string& what) {
        if (gEvents) gEvents->push_back(label + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Ping() { Note("Ping"); }
};

SIREN_COMPONENT(Recorder) {
    c.op("Ping", &Recorder::Ping);
}

// Holds one reference to an object, one to a component and one meant to point outside the tree,
// the three kinds the Instantiate test compares after copying.
struct Holder : Component {
    ObjectRef target;
    Ref<Recorder> recorder;
    ObjectRef outside;
};

SIREN_COMPONENT(Holder) {
    c.field("target", &Holder::target);
    c.field("recorder", &Holder::recorder);
    c.field("outside", &Holder::outside);
}

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { gEvents = &events; }
    // TearDown runs before the members are destroyed, so hooks called while the world goes down
    // find null here and write nothing.
    void TearDown() override { gEvents = nullptr; }
    Recorder& Add(GameObject& o, std::string label) {
        auto& r = o.AddComponent<Recorder>();
        r.label = std::move(label);
        return r;
    }
    // Hands the list over and leaves an empty one, so each comparison covers just the events since
    // the last call.
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
    testing::Harness h;
};

TEST_F(LifecycleTest, OrderFromCreationThroughDestruction) {
    // Building holds the hooks back until EndBuild, by which time both labels are set. Each
    // component then gets Awake and OnEnable before the next one gets its Awake.
    h.world.BeginBuild();
    GameObject& o = h.Object("o");
    Add(o, "a");
    Add(o, "b");
    h.world.EndBuild();
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));

    h.world.Frame(0.02f);  // exactly one fixed step
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate",
                                        "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
    h.world.Destroy(o);
    EXPECT_TRUE(Take().empty()) << "destruction waits for the end of the frame";
    // A frame of no length still runs the update passes but has no time for a fixed step.
    h.world.Frame(0.0f);
    // The destroyed object is updated through its last frame. OnDisable then goes in creation
    // order and OnDestroy in reverse.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Update", "b.Update", "a.LateUpdate",
                                                "b.LateUpdate", "a.OnDisable", "b.OnDisable",
                                                "b.OnDestroy", "a.OnDestroy"}));
}

// A class of its own whose Update differs from its base's: a pass must call
// each class's own hook.
struct Echo : Recorder {
    void Update() override { Note("Echo"); }
};

// Adds a recorder on its first Update.
struct Spawner : Recorder {
    bool spawned = false;
    void Update() override {
        Note("Update");
        // The exchange sets the flag and returns its old value, so a second component is not added
        // on later frames.
        if (std::exchange(spawned, true)) return;
        gameObject().AddComponent<Recorder>().label = "new";
    }
};

// Two classes are interleaved as a, e, b, f, so a pass that ran one class to its end before the
// next would give a different order.
TEST_F(LifecycleTest, UpdatesKeepCreationOrderAcrossClassesAndDestructions) {
    GameObject& o = h.Object("o");
    Add(o, "a");
    o.AddComponent<Echo>().label = "e";
    Recorder& b = Add(o, "b");
    o.AddComponent<Echo>().label = "f";
    o.AddComponent<Spawner>().label = "s";
    // Keeps the update notes and drops the rest. The dot in the suffix matters: "a.FixedUpdate"
    // and "a.LateUpdate" end in "Update" but not in ".Update".
    auto updates = [&] {
        std::vector<std::string> out;
        for (const std::string& e : Take())
            if (e.ends_with(".Update") || e.ends_with(".Echo")) out.push_back(e);
        return out;
    };
    h.Step();
    EXPECT_EQ(updates(),
              (std::vector<std::string>{"a.Update", "e.Echo", "b.Update", "f.Echo", "s.Update"}))
        << "one added during the pass waits for the next frame";
    // Destroys the component and not its object. It still updates in the coming frame, and drops
    // out of the one after.
    h.world.Destroy(b);
    h.Step();
    EXPECT_EQ(updates(), (std::vector<std::string>{"a.Update", "e.Echo", "b.Update", "f.Echo",
                                                   "s.Update", "new.Update"}));
    h.Step();
    EXPECT_EQ(updates(),
              (std::vector<std::string>{"a.Update", "e.Echo", "f.Echo", "s.Update", "new.Update"}));
}

// Adds many components of two classes on its first Update: the update lists
// grow while the pass that called it still runs (a sanitizer build shows a
// pass that reads lists moved under it).
struct Flood : Recorder {
    bool flooded = false;
    void Update() override {
        Note("Update");
        if (std::exchange(flooded, true)) return;
        // Even indexes add 100 recorders and odd ones 100 echoes, so the lists of both classes
        // grow.
        for (int i = 0; i < 200; ++i) {
            if (i % 2)
                gameObject().AddComponent<Echo>().label = "ne";
            else
                gameObject().AddComponent<Recorder>().label = "nr";
        }
    }
};

TEST_F(LifecycleTest, ManyAddedDuringThePassLeaveTheRestOfThePassWhole) {
    GameObject& o = h.Object("o");
    o.AddComponent<Flood>().label = "flood";
    Add(o, "a");
    o.AddComponent<Echo>().label = "e";
    auto updates = [&] {
        std::vector<std::string> out;
        for (const std::string& e : Take())
            if (e.ends_with(".Update") || e.ends_with(".Echo")) out.push_back(e);
        return out;
    };
    h.Step();
    // Nothing added in this pass runs in it, and the two entries after the flood are still
    // reached.
    EXPECT_EQ(updates(), (std::vector<std::string>{"flood.Update", "a.Update", "e.Echo"}));
    h.Step();
    const std::vector<std::string> second = updates();
    // The three original components plus the 200 added ones.
    ASSERT_EQ(second.size(), 203u);
    EXPECT_EQ(std::count(second.begin(), second.end(), "ne.Echo"), 100);
    EXPECT_EQ(std::count(second.begin(), second.end(), "nr.Update"), 100);
}

// Runs `act` once, from inside its Update.
struct Switcher : Recorder {
    std::function<void()> act;
    void Update() override {
        Note("Update");
        // The exchange empties act before the call and keeps the function in a temporary until the
        // call returns, so it runs once even though it lives in the member being cleared.
        if (act) std::exchange(act, nullptr)();
    }
};

// The pass skips what was switched off before it got there and reaches
// what was switched on ahead of it, in creation order, as if it checked
// each entry when it came to it.
TEST_F(LifecycleTest, SwitchesDuringThePassTakeEffectFromTheNextEntry) {
    struct Case {
        const char* name;
        const char* offBefore;  // switched off between frames, or ""
        std::function<void(Recorder& x, Switcher& s, Recorder& y, GameObject& yObject)> act;
        std::vector<std::string> thisFrame, nextFrame;
    };
    // The running order is x, s, y, e, with s doing the switching. Switching on y, which comes
    // after s, counts in the same frame, while x has already been passed and waits for the next.
    // When s switches itself off, its note for this frame is already written. Switching off y's
    // object silences both y and e.
    const std::vector<Case> cases = {
        {"later one off",
         "",
         [](Recorder&, Switcher&, Recorder& y, GameObject&) { y.SetEnabled(false); },
         {"x.Update", "s.Update", "e.Echo"},
         {"x.Update", "s.Update", "e.Echo"}},
        {"later one on",
         "y",
         [](Recorder&, Switcher&, Recorder& y, GameObject&) { y.SetEnabled(true); },
         {"x.Update", "s.Update", "y.Update", "e.Echo"},
         {"x.Update", "s.Update", "y.Update", "e.Echo"}},
        {"earlier one on",
         "x",
         [](Recorder& x, Switcher&, Recorder&, GameObject&) { x.SetEnabled(true); },
         {"s.Update", "y.Update", "e.Echo"},
         {"x.Update", "s.Update", "y.Update", "e.Echo"}},
        {"itself off",
         "",
         [](Recorder&, Switcher& s, Recorder&, GameObject&) { s.SetEnabled(false); },
         {"x.Update", "s.Update", "y.Update", "e.Echo"},
         {"x.Update", "y.Update", "e.Echo"}},
        {"later object off",
         "",
         [](Recorder&, Switcher&, Recorder&, GameObject& o) { o.SetActive(false); },
         {"x.Update", "s.Update"},
         {"x.Update", "s.Update"}},
        {"later one off and on",
         "",
         [](Recorder&, Switcher&, Recorder& y, GameObject&) {
             // Going off and on again within one Update must leave y in its place ahead of e, not
             // at the end of the order.
             y.SetEnabled(false);
             y.SetEnabled(true);
         },
         {"x.Update", "s.Update", "y.Update", "e.Echo"},
         {"x.Update", "s.Update", "y.Update", "e.Echo"}},
    };
    auto updates = [&] {
        std::vector<std::string> out;
        for (const std::string& e : Take())
            if (e.ends_with(".Update") || e.ends_with(".Echo")) out.push_back(e);
        return out;
    };
    for (const Case& c : cases) {
        // A world for each case, apart from the fixture's h. Its components write to the same
        // event list, and h has no objects here to add to it.
        testing::Harness world;
        Recorder& x = Add(world.Object("x"), "x");
        auto& s = world.Object("s").AddComponent<Switcher>();
        s.label = "s";
        GameObject& yObject = world.Object("y");
        Recorder& y = Add(yObject, "y");
        yObject.AddComponent<Echo>().label = "e";  // a second class: the rest spans two runs
        // Lets the components start while they are all enabled. The case's starting state is then
        // set, and another frame runs before the events are dropped, so the frames compared hold
        // nothing from setup.
        world.Step();
        // The string_view makes this compare text; two char pointers would be compared by address.
        if (std::string_view(c.offBefore) == "x") x.SetEnabled(false);
        if (std::string_view(c.offBefore) == "y") y.SetEnabled(false);
        world.Step();
        Take();
        // Captures this iteration's locals by reference, which holds because act runs in the very
        // next step.
        s.act = [&] { c.act(x, s, y, yObject); };
        world.Step();
        EXPECT_EQ(updates(), c.thisFrame) << c.name;
        world.Step();
        EXPECT_EQ(updates(), c.nextFrame) << c.name;
    }
}

// Each pair of arguments is a type of its own, so the world keeps a separate service for each. N
// just tells the notes apart, while Order goes into the order field, where lower runs first.
template <int N, int Order>
struct OrderedService : WorldService {
    explicit OrderedService(World&) { order = Order; }
    void Note(const char* what) {
        if (gEvents) gEvents->push_back("service" + std::to_string(N) + "." + what);
    }
    void Update() override { Note("Update"); }
    void SceneUnloading() override { Note("SceneUnloading"); }
};

TEST_F(LifecycleTest, ServicesRunByOrderThenInTheOrderFirstUsed) {
    // An empty scene is enough: loading it is what makes the services hear SceneUnloading.
    h.world.AddScene({"Empty", [](World&) {}});
    // First used 4, 1, 2, 3; 3 asks to run before the rest. Type hashes
    // would give some other order.
    h.world.Service<OrderedService<4, 0>>();
    h.world.Service<OrderedService<1, 0>>();
    h.world.Service<OrderedService<2, 0>>();
    h.world.Service<OrderedService<3, -1>>();
    h.world.Service<OrderedService<4, 0>>();  // already there: stays in place
    h.world.LoadScene("Empty");
    h.Step();
    std::vector<std::string> updates, unloads;
    for (const std::string& e : Take()) {
        if (e.ends_with(".Update")) updates.push_back(e.substr(0, e.find('.')));
        if (e.ends_with(".SceneUnloading")) unloads.push_back(e.substr(0, e.find('.')));
    }
    // Service 3 leads with order -1. The others share 0 and keep the order of first use: 4, 1, 2.
    const std::vector<std::string> order{"service3", "service4", "service1", "service2"};
    EXPECT_EQ(updates, order);
    EXPECT_EQ(unloads, order);
}

TEST_F(LifecycleTest, InactiveObjectAwakensOnFirstActivationOnly) {
    GameObject& parent = h.Object("parent");
    parent.SetActive(false);
    // The child is not switched off itself, but an inactive parent keeps it inactive in the
    // hierarchy, so its component doesn't awaken when added.
    GameObject& child = h.Object("child", &parent);
    Add(child, "c");
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(child.activeInHierarchy());

    parent.SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    // The second round brings OnDisable and OnEnable but no further Awake.
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}));
}

struct Preparer : Recorder {
    void Prepare() override { Note("Prepare"); }
};

// Prepare reaches a built tree's switched-off parts too, once, after the
// awake parts have awoken; switching them on later prepares nothing again.
TEST_F(LifecycleTest, PrepareRunsOnceOnEveryBuiltComponentActiveOrNot) {
    h.world.BeginBuild();
    GameObject& root = h.Object("root");
    root.AddComponent<Preparer>().label = "a";
    GameObject& off = h.Object("off", &root);
    // Switched off before its component is added, so EndBuild prepares that component without
    // awakening it.
    off.SetActive(false);
    off.AddComponent<Preparer>().label = "c";
    h.world.EndBuild();
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Prepare", "c.Prepare"}));

    // Awake and OnEnable run at once when the object is switched on. Start waits for the frame,
    // where both components get theirs, since none has run yet.
    off.SetActive(true);
    h.world.Frame(0.02f);  // exactly one fixed step
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Awake", "c.OnEnable", "a.Start", "c.Start",
                                                "a.FixedUpdate", "c.FixedUpdate", "a.Update",
                                                "c.Update", "a.LateUpdate", "c.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentAwakensButDoesNotStartOrUpdate) {
    GameObject& o = h.Object("o");
    h.world.BeginBuild();
    Recorder& r = Add(o, "r");
    // Disabled while building still holds the hooks back, so Awake runs at EndBuild but OnEnable
    // doesn't.
    r.SetEnabled(false);
    h.world.EndBuild();
    h.Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake"}));
    r.SetEnabled(true);
    h.Step();
    EXPECT_EQ(Take()[0], "r.OnEnable");
    EXPECT_TRUE(r.isActiveAndEnabled());
}

TEST_F(LifecycleTest, NoFixedStepsWhileTimeScaleIsZero) {
    GameObject& o = h.Object("o");
    Add(o, "r");
    h.world.SetTimeScale(0);
    // Drops the notes from adding the component.
    Take();
    h.Step(30);
    for (const std::string& e : Take()) EXPECT_NE(e, "r.FixedUpdate");
    h.world.SetTimeScale(1);
    // Two fixed steps of 0.02 s fit in 0.04 s. A count of exactly two also shows that the paused
    // frames left no fixed steps to catch up on.
    h.world.Frame(0.04f);
    int fixed = 0;
    for (const std::string& e : Take()) fixed += e == "r.FixedUpdate";
    EXPECT_EQ(fixed, 2);
}

TEST_F(LifecycleTest, HandlesReadEmptyOnceTheTargetIsDestroyed) {
    GameObject& o = h.Object("o");
    Recorder& r = Add(o, "r");
    ObjectRef objectRef = &o;
    Ref<Recorder> componentRef = &r;
    h.world.Destroy(o);
    EXPECT_TRUE(objectRef) << "still there until the end of the frame";
    h.Step();
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    // The slot is reused; the old handles must not resolve to the newcomer.
    GameObject& other = h.Object("other");
    Add(other, "x");
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
}

TEST_F(LifecycleTest, InstantiateCopiesTreeAndRemapsInnerReferences) {
    GameObject& world = h.Object("world");
    GameObject& original = h.Object("enemy");
    original.SetTag("Actor");
    GameObject& child = h.Object("gun", &original);
    Add(child, "g");
    // The holder sits on the root and points at the child and its recorder, both inside the tree
    // to be copied, and at an object outside it.
    auto& holder = original.AddComponent<Holder>();
    holder.target = &child;
    holder.recorder = child.GetComponent<Recorder>();
    holder.outside = &world;
    Take();

    // The position given here is the copy's own. Awake and OnEnable run before the call returns.
    GameObject& copy = h.world.Instantiate(original, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
    EXPECT_EQ(copy.tag(), "Actor");
    EXPECT_EQ(copy.transform().position(), Vec3(5, 0, 0));
    ASSERT_EQ(copy.children().size(), 1u);
    GameObject* copiedChild = copy.children()[0];
    auto* copiedHolder = copy.GetComponent<Holder>();
    // Comparing with the copy's own child shows that the reference was moved over; the original's
    // child would be a different pointer.
    EXPECT_EQ(copiedHolder->target.get(), copiedChild);
    EXPECT_EQ(copiedHolder->recorder.get(), copiedChild->GetComponent<Recorder>());
    EXPECT_EQ(copiedHolder->outside.get(), &world) << "references outside the tree stay";
    // The note reads g, so the copied recorder had its label before Awake ran. Holder writes no
    // notes, so the child's two events are the whole list.
    EXPECT_EQ(Take(), (std::vector<std::string>{"g.Awake", "g.OnEnable"}));
}

}  // namespace
}  // namespace siren
