// The game's entries in the game-services console: 15 achievement ids and
// the leaderboard that the post button reports to.
#pragma once

#include <array>
#include <string_view>

#include "platform/gameservices/game_services.h"

namespace siren {

struct GPGSIds {
    static constexpr std::string_view achievement_plowing_twice = "CgkIs7rEn5cYEAIQAQ";
    static constexpr std::string_view achievement_grow_sugarcane = "CgkIs7rEn5cYEAIQAg";
    static constexpr std::string_view achievement_eat_crops = "CgkIs7rEn5cYEAIQAw";
    static constexpr std::string_view achievement_play_game = "CgkIs7rEn5cYEAIQBA";
    static constexpr std::string_view achievement_watch_video = "CgkIs7rEn5cYEAIQBQ";
    static constexpr std::string_view achievement_fast_done = "CgkIs7rEn5cYEAIQBg";
    static constexpr std::string_view achievement_complete_training = "CgkIs7rEn5cYEAIQBw";
    static constexpr std::string_view achievement_village_2 = "CgkIs7rEn5cYEAIQCA";
    static constexpr std::string_view achievement_quick_harvester = "CgkIs7rEn5cYEAIQCQ";
    static constexpr std::string_view achievement_eat_carrot = "CgkIs7rEn5cYEAIQCg";
    static constexpr std::string_view achievement_game_over_5_times = "CgkIs7rEn5cYEAIQCw";
    static constexpr std::string_view achievement_9_minutes = "CgkIs7rEn5cYEAIQDA";
    static constexpr std::string_view achievement_village_1 = "CgkIs7rEn5cYEAIQDQ";
    static constexpr std::string_view achievement_15_minutes = "CgkIs7rEn5cYEAIQDg";
    static constexpr std::string_view achievement_continue_1_time = "CgkIs7rEn5cYEAIQDw";

    // The leaderboard of btnPostLB.
    static constexpr std::string_view leaderboard_high_score = "CgkIs7rEn5cYEAIQEA";

    // The 15 in declaration order.
    static const std::array<std::string_view, 15>& Achievements();
    // The console's list as the plugin wants it: which achievements are
    // incremental and in how many steps, and the leaderboard.
    static void DescribeTo(GameServicesSettings& settings);
};

}  // namespace siren
