#include "services/gpgs_ids.h"

namespace siren {

const std::array<std::string_view, 15>& GPGSIds::Achievements() {
    static constexpr std::array<std::string_view, 15> ids{
        achievement_plowing_twice,     achievement_grow_sugarcane,    achievement_eat_crops,
        achievement_play_game,         achievement_watch_video,       achievement_fast_done,
        achievement_complete_training, achievement_village_2,         achievement_quick_harvester,
        achievement_eat_carrot,        achievement_game_over_5_times, achievement_9_minutes,
        achievement_village_1,         achievement_15_minutes,        achievement_continue_1_time};
    return ids;
}

void GPGSIds::DescribeTo(GameServicesSettings& settings) {
    settings.achievements.clear();
    for (std::string_view id : Achievements()) {
        int steps = 0;
        if (id == achievement_plowing_twice) steps = 2;
        if (id == achievement_eat_carrot) steps = 10;
        if (id == achievement_game_over_5_times) steps = 5;
        settings.achievements.push_back({std::string(id), steps});
    }
    settings.leaderboards = {{std::string(leaderboard_high_score)}};
}

}  // namespace siren
