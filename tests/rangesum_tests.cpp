// Transcript tests: the real Rangesum binary, given standard input, compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The exit status stays -1 if the program could not be started, and is also -1 if it did not exit
// normally, for instance when a signal ended it.
struct Transcript {
    std::string output;
    int exitStatus = -1;
};

std::string ReadFile(const std::string& path) {
    // Binary mode keeps each byte as written. A file that cannot be opened reads as an empty
    // string, which then fails the comparison.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs Rangesum with `input` on standard input and returns what it wrote.
Transcript RunRangesum(const std::string& input) {
    // These are writable arrays because mkstemp replaces the X characters with the name it chose.
    char inPath[] = "/tmp/rangesum-in-XXXXXX";
    char outPath[] = "/tmp/rangesum-out-XXXXXX";
    const int inFd = mkstemp(inPath);
    const int outFd = mkstemp(outPath);
    // The whole input is in a file before the program starts, so neither side can block on a full
    // pipe, and the end of the file serves as the end of input.
    EXPECT_EQ(write(inFd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // The child's descriptor shares this file offset. Without the rewind it would start at the end
    // and read nothing.
    lseek(inFd, 0, SEEK_SET);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    char program[] = RANGESUM_PATH;
    char* argv[] = {program, nullptr};
    // The empty environment keeps the caller's locale and other variables from changing the
    // output.
    char* envp[] = {nullptr};
    pid_t pid = 0;
    Transcript result;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, envp) == 0) {
        int status = 0;
        // Waiting for the exit makes sure that the output file is complete before it is read
        // below.
        waitpid(pid, &status, 0);
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(inFd);
    close(outFd);
    result.output = ReadFile(outPath);
    std::remove(inPath);
    std::remove(outPath);
    return result;
}

const std::string Intro = "     MAXIMISE THIS WINDOW TO ELIMINATE WORD SPACING PROBLEMS\n"
                          "\n\n This program adds all the numbers between two numbers.\n"
                          "\n    Example:    1-10 would be: 1+2+3+4+5+6+7+8+9+10=55\n";
const std::string AskFirst =
    "\n\n\n  Enter two numbers to add between. (From lowest to highest)\nFirst: ";
const std::string AskSecond = "\nSecond: ";
const std::string Menu = "\n\n\n\n\n  Formula:    N = First-1\n"
                         "              [(Second/2)*(Second+1)]-[(N/2)*(N+1)]"
                         "\n\n\n\n Press 1 and enter for programing information."
                         "\n Press 2 and enter to return. ";
const std::string BackFromCredits = "\n\n\n\n\n                        ...Returning...";
const std::string BackFromMenu = "\n\n                   ...Returning...\n\n\n\n\n\n";
const std::string Invalid = "\n\n\n Um....that was not a valid input   :(";

// One pass from the question for First through the menu.
std::string Pass(const std::string& answer) {
    // The typed numbers do not appear here: input comes from a file, so no terminal echoes it and
    // the second question directly follows the first.
    return AskFirst + AskSecond + " The answer is: " + answer + Menu;
}

struct SumCase {
    const char* first;
    const char* second;
    const char* answer;
};

// The answers follow the menu's formula, even for reversed or fractional bounds. For 10 to 1, N is
// 9 and the result is 1 - 45 = -44; for 1 to 2.5, N is 0 and the result is 1.25 * 3.5 = 4.375.
// 2001000 prints as 2.001e+06 because six significant digits are shown. 3e38 still fits in a float
// but its product does not, hence inf.
TEST(RangesumTranscript, AnswersOfTheEdgeCaseTable) {
    const std::vector<SumCase> cases = {
        {"1", "10", "55"},          {"10", "1", "-44"},           {"5", "5", "5"},
        {"3", "7", "25"},           {"-10", "10", "0"},           {"1", "1000", "500500"},
        {"1", "2000", "2.001e+06"}, {"1", "10000", "5.0005e+07"}, {"1", "100000", "5.00005e+09"},
        {"1", "2.5", "4.375"},      {"1.5", "3", "5.625"},        {"1", "3e38", "inf"},
        {"-3e38", "1", "-inf"},
    };
    for (const SumCase& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " to " + c.second);
        // The closing 3 is not a menu choice, so it ends the run with the invalid-input text.
        const Transcript t = RunRangesum(std::string(c.first) + "\n" + c.second + "\n3\n");
        EXPECT_EQ(t.output, Intro + Pass(c.answer) + Invalid);
        EXPECT_EQ(t.exitStatus, 0);
    }
}

TEST(RangesumTranscript, NumbersMaySpanLinesAndBlanks) {
    const Transcript t = RunRangesum("\n\n  1   \n\n 10\n3\n");
    EXPECT_EQ(t.output, Intro + Pass("55") + Invalid);
}

TEST(RangesumTranscript, MenuTwoReturnsWithoutTheIntroduction) {
    // The input reads as 1 to 10, menu 2, then 5 to 5, and a final 0 that ends the run.
    const Transcript t = RunRangesum("1\n10\n2\n5\n5\n0\n");
    EXPECT_EQ(t.output, Intro + Pass("55") + BackFromMenu + Pass("5") + Invalid);
    EXPECT_EQ(t.exitStatus, 0);
}

// Checks the credits block (banner, author line, addresses) and returns the output
// with the block cut out, so the rest can be compared byte for byte.
std::string CheckAndCutCredits(const std::string& output) {
    const std::string c4 = "       If you liked this program, email me at: ";
    const std::string c5 = "       If you found bugs and wish to report them: ";
    const std::string c6 =
        "       If you hated this program and wish to tell me: we won't go there :) ";
    const size_t start = output.find(Menu);
    const size_t end = output.find(c6);
    // Without both markers the output is returned uncut, so the caller's comparison fails as well.
    if (start == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "no credits in:\n" << output;
        return output;
    }
    const size_t blockStart = start + Menu.size();
    // The block runs from the end of the first menu up to the last credits line, which is not part
    // of it.
    std::istringstream block(output.substr(blockStart, end - blockStart));
    std::string line;
    std::getline(block, line);
    EXPECT_EQ(line, "");
    // The banner is 16 rows of 37 characters, made only of # and blanks, with solid first and last
    // rows.
    for (int row = 0; row < 16; ++row) {
        std::getline(block, line);
        EXPECT_EQ(line.size(), 37u) << "banner row " << row;
        EXPECT_EQ(line.find_first_not_of("# "), std::string::npos) << "banner row " << row;
        if (row == 0 || row == 15) {
            EXPECT_EQ(line, std::string(37, '#'));
        }
    }
    std::getline(block, line);
    EXPECT_EQ(line, "");
    std::getline(block, line);
    // Character 22 is compared with itself, so this line only requires 22 leading blanks. The next
    // check requires the author's text to begin right there.
    EXPECT_EQ(line.substr(0, 23), std::string(22, ' ') + line.substr(22, 1));
    EXPECT_NE(line[22], ' ') << "author line: " << line;
    std::getline(block, line);
    EXPECT_EQ(line, "Version 1.0");
    std::getline(block, line);
    EXPECT_EQ(line, "");
    for (const std::string& prefix : {c4, c5}) {
        std::getline(block, line);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        EXPECT_NE(line.find("@example."), std::string::npos) << line;
    }
    // Nothing may stand between the second address line and the closing line.
    EXPECT_TRUE(block.get() == EOF);
    return output.substr(0, blockStart) + output.substr(end + c6.size());
}

TEST(RangesumTranscript, CreditsPauseEndsOnAnyLine) {
    for (const std::string& pauseLine : {std::string(), std::string(5000, 'x'), std::string("2")}) {
        SCOPED_TRACE("pause line of " + std::to_string(pauseLine.size()) + " characters");
        // The words after the menu's 1 must be dropped with their line. If they ended the pause,
        // the pause line would be taken as the next First, and the run of x would end as invalid
        // input. Then 4 to 6 gives 15, and 9 ends the run.
        const Transcript t = RunRangesum("1\n10\n1   trailing words\n" + pauseLine + "\n4\n6\n9\n");
        EXPECT_EQ(CheckAndCutCredits(t.output),
                  Intro + Pass("55") + BackFromCredits + Pass("15") + Invalid);
        EXPECT_EQ(t.exitStatus, 0);
    }
}

TEST(RangesumTranscript, InvalidAndUnreadableEntriesEndWithTextX) {
    struct Case {
        const char* name;
        const char* input;
        std::string output;
    };
    // Numbers too large for their type are treated like words: 99999999999 exceeds an int, while
    // 1e50 and -1e39 exceed a float. The output stops at the question that failed, and the exit
    // status is still 0.
    const std::vector<Case> cases = {
        {"menu 3", "1\n10\n3\n", Pass("55")},
        {"menu 0", "1\n10\n0\n", Pass("55")},
        {"menu -1", "1\n10\n-1\n", Pass("55")},
        {"menu beyond int", "1\n10\n99999999999\n", Pass("55")},
        {"menu word", "1\n10\nyes\n", Pass("55")},
        {"first word", "abc\n", AskFirst},
        {"second word", "1\n?\n", AskFirst + AskSecond},
        {"first beyond float", "1e50\n", AskFirst},
        {"second beyond float", "1\n-1e39\n", AskFirst + AskSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Transcript t = RunRangesum(c.input);
        EXPECT_EQ(t.output, Intro + c.output + Invalid);
        EXPECT_EQ(t.exitStatus, 0);
    }
}

TEST(RangesumTranscript, EndOfInputEndsAtOnce) {
    struct Case {
        const char* name;
        const char* input;
        std::string output;
    };
    // Running out of input differs from a bad entry: the program stops after its last question
    // without the invalid-input text. In "1 10" the second number ends at the end of the file and
    // is still accepted, so the answer and the menu appear.
    const std::vector<Case> cases = {
        {"no input", "", AskFirst},
        {"after first", "1\n", AskFirst + AskSecond},
        {"at the menu", "1 10", Pass("55")},
        {"after menu 2", "1\n10\n2\n", Pass("55") + BackFromMenu + AskFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Transcript t = RunRangesum(c.input);
        EXPECT_EQ(t.output, Intro + c.output);
        EXPECT_EQ(t.exitStatus, 0);
    }
}

TEST(RangesumTranscript, EndOfInputAtTheCreditsPauseSkipsTheCount) {
    const Transcript t = RunRangesum("1\n10\n1\n");
    // Nothing may follow the credits here: neither the returning text nor another question.
    EXPECT_EQ(CheckAndCutCredits(t.output), Intro + Pass("55"));
    EXPECT_EQ(t.exitStatus, 0);
}

} // namespace
