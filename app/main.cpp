#include "Application.h"

int main(int argc, char* argv[]) {
    return RunSindrel(argc, argv);
}
