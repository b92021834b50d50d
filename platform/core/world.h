// The world: every object, component, scene, clock and queue of one game.
//
// Lifecycle, in this order (one dispatcher, here and in world.cpp):
//   Awake      when the object is first active in the hierarchy (at creation
//              or at its first activation), whether the component is enabled
//   OnEnable   each time the component becomes enabled and active
//   Start      once, before the component's first Update
//   FixedUpdate, Update, LateUpdate   per physics step / per frame
//   OnDisable  when it stops being enabled and active
//   OnDestroy  when destroyed (only if it was ever awoken)
// While a scene or template is being built, Awake and OnEnable wait until the
// whole tree exists, so every active object of a loaded scene has run both
// before any Start of that scene. Then Prepare runs once on every component
// of the built tree, active or not.
//
// One frame (Frame):
//   1. input edges; pending Starts
//   2. fixed steps that the scaled time calls for (0.02 s each, capped):
//      FixedUpdate, then services' fixed step (physics and its callbacks)
//   3. Update, then services' update (tweens, animation, movers)
//   4. due deferred calls, then routines
//   5. LateUpdate, then services' late update
//   6. end of frame: destructions, then a pending scene change
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/input.h"
#include "platform/core/pool.h"
#include "platform/core/routine.h"

namespace siren {

struct Time {
    double time = 0;          // game time since start, scaled
    double unscaledTime = 0;  // real (or headless fixed) time since start
    float deltaTime = 0;      // this frame's scaled delta; fixedDeltaTime inside FixedUpdate
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0;
    float timeScale = 1;
    int64_t frameCount = 0;
    int maxFixedStepsPerFrame = 8;  // a slow frame slows the game instead of locking it
    bool inFixedStep = false;
};

struct Application {
    std::string platform = "linux";
    std::string identifier = "com.sirencity.police";
    std::string productName = "Siren City";
    std::string version = SIREN_VERSION;
    bool isDevelopmentBuild = SIREN_DEVELOPMENT_BUILD != 0;
    int sleepTimeout = -2;  // -1 never sleep, -2 system setting
    bool quitRequested = false;
    // What game code asks of the device; the window reads it after each frame.
    struct DeviceRequests {
        // Things on the player's driving input now; while any, touch screens
        // show the drive buttons.
        int playerDrivers = 0;
        // A shake [0, 1] not yet given to the pads; whoever gives it clears it.
        float rumble = 0;
    } device;
};

// How a by-name call reached its operation, for the trace.
enum class CallVia { Invoke, Message, Event, WayPoint, Button, Direct };
[[nodiscard]] std::string_view CallViaName(CallVia via);

struct WorldObservers {
    std::function<void(const Component&, const OpInfo&, const Arg&, CallVia)> onCall;
    std::function<void(const std::string& scene)> onSceneLoaded;
    std::function<void(float timeScale)> onTimeScale;
};

// Engine subsystems that live beside the components (physics, tweens,
// animation...). A service runs at the frame phases it overrides, by its
// `order` (lower first) and, at equal order, in the order the services were
// first used: never in hash-map order, which would change with the build.
// The world destroys them in the reverse order.
//
// The engine's services declare their place here, with a
// `static constexpr int kOrder` that World::Service copies into `order`:
//   1. downloads, the ad SDKs and game services: the outside world's answers
//      land first, so whatever they start moves this same frame;
//   2. what moves objects: tweens, spline movers, then animation, so a
//      clip's pose is the last word on a transform that a tween also moves;
//   3. audio last, to hear sources and the listener where they ended up.
// Physics alone has a fixed step. Services that declare nothing (the game's
// registries and observers, which run no phase) sit at 0.
struct ServiceOrder {
    static constexpr int kDownloads = 10;
    static constexpr int kAdSdks = 20;
    static constexpr int kGameServices = 30;
    static constexpr int kTweens = 40;
    static constexpr int kSplinePaths = 50;
    static constexpr int kAnimation = 60;
    static constexpr int kAudio = 70;
    static constexpr int kPhysics = 80;
};

namespace detail {
// A small number per service class, the same in every world.
uint32_t NextServiceKey();
template <class T>
uint32_t ServiceKey() {
    static const uint32_t key = NextServiceKey();
    return key;
}
}  // namespace detail

class WorldService {
public:
    virtual ~WorldService() = default;
    virtual void FixedStep() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void EndOfFrame() {}
    // A scene's objects are about to be destroyed (not the persistent ones).
    virtual void SceneUnloading() {}
    int order = 0;
};

// Objects by tag or by name, each list in creation order.
class ObjectIndex {
public:
    void Insert(const std::string& key, GameObject* object, uint64_t order);
    void Remove(const std::string& key, GameObject* object, uint64_t order);
    [[nodiscard]] GameObject* FirstActive(std::string_view key,
                                          bool (*accept)(const GameObject&) = nullptr) const;
    [[nodiscard]] std::vector<GameObject*> AllActive(std::string_view key) const;
    template <class F>
    void VisitActive(std::string_view key, F& fn) const {
        auto it = lists_.find(key);
        if (it == lists_.end()) return;
        for (const auto& [order, o] : it->second.entries)
            if (o && o->activeInHierarchy()) fn(*o);
    }

private:
    struct List {
        std::vector<std::pair<uint64_t, GameObject*>> entries;  // nullptr marks a hole
        size_t holes = 0;
    };
    struct TransparentHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, List, TransparentHash, std::equal_to<>> lists_;
};

struct SceneDef {
    std::string name;
    std::function<void(World&)> build;  // creates the scene's objects
};

// An asynchronous scene load; copyable, reads the world's record.
class AsyncOperation {
public:
    AsyncOperation() = default;
    AsyncOperation(World* world, uint32_t id) : world_(world), id_(id) {}
    [[nodiscard]] bool isDone() const;
    [[nodiscard]] float progress() const;
    [[nodiscard]] bool valid() const { return world_ != nullptr; }
    detail::ConditionAwaiter operator co_await() const;

private:
    World* world_ = nullptr;
    uint32_t id_ = 0;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- Objects
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // Born with its tag: a loader that knows it skips a retag per object.
    GameObject& CreateObject(std::string name, std::string tag, GameObject* parent);
    // Copies an object tree with its components; references inside the tree
    // point at the copies. Awake and OnEnable run before it returns.
    GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                            GameObject* parent = nullptr);
    // Takes effect at the end of the frame: disable, then destroy, children first.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    void DontDestroyOnLoad(GameObject& object);

