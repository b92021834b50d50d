/*
 * Collects the modules' window screens, sorted by order, and the one function that may replace the
 * app frame.
 */
#include "platform/desktop/window_add_ons.h"

#include <algorithm>
#include <stdexcept>

namespace siren {
namespace {

// A function-local static: registrations run before main, in any order.
WindowAddOns& Table() {
    static WindowAddOns table;
    return table;
}

}  // namespace

const WindowAddOns& RegisteredWindowAddOns() {
    return Table();
}

RegisterWindowAddOn::RegisterWindowAddOn(int order, WindowAddOn add) {
    auto& list = Table().onOpen;
    // Inserting after equal orders keeps those entries in the sequence they registered.
    const auto at =
        std::upper_bound(list.begin(), list.end(), order,
                         [](int o, const WindowAddOns::Entry& e) { return o < e.order; });
    list.insert(at, {order, add});
}

RegisterWindowAddOn::RegisterWindowAddOn(FrameRunner runFrame) {
    // A second runner stops the program at start-up instead of silently replacing the first.
    if (Table().runFrame) throw std::logic_error("two modules each run the app frame");
    Table().runFrame = runFrame;
}

}  // namespace siren
