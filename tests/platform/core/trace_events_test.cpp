/*
 * Checks the typed events of a World: Publish hands a value to the listeners registered for
 * exactly that type, in the order they joined. The listeners live in the TraceEvents service,
 * which exists only once somebody asks for it.
 */
#include "platform/core/trace_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace siren {
namespace {

struct Opened {
    std::string name;
};
struct Counted {
    int n;
};

TEST(TraceEvents, ListenersHearTheirTypeInOrderUntilTheyLeave) {
    World world;
    Publish(world, Counted{0});  // nobody listens: no service is made for it
    EXPECT_EQ(world.FindService<TraceEvents>(), nullptr);

    TraceEvents& events = world.Service<TraceEvents>();
    std::vector<std::string> heard;
    // The number returned is what Unlisten needs later to remove this listener.
    const int first = events.Listen<Counted>(
        [&](const Counted& c) { heard.push_back("first " + std::to_string(c.n)); });
    events.Listen<Opened>([&](const Opened& o) { heard.push_back("opened " + o.name); });
    events.Listen<Counted>([&](const Counted& c) {
        heard.push_back("second " + std::to_string(c.n));
        // One that joins while an event goes round hears the next one.
        if (c.n == 1)
            events.Listen<Counted>(
                [&](const Counted& late) { heard.push_back("late " + std::to_string(late.n)); });
    });

    Publish(world, Counted{1});
    Publish(world, Opened{"menu"});
    events.Unlisten(first);
    Publish(world, Counted{2});
    // "late" joined during event 1, so it first hears event 2. By then "first" has left, and n is
    // 2, so no further listener joins.
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1", "opened menu", "second 2",
                                               "late 2"}));
}

}  // namespace
}  // namespace siren
