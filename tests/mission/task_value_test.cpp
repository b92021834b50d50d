#include "mission/task_value.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/core/trace_events.h"
#include "tests/mission/mission_scene.h"

namespace siren::testing {
namespace {

// Records every change of `task` while it lives.
struct TaskWatch {
    explicit TaskWatch(World& world) {
        world.Service<TraceEvents>().Listen<TaskChanged>([this](const TaskChanged& e) {
            changes.push_back({e.from, e.to});
        });
    }
    std::vector<std::pair<int, int>> changes;
};

using Changes = std::vector<std::pair<int, int>>;

TEST(TaskValue, EveryChangeIsSeenInOrderAndARewriteIsNot) {
    World world;
    TaskWatch watch(world);
    TaskValue task;
    task = 3;  // before it reports to the world
    task = 1;
    task.ReportTo(world);
    task = 1;  // unchanged
    task = 2;
    task = 2;
    TaskValue other = 10;
    task = other;
    EXPECT_EQ(int(task), 10);
    EXPECT_EQ(watch.changes, (Changes{{1, 2}, {2, 10}}));
}

// Level 3 entering its second drive writes 4 and then 5 in one step; both
// writes reach the observer, in that order.
TEST(TaskValue, TwoWritesInOneCallOfTheManager) {
    MissionScene s;
    s.Load(3);
    s.gm().task = 3;
    TaskWatch watch(s.h.world);
    s.fade->SetActive(true);
    s.UntilFadeEnds();
    EXPECT_EQ(watch.changes, (Changes{{3, 4}, {4, 5}}));
}

// Two worlds in one process: each world's observer hears its own missions only.
TEST(TaskValue, EachWorldHasItsOwnObserver) {
    World first, second;
    TaskWatch watchFirst(first), watchSecond(second);
    TaskValue inFirst, inSecond;
    inFirst.ReportTo(first);
    inSecond.ReportTo(second);
    inFirst = 2;
    inSecond = 4;
    EXPECT_EQ(watchFirst.changes, (Changes{{1, 2}}));
    EXPECT_EQ(watchSecond.changes, (Changes{{1, 4}}));
}

}  // namespace
}  // namespace siren::testing
