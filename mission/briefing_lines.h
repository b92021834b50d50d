// The briefing lines of the missions: which line the briefing panel types for
// a mission level, task and briefing step, and which step it moves on to.
#pragma once

#include <span>
#include <string_view>

namespace siren {

struct BriefingLine {
    static constexpr int kAnyLevel = 0;  // levels 1 to 8
    static constexpr int kAnyStep = 0;
    static constexpr int kKeepStep = 0;

    int level;
    int task;
    int step;  // only task 1 has steps
    std::string_view line;
    int nextStep;  // written into the manager's starupBrief when the line is chosen
};

[[nodiscard]] std::span<const BriefingLine> BriefingLines();

// The row for this level, task and step, or null when none applies.
[[nodiscard]] const BriefingLine* FindBriefingLine(int level, int task, int step);
// In bytes: what the typewriter reserves for.
[[nodiscard]] size_t LongestBriefingLine();

}  // namespace siren
