/*
 * Holds the preferences in a map filled once from a JSON file when the object is built. Getters
 * and setters touch only the map; setters mark it dirty, and flush turns it into JSON and writes
 * it through Storage. If the file exists but could not be read, readFailed_ blocks writing for the
 * life of the object.
 */
#include "platform/system/prefs.hpp"

#include <climits>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/system/log.hpp"
#include "platform/system/storage.hpp"

namespace dw {

namespace {
std::string fileStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}
}  // namespace

// Only a reference to the storage is kept, so the storage must outlive this object.
Prefs::Prefs(Storage& storage, std::string fileName) : storage_(storage), path_(storage.dataDir() + "/" + fileName) {
    load();
}

void Prefs::load() {
    values_.clear();
    Storage::ReadResult file = storage_.load(path_);
    if (file.failed() && !file.tooLarge) {
        // Writing over a file we could not read would lose every setting in it.
        readFailed_ = true;
        log::error("preference file {} cannot be read ({}); starting with empty preferences and not writing the "
                   "file in this run",
                   path_, file.error);
        return;
    }
    // No file yet is the normal first run: the store stays empty and nothing is logged.
    if (!file.ok() && !file.tooLarge) return;
    const std::string* text = &file.text;
    // With exceptions off, bad JSON comes back as a discarded value. A file that was too large
    // arrives here with empty text, so it also fails to parse and is moved aside.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        std::string aside = uniqueAsideName(storage_, path_, ".bad", fileStamp());
        if (storage_.moveAside(path_, aside))
            log::error("preference file {} is corrupt; kept as {} and starting with empty preferences", path_, aside);
        else
            log::error("preference file {} is corrupt and could not be moved aside; starting with empty "
                       "preferences (the file is left as it is until the next flush)",
                       path_);
        return;
    }
    for (auto& [key, v] : j.items()) {
        // The range is tested in 64 bits before narrowing: 3000000000 exceeds INT_MAX (2147483647)
        // and is ignored. Ignored keys are not in values_, so the next flush that writes drops
        // them from the file.
        if (v.is_number_integer() && v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX)
            values_[key] = static_cast<int>(v.get<int64_t>());
        else if (v.is_string()) values_[key] = v.get<std::string>();
        else log::warn("preference file {}: key '{}' holds neither a 32-bit integer nor a text; ignored", path_, key);
    }
}

bool Prefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int Prefs::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // There is no conversion between kinds: a stored text "5" gives the fallback here.
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return fallback;
}

std::string Prefs::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(fallback);
}

void Prefs::setInt(std::string_view key, int value) {
    values_[std::string(key)] = value;
    dirty_ = true;
}

void Prefs::setString(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
    dirty_ = true;
}

void Prefs::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Prefs::deleteAll() {
    values_.clear();
    dirty_ = true;
}

std::string Prefs::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : values_) {
        if (auto* i = std::get_if<int>(&v)) j[k] = *i;
        else j[k] = std::get<std::string>(v);
    }
    // Invalid UTF-8 in a text is replaced instead of making dump throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Prefs::flush() {
    // A store without changes reports success even after a failed read. On a failed write dirty_
    // stays set, so the next flush tries again.
    if (!dirty_) return true;
    if (readFailed_) return false;
    if (!storage_.write(path_, toJson())) return false;
    dirty_ = false;
    return true;
}

}  // namespace dw
