// cfgtool: check, show and query Cfg text.
//
//   cfgtool check FILE|-       validates the framing; on an error prints where (UTF-16 units and bytes) and what
//                              was expected, exit 1
//   cfgtool tree FILE|-        one entry per line, two spaces per nesting level: "tag [length]", and ": data" for
//                              data that is not itself a well-framed document
//   cfgtool get PATH FILE|-    prints the data at a tag path such as "pos/x"; "e[3]" is the fourth entry tagged
//                              "e" (from 0); "\" escapes a "/", "[" or "\" inside a tag; exit 1 when it is not there
//
//   cfgtool --version
//
// Exit codes: 0 done, 1 a format error or a missing path, 2 a usage error (bad arguments or path, an unreadable
// file or a directory, with the reason).
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/cfg/cfg_decoder.hpp"
#include "util/cfg/cfg_error.hpp"
#include "util/cfg/utf16.hpp"

namespace {

constexpr int kFound = 0, kNotThere = 1, kUsage = 2;

// Backslash and control characters in C style, so one entry stays on one line.
void appendShown(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    out += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
                else out += c;
        }
    }
}
std::string shown(std::string_view s) {
    std::string out;
    appendShown(out, s);
    return out;
}

std::string displayName(const std::string& file) { return file == "-" ? "<stdin>" : file; }

// The whole input, read in large blocks (standard input as fast as a file); an error message on failure.
std::optional<std::string> readInput(const std::string& file, std::string& text) {
    std::FILE* in = stdin;
    if (file != "-") {
        struct stat st;
        if (::stat(file.c_str(), &st) != 0) return std::string(std::strerror(errno));
        if (S_ISDIR(st.st_mode)) return std::string("it is a directory; give a file");
        in = std::fopen(file.c_str(), "rb");
        if (!in) return std::string(std::strerror(errno));
        // One byte more than the file, so the first read takes it all and the second finds the end.
        if (S_ISREG(st.st_mode)) text.resize(static_cast<size_t>(st.st_size) + 1);
    }
    constexpr size_t kBlock = 1 << 20;
    size_t got = 0;
    for (;;) {
        if (got == text.size()) text.resize(std::max(kBlock, text.size() * 2));
        size_t n = std::fread(text.data() + got, 1, text.size() - got, in);
        got += n;
        if (n == 0) break;
    }
    bool failed = std::ferror(in) != 0;
    int error = errno;
    if (in != stdin) std::fclose(in);
    text.resize(got);
    if (failed) return std::string(std::strerror(error));
    return std::nullopt;
}

// Where and why a text fails to frame, as the scanner found it.
struct Broken {
    std::string expected;
    size_t byte = 0;
};

std::optional<Broken> framingError(std::string_view text, size_t* entries = nullptr) {
    util::CfgScanner scan(text);
    while (scan.Next()) {}
    if (entries) *entries = scan.Entries();
    if (!scan.Broken()) return std::nullopt;
    return Broken{scan.Expected(), scan.ErrorByte()};
}

int reportFormatError(const std::string& file, std::string_view text, const Broken& e) {
    std::string hint;
    size_t end = text.find_last_not_of(" \t\r\n");
    if (end != std::string_view::npos && end + 1 < text.size() && util::CfgFrames(text.substr(0, end + 1)))
        hint = " (white space follows the last entry; nothing may come after its closing '|')";
    std::cerr << fmt::format("cfgtool: {}: format error at offset {} (UTF-16 units), byte {}: expected {}{}\n",
                             displayName(file), util::utf16::length(text.substr(0, e.byte)), e.byte, e.expected, hint);
    return kNotThere;
}

// Only the framing: one pass over the entries, nothing kept.
int check(const std::string& file, std::string_view text) {
    size_t entries = 0;
    if (auto e = framingError(text, &entries)) return reportFormatError(file, text, *e);
    std::cout << fmt::format("{}: ok, {} entries, {} UTF-16 units ({} bytes)\n", displayName(file), entries,
                             util::utf16::length(text), text.size());
    return kFound;
}

// Output gathered in blocks, so a large tree is neither held whole nor written a line at a time.
class Out {
public:
    ~Out() { flush(); }
    std::string& buffer() { return _buffer; }
    void maybeFlush() {
        if (_buffer.size() >= (1 << 20)) flush();
    }
    void flush() {
        std::fwrite(_buffer.data(), 1, _buffer.size(), stdout);
        _buffer.clear();
    }

private:
    std::string _buffer;
};

// `text` frames (checked by the caller). Data that frames as a document is shown as one, nested; the probe does
// not throw, so a value that is plain data costs one short scan.
void printTree(std::string_view text, int level, Out& out) {
    util::CfgScanner scan(text);
    while (scan.Next()) {
        std::string& b = out.buffer();
        b.append(static_cast<size_t>(level) * 2, ' ');
        appendShown(b, scan.tag);
        b += " [";
        b += scan.length;
        b += ']';
        // Deeper data is shown as data rather than recursed into without end.
        if (level + 1 < util::kCfgMaxDepth && util::CfgFrames(scan.data)) {
            b += '\n';
            printTree(scan.data, level + 1, out);
        } else {
            b += ": ";
            appendShown(b, scan.data);
            b += '\n';
        }
        out.maybeFlush();
    }
}

