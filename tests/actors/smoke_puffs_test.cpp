// The wreck's smoke: translucent puffs that climb, swell and thin out, a
// column rather than a stack, held still by a pause.
#include "actors/smoke_puffs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/render/render.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

struct Puff {
    float y, size, alpha;
};

// Reads the puffs from the children's local transforms and sorts them by height, so front() is the
// lowest and back() the highest whatever the child order. Each child must have a MeshRenderer,
// since its material is read unchecked.
std::vector<Puff> Puffs(const GameObject& smoke) {
    std::vector<Puff> out;
    const Transform& t = smoke.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        const Transform& p = t.GetChild(i);
        out.push_back({p.localPosition().y, p.localScale().x,
                       p.gameObject().GetComponent<MeshRenderer>()->material.color.a});
    }
    std::sort(out.begin(), out.end(), [](const Puff& a, const Puff& b) { return a.y < b.y; });
    return out;
}

TEST(SmokePuffs, RiseSwellAndFadeOutOneAfterAnother) {
    testing::Harness h;
    GameObject& smoke = h.Object("Smoke");
    auto& puffs = smoke.AddComponent<SmokePuffs>();
    for (int i = 0; i < 6; ++i)
        h.Object("Puff", &smoke).AddComponent<MeshRenderer>().mesh = MeshKind::Sphere;
    h.Advance(1.3);
    const std::vector<Puff> now = Puffs(smoke);
    // With rise as the scale, the lowest and highest puffs must be more than 60% of it apart;
    // puffs climbing in step would show almost no gap.
    EXPECT_GT(now.back().y - now.front().y, puffs.rise * 0.6f) << "a stack, not a column";
    for (const Puff& p : now) EXPECT_LT(p.alpha, puffs.startAlpha + 1e-4f) << "an opaque puff";
    EXPECT_GT(now.back().size, now.front().size) << "the puffs do not swell as they climb";
    // Compares the top puff with the fourth from the bottom (index 3 of 6), not with the lowest.
    EXPECT_LT(now.back().alpha, now[now.size() / 2].alpha) << "the top puff does not thin out";

    h.world.SetTimeScale(0);
    h.Advance(1);
    const std::vector<Puff> paused = Puffs(smoke);
    // Exact equality is meant: at time scale 0 no height may change, so the sorted order holds and
    // equal indices pair up.
    for (size_t i = 0; i < now.size(); ++i)
        EXPECT_EQ(paused[i].y, now[i].y) << "moved while paused";
}

}  // namespace
}  // namespace siren
