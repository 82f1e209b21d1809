// Whole-file storage in the app's data directory.
//
// Every write is atomic: the text goes to a temporary file in the same directory, which is flushed to disk and then
// renamed over the old file, and the directory is flushed, so a crash leaves either the old file or the new one,
// never half of one. Temporary files left by a crash are removed when the storage opens.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

class Storage {
public:
    // Opens (and creates, if needed) the data directory. An empty path means the default: $XDG_DATA_HOME/deskwork,
    // else ~/.local/share/deskwork.
    explicit Storage(std::string dataDir = {});

    static std::string defaultDataDir();
    // The data directory, without a trailing slash. Paths below are full paths, normally dataDir() + "/name".
    const std::string& dataDir() const { return dir_; }

    std::optional<std::string> read(const std::string& path) const;
    // Replaces the file's content atomically. False (with a log line) when the write failed; the old file is intact.
    bool write(const std::string& path, std::string_view text);
    // False when the file did not exist or could not be removed.
    bool remove(const std::string& path);
    bool exists(const std::string& path) const;
    // Renames, never replacing an existing file. False when the target exists or the rename failed.
    bool moveAside(const std::string& from, const std::string& to);
    // Names (not paths) of the regular files directly in the data directory, sorted.
    std::vector<std::string> list() const;

    // Test hook: called at the named stages of a write ("temp-written", "before-rename"); returning true aborts the
    // write there, as a crash would.
    std::function<bool(std::string_view stage)> faultHook;

    static constexpr std::string_view kTempMarker = ".tmp-write";

private:
    void removeStaleTemporaries();
    std::string dir_;
};

// A name beside `path` that does not exist yet: path + suffix + "-" + stamp, then "-2", "-3"... if needed.
std::string uniqueAsideName(const Storage& storage, const std::string& path, std::string_view suffix,
                            std::string_view stamp);

}  // namespace dw
