/*
 * Reads and writes the game's files so that an interrupted save leaves either the old content or
 * the new. A write goes to a temporary in the target's directory, is synced, and is then renamed
 * over the target. commit extends this to several files with a record of the pending steps: before
 * the record is in place the old files stand, and afterwards recoverCommit can carry the steps out
 * again. The constructor runs that recovery before the directory is used. Successful changes end
 * with the changed callback, if one is set.
 */
#include "platform/system/storage.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/log.hpp"

namespace fs = std::filesystem;

namespace dw {
namespace {

// A bare name such as "prefs.json" has no parent, so "." is returned to give open a usable
// directory.
std::string parentDir(const std::string& path) {
    fs::path p(path);
    fs::path parent = p.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool writeAll(int fd, std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
    // write may accept only part of the text: if 60 of 100 bytes go out, p moves on by 60 and the
    // loop sends the other 40. A signal before any byte is written gives EINTR and is simply
    // retried.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A rename or deletion survives a power loss only once its directory is synced, which syncing the
// file does not do. This is best effort: errors are not reported.
void syncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string Storage::defaultDataDir() {
    // A variable that is set but empty counts as unset. The last fallback is relative to the
    // working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/deskwork";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/deskwork";
    return "./deskwork-data";
}

// Trailing slashes are removed because inDataDir compares dir_ as text with a parent path, which
// has none; the root "/" is kept.
Storage::Storage(std::string dataDir) : dir_(dataDir.empty() ? defaultDataDir() : std::move(dataDir)) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) log::error("data directory {} cannot be created: {}", dir_, ec.message());
    // The interrupted commit first: its temporaries are what it renames.
    recoverCommit();
    removeStaleTemporaries();
}

bool Storage::inDataDir(const std::string& path) const {
    fs::path p(path);
    std::string name = p.filename().string();
    // Tabs and newlines are refused in names because they separate the fields and lines of the
    // commit record.
    return p.parent_path().string() == dir_ && !name.empty() && name.find_first_of("\t\n") == std::string::npos;
}

// Returns the path of a synced temporary, or an empty string after logging the failure and
// removing what was written. The caller then owns the file and must rename or delete it.
std::string Storage::writeTemp(const std::string& path, std::string_view text) {
    static std::atomic<unsigned> counter{0};
    std::string dir = parentDir(path);
    // The temporary sits beside its target because rename cannot cross file systems. Process id
    // and counter keep names apart: process 412 ends its first one in "-412-0" and its second in
    // "-412-1".
    std::string temp = dir + "/." + fs::path(path).filename().string() + std::string(kTempMarker) + "-" +
                       std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log::error("cannot write {}: {}", path, std::strerror(errno));
        return {};
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    // Saved at once, since close may overwrite errno before the message is built.
    int err = errno;
    ::close(fd);
    if (!ok) {
        log::error("cannot write {}: {}", path, std::strerror(err));
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

// The record, one change a line (names only, all in the data directory):
//   deskwork-commit 1
//   replace <temporary> <target>
//   remove <target>
//   end
// The "end" line tells a whole record from a torn one.
bool Storage::recoverCommit() {
    // Returns true when nothing is left to finish, which includes having no record at all. False
    // means that a step failed and the record is still there, so commit must not go on.
    std::string record = dir_ + "/" + std::string(kCommitRecord);
    std::ifstream in(record, std::ios::binary);
    if (!in) return true;
    std::vector<std::pair<std::string, std::string>> steps;  // (temporary or empty, target)
    std::string line;
    bool header = false, complete = false, wellFormed = true;
    while (std::getline(in, line)) {
        if (!header) {
            header = line == "deskwork-commit 1";
            if (!header) break;
            continue;
        }
        if (line == "end") {
            complete = true;
            break;
        }
        std::vector<std::string> words;
        // Splits at tabs: "remove", a tab and "b.json" give two words. Empty fields are kept as
        // empty words and then rejected below.
        for (size_t start = 0;;) {
            size_t tab = line.find('\t', start);
            words.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        // Names are joined to dir_, so one with a slash, or "." or "..", could lead out of it. A
        // single bad line makes the whole record be discarded.
        auto safe = [](const std::string& n) {
            return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
        };
        if (words.size() == 3 && words[0] == "replace" && safe(words[1]) && safe(words[2]))
            steps.emplace_back(words[1], words[2]);
        else if (words.size() == 2 && words[0] == "remove" && safe(words[1]))
            steps.emplace_back(std::string(), words[1]);
        else wellFormed = false;
    }
    in.close();
    if (!complete || !wellFormed) {
        // The crash came before the record was whole: nothing was renamed yet, the old files stand.
        log::warn("discarded the record of a save that was interrupted before it was committed ({})", record);
        ::unlink(record.c_str());
        syncDir(dir_);
        return true;
    }
    bool ok = true;
    for (auto& [temp, target] : steps) {
        std::string to = dir_ + "/" + target;
        if (temp.empty()) {
            // ENOENT means the file is already gone, which is the wanted result, so repeating the
            // step does no harm.
            if (::unlink(to.c_str()) != 0 && errno != ENOENT) {
                log::error("cannot finish an interrupted save: {} cannot be deleted: {}", to, std::strerror(errno));
                ok = false;
            }
            continue;
        }
        std::string from = dir_ + "/" + temp;
        if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
            // ENOENT: this one was renamed before the crash.
            log::error("cannot finish an interrupted save: {} cannot replace {}: {}", from, to, std::strerror(errno));
            ok = false;
        }
    }
    syncDir(dir_);
    if (!ok) return false;  // the record stays, so the next open tries again
    ::unlink(record.c_str());
    // Makes the deletion of the record durable, so that a later start does not replay steps
    // already done.
    syncDir(dir_);
    log::info("finished a save that was interrupted after it was committed ({} file(s))", steps.size());
    return true;
}

// Applies all changes as one save. Before the record is renamed into place, a failure drops the
// temporaries and leaves the old files untouched. After that the save counts as committed, and
// false means only that some steps are still to be finished from the record.
bool Storage::commit(const std::vector<Change>& changes) {
    if (changes.empty()) return true;
    for (const Change& c : changes)
        if (!inDataDir(c.path)) {
            log::error("cannot save {}: a commit only changes files directly in {}", c.path, dir_);
            return false;
        }
    // A record an earlier failure left must be finished first, or this one would replace it.
    if (!recoverCommit()) return false;
    // Runs parallel to changes; a removal keeps an empty entry, which dropTemps skips.
    std::vector<std::string> temps(changes.size());
    auto dropTemps = [&] {
        for (auto& t : temps)
            if (!t.empty()) ::unlink(t.c_str());
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].remove) continue;
        temps[i] = writeTemp(changes[i].path, changes[i].text);
        if (temps[i].empty()) {
            dropTemps();
            return false;
        }
    }
    // When the hook returns true the call stops without any cleanup, leaving the disk as a crash
    // at this point would. The other hook points work the same way.
    if (faultHook && faultHook("temps-written")) return false;
    // Replacing a.json and removing b.json gives four lines: the header, "replace" with the
    // temporary's name and a.json, "remove" with b.json, and "end".
    std::string record = "deskwork-commit 1\n";
    for (size_t i = 0; i < changes.size(); ++i) {
        std::string target = fs::path(changes[i].path).filename().string();
        if (changes[i].remove) record += "remove\t" + target + "\n";
        else record += "replace\t" + fs::path(temps[i]).filename().string() + "\t" + target + "\n";
    }
    record += "end\n";
    std::string recordPath = dir_ + "/" + std::string(kCommitRecord);
    // The record itself is written to a temporary and renamed, so it appears under its final name
    // only when whole.
    std::string recordTemp = writeTemp(recordPath, record);
    if (recordTemp.empty() || ::rename(recordTemp.c_str(), recordPath.c_str()) != 0) {
        if (!recordTemp.empty()) {
            log::error("cannot save: the commit record {} cannot be written: {}", recordPath, std::strerror(errno));
            ::unlink(recordTemp.c_str());
        }
        dropTemps();
        return false;
    }
    // The record must be on disk before the first target changes. Otherwise a power loss could
    // leave some files new and some old, with nothing to say which steps remain.
    syncDir(dir_);
    if (faultHook && faultHook("record-written")) return false;
    // One failed step does not stop the others; it only keeps the record in place for
    // recoverCommit.
    bool ok = true;
    for (size_t i = 0; i < changes.size(); ++i) {
        if (faultHook && faultHook("before-rename")) return false;
        const std::string& path = changes[i].path;
        if (changes[i].remove) {
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                log::error("cannot delete {}: {}", path, std::strerror(errno));
                ok = false;
            }
        } else if (::rename(temps[i].c_str(), path.c_str()) != 0) {
            log::error("cannot replace {}: {}", path, std::strerror(errno));
            ok = false;
        }
    }
    // The renames must be durable before the record goes, because without it they could not be
    // repeated.
    syncDir(dir_);
    if (!ok) {
        log::error("the save in {} is committed but not complete; the next start finishes it", dir_);
        return false;
    }
    if (faultHook && faultHook("before-record-removed")) return false;
    ::unlink(recordPath.c_str());
    syncDir(dir_);
    if (changed) changed();
    return true;
}

void Storage::removeStaleTemporaries() {
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The marker is matched anywhere in the name, so no file that is meant to stay may contain
        // it.
        if (name.find(kTempMarker) != std::string::npos) {
            std::error_code rec;
            fs::remove(it->path(), rec);
            log::info("removed {} left by an interrupted write", it->path().string());
        }
    }
}

