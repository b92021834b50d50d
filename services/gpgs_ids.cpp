/*
 * Turns the achievement ids into the list that the game services are configured with. DescribeTo
 * walks the ids from Achievements, gives each its step count and looks up its title, then sets the
 * single leaderboard. A new achievement therefore needs an entry in the id array and in the title
 * table, plus a step count if it is incremental.
 */
#include "services/gpgs_ids.h"

#include <string>

namespace siren {
namespace {

// The screen's title of an achievement: "Eat carrot" for achievement_eat_carrot.
std::string Title(std::string_view id) {
    struct Named {
        std::string_view id, title;
    };
    // Searched from the top by comparing the id text, so the order here does not matter.
    static constexpr Named kTitles[] = {
        {GPGSIds::achievement_plowing_twice, "Plowing twice"},
        {GPGSIds::achievement_grow_sugarcane, "Grow sugarcane"},
        {GPGSIds::achievement_eat_crops, "Eat crops"},
        {GPGSIds::achievement_play_game, "Play the game"},
        {GPGSIds::achievement_watch_video, "Watch a video"},
        {GPGSIds::achievement_fast_done, "Fast done"},
        {GPGSIds::achievement_complete_training, "Complete the training"},
        {GPGSIds::achievement_village_2, "Village 2"},
        {GPGSIds::achievement_quick_harvester, "Quick harvester"},
        {GPGSIds::achievement_eat_carrot, "Eat carrot"},
        {GPGSIds::achievement_game_over_5_times, "Game over 5 times"},
        {GPGSIds::achievement_9_minutes, "9 minutes"},
        {GPGSIds::achievement_village_1, "Village 1"},
        {GPGSIds::achievement_15_minutes, "15 minutes"},
        {GPGSIds::achievement_continue_1_time, "Continue once"},
    };
    for (const Named& n : kTitles)
        if (n.id == id) return std::string(n.title);
    // An id missing from the table serves as its own title, so the entry is still usable, only
    // less readable.
    return std::string(id);
}

}  // namespace

const std::array<std::string_view, 15>& GPGSIds::Achievements() {
    // The size is part of the type: a sixteenth id does not compile until 15 is raised here and in
    // the header, while a raised size without a new id leaves an empty entry at the end.
    static constexpr std::array<std::string_view, 15> ids{
        achievement_plowing_twice,     achievement_grow_sugarcane,    achievement_eat_crops,
        achievement_play_game,         achievement_watch_video,       achievement_fast_done,
        achievement_complete_training, achievement_village_2,         achievement_quick_harvester,
        achievement_eat_carrot,        achievement_game_over_5_times, achievement_9_minutes,
        achievement_village_1,         achievement_15_minutes,        achievement_continue_1_time};
    return ids;
}

void GPGSIds::DescribeTo(GameServicesSettings& settings) {
    // Cleared first, so describing into settings that already hold a list replaces it and does not
    // double it.
    settings.achievements.clear();
    for (std::string_view id : Achievements()) {
        // Zero stays for an achievement that is not incremental; the three ids below get their
        // number of steps.
        int steps = 0;
        if (id == achievement_plowing_twice) steps = 2;
        if (id == achievement_eat_carrot) steps = 10;
        if (id == achievement_game_over_5_times) steps = 5;
        settings.achievements.push_back({std::string(id), steps, Title(id)});
    }
    settings.leaderboards = {{std::string(leaderboard_high_score), "High score"}};
}

}  // namespace siren
