/*
 * Maps languages to names and codes through one table, stores the display size, and decides which
 * links may leave the game. A link given to Device::openUrl passes isAllowedUrl, is recorded as
 * the last link, and then goes to linkOpener, or just to the log when no opener is set.
 * openUrlWithSystem has the signature linkOpener needs and does the real opening: a new tab in the
 * browser build, a spawned xdg-open elsewhere.
 */
#include "platform/system/device.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/system/log.hpp"

#if defined(__EMSCRIPTEN__)
// A new tab without a way back to the game's page (so window.open returns null even when it opened); 0 where there
// is no window (node).
EM_JS(int, deskwork_open_window, (const char* url), {
    if (typeof window == 'undefined' || !window.open) return 0;
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
    return 1;
});
#else
extern char** environ;
#endif

namespace dw {
namespace {
struct LanguageEntry {
    Language language;
    std::string_view name;
    std::string_view code;
};
constexpr std::array<LanguageEntry, 16> kLanguages{{
    {Language::unknown, "Unknown", ""},
    {Language::english, "English", "en"},
    {Language::ukrainian, "Ukrainian", "uk"},
    {Language::spanish, "Spanish", "es"},
    {Language::portuguese, "Portuguese", "pt"},
    {Language::german, "German", "de"},
    {Language::french, "French", "fr"},
    {Language::turkish, "Turkish", "tr"},
    {Language::polish, "Polish", "pl"},
    {Language::norwegian, "Norwegian", "no"},
    {Language::dutch, "Dutch", "nl"},
    {Language::italian, "Italian", "it"},
    {Language::russian, "Russian", "ru"},
    {Language::swedish, "Swedish", "sv"},
    {Language::korean, "Korean", "ko"},
    {Language::japanese, "Japanese", "ja"},
}};

// The size test must come first, because std::equal reads as many characters from b as a has. The
// casts to unsigned char keep bytes above 0x7f from reaching tolower as negative values, which is
// undefined.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

std::string_view languageName(Language l) {
    for (auto& e : kLanguages)
        if (e.language == l) return e.name;
    return "Unknown";
}

Language languageFromName(std::string_view name) {
    // The unknown entry is skipped, so its own fields cannot match; the text "Unknown" still gives
    // Language::unknown through the final return.
    for (auto& e : kLanguages)
        if (e.language != Language::unknown && (equalsIgnoreCase(name, e.name) || equalsIgnoreCase(name, e.code)))
            return e.language;
    return Language::unknown;
}

// A zero or negative size keeps the current one: on 1080x1920, (0, 720, false) gives 1080x720.
void Device::setResolution(int width, int height, bool fullScreen) {
    width_ = width > 0 ? width : width_;
    height_ = height > 0 ? height : height_;
    fullScreen_ = fullScreen;
}

bool Device::isAllowedUrl(std::string_view url) {
    for (unsigned char ch : url)
        if (ch < 0x20 || ch == 0x7f || ch == ' ') return false;
    auto hasScheme = [&](std::string_view scheme) {
        // The comparison is strict, so a bare "https:" with nothing after the colon is refused.
        return url.size() > scheme.size() && equalsIgnoreCase(url.substr(0, scheme.size()), scheme);
    };
    return hasScheme("https:") || hasScheme("mailto:");
}

bool Device::openUrl(std::string_view url) {
    if (!isAllowedUrl(url)) {
        log::warn("refused to open link '{}': only https: and mailto: links are opened", url);
        return false;
    }
    // Recorded before the opener runs, so lastOpenedUrl holds the link even when the opener
    // returns false.
    lastUrl_ = std::string(url);
    if (!linkOpener) {
        log::info("open link {}", url);
        return true;
    }
    return linkOpener(lastUrl_);
}

bool openUrlWithSystem(const std::string& url) {
    // Checked again because this function can be called without going through Device::openUrl.
    if (!Device::isAllowedUrl(url)) return false;
#if defined(__EMSCRIPTEN__)
    if (!deskwork_open_window(url.c_str())) {
        log::warn("cannot open link {}: the browser has no window to open it in", url);
        return false;
    }
    return true;
#else
    // The link is one argument of xdg-open, never a shell command line.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself instead of setting errno. A zero only says that
    // the program started, not that the link opened.
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log::warn("cannot open link {}: xdg-open did not start", url);
        return false;
    }
    int status = 0;
    waitpid(pid, &status, WNOHANG);
    return true;
#endif
}

}  // namespace dw