    // Creation without lifecycle calls until EndBuild (scene files, templates).
    void BeginBuild();
    void EndBuild();
    // Destroys, at once and without lifecycle calls (none has run yet), an
    // object tree created during the current build: a loader that finds an
    // error takes back what it made, so EndBuild never sees half a scene.
    void DiscardBuilt(GameObject& object);
    void DiscardBuilt(const std::vector<GameObject*>& objects);
    [[nodiscard]] bool building() const { return buildDepth_ > 0; }

    // ---- Finding: active objects only, first in creation order.
    [[nodiscard]] GameObject* FindWithTag(std::string_view tag) const;
    [[nodiscard]] std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    // Calls fn(GameObject&) for each active object with the tag, in creation
    // order, without allocating: for lookups that run every frame. fn must
    // not create or retag objects.
    template <class F>
    void VisitObjectsWithTag(std::string_view tag, F&& fn) const {
        tagIndex_.VisitActive(tag, fn);
    }
    [[nodiscard]] GameObject* Find(std::string_view name) const;
    // The first active object of that name that `accept` takes (a plain name, no path).
    [[nodiscard]] GameObject* FindNamed(std::string_view name,
                                        bool (*accept)(const GameObject&)) const;
    template <class T>
    [[nodiscard]] T* FindObjectOfType() const;
    template <class T>
    [[nodiscard]] std::vector<T*> FindObjectsOfType() const;
    // Calls fn(T&) for each T on an active object, in no set order and
    // without allocating: for per-frame lookups that pick by their own rule.
    template <class T, class F>
    void VisitObjectsOfType(F&& fn) const;
    // Every live object, in creation order (roots and children).
    [[nodiscard]] std::vector<GameObject*> AllObjects() const;
    [[nodiscard]] std::vector<GameObject*> RootObjects(SceneId scene) const;

    // ---- By-name calls: one entry point, so the trace sees every call.
    bool Call(Component& target, std::string_view op, const Arg& arg, CallVia via);
    void CallOp(Component& target, const OpInfo& op, const Arg& arg, CallVia via);
    void Invoke(Component& target, std::string_view op, float seconds);
    [[nodiscard]] size_t pendingInvokes() const { return invokes_.size(); }

