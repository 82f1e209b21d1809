// Sound clips and the roster that finds them by name.
//
// The roster is read from a folder of WAV files (the game's is the content root's "sounds" folder): each file is a
// clip named after the file without its extension ("button.wav" is the clip "button"). Only the headers are read
// here; a windowed host decodes the samples from `path` when it first plays the clip.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/core/world.hpp"

namespace dw {

struct AudioClip {
    std::string name;    // file name without extension
    std::string path;    // the file
    double length = 0;   // seconds at pitch 1
    int sampleRate = 0;  // frames per second
    int channels = 0;
    int bitsPerSample = 0;
};

// Clips are shared: a source keeps its clip alive even if the roster is reloaded.
using ClipRef = std::shared_ptr<const AudioClip>;

class AudioClips : public WorldService {
public:
    explicit AudioClips(World& world);

    struct LoadReport {
        int loaded = 0;
        // One line per file left out: the file and what is wrong with it.
        std::vector<std::string> errors;
    };
    // Replaces the roster with the folder's ".wav" files (any case), in name order. A malformed file is logged and
    // left out; a missing folder is logged and gives an empty roster.
    LoadReport loadFolder(const std::string& folder);
    // The clip by name, or null (logged once per name). Loads the content root's "sounds" folder on first use.
    ClipRef find(std::string_view name);
    // Names of the clips, sorted.
    std::vector<std::string> names() const;
    size_t size() const { return clips_.size(); }
    bool loaded() const { return loaded_; }

private:
    void ensureLoaded();
    World& world_;
    std::vector<ClipRef> clips_;  // sorted by name
    std::set<std::string, std::less<>> reportedMissing_;
    bool loaded_ = false;
};

// A clip in content is its name ("button"); an unknown name is an error naming the sounds folder.
std::string read(const Json& j, ClipRef& clip, ReadContext& c);
void write(Json& out, const ClipRef& clip);

}  // namespace dw
