// The preference store: integers and texts by key, kept as one JSON file in the data directory.
//
// Changes live in memory until `flush`, which writes the file atomically; the world also flushes on pause and quit.
// A corrupt file is logged, kept aside under a unique ".bad" name and read as empty. A file that exists but cannot
// be read (an I/O error, no permission, too large) is logged and left alone: the store starts empty and is not
// written for the rest of the run.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace dw {

class Storage;

class Prefs {
public:
    // Loads `fileName` from the storage's data directory.
    explicit Prefs(Storage& storage, std::string fileName = "prefs.json");

    bool hasKey(std::string_view key) const;
    // The integer under key, or `fallback` when absent or not an integer.
    int getInt(std::string_view key, int fallback = 0) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    void deleteAll();
    // Writes the store if it changed since the last flush. False when the write failed or the file was unreadable.
    bool flush();
    bool dirty() const { return dirty_; }
    size_t size() const { return values_.size(); }
    // The whole store as compact JSON (for dumps and tests).
    std::string toJson() const;
    const std::string& path() const { return path_; }

private:
    void load();
    Storage& storage_;
    std::string path_;
    std::map<std::string, std::variant<int, std::string>, std::less<>> values_;
    bool dirty_ = false;
    bool readFailed_ = false;
};

}  // namespace dw