    // ---- Routines
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(const Component& owner);
    [[nodiscard]] size_t runningRoutines() const;

    // ---- Scenes
    void AddScene(SceneDef def);
    [[nodiscard]] bool HasScene(std::string_view name) const;
    [[nodiscard]] const std::vector<SceneDef>& buildList() const { return scenes_; }
    // Replaces the loaded scene at the end of this frame.
    void LoadScene(std::string_view name);
    AsyncOperation LoadSceneAsync(std::string_view name);
    [[nodiscard]] const std::string& activeSceneName() const { return activeScene_; }
    [[nodiscard]] SceneId activeScene() const { return activeSceneId_; }
    int asyncLoadFrames = 3;  // end-of-frames an async load takes

    // ---- Frame loop
    void Frame(float unscaledDelta);
    // Runs frames of `frameTime` until `seconds` of unscaled time have passed.
    void RunFor(double seconds, float frameTime = 1.0f / 60.0f);
    void RunFrames(int frames, float frameTime = 1.0f / 60.0f);

    [[nodiscard]] const Time& time() const { return time_; }
    void SetTimeScale(float scale);
    [[nodiscard]] float timeScale() const { return time_.timeScale; }
    [[nodiscard]] Input& input() { return input_; }
    [[nodiscard]] Application& application() { return application_; }
    [[nodiscard]] WorldObservers& observers() { return observers_; }

    // ---- Random: one seeded generator for the game, and one for looks only
    // (trembles, shakes), so an effect never changes what the traffic does.
    void Seed(uint64_t seed);
    [[nodiscard]] float RandomValue();                      // [0, 1]
    [[nodiscard]] float RandomRange(float min, float max);  // [min, max]
    [[nodiscard]] int RandomRange(int min, int maxExclusive);
    [[nodiscard]] float LooksRandomValue();  // [0, 1], from the looks-only generator

    // ---- Services
    template <class T>
    T& Service();
    template <class T>
    [[nodiscard]] T* FindService() const;
    // The services in the order they run.
    [[nodiscard]] const std::vector<WorldService*>& services() const { return serviceOrder_; }

