/*
 * Builds the achievement and leaderboard lists that the game services are set up with. DescribeTo
 * walks the ids in their fixed order, picks a step count for each and looks up its wording by id,
 * then replaces whatever lists the settings held. All the data is constant and nothing is
 * remembered, so a second call gives the same lists.
 */
#include "services/gpgs_ids.h"

#include <string>

namespace siren {
namespace {

// How each achievement shows on the screen: this game's own title and how
// it is earned (the identifiers are the console's, kept as they are).
struct Shown {
    std::string_view id, title, description;
};
// Rows are found by id, so their order is free. Numbers in a description are only text: the step
// counts stand in DescribeTo, and the mission numbers and times in PlayAchievements, so a change
// there has to be repeated here.
constexpr Shown kShown[] = {
    {GPGSIds::achievement_plowing_twice, "Double shift", "Complete two missions."},
    {GPGSIds::achievement_grow_sugarcane, "Rookie no more", "Complete mission 2."},
    {GPGSIds::achievement_eat_crops, "Bridge patrol", "Complete mission 4."},
    {GPGSIds::achievement_play_game, "On duty", "Start your first mission."},
    {GPGSIds::achievement_watch_video, "Coffee break", "Watch a video to its end."},
    {GPGSIds::achievement_fast_done, "Fast response",
     "Complete a mission with a minute left on the clock."},
    {GPGSIds::achievement_complete_training, "Training done", "Complete mission 1."},
    {GPGSIds::achievement_village_2, "Across the river", "Complete mission 6."},
    {GPGSIds::achievement_quick_harvester, "Clean sweep", "Complete all eight missions."},
    {GPGSIds::achievement_eat_carrot, "Veteran officer", "Complete ten missions."},
    {GPGSIds::achievement_game_over_5_times, "Hard lessons", "Fail five missions."},
    {GPGSIds::achievement_9_minutes, "Long shift", "Play for 9 minutes."},
    {GPGSIds::achievement_village_1, "Downtown beat", "Complete mission 3."},
    {GPGSIds::achievement_15_minutes, "Overtime", "Play for 15 minutes."},
    {GPGSIds::achievement_continue_1_time, "Back on the case", "Try a failed mission again."},
};

// Null for an id that has no row; the caller has to allow for that.
const Shown* ShownOf(std::string_view id) {
    for (const Shown& s : kShown)
        if (s.id == id) return &s;
    return nullptr;
}

}  // namespace

const std::array<std::string_view, 15>& GPGSIds::Achievements() {
    // Static, so the reference handed out stays valid after the return.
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
        // Steps stay 0 for achievements earned in one go. The others count single steps:
        // PlayAchievements adds one per completion, so the tenth fills the one with 10.
        int steps = 0;
        if (id == achievement_plowing_twice) steps = 2;  // two missions
        if (id == achievement_eat_carrot) steps = 10;
        if (id == achievement_game_over_5_times) steps = 5;
        const Shown* shown = ShownOf(id);
        // An id without wording is still listed, with the id itself as its title and an empty
        // description.
        settings.achievements.push_back({std::string(id), steps,
                                         std::string(shown ? shown->title : id),
                                         std::string(shown ? shown->description : "")});
    }
    settings.leaderboards = {{std::string(leaderboard_high_score), "High score"}};
}

}  // namespace siren
