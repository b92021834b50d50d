// The game's entries in the game-services console: 15 achievement ids and
// the leaderboard that the post button reports to.
#pragma once

#include <array>
#include <string_view>

#include "platform/gameservices/game_services.h"

namespace siren {

struct GPGSIds {
    static constexpr std::string_view achievement_plowing_twice = "SRNCITYACH00000001";
    static constexpr std::string_view achievement_grow_sugarcane = "SRNCITYACH00000002";
    static constexpr std::string_view achievement_eat_crops = "SRNCITYACH00000003";
    static constexpr std::string_view achievement_play_game = "SRNCITYACH00000004";
    static constexpr std::string_view achievement_watch_video = "SRNCITYACH00000005";
    static constexpr std::string_view achievement_fast_done = "SRNCITYACH00000006";
    static constexpr std::string_view achievement_complete_training = "SRNCITYACH00000007";
    static constexpr std::string_view achievement_village_2 = "SRNCITYACH00000008";
    static constexpr std::string_view achievement_quick_harvester = "SRNCITYACH00000009";
    static constexpr std::string_view achievement_eat_carrot = "SRNCITYACH00000010";
    static constexpr std::string_view achievement_game_over_5_times = "SRNCITYACH00000011";
    static constexpr std::string_view achievement_9_minutes = "SRNCITYACH00000012";
    static constexpr std::string_view achievement_village_1 = "SRNCITYACH00000013";
    static constexpr std::string_view achievement_15_minutes = "SRNCITYACH00000014";
    static constexpr std::string_view achievement_continue_1_time = "SRNCITYACH00000015";

    // The leaderboard of btnPostLB.
    static constexpr std::string_view leaderboard_high_score = "SRNCITYLBD00000001";

    // The 15 in declaration order.
    static const std::array<std::string_view, 15>& Achievements();
    // The console's list as the plugin wants it: which achievements are
    // incremental and in how many steps, and the leaderboard.
    static void DescribeTo(GameServicesSettings& settings);
};

}  // namespace siren