    // ---- Internals used by GameObject and Component
    template <class T, int kHook>
    static void FramePassOf(const std::vector<Component*>& list, size_t begin, size_t end);
    template <class T, int kHook>
    static size_t LivePassOf(World& world, Component* const* live, size_t begin);
    Component& AddComponentTo(GameObject& object, const ClassInfo& type);
    void SetObjectActive(GameObject& object, bool active);
    void SetComponentEnabled(Component& c, bool enabled);
    void RetagObject(GameObject& object, const std::string& oldTag);
    void RenameObject(GameObject& object, const std::string& oldName);
    void ReparentObject(GameObject& object, GameObject* parent);
    [[nodiscard]] GameObject* ResolveObjectSlot(SlotId id) const;
    // Whether the object resolves and is not queued for destruction, read
    // from the slot table alone: for services that check many every frame.
    [[nodiscard]] bool ObjectLive(SlotId id) const {
        if (id.index == 0 || id.index >= objectSlots_.size()) return false;
        const ObjectSlot& s = objectSlots_[id.index];
        return s.generation == id.generation && !s.doomed;
    }
    // Rises whenever an object is queued for destruction or destroyed, and
    // whenever a component is destroyed: a holder of many references that
    // saw it unchanged knows all still live.
    [[nodiscard]] uint64_t goneCount() const { return goneCount_; }
    [[nodiscard]] Component* ResolveComponentSlot(SlotId id) const;
    [[nodiscard]] bool AsyncDone(uint32_t id) const;
    [[nodiscard]] float AsyncProgress(uint32_t id) const;

private:
    friend class Component;
    struct ObjectSlot {
        GameObject* object = nullptr;
        uint32_t generation = 1;
        bool doomed = false;  // the object's destroyed()
    };
    // A component's bookkeeping that the per-frame passes never read.
    struct ComponentSlot {
        Component* component = nullptr;
        uint32_t generation = 1;
        uint32_t routines = 0;  // running routines it owns; most own none
        const ClassInfo* type = nullptr;
        // Where it sits in the update, late-update and fixed-update lists
        // and in the list of its class, so destroying many in one frame
        // never searches them.
        uint32_t frameListAt[3] = {0, 0, 0};
        uint32_t classListAt = 0;
        bool awoken = false;
        bool startQueued = false;
    };
    // Per-frame list: creation order, holes filled with nullptr until the
    // end of the frame so passes can run while components are destroyed.
    // Its runs split it into stretches of one class each, whose hook each
    // pass calls directly. `live` is the same order cut to the entries that
    // are enabled, active and started, rebuilt before a pass when that set
    // changed, so the pass itself checks nothing; `livePos` is where each
    // sits in `entries`, for a pass that must go on checking from there.
    struct FrameList {
        struct Run {
            uint32_t end;  // a run begins where the one before it ends
            FramePass pass;
            LivePass live;
        };
        struct LiveRun {
            uint32_t end;
            LivePass pass;
        };
        std::vector<Component*> entries;
        std::vector<Run> runs;
        std::vector<Component*> live;  // then kLivePadding nulls, for the prefetch
        std::vector<uint32_t> livePos;
        std::vector<LiveRun> liveRuns;
        bool liveDirty = false;
        void Push(Component* c, FramePass pass, LivePass livePass) {
            entries.push_back(c);
            EndRunAt(entries.size(), pass, livePass);
            // No room is made for the live lists here: a component added by
            // an update would move them under the running pass.
        }
        // The entry before `end` is of the class `pass` runs.
        void EndRunAt(size_t end, FramePass pass, LivePass livePass) {
            if (runs.empty() || runs.back().pass != pass)
                runs.push_back({uint32_t(end), pass, livePass});
            else
                runs.back().end = uint32_t(end);
        }
    };
    // A live pass asks for the component this far ahead while the current
    // one runs; the list ends in as many nulls, so it never checks the bound.
    static constexpr size_t kLivePadding = 128;
    // Shorter runs stay in the second-level cache, where asking only costs.
    static constexpr size_t kPrefetchFrom = 16384;
    struct PendingInvoke {
        double due;
        uint64_t seq;
        SlotId target;
        const OpInfo* op;
        bool operator>(const PendingInvoke& o) const {
            return due != o.due ? due > o.due : seq > o.seq;
        }
    };
    // The wait is copied out of the coroutine after each step, so the
    // per-frame check reads this dense array, not every coroutine frame.
    // The small fields share the id's word: 32 bytes per routine, two to a
    // cache line.
    struct RunningRoutine {
        RoutineId id;
        RoutineWait::Kind kind = RoutineWait::Kind::None;
        bool stopped = false;
        bool running = false;
        SlotId owner;
        Routine::Handle handle;
        double until = 0;
    };
    struct AsyncLoad {
        std::string scene;
        int framesLeft = 0;
        bool done = false;
        float progress = 0;
    };

    void Activate(GameObject& object);
    void RefreshActive(GameObject& object);
    void RefreshChildren(GameObject& object);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void QueueStart(Component& c);
    void RunStarts();
    void RunFixedStep();
    void RunInvokes();
    void RunRoutines();
    void EndOfFrame();
    void DestroyNow(GameObject& object);
    void Doom(GameObject& object);
    // After every change to the object's list of children.
    static void NoteChildren(GameObject& object) {
        object.transform_->pose().children = uint32_t(object.children_.size());
    }
    void DisableTree(GameObject& object);
    void DestroyTree(GameObject& object);
    void DestroyComponentNow(Component& c);
    void ReplaceScene(const std::string& name);
    void RunFrameList(int hook);
    void RunCheckedFrom(int hook, size_t from, size_t count);
    void RebuildLive(FrameList& list);
    // c joined or left the live set (it was or is now started, enabled and active).
    void LiveSetChanged(const Component& c);
    [[nodiscard]] ComponentSlot& Meta(const Component& c) { return componentSlots_[c.index_]; }
    [[nodiscard]] const ComponentSlot& Meta(const Component& c) const {
        return componentSlots_[c.index_];
    }
    void ResumeRoutine(size_t index);
    void Release(const RunningRoutine& r);
    void Stop(RunningRoutine& r);
    void IndexObject(GameObject& object);
    void UnindexObject(GameObject& object);
    ComponentPool& PoolFor(const ClassInfo& type);
    void AttachComponent(Component& c, GameObject& object, const ClassInfo& type);
    void InsertService(WorldService& service);
    void NoteBuiltTree(GameObject& object);
    void PrepareTree(GameObject& object);
    std::vector<GameObject*>* TagList(std::string_view tag);

