#pragma once

// Runs Sindrel with options (--export, --help, --version) under a QCoreApplication: no
// window, no audio device and no display. Returns the exit status: 0, 1 when an export
// fails, 2 for a usage error (the usage and the reason on standard error).
int RunCommandLine(int argc, char* argv[]);
