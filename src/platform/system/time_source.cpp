/*
 * Holds the process-wide pointer to the time source in force; while it is null, readers get a
 * `ManualTimeSource` built on first use.
 */
#include "platform/system/time_source.hpp"

namespace dw {

namespace {
ManualTimeSource& defaultSource() {
    static ManualTimeSource source;
    return source;
}
TimeSource* current = nullptr;
}  // namespace

TimeSource& timeSource() { return current ? *current : defaultSource(); }

TimeSource* setTimeSource(TimeSource* source) {
    TimeSource* previous = current;
    current = source;
    return previous;
}

}  // namespace dw