    Time time_;
    Application application_;
    Input input_;
    WorldObservers observers_;
    // Two std::mt19937_64, the game's and the looks', defined in world.cpp to
    // keep <random> out of here.
    struct RandomEngine;
    std::unique_ptr<RandomEngine> random_;

    ChunkPool<GameObject> objectPool_;
    TransformPool transformPool_;
    std::vector<ObjectSlot> objectSlots_;
    std::vector<uint32_t> freeObjectSlots_;
    uint64_t goneCount_ = 0;
    std::vector<ComponentSlot> componentSlots_;
    std::vector<uint32_t> freeComponentSlots_;
    std::vector<std::unique_ptr<ComponentPool>> pools_;  // by class index
    // Live components by class index, in no order: finds by type read the
    // few classes that match instead of every object.
    std::vector<std::vector<Component*>> byClass_;
    uint64_t nextOrder_ = 1;

    FrameList frameLists_[3];  // Update, LateUpdate, FixedUpdate
    bool listsDirty_ = false;
    int runningHook_ = -1;  // the frame list whose live pass runs now
    size_t passLimit_ = 0;  // where that pass stops; 0 ends it early
    std::vector<SlotId> startQueue_;
    // What RefreshActive walks, kept as stacks that nested calls grow and
    // shrink, so switching objects on and off allocates nothing once warm.
    std::vector<Ref<Component>> refreshComponents_;
    std::vector<ObjectRef> refreshChildren_;

    ObjectIndex tagIndex_, nameIndex_;

    std::priority_queue<PendingInvoke, std::vector<PendingInvoke>, std::greater<>> invokes_;
    uint64_t invokeSeq_ = 0;

    std::vector<RunningRoutine> routines_;
    uint32_t nextRoutineId_ = 1;
    bool routinesEnded_ = false;  // entries to sweep after the pass
    // Routines past this index began in this frame (or between it and the
    // last) and wait for the next: new ones are appended, and entries move
    // only after a pass.
    size_t routinesBeforeFrame_ = 0;

    std::vector<SceneDef> scenes_;
    std::string activeScene_;
    SceneId activeSceneId_ = 1;
    SceneId nextSceneId_ = 2;
    std::string pendingScene_;
    bool scenePending_ = false;
    std::vector<AsyncLoad> asyncLoads_;  // index + 1 is the operation id

    std::vector<SlotId> destroyQueue_;  // by slot: a scene change may free them first
    std::vector<SlotId> componentDestroyQueue_;
    int buildDepth_ = 0;
    std::vector<GameObject*> builtRoots_;

    // By ServiceKey<T>(): a lookup is an index, not a hash of the type's name.
    std::vector<std::unique_ptr<WorldService>> services_;
    std::vector<WorldService*> serviceOrder_;
    bool tearingDown_ = false;
};