// Tells three outcomes apart: ok with the text, failed with a reason, and a missing file, which
// returns the result with its initial status and no error. Prefs relies on this to start fresh on
// a missing file but not to overwrite an unreadable one.
Storage::ReadResult Storage::load(const std::string& path) const {
    ReadResult r;
    auto fail = [&](std::string why) {
        r.status = ReadResult::Status::failed;
        r.error = std::move(why);
        r.text.clear();
        return r;
    };
    if (readFaultHook)
        if (int err = readFaultHook(path)) {
            if (err == ENOENT) return r;
            return fail(std::strerror(err));
        }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR: a part of the path is a file, so no file can be there either.
        if (errno == ENOENT || errno == ENOTDIR) return r;
        return fail(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return fail(std::strerror(err));
    }
    // A directory can be opened for reading too, so the file type is checked here.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    // Checked before reserve, so an oversized file does not cause a huge allocation.
    if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
        ::close(fd);
        r.tooLarge = true;
        // Shifting by 20 turns bytes into megabytes: 8388608 would print as 8.
        return fail("larger than " + std::to_string(kMaxFileSize >> 20) + " MB, more than any the game writes");
    }
    r.text.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return fail(std::strerror(err));
        }
        if (n == 0) break;
        r.text.append(buf, static_cast<size_t>(n));
        // The file may grow while it is read.
        if (r.text.size() > kMaxFileSize) {
            ::close(fd);
            r.tooLarge = true;
            return fail("larger than " + std::to_string(kMaxFileSize >> 20) + " MB, more than any the game writes");
        }
    }
    ::close(fd);
    r.status = ReadResult::Status::ok;
    return r;
}

