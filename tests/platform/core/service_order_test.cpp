/*
 * Checks that a World keeps its services in a fixed order, whatever order they are first asked for
 * in, and destroys them in the reverse of it. The first test creates the engine's real services
 * forwards and backwards and compares the run order with one declared list. The second uses small
 * services that note their own destruction in a shared vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

#include "ads/networks/ad_sdks.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/gameservices/game_services.h"
#include "platform/net/download_service.h"
#include "platform/physics/physics_service.h"
#include "platform/spline/spline.h"
#include "platform/tween/tween.h"

namespace siren {
namespace {

// Ties a service's type to a readable name, so a failed comparison prints words and not mangled
// type names.
struct Named {
    std::type_index type;
    const char* name;
};
const Named kEngineServices[] = {
    {typeid(DownloadService), "downloads"},
    {typeid(AdSdks), "ad SDKs"},
    {typeid(GameServices), "game services"},
    {typeid(Tweens), "tweens"},
    {typeid(SplinePaths), "spline paths"},
    {typeid(AnimationLibrary), "animation"},
    {typeid(Audio), "audio"},
    {typeid(PhysicsService), "physics"},
};

// The engine's services, as they stand in the world's run order.
std::vector<std::string> EngineServicesInRunOrder(const World& world) {
    std::vector<std::string> out;
    // The list holds base pointers, and typeid on the dereferenced pointer gives the real type.
    // Services outside the table are skipped, so one that is made along with another does not
    // upset the comparison.
    for (const WorldService* s : world.services())
        for (const Named& n : kEngineServices)
            if (n.type == typeid(*s)) out.push_back(n.name);
    return out;
}

TEST(ServiceOrder, EngineServicesRunInTheDeclaredOrderWhicheverIsFirstUsed) {
    const std::vector<std::string> declared{"downloads", "ad SDKs",      "game services",
                                            "tweens",    "spline paths", "animation",
                                            "audio",     "physics"};
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "first used last to first" : "first used in order");
        World world;
        // Service takes its type as a template argument, so a loop cannot pick it at run time; the
        // switch turns an index into a type. The indexes follow the declared list.
        auto use = [&world](int i) {
            switch (i) {
                case 0:
                    world.Service<DownloadService>();
                    break;
                case 1:
                    world.Service<AdSdks>();
                    break;
                case 2:
                    world.Service<GameServices>();
                    break;
                case 3:
                    world.Service<Tweens>();
                    break;
                case 4:
                    world.Service<SplinePaths>();
                    break;
                case 5:
                    world.Service<AnimationLibrary>();
                    break;
                case 6:
                    world.Service<Audio>();
                    break;
                default:
                    world.Service<PhysicsService>();
                    break;
            }
        };
        // Reversed, i = 0 asks for number 7, physics, and i = 7 for number 0, downloads.
        for (int i = 0; i < 8; ++i) use(reversed ? 7 - i : i);
        EXPECT_EQ(EngineServicesInRunOrder(world), declared);
    }
}

// Where Noting's destructor writes. It must point to a live vector whenever a Noting is destroyed,
// as the destructor does not check for null.
std::vector<int>* gGone = nullptr;

// Each Order makes a separate type, and so a separate service with its own place in the order.
template <int Order>
struct Noting : WorldService {
    static constexpr int kOrder = Order;
    explicit Noting(World&) {}
    ~Noting() override { gGone->push_back(Order); }
};

TEST(ServiceOrder, TheWorldDestroysServicesLastRunFirst) {
    std::vector<int> gone;
    gGone = &gone;
    {
        World world;
        world.Service<Noting<2>>();
        world.Service<Noting<3>>();
        world.Service<Noting<1>>();
        // Noting<1> was asked for last, yet it stands first.
        EXPECT_EQ(world.services().front()->order, 1);
    }
    gGone = nullptr;
    // Created as 2, 3, 1 and run as 1, 2, 3, they go as 3, 2, 1. Undoing the order of creation
    // would have given 1, 3, 2.
    EXPECT_EQ(gone, (std::vector<int>{3, 2, 1}));
}

}  // namespace
}  // namespace siren
