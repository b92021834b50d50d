// The character controller: an upright kinematic capsule moved by sweeps.
//
// Move sweeps the capsule along the wanted motion; at a hit it stops a skin's
// width short, drops the part of the motion that goes into the surface and
// sweeps on with the rest, a few times at most. Surfaces no steeper than the
// slope limit count as ground. The sweep reaches one skin further than the
// motion, so a character resting on the ground finds it again every step
// instead of hovering in and out of contact.
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/detail/world_impl.h"

namespace siren {

using physics_detail::BodyRecord;
using physics_detail::CharacterRecord;
using physics_detail::ToBt;
using physics_detail::ToGlm;

namespace {

constexpr int kMaxSlides = 4;
constexpr int kMaxPushOuts = 3;
constexpr float kMinMove = 1e-5f;

// Closest solid hit that the motion runs into; surfaces the capsule moves
// along or away from do not stop it.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self,
                  const btVector3& direction)
        : ClosestConvexResultCallback(from, to), self_(self), direction_(direction) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object != self_ && object->hasContactResponse();
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                             bool normalInWorldSpace) override {
        if (!normalInWorldSpace) {
            result.m_hitNormalLocal = result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                      result.m_hitNormalLocal;
        }
        if (result.m_hitNormalLocal.dot(direction_) > -1e-4f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(result, true);
    }

private:
    const btCollisionObject* self_;
    btVector3 direction_;
};

// The deepest overlap with a solid, to push a capsule out that was placed or
// pushed into something.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    explicit OverlapCallback(const btCollisionObject* self) : self_(self) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object != self_ && object->hasContactResponse();
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int,
                             int, const btCollisionObjectWrapper*, int, int) override {
        if (point.getDistance() < depth) {
            depth = point.getDistance();
            // The normal points from body 1 towards body 0: away from the other
            // object when the capsule is body 0.
            const bool selfIsBody0 = wrap0->getCollisionObject() == self_;
            pushOut = selfIsBody0 ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        }
        return 0;
    }

    btScalar depth = 0;
    btVector3 pushOut{0, 0, 0};

private:
    const btCollisionObject* self_;
};

}  // namespace

CharacterHits PhysicsWorld::Impl::MoveCharacter(CharacterRecord& ch, glm::vec3 delta) {
    BodyRecord& body = *Find(ch.body);
    btRigidBody* self = body.body.get();
    const auto* shape = static_cast<const btConvexShape*>(body.shape.get());
    const btQuaternion upright(0, 0, 0, 1);
    glm::vec3 position = ToGlm(self->getWorldTransform().getOrigin());
    CharacterHits hits = CharacterHits::None;

    glm::vec3 remaining = delta;
    for (int slide = 0; slide < kMaxSlides; ++slide) {
        const float length = glm::length(remaining);
        if (length < kMinMove) break;
        const glm::vec3 direction = remaining / length;
        const float reach = length + ch.skin;
        const btVector3 from = ToBt(position);
        const btVector3 to = ToBt(position + direction * reach);
        SweepCallback sweep(from, to, self, ToBt(direction));
        if (body.enabled) {
            world->convexSweepTest(shape, btTransform(upright, from), btTransform(upright, to),
                                   sweep);
        }
        if (!sweep.hasHit()) {
            position += remaining;
            break;
        }
        const float advance = std::max(sweep.m_closestHitFraction * reach - ch.skin, 0.0f);
        position += direction * advance;
        remaining -= direction * advance;

        const glm::vec3 normal = glm::normalize(ToGlm(sweep.m_hitNormalWorld));
        const bool walkable = normal.y >= ch.minGroundNormalY;
        if (walkable) {
            hits = hits | CharacterHits::Below;
        } else if (normal.y <= -ch.minGroundNormalY) {
            hits = hits | CharacterHits::Above;
        } else {
            hits = hits | CharacterHits::Sides;
        }
        // A slope too steep to walk is met as a wall, so it cannot be climbed.
        glm::vec3 plane = normal;
        const glm::vec3 flat{normal.x, 0, normal.z};
        if (!walkable && normal.y > 0 && glm::length(flat) > 1e-4f) plane = glm::normalize(flat);
        remaining -= plane * glm::dot(remaining, plane);
        // Sliding back against the wanted motion only jitters in corners.
        if (glm::dot(remaining, delta) <= 0) break;
    }

    self->getWorldTransform().setOrigin(ToBt(position));
    if (body.enabled) {
        for (int i = 0; i < kMaxPushOuts; ++i) {
            OverlapCallback overlap(self);
            world->contactTest(self, overlap);
            if (overlap.depth > -1e-3f) break;
            position += ToGlm(overlap.pushOut) * -overlap.depth;
            self->getWorldTransform().setOrigin(ToBt(position));
        }
    }
    ch.lastHits = hits;
    return hits;
}

