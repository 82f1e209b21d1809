/*
 * Builds the roster of sound clips from WAV headers and answers lookups by name. loadFolder()
 * refills the roster and leaves it sorted by name, the order find() needs for its binary search;
 * find() loads the content's sounds folder by itself if nothing has been loaded yet. read() and
 * write() turn a clip into its name in content and back, with null standing for no clip.
 */
#include "platform/audio/audio_clips.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/audio/wav.hpp"
#include "platform/content/content.hpp"
#include "platform/system/log.hpp"

namespace dw {

namespace {
bool hasWavExtension(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".wav";
}
}  // namespace

AudioClips::AudioClips(World& world) : world_(world) {}

AudioClips::LoadReport AudioClips::loadFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    LoadReport report;
    clips_.clear();
    reportedMissing_.clear();
    // Set before the folder is even looked at, so a folder that does not exist is warned about
    // once and not tried again on each find().
    loaded_ = true;

    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        log::warn("sound folder {} does not exist; no sound clips are loaded", folder);
        return report;
    }
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && hasWavExtension(it->path())) files.push_back(it->path());
    if (ec) log::warn("sound folder {} could not be listed completely: {}", folder, ec.message());
    // Directory order is not fixed, so sorting decides which of two files with one name is kept:
    // "button.WAV" sorts before "button.wav" and wins.
    std::sort(files.begin(), files.end());

    for (const fs::path& file : files) {
        std::string name = file.stem().string();
        std::string error;
        auto info = readWavInfo(file.string(), error);
        if (!info) {
            report.errors.push_back(fmt::format("{}: {}", file.string(), error));
            log::error("sound file {} {}; the clip '{}' is left out (re-export it as a PCM WAV file)", file.string(),
                       error, name);
            continue;
        }
        bool duplicate = std::any_of(clips_.begin(), clips_.end(), [&](const ClipRef& c) { return c->name == name; });
        if (duplicate) {
            report.errors.push_back(fmt::format("{}: a clip named '{}' already exists", file.string(), name));
            log::warn("sound file {}: a clip named '{}' was already loaded from another file; this one is left out",
                      file.string(), name);
            continue;
        }
        auto clip = std::make_shared<AudioClip>();
        clip->name = std::move(name);
        clip->path = file.string();
        clip->length = info->seconds();
        clip->sampleRate = info->sampleRate;
        clip->channels = info->channels;
        clip->bitsPerSample = info->bitsPerSample;
        clips_.push_back(std::move(clip));
        ++report.loaded;
    }
    // File order is not name order: "a-b.wav" sorts before "a.wav", but the clip "a" comes before
    // "a-b".
    std::sort(clips_.begin(), clips_.end(), [](const ClipRef& a, const ClipRef& b) { return a->name < b->name; });
    return report;
}

void AudioClips::ensureLoaded() {
    if (!loaded_) loadFolder(world_.service<Content>().path("sounds"));
}

ClipRef AudioClips::find(std::string_view name) {
    ensureLoaded();
    // lower_bound gives the first clip whose name is not less than the one asked for, which may be
    // a different clip, hence the equality test.
    auto it = std::lower_bound(clips_.begin(), clips_.end(), name,
                               [](const ClipRef& c, std::string_view n) { return c->name < n; });
    if (it != clips_.end() && (*it)->name == name) return *it;
    if (reportedMissing_.insert(std::string(name)).second)
        log::warn("no sound clip named '{}' (sounds are WAV files in the content's sounds folder); it stays silent",
                  name);
    return nullptr;
}

// Does not trigger a load, so the list is empty until find() or loadFolder() has run.
std::vector<std::string> AudioClips::names() const {
    std::vector<std::string> out;
    out.reserve(clips_.size());
    for (auto& c : clips_) out.push_back(c->name);
    return out;
}

std::string read(const Json& j, ClipRef& clip, ReadContext& c) {
    if (j.is_null()) {
        clip = nullptr;
        return {};
    }
    if (!j.is_string()) return "expected a sound clip name, got " + reflect::describe(j);
    auto& clips = c.world().service<AudioClips>();
    // clip is assigned after the lookup has succeeded, so a failed read leaves the caller's value
    // as it was.
    ClipRef found = clips.find(j.get<std::string>());
    if (!found) return "no sound clip '" + j.get<std::string>() + "' in " + c.world().service<Content>().path("sounds");
    clip = std::move(found);
    return {};
}

void write(Json& out, const ClipRef& clip) {
    if (clip) out = clip->name;
    else out = nullptr;
}

}  // namespace dw
