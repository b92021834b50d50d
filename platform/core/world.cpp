/*
 * Keeps a world of objects and components and drives it frame by frame. Both sit in slots with a
 * generation, so an id can outlive what it named without matching a later occupant. Creation
 * between BeginBuild and EndBuild holds lifecycle calls back until the tree is complete. Frame
 * runs starts, fixed steps, updates, delayed calls, routines and late updates in that order;
 * EndOfFrame then carries out queued destruction, swaps the scene and packs the per-frame lists.
 * Hooks may change the world in the middle of these steps, which is why many loops work on ids,
 * copies or indexes.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <random>
#include <unordered_set>

#include "platform/core/host.h"
#include "platform/core/log.h"
#include "platform/core/trace_events.h"

namespace siren {

// ---------------------------------------------------------------- handles

GameObject* ResolveObject(const World* world, SlotId id) {
    return world ? world->ResolveObjectSlot(id) : nullptr;
}

Component* ResolveComponent(const World* world, SlotId id) {
    return world ? world->ResolveComponentSlot(id) : nullptr;
}

SlotId Component::slot() const {
    return {index_, world_->componentSlots_[index_].generation};
}

const ClassInfo& Component::classInfo() const {
    return *world_->componentSlots_[index_].type;
}

int Component::classIndex() const {
    return world_->componentSlots_[index_].type->index;
}

std::string_view CallViaName(CallVia via) {
    switch (via) {
        case CallVia::Invoke:
            return "invoke";
        case CallVia::Message:
            return "message";
        case CallVia::Event:
            return "event";
        case CallVia::WayPoint:
            return "waypoint";
        case CallVia::Button:
            return "button";
        case CallVia::Direct:
            return "direct";
    }
    return "direct";
}

// ---------------------------------------------------------------- world

struct World::RandomEngine {
    // Two generators, so draws for LooksRandomValue never shift the sequence that RandomValue and
    // RandomRange hand out. The starting seeds equal those of Seed(0).
    std::mt19937_64 engine{0};
    std::mt19937_64 looks{~uint64_t(0)};
};

World::World() : random_(std::make_unique<RandomEngine>()) {
    objectSlots_.emplace_back();     // slot 0 is null
    componentSlots_.emplace_back();  // slot 0 is null
}

// Keys count up in the order event types are first used, so the same type can get another number
// in another run; keep them out of saved data.
uint32_t detail::NextEventTypeKey() {
    static std::atomic<uint32_t> next{0};
    return next++;
}

uint32_t detail::NextServiceKey() {
    static std::atomic<uint32_t> next{0};
    return next++;
}

World::~World() {
    tearingDown_ = true;
    // Every object goes, persistent ones too; lifecycle calls still run so
    // components can let go of what they hold.
    for (GameObject* root : RootObjects(-1)) DestroyNow(*root);
    // Frames still held after the objects are gone go here; an ended routine has an empty handle
    // and is passed over. Services are dropped only afterwards, so destructors inside a frame run
    // while services still exist.
    for (RunningRoutine& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Last run, first gone.
    while (!serviceOrder_.empty()) {
        WorldService* last = serviceOrder_.back();
        serviceOrder_.pop_back();
        for (std::unique_ptr<WorldService>& s : services_)
            if (s.get() == last) s.reset();
    }
}

GameObject& World::CreateObject(std::string name, GameObject* parent) {
    return CreateObject(std::move(name), "Untagged", parent);
}

// Takes a freed slot before growing the table; the slot keeps its generation, so ids of the
// earlier occupant differ from the new one. The object joins its parent before activation is
// worked out, because RefreshActive reads the parent's state.
GameObject& World::CreateObject(std::string name, std::string tag, GameObject* parent) {
    uint32_t index;
    if (!freeObjectSlots_.empty()) {
        index = freeObjectSlots_.back();
        freeObjectSlots_.pop_back();
    } else {
        index = uint32_t(objectSlots_.size());
        objectSlots_.emplace_back();
    }
    ObjectSlot& slot = objectSlots_[index];
    slot.object = objectPool_.New(*this, SlotId{index, slot.generation}, std::move(name),
                                  transformPool_.New());
    GameObject& object = *slot.object;
    object.order_ = nextOrder_++;
    object.scene_ = activeSceneId_;
    object.tag_ = std::move(tag);
    IndexObject(object);
    if (parent) {
        object.parent_ = parent;
        object.transform_->pose().parent = parent->transform_;
        parent->children_.push_back(&object);
        NoteChildren(*parent);
    }
    if (building()) {
        // A tree without components is visited too, also under a parent that
        // was built before.
        NoteBuiltTree(object);
    } else {
        RefreshActive(object);
    }
    return object;
}

void World::BeginBuild() {
    ++buildDepth_;
}

// Only the outermost call acts: an Instantiate inside a scene's build takes the depth from 1 to 2
// and back to 1, and returns early. Then all noted trees are activated before any of them is
// prepared, so Prepare follows the Awake calls of the whole batch.
void World::EndBuild() {
    assert(buildDepth_ > 0 && "EndBuild without BeginBuild");
    if (--buildDepth_ > 0) return;
    // Roots first in creation order; Activate walks each tree parents first.
    std::vector<GameObject*> roots = std::move(builtRoots_);
    builtRoots_.clear();
    // Cleared before any hook runs, since an Awake that builds something under one of these roots
    // must be able to note it again.
    for (GameObject* root : roots) root->builtNoted_ = false;
    std::vector<ObjectRef> refs(roots.begin(), roots.end());
    for (ObjectRef& ref : refs)
        if (GameObject* o = ref.get()) RefreshActive(*o);
    for (ObjectRef& ref : refs)
        if (GameObject* o = ref.get()) PrepareTree(*o);
}

// Looks at no active flag, so components of inactive objects are prepared as well. A root noted
// because something was added beneath it has its older components prepared again too.
void World::PrepareTree(GameObject& object) {
    for (Component* c : object.components_) c->Prepare();
    for (GameObject* child : object.children_) PrepareTree(*child);
}

void World::NoteBuiltTree(GameObject& object) {
    GameObject* root = &object;
    while (root->parent_) root = root->parent_;
    // A flag on the root, not a search: a file may create all its roots
    // before their children.
    if (root->builtNoted_) return;
    root->builtNoted_ = true;
    builtRoots_.push_back(root);
}

void World::DiscardBuilt(GameObject& object) {
    DiscardBuilt(std::vector<GameObject*>{&object});
}

// Takes objects out again during a build. They are struck from builtRoots_ first, as that list
// holds bare pointers that would dangle after DestroyNow. A listed object may lie under another
// listed one, so each ref is checked before its object is destroyed.
void World::DiscardBuilt(const std::vector<GameObject*>& objects) {
    assert(building() && "DiscardBuilt outside BeginBuild/EndBuild");
    std::unordered_set<const GameObject*> tree;
    std::vector<const GameObject*> stack(objects.begin(), objects.end());
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        tree.insert(o);
        stack.insert(stack.end(), o->children_.begin(), o->children_.end());
    }
    std::erase_if(builtRoots_, [&](GameObject* o) { return tree.count(o) != 0; });
    std::vector<ObjectRef> refs(objects.begin(), objects.end());
    for (ObjectRef& ref : refs)
        if (GameObject* o = ref.get()) DestroyNow(*o);
}

// ---------------------------------------------------------------- lifecycle

void World::RefreshActive(GameObject& object) {
    // Brings an object's real state in line with its own flag, its parent's state and its pending
    // destruction, then does the same below it. Nothing happens during a build; EndBuild calls
    // this for the noted roots.
    if (building()) return;
    const bool parentActive = !object.parent_ || object.parent_->activeInHierarchy_;
    const bool active = object.activeSelf_ && parentActive && !object.destroyQueued_;
    // An unchanged inactive object ends the walk, as everything below it is inactive too. An
    // unchanged active one still has work when a component added during a build has not had Awake
    // yet.
    if (active == object.activeInHierarchy_) {
        // Children may still be catching up after a build.
        if (!active) return;
        bool anyPending = false;
        for (Component* c : object.components_) anyPending |= !Meta(*c).awoken;
        if (!anyPending) {
            RefreshChildren(object);
            return;
        }
    }
    object.activeInHierarchy_ = active;
    // Hooks may create, destroy or move objects: walk copies, check
    // liveness. The copies sit on a stack that nested calls share, read by
    // index since those calls may grow it.
    ObjectRef self(&object);
    const size_t base = refreshComponents_.size();
    refreshComponents_.insert(refreshComponents_.end(), object.components_.begin(),
                              object.components_.end());
    const size_t end = refreshComponents_.size();
    for (size_t i = base; i < end; ++i) {
        Component* c = refreshComponents_[i].get();
        if (!c || !self) continue;
        // A hook run earlier in this loop may have switched the object the other way. The nested
        // call has then already dealt with its components, so enabling stops here.
        if (active && object.activeInHierarchy_) {
            EnableComponent(*c);
        } else if (!active) {
            // Deactivating the object also ends its components' routines; switching off a single
            // component through SetComponentEnabled leaves them running.
            DisableComponent(*c);
            StopRoutinesOf(*c);
        }
    }
    refreshComponents_.resize(base);
    if (!self) return;
    RefreshChildren(object);
}

void World::RefreshChildren(GameObject& object) {
    // Each nested call appends above base and cuts back to it, so the entries between base and end
    // stay in place while this loop reads them by index.
    const size_t base = refreshChildren_.size();
    refreshChildren_.insert(refreshChildren_.end(), object.children_.begin(),
                            object.children_.end());
    const size_t end = refreshChildren_.size();
    for (size_t i = base; i < end; ++i)
        if (GameObject* child = refreshChildren_[i].get()) RefreshActive(*child);
    refreshChildren_.resize(base);
}

void World::EnableComponent(Component& c) {
    // Awake runs once, and even for a component that is switched off. The flag is set first, so a
    // hook that refreshes the object again from inside Awake does not call it twice.
    if (ComponentSlot& meta = Meta(c); !meta.awoken) {
        meta.awoken = true;
        c.Awake();
        if (!c.gameObject().activeInHierarchy_) return;
    }
    if (c.enabled_ && !c.activeAndEnabled_ && !c.destroying_) {
        c.activeAndEnabled_ = true;
        if (c.started_) LiveSetChanged(c);
        c.OnEnable();
        QueueStart(c);
    }
}

// OnDisable answers an earlier OnEnable only: a component that never became active gets neither
// call. The flag falls before the hook, so disabling it again from inside does nothing.
void World::DisableComponent(Component& c) {
    if (c.activeAndEnabled_) {
        c.activeAndEnabled_ = false;
        if (c.started_) LiveSetChanged(c);
        c.OnDisable();
    }
}

// Start comes at most once and never straight from enabling. startQueued keeps a component that is
// switched off and on again before RunStarts from standing in the queue twice.
void World::QueueStart(Component& c) {
    ComponentSlot& meta = Meta(c);
    if (c.started_ || meta.startQueued) return;
    meta.startQueued = true;
    startQueue_.push_back({c.index_, meta.generation});
}

void World::RunStarts() {
    // Starts may enable more components; those queue behind and run too.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = ResolveComponentSlot(startQueue_[i]);
        if (!c) continue;
        Meta(*c).startQueued = false;
        if (c->started_ || !c->activeAndEnabled_) continue;  // re-queued on its next OnEnable
        c->started_ = true;
        LiveSetChanged(*c);
        c->Start();
    }
    startQueue_.clear();
}

void World::SetObjectActive(GameObject& object, bool active) {
    if (object.activeSelf_ == active) return;
    object.activeSelf_ = active;
    RefreshActive(object);
}

void World::SetComponentEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    // Until the object is active and Awake has run, only the flag changes; EnableComponent reads
    // it when the time comes.
    if (!c.gameObject().activeInHierarchy_ || !Meta(c).awoken || building()) return;
    if (enabled)
        EnableComponent(c);
    else
        DisableComponent(c);
}

// Gives a new or copied component its identity in this world: a slot, its
// owner, fresh lifecycle state and its place in the per-frame lists.
void World::AttachComponent(Component& c, GameObject& object, const ClassInfo& type) {
    uint32_t index;
    if (!freeComponentSlots_.empty()) {
        index = freeComponentSlots_.back();
        freeComponentSlots_.pop_back();
    } else {
        index = uint32_t(componentSlots_.size());
        componentSlots_.emplace_back();
    }
    ComponentSlot& meta = componentSlots_[index];
    meta.component = &c;
    meta.type = &type;
    meta.routines = 0;
    meta.awoken = meta.startQueued = false;
    c.transform_ = object.transform_;
    c.world_ = this;
    c.index_ = index;
    c.activeAndEnabled_ = c.started_ = c.destroying_ = false;
    object.components_.push_back(&c);
    if (byClass_.size() <= size_t(type.index)) byClass_.resize(size_t(type.index) + 1);
    std::vector<Component*>& same = byClass_[size_t(type.index)];
    meta.classListAt = uint32_t(same.size());
    same.push_back(&c);
    // The order fixes the hook numbers used throughout: 0 is update, 1 late update and 2 fixed
    // update, as in the RunFrameList calls.
    const bool joins[3] = {type.hooks.update, type.hooks.lateUpdate, type.hooks.fixedUpdate};
    for (int k = 0; k < 3; ++k) {
        if (!joins[k]) continue;
        meta.frameListAt[k] = uint32_t(frameLists_[k].entries.size());
        frameLists_[k].Push(&c, type.passes[k], type.livePasses[k]);
    }
}

// Outside a build, a component added to an active object gets Awake, and OnEnable if it is
// enabled, before this returns; Start waits for the next RunStarts.
Component& World::AddComponentTo(GameObject& object, const ClassInfo& type) {
    Component* c = PoolFor(type).Create();
    AttachComponent(*c, object, type);
    if (building()) {
        // Lifecycle waits for EndBuild; remember the tree so it is visited.
        NoteBuiltTree(object);
    } else if (object.activeInHierarchy_) {
        EnableComponent(*c);
    }
    return *c;
}

ComponentPool& World::PoolFor(const ClassInfo& type) {
    if (pools_.size() <= size_t(type.index)) pools_.resize(size_t(type.index) + 1);
    auto& pool = pools_[size_t(type.index)];
    if (!pool) pool = type.makePool();
    return *pool;
}

// ---------------------------------------------------------------- copies

namespace {

// Maps each object and component of an original tree to its copy.
class CopyMap final : public RefRemapper {
public:
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;

    // Anything not in the map lies outside the copied tree and keeps its target, so a copy shares
    // the original's outside references.
    ObjectRef Map(ObjectRef original) override {
        auto it = objects.find(original.get());
        return it == objects.end() ? original : ObjectRef(it->second);
    }
    Component* Map(Component* original) override {
        auto it = components.find(original);
        return it == components.end() ? original : it->second;
    }
};

}  // namespace

GameObject& World::Instantiate(const GameObject& original, GameObject* parent) {
    return Instantiate(original, original.transform().position(), original.transform().rotation(),
                       parent);
}

// Works in a build of its own, so no Awake runs until the tree is whole, its references point at
// copies and its pose is set. If a build is already open, those calls wait for the outer EndBuild.
// Position and rotation are world values, also under a parent; the local scale is carried over.
GameObject& World::Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                               GameObject* parent) {
    BeginBuild();
    CopyMap map;
    // Copy the tree: objects first, then components, so references can map.
    std::function<GameObject&(const GameObject&, GameObject*)> copyTree =
        [&](const GameObject& from, GameObject* to) -> GameObject& {
        GameObject& copy = CreateObject(from.name(), to);
        copy.SetTag(from.tag());
        copy.activeSelf_ = from.activeSelf_;
        copy.transform_->SetLocalPosition(from.transform_->localPosition());
        copy.transform_->SetLocalRotation(from.transform_->localRotation());
        copy.transform_->SetLocalScale(from.transform_->localScale());
        map.objects[&from] = &copy;
        for (Component* c : from.components_) {
            if (c->destroying_) continue;
            const ClassInfo& type = c->classInfo();
            Component* cc = PoolFor(type).Clone(*c);
            AttachComponent(*cc, copy, type);
            map.components[c] = cc;
        }
        for (GameObject* child : from.children_)
            if (!child->destroyQueued_) copyTree(*child, &copy);
        return copy;
    };
    GameObject& root = copyTree(original, parent);
    // Runs after the whole tree is copied, since a field on a parent may point at a child that is
    // copied later.
    for (auto& [from, to] : map.components) RemapFields(to, to->classInfo().fields, map);
    root.transform_->SetPosition(position);
    root.transform_->SetRotation(rotation);
    EndBuild();
    return root;
}

// ---------------------------------------------------------------- destruction

void World::Destroy(GameObject& object) {
    // Only queues: hooks run and memory goes in EndOfFrame, and the object stays in place until
    // then. RefreshActive treats a queued object as inactive from now on.
    if (object.destroyQueued_) return;
    destroyQueue_.push_back(object.slot_);
    Doom(object);
}

void World::Doom(GameObject& object) {
    if (object.destroyQueued_) return;
    object.destroyQueued_ = true;
    objectSlots_[object.slot_.index].doomed = true;
    ++goneCount_;
}

void World::Destroy(Component& component) {
    if (component.destroying_) return;
    // destroying_ is not set until the destruction itself, so a component can be queued twice; the
    // second id no longer resolves by then.
    componentDestroyQueue_.push_back(component.slot());
}

// First of two passes: the components of the whole tree, children's before the object's own, are
// disabled before any is destroyed. destroying_ then bars EnableComponent from switching one back
// on.
void World::DisableTree(GameObject& object) {
    for (GameObject* child : object.children_) DisableTree(*child);
    for (Component* c : object.components_) {
        DisableComponent(*c);
        c->destroying_ = true;
    }
    object.activeInHierarchy_ = false;
    Doom(object);
}

// Works from the back because each call takes its own child or component off the list, which also
// ends the loops. The object's name and tag are still needed for UnindexObject, so its memory is
// released last.
void World::DestroyTree(GameObject& object) {
    while (!object.children_.empty()) DestroyTree(*object.children_.back());
    while (!object.components_.empty()) DestroyComponentNow(*object.components_.back());
    if (object.parent_) {
        std::erase(object.parent_->children_, &object);
        NoteChildren(*object.parent_);
    }
    UnindexObject(object);
    ObjectSlot& slot = objectSlots_[object.slot_.index];
    ++slot.generation;
    slot.doomed = false;
    ++goneCount_;
    freeObjectSlots_.push_back(object.slot_.index);
    slot.object = nullptr;
    transformPool_.Delete(object.transform_);
    objectPool_.Delete(&object);
}

void World::DestroyNow(GameObject& object) {
    ObjectRef ref(&object);
    DisableTree(object);
    if (GameObject* o = ref.get()) DestroyTree(*o);
}

// Undoes AttachComponent at once. OnDestroy runs only if Awake did, after OnDisable and after the
// component's routines are stopped, while its slot and owner are still valid.
void World::DestroyComponentNow(Component& c) {
    DisableComponent(c);
    c.destroying_ = true;
    StopRoutinesOf(c);
    if (Meta(c).awoken) c.OnDestroy();
    // OnDestroy may grow the slot table: look the entry up again.
    ComponentSlot& meta = Meta(c);
    const ClassInfo& type = *meta.type;
    const bool joined[3] = {type.hooks.update, type.hooks.lateUpdate, type.hooks.fixedUpdate};
    for (int k = 0; k < 3; ++k) {
        std::vector<Component*>& list = frameLists_[k].entries;
        if (!joined[k] || meta.frameListAt[k] >= list.size()) continue;
        // Leaves a hole instead of closing the gap: a pass may be walking this list, and
        // frameListAt of later components must hold until EndOfFrame packs it.
        if (Component*& at = list[meta.frameListAt[k]]; at == &c) {
            at = nullptr;
            listsDirty_ = true;
        }
    }
    std::erase(c.gameObject().components_, &c);
    std::vector<Component*>& same = byClass_[size_t(type.index)];
    // The last component of the class fills the gap: with A, B, C and D, removing B moves D to
    // place 1. The list is therefore not kept in creation order. When the component is itself the
    // last one, it overwrites itself and is popped.
    same[meta.classListAt] = same.back();
    Meta(*same[meta.classListAt]).classListAt = meta.classListAt;
    same.pop_back();
    meta.component = nullptr;
    meta.type = nullptr;
    ++meta.generation;
    ++goneCount_;
    freeComponentSlots_.push_back(c.index_);
    pools_[size_t(type.index)]->Release(&c);
}

void World::DontDestroyOnLoad(GameObject& object) {
    if (object.parent_) {
        Log::Warning("DontDestroyOnLoad only works for root objects; \"" + object.name() +
                     "\" has a parent. Detach it first with SetParent(nullptr).");
        return;
    }
    // ReplaceScene destroys only roots that carry the active scene's id, so this mark spares the
    // object and everything under it.
    object.scene_ = kPersistentScene;
}

// ---------------------------------------------------------------- indexes

// ---- ObjectIndex: entries sorted by creation order; removals leave holes
// that are swept once they make up half the list, so unloading a scene of
// many objects sharing a tag stays linear.

void ObjectIndex::Insert(const std::string& key, GameObject* object, uint64_t order) {
    List& list = lists_[key];
    // New objects carry the highest order so far and are appended; the search below serves objects
    // that were renamed or retagged.
    if (list.entries.empty() || list.entries.back().first < order) {
        list.entries.emplace_back(order, object);
        return;
    }
    auto pos = std::lower_bound(
        list.entries.begin(), list.entries.end(), order,
        [](const std::pair<uint64_t, GameObject*>& e, uint64_t o) { return e.first < o; });
    // An object that comes back to a key fills the hole it left there, so a
    // key never holds two entries of one creation order.
    if (pos != list.entries.end() && pos->first == order && pos->second == nullptr) {
        pos->second = object;
        --list.holes;
        return;
    }
    list.entries.insert(pos, {order, object});
}

void ObjectIndex::Remove(const std::string& key, GameObject* object, uint64_t order) {
    auto it = lists_.find(key);
    if (it == lists_.end()) return;
    List& list = it->second;
    auto pos = std::lower_bound(
        list.entries.begin(), list.entries.end(), order,
        [](const std::pair<uint64_t, GameObject*>& e, uint64_t o) { return e.first < o; });
    // Holes keep their order number, so the search stays valid with them in place; a wrong or
    // already removed entry leaves the list alone.
    if (pos == list.entries.end() || pos->second != object) return;
    pos->second = nullptr;
    // With ten entries the fifth hole gives 10 > 10, which is false, and the sixth sweeps, so the
    // cost of a sweep spreads over the removals before it.
    if (++list.holes * 2 > list.entries.size()) {
        std::erase_if(list.entries, [](const auto& e) { return e.second == nullptr; });
        list.holes = 0;
    }
}

GameObject* ObjectIndex::FirstActive(std::string_view key,
                                     bool (*accept)(const GameObject&)) const {
    // Entries are in creation order, so the oldest active match wins; a null accept takes any.
    auto it = lists_.find(key);
    if (it == lists_.end()) return nullptr;
    for (const auto& [order, o] : it->second.entries)
        if (o && o->activeInHierarchy() && (!accept || accept(*o))) return o;
    return nullptr;
}

std::vector<GameObject*> ObjectIndex::AllActive(std::string_view key) const {
    std::vector<GameObject*> out;
    auto add = [&out](GameObject& o) { out.push_back(&o); };
    VisitActive(key, add);
    return out;
}

void World::IndexObject(GameObject& object) {
    tagIndex_.Insert(object.tag_, &object, object.order_);
    nameIndex_.Insert(object.name_, &object, object.order_);
}

void World::UnindexObject(GameObject& object) {
    tagIndex_.Remove(object.tag_, &object, object.order_);
    nameIndex_.Remove(object.name_, &object, object.order_);
}

// Expects the object to hold its new tag already; the old one is passed in, as the list it stands
// in cannot be found otherwise.
void World::RetagObject(GameObject& object, const std::string& oldTag) {
    tagIndex_.Remove(oldTag, &object, object.order_);
    tagIndex_.Insert(object.tag_, &object, object.order_);
}

void World::RenameObject(GameObject& object, const std::string& oldName) {
    // Finds by the old name must stop seeing it, or they would outlive it.
    nameIndex_.Remove(oldName, &object, object.order_);
    nameIndex_.Insert(object.name_, &object, object.order_);
}

GameObject* World::FindWithTag(std::string_view tag) const {
    return tagIndex_.FirstActive(tag);
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    return tagIndex_.AllActive(tag);
}

GameObject* World::Find(std::string_view name) const {
    // A path "a/b" finds b under an active root named a.
    if (auto slash = name.find('/'); slash != std::string_view::npos) {
        // Splits at the first slash: "a/b/c" looks up "a" here and hands "b/c" to the transform.
        // Only the first active match for "a" is tried.
        GameObject* root = Find(name.substr(0, slash));
        if (!root) return nullptr;
        Transform* t = root->transform().Find(name.substr(slash + 1));
        return t && t->gameObject().activeInHierarchy() ? &t->gameObject() : nullptr;
    }
    return nameIndex_.FirstActive(name);
}

GameObject* World::FindNamed(std::string_view name, bool (*accept)(const GameObject&)) const {
    return nameIndex_.FirstActive(name, accept);
}

std::vector<GameObject*> World::AllObjects() const {
    std::vector<GameObject*> out;
    for (const ObjectSlot& s : objectSlots_)
        if (s.object) out.push_back(s.object);
    // Slots are reused, so their order says nothing about age; sorting by order_ restores creation
    // order.
    std::sort(out.begin(), out.end(),
              [](const GameObject* a, const GameObject* b) { return a->order_ < b->order_; });
    return out;
}

std::vector<GameObject*> World::RootObjects(SceneId scene) const {
    std::vector<GameObject*> out;
    for (GameObject* o : AllObjects())
        if (!o->parent_ && (scene < 0 || o->scene_ == scene)) out.push_back(o);
    return out;
}

// ---------------------------------------------------------------- by-name calls

namespace {

// Converts the argument to what the operation takes; false when it cannot.
bool ConvertArg(const OpInfo& op, const Arg& in, Arg& out) {
    // An absent argument becomes zero, false or an empty string. Numbers convert between int and
    // float, where 2.9 becomes 2 and -2.9 becomes -2; an int also serves as a bool, but a float
    // does not, and text converts to nothing else.
    switch (op.arg) {
        case ArgKind::None:
            out = std::monostate{};
            return true;
        case ArgKind::Int:
            if (auto* f = std::get_if<float>(&in))
                out = int(*f);
            else if (auto* i = std::get_if<int>(&in))
                out = *i;
            else if (std::holds_alternative<std::monostate>(in))
                out = 0;
            else
                return false;
            return true;
        case ArgKind::Float:
            if (auto* f = std::get_if<float>(&in))
                out = *f;
            else if (auto* i = std::get_if<int>(&in))
                out = float(*i);
            else if (std::holds_alternative<std::monostate>(in))
                out = 0.0f;
            else
                return false;
            return true;
        case ArgKind::String:
            if (auto* s = std::get_if<std::string>(&in))
                out = *s;
            else if (std::holds_alternative<std::monostate>(in))
                out = std::string();
            else
                return false;
            return true;
        case ArgKind::Bool:
            if (auto* b = std::get_if<bool>(&in))
                out = *b;
            else if (auto* i = std::get_if<int>(&in))
                out = *i != 0;
            else if (std::holds_alternative<std::monostate>(in))
                out = false;
            else
                return false;
            return true;
    }
    return false;
}

}  // namespace

void World::CallOp(Component& target, const OpInfo& op, const Arg& arg, CallVia via) {
    // The observer sees the argument as the caller gave it, before conversion and even when that
    // then fails.
    if (observers_.onCall) observers_.onCall(target, op, arg, via);
    // Comparing the variant's index with ArgKind works only while both list their types in the
    // same order.
    if (op.arg == ArgKind::None || arg.index() == size_t(op.arg)) {
        op.call(target, arg);
        return;
    }
    Arg converted;
    if (!ConvertArg(op, arg, converted)) {
        Log::Error(target.classInfo().name + "." + op.name + " on \"" + target.name() +
                   "\" does not take the argument \"" + ArgToString(arg) + "\"; check the caller.");
        return;
    }
    op.call(target, converted);
}

bool World::Call(Component& target, std::string_view opName, const Arg& arg, CallVia via) {
    const OpInfo* op = target.classInfo().FindOp(opName);
    if (!op) return false;
    CallOp(target, *op, arg, via);
    // True means the operation exists, not that the argument fitted: CallOp logs a failed
    // conversion and returns.
    return true;
}

void GameObject::SendMessage(std::string_view op, const Arg& arg, bool requireReceiver) {
    if (!activeInHierarchy_) return;
    // Interned once, so each component is searched by id and not by text. Components that are
    // switched off receive the message too; only those being destroyed are passed over.
    const OpName id = InternOpName(op);
    const bool traced = bool(world_->observers().onCall);
    bool received = false;
    // A receiver may add or remove components: index, and re-check.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->destroying_) continue;
        if (const OpInfo* info = c->classInfo().FindOp(id)) {
            received = true;
            // The common case (no trace, argument already right) skips CallOp.
            if (!traced && (info->arg == ArgKind::None || arg.index() == size_t(info->arg)))
                info->call(*c, arg);
            else
                world_->CallOp(*c, *info, arg, CallVia::Message);
        }
    }
    if (!received && requireReceiver)
        Log::Error("SendMessage " + std::string(op) + " has no receiver on \"" + name_ + "\".");
}

void World::Invoke(Component& target, std::string_view opName, float seconds) {
    const OpInfo* op = target.classInfo().FindOp(opName);
    if (!op) {
        Log::Error("Invoke: " + target.classInfo().name + " has no operation \"" +
                   std::string(opName) + "\" to call on \"" + target.name() +
                   "\"; register it with c.op(...).");
        return;
    }
    // Due in game time, so a time scale of 0 holds the call back. A delay below zero counts as
    // zero.
    invokes_.push({time_.time + double(std::max(0.0f, seconds)), invokeSeq_++, target.slot(), op});
}

void World::RunInvokes() {
    // Only calls already scheduled when this pass began run now; one
    // scheduled meanwhile for "0 seconds" waits for the next frame.
    const uint64_t seqLimit = invokeSeq_;
    while (!invokes_.empty() && invokes_.top().due <= time_.time && invokes_.top().seq < seqLimit) {
        // Copied and popped first, as the operation may schedule another call and change the
        // queue.
        PendingInvoke next = invokes_.top();
        invokes_.pop();
        if (Component* c = ResolveComponentSlot(next.target); c && !c->destroying_)
            CallOp(*c, *next.op, {}, CallVia::Invoke);
    }
}

// ---------------------------------------------------------------- routines

void Routine::promise_type::unhandled_exception() {
    // Rethrown to learn its type. Returning normally takes the coroutine to its final suspend
    // point, so ResumeRoutine then sees it as done and cleans up as after an ordinary end.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A routine stopped on an exception: ") + e.what());
    } catch (...) {
        Log::Error("A routine stopped on an unknown exception.");
    }
}

RoutineId World::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner.gameObject().activeInHierarchy_) {
        Log::Error("StartCoroutine on \"" + owner.name() +
                   "\" while its object is inactive; activate the object first.");
        h.destroy();
        return {};
    }
    RoutineId id{nextRoutineId_++};
    RunningRoutine entry;
    entry.id = id;
    entry.owner = owner.slot();
    entry.handle = h;
    // Entered before the first step runs, so that step can already stop its own owner's routines.
    // The returned id may name a routine that ended within that step.
    routines_.push_back(entry);
    ++Meta(owner).routines;
    ResumeRoutine(routines_.size() - 1);
    return id;
}

// Inlined into the per-frame pass, where thousands of routines may wait a frame.
[[gnu::always_inline]] inline void World::ResumeRoutine(size_t index) {
    // The entry may move in memory while the routine runs (it can start
    // routines), but never changes index: entries are only erased after a pass.
    Routine::Handle h = routines_[index].handle;
    // While this is set, Stop only marks the entry, because a coroutine frame must not be
    // destroyed during its own step; the check below then does it.
    routines_[index].running = true;
    h.resume();
    RunningRoutine* it = &routines_[index];
    it->running = false;
    const RoutineWait& wait = h.promise().wait;
    it->kind = wait.kind;
    // Fixed at the moment the wait began: WaitForSeconds{2} reached at game time 3 is ready from 5
    // on. Other waits ignore it.
    it->until = time_.time + wait.seconds;
    if (h.done() || it->stopped) {
        // Stop has already lowered the owner's count for a stopped routine; doing it again would
        // hide another routine from StopRoutinesOf.
        if (!it->stopped) Release(*it);
        h.destroy();
        it->handle = {};
        it->stopped = true;
        routinesEnded_ = true;
    }
}

void World::RunRoutines() {
    // Entries past this count were started after the last frame ended and must wait for the next
    // pass.
    const size_t count = routinesBeforeFrame_;
    const double now = time_.time;
    for (size_t i = 0; i < count; ++i) {
        // The coroutine frames lie apart in the heap: ask for one some
        // routines ahead while this one runs (16 hides a miss on a busy
        // machine better than 8).
        if (i + 16 < count)
            if (void* ahead = routines_[i + 16].handle.address()) __builtin_prefetch(ahead);
        const RunningRoutine& r = routines_[i];
        if (r.stopped) continue;
        bool ready = false;
        switch (r.kind) {
            case RoutineWait::Kind::None:
            case RoutineWait::Kind::Frame:
                ready = true;
                break;
            case RoutineWait::Kind::Seconds:
                ready = now >= r.until;
                break;
            case RoutineWait::Kind::Until: {
                const RoutineWait& wait = r.handle.promise().wait;
                // A missing or empty condition counts as met, so such a wait ends at the next
                // check.
                ready = !wait.condition || !*wait.condition || (*wait.condition)();
                break;
            }
        }
        if (ready) ResumeRoutine(i);
    }
    if (routinesEnded_) {
        routinesEnded_ = false;
        std::erase_if(routines_, [](const RunningRoutine& r) { return r.stopped && !r.running; });
    }
}

void World::StopRoutine(RoutineId id) {
    for (RunningRoutine& r : routines_)
        if (r.id == id && !r.stopped) Stop(r);
}

void World::Stop(RunningRoutine& r) {
    Release(r);
    r.stopped = true;
    routinesEnded_ = true;
    if (!r.running && r.handle) {
        r.handle.destroy();
        r.handle = {};
    }
}

void World::Release(const RunningRoutine& r) {
    if (Component* c = ResolveComponentSlot(r.owner); c && Meta(*c).routines > 0)
        --Meta(*c).routines;
}

void World::StopRoutinesOf(const Component& owner) {
    // Most components own no routine; skip the scan for them, or unloading
    // a scene of many would cost the square of its size. One pass stops
    // them all: going through StopRoutine would scan again for each.
    const ComponentSlot& meta = Meta(owner);
    if (meta.routines == 0) return;
    const SlotId id = owner.slot();
    // Stop lowers meta.routines through Release, so the loop can leave as soon as the last one is
    // found.
    for (RunningRoutine& r : routines_) {
        if (r.owner == id && !r.stopped) Stop(r);
        if (meta.routines == 0) break;
    }
}

size_t World::runningRoutines() const {
    return size_t(std::count_if(routines_.begin(), routines_.end(),
                                [](const RunningRoutine& r) { return !r.stopped; }));
}

// ---------------------------------------------------------------- scenes

void World::AddScene(SceneDef def) {
    for (SceneDef& s : scenes_)
        if (s.name == def.name) {
            s = std::move(def);
            return;
        }
    scenes_.push_back(std::move(def));
}

bool World::HasScene(std::string_view name) const {
    return std::any_of(scenes_.begin(), scenes_.end(),
                       [&](const SceneDef& s) { return s.name == name; });
}

void World::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("Scene \"" + std::string(name) +
                   "\" cannot be loaded: it is not in the build list. Add it with AddScene.");
        return;
    }
    // Only noted here; EndOfFrame does the swap, so the running code finishes in the old scene. A
    // second request in the same frame replaces the first.
    pendingScene_ = std::string(name);
    scenePending_ = true;
}

AsyncOperation World::LoadSceneAsync(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("Scene \"" + std::string(name) +
                   "\" cannot be loaded: it is not in the build list. Add it with AddScene.");
        return {};
    }
    asyncLoads_.push_back({std::string(name), asyncLoadFrames, false, 0});
    // The id is the entry's place plus one, leaving 0 for no operation; entries must therefore
    // never be erased or reordered.
    return AsyncOperation(this, uint32_t(asyncLoads_.size()));
}

bool World::AsyncDone(uint32_t id) const {
    return id > 0 && id <= asyncLoads_.size() && asyncLoads_[id - 1].done;
}

float World::AsyncProgress(uint32_t id) const {
    return id > 0 && id <= asyncLoads_.size() ? asyncLoads_[id - 1].progress : 0;
}

bool AsyncOperation::isDone() const {
    return world_ && world_->AsyncDone(id_);
}
float AsyncOperation::progress() const {
    return world_ ? world_->AsyncProgress(id_) : 0;
}
detail::ConditionAwaiter AsyncOperation::operator co_await() const {
    // The condition keeps its own copy, since the operation awaited may be a temporary. An invalid
    // operation does not wait for good: its condition holds at the first check.
    AsyncOperation self = *this;
    return {[self] { return self.isDone() || !self.valid(); }};
}

// Services hear of the change while the old objects still exist. The new id is set before
// building, as CreateObject stamps objects with it. onSceneLoaded comes after Awake and Prepare
// but before the scene's Start calls, which wait for the next frame.
void World::ReplaceScene(const std::string& name) {
    for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->SceneUnloading();
    for (GameObject* root : RootObjects(activeSceneId_)) DestroyNow(*root);
    activeSceneId_ = nextSceneId_++;
    activeScene_ = name;
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [&](const SceneDef& s) { return s.name == name; });
    BeginBuild();
    it->build(*this);
    EndBuild();
    if (observers_.onSceneLoaded) observers_.onSceneLoaded(name);
    HostStatus(name);
}

// ---------------------------------------------------------------- frame

void World::SetTimeScale(float scale) {
    if (scale < 0) scale = 0;
    if (scale == time_.timeScale) return;
    time_.timeScale = scale;
    if (observers_.onTimeScale) observers_.onTimeScale(scale);
}

void World::InsertService(WorldService& service) {
    // After every service of the same order: first used, first run.
    const auto at =
        std::upper_bound(serviceOrder_.begin(), serviceOrder_.end(), service.order,
                         [](int order, const WorldService* s) { return order < s->order; });
    serviceOrder_.insert(at, &service);
}

void World::LiveSetChanged(const Component& c) {
    const FrameHooks& hooks = Meta(c).type->hooks;
    const bool joins[3] = {hooks.update, hooks.lateUpdate, hooks.fixedUpdate};
    for (int k = 0; k < 3; ++k) {
        if (!joins[k]) continue;
        frameLists_[k].liveDirty = true;
        // The running pass cannot tell whether c is behind it or ahead: it
        // stops after the current call and goes on checking each entry.
        if (k == runningHook_) passLimit_ = 0;
    }
}

// Gathers the components that are active and started into a dense list, so the passes need not
// visit the others. livePos keeps each one's place in entries: with B off among A, B, C and D,
// live holds A, C, D and livePos 0, 2, 3.
void World::RebuildLive(FrameList& list) {
    // Only ever between passes. Room for every entry to be live, so that
    // switching components on mid-mission never grows the live lists.
    if (list.live.capacity() < list.entries.capacity() + kLivePadding) {
        list.live.reserve(list.entries.capacity() + kLivePadding);
        list.livePos.reserve(list.entries.capacity());
    }
    if (list.liveRuns.capacity() < list.runs.capacity())
        list.liveRuns.reserve(list.runs.capacity());
    list.live.clear();
    list.livePos.clear();
    list.liveRuns.clear();
    size_t begin = 0;
    for (const FrameList::Run& run : list.runs) {
        for (size_t i = begin; i < run.end; ++i) {
            Component* c = list.entries[i];
            if (!c || !c->activeAndEnabled_ || !c->started_) continue;
            list.live.push_back(c);
            list.livePos.push_back(uint32_t(i));
        }
        begin = run.end;
        const auto end = uint32_t(list.live.size());
        const uint32_t before = list.liveRuns.empty() ? 0 : list.liveRuns.back().end;
        if (end == before) continue;  // none of this run is live
        // Neighbouring runs that use the same pass are joined, also when a run between them had
        // nothing live.
        if (!list.liveRuns.empty() && list.liveRuns.back().pass == run.live)
            list.liveRuns.back().end = end;
        else
            list.liveRuns.push_back({end, run.live});
    }
    list.live.insert(list.live.end(), kLivePadding, nullptr);
    list.liveDirty = false;
}

void World::RunFrameList(int hook) {
    FrameList& list = frameLists_[hook];
    if (list.liveDirty) RebuildLive(list);
    // Components added during the pass wait for the next frame.
    const size_t count = list.entries.size();
    runningHook_ = hook;
    size_t begin = 0;
    for (const FrameList::LiveRun& run : list.liveRuns) {
        passLimit_ = run.end;
        // Returns the place after the last component called. LiveSetChanged sets passLimit_ to 0
        // from within a call, and a run's end is above 0, so the comparison below tells whether
        // that happened.
        const size_t stopped = run.pass(*this, list.live.data(), begin);
        if (passLimit_ != run.end) {
            // The live set changed under the pass: the rest is checked entry by entry.
            runningHook_ = -1;
            // Resumes in entries just after the last one called. With livePos 0, 2, 3 and two
            // calls made, stopped is 2, livePos[1] is 2 and the checked pass starts at entry 3.
            RunCheckedFrom(hook, size_t(list.livePos[stopped - 1]) + 1, count);
            return;
        }
        begin = run.end;
    }
    runningHook_ = -1;
}

void World::RunCheckedFrom(int hook, size_t from, size_t count) {
    FrameList& list = frameLists_[hook];
    // A run may grow meanwhile, and the runs may move: read each afresh, up to count.
    size_t begin = 0;
    for (size_t r = 0; begin < count; ++r) {
        const FrameList::Run run = list.runs[r];
        // With runs ending at 3 and 8, from 5 and count 7, the first run is skipped and the second
        // covers entries 5 and 6.
        const size_t end = std::min<size_t>(run.end, count);
        if (end > from) run.pass(list.entries, std::max(begin, from), end);
        begin = end;
    }
}

void World::RunFixedStep() {
    time_.inFixedStep = true;
    // Components and services that read deltaTime in a fixed step get the fixed length; the
    // frame's value is put back for the updates that follow.
    const float saved = time_.deltaTime;
    time_.deltaTime = time_.fixedDeltaTime;
    RunFrameList(2);
    for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->FixedStep();
    time_.deltaTime = saved;
    time_.inFixedStep = false;
}

void World::Frame(float unscaledDelta) {
    input_.BeginFrame(unscaledDelta);
    time_.unscaledDeltaTime = unscaledDelta;
    time_.deltaTime = unscaledDelta * time_.timeScale;
    time_.unscaledTime += unscaledDelta;
    RunStarts();

    // Fixed steps consume scaled time; none while the time scale is 0.
    const double target = time_.time + time_.deltaTime;
    int steps = 0;
    // The small allowance keeps rounding from pushing a due step to the next frame. With steps of
    // 0.02 and a target of 0.05 from zero, two steps run and the remaining 0.01 carries over.
    while (time_.fixedTime + time_.fixedDeltaTime <= target + 1e-9 &&
           steps < time_.maxFixedStepsPerFrame) {
        time_.fixedTime += time_.fixedDeltaTime;
        RunStarts();
        RunFixedStep();
        ++steps;
    }
    // At the limit, the backlog is cut to at most one step, so a long frame does not burden the
    // following ones. With steps of 0.02, a limit of 5 and a target of 1, fixedTime goes from 0.1
    // to 0.98.
    if (steps == time_.maxFixedStepsPerFrame)
        time_.fixedTime = std::max(time_.fixedTime, target - time_.fixedDeltaTime);
    // Game time moves on only now, so fixed steps still see the previous frame's time.
    time_.time = target;

    RunStarts();
    RunFrameList(0);
    for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->Update();
    RunInvokes();
    RunRoutines();
    RunFrameList(1);
    for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->LateUpdate();
    EndOfFrame();
    // A routine started from here on, even between frames, began in the next frame.
    routinesBeforeFrame_ = routines_.size();
    ++time_.frameCount;
    input_.EndFrame();
}

void World::EndOfFrame() {
    // Destructions requested during this end of frame (by OnDestroy) run too.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // Queues are taken whole before any hook runs, so requests made meanwhile land in the
        // emptied queue and get another round. Components go before objects.
        std::vector<SlotId> comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (SlotId id : comps)
            if (Component* c = ResolveComponentSlot(id)) DestroyComponentNow(*c);
        std::vector<SlotId> objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (SlotId id : objects)
            if (GameObject* o = ResolveObjectSlot(id)) DestroyNow(*o);
    }
    for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->EndOfFrame();

    // Async loads advance; the first to finish replaces the scene.
    for (AsyncLoad& load : asyncLoads_) {
        if (load.done || load.framesLeft <= 0) continue;
        --load.framesLeft;
        load.progress = load.framesLeft == 0 ? 1.0f
                                             : 0.9f * float(asyncLoadFrames - load.framesLeft) /
                                                   float(asyncLoadFrames);
        if (load.framesLeft == 0 && !scenePending_) {
            pendingScene_ = load.scene;
            scenePending_ = true;
        }
    }
    if (scenePending_) {
        // Cleared, and the name copied, before the swap: a hook or the scene's build may call
        // LoadScene, and that request must stay for the next end of frame.
        scenePending_ = false;
        const std::string name = pendingScene_;
        ReplaceScene(name);
        for (AsyncLoad& load : asyncLoads_)
            if (load.framesLeft == 0 && !load.done) load.done = true;
    }
    if (listsDirty_) {
        for (int k = 0; k < 3; ++k) {
            FrameList& list = frameLists_[k];
            std::vector<Component*>& entries = list.entries;
            list.runs.clear();
            // Closes the holes left by DestroyComponentNow, keeping the order, and cuts the runs
            // anew. From A, hole, C the entry C moves from place 2 to 1 and its slot is told. The
            // frame's passes are over by now, so places may change.
            size_t kept = 0;
            for (Component* c : entries) {
                if (!c) continue;
                ComponentSlot& meta = Meta(*c);
                meta.frameListAt[k] = uint32_t(kept);
                entries[kept++] = c;
                list.EndRunAt(kept, meta.type->passes[k], meta.type->livePasses[k]);
            }
            entries.resize(kept);
            list.liveDirty = true;  // its places moved
        }
        listsDirty_ = false;
    }
}

void World::RunFor(double seconds, float frameTime) {
    // Counts unscaled time, so it ends at time scale 0 too, but frameTime must be above zero. The
    // allowance stops rounding from adding a frame: 1 second at 0.25 gives four.
    const double end = time_.unscaledTime + seconds - 1e-9;
    while (time_.unscaledTime < end) Frame(frameTime);
}

void World::RunFrames(int frames, float frameTime) {
    for (int i = 0; i < frames; ++i) Frame(frameTime);
}

// ---------------------------------------------------------------- random

void World::Seed(uint64_t seed) {
    random_->engine.seed(seed);
    random_->looks.seed(~seed);
}

float World::RandomValue() {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_->engine);
}

float World::LooksRandomValue() {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_->looks);
}

float World::RandomRange(float min, float max) {
    if (max < min) std::swap(min, max);
    // Draws one value even when both bounds are equal, unlike the int version, which returns min
    // for an empty range without moving the sequence.
    return min + (max - min) * RandomValue();
}

int World::RandomRange(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(random_->engine);
}

}  // namespace siren