CharacterId PhysicsWorld::CreateCharacter(const CharacterDef& def) {
    const bool sizeOk =
        std::isfinite(def.radius) && def.radius > 0 && std::isfinite(def.height) && def.height > 0;
    const bool skinOk =
        std::isfinite(def.skinWidth) && def.skinWidth >= 0 && def.skinWidth < def.radius;
    const bool slopeOk = def.slopeLimitDegrees >= 0 && def.slopeLimitDegrees <= 90;
    if (!sizeOk || !skinOk || !slopeOk) {
        Log::Error(
            "PhysicsWorld: cannot create character: radius and height must be above zero, the "
            "skin width between zero and the radius, the slope limit 0 to 90 degrees");
        return {};
    }
    BodyDef bodyDef;
    bodyDef.type = BodyType::Kinematic;
    bodyDef.position = def.position;
    bodyDef.shapes = {ShapeDef::Capsule(def.radius, def.height)};
    bodyDef.userData = def.userData;
    const BodyId body = impl_->CreateBody(bodyDef, physics_detail::Owner::Character);
    if (!body) return {};

    const uint32_t slot = impl_->characters.Acquire();
    CharacterRecord& ch = impl_->characters.records[slot];
    ch.body = body;
    ch.skin = def.skinWidth;
    ch.minGroundNormalY = std::cos(glm::radians(def.slopeLimitDegrees));
    impl_->Find(body)->ownerSlot = slot;
    return impl_->characters.IdOf<CharacterId>(slot);
}

void PhysicsWorld::DestroyCharacter(CharacterId id) {
    CharacterRecord* ch = impl_->characters.Find(id);
    if (!ch) return;
    impl_->DestroyBody(ch->body.index - 1);
    impl_->characters.Release(id.index - 1);
}

bool PhysicsWorld::IsValid(CharacterId id) const {
    return impl_->characters.Find(id) != nullptr;
}

BodyId PhysicsWorld::GetBody(CharacterId id) const {
    const CharacterRecord* ch = impl_->characters.Find(id);
    return ch ? ch->body : BodyId{};
}

CharacterHits PhysicsWorld::Move(CharacterId id, glm::vec3 delta) {
    CharacterRecord* ch = impl_->characters.Find(id);
    if (!ch) return CharacterHits::None;
    const bool finite = std::isfinite(delta.x) && std::isfinite(delta.y) && std::isfinite(delta.z);
    if (!finite) {
        Log::Error("PhysicsWorld: Move needs a finite motion; the character stays where it is");
        ch->lastHits = CharacterHits::None;
        return CharacterHits::None;
    }
    return impl_->MoveCharacter(*ch, delta);
}

bool PhysicsWorld::IsGrounded(CharacterId id) const {
    const CharacterRecord* ch = impl_->characters.Find(id);
    return ch && HasAny(ch->lastHits, CharacterHits::Below);
}

glm::vec3 PhysicsWorld::GetPosition(CharacterId id) const {
    const CharacterRecord* ch = impl_->characters.Find(id);
    return ch ? GetPosition(ch->body) : glm::vec3{0};
}

void PhysicsWorld::SetPosition(CharacterId id, glm::vec3 position) {
    const CharacterRecord* ch = impl_->characters.Find(id);
    if (ch) SetTransform(ch->body, position, glm::quat{1, 0, 0, 0});
}

}  // namespace siren
