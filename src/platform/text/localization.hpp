// Text tables: the text of every key in each of the game's fourteen languages, and the current language.
//
// Tables are JSON files, one per language, in the text folder (by default the content root's "text" folder), named
// after the language as dw::languageName gives it: "English.json", "Korean.json", ... A table is one JSON object of
// key to text, in UTF-8:
//     { "so_o_n": "Sound on", "welcome": "Welcome to\\nthe office" }
// Inside a text, the two characters backslash and "n" stand for a line break (so "\\n" in the JSON source); a real
// line break ("\n" in the JSON source) works too. A missing file gives an empty table; a malformed one is logged
// with the byte where it goes wrong and gives an empty table; an entry whose value is not a text is logged and left
// out. Tables are read on first use.
//
// The current language is remembered in the preference store under "locale", as the integer value of dw::Language
// (English 1 ... Korean 14). Without a valid stored choice the device language is used when it has a table in the
// game, else English.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/signal.hpp"
#include "platform/core/world.hpp"
#include "platform/system/device.hpp"

namespace dw {

// The fourteen languages with text tables, in the order of the language window.
inline constexpr std::array<Language, 14> kTextLanguages{
    Language::english, Language::ukrainian, Language::spanish, Language::portuguese, Language::german,
    Language::french,  Language::turkish,   Language::polish,  Language::norwegian,  Language::dutch,
    Language::italian, Language::russian,   Language::swedish, Language::korean,
};
bool hasTextTable(Language language);

// The text with every backslash followed by "n" turned into a line break.
std::string expandLineBreaks(std::string_view text);

using TextTable = std::map<std::string, std::string, std::less<>>;

class Localization : public WorldService {
public:
    static constexpr std::string_view kLocaleKey = "locale";

    // Picks the current language from the preference store and the device (see above).
    explicit Localization(World& world);

    // The folder of the table files. Setting it drops the tables read so far.
    const std::string& folder() const { return folder_; }
    void setFolder(std::string folder);
    // Drops the tables read so far; they are read again on next use.
    void reload();

    Language language() const { return language_; }
    // Switches to `language`, stores it under "locale" (flushed at once) and notifies `changed`, so live labels show
    // their keys' texts in the new language before this returns. A language without a table in the game (unknown,
    // Japanese) is refused with a warning and false.
    bool setLanguage(Language language);

    // The stored text of `key` in the current language (line breaks not yet expanded), or null; valid until the
    // tables are dropped (setFolder, reload).
    const std::string* find(std::string_view key);
    // The localised-text rule: when the current language has `key`, `target` receives its text with line breaks
    // expanded and the result is true; otherwise `target` keeps what it held.
    bool apply(std::string_view key, std::string& target);
    // The table of a language, read on first use; empty for a missing or malformed file.
    const TextTable& table(Language language);

    // After every setLanguage, with the new language.
    Signal<Language> changed;

private:
    std::string fileOf(Language language) const;
    World& world_;
    std::string folder_;
    Language language_ = Language::english;
    std::map<Language, TextTable> tables_;
};

// Reads one table file (what Localization does on first use); `error` is set for a file that is missing or
// malformed. Entries that are not texts are logged and left out.
TextTable readTextTable(const std::string& path, std::string& error);

}  // namespace dw
