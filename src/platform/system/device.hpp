// Facts about the device and what the game may ask of it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dw {

// Languages as the device reports them. The game's fourteen plus Japanese, which only selects the special font.
enum class Language {
    unknown = 0,
    english,
    ukrainian,
    spanish,
    portuguese,
    german,
    french,
    turkish,
    polish,
    norwegian,
    dutch,
    italian,
    russian,
    swedish,
    korean,
    japanese,
};

// "English", "Korean", ...; "Unknown" for unknown.
std::string_view languageName(Language l);
// Accepts the names above and two-letter codes ("en", "ko"), in any case; unknown otherwise.
Language languageFromName(std::string_view name);

class Device {
public:
    std::string appVersion() const { return appVersion_; }
    void setAppVersion(std::string v) { appVersion_ = std::move(v); }
    Language language() const { return language_; }
    void setLanguage(Language l) { language_ = l; }
    bool keepScreenAwake() const { return keepAwake_; }
    void setKeepScreenAwake(bool on) { keepAwake_ = on; }
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    bool fullScreen() const { return fullScreen_; }
    void setResolution(int width, int height, bool fullScreen);

    // Opens a link with the system. Only "https:" and "mailto:" links are passed on (to the opener, as one argument,
    // never through a shell); anything else is logged and refused. True when the link was passed on.
    bool openUrl(std::string_view url);
    // What actually opens links; the default logs the link. Hosts replace it.
    std::function<bool(const std::string&)> linkOpener;
    // The last link passed on (tests and dumps).
    const std::string& lastOpenedUrl() const { return lastUrl_; }

    // True for links the device may open.
    static bool isAllowedUrl(std::string_view url);

private:
    std::string appVersion_ = "0.1.0";
    Language language_ = Language::english;
    bool keepAwake_ = false;
    int width_ = 1080, height_ = 1920;
    bool fullScreen_ = true;
    std::string lastUrl_;
};

// Opens a link with xdg-open, spawned directly with the link as its one argument.
bool openUrlWithSystem(const std::string& url);

}  // namespace dw
