#include "Dialogue.h"

#include <iostream>

int main() {
    // cin stays tied to cout, so everything written is on the screen before each read.
    return RunDialogue(std::cin, std::cout);
}
