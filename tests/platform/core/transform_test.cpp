/*
 * Checks that a transform's cached world pose agrees with one worked out afresh from the local
 * values, and that its change count tells when the pose moved. The first test runs a table of
 * changes on a small tree and compares the deepest object after each one. The second creates,
 * destroys and recreates thousands of objects to show that no pose leaks into another object, even
 * where storage is reused.
 */
#include "platform/core/transform.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/harness.h"

namespace siren {
namespace {

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The world position by matrices along the objects' own parent links.
Vec3 FromMatrices(const GameObject& o) {
    // Each parent's matrix goes on the left as the walk climbs, so for the hand the product is
    // root * arm * hand. Within one object the scale applies first, then the rotation, then the
    // translation.
    Mat4 m(1);
    for (const GameObject* at = &o; at; at = at->parent()) {
        const Transform& t = at->transform();
        m = glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
            glm::scale(Mat4(1), t.localScale()) * m;
    }
    return Vec3(m * glm::vec4(0, 0, 0, 1));
}

// Where the object's forward points in the world, by its parents' own turns.
Vec3 ForwardFromLocals(const GameObject& o) {
    Quat q{1, 0, 0, 0};
    // The same climb with rotations alone, since neither position nor scale enters into a
    // direction here.
    for (const GameObject* at = &o; at; at = at->parent()) q = at->transform().localRotation() * q;
    return q * kForward;
}

TEST(TransformTest, TheCachedPoseFollowsEveryChangeAboveAndTheCountSaysWhen) {
    testing::Harness h;
    GameObject& root = h.Object("root");
    GameObject& arm = h.Object("arm", &root);
    GameObject& hand = h.Object("hand", &arm);
    GameObject& other = h.Object("other", &root);
    root.transform().SetLocalRotation(QuatFromEuler({0, 90, 0}));
    root.transform().SetLocalScale(Vec3(2));
    arm.transform().SetLocalPosition({1, 0, 0});
    hand.transform().SetLocalPosition({0, 0, 1});
    Transform& t = hand.transform();
    // This first read fills the cache, so the steps below start from a pose that has been read and
    // must notice that it went stale.
    ExpectNear(t.position(), FromMatrices(hand));

    // One change to the tree, and whether it must alter the hand's change count. The steps run in
    // order on the same objects, so each starts from the pose the one before left.
    struct Step {
        const char* what;
        void (*change)(GameObject& root, GameObject& arm, GameObject& other);
        bool moves;
    };
    const Step steps[] = {
        {"the root moves",
         [](GameObject& r, GameObject&, GameObject&) {
             r.transform().SetLocalPosition({5, 0, 0});
         },
         true},
        {"the middle turns",
         [](GameObject&, GameObject& a, GameObject&) {
             a.transform().SetLocalRotation(QuatFromEuler({0, 0, 30}));
         },
         true},
        {"the root scales",
         [](GameObject& r, GameObject&, GameObject&) { r.transform().SetLocalScale(Vec3(3)); },
         true},
        {"the hand moves, then the root turns before anything is read",
         [](GameObject& r, GameObject& a, GameObject&) {
             // The hand is the arm's only child, so GetChild(0) reaches it. The second change
             // meets a hand that is already out of date and must still take effect.
             a.transform().GetChild(0).SetLocalPosition({0, 1, 1});
             r.transform().SetLocalRotation(QuatFromEuler({0, 45, 0}));
         },
         true},
        {"the middle moves, is read, then turns",
         [](GameObject&, GameObject& a, GameObject&) {
             a.transform().SetLocalPosition({2, 0, 0});
             (void)a.transform().position();
             // The arm has just been read but the hand has not, so the turn must pass through an
             // up-to-date parent to a child that is still stale.
             a.transform().SetLocalRotation(QuatFromEuler({10, 0, 0}));
         },
         true},
        {"the root moves twice, the hand read between",
         [](GameObject& r, GameObject& a, GameObject&) {
             r.transform().SetLocalPosition({6, 0, 0});
             (void)a.transform().GetChild(0).position();
             // The read in between brought the hand up to date, so this second move has to make it
             // stale again.
             r.transform().SetLocalPosition({7, 1, 0});
         },
         true},
        {"a sibling moves",
         [](GameObject&, GameObject&, GameObject& o) {
             // The sibling hangs under the root beside the arm, not above the hand, so the hand's
             // count must stay as it was.
             o.transform().SetLocalPosition({9, 9, 9});
         },
         false},
        {"the middle is reparented",
         [](GameObject&, GameObject& a, GameObject& o) {
             // With false the arm keeps its local values, so it lands elsewhere in the world: its
             // new parent was put at (9, 9, 9) by the step before.
             a.transform().SetParent(&o.transform(), false);
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const uint32_t seen = t.changeCount();
        step.change(root, arm, other);
        // Only asks whether the count differs, because a step that makes two changes may raise it
        // by more than one.
        EXPECT_EQ(t.changeCount() != seen, step.moves);
        ExpectNear(t.position(), FromMatrices(hand));
        ExpectNear(t.forward(), ForwardFromLocals(hand));
        const uint32_t read = t.changeCount();
        const Vec3 cached = t.position();
        EXPECT_EQ(t.changeCount(), read) << "reading moves nothing";
        EXPECT_EQ(t.position(), cached);
    }
}

TEST(TransformTest, PosesStayApartAcrossManyObjectsAndSlotsTakenAgain) {
    // Far more objects than share one block of storage, so neighbours and
    // reused places are both seen.
    testing::Harness h;
    constexpr int kCount = 3000;
    std::vector<GameObject*> objects;
    for (int i = 0; i < kCount; ++i) {
        GameObject& o = h.Object("o");
        o.transform().SetLocalPosition({float(i), 0, 0});
        o.transform().SetLocalEulerAngles({0, float(i % 360), 0});
        o.transform().SetLocalScale(Vec3(float(i % 7 + 1)));
        objects.push_back(&o);
    }
    // Destroys indices 0, 3, 6 and so on, 1000 objects in all. The frame after it lets the
    // destruction happen, and the 1050 new objects can then refill the gaps with 50 to spare.
    for (int i = 0; i < kCount; i += 3) h.world.Destroy(*objects[size_t(i)]);
    h.world.Frame(0.016f);
    std::vector<GameObject*> fresh;
    for (int i = 0; i < kCount / 3 + 50; ++i) fresh.push_back(&h.Object("fresh"));

    for (GameObject* o : fresh) {
        const Transform& t = o->transform();
        EXPECT_EQ(&t.gameObject(), o);
        EXPECT_EQ(t.position(), Vec3(0));
        EXPECT_EQ(t.rotation(), Quat(1, 0, 0, 0));
        EXPECT_EQ(t.lossyScale(), Vec3(1));
    }
    // Starts at 1 with the same stride, so it never touches a pointer to a destroyed object.
    // Object 361, for example, must still have x = 361, a turn of 1 degree and a scale of 361 % 7
    // + 1 = 5.
    for (int i = 1; i < kCount; i += 3) {
        const Transform& t = objects[size_t(i)]->transform();
        EXPECT_EQ(&t.gameObject(), objects[size_t(i)]);
        EXPECT_EQ(t.position(), Vec3(float(i), 0, 0));
        EXPECT_EQ(t.localScale(), Vec3(float(i % 7 + 1)));
        EXPECT_EQ(t.rotation(), QuatFromEuler({0, float(i % 360), 0}));
    }
}

}  // namespace
}  // namespace siren