// A missing file and a failed read both give nullopt; callers that need the difference use load.
std::optional<std::string> Storage::read(const std::string& path) const {
    ReadResult r = load(path);
    if (!r.ok()) return std::nullopt;
    return std::move(r.text);
}

// Replaces one file, in any directory. No record is needed because a single rename is atomic:
// readers see the old file or the new one.
bool Storage::write(const std::string& path, std::string_view text) {
    std::string dir = parentDir(path);
    std::string temp = writeTemp(path, text);
    if (temp.empty()) return false;
    if (faultHook && faultHook("temp-written")) return false;
    if (faultHook && faultHook("before-rename")) return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        log::error("cannot replace {}: {}", path, std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    syncDir(dir);
    if (changed) changed();
    return true;
}

bool Storage::remove(const std::string& path) {
    std::error_code ec;
    // A missing file sets no error, so it returns false without a log line and without calling
    // changed.
    bool removed = fs::remove(path, ec);
    if (ec) log::error("cannot delete {}: {}", path, ec.message());
    if (removed) syncDir(parentDir(path));
    if (removed && changed) changed();
    return removed && !ec;
}

bool Storage::exists(const std::string& path) const {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Storage::moveAside(const std::string& from, const std::string& to) {
    std::error_code ec;
    // rename would silently replace an existing file, so a taken name is refused, without a log
    // line.
    if (fs::exists(to, ec)) return false;
    fs::rename(from, to, ec);
    if (ec) {
        log::error("cannot move {} to {}: {}", from, to, ec.message());
        return false;
    }
    syncDir(parentDir(to));
    if (changed) changed();
    return true;
}

std::vector<std::string> Storage::list() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code fec;
        if (it->is_regular_file(fec)) out.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::string uniqueAsideName(const Storage& storage, const std::string& path, std::string_view suffix,
                            std::string_view stamp) {
    std::string base = path + std::string(suffix) + "-" + std::string(stamp);
    std::string name = base;
    std::error_code ec;
    // With suffix ".bad" and stamp "20260101-120000", prefs.json becomes
    // "prefs.json.bad-20260101-120000", then the same with "-2", "-3" and so on while names are
    // taken. Nothing is created, so the name is free only at the time of the check.
    for (int n = 2; fs::exists(name, ec) || storage.exists(name); ++n) name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace dw
