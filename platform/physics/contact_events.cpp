// Touching pairs and the events made from them.
//
// After each step the library's contact manifolds are read into a list of
// pairs sorted by slot. Merging it with the previous step's list gives the
// events: a pair only in the new list begins (or enters), a pair in both stays,
// a pair only in the old list ends (or exits). The sort makes the order the
// same in every run, whatever order the library keeps its manifolds in.
#include <algorithm>
#include <limits>

#include "platform/physics/detail/world_impl.h"

namespace siren {

using physics_detail::ToGlm;
using physics_detail::TouchPair;

// A trigger's contact points would otherwise persist from step to step, and
// points from where a body came in keep reading as deep inside while it
// leaves on the other side. Cleared, the step finds only the current overlap.
// Pairs where neither side is awake are not looked at by the step, so they
// keep their points: a body asleep in a trigger stays in it.
void PhysicsWorld::Impl::ForgetTriggerContacts() {
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        const bool trigger = !a->hasContactResponse() || !b->hasContactResponse();
        if (trigger && (a->isActive() || b->isActive())) manifold->clearManifold();
    }
}

void PhysicsWorld::Impl::GatherTouching() {
    std::swap(touching, previousTouching);
    touching.clear();
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        if (manifold->getNumContacts() == 0) continue;
        const uint32_t slotA = SlotOf(manifold->getBody0());
        const uint32_t slotB = SlotOf(manifold->getBody1());
        TouchPair pair;
        pair.lo = std::min(slotA, slotB);
        pair.hi = std::max(slotA, slotB);
        const auto& lo = bodies.records[pair.lo];
        const auto& hi = bodies.records[pair.hi];
        pair.loGeneration = lo.generation;
        pair.hiGeneration = hi.generation;
        pair.trigger = lo.trigger || hi.trigger;
        pair.triggerIsLo = lo.trigger;
        pair.manifold = manifold;
        touching.push_back(pair);
    }
    std::sort(touching.begin(), touching.end());
}

namespace {

// A compound body touches through one manifold per child, so a pair may span
// several; the deepest point of any of them stands for the contact.
CollisionBegin DescribeBegin(const TouchPair* first, const TouchPair* last, BodyId a, BodyId b) {
    CollisionBegin begin{a, b};
    float deepest = std::numeric_limits<float>::max();
    for (const TouchPair* p = first; p != last; ++p) {
        const btPersistentManifold& m = *p->manifold;
        const bool loIsBody0 = static_cast<uint32_t>(m.getBody0()->getUserIndex()) == p->lo;
        for (int c = 0; c < m.getNumContacts(); ++c) {
            const btManifoldPoint& point = m.getContactPoint(c);
            begin.impulse += point.getAppliedImpulse();
            if (point.getDistance() < deepest) {
                deepest = point.getDistance();
                begin.point =
                    ToGlm((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
                // The library's normal points from body 1 to body 0; ours from a to b.
                const btVector3 n = loIsBody0 ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
                begin.normal = ToGlm(n);
            }
        }
    }
    return begin;
}

}  // namespace

void PhysicsWorld::Impl::EmitEvents() {
    auto idLo = [](const TouchPair& p) { return BodyId{p.lo + 1, p.loGeneration}; };
    auto idHi = [](const TouchPair& p) { return BodyId{p.hi + 1, p.hiGeneration}; };
    auto trigger = [&](const TouchPair& p) { return p.triggerIsLo ? idLo(p) : idHi(p); };
    auto other = [&](const TouchPair& p) { return p.triggerIsLo ? idHi(p) : idLo(p); };

    size_t now = 0;
    size_t before = 0;
    while (now < touching.size() || before < previousTouching.size()) {
        const bool hasNow = now < touching.size();
        const bool hasBefore = before < previousTouching.size();
        if (hasBefore && (!hasNow || previousTouching[before] < touching[now])) {
            const TouchPair& p = previousTouching[before++];
            if (p.trigger) {
                triggerExit.push_back({trigger(p), other(p)});
            } else {
                collisionEnd.push_back({idLo(p), idHi(p)});
            }
            continue;
        }
        const TouchPair& p = touching[now];
        size_t runEnd = now + 1;
        while (runEnd < touching.size() && touching[runEnd].SameAs(p)) ++runEnd;
        const bool isNew = !hasBefore || !previousTouching[before].SameAs(p);
        if (!isNew) ++before;
        if (p.trigger) {
            if (isNew) triggerEnter.push_back({trigger(p), other(p)});
            triggerStay.push_back({trigger(p), other(p)});
        } else if (isNew) {
            collisionBegin.push_back(
                DescribeBegin(&touching[now], touching.data() + runEnd, idLo(p), idHi(p)));
        }
        now = runEnd;
    }

    // Keep one entry per pair for the next step; manifolds may be gone by then.
    touching.erase(std::unique(touching.begin(), touching.end(),
                               [](const TouchPair& a, const TouchPair& b) { return a.SameAs(b); }),
                   touching.end());
    for (TouchPair& p : touching) p.manifold = nullptr;
}

}  // namespace siren
