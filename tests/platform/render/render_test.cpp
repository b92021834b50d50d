/*
 * Checks the rendering components from outside: how a material answers calls by property name,
 * whether cloned renderers share one, which camera is picked as main, and how field text becomes
 * renderer and lighting values. Field text comes in by two routes. LoadFields fills one component
 * and throws on a fault, while LoadSceneText builds a whole scene and returns its faults with
 * their lines. Each test makes its own Harness, so objects and logged messages are not shared
 * between tests.
 */
#include "platform/render/render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/scene/scene_file.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

struct NoRefs : FieldReader {
    ObjectRef ReadObject(const Json&) override { return nullptr; }
    Component* ReadComponent(const Json&, const ClassInfo&) override { return nullptr; }
};

TEST(Material, MainTexOffsetIsTheOnlyTextureProperty) {
    testing::Harness h;
    Material m;
    m.SetTextureOffset("_MainTex", {0.25f, 1.5f});
    EXPECT_EQ(m.mainTextureOffset, Vec2(0.25f, 1.5f));
    EXPECT_EQ(m.GetTextureOffset("_MainTex"), Vec2(0.25f, 1.5f));

    // Three calls name _BumpMap before the log is counted, these two and the read below, and the
    // message must still appear exactly once.
    m.SetTextureOffset("_BumpMap", {9, 9});
    m.SetTextureOffset("_BumpMap", {9, 9});
    EXPECT_EQ(m.mainTextureOffset, Vec2(0.25f, 1.5f)) << "another name changes nothing";
    EXPECT_EQ(m.GetTextureOffset("_BumpMap"), Vec2(0, 0));
    EXPECT_EQ(h.log.Count("Material has no texture property \"_BumpMap\"; the only one is "
                          "\"_MainTex\"."),
              1);
}

TEST(MeshRenderer, EachCopyHasItsOwnMaterial) {
    testing::Harness h;
    GameObject& road = h.Object("road");
    auto& original = road.AddComponent<MeshRenderer>();
    original.material.color = {0.2f, 0.2f, 0.2f, 1};
    auto& copy = *h.world.Instantiate(road).GetComponent<MeshRenderer>();
    // Only the copy is changed from here on, so a material shared by both renderers would show up
    // in the original's offset and alpha.
    copy.material.SetTextureOffset("_MainTex", {0.5f, 0});
    copy.material.color.a = 0.1f;
    EXPECT_EQ(original.material.mainTextureOffset, Vec2(0, 0));
    EXPECT_EQ(original.material.color.a, 1.0f);
    // Red was set before cloning, so 0.2 shows that the copy started from the original's values
    // and not from defaults.
    EXPECT_EQ(copy.material.color.r, 0.2f);
}

TEST(MeshRenderer, FieldsLoadPropsByNameAndRefuseUnknownOnes) {
    testing::Harness h;
    auto& r = h.Object("van").AddComponent<MeshRenderer>();
    NoRefs refs;
    LoadFields(&r, r.classInfo().fields, Json::parse(R"({"mesh": "Prop", "prop": "van",
                               "material": {"color": "#ff000080", "mainTextureOffset": [0.5, 0]}})"),
               refs, "MeshRenderer");
    EXPECT_EQ(r.mesh, MeshKind::Prop);
    EXPECT_EQ(r.prop, PropKind::Van);
    // Eight hex digits carry alpha last: 80 is 128, so alpha is 128 / 255, about 0.5.
    EXPECT_EQ(r.material.color, (Color{1, 0, 0, 128 / 255.0f}));
    EXPECT_EQ(r.material.mainTextureOffset, Vec2(0.5f, 0));
    EXPECT_EQ(r.localSize(), PropInfoOf(PropKind::Van).size);

    try {
        LoadFields(&r, r.classInfo().fields, Json::parse(R"({"prop": "boat"})"), refs,
                   "MeshRenderer");
        // Reached only when nothing was thrown; without it an accepted prop would pass the test
        // unnoticed.
        ADD_FAILURE() << "an unknown prop must be refused";
    } catch (const FieldError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "prop: unknown value \"boat\"; expected one of: car, van, tree, lamp, building, "
                  "person, barrier");
    }
}

