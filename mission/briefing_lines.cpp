/*
 * Keeps every mission line in one constant table and finds the row for a level, task and briefing
 * step by scanning from the top. Zero works as a wildcard in a row's level and step, never in the
 * question asked. A row's last number leads task 1 from step to step: in level 1, step 1 gives 2,
 * and step 2 gives 3. The table is never changed, so spans and pointers handed out stay valid for
 * the whole run.
 */
#include "mission/briefing_lines.h"

#include <algorithm>
#include <array>

namespace siren {
namespace {

// All three names are 0, so the compiler would accept one in another's place. What a 0 means
// depends on its column: level, step or nextStep.
constexpr int kAny = BriefingLine::kAnyStep;
constexpr int kKeep = BriefingLine::kKeepStep;
constexpr int kAll = BriefingLine::kAnyLevel;

// Typos and trailing blanks are the lines as the missions show them.
constexpr std::array kLines{
    BriefingLine{1, 1, 1, "Everything looks fine inside police station....!!!", 2},
    BriefingLine{1, 1, 2, "Emergency rings vibrating...!!! ", 3},
    BriefingLine{1, 1, 3, "Some One Robbed into Central Bank...!!! Go and catch the robber", kKeep},
    BriefingLine{1, 2, kAny, "Follow the Arrow to go to Central Bank", kKeep},
    BriefingLine{1, 4, kAny, "Caught, Hit the Robber and take him to the police station", kKeep},
    BriefingLine{1, 5, kAny, "Mission Succeed", kKeep},

    BriefingLine{2, 1, 1, "Another Great Day", 2},
    BriefingLine{2, 1, 2, "Emergency rings vibrating...!!! ", 3},
    BriefingLine{2, 1, 3, "Central Jail prisnors are escaping. Condition is out of control", kKeep},
    BriefingLine{2, 2, kAny, "Follow the Arrow to go to Central Jail", kKeep},
    BriefingLine{2, 4, kAny, "Caught, Hit the Prisnor", kKeep},
    BriefingLine{2, 5, kAny, "Mission Succeed", kKeep},

    BriefingLine{3, 1, 1, "We need Help", 3},
    BriefingLine{3, 1, 3, "Police Convay Need Help, Go for help", kKeep},
    BriefingLine{3, 2, kAny, "Find the police convay over the bridge", kKeep},
    BriefingLine{3, 4, kAny, "Taking Prisnors", kKeep},
    BriefingLine{3, 5, kAny, "Mission Succeed", kKeep},

    BriefingLine{4, 1, 1, "Robber", 2},
    BriefingLine{4, 1, 3, "He snatches my bag. Please help me", kKeep},
    BriefingLine{4, 2, kAny, "Caught, Hit the Robber and take him to the police station", kKeep},
    BriefingLine{4, 4, kAny, "Caught, Hit the Robber and take him to the police station", kKeep},
    BriefingLine{4, 5, kAny, "Mission Succeed", kKeep},

    BriefingLine{5, 1, 1, "Shift prisoners into central jail.", 2},
    BriefingLine{5, 1, 3, "He snatches my bang. Please help me", kKeep},
    BriefingLine{5, 4, kAny, "Drive The Van to the Cental Jail", kKeep},
    BriefingLine{5, 5, kAny, "Mission Succeed", kKeep},

    BriefingLine{6, 1, 1, "Pick The Girl from Bus Stop", 3},
    BriefingLine{6, 1, 3, "Help me, They are taking me in", kKeep},
    BriefingLine{6, 4, kAny, "Bring the kidnapers in Police Lokers", kKeep},
    BriefingLine{6, 5, kAny, "Mission Succeed", kKeep},

    BriefingLine{7, 1, 1, "Take the prisnor to the court", 3},
    BriefingLine{7, 1, 3, "Take the prisnor to the court", kKeep},
    BriefingLine{7, 2, kAny, "Court is Other side of the city Bridge", kKeep},
    BriefingLine{7, 3, kAny, "Court Hearing", kKeep},
    BriefingLine{7, 4, kAny, "Bring the Prisnors back in Central Jail", kKeep},
    BriefingLine{7, 5, kAny, "Several Injured in Prisnor Van Crash. All Prisnor ran away", kKeep},

    BriefingLine{8, 1, 1, "Take the prisnor back to central Jail", 3},
    BriefingLine{8, 1, 3, "Take the prisnor to the court", kKeep},
    BriefingLine{8, 2, kAny, "Take the prisnor back to central Jail", kKeep},
    BriefingLine{8, 3, kAny, "Court Hearing", kKeep},
    BriefingLine{8, 4, kAny, "Bring the Prisnors back in Central Jail", kKeep},
    BriefingLine{8, 5, kAny, "Successfully hit the prisnor", kKeep},

    BriefingLine{kAll, 10, kAny, "Game Fail, You hit citizen", kKeep},
    BriefingLine{kAll, 11, kAny, "Game Fail, Low Health", kKeep},
    BriefingLine{kAll, 12, kAny, "Game Fail. Time Out", kKeep},
};

// The row {1, 2, kAny} matches level 1, task 2 with step 3, the value left over from the opening.
bool Matches(const BriefingLine& row, int level, int task, int step) {
    if (row.task != task) return false;
    // Lets the failure rows, tasks 10 to 12, serve all eight levels.
    if (row.level != kAll && row.level != level) return false;
    // Steps count only within task 1.
    return row.step == kAny || row.step == step;
}

}  // namespace

std::span<const BriefingLine> BriefingLines() {
    return kLines;
}

// Asking for task 1 with step 0 finds nothing, as its rows name steps 1 to 3.
const BriefingLine* FindBriefingLine(int level, int task, int step) {
    // Without this check the wildcard rows would answer for a level that does not exist: level 9
    // with task 10 would get the citizen line.
    if (level < 1 || level > 8) return nullptr;
    // The first match wins, so a new row must not sit below a broader one that covers it.
    for (const BriefingLine& row : kLines)
        if (Matches(row, level, task, step)) return &row;
    // A normal result too: level 5 has no row for task 2.
    return nullptr;
}

// Scans the whole table at each call, so a longer row added later is counted without further
// change.
size_t LongestBriefingLine() {
    size_t longest = 0;
    for (const BriefingLine& row : kLines) longest = std::max(longest, row.line.size());
    return longest;
}

}  // namespace siren