int tree(const std::string& file, std::string_view text) {
    if (auto e = framingError(text)) return reportFormatError(file, text, *e);
    std::cout.flush();
    Out out;
    printTree(text, 0, out);
    return kFound;
}

struct Step {
    std::string tag;
    size_t index = 0;
};

// Parses "a/b[2]/c\/d"; returns an error message for a bad path.
std::optional<std::string> parsePath(std::string_view path, std::vector<Step>& steps) {
    if (path.empty()) return "the path is empty; give tags separated by '/', such as pos/x";
    Step step;
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '\\') {
            if (i + 1 == path.size() || (path[i + 1] != '/' && path[i + 1] != '[' && path[i + 1] != '\\'))
                return fmt::format("'\\' at {} must escape '/', '[' or '\\'", i);
            step.tag += path[++i];
        } else if (c == '/') {
            steps.push_back(std::move(step));
            step = Step();
        } else if (c == '[') {
            size_t close = path.find(']', i);
            std::string_view digits =
                close == std::string_view::npos ? std::string_view() : path.substr(i + 1, close - i - 1);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > 9)
                return fmt::format("'[' at {} must be followed by an entry number and ']', such as e[3] (write \\[ "
                                   "for a '[' inside a tag)",
                                   i);
            if (close + 1 < path.size() && path[close + 1] != '/')
                return fmt::format("']' at {} must end the step; put '/' before the next tag", close);
            step.index = std::stoul(std::string(digits));
            i = close;
        } else {
            step.tag += c;
        }
    }
    steps.push_back(std::move(step));
    return std::nullopt;
}

int get(const std::string& pathText, const std::string& file, std::string_view text) {
    std::vector<Step> steps;
    if (auto bad = parsePath(pathText, steps)) {
        std::cerr << "cfgtool: bad path '" << pathText << "': " << *bad << "\n";
        return kUsage;
    }
    if (auto e = framingError(text)) return reportFormatError(file, text, *e);
    std::string walked;
    std::string_view data = text;
    for (size_t s = 0; s < steps.size(); ++s) {
        if (s > 0 && !util::CfgFrames(data)) {
            std::cerr << fmt::format("cfgtool: {}: the data at '{}' is not a document, so it has no '{}'\n",
                                     displayName(file), walked, shown(steps[s].tag));
            return kNotThere;
        }
        size_t seen = 0;
        bool found = false;
        util::CfgScanner scan(data);
        while (scan.Next())
            if (scan.tag == steps[s].tag && seen++ == steps[s].index) {
                data = scan.data;
                found = true;
                break;
            }
        std::string here = fmt::format("{}[{}]", shown(steps[s].tag), steps[s].index);
        if (!found) {
            std::cerr << fmt::format("cfgtool: {}: no {} at '{}' ({} entries tagged '{}' there)\n", displayName(file),
                                     here, walked.empty() ? "/" : walked, seen, shown(steps[s].tag));
            return kNotThere;
        }
        walked += (walked.empty() ? "" : "/") + here;
    }
    std::cout << data << '\n';
    return kFound;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> commands = {"check", "tree", "get"};
    // CLI11 would call an unknown word a missing subcommand: name it, and what there is.
    if (argc > 1 && argv[1][0] != '-' &&
        std::find(commands.begin(), commands.end(), std::string(argv[1])) == commands.end()) {
        std::cerr << "cfgtool: unknown command '" << argv[1] << "'; the commands are check, tree and get (see "
                  << "cfgtool --help)\n";
        return kUsage;
    }
    CLI::App app("Checks, shows and queries Cfg text. Exit codes: 0 done, 1 format error or path not there, 2 usage "
                 "error.",
                 "cfgtool");
    app.set_version_flag("--version", std::string("cfgtool ") + DESKWORK_VERSION);
    app.require_subcommand(1);
    std::string file, path;
    CLI::App* checkCmd = app.add_subcommand("check", "Validate the framing of a Cfg document");
    checkCmd->add_option("FILE", file, "The Cfg text, or - for standard input")->required();
    CLI::App* treeCmd = app.add_subcommand("tree", "Show the entries, nested documents indented");
    treeCmd->add_option("FILE", file, "The Cfg text, or - for standard input")->required();
    CLI::App* getCmd = app.add_subcommand("get", "Print the data at a tag path");
    getCmd->add_option("PATH", path, "Tags separated by '/'; e[3] is the fourth entry tagged e")->required();
    getCmd->add_option("FILE", file, "The Cfg text, or - for standard input")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : kUsage;
    }

    std::string text;
    if (auto why = readInput(file, text)) {
        std::cerr << "cfgtool: cannot read '" << file << "': " << *why << "\n";
        return kUsage;
    }
    try {
        if (*checkCmd) return check(file, text);
        if (*treeCmd) return tree(file, text);
        return get(path, file, text);
    } catch (const std::exception& e) {
        std::cerr << "cfgtool: " << e.what() << "\n";
        return kNotThere;
    }
}
