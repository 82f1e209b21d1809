/*
 * Filters messages by level and hands them to the installed sink, or to standard error when there
 * is none. The sink and the minimum level are process-wide and held without a lock. Capture swaps
 * both for its lifetime and puts them back.
 */
#include "platform/system/log.hpp"

#include <cstdio>

namespace dw::log {
namespace {

struct State {
    Sink sink;
    Level min = Level::info;
};

State& state() {
    static State* s = new State();  // never destroyed: logging may happen during static destruction
    return *s;
}

}  // namespace

const char* levelName(Level level) {
    switch (level) {
        case Level::debug: return "debug";
        case Level::info: return "info";
        case Level::warning: return "warning";
        case Level::error: return "error";
    }
    return "?";
}

Sink setSink(Sink sink) {
    Sink old = std::move(state().sink);
    state().sink = std::move(sink);
    return old;
}

void setMinLevel(Level level) { state().min = level; }
Level minLevel() { return state().min; }

void write(Level level, std::string_view message) {
    // The templates test the level earlier to save the formatting; this test covers direct callers
    // of write.
    if (level < state().min) return;
    if (state().sink) {
        state().sink(level, message);
        return;
    }
    // A string_view need not end in a null, so the length is passed as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(message.size()), message.data());
}

Capture::Capture() : previousLevel_(minLevel()) {
    // The sink holds this, so captures that overlap must end in reverse order of creation.
    previous_ = setSink([this](Level level, std::string_view m) {
        text_ += levelName(level);
        text_ += ": ";
        text_ += m;
        text_ += '\n';
    });
    setMinLevel(Level::debug);
}

Capture::~Capture() {
    setSink(std::move(previous_));
    setMinLevel(previousLevel_);
}

}  // namespace dw::log
