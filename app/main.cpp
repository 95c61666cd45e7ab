#include "Application.h"
#include "CommandLine.h"
#include "files/TextFiles.h"

int main(int argc, char* argv[]) {
    ReserveStandardInput();
    // Any argument is for the command line, which needs no display; without one the
    // window program starts.
    return argc > 1 ? RunCommandLine(argc, argv) : RunSindrel(argc, argv);
}
