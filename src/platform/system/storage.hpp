// Whole-file storage in the app's data directory.
//
// Every write is atomic: the text goes to a temporary file in the same directory, which is flushed to disk and then
// renamed over the old file, and the directory is flushed, so a crash leaves either the old file or the new one,
// never half of one. Temporary files left by a crash are removed when the storage opens.
//
// Files that belong together (a save's player file and level file) change in one `commit`: every new text is
// written to a temporary and flushed, then a commit record naming them is written atomically, then the files are
// renamed and removed, then the record goes. Opening the storage finishes a commit whose record is complete and
// forgets one that never got a record, so the files are always all old or all new.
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

    // What reading a file found. Only "no such file" (or a path through a file) is `absent`; any other failure (no permission, an I/O error,
    // a directory, a file larger than kMaxFileSize) is `failed` with the reason in `error`.
    struct ReadResult {
        enum class Status { ok, absent, failed };
        Status status = Status::absent;
        std::string text;
        std::string error;
        // Failed because the file is larger than kMaxFileSize: it will never read, so callers set it aside like a
        // corrupt one rather than waiting for it to become readable.
        bool tooLarge = false;
        bool ok() const { return status == Status::ok; }
        bool failed() const { return status == Status::failed; }
    };
    ReadResult load(const std::string& path) const;
    // The text, or nothing when the file is absent or unreadable.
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

    // One change of a commit: `path` (a file directly in the data directory) gets `text`, or goes when `remove`.
    struct Change {
        std::string path;
        std::string text;
        bool remove = false;
    };
    // Applies every change or, across a crash, none. False (with a log line) when it failed before the commit
    // record was written (nothing changed) or after (the next open of the storage finishes it).
    bool commit(const std::vector<Change>& changes);

    // Called after a write, commit, removal or move has finished on disk. The web host copies the data directory
    // to the browser's IndexedDB then, which is where it outlives the page.
    std::function<void()> changed;

    // Test hook: called at the named stages of a write ("temp-written", "before-rename") and of a commit
    // ("temps-written", "record-written", "before-rename" once per change, "before-record-removed"); returning true
    // aborts there, as a crash would.
    std::function<bool(std::string_view stage)> faultHook;
    // Test hook: called before a file is read; a non-zero errno makes the read fail with it.
    std::function<int(const std::string& path)> readFaultHook;

    static constexpr std::string_view kTempMarker = ".tmp-write";
    static constexpr std::string_view kCommitRecord = "commit.record";
    // No file the game writes comes near this; a larger one is refused rather than read whole.
    static constexpr size_t kMaxFileSize = 16u << 20;

private:
    void removeStaleTemporaries();
    // Finishes or forgets the commit a crash interrupted; true when there was none left.
    bool recoverCommit();
    bool inDataDir(const std::string& path) const;
    // Writes and flushes a temporary beside `path`; its path, or empty (logged) on failure.
    std::string writeTemp(const std::string& path, std::string_view text);
    std::string dir_;
};

// A name beside `path` that does not exist yet: path + suffix + "-" + stamp, then "-2", "-3"... if needed.
std::string uniqueAsideName(const Storage& storage, const std::string& path, std::string_view suffix,
                            std::string_view stamp);

}  // namespace dw
