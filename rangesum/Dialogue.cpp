/*
 * Runs a console loop that asks for two numbers, prints the sum RangeSum gives for them and then
 * asks for a menu choice. One read status travels through the three reads of a round: once a read
 * fails, the later prompts and reads are skipped and the status decides how the loop ends. Menu
 * choice 1 shows the credits and waits for a line, choice 2 goes on directly, and both then count
 * through a pause before the next round.
 */
#include "Dialogue.h"

#include "RangeSum.h"

#include <istream>
#include <limits>
#include <ostream>
#include <string>

namespace {

constexpr const char* Introduction =
    "     MAXIMISE THIS WINDOW TO ELIMINATE WORD SPACING PROBLEMS\n"
    "\n\n This program adds all the numbers between two numbers.\n"
    "\n    Example:    1-10 would be: 1+2+3+4+5+6+7+8+9+10=55\n";
constexpr const char* AskFirst =
    "\n\n\n  Enter two numbers to add between. (From lowest to highest)\nFirst: ";
constexpr const char* AskSecond = "\nSecond: ";
constexpr const char* AnswerText = " The answer is: ";
constexpr const char* FormulaAndMenu = "\n\n\n\n\n  Formula:    N = First-1\n"
                                       "              [(Second/2)*(Second+1)]-[(N/2)*(N+1)]"
                                       "\n\n\n\n Press 1 and enter for programing information."
                                       "\n Press 2 and enter to return. ";
constexpr const char* Credits = "\n"
                                "#####################################\n"
                                "#                                   #\n"
                                "#      #####################        #\n"
                                "#       ##               #          #\n"
                                "#        ##                         #\n"
                                "#          ##                       #\n"
                                "#            ##                     #\n"
                                "#              ##                   #\n"
                                "#            ##                     #\n"
                                "#          ##                       #\n"
                                "#        ##                         #\n"
                                "#       ##               #          #\n"
                                "#      #####################        #\n"
                                "#                                   #\n"
                                "#                                   #\n"
                                "#####################################\n"
                                "\n"
                                "                      The Sindrel developers, C++20, 2026\n"
                                "Version 1.0\n\n"
                                "       If you liked this program, email me at: "
                                "rangesum@example.org\n"
                                "       If you found bugs and wish to report them: "
                                "rangesum-bugs@example.org\n"
                                "       If you hated this program and wish to tell me: "
                                "we won't go there :) ";
constexpr const char* ReturningFromCredits = "\n\n\n\n\n                        ...Returning...";
constexpr const char* ReturningFromMenu = "\n\n                   ...Returning...\n\n\n\n\n\n";
constexpr const char* InvalidInput = "\n\n\n Um....that was not a valid input   :(";

// The counts set the pause in loop steps, so its length in time depends on the machine. Counting
// starts at 0 and includes the last value: 40'000'000 gives 40'000'001 steps, nearly all of them
// after the text is out.
constexpr int LongCount = 40'000'000;
constexpr int ShortCount = 30'000'000;

// A pause made of pure counting: each step stores the counter to a volatile, so the
// optimiser keeps every step. The returning text goes to the screen as the counter
// reaches 1.
void CountWithReturningText(int last, const char* text, std::ostream& out) {
    volatile int step = 0;
    for (int counter = 0; counter <= last; ++counter) {
        step = counter;
        if (counter == 1)
            out << text << std::flush;
    }
    (void)step;
}

enum class Read { Ok, Invalid, Ended };

// Reads one value; an entry that is not a number (or out of its type's range) is
// Invalid, input that ends before a value is Ended.
template <typename T> Read ReadValue(std::istream& in, T& value) {
    // A last number with no line break after it still counts as Ok, although it sets the
    // end-of-input flag, because the value is tested first. Only a failed read looks at that flag:
    // "abc" gives Invalid, an empty input Ended.
    if (in >> value)
        return Read::Ok;
    return in.eof() ? Read::Ended : Read::Invalid;
}

} // namespace

int RunDialogue(std::istream& in, std::ostream& out) {
    out << Introduction;
    for (;;) {
        float first = 0;
        float second = 0;
        int choice = 0;
        out << AskFirst;
        Read read = ReadValue(in, first);
        if (read == Read::Ok) {
            out << AskSecond;
            read = ReadValue(in, second);
        }
        if (read == Read::Ok) {
            // With 1 and 10 this prints 55, from (10/2)*(10+1) less (0/2)*(0+1). At a stream's
            // default six digits a large sum appears in exponent form: 1 and 10000 give
            // 5.0005e+07.
            out << AnswerText << static_cast<double>(RangeSum(first, second)) << FormulaAndMenu;
            read = ReadValue(in, choice);
        }
        if (read == Read::Ended)
            break;
        // A menu answer such as 3 ends the dialogue just as a non-number does; input that ran out
        // has already left the loop, without this message.
        if (read == Read::Invalid || (choice != 1 && choice != 2)) {
            out << InvalidInput;
            break;
        }
        if (choice == 1) {
            out << Credits;
            // The rest of the menu line, with its line break, must go first. Otherwise getline
            // would take that leftover as the awaited line and the credits would not wait for the
            // user.
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            std::string pauseLine;
            if (!std::getline(in, pauseLine))
                break;
            CountWithReturningText(LongCount, ReturningFromCredits, out);
        } else {
            CountWithReturningText(ShortCount, ReturningFromMenu, out);
        }
    }
    out << std::flush;
    return 0;
}
