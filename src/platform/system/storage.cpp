#include "platform/system/storage.hpp"

#include <fcntl.h>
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

std::string parentDir(const std::string& path) {
    fs::path p(path);
    fs::path parent = p.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool writeAll(int fd, std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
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

void syncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string Storage::defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/deskwork";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/deskwork";
    return "./deskwork-data";
}

Storage::Storage(std::string dataDir) : dir_(dataDir.empty() ? defaultDataDir() : std::move(dataDir)) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) log::error("data directory {} cannot be created: {}", dir_, ec.message());
    removeStaleTemporaries();
}

void Storage::removeStaleTemporaries() {
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.find(kTempMarker) != std::string::npos) {
            std::error_code rec;
            fs::remove(it->path(), rec);
            log::info("removed {} left by an interrupted write", it->path().string());
        }
    }
}

std::optional<std::string> Storage::read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

bool Storage::write(const std::string& path, std::string_view text) {
    static std::atomic<unsigned> counter{0};
    std::string dir = parentDir(path);
    std::string temp = dir + "/." + fs::path(path).filename().string() + std::string(kTempMarker) + "-" +
                       std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log::error("cannot write {}: {}", path, std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    ::close(fd);
    if (!ok) {
        log::error("cannot write {}: {}", path, std::strerror(err));
        ::unlink(temp.c_str());
        return false;
    }
    if (faultHook && faultHook("temp-written")) return false;
    if (faultHook && faultHook("before-rename")) return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        log::error("cannot replace {}: {}", path, std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    syncDir(dir);
    return true;
}

bool Storage::remove(const std::string& path) {
    std::error_code ec;
    bool removed = fs::remove(path, ec);
    if (ec) log::error("cannot delete {}: {}", path, ec.message());
    if (removed) syncDir(parentDir(path));
    return removed && !ec;
}

bool Storage::exists(const std::string& path) const {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Storage::moveAside(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (fs::exists(to, ec)) return false;
    fs::rename(from, to, ec);
    if (ec) {
        log::error("cannot move {} to {}: {}", from, to, ec.message());
        return false;
    }
    syncDir(parentDir(to));
    return true;
}

std::vector<std::string> Storage::list() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code fec;
        if (it->is_regular_file(fec)) out.push_back(it->path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string uniqueAsideName(const Storage& storage, const std::string& path, std::string_view suffix,
                            std::string_view stamp) {
    std::string base = path + std::string(suffix) + "-" + std::string(stamp);
    std::string name = base;
    std::error_code ec;
    for (int n = 2; fs::exists(name, ec) || storage.exists(name); ++n) name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace dw
