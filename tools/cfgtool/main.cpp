// cfgtool: check, show and query Cfg text.
//
//   cfgtool check FILE|-       validates the framing; on an error prints where (UTF-16 units and bytes) and what
//                              was expected, exit 1
//   cfgtool tree FILE|-        one entry per line, two spaces per nesting level: "tag [length]", and ": data" for
//                              data that is not itself a well-framed document
//   cfgtool get PATH FILE|-    prints the data at a tag path such as "pos/x"; "e[3]" is the fourth entry tagged
//                              "e" (from 0); "\" escapes a "/", "[" or "\" inside a tag; exit 1 when it is not there
//
// Exit codes: 0 done, 1 a format error or a missing path, 2 a usage error (bad arguments or path, unreadable file).
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "util/cfg/cfg_decoder.hpp"
#include "util/cfg/cfg_error.hpp"
#include "util/cfg/utf16.hpp"

namespace {

constexpr int kFound = 0, kNotThere = 1, kUsage = 2;

struct Entry {
    std::string_view tag;
    std::string_view length;  // the length token as written
    std::string_view data;
};

// All entries of a document (its framing checked); throws util::CfgFormatError.
std::vector<Entry> readEntries(std::string_view text) {
    std::vector<Entry> out;
    util::CfgDecoder d(text);
    for (std::string_view tag : d) {
        std::string_view data = d.GetData();
        // The length token sits between the tag's "|" and the data: "tag|<length>|<data>|".
        const char* lengthEnd = data.data() - 1;
        const char* lengthStart = tag.data() + tag.size() + 1;
        out.push_back({tag, std::string_view(lengthStart, static_cast<size_t>(lengthEnd - lengthStart)), data});
    }
    return out;
}

std::optional<std::vector<Entry>> asDocument(std::string_view text) {
    try {
        return readEntries(text);
    } catch (const util::CfgFormatError&) {
        return std::nullopt;
    }
}

// Backslash and control characters in C style, so one entry stays on one line.
std::string shown(std::string_view s) {
    std::string out;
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
    return out;
}

std::string displayName(const std::string& file) { return file == "-" ? "<stdin>" : file; }

bool readInput(const std::string& file, std::string& text) {
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

int reportFormatError(const std::string& file, std::string_view text, const util::CfgFormatError& e) {
    std::string hint;
    size_t end = text.find_last_not_of(" \t\r\n");
    if (end != std::string_view::npos && end + 1 < text.size() && asDocument(text.substr(0, end + 1)))
        hint = " (white space follows the last entry; nothing may come after its closing '|')";
    std::cerr << fmt::format("cfgtool: {}: format error at offset {} (UTF-16 units), byte {}: expected {}{}\n",
                             displayName(file), e.offsetUnits(), e.offsetBytes(), e.expected(), hint);
    return kNotThere;
}

int check(const std::string& file, std::string_view text) {
    try {
        std::vector<Entry> entries = readEntries(text);
        std::cout << fmt::format("{}: ok, {} entries, {} UTF-16 units ({} bytes)\n", displayName(file), entries.size(),
                                 util::utf16::length(text), text.size());
        return kFound;
    } catch (const util::CfgFormatError& e) {
        return reportFormatError(file, text, e);
    }
}

void printTree(const std::vector<Entry>& entries, int level, std::string& out) {
    for (const Entry& e : entries) {
        out.append(static_cast<size_t>(level) * 2, ' ');
        out += fmt::format("{} [{}]", shown(e.tag), e.length);
        // Deeper data is shown as data rather than recursed into without end.
        std::optional<std::vector<Entry>> inner;
        if (level + 1 < util::kCfgMaxDepth) inner = asDocument(e.data);
        if (inner) {
            out += '\n';
            printTree(*inner, level + 1, out);
        } else {
            out += fmt::format(": {}\n", shown(e.data));
        }
    }
}

int tree(const std::string& file, std::string_view text) {
    std::vector<Entry> entries;
    try {
        entries = readEntries(text);
    } catch (const util::CfgFormatError& e) {
        return reportFormatError(file, text, e);
    }
    std::string out;
    printTree(entries, 0, out);
    std::cout << out;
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
    std::vector<Entry> entries;
    try {
        entries = readEntries(text);
    } catch (const util::CfgFormatError& e) {
        return reportFormatError(file, text, e);
    }
    std::string walked;
    std::string_view data;
    for (size_t s = 0; s < steps.size(); ++s) {
        if (s > 0) {
            auto inner = asDocument(data);
            if (!inner) {
                std::cerr << fmt::format("cfgtool: {}: the data at '{}' is not a document, so it has no '{}'\n",
                                         displayName(file), walked, shown(steps[s].tag));
                return kNotThere;
            }
            entries = std::move(*inner);
        }
        size_t seen = 0;
        bool found = false;
        for (const Entry& e : entries)
            if (e.tag == steps[s].tag && seen++ == steps[s].index) {
                data = e.data;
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
    CLI::App app("Checks, shows and queries Cfg text. Exit codes: 0 done, 1 format error or path not there, 2 usage "
                 "error.",
                 "cfgtool");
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
    if (!readInput(file, text)) {
        std::cerr << "cfgtool: cannot read '" << file << "'\n";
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
