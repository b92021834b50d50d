/*
 * Poses every child from game time alone, with no state kept per puff: a phase running from 0 to 1
 * sets its height, sway, size and alpha.
 */
#include "actors/smoke_puffs.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render.h"

namespace siren {

SIREN_COMPONENT(SmokePuffs) {
    c.field("lifetime", &SmokePuffs::lifetime);
    c.field("rise", &SmokePuffs::rise);
    c.field("startSize", &SmokePuffs::startSize);
    c.field("endSize", &SmokePuffs::endSize);
    c.field("startAlpha", &SmokePuffs::startAlpha);
    c.field("drift", &SmokePuffs::drift);
}

void SmokePuffs::Update() {
    const Transform& t = transform();
    const int n = t.childCount();
    if (n == 0 || lifetime <= 0) return;
    const double age = world().time().time / double(lifetime);
    for (int i = 0; i < n; ++i) {
        Transform& puff = t.GetChild(i);
        // Puffs are spaced evenly through the cycle: with 4 of them at age 2.5, puff 3 is at
        // fmod(3.25, 1) = 0.25.
        const float phase = float(std::fmod(age + double(i) / n, 1.0));
        const float sway = drift * std::sin(float(i) * 2.1f + phase * 3.0f);
        puff.SetLocalPosition({sway, 0.6f + rise * phase, sway * 0.5f});
        // The root makes a puff swell early: at phase 0.25 it is already halfway, 1.9 with the
        // default sizes.
        const float size = startSize + (endSize - startSize) * std::sqrt(phase);
        puff.SetLocalScale(Vec3{size});
        // Thickest just after it leaves the car, thinning to nothing at the top.
        const float alpha = startAlpha * std::min(1.0f, phase * 8) * (1 - phase) * (1 - phase);
        if (auto* r = puff.gameObject().GetComponent<MeshRenderer>()) r->material.color.a = alpha;
    }
}

}  // namespace siren