// Inline: handles resolve on every pass of every frame.
inline GameObject* World::ResolveObjectSlot(SlotId id) const {
    if (id.index == 0 || id.index >= objectSlots_.size()) return nullptr;
    const ObjectSlot& s = objectSlots_[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

inline Component* World::ResolveComponentSlot(SlotId id) const {
    if (id.index == 0 || id.index >= componentSlots_.size()) return nullptr;
    const ComponentSlot& s = componentSlots_[id.index];
    return s.generation == id.generation ? s.component : nullptr;
}

// ---- Frame passes

template <class T, int kHook>
void World::FramePassOf(const std::vector<Component*>& list, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        Component* c = list[i];
        if (!c || !c->activeAndEnabled_ || !c->started_) continue;
        // Every component of this class's pool is a T itself, never a
        // subclass (those have their own class), so the qualified call is
        // the one the vtable would make.
        T& t = static_cast<T&>(*c);
        if constexpr (kHook == 0)
            t.T::Update();
        else if constexpr (kHook == 1)
            t.T::LateUpdate();
        else
            t.T::FixedUpdate();
    }
}

template <class T, int kHook>
size_t World::LivePassOf(World& world, Component* const* live, size_t begin) {
    const auto call = [](Component* c) {
        T& t = static_cast<T&>(*c);
        if constexpr (kHook == 0)
            t.T::Update();
        else if constexpr (kHook == 1)
            t.T::LateUpdate();
        else
            t.T::FixedUpdate();
    };
    // The limit is read afresh after each call: only an out-of-line change
    // to the live set moves it.
    size_t i = begin;
    if (world.passLimit_ - begin < kPrefetchFrom) {
        for (; i < world.passLimit_; ++i) call(live[i]);
        return i;
    }
    // Bound by memory, not by the calls: ask for the components far ahead
    // while the current one runs. On a busy machine a miss outlasts dozens
    // of small hooks: at 16 and 8 places ahead, 100,000 movers took twice
    // as long. The transforms' fronts are dense enough to stream without
    // asking.
    for (; i < world.passLimit_; ++i) {
        __builtin_prefetch(live[i + kLivePadding]);
        call(live[i]);
    }
    return i;
}

// ---- Class registration

template <class T>
class TypedPool final : public ComponentPool {
public:
    Component* Create() override { return pool_.New(); }
    Component* Clone(const Component& original) override {
        return pool_.New(static_cast<const T&>(original));
    }
    void Release(Component* c) override { pool_.Delete(static_cast<T*>(c)); }

private:
    ChunkPool<T> pool_;  // components are released one by one by the world
};

template <class T>
class ClassBuilder : public Fields<T> {
public:
    explicit ClassBuilder(ClassInfo& info) : Fields<T>(info.fields), info_(info) {}

    ClassBuilder& op(std::string name, void (T::*fn)()) {
        return Add(std::move(name), ArgKind::None, fn,
                   [](const OpInfo& op, Component& c, const Arg&) {
                       (static_cast<T&>(c).*Member<void (T::*)()>(op))();
                   });
    }
    ClassBuilder& op(std::string name, void (T::*fn)(int)) {
        return Add(std::move(name), ArgKind::Int, fn,
                   [](const OpInfo& op, Component& c, const Arg& a) {
                       (static_cast<T&>(c).*Member<void (T::*)(int)>(op))(std::get<int>(a));
                   });
    }
    ClassBuilder& op(std::string name, void (T::*fn)(float)) {
        return Add(std::move(name), ArgKind::Float, fn,
                   [](const OpInfo& op, Component& c, const Arg& a) {
                       (static_cast<T&>(c).*Member<void (T::*)(float)>(op))(std::get<float>(a));
                   });
    }
    ClassBuilder& op(std::string name, void (T::*fn)(bool)) {
        return Add(std::move(name), ArgKind::Bool, fn,
                   [](const OpInfo& op, Component& c, const Arg& a) {
                       (static_cast<T&>(c).*Member<void (T::*)(bool)>(op))(std::get<bool>(a));
                   });
    }
    ClassBuilder& op(std::string name, void (T::*fn)(std::string)) {
        return Add(std::move(name), ArgKind::String, fn,
                   [](const OpInfo& op, Component& c, const Arg& a) {
                       (static_cast<T&>(c).*
                        Member<void (T::*)(std::string)>(op))(std::get<std::string>(a));
                   });
    }
    ClassBuilder& op(std::string name, void (T::*fn)(const std::string&)) {
        return Add(std::move(name), ArgKind::String, fn,
                   [](const OpInfo& op, Component& c, const Arg& a) {
                       (static_cast<T&>(c).*
                        Member<void (T::*)(const std::string&)>(op))(std::get<std::string>(a));
                   });
    }

private:
    template <class F>
    static F Member(const OpInfo& op) {
        F f;
        std::memcpy(&f, op.member, sizeof f);
        return f;
    }
    template <class F>
    ClassBuilder& Add(std::string name, ArgKind kind, F fn,
                      void (*thunk)(const OpInfo&, Component&, const Arg&)) {
        static_assert(sizeof(F) <= sizeof(OpInfo{}.member), "member function pointer too large");
        OpInfo op;
        op.id = InternOpName(name);
        op.name = std::move(name);
        op.arg = kind;
        op.thunk = thunk;
        std::memcpy(op.member, &fn, sizeof fn);
        info_.ops.push_back(std::move(op));
        return *this;
    }
    ClassInfo& info_;
};

std::string DemangledName(const std::type_info& type);

template <class T>
ClassInfo& MutableClassOf() {
    static ClassInfo& info = []() -> ClassInfo& {
        ClassInfo& i = ClassRegistry::Add(typeid(T));
        if (i.name.empty()) i.name = DemangledName(typeid(T));
        i.makePool = [] { return std::make_unique<TypedPool<T>>(); };
        i.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        // Only classes that override a hook join its per-frame list.
        i.hooks.update = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        i.hooks.lateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
        i.hooks.fixedUpdate = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
        i.passes[0] = &World::FramePassOf<T, 0>;
        i.passes[1] = &World::FramePassOf<T, 1>;
        i.passes[2] = &World::FramePassOf<T, 2>;
        i.livePasses[0] = &World::LivePassOf<T, 0>;
        i.livePasses[1] = &World::LivePassOf<T, 1>;
        i.livePasses[2] = &World::LivePassOf<T, 2>;
        return i;
    }();
    return info;
}

template <class T>
const ClassInfo& ClassOf() {
    return MutableClassOf<T>();
}

template <class T>
struct ComponentRegistrar {
    ComponentRegistrar(const char* name, void (*describe)(ClassBuilder<T>&)) {
        ClassInfo& info = MutableClassOf<T>();
        info.name = name;
        info.registered = true;
        ClassBuilder<T> builder(info);
        describe(builder);
    }
};

#define SIREN_COMPONENT_NAMED(Type, Name)                                                  \
    static void SirenDescribe_##Type(::siren::ClassBuilder<Type>& c);                      \
    [[maybe_unused]] static const ::siren::ComponentRegistrar<Type> sirenRegistrar_##Type( \
        Name, &SirenDescribe_##Type);                                                      \
    static void SirenDescribe_##Type([[maybe_unused]] ::siren::ClassBuilder<Type>& c)

// Registers a component class under its own name; the body describes it.
#define SIREN_COMPONENT(Type) SIREN_COMPONENT_NAMED(Type, #Type)

// ---- Templates

template <class T>
T& GameObject::AddComponent() {
    return static_cast<T&>(world_->AddComponentTo(*this, MutableClassOf<T>()));
}

template <class T, class F>
void World::VisitObjectsOfType(F&& fn) const {
    for (size_t k = 0; k < byClass_.size(); ++k) {
        const std::vector<Component*>& list = byClass_[k];
        if (list.empty() || !detail::ClassIsKindOf<T>(k, *list.front())) continue;
        for (Component* c : list)
            if (c->gameObject().activeInHierarchy()) fn(*AsKind<T>(c));
    }
}

template <class T>
T* World::FindObjectOfType() const {
    // The first in creation order: the earliest object that holds one, then
    // its first such component.
    const GameObject* best = nullptr;
    for (size_t k = 0; k < byClass_.size(); ++k) {
        const std::vector<Component*>& list = byClass_[k];
        if (list.empty() || !detail::ClassIsKindOf<T>(k, *list.front())) continue;
        for (const Component* c : list) {
            const GameObject* o = &c->gameObject();
            if (!c->destroying_ && o->activeInHierarchy() && (!best || o->order_ < best->order_))
                best = o;
        }
    }
    if (!best) return nullptr;
    for (Component* c : best->components())
        if (!c->destroying_ && IsKindOf<T>(*c)) return AsKind<T>(c);
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType() const {
    std::vector<const GameObject*> holders;
    for (size_t k = 0; k < byClass_.size(); ++k) {
        const std::vector<Component*>& list = byClass_[k];
        if (list.empty() || !detail::ClassIsKindOf<T>(k, *list.front())) continue;
        for (const Component* c : list)
            if (c->gameObject().activeInHierarchy()) holders.push_back(&c->gameObject());
    }
    // Creation order of the objects; an object's own components stay in order.
    std::sort(holders.begin(), holders.end(),
              [](const GameObject* a, const GameObject* b) { return a->order_ < b->order_; });
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    std::vector<T*> out;
    for (const GameObject* o : holders)
        for (Component* c : o->components())
            if (IsKindOf<T>(*c)) out.push_back(AsKind<T>(c));
    return out;
}

template <class T>
T& World::Service() {
    const uint32_t key = detail::ServiceKey<T>();
    if (key < services_.size() && services_[key]) return static_cast<T&>(*services_[key]);
    auto service = std::make_unique<T>(*this);
    if constexpr (requires { T::kOrder; }) service->order = T::kOrder;
    T& ref = *service;
    if (key >= services_.size()) services_.resize(key + 1);
    services_[key] = std::move(service);
    InsertService(ref);
    return ref;
}

template <class T>
T* World::FindService() const {
    const uint32_t key = detail::ServiceKey<T>();
    return key < services_.size() ? static_cast<T*>(services_[key].get()) : nullptr;
}

}  // namespace siren