TEST(Camera, MainIsTheHighestDepthAmongEnabledActiveCameras) {
    testing::Harness h;
    EXPECT_EQ(Camera::Main(h.world), nullptr);
    auto& chase = h.Object("Chase_Camera").AddComponent<Camera>();
    auto& cutScene = h.Object("cut-scene camera").AddComponent<Camera>();
    auto& tie = h.Object("second at the same depth").AddComponent<Camera>();
    auto& disabled = h.Object("disabled").AddComponent<Camera>();
    // The disabled camera has the greatest depth, so it would win if the enabled flag were
    // ignored. The two at depth 2 can only be told apart by order of creation.
    cutScene.depth = tie.depth = 2;
    disabled.depth = 9;
    disabled.SetEnabled(false);
    EXPECT_EQ(Camera::Main(h.world), &cutScene);

    cutScene.gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(h.world), &tie);
    tie.gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(h.world), &chase);
}

TEST(Camera, TieGoesToTheFirstCreatedAfterADestruction) {
    testing::Harness h;
    auto& gone = h.Object("gone").AddComponent<Camera>();
    auto& first = h.Object("first").AddComponent<Camera>();
    auto& second = h.Object("second").AddComponent<Camera>();
    first.depth = second.depth = 1;
    h.world.Destroy(gone);  // the last camera takes its place in the engine's list
    h.Step();
    // With the last camera moved into the gap the list runs second, first. A scan that keeps the
    // earliest entry at the top depth would answer second, so creation order has to decide.
    EXPECT_EQ(Camera::Main(h.world), &first);
}

std::string LightingScene(const std::string& fields) {
    return "{ \"objects\": [\n"
           "  { \"name\": \"Sun\", \"components\": [ { \"type\": \"Lighting\",\n"
           "    \"fields\": {\n      " +
           fields + "\n    } } ] } ] }\n";
}

// The scene's light, as its file says; a value the picture cannot show is
// refused on its line (line 4), naming the field and the range.
TEST(Lighting, ComesFromTheSceneFileAndRefusesValuesOutOfRangeOnTheirLine) {
    testing::Harness h;
    const SceneLoad good = LoadSceneText(
        h.world, LightingScene("\"sunStrength\": 1.2, \"fogDistance\": 300"), "City.scene.json");
    ASSERT_TRUE(good.ok()) << good.errors[0].ToString();
    const Lighting* l = h.world.FindObjectOfType<Lighting>();
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->sunStrength.value, 1.2f);
    EXPECT_FLOAT_EQ(l->fogDistance.value, 300);
    EXPECT_FLOAT_EQ(l->shadowDistance.value, 70) << "unnamed fields keep their defaults";

    const struct {
        const char* fields;
        const char* what;
    } bad[] = {
        {"\"sunStrength\": -1",
         "Lighting.sunStrength: -1 is out of range: give a number from 0 to 8"},
        {"\"fogDistance\": 0", "Lighting.fogDistance: 0 is out of range: give a number from 1 to"},
        {"\"shadowDistance\": 2000", "give a number from 10 to 500"},
        {"\"skyAmbient\": \"bright\"", "Lighting.skyAmbient: expected a number"},
        {"\"groundColor\": \"brown\"", "Lighting.groundColor: expected a colour"},
    };
    for (const auto& b : bad) {
        // Each row gets its own world, because h already holds the Sun of the good load.
        testing::Harness fresh;
        const SceneLoad load =
            LoadSceneText(fresh.world, LightingScene(b.fields), "City.scene.json");
        ASSERT_FALSE(load.ok()) << b.fields;
        EXPECT_EQ(load.errors[0].line, 4) << load.errors[0].ToString();
        EXPECT_THAT(load.errors[0].what, ::testing::HasSubstr(b.what)) << load.errors[0].ToString();
    }
}

}  // namespace
}  // namespace siren
