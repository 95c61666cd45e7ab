#pragma once

#include <iosfwd>

// Runs the calculator's whole console dialogue on the given streams until the user
// gives a menu answer other than 1 or 2, an entry that is not a number, or input ends.
// Returns the process exit status (always 0).
int RunDialogue(std::istream& in, std::ostream& out);
