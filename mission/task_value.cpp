/*
 * Publishes phase changes; operator= has already checked that world_ is set.
 */
#include "mission/task_value.h"

#include "platform/core/trace_events.h"

namespace siren {
void TaskValue::Notify(int from, int to) const {
    Publish(*world_, TaskChanged{from, to});
}

}  // namespace siren
