// cfgtool's output and exit codes, run as people run it.
#include <gtest/gtest.h>

#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using testing_support::runCfgtool;
using testing_support::TempDir;

namespace {
// Five top-level entries whose lengths add up to 77: 11 for name, 23 for pos, 21 for ids, 10 for
// a/b[ and 12 for note. The tag "a/b[" holds characters that have a meaning in paths, and the note
// holds a line break.
const char* const kDoc = "name|3|box|pos|15|x|1|1|z|4|-2.5||ids|13|e|1|4|e|2|10||a/b[|2|ok|note|4|l1\nl|";
}

TEST(Cfgtool, ChecksAValidDocumentFromAFileOrStandardInput) {
    TempDir dir;
    testing_support::writeFile(dir.file("doc.cfg"), kDoc);
    // The path is put in single quotes, so the command line takes it as one argument.
    auto r = runCfgtool("check '" + dir.file("doc.cfg") + "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, dir.file("doc.cfg") + ": ok, 5 entries, 77 UTF-16 units (77 bytes)\n");
    // "-" stands for standard input, which is the second argument here. An empty text is a valid
    // document with no entries.
    r = runCfgtool("check -", "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "<stdin>: ok, 0 entries, 0 UTF-16 units (0 bytes)\n");
}

// message is the part after "format error at "; the test adds the fixed beginning and the newline.
struct ToolErrorCase {
    const char* name;
    const char* text;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const ToolErrorCase& c, std::ostream* os) { *os << c.name; }

class CfgtoolCheck : public ::testing::TestWithParam<ToolErrorCase> {};

TEST_P(CfgtoolCheck, ReportsWhereTheFramingBreaksAndExits1) {
    auto r = runCfgtool("check -", GetParam().text);
    EXPECT_EQ(r.exitCode, 1);
    // Errors go to the error stream alone, so a script reading the output gets nothing from a
    // broken document.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("cfgtool: <stdin>: format error at ") + GetParam().message + "\n");
}

// The first case shows why both offsets are reported: the emoji is 2 units but 4 bytes, so the end
// of the text is unit 13 and byte 15. The names become parts of test names, so they must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cfgtool, CfgtoolCheck,
    ::testing::Values(
        ToolErrorCase{"LengthPastTheEnd", "t|2|\xF0\x9F\x98\x80|a|9|x|",
                      "offset 13 (UTF-16 units), byte 15: expected data of length 9 (the text ends first)"},
        ToolErrorCase{"NoClosingSplitter", "a|1|xy|",
                      "offset 5 (UTF-16 units), byte 5: expected '|' after the data of \"a\""},
        ToolErrorCase{"BadLength", "a|x|",
                      "offset 2 (UTF-16 units), byte 2: expected a length of plain decimal digits, not \"x\""},
        ToolErrorCase{
            "TrailingNewline", "a|1|1|\n",
            "offset 7 (UTF-16 units), byte 7: expected '|' after \"\\n\" (white space follows the last entry; "
            "nothing may come after its closing '|')"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cfgtool, ShowsTheTreeWithNestedDocumentsIndented) {
    auto r = runCfgtool("tree -", kDoc);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each level indents by two spaces, and the number in brackets is the stored length. The line
    // break in the note is printed as \n, which keeps one entry to a line.
    EXPECT_EQ(r.out, "name [3]: box\n"
                     "pos [15]\n"
                     "  x [1]: 1\n"
                     "  z [4]: -2.5\n"
                     "ids [13]\n"
                     "  e [1]: 4\n"
                     "  e [2]: 10\n"
                     "a/b[ [2]: ok\n"
                     "note [4]: l1\\nl\n");
    // Empty data prints no colon. The lengths nest: "b|0||" is 5 units, and "a|5|", those 5 and
    // the closing '|' make the 10 of "deep".
    r = runCfgtool("tree -", "empty|0||deep|10|a|5|b|0||||");
    EXPECT_EQ(r.out, "empty [0]\ndeep [10]\n  a [5]\n    b [0]\n");
    // The length promises a character that the text does not have. Nothing of the tree may be
    // printed before the error is found.
    r = runCfgtool("tree -", "a|1|");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
}

// Exit code 0 means the entry was found, 1 that the path leads nowhere in this document, and 2
// that the path itself is malformed.
struct GetCase {
    const char* path;
    int exitCode;
    const char* out;
    const char* err;  // a part of the message
};

void PrintTo(const GetCase& c, std::ostream* os) { *os << c.path; }

class CfgtoolGet : public ::testing::TestWithParam<GetCase> {};

TEST_P(CfgtoolGet, PrintsTheDataAtAPath) {
    // The single quotes keep the shell from acting on backslashes and brackets in the path.
    auto r = runCfgtool(std::string("get '") + GetParam().path + "' -", kDoc);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_EQ(r.out, GetParam().out);
    // An empty expected part is found at position 0, so the successful cases place no demand on
    // the error stream.
    EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
}

// Entry numbers count from 0 among entries with the same tag, so ids/e[1] is 10, and a step
// without a number means the first. In the C++ literal "a\\/b\\[" the path is a\/b\[, where the
// backslashes make '/' and '[' part of the tag. The tests are named by index because paths hold
// characters that test names may not.
INSTANTIATE_TEST_SUITE_P(
    Cfgtool, CfgtoolGet,
    ::testing::Values(GetCase{"pos/z", 0, "-2.5\n", ""}, GetCase{"pos", 0, "x|1|1|z|4|-2.5|\n", ""},
                      GetCase{"ids/e[1]", 0, "10\n", ""}, GetCase{"ids/e[0]", 0, "4\n", ""},
                      GetCase{"a\\/b\\[", 0, "ok\n", ""},
                      GetCase{"pos/y", 1, "", "no y[0] at 'pos[0]' (0 entries tagged 'y' there)"},
                      GetCase{"ids/e[2]", 1, "", "no e[2] at 'ids[0]' (2 entries tagged 'e' there)"},
                      GetCase{"name/x", 1, "", "the data at 'name[0]' is not a document, so it has no 'x'"},
                      GetCase{"e[x]", 2, "", "'[' at 1 must be followed by an entry number"},
                      GetCase{"e[1]x", 2, "", "']' at 3 must end the step"},
                      GetCase{"a\\b", 2, "", "'\\' at 1 must escape"}, GetCase{"", 2, "", "the path is empty"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Cfgtool, RejectsBadUsageWithExitCode2AndTheReason) {
    EXPECT_EQ(runCfgtool("").exitCode, 2);
    EXPECT_EQ(runCfgtool("check").exitCode, 2);
    EXPECT_EQ(runCfgtool("check a b").exitCode, 2);
    auto r = runCfgtool("frobnicate -");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "cfgtool: unknown command 'frobnicate'; the commands are check, tree and get (see cfgtool --help)\n");
    // A file that cannot be read gives 2, which keeps it apart from the 1 of a file that was read
    // but is malformed.
    r = runCfgtool("check /nonexistent/doc.cfg");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "cfgtool: cannot read '/nonexistent/doc.cfg': No such file or directory\n");
    TempDir dir;
    // "get a" already carries its path, so for all three commands the file is the one argument
    // still to be added.
    for (const char* command : {"check", "tree", "get a"}) {
        r = runCfgtool(std::string(command) + " '" + dir.path() + "'");
        EXPECT_EQ(r.exitCode, 2) << command;
        EXPECT_EQ(r.out, "") << command;
        EXPECT_EQ(r.err, "cfgtool: cannot read '" + dir.path() + "': it is a directory; give a file\n") << command;
    }
    r = runCfgtool("--help");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("check"), std::string::npos);
    r = runCfgtool("--version");
    EXPECT_EQ(r.exitCode, 0);
    // Just the beginning is checked, so the test holds whatever version follows.
    EXPECT_EQ(r.out.rfind("cfgtool ", 0), 0u) << r.out;
}
