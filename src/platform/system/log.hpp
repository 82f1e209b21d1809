// Diagnostic log with levels and a replaceable sink. Messages name the mistake, the object and the fix.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace dw::log {

enum class Level { debug = 0, info = 1, warning = 2, error = 3 };

using Sink = std::function<void(Level, std::string_view)>;

// Replaces the sink; returns the previous one. An empty sink restores the default (standard error).
Sink setSink(Sink sink);
// Messages below this level are dropped before they reach the sink (default: info).
void setMinLevel(Level level);
Level minLevel();
void write(Level level, std::string_view message);
const char* levelName(Level level);

template <class... A>
void debug(fmt::format_string<A...> f, A&&... a) {
    if (minLevel() <= Level::debug) write(Level::debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void info(fmt::format_string<A...> f, A&&... a) {
    if (minLevel() <= Level::info) write(Level::info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void warn(fmt::format_string<A...> f, A&&... a) {
    if (minLevel() <= Level::warning) write(Level::warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void error(fmt::format_string<A...> f, A&&... a) {
    write(Level::error, fmt::format(f, std::forward<A>(a)...));
}

// Collects messages for the lifetime of the object (tests); restores the previous sink afterwards.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::string& text() const { return text_; }
    bool contains(std::string_view part) const { return text_.find(part) != std::string::npos; }
    void clear() { text_.clear(); }

private:
    std::string text_;
    Sink previous_;
    Level previousLevel_;
};

}  // namespace dw::log
